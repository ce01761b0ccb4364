"""The convolution functions: dwt, idwt, dwt_adj, idwt_adj and the periodic
dwt_per, idwt_per, dwt_per_adj, idwt_per_adj. Argument errors,
reconstruction and adjoint identities (as matrices), the level recursion and
the expanded layout, axes, layouts of `x` and `out`, empty and 0-d arrays and
thread counts (get_dwt_shape and the shapes: test_dwt_shape.py)."""
import os
import subprocess
import sys

import numpy as np
import pytest

import _vorl_ext as m
import support
from support import DTYPES, MODES, coeff_len, model_length, model_max_level, random

W = m.Wavelet
B = m.BoundaryCondition
ALL_WAVELETS = [getattr(W, k) for k in W.__dict__ if not k.startswith("_") and k != "width"]
AXIS = "request axis is beyond the dimensionality of shape."
OVERFLOW = "transformed shape does not fit in 64 bits"
EXPANDING = [m.dwt, m.idwt_adj]    # signal -> expanded shape
CONTRACTING = [m.idwt, m.dwt_adj]  # expanded -> signal shape, `out` required
PERIODIC = [m.dwt_per, m.idwt_per, m.dwt_per_adj, m.idwt_per_adj]


def tol(dtype):
    return support.tol(dtype, 3e-6, 1e-14)


def name(f):
    return f.__name__


# --- argument errors of the transforms ----------------------------------------

X = np.arange(24.0).reshape(4, 6)


def shape_or_out_message(shape_cause, array_cause):
    head = "argument 'out': failed to extract enum ShapeOrOutArray ('Shape | Float32 | Float64 | Complex32 | Complex64')"
    lines = ["- variant Shape (Shape): TypeError: failed to extract field ShapeOrOutArray::Shape.0, caused by "
             + shape_cause]
    lines += ["- variant {0} ({0}): TypeError: failed to extract field ShapeOrOutArray::{0}.0, caused by {1}".format(
        v, array_cause) for v in ("Float32", "Float64", "Complex32", "Complex64")]
    return "\n".join([head] + lines)


