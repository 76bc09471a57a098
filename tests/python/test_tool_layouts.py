# The fixed layouts of the tools rebuilt from Python equal the tools' own output bytes on the sample data.
import shutil
import subprocess

import numpy as np

import recio


def records_of(data):
    """A text file's records as a whole-record read takes them: up to LF, one CR before
    the LF dropped."""
    records = data.split(b"\n")
    if records[-1] == b"":
        records.pop()
    return [r[:-1] if r.endswith(b"\r") else r for r in records]


def test_pellarin_layouts(tools_dir, examples_dir, tmp_path):
    for name in ("hcond2.ref", "TValues.dat"):
        shutil.copy(examples_dir / name, tmp_path)
    subprocess.run([tools_dir / "pellarin", "-C", tmp_path], check=True)
    want = (tmp_path / "hcond3.ref").read_bytes()

    # Three values, one a record, read by the batch set's free-format rules.
    v = recio.read_free((tmp_path / "TValues.dat").read_bytes(), "ddd")
    replaced = {42: {4: v[0], 5: v[1]}, 43: {4: v[2]}}
    records = records_of((tmp_path / "hcond2.ref").read_bytes())
    out = []
    for k, record in enumerate(records):
        row, position = divmod(k, 30)
        if row + 1 in replaced and position == 1:
            values = recio.read_free(record, "ddddddd")
            for p, value in replaced[row + 1].items():
                values[p] = value
            # The batch set rounds exact halfway values to even.
            out += recio.format_records("(7G15.6)", values, "even")
        else:
            out += recio.format_records("(A)", [record.ljust(132)])
    got = "".join(r + "\r\n" for r in out).encode("latin-1")
    assert len(out) == 3120
    assert got == want


def test_quellbarn_layouts(tools_dir, examples_dir, tmp_path):
    shutil.copy(examples_dir / "quellbarn_in.dat", tmp_path)
    subprocess.run([tools_dir / "quellbarn"], cwd=tmp_path, input=b"quellbarn_in.dat\nout.dat\n",
                   stdout=subprocess.DEVNULL, check=True)
    want = (tmp_path / "out.dat").read_bytes()

    # The two counts on the first record, then the rows, each beginning a new record.
    header, rows = (tmp_path / "quellbarn_in.dat").read_text().split("\n", 1)
    ncol, nrow = recio.read_free(header, "ii")
    values = recio.read_free(rows, "f" * (ncol * nrow))
    array = np.array(values, dtype=np.float32).reshape(nrow, ncol)
    records = recio.format_records("(7(1X,1PG14.7))", array)
    assert len(records) == 2 * nrow
    assert "".join(r + "\r\n" for r in records).encode() == want
    recio.write_records(tmp_path / "python.dat", "(7(1X,1PG14.7))", array)
    assert (tmp_path / "python.dat").read_bytes() == want
