# Each exception of the module with its fields, refused files included, and no crash under a memory limit.
import os
import pathlib
import shutil
import tempfile

import numpy as np
import pytest

import recio
from conftest import run_python, sanitized


def test_format_error():
    with pytest.raises(recio.FormatError) as e:
        recio.format_records("(I5,,I5)", [1])
    assert isinstance(e.value, ValueError)
    assert (e.value.reason, e.value.column, e.value.format) == ("empty_item", 5, "(I5,,I5)")
    assert str(e.value) == 'format "(I5,,I5)": empty_item at column 5'
    # A malformed format is refused before the file is touched.
    with pytest.raises(recio.FormatError):
        recio.write_records("/nonexistent/out", "(I5", [1])


def test_item_error(tmp_path):
    with pytest.raises(recio.ItemError) as e:
        recio.format_records("(I3)", [1, 2, "x"])
    assert isinstance(e.value, ValueError)
    assert (e.value.reason, e.value.item, e.value.column) == ("integer_item_expected", 3, 2)
    assert e.value.records == ["  1", "  2"]
    assert str(e.value) == 'format "(I3)": integer_item_expected at item 3, column 2'
    with pytest.raises(recio.ItemError) as e:
        recio.format_records("(6PE12.4)", np.ones(2, dtype=np.float32))
    assert e.value.reason == "scale_factor_out_of_range"
    # Into a file: the records before the item stay.
    path = tmp_path / "out"
    with pytest.raises(recio.ItemError) as e:
        recio.write_records(path, "(F5.1)", [1.0, 2.0, 3])
    assert (e.value.reason, e.value.item) == ("real_item_expected", 3)
    assert path.read_bytes() == b"  1.0\r\n  2.0\r\n"


@pytest.mark.parametrize("text,kinds,number,reason,record,words", [
    ("1 2", "ddd", 24, "end_of_file", 2, "the text ends after record 1"),
    ("", "d", 24, "end_of_file", 1, "the text is empty"),
    ("1\n2\n x", "ddd", 59, "bad_value", 3, 'the text record 3: "x" is not a number'),
    ("1E5-3", "d", 64, "bad_value", 1, 'the text record 1: "1E5-3" has characters after the number'),
    ("1.5E+400", "d", 64, "bad_value", 1, 'the text record 1: "1.5E+400" is beyond the largest 8-byte real'),
    ("'abc\n", "a", 59, "unclosed_quote", 1, 'the text record 1: "\'abc" is a quoted text that is never closed'),
    ("1 '2'", "dd", 59, "quoted_number", 1, 'the text record 1: "\'2\'" is a quoted text where a number is read'),
])
def test_record_error_of_a_read(text, kinds, number, reason, record, words):
    with pytest.raises(recio.RecordError) as e:
        recio.read_free(text, kinds)
    assert isinstance(e.value, OSError)
    assert (e.value.message_number, e.value.reason, e.value.record, e.value.words) == (
        number, reason, record, words)
    assert e.value.filename is None and e.value.errno is None
    with pytest.raises(recio.RecordError) as e:
        recio.read_free(text, kinds, name="params.dat")
    assert e.value.filename == "params.dat"
    assert e.value.words == words.replace("the text", "params.dat")


def test_record_error_of_a_write(tmp_path):
    missing = tmp_path / "no" / "out.txt"
    with pytest.raises(recio.RecordError) as e:
        recio.write_records(missing, "(I3)", [1])
    assert (e.value.message_number, e.value.reason, e.value.errno) == (29, "open_refused", 2)
    assert e.value.filename == str(missing)
    assert e.value.words == f"open {missing}: No such file or directory"
    with pytest.raises(recio.RecordError) as e:
        recio.write_records(tmp_path, "(I3)", [1])
    assert (e.value.message_number, e.value.reason) == (30, "directory")
    if os.path.exists("/dev/full"):
        with pytest.raises(recio.RecordError) as e:
            recio.write_records("/dev/full", "(7(1X,1PG14.7))", np.ones(100000, dtype=np.float32))
        assert (e.value.message_number, e.value.reason, e.value.errno) == (38, "write_refused", 28)
        assert e.value.strerror == "No space left on device"
        assert e.value.words == "write /dev/full: No space left on device"