TRANSFORM_ERRORS = [
    # (id, functions, call, exception, exact text or None)
    ("bc-positional", EXPANDING, lambda f: f(W.Daubechies2, X, B.Zero), TypeError,
     "{f}() takes 2 positional arguments but 3 were given"),
    ("bc-positional-contracting", CONTRACTING, lambda f: f(W.Daubechies2, X, (4, 6), B.Zero), TypeError,
     "{f}() takes 3 positional arguments but 4 were given"),
    ("periodic-bc", PERIODIC, lambda f: f(W.Daubechies2, X, bc=B.Zero), TypeError,
     "{f}() got an unexpected keyword argument 'bc'"),
    ("missing-out", CONTRACTING, lambda f: f(W.Daubechies2, X), TypeError,
     "{f}() missing 1 required positional argument: 'out'"),
    ("missing-all", CONTRACTING, lambda f: f(), TypeError,
     "{f}() missing 3 required positional arguments: 'wavelet', 'x', and 'out'"),
    ("missing-two", EXPANDING + PERIODIC, lambda f: f(), TypeError,
     "{f}() missing 2 required positional arguments: 'wavelet' and 'x'"),
    ("out-twice", CONTRACTING, lambda f: f(W.Daubechies2, X, (4, 6), out=(4, 6)), TypeError,
     "{f}() got multiple values for argument 'out'"),
    ("out-none", CONTRACTING, lambda f: f(W.Daubechies2, X, None), TypeError,
     shape_or_out_message("TypeError: 'None' is not an instance of 'Sequence'",
                          "TypeError: 'None' is not an instance of 'ndarray'")),
    ("out-int-array-2d", CONTRACTING, lambda f: f(W.Daubechies2, X, np.zeros((2, 2), np.int64)), TypeError,
     None),  # the Shape line carries NumPy's own text
    ("x-list", EXPANDING + CONTRACTING + PERIODIC, lambda f: f(W.Daubechies2, [1.0], (1,)) if f in CONTRACTING
     else f(W.Daubechies2, [1.0]), TypeError, None),
    ("wavelet-none", EXPANDING + PERIODIC, lambda f: f(None, X), TypeError,
     "argument 'wavelet': 'None' is not an instance of 'Wavelet'"),
    ("bc-none", EXPANDING, lambda f: f(W.Daubechies2, X, bc=None), TypeError,
     "argument 'bc': 'None' is not an instance of 'BoundaryCondition'"),
    ("level-none", EXPANDING + PERIODIC, lambda f: f(W.Daubechies2, X, level=None), TypeError,
     "argument 'level': 'NoneType' object cannot be interpreted as an integer"),
    ("level-negative", EXPANDING + PERIODIC, lambda f: f(W.Daubechies2, X, level=-1), OverflowError, None),
    ("out-other-type", EXPANDING + PERIODIC, lambda f: f(W.Daubechies2, X, out=np.zeros((4, 6), np.float32)),
     ValueError, "`input` and `output` arrays must be the same type"),
    ("out-other-type-contracting", CONTRACTING, lambda f: f(W.Daubechies2, X, np.zeros((4, 6), np.complex128)),
     ValueError, "`input` and `output` arrays must be the same type"),
    ("order-level-before-same-type", CONTRACTING, lambda f: f(W.Daubechies2, X, np.zeros(3, np.float32), level=None),
     TypeError, "argument 'level': 'NoneType' object cannot be interpreted as an integer"),
    ("axis-2", EXPANDING + PERIODIC, lambda f: f(W.Daubechies2, X, axes=2), ValueError, AXIS),
    ("axis-2-contracting", CONTRACTING, lambda f: f(W.Daubechies2, X, (4, 6), axes=[0, 2]), ValueError, AXIS),
    ("axis-0d", EXPANDING + PERIODIC, lambda f: f(W.Daubechies2, np.array(1.0), axes=-1), ValueError, AXIS),
    ("axis-0d-contracting", CONTRACTING, lambda f: f(W.Daubechies2, np.array(1.0), (), axes=0), ValueError, AXIS),
    # the axes are checked against the output's dimensions too
    ("axis-beyond-output", CONTRACTING, lambda f: f(W.Daubechies2, X, (12,), axes=1), ValueError, AXIS),
    ("axis-beyond-output-array", CONTRACTING, lambda f: f(W.Daubechies2, X, np.zeros(4), axes=[0, -1]),
     ValueError, AXIS),
    ("axis-beyond-output-none", CONTRACTING, lambda f: f(W.Daubechies2, X, (8,)), ValueError, AXIS),
    ("order-axis-before-out-shape", EXPANDING, lambda f: f(W.Daubechies2, X, axes=9, out=np.zeros(3)),
     ValueError, AXIS),
    ("order-axis-before-in-shape", CONTRACTING, lambda f: f(W.Daubechies2, X, (4, 6, 7), axes=9), ValueError, AXIS),
    ("out-shape", EXPANDING, lambda f: f(W.Daubechies2, X, level=1, out=np.zeros((4, 6))), ValueError,
     "Expected an output shape: [8, 10], from transformed input shape: [4, 6], got [4, 6]"),
    ("out-shape-axis", EXPANDING, lambda f: f(W.Daubechies2, np.zeros(8), out=np.zeros(8)), ValueError,
     "Expected an output shape: [12], from transformed input shape: [8], got [8]"),
    ("out-shape-ndim", EXPANDING, lambda f: f(W.Daubechies2, X, axes=[], out=np.zeros((4, 6, 1))), ValueError,
     "Expected an output shape: [4, 6], from transformed input shape: [4, 6], got [4, 6, 1]"),
    ("in-shape", CONTRACTING, lambda f: f(W.Daubechies2, np.zeros(8), (8,)), ValueError,
     "Expected an input shape: [12], from transformed output shape: [8], got [8]"),
    ("in-shape-array", CONTRACTING, lambda f: f(W.Daubechies2, np.zeros(8), np.zeros(8)), ValueError,
     "Expected an input shape: [12], from transformed output shape: [8], got [8]"),
    ("in-shape-more-dims", CONTRACTING, lambda f: f(W.Daubechies2, np.zeros(12), (8, 1), axes=0), ValueError,
     "Expected an input shape: [12, 1], from transformed output shape: [8, 1], got [12]"),
    ("in-shape-fewer-dims", CONTRACTING, lambda f: f(W.Daubechies2, np.zeros((12, 3)), (8,), axes=0), ValueError,
     "Expected an input shape: [12], from transformed output shape: [8], got [12, 3]"),
    ("in-shape-level", CONTRACTING, lambda f: f(W.Daubechies2, np.zeros(12), (8,), level=2), ValueError,
     "Expected an input shape: [16], from transformed output shape: [8], got [12]"),
    ("per-out-shape", PERIODIC, lambda f: f(W.Daubechies2, X, out=np.zeros((6, 4))), ValueError,
     "Output shape: [6, 4], is not equal to input shape: [4, 6]"),
    ("per-out-0d", PERIODIC, lambda f: f(W.Daubechies2, np.array(1.0), out=np.zeros(1)), ValueError,
     "Output shape: [1], is not equal to input shape: []"),
    ("out-stride-0", PERIODIC, lambda f: f(W.Daubechies2, X, out=np.lib.stride_tricks.as_strided(np.zeros(6), (4, 6), (0, 8))),
     ValueError, "output array must not have overlapping elements"),
    ("out-stride-0-expanding", EXPANDING,
     lambda f: f(W.Daubechies2, X, level=1, out=np.lib.stride_tricks.as_strided(np.zeros(10), (8, 10), (0, 8))),
     ValueError, "output array must not have overlapping elements"),
    ("out-stride-0-contracting", CONTRACTING,
     lambda f: f(W.Daubechies2, np.zeros((8, 10)), np.lib.stride_tricks.as_strided(np.zeros(6), (4, 6), (0, 8)), level=1),
     ValueError, "output array must not have overlapping elements"),
    ("out-misaligned", EXPANDING,
     lambda f: f(W.Daubechies2, X, level=1, out=np.ndarray((8, 10), np.float64, np.zeros(800, np.uint8).data, 1)),
     ValueError, "output array must be aligned and its strides must be multiples of its item size"),
    ("out-misaligned-contracting", CONTRACTING,
     lambda f: f(W.Daubechies2, np.zeros((8, 10)), np.ndarray((4, 6), np.float64, np.zeros(200, np.uint8).data, 1),
                 level=1),
     ValueError, "output array must be aligned and its strides must be multiples of its item size"),
    ("order-out-shape-before-layout", CONTRACTING,
     lambda f: f(W.Daubechies2, X, np.lib.stride_tricks.as_strided(np.zeros(6), (4, 6), (0, 8)), level=1),
     ValueError, "Expected an input shape: [8, 10], from transformed output shape: [4, 6], got [4, 6]"),
]


@pytest.mark.parametrize("case", TRANSFORM_ERRORS, ids=[c[0] for c in TRANSFORM_ERRORS])
def test_transform_errors(case):
    _, funcs, call, exc, text = case
    for f in funcs:
        with pytest.raises(exc) as info:
            call(f)
        assert type(info.value) is exc, name(f)
        if text is not None:
            assert str(info.value) == text.format(f=name(f)), name(f)
        if exc is OverflowError:
            assert "argument" not in str(info.value)


