# read_free: the batch set's free-format rules over a text, None for the items that keep their value.
import numpy as np
import pytest

import recio


@pytest.mark.parametrize("text,kinds,want", [
    ("1.5-3 1.0D+00 1q2 .5 5.", "ddddd", [0.0015, 1.0, 100.0, 0.5, 5.0]),
    ("3*2.0 7", "dddd", [2.0, 2.0, 2.0, 7.0]),
    ("2* 9", "ddd", [None, None, 9.0]),
    ("1.5,,2.5", "ddd", [1.5, None, 2.5]),
    ("1.5,\n,2.5", "ddd", [1.5, None, 2.5]),
    (",4", "dd", [None, 4.0]),
    ("1 / 3 4", "ddd", [1.0, None, None]),
    ("T .FALSE. TOTAL", "ddd", [-1.0, 0.0, -1.0]),
    ("INF -infinity", "dd", [float("inf"), float("-inf")]),
    ("  12  -7\n", "ii", [12, -7]),
    ("1E-400 -1E-400", "dd", [0.0, -0.0]),
    ("\n\n  \n5", "d", [5.0]),
    ("1\r\r\n2\r", "dd", [1.0, 2.0]),
])
def test_values(text, kinds, want):
    got = recio.read_free(text, kinds)
    assert got == want
    for g, w in zip(got, want):
        if isinstance(w, float):
            assert np.copysign(1.0, g) == np.copysign(1.0, w)


def test_item_kinds():
    f, d, i, a, a6, b = recio.read_free("0.1 0.1 42 'It''s' FLOW abc/", "f d i a a6 a")
    assert type(f) is np.float32 and f == np.float32(0.1)
    assert type(d) is float and d == 0.1
    assert type(i) is int and i == 42
    assert a == "It's"
    assert a6 == "FLOW  "
    assert b == "abc"
    # Texts run over record ends inside quotes; bytes in give bytes out.
    assert recio.read_free(b"'ab\ncd' x", "aa") == [b"abcd", b"x"]
    assert recio.read_free("'a  ' \xe9t\xe9", "aa") == ["a", "\xe9t\xe9"]
    assert recio.read_free("'a  '", "a4") == ["a   "]
    assert recio.read_free("abcdef", "a3") == ["abc"]


def test_bad_kinds():
    with pytest.raises(ValueError):
        recio.read_free("1", "x")
    with pytest.raises(ValueError):
        recio.read_free("1", "a0")
    with pytest.raises(TypeError):
        recio.read_free(1.5, "d")
    assert recio.read_free("1 2", "") == []
