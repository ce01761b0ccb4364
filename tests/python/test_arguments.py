"""Argument binding, conversion and their errors (types and texts), the order
of the checks, and the level functions."""
import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

import _vorl_ext as m
from support import model_max_level

W = m.Wavelet
B = m.BoundaryCondition
X = np.arange(24.0).reshape(4, 6)
LIFTING = ["lwt", "ilwt", "lwt_adj", "ilwt_adj"]


def enum_message(type_name, variants, causes):
    head = "failed to extract enum {} ('{}')".format(type_name, " | ".join(variants))
    lines = ["- variant {0} ({0}): TypeError: failed to extract field {1}::{0}.0, caused by {2}".format(v, type_name, c)
             for v, c in zip(variants, causes)]
    return "\n".join([head] + lines)


ARRAYS = ["Float32", "Float64", "Complex32", "Complex64"]


def read_array_message(typename):
    return "argument 'x': " + enum_message(
        "ReadArray", ARRAYS, ["TypeError: '{}' object is not an instance of 'ndarray'".format(typename)] * 4)


def read_write_message(typename):
    return "argument 'out': " + enum_message(
        "ReadWriteArray", ARRAYS, ["TypeError: '{}' object is not an instance of 'ndarray'".format(typename)] * 4)


def axes_message(val_cause, vec_cause):
    return "argument 'axes': " + enum_message("ValOrVec", ["Val", "Vector"], [val_cause, vec_cause])


STR_REFUSAL = "TypeError: a 'str' cannot be taken as a sequence of integers"
AXIS = "request axis is beyond the dimensionality of shape."