def test_errors_leave_out_untouched_and_nothing_borrowed():
    x = random((4, 6), np.float64, 1)
    out = np.full((8, 10), 3.0)
    small = np.full((4, 6), 3.0)
    for call in (lambda: m.dwt(W.Daubechies2, x, out=out, level=2),
                 lambda: m.idwt_adj(W.Daubechies2, x, out=out, axes=5),
                 lambda: m.idwt(W.Daubechies2, out[:, :9], small),
                 lambda: m.dwt_adj(W.Daubechies2, out, small, axes=[0, 0, 3]),
                 lambda: m.dwt_per(W.Daubechies2, x, out=out)):
        with pytest.raises(ValueError):
            call()
    assert np.all(out == 3.0) and np.all(small == 3.0)
    assert m.dwt(W.Daubechies2, x, out=out, level=1) is out
    assert m.idwt(W.Daubechies2, out, small, level=1) is small
    np.testing.assert_allclose(small, x, atol=1e-13)


def test_shape_or_array_forms_of_out():
    x = random((8, 8), np.float64, 2)
    c = m.dwt(W.Daubechies2, x)
    assert c.shape == (12, 12)
    ref = m.idwt(W.Daubechies2, c, (8, 8))
    assert ref.shape == (8, 8) and ref.dtype == np.float64 and ref.flags.c_contiguous
    for shape in ([8, 8], np.array([8, 8]), (np.int32(8), np.uint64(8))):
        np.testing.assert_array_equal(m.idwt(W.Daubechies2, c, shape), ref)
        np.testing.assert_array_equal(m.idwt(W.Daubechies2, c, out=shape), ref)
    y = np.zeros((8, 8))
    assert m.idwt(W.Daubechies2, c, y) is y
    np.testing.assert_array_equal(y, ref)
    np.testing.assert_allclose(ref, x, atol=1e-13)
    # a shape sequence that claims an enormous length is read item by item
    np.testing.assert_array_equal(m.idwt(W.Daubechies2, c, HugeLength(8)), ref)
    np.testing.assert_array_equal(m.dwt(W.Daubechies2, x, axes=HugeLength(0, 1)), c)
    assert m.get_dwt_shape(W.Daubechies2, HugeLength(8), axes=HugeLength(0, 1)) == (12, 12)
    with pytest.raises(ValueError, match="^request axis"):
        m.dwt_per(W.Daubechies2, x, axes=HugeLength(0, 2))


class HugeLength:
    """A sequence that claims an enormous length but yields two items."""

    def __init__(self, a, b=None):
        self.items = (a, a if b is None else b)

    def __len__(self):
        return 2**62

    def __getitem__(self, k):
        if k >= 2:
            raise IndexError(k)
        return self.items[k]


# --- reconstruction and adjoints, as matrices --------------------------------
#
# Applied along axis 1 of an identity matrix, a transform gives its matrix
# (transposed) in one call: row i of f(eye) is f(e_i).

def matrices(w, n, bc, level):
    """The matrices of dwt, idwt, dwt_adj, idwt_adj on lanes of n samples."""
    e = np.eye(n)
    A = m.dwt(w, e, bc=bc, axes=1, level=level).T  # M x n
    M = A.shape[0]
    S = m.idwt(w, np.eye(M), (M, n), bc=bc, axes=1, level=level).T  # n x M
    Aadj = m.dwt_adj(w, np.eye(M), (M, n), bc=bc, axes=1, level=level)  # M x n: rows A^T e_i
    Sadj = m.idwt_adj(w, e, bc=bc, axes=1, level=level)  # n x M: rows S^T e_i
    return A, S, Aadj, Sadj


def per_matrices(w, n, level):
    e = np.eye(n)
    return (m.dwt_per(w, e, axes=1, level=level).T, m.idwt_per(w, e, axes=1, level=level).T,
            m.dwt_per_adj(w, e, axes=1, level=level), m.idwt_per_adj(w, e, axes=1, level=level))


def levels_of(w, n):
    """0 (the maximum level), 1 and two levels above the maximum."""
    return sorted({0, 1, model_max_level(w.width(), n) + 2})


def check_matrices(A, S, Aadj, Sadj, what):
    n = S.shape[0]
    scale = max(1.0, np.abs(A).max(), np.abs(S).max())
    np.testing.assert_allclose(S @ A, np.eye(n), atol=1e-13 * scale * scale * A.shape[0], err_msg=what)
    np.testing.assert_allclose(Aadj, A, atol=1e-13 * scale, rtol=0, err_msg=what)
    np.testing.assert_allclose(Sadj, S, atol=1e-13 * scale, rtol=0, err_msg=what)


@pytest.mark.parametrize("w", ALL_WAVELETS, ids=repr)
def test_every_wavelet_inverts_and_has_exact_adjoints(w):
    """All 33 wavelets: every mode on one length, one mode on many lengths
    (odd ones, shorter than the filter, 0 to above the maximum level)."""
    for k, bc in enumerate(MODES):
        n = 13 + 2 * k
        for level in levels_of(w, n):
            check_matrices(*matrices(w, n, bc, level), (bc, n, level))
    for n in (1, 2, 3, 7, 31):
        for level in levels_of(w, n):
            check_matrices(*matrices(w, n, B.Symmetric, level), (n, level))
            check_matrices(*per_matrices(w, n, level), ("per", n, level))


@pytest.mark.parametrize("bc", MODES, ids=repr)
def test_every_mode_inverts_and_has_exact_adjoints(bc):
    for w in (W.Daubechies1, W.Daubechies2, W.Coiflet3, W.Bior3_1, W.Bior6_8, W.CDF9_7):
        for n in (1, 2, 3, 6, 22, 41):
            for level in levels_of(w, n):
                check_matrices(*matrices(w, n, bc, level), (w, n, level))


def test_periodic_transform_of_orthogonal_wavelets_is_orthogonal():
    for w in (W.Daubechies1, W.Daubechies4, W.Symlet5, W.Coiflet2):
        for n in (8, 16, 24):
            P = per_matrices(w, n, 1)[0]
            np.testing.assert_allclose(P.T @ P, np.eye(n), atol=1e-12)


# --- dtypes, dimensions, axes ---------------------------------------------------

def close(a, b, dtype, factor=30):
    return np.linalg.norm(a - b) <= tol(dtype) * factor * max(1.0, np.linalg.norm(b))


