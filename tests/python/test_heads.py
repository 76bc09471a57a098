# read_heads: records of binary head files as numpy arrays, with the checks kestrovan makes.
import shutil
import struct
import subprocess

import numpy as np
import pytest

import recio

ROWS, COLUMNS = 104, 209


def record(step, period, heads, layer=1, real="f", label=b"            HEAD", counts=None):
    """One record as the model writes it: the header (4-byte integers, reals of the file's
    size, a 16-byte label) and the heads row by row, least significant byte first."""
    rows, columns = counts or heads.shape
    header = struct.pack(f"<ii{real}{real}16siii", step, period, 0.5, 10.0 * step, label,
                         columns, rows, layer)
    return header + struct.pack(f"<{heads.size}{real}", *heads.ravel().tolist())


def test_kestrovan_differences(tools_dir, gen_bigtrn, tmp_path):
    """The sample head file's two head differences, computed in float32 from read_heads,
    are kestrovan's own output bytes."""
    subprocess.run([gen_bigtrn, tmp_path / "bigtrn.hds", "700"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run([tools_dir / "kestrovan"], cwd=tmp_path, check=True)
    sums = np.zeros(3, dtype=np.float32)
    out = []
    count = 0
    for r in recio.read_heads(tmp_path / "bigtrn.hds"):
        count += 1
        sums = sums + np.array([r.heads[41, 11], r.heads[41, 12], r.heads[42, 11]])
        if (r.period, r.step) == (343, 2):
            sums = sums / np.float32(685.0)
            out += recio.format_records("(F10.5)", [sums[0] - sums[1], sums[2] - sums[0]])
    assert count == 700
    assert sums.dtype == np.float32
    assert "".join(r + "\r\n" for r in out).encode() == (tmp_path / "Kestrovan.out").read_bytes()


def test_records_and_their_fields(tmp_path):
    heads = [np.arange(ROWS * COLUMNS, dtype=np.float32).reshape(ROWS, COLUMNS) * k
             for k in (1.0, -0.5, 2.0)]
    path = tmp_path / "heads.hds"
    path.write_bytes(b"".join(record(k + 1, 7, h) for k, h in enumerate(heads)))
    with recio.read_heads(path) as records:
        got = list(records)
    assert [r.step for r in got] == [1, 2, 3]
    first = got[0]
    assert (first.period, first.period_time, first.total_time, first.label) == (7, 0.5, 10.0,
                                                                                 "            HEAD")
    assert (first.column_count, first.row_count, first.layer) == (COLUMNS, ROWS, 1)
    assert isinstance(first, recio.HeadRecord) and first._fields[-1] == "heads"
    for r, h in zip(got, heads):
        assert r.heads.shape == (ROWS, COLUMNS) and r.heads.dtype == np.float32
        assert np.array_equal(r.heads, h)
    # 8-byte reals, any grid.
    small = np.array([[1.0, 2.5, -3.0], [0.1, 1e300, 5.0]])
    path8 = tmp_path / "heads8.hds"
    path8.write_bytes(record(1, 1, small, real="d") * 2)
    got8 = list(recio.read_heads(path8, real_bytes=8))
    assert len(got8) == 2 and got8[1].heads.dtype == np.float64
    assert np.array_equal(got8[1].heads, small)
    # An empty file has no record.
    (tmp_path / "empty.hds").write_bytes(b"")
    assert list(recio.read_heads(tmp_path / "empty.hds")) == []


def test_layers():
    two = [np.full((2, 3), 1.5, np.float32), np.full((2, 3), -2.0, np.float32)]
    data = record(1, 1, two[0], layer=1) + record(1, 1, two[1], layer=2)
    import tempfile, pathlib
    with tempfile.TemporaryDirectory() as d:
        path = pathlib.Path(d) / "layers.hds"
        path.write_bytes(data)
        got = list(recio.read_heads(path, layers=2))
        assert [r.layer for r in got] == [1, 2]
        assert np.array_equal(got[1].heads, two[1])
        # One layer, as kestrovan reads the model: the second record does not fit.
        with pytest.raises(recio.RecordError) as e:
            list(recio.read_heads(path))
        assert (e.value.message_number, e.value.reason, e.value.record) == (408, "header_mismatch", 2)
        assert e.value.words.endswith("the file looks to hold more than one layer per time step")


@pytest.mark.parametrize("cut,number,reason,record_number,words", [
    (2 * 86988 + 100, 24, "record_cut", 3,
     "record 3 of {name} is cut short: the file ends 100 bytes into it, where a record has 86988"),
    (86988 + 20, 24, "record_cut", 2,
     "record 2 of {name} is cut short: the file ends 20 bytes into it, where a record has 86988"),
    (10, 24, "record_cut", 1,
     "record 1 of {name} is cut short: the file ends 10 bytes into it, where a record has 44"),
])
def test_file_cut_short(tmp_path, cut, number, reason, record_number, words):
    h = np.zeros((ROWS, COLUMNS), np.float32)
    path = tmp_path / "cut.hds"
    path.write_bytes((record(1, 1, h) * 3)[:cut])
    seen = 0
    with pytest.raises(recio.RecordError) as e:
        for _ in recio.read_heads(path):
            seen += 1
    assert seen == record_number - 1
    assert (e.value.message_number, e.value.reason, e.value.record) == (number, reason, record_number)
    assert e.value.filename == str(path)
    assert e.value.words == words.format(name=path)


def test_files_of_another_make(tmp_path):
    h = np.ones((ROWS, COLUMNS), np.float32)
    cases = {
        "swapped.hds": (struct.pack(">iiff16siii", 1, 1, 0.5, 1.0, b" " * 16, COLUMNS, ROWS, 1)
                        + h.astype(">f4").tobytes(), 4, "written most significant byte first"),
        "double.hds": (record(1, 1, h.astype(np.float64), real="d"), 4,
                       "written with 8-byte reals (a 52-byte header: the counts stand 8 bytes later)"),
        "single.hds": (record(1, 1, h) * 2, 8,
                       "written with 4-byte reals (a 44-byte header: the counts stand 8 bytes earlier)"),
        "markers.hds": (struct.pack("<i", 44) + record(1, 1, h), 4,
                        "written with record markers (the length 44 before the header)"),
    }
    for name, (data, real_bytes, looks) in cases.items():
        path = tmp_path / name
        path.write_bytes(data)
        with pytest.raises(recio.RecordError) as e:
            next(recio.read_heads(path, real_bytes))
        assert (e.value.message_number, e.value.reason, e.value.record) == (408, "header_mismatch", 1), name
        assert e.value.words.startswith(f"record 1 of {path} has time step "), name
        assert e.value.words.endswith(looks), e.value.words
    # A grid given is checked against every header.
    path = tmp_path / "grid.hds"
    path.write_bytes(record(1, 1, np.zeros((3, 4), np.float32)))
    with pytest.raises(recio.RecordError) as e:
        list(recio.read_heads(path, rows=ROWS, columns=COLUMNS))
    assert e.value.words.endswith("the file looks to hold another grid (3 x 4 heads)")
    assert len(list(recio.read_heads(path, rows=3, columns=4))) == 1


def test_open_and_arguments(tmp_path):
    with pytest.raises(recio.RecordError) as e:
        recio.read_heads(tmp_path / "missing.hds")
    assert (e.value.message_number, e.value.reason, e.value.errno) == (29, "file_missing", 2)
    path = tmp_path / "one.hds"
    path.write_bytes(record(1, 1, np.zeros((2, 2), np.float32)) * 2)
    with pytest.raises(ValueError):
        recio.read_heads(path, real_bytes=2)
    with pytest.raises(ValueError):
        recio.read_heads(path, rows=2)
    # One file, one reader at a time, as the library connects a file to one unit.
    first = recio.read_heads(path)
    with pytest.raises(recio.RecordError) as e:
        recio.read_heads(path)
    assert (e.value.message_number, e.value.reason) == (30, "already_connected")
    next(first)
    first.close()
    with pytest.raises(StopIteration):
        next(first)
    # Closed, the file is free again; two files are read side by side.
    other = tmp_path / "two.hds"
    shutil.copy(path, other)
    pairs = list(zip(recio.read_heads(path), recio.read_heads(other)))
    assert len(pairs) == 2 and all(np.array_equal(a.heads, b.heads) for a, b in pairs)
