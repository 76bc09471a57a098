# write_records: CR LF ends, the file replaced, statements by rows, every item kind.
import numpy as np
import pytest

import recio


def test_file_replaced_with_crlf_records(tmp_path):
    path = tmp_path / "out.txt"
    path.write_bytes(b"an older and much longer content\r\n" * 20)
    recio.write_records(path, "(I3,F6.2)", [1, 2.5, 3, 4.25])
    assert path.read_bytes() == b"  1  2.50\r\n  3  4.25\r\n"
    recio.write_records(str(path), "('x')", [])
    assert path.read_bytes() == b"x\r\n"
    recio.write_records(bytes(path), "()", [])
    assert path.read_bytes() == b"\r\n"


def test_arrays_by_rows():
    a = np.arange(1, 7, dtype=np.int16).reshape(2, 3)
    assert recio.format_records("(2I2)", a) == [" 1 2", " 3", " 4 5", " 6"]
    assert recio.format_records("(2I2)", a, by_rows=False) == [" 1 2", " 3 4", " 5 6"]
    assert recio.format_records("(2I2)", a.T) == [" 1 4", " 2 5", " 3 6"]
    cube = np.arange(8, dtype=np.float32).reshape(2, 2, 2)
    assert recio.format_records("(9F3.0)", cube) == [" 0. 1.", " 2. 3.", " 4. 5.", " 6. 7."]
    assert recio.format_records("(I2)", np.zeros((2, 0), dtype=np.int32)) == ["", ""]
    assert recio.format_records("(I2)", np.zeros((0, 3), dtype=np.int32)) == []


@pytest.mark.parametrize("values,fmt,want", [
    (np.array([1.0, 2.5], dtype=np.float32), "(2F5.1)", ["  1.0  2.5"]),
    (np.array([0.1], dtype=np.float32), "(F12.10)", ["0.1000000015"]),
    (np.array([0.1], dtype=np.float64), "(F12.10)", ["0.1000000000"]),
    (np.array([0.1], dtype=">f4"), "(F12.10)", ["0.1000000015"]),
    (np.array([True, False]), "(2L2)", [" T F"]),
    (np.array([2**63 - 1], dtype=np.uint64), "(I20)", [" 9223372036854775807"]),
    (np.array([-5], dtype=np.int8), "(I3)", [" -5"]),
    (np.array(["ab", "c"]), "(2A3)", [" ab  c"]),
    (np.array([b"ab"]), "(A)", ["ab"]),
    (np.array([1, "x", 2.5], dtype=object), "(I2,A,F4.1)", [" 1x 2.5"]),
    ([np.float32(0.1), 0.1, np.int64(3), np.bool_(True)], "(2F12.10,I2,L2)",
     ["0.10000000150.1000000000 3 T"]),
    ([1, [2, 3], (4,), np.array([5, 6])], "(6I2)", [" 1 2 3 4 5 6"]),
    ("abc", "(A)", ["abc"]),
    (b"\xe9t\xe9", "(A)", ["\xe9t\xe9"]),
    ("\xe9t\xe9", "('>',A)", [">\xe9t\xe9"]),
    (7, "(I3)", ["  7"]),
    (np.float32(1.5), "(F4.1)", [" 1.5"]),
])
def test_item_kinds(values, fmt, want):
    assert recio.format_records(fmt, values) == want


def test_values_of_no_item_kind():
    with pytest.raises(TypeError):
        recio.format_records("(A)", [{"a": 1}])
    with pytest.raises(TypeError):
        recio.format_records("(F5.1)", np.array([1 + 2j]))
    with pytest.raises(TypeError):
        recio.format_records("(F5.1)", np.array([1.0], dtype=np.float16))
    with pytest.raises(OverflowError):
        recio.format_records("(I30)", [2**63])
    with pytest.raises(OverflowError):
        recio.format_records("(I30)", np.array([2**64 - 1], dtype=np.uint64))
    with pytest.raises(UnicodeEncodeError):
        recio.format_records("(A)", ["\u20ac"])
    with pytest.raises(ValueError):
        recio.format_records("(F5.1)", [0.25], tie="up")


def test_interpreter_lock_released_while_laying_out():
    """Another thread runs while a large array is laid out: the lock is not held for the
    length of the call."""
    import threading
    import time

    a = np.linspace(0, 1, 3000 * 3000, dtype=np.float32).reshape(3000, 3000)
    span = {}
    ticks = []

    def lay_out():
        span["start"] = time.perf_counter()
        recio.format_records("(7(1X,1PG14.7))", a)
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=lay_out)
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
        time.sleep(0.001)
    worker.join()
    quarter = (span["end"] - span["start"]) / 4
    middle = [t for t in ticks if span["start"] + quarter < t < span["end"] - quarter]
    assert middle, "no tick of the main thread in the middle of the layout"
