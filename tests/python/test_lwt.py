"""The lifting functions: round trips, adjoint identities, axes, levels,
layouts of `x` and `out`, empty and 0-d arrays."""
import functools

import numpy as np
import pytest

import _vorl_ext as m
import support
from support import DTYPES, MODES, random

W = m.Wavelet
B = m.BoundaryCondition
ALL_WAVELETS = [getattr(W, k) for k in W.__dict__ if not k.startswith("_") and k != "width"]
FUNCS = [m.lwt, m.ilwt, m.lwt_adj, m.ilwt_adj]
SHAPES = [(1,), (2,), (3,), (4,), (17,), (5, 7), (4, 1, 6), (3, 4, 2, 5)]


def tol(dtype):
    return support.tol(dtype, 2e-5, 1e-12)


@functools.lru_cache(maxsize=None)
def level_condition(w, bc, n):
    """The condition number of one lifting level on a lane of n samples."""
    rows = np.stack([m.lwt(w, e, bc=bc, level=1) for e in np.eye(n)])
    return float(np.linalg.cond(rows))


def conditioning(w, bc, shape):
    """A bound on how much a round trip can amplify rounding errors: the product
    of the condition numbers of every level on every axis. Steps with large
    taps on short lanes (Symlet5 under Periodic on odd lengths: about 1e4 per
    level) are ill-conditioned, and the levels multiply."""
    k = 1.0
    for n in shape:
        while n > 1:
            k *= level_condition(w, bc, n)
            n -= n // 2
    return k


def levels_for(w, shape):
    top = max(m.max_level(w, n) for n in shape) + 2
    return sorted({0, 1, top, 2**62})


@pytest.mark.parametrize("bc", MODES, ids=repr)
@pytest.mark.parametrize("w", ALL_WAVELETS, ids=repr)
def test_round_trip_and_adjoints(w, bc):
    for dtype in DTYPES:
        t = tol(dtype)
        for k, shape in enumerate(SHAPES):
            x = random(shape, dtype, k)
            y = random(shape, dtype, k + 100)
            for level in levels_for(w, shape):
                kw = dict(bc=bc, level=level)
                c = m.lwt(w, x, **kw)
                assert c.dtype == dtype and c.shape == x.shape and c.flags.c_contiguous
                r = m.ilwt(w, c, **kw)
                bound = t * 10 * np.linalg.norm(x) * conditioning(w, bc, shape)
                assert np.linalg.norm(r - x) <= bound, (dtype, shape, level)
                for fwd, adj in ((m.lwt, m.lwt_adj), (m.ilwt, m.ilwt_adj)):
                    ax, aty = fwd(w, x, **kw), adj(w, y, **kw)
                    lhs, rhs = np.vdot(ax, y), np.vdot(x, aty)
                    scale = np.linalg.norm(ax) * np.linalg.norm(y) + np.linalg.norm(x) * np.linalg.norm(aty)
                    assert abs(lhs - rhs) <= t * scale, (fwd.__name__, dtype, shape, level)


@pytest.mark.parametrize("w", [W.CDF5_3, W.Bior2_2], ids=repr)
def test_axes_subsets(w):
    x = random((6, 9, 5), np.float64, 3)
    y = random((6, 9, 5), np.float64, 4)
    cases = [(None, [0, 1, 2]), (0, [0]), (-1, [2]), ([0, 2], [0, 2]), ([2, 0, 2], [0, 2]),
             ([-3, 1, 4 - 6], [0, 1]), ([], [])]
    for axes, same in cases:
        for level in (0, 1, 3):
            c = m.lwt(w, x, axes=axes, level=level, bc=B.Periodic)
            np.testing.assert_allclose(c, m.lwt(w, x, axes=same, level=level, bc=B.Periodic), rtol=1e-12, atol=1e-12)
            np.testing.assert_allclose(m.ilwt(w, c, axes=axes, level=level, bc=B.Periodic), x, atol=1e-12)
            lhs = np.vdot(m.lwt(w, x, axes=axes, level=level), y)
            rhs = np.vdot(x, m.lwt_adj(w, y, axes=axes, level=level))
            assert abs(lhs - rhs) <= 1e-10 * np.linalg.norm(x) * np.linalg.norm(y)
    np.testing.assert_array_equal(m.lwt(w, x, axes=[]), x)
    np.testing.assert_array_equal(m.lwt(w, x, level=0, axes=0), m.lwt(w, x, level=m.max_level(w, 6), axes=0))