def adjoint_gap(fwd_x, y, x, adj_y, dtype):
    lhs, rhs = np.vdot(fwd_x, y), np.vdot(x, adj_y)
    scale = np.linalg.norm(fwd_x) * np.linalg.norm(y) + np.linalg.norm(x) * np.linalg.norm(adj_y)
    return abs(lhs - rhs) <= tol(dtype) * 10 * scale


ND_CASES = [
    # (shape, axes)
    ((17,), None), ((2,), 0), ((5, 7), -1), ((6, 9, 5), None), ((6, 9, 5), [2, 0, 2]), ((4, 1, 6), None),
    ((3, 11, 2), [1, -2]), ((8, 8), []),
]


@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: np.dtype(d).name)
@pytest.mark.parametrize("w, bc", [(W.Daubechies2, B.Symmetric), (W.CDF9_7, B.Periodic), (W.Bior2_2, B.Smooth),
                                   (W.Daubechies1, B.Antireflect), (W.Symlet6, B.Zero), (W.Bior3_1, B.Reflect),
                                   (W.Coiflet2, B.Antisymmetric), (W.Daubechies7, B.Constant)], ids=repr)
def test_round_trips_and_adjoints_in_every_dtype(w, bc, dtype):
    for k, (shape, axes) in enumerate(ND_CASES):
        x = random(shape, dtype, k)
        listed = range(len(shape)) if axes is None else [axes] if isinstance(axes, int) else axes
        top = min((model_max_level(w.width(), shape[a]) for a in listed), default=0)
        for level in sorted({0, 1, top + 2}):
            kw = dict(bc=bc, axes=axes, level=level)
            c = m.dwt(w, x, **kw)
            assert c.dtype == dtype and c.flags.c_contiguous
            assert c.shape == m.get_dwt_shape(w, shape, axes=axes, level=level)
            r = m.idwt(w, c, shape, **kw)
            assert r.dtype == dtype and close(r, x, dtype), (shape, axes, level)
            y = random(c.shape, dtype, k + 50)
            assert adjoint_gap(c, y, x, m.dwt_adj(w, y, shape, **kw), dtype)
            z = random(shape, dtype, k + 60)
            assert adjoint_gap(m.idwt(w, y, shape, **kw), z, y, m.idwt_adj(w, z, **kw), dtype)
            pkw = dict(axes=axes, level=level)
            p = m.dwt_per(w, x, **pkw)
            assert p.dtype == dtype and p.shape == shape
            assert close(m.idwt_per(w, p, **pkw), x, dtype)
            assert adjoint_gap(p, z, x, m.dwt_per_adj(w, z, **pkw), dtype)
            assert adjoint_gap(m.idwt_per(w, x, **pkw), z, x, m.idwt_per_adj(w, z, **pkw), dtype)


@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: np.dtype(d).name)
def test_single_precision_and_complex_follow_double_precision(dtype):
    """Complex data is two real signals; float32 results are float64 ones to
    single-precision rounding."""
    re, im = random((9, 14), np.float64, 3), random((9, 14), np.float64, 4)
    x = (re + 1j * im if np.issubdtype(dtype, np.complexfloating) else re).astype(dtype)
    for f, kw in ((m.dwt, dict(bc=B.Smooth)), (m.idwt_adj, dict(bc=B.Antireflect)), (m.dwt_per, {}),
                  (m.idwt_per_adj, {})):
        got = f(W.Daubechies3, x, level=2, **kw)
        ref = f(W.Daubechies3, re, level=2, **kw)
        if np.issubdtype(dtype, np.complexfloating):
            ref = ref + 1j * f(W.Daubechies3, im, level=2, **kw)
        np.testing.assert_allclose(got, ref, rtol=0, atol=tol(dtype) * 10 * np.abs(ref).max())


def test_lanes_are_transformed_independently():
    x = random((7, 19), np.float64, 5)
    for f, kw in ((m.dwt, dict(bc=B.Reflect)), (m.idwt_adj, dict(bc=B.Zero)), (m.dwt_per, {}), (m.idwt_per, {})):
        c = f(W.Daubechies4, x, axes=1, level=2, **kw)
        for i in range(7):
            np.testing.assert_array_equal(c[i], f(W.Daubechies4, x[i], level=2, **kw))


@pytest.mark.parametrize("w", [W.Daubechies2, W.Bior6_8, W.CDF5_3], ids=repr)
def test_axis_order_does_not_matter(w):
    x = random((6, 10, 9), np.float64, 6)
    for level in (1, 2, 4):
        kw = dict(bc=B.Smooth, level=level)
        ref = m.dwt(w, x, axes=[0, 1, 2], **kw)
        y = random(ref.shape, np.float64, 7)
        inv = m.idwt(w, y, x.shape, axes=[0, 1, 2], **kw)
        per = m.dwt_per(w, x, axes=[0, 1, 2], level=level)
        for order in ([2, 1, 0], [1, 2, 0], [-1, 0, 1]):
            np.testing.assert_allclose(m.dwt(w, x, axes=order, **kw), ref, rtol=0, atol=1e-12 * np.abs(ref).max())
            np.testing.assert_allclose(m.idwt(w, y, x.shape, axes=order, **kw), inv, rtol=0,
                                       atol=1e-12 * np.abs(inv).max())
            np.testing.assert_allclose(m.dwt_per(w, x, axes=order, level=level), per, rtol=0,
                                       atol=1e-12 * np.abs(per).max())


def test_level_zero_is_the_maximum_level():
    x = random((40, 13), np.float64, 8)
    for w in (W.Daubechies2, W.CDF9_7, W.Daubechies1):
        top = m.max_level_nd(w, x.shape)
        np.testing.assert_array_equal(m.dwt(w, x), m.dwt(w, x, level=top) if top else x)
        np.testing.assert_array_equal(m.dwt_per(w, x), m.dwt_per(w, x, level=top) if top else x)
        top0 = m.max_level(w, 40)
        np.testing.assert_array_equal(m.dwt(w, x, axes=0), m.dwt(w, x, axes=0, level=top0))
        c = m.dwt(w, x, axes=0)
        # idwt resolves level 0 from the output (signal) shape
        np.testing.assert_array_equal(m.idwt(w, c, x.shape, axes=0), m.idwt(w, c, x.shape, axes=0, level=top0))