# (id, call, exception type, exact text or None when the text is CPython's)
ERRORS = [
    ("too-many-positional", lambda f: f(W.CDF5_3, X, B.Zero), TypeError,
     "{f}() takes 2 positional arguments but 3 were given"),
    ("too-many-positional-4", lambda f: f(W.CDF5_3, X, 1, 2), TypeError,
     "{f}() takes 2 positional arguments but 4 were given"),
    ("unexpected-keyword", lambda f: f(W.CDF5_3, X, mode=B.Zero), TypeError,
     "{f}() got an unexpected keyword argument 'mode'"),
    ("multiple-values", lambda f: f(W.CDF5_3, X, wavelet=W.CDF5_3), TypeError,
     "{f}() got multiple values for argument 'wavelet'"),
    ("missing-both", lambda f: f(), TypeError,
     "{f}() missing 2 required positional arguments: 'wavelet' and 'x'"),
    ("missing-x", lambda f: f(W.CDF5_3), TypeError,
     "{f}() missing 1 required positional argument: 'x'"),
    ("missing-wavelet", lambda f: f(x=X), TypeError,
     "{f}() missing 1 required positional argument: 'wavelet'"),
    ("wavelet-int", lambda f: f(3, X), TypeError,
     "argument 'wavelet': 'int' object is not an instance of 'Wavelet'"),
    ("wavelet-none", lambda f: f(None, X), TypeError,
     "argument 'wavelet': 'None' is not an instance of 'Wavelet'"),
    ("wavelet-bc-member", lambda f: f(B.Zero, X), TypeError,
     "argument 'wavelet': 'BoundaryCondition' object is not an instance of 'Wavelet'"),
    ("x-list", lambda f: f(W.CDF5_3, [1, 2]), TypeError, read_array_message("list")),
    ("x-none", lambda f: f(W.CDF5_3, None), TypeError,
     "argument 'x': " + enum_message("ReadArray", ARRAYS, ["TypeError: 'None' is not an instance of 'ndarray'"] * 4)),
    ("x-scalar", lambda f: f(W.CDF5_3, np.float64(1.0)), TypeError, read_array_message("float64")),
    ("x-int64", lambda f: f(W.CDF5_3, X.astype(np.int64)), TypeError, read_array_message("ndarray")),
    ("x-float16", lambda f: f(W.CDF5_3, X.astype(np.float16)), TypeError, read_array_message("ndarray")),
    ("x-byteswapped", lambda f: f(W.CDF5_3, X.astype(">f8")), TypeError, read_array_message("ndarray")),
    ("bc-none", lambda f: f(W.CDF5_3, X, bc=None), TypeError,
     "argument 'bc': 'None' is not an instance of 'BoundaryCondition'"),
    ("bc-int", lambda f: f(W.CDF5_3, X, bc=3), TypeError,
     "argument 'bc': 'int' object is not an instance of 'BoundaryCondition'"),
    ("bc-wavelet", lambda f: f(W.CDF5_3, X, bc=W.CDF5_3), TypeError,
     "argument 'bc': 'Wavelet' object is not an instance of 'BoundaryCondition'"),
    ("axes-str", lambda f: f(W.CDF5_3, X, axes="0"), TypeError,
     axes_message("TypeError: 'str' object cannot be interpreted as an integer", STR_REFUSAL)),
    ("axes-float", lambda f: f(W.CDF5_3, X, axes=1.5), TypeError,
     axes_message("TypeError: 'float' object cannot be interpreted as an integer",
                  "TypeError: 'float' object is not an instance of 'Sequence'")),
    ("axes-list-of-float", lambda f: f(W.CDF5_3, X, axes=[0, 1.0]), TypeError,
     axes_message("TypeError: 'list' object cannot be interpreted as an integer",
                  "TypeError: 'float' object cannot be interpreted as an integer")),
    ("axes-too-big", lambda f: f(W.CDF5_3, X, axes=2**63), TypeError,
     axes_message("OverflowError: Python int too large to convert to C long",
                  "TypeError: 'int' object is not an instance of 'Sequence'")),
    ("level-none", lambda f: f(W.CDF5_3, X, level=None), TypeError,
     "argument 'level': 'NoneType' object cannot be interpreted as an integer"),
    ("level-float", lambda f: f(W.CDF5_3, X, level=1.0), TypeError,
     "argument 'level': 'float' object cannot be interpreted as an integer"),
    ("level-negative", lambda f: f(W.CDF5_3, X, level=-1), OverflowError, None),
    ("level-2**64", lambda f: f(W.CDF5_3, X, level=2**64), OverflowError, None),
    ("out-list", lambda f: f(W.CDF5_3, X, out=[0.0] * 24), TypeError, read_write_message("list")),
    ("out-int-array", lambda f: f(W.CDF5_3, X, out=np.zeros((4, 6), np.int32)), TypeError,
     read_write_message("ndarray")),
    ("out-other-type", lambda f: f(W.CDF5_3, X, out=np.zeros((4, 6), np.float32)), ValueError,
     "`input` and `output` arrays must be the same type"),
    ("out-complex-for-real", lambda f: f(W.CDF5_3, X, out=np.zeros((4, 6), np.complex128)), ValueError,
     "`input` and `output` arrays must be the same type"),
    ("axis-2", lambda f: f(W.CDF5_3, X, axes=2), ValueError, AXIS),
    ("axis-list", lambda f: f(W.CDF5_3, X, axes=[0, 5]), ValueError, AXIS),
    ("axis-0d", lambda f: f(W.CDF5_3, np.array(1.0), axes=0), ValueError, AXIS),
    ("axis-0d-negative", lambda f: f(W.CDF5_3, np.array(1.0), axes=-1), ValueError, AXIS),
    ("out-shape", lambda f: f(W.CDF5_3, X, out=np.zeros((6, 4))), ValueError,
     "Output shape: [6, 4], is not equal to input shape: [4, 6]"),
    ("out-shape-ndim", lambda f: f(W.CDF5_3, X, out=np.zeros((4, 6, 1))), ValueError,
     "Output shape: [4, 6, 1], is not equal to input shape: [4, 6]"),
    ("out-shape-0d", lambda f: f(W.CDF5_3, np.array(1.0), out=np.zeros(1)), ValueError,
     "Output shape: [1], is not equal to input shape: []"),
    ("out-stride-0", lambda f: f(W.CDF5_3, X, out=np.lib.stride_tricks.as_strided(np.zeros(6), (4, 6), (0, 8))),
     ValueError, "output array must not have overlapping elements"),
    ("out-overlapping-span", lambda f: f(W.CDF5_3, X, out=np.lib.stride_tricks.as_strided(np.zeros(40), (4, 6), (16, 8))),
     ValueError, "output array must not have overlapping elements"),
    ("out-misaligned", lambda f: f(W.CDF5_3, X, out=np.ndarray((4, 6), np.float64, np.zeros(200, np.uint8).data, 1)),
     ValueError, "output array must be aligned and its strides must be multiples of its item size"),
    ("out-odd-strides", lambda f: f(W.CDF5_3, X, out=np.lib.stride_tricks.as_strided(np.zeros(100), (4, 6), (100, 12))),
     ValueError, "output array must be aligned and its strides must be multiples of its item size"),
    # Which error wins: conversions in parameter order, then the same-type
    # test, then the axes, then the output shape.
    ("order-wavelet-before-x", lambda f: f(None, None), TypeError,
     "argument 'wavelet': 'None' is not an instance of 'Wavelet'"),
    ("order-x-before-bc", lambda f: f(W.CDF5_3, [1], bc=None, out=5), TypeError, read_array_message("list")),
    ("order-bc-before-axes", lambda f: f(W.CDF5_3, X, bc=1, axes="a"), TypeError,
     "argument 'bc': 'int' object is not an instance of 'BoundaryCondition'"),
    ("order-level-before-same-type", lambda f: f(W.CDF5_3, X, level=None, out=np.zeros((4, 6), np.float32)),
     TypeError, "argument 'level': 'NoneType' object cannot be interpreted as an integer"),
    ("order-out-before-same-type", lambda f: f(W.CDF5_3, X, out="no"), TypeError, read_write_message("str")),
    ("order-same-type-before-axes", lambda f: f(W.CDF5_3, X, axes=9, out=np.zeros((6, 4), np.float32)), ValueError,
     "`input` and `output` arrays must be the same type"),
    ("order-axes-before-out-shape", lambda f: f(W.CDF5_3, X, axes=9, out=np.zeros((6, 4))), ValueError, AXIS),
    ("order-out-shape-before-layout", lambda f: f(W.CDF5_3, X, out=np.lib.stride_tricks.as_strided(np.zeros(6), (6, 4), (0, 8))),
     ValueError, "Output shape: [6, 4], is not equal to input shape: [4, 6]"),
    ("order-binding-before-conversion", lambda f: f(None, None, bogus=1), TypeError,
     "{f}() got an unexpected keyword argument 'bogus'"),
]


