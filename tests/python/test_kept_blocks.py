"""Large new arrays and workspaces reuse the memory of earlier ones, unless
nothing fits, and small new arrays that a transform overwrites whole are not
cleared: no result may depend on what that memory held. Each call below runs
right after a result full of NaN was dropped, and must give the same bits as
the same call into a zeroed array of its own."""
import numpy as np
import pytest

import _vorl_ext as m
from support import random

W = m.Wavelet
SHAPE = (1100, 1000)  # 8.8 MB of float64: the large arrays' path
SAME_SHAPE = [m.lwt, m.ilwt, m.lwt_adj, m.ilwt_adj, m.dwt_per, m.idwt_per, m.dwt_per_adj, m.idwt_per_adj]
EXPANDING = [m.dwt, m.idwt_adj]
CONTRACTING = [m.idwt, m.dwt_adj]
CASES = [dict(level=2), dict(level=0), dict(level=1, axes=(1,)), dict(axes=()), dict(level=40, axes=(0,))]


def bits(a):
    return a.view(np.int64)


def drop_nan_result():
    r = m.lwt(W.Daubechies2, np.full((3000, 3000), np.nan))
    del r


@pytest.mark.parametrize("case", CASES, ids=str)
@pytest.mark.parametrize("f", SAME_SHAPE + EXPANDING + CONTRACTING, ids=lambda f: f.__name__)
def test_new_results_do_not_depend_on_reused_memory(f, case):
    x = random(SHAPE, np.float64, 29)
    if f in CONTRACTING:
        c = m.dwt(W.Daubechies2, x, **case)
        drop_nan_result()
        got = f(W.Daubechies2, c, SHAPE, **case)
        want = f(W.Daubechies2, c, np.zeros(SHAPE), **case)
    else:
        drop_nan_result()
        got = f(W.Daubechies2, x, **case)
        want = f(W.Daubechies2, x, out=np.zeros(got.shape), **case)
    np.testing.assert_array_equal(bits(got), bits(want))


def test_coefficients_of_an_empty_signal_are_zero_in_reused_memory():
    drop_nan_result()
    r = m.dwt(W.Daubechies2, np.zeros((0, 700000)), axes=(0,), level=1)
    assert r.nbytes >= 4 << 20
    assert not r.any()


@pytest.mark.parametrize("f", CONTRACTING, ids=lambda f: f.__name__)
def test_contracting_functions_do_not_depend_on_their_workspace(f):
    # A large workspace is kept for the next call: here one that left it
    # full of NaN. Not a bit of the next result may change.
    shape = (1200, 1100)
    x = random(shape, np.float64, 23)
    c = m.dwt(W.Daubechies4, x, level=2)
    first = f(W.Daubechies4, c, shape, level=2)
    f(W.Daubechies4, np.full_like(c, np.nan), shape, level=2)
    again = f(W.Daubechies4, c, shape, level=2)
    np.testing.assert_array_equal(bits(again), bits(first))


def drop_nan_block(nbytes):
    """Drops a block of `nbytes` full of NaN: the allocator hands its memory
    to the next request of that size."""
    r = np.full(nbytes // 8, np.nan)
    del r


# Small shapes: the new array takes the memory of the NaN block just dropped.
@pytest.mark.parametrize("shape", [(57, 50), (9, 10, 11)], ids=str)
@pytest.mark.parametrize("case", CASES, ids=str)
@pytest.mark.parametrize("f", SAME_SHAPE + EXPANDING + CONTRACTING, ids=lambda f: f.__name__)
def test_small_new_results_do_not_depend_on_reused_memory(f, case, shape):
    x = random(shape, np.float64, 31)
    if f in CONTRACTING:
        c = m.dwt(W.Daubechies2, x, **case)
        want = f(W.Daubechies2, c, np.zeros(shape), **case)
        drop_nan_block(want.nbytes)
        got = f(W.Daubechies2, c, shape, **case)
    else:
        want = f(W.Daubechies2, x, out=np.zeros(f(W.Daubechies2, x, **case).shape), **case)
        drop_nan_block(want.nbytes)
        got = f(W.Daubechies2, x, **case)
    np.testing.assert_array_equal(bits(got), bits(want))