@pytest.mark.parametrize("w", [W.CDF5_3, W.Bior2_2], ids=repr)
def test_transform_is_one_dimensional_along_axis(w):
    """Along one axis, each lane is transformed on its own."""
    x = random((7, 10), np.float64, 5)
    c = m.lwt(w, x, axes=1, level=2)
    for i in range(7):
        np.testing.assert_allclose(c[i], m.lwt(w, x[i], level=2), rtol=1e-13, atol=1e-13)


def test_an_axis_of_length_two_halves_to_one():
    """A lifting level takes no pass along an axis of length 2 but halves it,
    so level 2 of a (2, 5) array works on the block (1, 3): row 0 only."""
    w = W.CDF5_3
    x = random((2, 5), np.float64, 6)
    c1, c2 = m.lwt(w, x, level=1), m.lwt(w, x, level=2)
    np.testing.assert_array_equal(c2[0, :3], m.lwt(w, c1[0, :3], level=1))
    np.testing.assert_array_equal(c2[0, 3:], c1[0, 3:])
    np.testing.assert_array_equal(c2[1], c1[1])


@pytest.mark.parametrize("dtype", DTYPES)
def test_layouts_of_x_and_out(dtype):
    w = W.CDF5_3
    base = random((8, 10, 6), dtype, 7)
    expected = {f: f(w, base, bc=B.Smooth) for f in FUNCS}
    inputs = [np.asfortranarray(base), base[::-1, :, ::-1][::-1, :, ::-1],
              np.lib.stride_tricks.as_strided(np.repeat(base, 2, axis=1)[:, ::2], base.shape),
              np.swapaxes(np.ascontiguousarray(np.swapaxes(base, 0, 2)), 0, 2)]
    big = np.zeros((10, 23, 8), dtype)

    def outs():
        yield np.zeros(base.shape, dtype, order="F")
        yield np.zeros((16, 10, 6), dtype)[::2]
        yield big[1:9, ::2, :6][:, :10]
        z = np.zeros(base.shape, dtype)
        yield z[::-1, ::-1, ::-1]

    for x in inputs:
        np.testing.assert_array_equal(x, base)
        for f in FUNCS:
            for out in outs():
                out[...] = 0
                r = f(w, x, bc=B.Smooth, out=out)
                assert r is out
                np.testing.assert_allclose(out, expected[f], rtol=tol(dtype) * 10, atol=tol(dtype) * 10)
    np.testing.assert_array_equal(big[0], 0)  # nothing written outside the view


def test_misaligned_input_is_copied():
    w = W.CDF5_3
    x = random((5, 9), np.float64, 8)
    raw = np.zeros(x.nbytes + 8, np.uint8)
    un = np.ndarray(x.shape, np.float64, raw.data, 1)
    un[...] = x
    assert not un.flags.aligned
    np.testing.assert_array_equal(m.lwt(w, un), m.lwt(w, x))
    # byte strides that are not multiples of the item size
    raw2 = np.zeros(200, np.uint8)
    odd = np.ndarray((6,), np.float64, raw2.data, 0, (12,))
    odd[...] = [1, 2, 3, 4, 5, 6]
    np.testing.assert_array_equal(m.lwt(w, odd), m.lwt(w, np.arange(1.0, 7.0)))


def test_interleaved_out_without_overlap_is_accepted():
    w = W.CDF5_3
    x = random((3, 2), np.float64, 9)
    buf = np.zeros(8)
    out = np.lib.stride_tricks.as_strided(buf, (3, 2), (16, 24))  # offsets 0,3,2,5,4,7: distinct
    assert m.lwt(w, x, out=out) is out
    np.testing.assert_allclose(out, m.lwt(w, x), atol=1e-14)