@pytest.mark.parametrize("fname", LIFTING)
@pytest.mark.parametrize("case", ERRORS, ids=[c[0] for c in ERRORS])
def test_lifting_errors(case, fname):
    _, call, exc, text = case
    with pytest.raises(exc) as info:
        call(getattr(m, fname))
    assert type(info.value) is exc
    if text is not None:
        assert str(info.value) == text.format(f=fname)
    if exc is OverflowError:
        assert "argument" not in str(info.value)


def test_conversion_error_subclass_passes_unchanged():
    class MyTypeError(TypeError):
        pass

    class Bad:
        def __index__(self):
            raise MyTypeError("boom")

    with pytest.raises(MyTypeError) as info:
        m.lwt(W.CDF5_3, X, level=Bad())
    assert str(info.value) == "boom"


def test_prefixed_error_keeps_cause():
    class Bad:
        def __index__(self):
            raise TypeError("outer") from KeyError("inner")

    with pytest.raises(TypeError) as info:
        m.max_level(W.CDF5_3, Bad())
    assert str(info.value) == "argument 'n': outer"
    assert isinstance(info.value.__cause__, KeyError)


def test_bool_and_numpy_integers_as_axes():
    x = np.random.default_rng(1).standard_normal((8, 12))
    expected = m.lwt(W.CDF5_3, x, axes=1)
    np.testing.assert_array_equal(m.lwt(W.CDF5_3, x, axes=True), expected)
    np.testing.assert_array_equal(m.lwt(W.CDF5_3, x, axes=np.int64(1)), expected)
    np.testing.assert_array_equal(m.lwt(W.CDF5_3, x, axes=np.array([1])), expected)
    np.testing.assert_array_equal(m.lwt(W.CDF5_3, x, axes=range(1, 2)), expected)
    np.testing.assert_array_equal(m.lwt(W.CDF5_3, x, axes=(-1,)), expected)
    np.testing.assert_array_equal(m.lwt(W.CDF5_3, x, axes=-3), expected)  # wraps modulo 2
    np.testing.assert_array_equal(m.lwt(W.CDF5_3, x, axes=[1, -1, 1]), expected)
    np.testing.assert_array_equal(m.lwt(W.CDF5_3, x, axes=[]), x)
    np.testing.assert_array_equal(m.lwt(W.CDF5_3, x, level=np.uint8(1), axes=1), m.lwt(W.CDF5_3, x, level=1, axes=1))


