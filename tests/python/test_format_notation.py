# Every example row of the format notation through format_records: records, or the error and its column.
import math
import pathlib
import re
from fractions import Fraction

import numpy as np
import pytest

import recio

ROWS_FILE = pathlib.Path(__file__).with_name("format_notation_rows.tsv")


def load_rows():
    rows = []
    for line in ROWS_FILE.read_text(encoding="utf-8").splitlines():
        if line.startswith("#") or not line:
            continue
        section, fmt, items, ties, result = line.split("\t")
        rows.append((int(section), fmt, items, ties, result))
    return rows


ROWS = load_rows()

F32 = np.finfo(np.float32)
NAMED64 = {"nan": math.nan, "inf": math.inf, "max": np.finfo(np.float64).max,
           "minsub": 2.0**-1074, "minnorm": np.finfo(np.float64).tiny}
NAMED32 = {"nan": np.float32("nan"), "inf": np.float32("inf"), "max": F32.max,
           "minsub": np.float32(2.0**-149), "minnorm": F32.tiny}


def nearest_float32(decimal):
    """The binary32 value nearest to the decimal itself (ties to even), not through a
    binary64 value first."""
    exact = Fraction(decimal)
    guess = np.float32(float(exact))
    candidates = [np.nextafter(guess, np.float32(-np.inf)), guess,
                  np.nextafter(guess, np.float32(np.inf))]

    def key(c):
        bits = int(np.array(c, dtype=np.float32).view(np.uint32))
        return (abs(Fraction(float(c)) - exact), bits & 1)

    return min((c for c in candidates if np.isfinite(c)), key=key)


def real(text, kind):
    negative = text.startswith("-")
    body = text[1:] if negative else text
    if body.startswith("2^"):
        value = 2.0 ** int(body[2:])
        v = np.float32(value) if kind == 32 else value
    elif body[0].isalpha():
        v = (NAMED32 if kind == 32 else NAMED64)[body]
    else:
        v = nearest_float32(body) if kind == 32 else float(body)
    if negative:
        v = -v  # a not-a-number too: its sign bit set
    return np.float32(v) if kind == 32 else float(v)


def items_of(text):
    """The items of a row: integers, true/false, 'text', 8-byte reals and r4(...)."""
    items = []
    i = 0
    while i < len(text):
        if text[i] == "'":
            value = ""
            i += 1
            while True:
                if text[i] == "'":
                    if text[i + 1:i + 2] == "'":
                        value += "'"
                        i += 2
                        continue
                    i += 1
                    break
                value += text[i]
                i += 1
            items.append(value)
        else:
            end = text.find(", ", i)
            end = len(text) if end < 0 else end
            item = text[i:end]
            i = end
            if item in ("true", "false"):
                items.append(item == "true")
            elif item.startswith("r4("):
                items.append(real(item[3:-1], 32))
            elif re.search(r"[.e^a-z]", item):
                items.append(real(item, 64))
            else:
                items.append(int(item))
        if text.startswith(", ", i):
            i += 2
    return items


def expanded(result):
    return re.sub(r"\{(\d+)\*(.)\}", lambda m: m.group(2) * int(m.group(1)), result)


def run(fmt, items, tie):
    try:
        records = recio.format_records(fmt, items, tie)
    except recio.FormatError as e:
        return f"error {e.reason} at column {e.column}"
    except recio.ItemError as e:
        shown = " ".join(f"|{r}|" for r in e.records)
        return (shown + " " if shown else "") + f"error {e.reason} at item {e.item}, column {e.column}"
    return " ".join(f"|{r}|" for r in records)


def test_every_section_has_rows():
    sections = {row[0] for row in ROWS}
    assert sections == {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16}
    assert len(ROWS) == 632


@pytest.mark.parametrize("section,fmt,items,ties,result", ROWS,
                         ids=[f"{r[0]}:{r[1]}:{r[2]}:{r[3]}" for r in ROWS])
def test_example_row(section, fmt, items, ties, result):
    want = expanded(result)
    values = items_of(items)
    for tie in ("even", "away"):
        if ties in ("-", tie):
            assert run(fmt, values, tie) == want, f"ties {tie}"