@pytest.mark.parametrize("f", FUNCS, ids=lambda f: f.__name__)
def test_empty_arrays(f):
    w = W.CDF5_3
    for shape in [(0,), (0, 5), (4, 0, 3)]:
        for dtype in DTYPES:
            x = np.zeros(shape, dtype)
            r = f(w, x)
            assert r.shape == shape and r.dtype == dtype and r is not x
            out = np.zeros(shape, dtype)
            assert f(w, x, out=out, level=3, axes=-1) is out
            with pytest.raises(ValueError, match="^request axis is beyond"):
                f(w, x, axes=len(shape))
            with pytest.raises(ValueError, match=r"^Output shape: \[1\], is not equal"):
                f(w, x, out=np.zeros(1, dtype))


@pytest.mark.parametrize("f", FUNCS, ids=lambda f: f.__name__)
def test_zero_dimensional_arrays(f):
    w = W.CDF5_3
    for dtype in DTYPES:
        x = np.array(2.5, dtype)
        r = f(w, x)
        assert r.shape == () and r.dtype == dtype and r == x and r is not x
        assert f(w, x, axes=[], level=4) == x
        out = np.zeros((), dtype)
        assert f(w, x, out=out) is out and out == x
        with pytest.raises(ValueError, match="^request axis is beyond"):
            f(w, x, axes=0)
        with pytest.raises(ValueError, match="^request axis is beyond"):
            f(w, x, axes=[-1])


def test_huge_level_returns():
    w = W.CDF5_3
    x = random((16, 5), np.float64, 10)
    c = m.lwt(w, x, level=2**62)
    np.testing.assert_allclose(c, m.lwt(w, x, level=64), rtol=1e-13, atol=1e-13)
    np.testing.assert_allclose(m.ilwt(w, c, level=2**64 - 1), x, atol=1e-12)


def test_new_output_is_c_order_and_input_untouched():
    w = W.CDF5_3
    x = np.asfortranarray(random((6, 8), np.float32, 11))
    keep = x.copy()
    r = m.lwt(w, x)
    assert r.flags.c_contiguous and r.dtype == np.float32 and r.base is None
    np.testing.assert_array_equal(x, keep)


@pytest.mark.parametrize("f", FUNCS, ids=lambda f: f.__name__)
def test_every_wavelet_runs(f):
    x = random((24,), np.float64, 12)
    for w in ALL_WAVELETS:
        r = f(w, x, level=1)
        assert r.shape == x.shape and np.all(np.isfinite(r))


def test_output_allocation_error_reaches_caller():
    x = np.broadcast_to(np.zeros(1), (2**44,))
    with pytest.raises(MemoryError):
        m.lwt(W.CDF5_3, x)
    assert m.lwt(W.CDF5_3, np.zeros(3)) is not None  # nothing left borrowed



@pytest.mark.parametrize("w", ALL_WAVELETS, ids=repr)
def test_every_built_scheme_inverts_and_is_adjoint(w):
    x = random((37, 12), np.float64, 13)
    y = random((37, 12), np.float64, 14)
    # Long lifting schemes have large step coefficients: rounding errors scale
    # with the size of the coefficients, so the bound is relative to them.
    for bc in (B.Symmetric, B.Zero, B.Periodic):
        for level in (0, 1, max(m.max_level(w, 37), 1) + 1):
            kw = dict(bc=bc, level=level)
            c = m.lwt(w, x, **kw)
            assert np.abs(m.ilwt(w, c, **kw) - x).max() <= 1e-13 * max(1.0, np.abs(c).max()) * 100
            for fwd, adj in ((m.lwt, m.lwt_adj), (m.ilwt, m.ilwt_adj)):
                ax, aty = fwd(w, x, **kw), adj(w, y, **kw)
                scale = np.linalg.norm(ax) * np.linalg.norm(y) + np.linalg.norm(x) * np.linalg.norm(aty)
                assert abs(np.vdot(ax, y) - np.vdot(x, aty)) <= 1e-12 * scale