# --- the level recursion and the expanded layout ------------------------------

@pytest.mark.parametrize("w", [W.Daubechies2, W.Daubechies3, W.Bior6_8, W.Daubechies1], ids=repr)
@pytest.mark.parametrize("bc", [B.Symmetric, B.Smooth, B.Zero], ids=repr)
def test_level_two_is_level_one_on_the_approximation(w, bc):
    wd = w.width()
    x = random((23, 30), np.float64, 9)
    c1 = m.dwt(w, x, bc=bc, level=1)
    c2 = m.dwt(w, x, bc=bc, level=2)
    d1 = [coeff_len(n, wd) for n in x.shape]
    d2 = [coeff_len(n, wd) for n in d1]
    r2 = [2 * d for d in d2]  # level-2 region
    assert c2.shape == tuple(a + b for a, b in zip(d1, r2))
    # level 2 rewrites the leading region from the level-1 approximation
    inner = m.dwt(w, np.ascontiguousarray(c1[:d1[0], :d1[1]]), bc=bc, level=1)
    np.testing.assert_allclose(c2[:r2[0], :r2[1]], inner, rtol=0, atol=1e-13)
    # the level-1 detail sub-bands are kept behind it
    (a0, a1), (s0, s1) = d1, r2
    np.testing.assert_array_equal(c2[s0:, :a1], c1[a0:, :a1])
    np.testing.assert_array_equal(c2[:a0, s1:], c1[:a0, a1:])
    np.testing.assert_array_equal(c2[s0:, s1:], c1[a0:, a1:])
    # and the positions between them hold zeros
    assert not c2[s0:, a1:s1].any() and not c2[a0:s0, s1:].any()
    # the one-dimensional layout: A2, D2, D1
    v1, v2 = m.dwt(w, x[0], bc=bc, level=1), m.dwt(w, x[0], bc=bc, level=2)
    np.testing.assert_array_equal(v2[2 * d2[1]:], v1[d1[1]:])
    np.testing.assert_allclose(v2[:2 * d2[1]], m.dwt(w, v1[:d1[1]], bc=bc, level=1), rtol=0, atol=1e-13)


@pytest.mark.parametrize("w", [W.Daubechies2, W.Bior2_2, W.Coiflet3], ids=repr)
def test_periodic_level_two_is_level_one_on_the_approximation(w):
    x = random((23, 30), np.float64, 10)
    c1 = m.dwt_per(w, x, level=1)
    c2 = m.dwt_per(w, x, level=2)
    a = [n - n // 2 for n in x.shape]
    inner = m.dwt_per(w, np.ascontiguousarray(c1[:a[0], :a[1]]), level=1)
    np.testing.assert_allclose(c2[:a[0], :a[1]], inner, rtol=0, atol=1e-13)
    keep = np.ones(x.shape, bool)
    keep[:a[0], :a[1]] = False
    np.testing.assert_array_equal(c2[keep], c1[keep])


@pytest.mark.parametrize("shape, level", [((2, 5), 2), ((5, 2), 2), ((2, 11), 2), ((8, 2), 3), ((2, 9), 3)])
@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: np.dtype(d).name)
def test_periodic_axes_of_length_two_are_never_split(shape, level, dtype):
    # A periodic level does not split an axis of length 2, so it keeps all its
    # lanes at every level: the result is that of the other axis alone, lane
    # by lane as one-dimensional calls (explicit levels above the maximum).
    long_axis = 0 if shape[0] > 2 else 1
    x = random(shape, dtype, 30)
    for w in (W.Daubechies1, W.Symlet4, W.Bior3_7):
        for f in PERIODIC:
            lanes = [f(w, np.ascontiguousarray(np.take(x, k, axis=1 - long_axis)), level=level) for k in range(2)]
            expected = np.stack(lanes, axis=1 - long_axis)
            np.testing.assert_array_equal(f(w, x, axes=long_axis, level=level), expected)
            np.testing.assert_allclose(f(w, x, level=level), expected, rtol=0,
                                       atol=tol(dtype) * 10 * np.abs(expected).max(), err_msg=name(f))


def test_worked_layout_of_a_width_6_lane():
    # n = 13, width 6, level 3: A3 [0, 6), D3 [6, 12), D2 [12, 19), D1 [19, 28)
    x = random(13, np.float64, 11)
    w = W.Daubechies3
    c = m.dwt(w, x, level=3)
    c1, c2 = m.dwt(w, x, level=1), m.dwt(w, x, level=2)
    assert c.shape == (28,)
    np.testing.assert_array_equal(c[19:], c1[9:])
    np.testing.assert_array_equal(c[12:19], c2[7:14])
    np.testing.assert_allclose(c[:12], m.dwt(w, c2[:7], level=1), atol=1e-14)


# --- Daubechies1 above its maximum level on short axes --------------------------

@pytest.mark.parametrize("shape, axes", [((2, 7), None), ((1, 9), None), ((2,), None), ((1,), None),
                                         ((3, 2, 5), [1, 2]), ((9, 1), 1)])
