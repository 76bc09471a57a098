#!/usr/bin/env python3
# The Python module beside numpy: records of a 3000 x 3000 array and a 5,000-record head file.
"""Times the module's two heavy calls beside what numpy offers for the same data.

Usage: bench_python.py <build-dir> [work-dir] [runs]

<build-dir> is a Release build with the module (build/release-bench); the head file comes
from its bench/gen_heads. Each timing is the median of `runs` runs (default 5; numpy.savetxt,
which takes seconds, three at most), after one run that warms the page cache and checks the
result:

- format_records("(7(1X,1PG14.7))", a) of a 3000 x 3000 float32 array (one statement a
  row, 429 records each) beside numpy.savetxt(f, a, fmt="%14.7G") into a file, the call
  alone and with the freeing of its 1,287,000 str objects, and write_records of the same
  records into a file;
- read_heads over the 5,000-record head file (every record's header checked, its heads an
  array of 104 x 209), every record kept in a list and in a loop that keeps none, beside
  numpy.fromfile of the file as records of a 44-byte header and the heads, which checks
  nothing (results kept, as fromfile's is, are freed after the clock stops).
"""
import os
import pathlib
import statistics
import subprocess
import sys
import time


def median_time(call, runs, free_timed=True):
    """The median wall time of `call`; with free_timed False the result it returns is
    freed after the clock stops (the time of the call alone)."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        result = call()
        if free_timed:
            del result
        times.append(time.perf_counter() - start)
        result = None
    return statistics.median(times)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = pathlib.Path(sys.argv[1]).resolve()
    work = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else build / "python-bench").resolve()
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    sys.path.insert(0, str(build / "python"))
    import numpy as np
    import recio

    work.mkdir(parents=True, exist_ok=True)
    rows = []

    # A 3000 x 3000 array of heads-like values over many magnitudes, so that both forms of
    # G (fixed and exponent) are met; the same values every run.
    rng = np.random.default_rng(20270104)
    a = (rng.standard_normal((3000, 3000)) * 10.0 ** rng.integers(-4, 8, (3000, 3000)))
    a = a.astype(np.float32)
    fmt = "(7(1X,1PG14.7))"
    records = recio.format_records(fmt, a)
    assert len(records) == 3000 * 429
    text_file = work / "array.txt"
    savetxt_file = work / "array_savetxt.txt"
    t_format = median_time(lambda: recio.format_records(fmt, a), runs, free_timed=False)
    t_format_freed = median_time(lambda: recio.format_records(fmt, a), runs)
    t_write = median_time(lambda: recio.write_records(text_file, fmt, a), runs)
    t_savetxt = median_time(lambda: np.savetxt(savetxt_file, a, fmt="%14.7G"), min(runs, 3))
    rows.append(("format_records, 3000 x 3000 float32", t_format, "numpy.savetxt", t_savetxt,
                 t_savetxt / t_format, ">= 10"))
    rows.append(("format_records, its list then freed", t_format_freed, "numpy.savetxt", t_savetxt,
                 t_savetxt / t_format_freed, ""))
    rows.append(("write_records, 3000 x 3000 float32", t_write, "numpy.savetxt", t_savetxt,
                 t_savetxt / t_write, ""))

    if hasattr(recio, "read_heads"):
        gen = build / "bench" / "gen_heads"
        heads = work / "heads5000.hds"
        if not heads.exists() or heads.stat().st_size != 5000 * 86988:
            subprocess.run([gen, heads, "5000"], check=True, stdout=subprocess.DEVNULL)
        record = np.dtype([("step", "<i4"), ("period", "<i4"), ("period_time", "<f4"),
                           ("total_time", "<f4"), ("label", "S16"), ("column_count", "<i4"),
                           ("row_count", "<i4"), ("layer", "<i4"),
                           ("heads", "<f4", (104, 209))])
        assert sum(1 for _ in recio.read_heads(heads)) == 5000
        t_fromfile = median_time(lambda: np.fromfile(heads, dtype=record), runs, free_timed=False)
        t_iterate = median_time(lambda: [r for r in recio.read_heads(heads)], runs, free_timed=False)

        def loop():
            for r in recio.read_heads(heads):
                pass

        t_loop = median_time(loop, runs)
        rows.append(("read_heads, 5,000 records, kept", t_iterate, "numpy.fromfile", t_fromfile,
                     t_iterate / t_fromfile, "<= 1.5"))
        rows.append(("read_heads, 5,000 records, looped", t_loop, "numpy.fromfile", t_fromfile,
                     t_loop / t_fromfile, ""))

    print(f"recio {recio.__version__}, numpy {np.__version__}, Python {sys.version.split()[0]}, "
          f"{runs} runs, {os.cpu_count()} processors")
    print("| job | recio | beside | numpy | ratio | target |")
    print("|---|---|---|---|---|---|")
    for job, mine, other, theirs, ratio, target in rows:
        print(f"| {job} | {mine * 1000:.0f} ms | {other} | {theirs * 1000:.0f} ms | {ratio:.2f} | {target} |")


if __name__ == "__main__":
    main()