# --- level functions --------------------------------------------------------

@pytest.mark.parametrize("wavelet, n, level", [
    ("Daubechies1", 0, 0), ("Daubechies1", 1, 0), ("Daubechies1", 2, 1), ("Daubechies1", 3, 2),
    ("Daubechies1", 1024, 10), ("Daubechies2", 5, 0), ("Daubechies2", 6, 1), ("Daubechies2", 1024, 8),
    ("CDF9_7", 17, 0), ("CDF9_7", 18, 1), ("CDF9_7", 35, 2), ("CDF9_7", 1024, 6),
    ("Bior6_8", 41, 0), ("Bior6_8", 42, 1), ("Daubechies1", 2**64 - 1, 64),
])
def test_max_level(wavelet, n, level):
    assert m.max_level(getattr(W, wavelet), n) == level
    assert m.max_level(wavelet=getattr(W, wavelet), n=n) == level


@pytest.mark.parametrize("shape, axes, level", [
    ((100, 20), None, 1), ((100, 20), 0, 3), ((100, 20), -1, 1), ((100, 20), [], 0), ((), None, 0),
    ((100, 20), [0, 0], 3), ((100, 20), np.array([0, 1]), 1), (np.array([100, 20]), None, 1), ([100, 20], -3, 1),
])
def test_max_level_nd(shape, axes, level):
    assert m.max_level_nd(W.Daubechies4, shape, axes=axes) == level


class HugeLength:
    """A sequence that claims an enormous length but yields two items."""

    def __len__(self):
        return 2**62

    def __getitem__(self, k):
        if k >= 2:
            raise IndexError(k)
        return 100


class BrokenLength(HugeLength):
    def __len__(self):
        raise RuntimeError("no length")


def test_sequence_length_is_not_trusted():
    assert m.max_level_nd(W.Daubechies4, HugeLength()) == 3
    assert m.max_level_nd(W.Daubechies4, BrokenLength()) == 3
    x = np.random.default_rng(0).standard_normal((16, 16))
    np.testing.assert_array_equal(m.lwt(W.CDF5_3, x, axes=_Axes()), m.lwt(W.CDF5_3, x, axes=[0, 1]))


class _Axes(HugeLength):
    def __getitem__(self, k):
        if k >= 2:
            raise IndexError(k)
        return k