def test_haar_above_maximum_level_on_short_axes(shape, axes):
    w = W.Daubechies1
    x = random(shape, np.float64, 12)
    for level in (1, 2, 3, 6):
        for bc in (B.Symmetric, B.Zero, B.Smooth):
            kw = dict(bc=bc, axes=axes, level=level)
            fresh = m.dwt(w, x, **kw)
            stale = np.full(fresh.shape, 7.5)
            assert m.dwt(w, x, out=stale, **kw) is stale
            np.testing.assert_array_equal(stale, fresh)
            stale = np.full(fresh.shape, -3.0)
            m.idwt_adj(w, x, out=stale, **kw)
            np.testing.assert_array_equal(stale, m.idwt_adj(w, x, **kw))
            np.testing.assert_allclose(m.idwt(w, fresh, shape, **kw), x, atol=1e-14)
            y = random(fresh.shape, np.float64, 13)
            lhs, rhs = np.vdot(fresh, y), np.vdot(x, m.dwt_adj(w, y, shape, **kw))
            assert abs(lhs - rhs) <= 1e-14 * np.linalg.norm(fresh) * np.linalg.norm(y)
    for n in (1, 2):
        for level in (1, 2, 5):
            check_matrices(*matrices(w, n, B.Antireflect, level), (n, level))


# --- layouts of x and out ------------------------------------------------------

@pytest.mark.parametrize("dtype", [np.float32, np.complex128], ids=lambda d: np.dtype(d).name)
def test_layouts_of_x_and_out(dtype):
    w = W.Daubechies3
    base = random((8, 10, 6), dtype, 14)
    kw = dict(bc=B.Smooth, level=2, axes=[0, 2])
    expanded = m.get_dwt_shape(w, base.shape, axes=[0, 2], level=2)
    coeffs = random(expanded, dtype, 15)
    inputs = [np.asfortranarray(base), base[::-1, :, ::-1][::-1, :, ::-1],
              np.lib.stride_tricks.as_strided(np.repeat(base, 2, axis=1)[:, ::2], base.shape),
              np.swapaxes(np.ascontiguousarray(np.swapaxes(base, 0, 2)), 0, 2)]

    def outs(shape):
        yield np.zeros(shape, dtype, order="F")
        yield np.zeros((2 * shape[0],) + shape[1:], dtype)[::2]
        big = np.zeros((shape[0] + 2, 2 * shape[1] + 3, shape[2] + 2), dtype)
        yield big[1:shape[0] + 1, ::2, 2:][:, :shape[1]]
        yield np.zeros(shape, dtype)[::-1, ::-1, ::-1]

    cases = [(m.dwt, base, inputs, kw), (m.idwt_adj, base, inputs, kw), (m.dwt_per, base, inputs, dict(level=2)),
             (m.idwt_per_adj, base, inputs, dict(level=2))]
    for f, ref_in, ins, fkw in cases:
        expected = f(w, ref_in, **fkw)
        for x in ins:
            for out in outs(expected.shape):
                r = f(w, x, out=out, **fkw)
                assert r is out
                np.testing.assert_allclose(out, expected, rtol=0, atol=tol(dtype) * 10 * np.abs(expected).max())
    coeff_inputs = [np.asfortranarray(coeffs), coeffs[::-1, ::-1][::-1, ::-1],
                    np.swapaxes(np.ascontiguousarray(np.swapaxes(coeffs, 0, 1)), 0, 1)]
    for f in CONTRACTING:
        expected = f(w, coeffs, base.shape, **kw)
        for x in coeff_inputs:
            keep = x.copy()
            for out in outs(base.shape):
                assert f(w, x, out, **kw) is out
                np.testing.assert_allclose(out, expected, rtol=0, atol=tol(dtype) * 10 * np.abs(expected).max())
            np.testing.assert_array_equal(x, keep)  # x is only read


# Columns of arrays whose rows lie a multiple of 4 KiB apart, long enough that
# the passes along axis 0 copy their rows through a buffer a segment at a
# time: each column is transformed on its own, so the result has the bits of
# the transposed contiguous array transformed along its rows.
@pytest.mark.parametrize("dtype", [np.float32, np.float64, np.complex64], ids=lambda d: np.dtype(d).name)
@pytest.mark.parametrize("f", EXPANDING + CONTRACTING + PERIODIC, ids=name)
def test_columns_of_rows_4_kib_apart(f, dtype):
    n, cols = 1301, 4096 // np.dtype(dtype).itemsize
    for w in (W.Daubechies1, W.Bior4_4, W.Daubechies10):
        kw = dict(bc=B.Smooth) if f not in PERIODIC else {}
        x = random((n, cols), dtype, 19)
        if f in CONTRACTING or f in (m.idwt_per, m.dwt_per_adj):
            forward = m.dwt if f in CONTRACTING else m.dwt_per
            x = forward(w, x, axes=(0,))
        args = ((n, cols),) if f in CONTRACTING else ()
        targs = ((cols, n),) if f in CONTRACTING else ()
        got = f(w, x, *args, axes=(0,), **kw)
        want = f(w, np.ascontiguousarray(x.T), *targs, axes=(1,), **kw).T
        np.testing.assert_array_equal(got.view(np.uint8), np.ascontiguousarray(want).view(np.uint8))


def test_misaligned_and_oddly_strided_inputs():
    w = W.Daubechies2
    x = random((5, 9), np.float64, 16)
    raw = np.zeros(x.nbytes + 8, np.uint8)
    un = np.ndarray(x.shape, np.float64, raw.data, 1)
    un[...] = x
    assert not un.flags.aligned
    c = m.dwt(w, x)
    rawc = np.zeros(c.nbytes + 8, np.uint8)
    unc = np.ndarray(c.shape, np.float64, rawc.data, 3)
    unc[...] = c
    for f in EXPANDING + PERIODIC:
        np.testing.assert_array_equal(f(w, un), f(w, x))
    for f in CONTRACTING:
        np.testing.assert_array_equal(f(w, unc, x.shape), f(w, c, x.shape))
    odd = np.ndarray((6,), np.float64, np.zeros(200, np.uint8).data, 0, (12,))
    odd[...] = np.arange(1.0, 7.0)
    for f in EXPANDING + PERIODIC:
        np.testing.assert_array_equal(f(W.Daubechies1, odd), f(W.Daubechies1, np.arange(1.0, 7.0)))


