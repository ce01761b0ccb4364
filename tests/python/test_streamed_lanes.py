"""A pass that writes 16 MiB or more writes its contiguous lanes with
streaming stores, and through a scratch lane where it would otherwise write in
place. Along the last axis every row is transformed on its own, so the rows of
a large call must have the bits of the same rows transformed in calls small
enough to take ordinary stores. Rows of an odd length start at every offset
from a cache line."""
import numpy as np
import pytest

import _vorl_ext as m
from support import random

W = m.Wavelet
COLS = 1001
CHUNKS = 8  # each chunk's passes write about 2 MiB
SAME_SHAPE = [m.lwt, m.ilwt, m.lwt_adj, m.ilwt_adj, m.dwt_per, m.idwt_per, m.dwt_per_adj, m.idwt_per_adj]
EXPANDING = [m.dwt, m.idwt_adj]
CONTRACTING = [m.idwt, m.dwt_adj]


def bits(a):
    return a.view(np.uint8)


def source(f, w, shape, dtype, seed, level=2):
    """The signal of shape `shape`, or for a contracting function its coefficients."""
    x = random(shape, dtype, seed)
    return m.dwt(w, x, level=level, axes=(1,)) if f in CONTRACTING else x


def call(f, w, x, rows, level=2, cols=COLS):
    if f in CONTRACTING:
        return f(w, x, (rows, cols), level=level, axes=(1,))
    return f(w, x, level=level, axes=(1,))


def check_large_against_small(f, w, dtype, level, cols=COLS):
    rows = CHUNKS * -(-(17 << 20) // (CHUNKS * cols * np.dtype(dtype).itemsize))
    x = source(f, w, (rows, cols), dtype, 41, level)
    whole = call(f, w, x, rows, level, cols)
    assert whole.nbytes >= 16 << 20
    step = rows // CHUNKS
    parts = [call(f, w, x[i:i + step], step, level, cols) for i in range(0, rows, step)]
    np.testing.assert_array_equal(bits(whole), bits(np.concatenate(parts)))


@pytest.mark.parametrize("dtype", [np.float32, np.float64, np.complex128], ids=lambda d: np.dtype(d).name)
@pytest.mark.parametrize("f", SAME_SHAPE + EXPANDING + CONTRACTING, ids=lambda f: f.__name__)
def test_large_passes_give_the_bits_of_small_ones(f, dtype):
    check_large_against_small(f, W.Daubechies4, dtype, 2)


# At one level the synthesis of a same-shape inverse reads the input and
# writes the output: its one pass streams its lanes out.
@pytest.mark.parametrize("dtype", [np.float32, np.complex128], ids=lambda d: np.dtype(d).name)
@pytest.mark.parametrize("f", [m.idwt_per, m.dwt_per_adj, m.ilwt, m.lwt_adj], ids=lambda f: f.__name__)
def test_large_one_level_inverses_give_the_bits_of_small_ones(f, dtype):
    check_large_against_small(f, W.Bior4_4, dtype, 1)


# Short lanes lying one after another: a large analysis pass makes a chunk of
# them in the scratch (their edges as rows across the lanes) and streams them
# out together; 37 samples start the lanes at every offset from a cache line.
@pytest.mark.parametrize("cols", [37, 256], ids=lambda c: f"cols{c}")
@pytest.mark.parametrize("dtype", [np.float32, np.float64, np.complex64], ids=lambda d: np.dtype(d).name)
@pytest.mark.parametrize("f", [m.dwt, m.idwt_adj, m.dwt_per, m.idwt_per_adj], ids=lambda f: f.__name__)
def test_large_passes_of_short_lanes_give_the_bits_of_small_ones(f, dtype, cols):
    check_large_against_small(f, W.Bior4_4, dtype, 1, cols)


@pytest.mark.parametrize("f", SAME_SHAPE + EXPANDING + CONTRACTING, ids=lambda f: f.__name__)
def test_large_passes_into_rows_that_run_backwards(f):
    # The destination's rows run backwards in memory: the streamed lanes,
    # and the test of whether a pass reads the memory it writes, see a
    # negative stride.
    w = W.Daubechies4
    rows = 2200
    x = source(f, w, (rows, COLS), np.float64, 43)
    want = call(f, w, x, rows)
    buf = np.full(want.shape, np.nan)
    if f in CONTRACTING:
        f(w, x, buf[::-1], level=2, axes=(1,))
    else:
        f(w, x, level=2, axes=(1,), out=buf[::-1])
    np.testing.assert_array_equal(bits(buf[::-1]), bits(want))