LEVEL_ERRORS = [
    (lambda: m.max_level(W.CDF5_3), TypeError, "max_level() missing 1 required positional argument: 'n'"),
    (lambda: m.max_level(W.CDF5_3, 4, 5), TypeError, "max_level() takes 2 positional arguments but 3 were given"),
    (lambda: m.max_level(W.CDF5_3, 4, axes=0), TypeError, "max_level() got an unexpected keyword argument 'axes'"),
    (lambda: m.max_level(B.Zero, 4), TypeError,
     "argument 'wavelet': 'BoundaryCondition' object is not an instance of 'Wavelet'"),
    (lambda: m.max_level(W.CDF5_3, 4.0), TypeError, "argument 'n': 'float' object cannot be interpreted as an integer"),
    (lambda: m.max_level(W.CDF5_3, -1), OverflowError, None),
    (lambda: m.max_level(W.CDF5_3, 2**64), OverflowError, None),
    (lambda: m.max_level_nd(), TypeError, "max_level_nd() missing 2 required positional arguments: 'wavelet' and 'shape'"),
    (lambda: m.max_level_nd(W.CDF5_3, (4,), 0), TypeError,
     "max_level_nd() takes 2 positional arguments but 3 were given"),
    (lambda: m.max_level_nd(W.CDF5_3, "48"), TypeError, "argument 'shape': a 'str' cannot be taken as a sequence of integers"),
    (lambda: m.max_level_nd(W.CDF5_3, 8), TypeError, "argument 'shape': 'int' object is not an instance of 'Sequence'"),
    (lambda: m.max_level_nd(W.CDF5_3, None), TypeError, "argument 'shape': 'None' is not an instance of 'Sequence'"),
    (lambda: m.max_level_nd(W.CDF5_3, [8, 1.5]), TypeError,
     "argument 'shape': 'float' object cannot be interpreted as an integer"),
    (lambda: m.max_level_nd(W.CDF5_3, [8, -1]), OverflowError, None),
    (lambda: m.max_level_nd(W.CDF5_3, [8], axes="x"), TypeError,
     axes_message("TypeError: 'str' object cannot be interpreted as an integer", STR_REFUSAL)),
    (lambda: m.max_level_nd(W.CDF5_3, (8,), axes=1), ValueError, AXIS),
    (lambda: m.max_level_nd(W.CDF5_3, (), axes=-1), ValueError, AXIS),
    (lambda: m.max_level_nd(W.CDF5_3, (), axes=[]), None, 0),
]


@pytest.mark.parametrize("k", range(len(LEVEL_ERRORS)))
def test_level_function_errors(k):
    call, exc, text = LEVEL_ERRORS[k]
    if exc is None:
        assert call() == text
        return
    with pytest.raises(exc) as info:
        call()
    assert type(info.value) is exc
    if text is not None:
        assert str(info.value) == text


# --- models checked with generated inputs -------------------------------------

@settings(max_examples=300, deadline=None)
@given(st.integers(0, 32), st.integers(0, 2**64 - 1))
def test_max_level_matches_rule(k, n):
    w = getattr(W, [name for name in W.__dict__ if not name.startswith("_") and name != "width"][k])
    assert m.max_level(w, n) == model_max_level(w.width(), n)


@settings(max_examples=300, deadline=None)
@given(st.lists(st.integers(0, 300), max_size=4),
       st.one_of(st.none(), st.integers(-9, 9), st.lists(st.integers(-9, 9), max_size=5)))
def test_max_level_nd_matches_axis_rule(shape, axes):
    nd = len(shape)
    if axes is None:
        listed = list(range(nd))
    else:
        raw = [axes] if isinstance(axes, int) else axes
        listed = [a % nd if (a < 0 and nd) else a for a in raw]
        if any(nd == 0 or a >= nd for a in listed):
            with pytest.raises(ValueError, match="^request axis is beyond the dimensionality of shape.$"):
                m.max_level_nd(W.Bior2_2, shape, axes=axes)
            return
    expected = min((model_max_level(6, shape[a]) for a in listed), default=0)
    assert m.max_level_nd(W.Bior2_2, shape, axes=axes) == expected