def test_broadcast_input_and_interleaved_out():
    x = np.broadcast_to(random(7, np.float64, 17), (5, 7))
    np.testing.assert_array_equal(m.dwt(W.Daubechies2, x), m.dwt(W.Daubechies2, np.ascontiguousarray(x)))
    y = random((3, 2), np.float64, 18)
    out = np.lib.stride_tricks.as_strided(np.zeros(8), (3, 2), (16, 24))  # distinct offsets 0,3,2,5,4,7
    assert m.dwt_per(W.Daubechies2, y, out=out) is out
    np.testing.assert_array_equal(out, m.dwt_per(W.Daubechies2, y))


def strided_out(shape, item_strides):
    """A float64 view of the given shape and strides (in elements, of any
    sign) over a zeroed buffer that holds all of its elements."""
    shape, item_strides = np.array(shape, int), np.array(item_strides, int)
    lo = int(np.sum(np.minimum(item_strides, 0) * (shape - 1)))
    hi = int(np.sum(np.maximum(item_strides, 0) * (shape - 1)))
    base = np.zeros(hi - lo + 1)
    return np.lib.stride_tricks.as_strided(base[-lo:], tuple(shape), tuple(8 * item_strides))


def test_outputs_whose_elements_interleave():
    # Small layouts of every kind against a count of their distinct offsets:
    # nested, interleaved without overlap (shape (3, 3), strides (3, 4)) and
    # overlapping ((5, 4), (3, 4): 4 x 3 = 3 x 4).
    rng = np.random.default_rng(31)
    cases = [((3, 3), (3, 4)), ((5, 4), (3, 4)), ((4, 3), (3, 4)), ((3, 2), (2, 3)), ((2, 3, 2), (5, 2, -3))]
    for _ in range(300):
        nd = int(rng.integers(1, 4))
        cases.append((tuple(rng.integers(1, 6, nd)), tuple(rng.integers(-9, 10, nd))))
    accepted = refused = 0
    for shape, strides in cases:
        offsets = sum(np.indices(shape)[k] * strides[k] for k in range(len(shape)))
        overlapping = np.unique(offsets).size < offsets.size
        x = random(shape, np.float64, 32)
        out = strided_out(shape, strides)
        if overlapping:
            refused += 1
            with pytest.raises(ValueError, match="^output array must not have overlapping elements$"):
                m.dwt_per(W.Daubechies1, x, out=out)
        else:
            accepted += 1
            assert m.dwt_per(W.Daubechies1, x, out=out) is out
            np.testing.assert_array_equal(out, m.dwt_per(W.Daubechies1, x))
    assert accepted > 50 and refused > 50
    # A large interleaved layout without overlap: offsets 1000 i + 1001 j.
    x = random((1000, 1000), np.float64, 33)
    out = strided_out((1000, 1000), (1000, 1001))
    assert m.dwt_per(W.Daubechies2, x, axes=0, level=1, out=out) is out
    np.testing.assert_array_equal(out, m.dwt_per(W.Daubechies2, x, axes=0, level=1))


@pytest.mark.parametrize("n", [20000, 1 << 20])
def test_overlapping_output_is_refused_from_its_strides(n):
    # n x n elements over the 2n - 1 of a buffer (offsets i + j): the refusal
    # must not visit elements. The view stays inside its buffer, so the byte
    # range it claims cannot reach another array's memory.
    out = np.lib.stride_tricks.as_strided(np.zeros(2 * n - 1), (n, n), (8, 8))
    with pytest.raises(ValueError, match="^output array must not have overlapping elements$"):
        m.dwt_per(W.Daubechies1, np.broadcast_to(1.0, out.shape), axes=0, level=1, out=out)


def test_contracting_functions_leave_x_unchanged():
    c = random((12, 16), np.float64, 19)
    keep = c.copy()
    for f in CONTRACTING:
        for bc in (B.Zero, B.Smooth):
            f(W.Daubechies2, c, (5, 9), bc=bc, level=2)
    np.testing.assert_array_equal(c, keep)


# --- empty and 0-d arrays, allocation failures ---------------------------------

@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: np.dtype(d).name)
def test_empty_signals(dtype):
    w = W.Daubechies2  # bands of 2 coefficients even for an empty lane
    # dwt of a (0, 5) array along axis 1: the length-5 axis admits no level
    x = np.zeros((0, 5), dtype)
    r = m.dwt(w, x, axes=1)
    assert r.shape == (0, 5) and r.dtype == dtype and r is not x
    assert m.dwt(W.Daubechies1, x, axes=1).shape == (0, 7)  # Haar: 3 levels, 3 + 2 + 2 x 1
    assert m.dwt(w, x, axes=1, level=2).shape == (0, 12)
    # along the empty axis an explicit level expands it: the coefficients of
    # the empty signal are zeros
    c = m.dwt(w, x, axes=0, level=1)
    assert c.shape == (4, 5) and c.dtype == dtype and not c.any()
    stale = np.full((4, 5), 9, dtype)
    assert m.dwt(w, x, axes=0, level=1, out=stale) is stale and not stale.any()
    stale = np.full((4, 5), 9, dtype)
    assert m.idwt_adj(w, x, axes=0, level=1, out=stale) is stale and not stale.any()
    # and back: the signal of any coefficients of that shape is empty
    y = random((4, 5), dtype, 20)
    for f in CONTRACTING:
        r = f(w, y, (0, 5), axes=0, level=1)
        assert r.shape == (0, 5) and r.dtype == dtype
        # An empty array of the element types given as `out` is the output
        # array; an empty integer array is a sequence without items, which the
        # shape form (tried first) reads as the empty shape ().
        out = np.zeros((0, 5), dtype)
        assert f(w, y, out, axes=0, level=1) is out
        with pytest.raises(ValueError) as info:
            f(w, y, np.zeros((0, 5), np.int64), axes=0, level=1)
        assert str(info.value) == AXIS
        # level 0 resolves from the empty signal: no level, so x must be empty
        with pytest.raises(ValueError) as info:
            f(w, y, (0, 5), axes=0)
        assert str(info.value) == "Expected an input shape: [0, 5], from transformed output shape: [0, 5], got [4, 5]"
    # the identities hold trivially and the shapes agree both ways
    assert m.get_dwt_shape(w, (0, 5), axes=0, level=3) == (model_length(0, 4, 3), 5) == (11, 5)
    assert m.idwt(w, m.dwt(w, x, axes=0, level=3), (0, 5), axes=0, level=3).shape == (0, 5)
    for shape in [(0,), (0, 3), (3, 0), (0, 5), (4, 0, 3)]:
        e = np.zeros(shape, dtype)
        for f in PERIODIC:
            r = f(w, e, level=3)
            assert r.shape == shape and r.dtype == dtype
            out = np.zeros(shape, dtype)
            assert f(w, e, out=out, axes=-1) is out
        # at the default level an empty signal admits no level: every shape
        # stays as it is
        for f in EXPANDING:
            r = f(w, e)
            assert r.shape == shape and r.dtype == dtype
            out = np.zeros(shape, dtype)
            assert f(w, e, out=out) is out
        for f in CONTRACTING:
            for given in (shape, list(shape)):
                r = f(w, e, given)
                assert r.shape == shape and r.dtype == dtype
            out = np.zeros(shape, dtype)
            assert f(w, e, out) is out
            assert f(w, e, out=out, axes=-1) is out
        with pytest.raises(ValueError, match="^request axis"):
            m.dwt(w, e, axes=len(shape))