def test_record_error_of_a_read_only_file():
    """Message 47 for a file that could only be opened for reading. Root ignores the
    permission bits, so the write runs as an unprivileged user then, in a directory of
    /tmp that user reaches (pytest's own are root's alone)."""
    with tempfile.TemporaryDirectory() as scratch:
        read_only_write(pathlib.Path(scratch))


def read_only_write(tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    path = work / "out.txt"
    path.write_text("kept\n")
    path.chmod(0o444)
    code = ("import recio\n"
            "try:\n"
            "    recio.write_records('out.txt', '(I3)', [1])\n"
            "except recio.RecordError as e:\n"
            "    print(e.message_number, e.reason, e.errno, e.words)\n")
    user = None
    env = {}
    if os.geteuid() == 0:
        if shutil.which("setpriv") is None:
            pytest.skip("setpriv is missing (util-linux): no unprivileged user to write as")
        # The unprivileged user reads the module from a copy in the scratch directory.
        modules = tmp_path / "modules"
        modules.mkdir()
        shutil.copy(recio.__file__, modules)
        for d in (tmp_path, work, modules):
            d.chmod(0o777)
        (modules / os.path.basename(recio.__file__)).chmod(0o755)
        user = 65534
        env = {"PYTHONPATH": str(modules), "HOME": str(work)}
    done = run_python(code, work, user=user, env_extra=env)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == ("47 read_only 13 write out.txt: the file could only be opened "
                                   "for reading (Permission denied)")
    assert path.read_text() == "kept\n"


def test_refused_write_leaves_whole_records(tmp_path):
    """A file-size limit refuses the output part way: the file keeps the whole records
    it took, and the error says why."""
    code = ("import resource, signal, numpy as np, recio\n"
            "signal.signal(signal.SIGXFSZ, signal.SIG_IGN)\n"
            "resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))\n"
            "try:\n"
            "    recio.write_records('big.txt', '(7(1X,1PG14.7))', np.ones(100000, np.float32))\n"
            "except recio.RecordError as e:\n"
            "    print(e.message_number, e.errno)\n")
    done = run_python(code, tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["38", "27"]
    data = (tmp_path / "big.txt").read_bytes()
    record = 7 * 15 + 2
    assert 0 < len(data) <= 100000 and len(data) % record == 0
    assert data[:record] == b"   1.000000    " * 7 + b"\r\n"


@pytest.mark.skipif(sanitized(), reason="the address sanitizer reserves more than the limit")
def test_memory_limit_raises(tmp_path):
    """Under a limit of address space, calls that need more raise MemoryError; the
    interpreter goes on and the module still works."""
    code = ("import resource, numpy as np, recio\n"
            "a = np.ones(30_000_000, np.float32)\n"
            "size = int(open('/proc/self/status').read().split('VmSize:')[1].split()[0]) * 1024\n"
            "resource.setrlimit(resource.RLIMIT_AS, (size + (256 << 20), size + (256 << 20)))\n"
            "calls = [lambda: recio.format_records('(7(1X,1PG14.7))', a),\n"
            "         lambda: recio.format_records('(I5)', a.astype(np.int32)),\n"
            "         lambda: recio.format_records('(F8.3)', a),\n"
            "         lambda: recio.read_free('1', 'a1000000' * 400)]\n"
            "for call in calls:\n"
            "    try:\n"
            "        call()\n"
            "        print('done')\n"
            "    except MemoryError:\n"
            "        print('MemoryError')\n"
            "print(recio.format_records('(F4.1)', [1.5]))\n")
    done = run_python(code, tmp_path, env_extra={"OPENBLAS_NUM_THREADS": "1"})
    assert done.returncode == 0, done.stderr
    assert done.stdout.split("\n")[:5] == ["MemoryError"] * 4 + ["[' 1.5']"]