@pytest.mark.parametrize("dtype", DTYPES, ids=lambda d: np.dtype(d).name)
def test_zero_dimensional_arrays(dtype):
    w = W.CDF9_7
    x = np.array(2.5, dtype)
    for f in EXPANDING + PERIODIC:
        r = f(w, x, level=3)
        assert r.shape == () and r.dtype == dtype and r == x and r is not x
        out = np.zeros((), dtype)
        assert f(w, x, out=out, axes=[]) is out and out == x
    for f in CONTRACTING:
        r = f(w, x, ())
        assert r.shape == () and r == x
        out = np.zeros((), dtype)
        assert f(w, x, out, level=2) is out and out == x
        with pytest.raises(ValueError) as info:
            f(w, x, (1,), axes=[])
        assert str(info.value) == "Expected an input shape: [1], from transformed output shape: [1], got []"
    assert m.get_dwt_shape(w, (), level=5) == ()


def test_allocation_failure_reaches_caller():
    huge = np.broadcast_to(np.zeros(1), (2**44,))
    for call in (lambda: m.dwt(W.Daubechies2, huge, level=1), lambda: m.dwt_per(W.Daubechies2, huge),
                 lambda: m.idwt(W.Daubechies2, np.zeros(4), (2**44,), level=1)):
        with pytest.raises(MemoryError):
            call()
    x = np.zeros(8)
    assert m.idwt(W.Daubechies2, m.dwt(W.Daubechies2, x, out=np.zeros(12)), x) is x  # nothing left borrowed


# --- borrows and threads -------------------------------------------------------

def refused(call):
    return str(support.refused(call))


def test_overlapping_and_read_only_outputs_are_refused():
    x = np.zeros((8, 8))
    already = "array borrow refused: the array is already borrowed"
    assert refused(lambda: m.dwt(W.Daubechies1, x, out=x)) == already
    assert refused(lambda: m.idwt(W.Daubechies1, x, x)) == already
    assert refused(lambda: m.dwt_adj(W.Daubechies1, x, x[::-1])) == already
    assert refused(lambda: m.dwt_per_adj(W.Daubechies1, x, out=x.T)) == already
    ro = np.zeros((8, 8))
    ro.flags.writeable = False
    assert refused(lambda: m.idwt(W.Daubechies1, x, ro)) == "array borrow refused: the array is not writeable"
    assert m.dwt(W.Daubechies1, x, out=np.zeros((8, 8))) is not None


THREAD_SCRIPT = r"""
import os, sys
import numpy as np
if sys.argv[2] == "one":
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
import _vorl_ext as m
W, B = m.Wavelet, m.BoundaryCondition
rng = np.random.default_rng(21)
x = rng.standard_normal((96, 70, 5))
xc = (rng.standard_normal((64, 50)) + 1j * rng.standard_normal((64, 50))).astype(np.complex64)
c = m.dwt(W.Daubechies4, x, bc=B.Smooth, axes=[0, 1])
res = dict(c=c, r=m.idwt(W.Daubechies4, c, x.shape, bc=B.Smooth, axes=[0, 1]),
           a=m.dwt_adj(W.Daubechies4, c, x.shape, axes=[1, 0]),
           i=m.idwt_adj(W.CDF9_7, xc, bc=B.Antireflect, level=3), p=m.dwt_per(W.Symlet5, x, axes=[0, 1]),
           q=m.idwt_per(W.Symlet5, x, axes=[1, 0]), s=m.dwt_per_adj(W.Bior3_7, xc),
           t=m.idwt_per_adj(W.Bior3_7, xc, level=2), f=m.dwt(W.Bior2_2, x.astype(np.float32), axes=1))
np.savez(sys.argv[1], **res)
"""


def test_results_do_not_depend_on_the_thread_count(tmp_path):
    if len(os.sched_getaffinity(0)) < 2:
        pytest.skip("one CPU only")
    env = dict(os.environ, PYTHONPATH=os.path.dirname(m.__file__))
    files = {}
    for mode in ("one", "many"):
        files[mode] = str(tmp_path / (mode + ".npz"))
        subprocess.run([sys.executable, "-c", THREAD_SCRIPT, files[mode], mode], env=env, check=True, timeout=120)
    one, many = np.load(files["one"]), np.load(files["many"])
    assert sorted(one.files) == sorted(many.files)
    for k in one.files:
        np.testing.assert_array_equal(one[k], many[k], err_msg=k)
