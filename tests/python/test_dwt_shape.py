"""get_dwt_shape and the shapes of the convolution functions: the expanded
shape's rule and table, huge levels answered at once, overflow, and the
errors of get_dwt_shape."""
import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

import _vorl_ext as m
from support import model_length, model_shape, random

W = m.Wavelet
B = m.BoundaryCondition
ALL_WAVELETS = [getattr(W, k) for k in W.__dict__ if not k.startswith("_") and k != "width"]
AXIS = "request axis is beyond the dimensionality of shape."
OVERFLOW = "transformed shape does not fit in 64 bits"


SHAPE_CASES = [
    # (wavelet, shape, axes, level, expected)
    (W.Daubechies1, (8,), None, 0, (8,)),
    (W.Daubechies1, (7,), None, 0, (8,)),
    (W.Daubechies1, (8,), None, 5, (10,)),
    (W.Daubechies2, (8,), None, 0, (12,)),
    (W.Daubechies2, (8, 5), None, 0, (8, 5)),
    (W.Daubechies2, (8, 5), 0, 0, (12, 5)),
    (W.Daubechies2, (8, 5), 0, 1, (12, 5)),
    (W.CDF9_7, (64, 64), None, 0, (80, 80)),
    (W.Daubechies4, (100, 20), 0, 0, (123, 20)),
    (W.Daubechies4, (100, 20), [0, 0], 0, (123, 20)),
    (W.Daubechies4, (100, 20), [-2, 0], 0, (123, 20)),
    (W.Bior6_8, (), None, 0, ()),
    (W.Bior6_8, (), None, 7, ()),
    (W.Bior6_8, (), [], 7, ()),
    (W.Daubechies2, (5, 9), None, 2, (12, 16)),   # width 4, level 2
    (W.Bior3_1, (5, 9), None, 2, (12, 16)),
    (W.Daubechies3, (13,), None, 3, (28,)),       # width 6: bands 9, 7, 6
    (W.CDF5_3, (13,), None, 3, (28,)),
    (W.Daubechies2, (5, 8, 3), 1, 1, (5, 12, 3)),
    (W.Daubechies2, (8, 8), [], 9, (8, 8)),
    (W.Daubechies2, (0,), None, 1, (4,)),
    (W.Daubechies1, (0,), None, 1, (0,)),
    (W.Daubechies1, (1,), None, 1, (2,)),
    (W.Daubechies1, (2,), None, 1, (2,)),
    (W.Daubechies5, (1,), None, 1, (10,)),
    (W.Daubechies1, (8,), None, 2**62, (2**62 + 5,)),
]
# The expanded length of n at levels 1 to 5 for widths 2, 4, 6, 10, 22.
for _w, _n, _lengths in [(W.Daubechies1, 8, (8, 8, 8, 9, 10)), (W.Daubechies1, 16, (16, 16, 16, 16, 17)),
                         (W.Daubechies2, 8, (12, 16, 19, 23, 27)), (W.Daubechies3, 16, (20, 24, 29, 33, 38)),
                         (W.Daubechies5, 100, (108, 116, 125, 133, 141)), (W.Bior6_8, 512, (532, 552, 573, 593, 614)),
                         (W.Daubechies2, 4, (8, 12, 16, 20, 24))]:
    for _j, _length in enumerate(_lengths, 1):
        SHAPE_CASES.append((_w, (_n,), None, _j, (_length,)))


@pytest.mark.parametrize("wavelet, shape, axes, level, expected", SHAPE_CASES)
def test_get_dwt_shape_table(wavelet, shape, axes, level, expected):
    got = m.get_dwt_shape(wavelet, shape, axes=axes, level=level)
    assert type(got) is tuple and got == expected
    assert model_shape(wavelet, shape, axes, level) == expected
    if np.prod(expected) < 10**5:
        x = np.zeros(shape)
        assert m.dwt(wavelet, x, axes=axes, level=level).shape == expected
        assert m.idwt_adj(wavelet, x, axes=axes, level=level).shape == expected
        assert m.idwt(wavelet, np.zeros(expected), shape, axes=axes, level=level).shape == shape
        assert m.dwt_adj(wavelet, np.zeros(expected), shape, axes=axes, level=level).shape == shape


@settings(max_examples=200, deadline=None)
@given(st.sampled_from(ALL_WAVELETS), st.lists(st.integers(0, 70), max_size=3),
       st.one_of(st.none(), st.lists(st.integers(-3, 2), max_size=3)), st.integers(0, 12))
def test_get_dwt_shape_and_dwt_shape_follow_the_rule(wavelet, shape, axes, level):
    shape = tuple(shape)
    if axes and (not shape or any(a >= len(shape) for a in axes)):
        with pytest.raises(ValueError) as info:
            m.get_dwt_shape(wavelet, shape, axes=axes, level=level)
        assert str(info.value) == AXIS
        return
    expected = model_shape(wavelet, shape, axes, level)
    assert m.get_dwt_shape(wavelet, shape, axes=axes, level=level) == expected
    if np.prod(expected) <= 20000:
        assert m.dwt(wavelet, np.ones(shape, np.float32), axes=axes, level=level).shape == expected


@pytest.mark.parametrize("wavelet", [W.Daubechies1, W.Daubechies2, W.CDF9_7, W.Bior6_8], ids=repr)
@pytest.mark.parametrize("level", [2**20, 2**40, 2**58, 2**62, 2**63, 2**64 - 1])
def test_huge_levels_are_answered_at_once(wavelet, level):
    exact = model_length(1000, wavelet.width(), level)
    if exact < 2**64:
        assert m.get_dwt_shape(wavelet, (3, 1000), axes=1, level=level) == (3, exact)
    else:
        with pytest.raises(OverflowError) as info:
            m.get_dwt_shape(wavelet, (3, 1000), axes=1, level=level)
        assert str(info.value) == OVERFLOW
        # the transforms refuse it before any allocation, with the same error
        x = np.zeros((3, 1000))
        for call in (lambda: m.dwt(wavelet, x, axes=1, level=level),
                     lambda: m.idwt_adj(wavelet, x, axes=1, level=level),
                     lambda: m.idwt(wavelet, x, (3, 1000), axes=1, level=level),
                     lambda: m.dwt_adj(wavelet, x, (3, 1000), axes=1, level=level)):
            with pytest.raises(OverflowError) as info:
                call()
            assert str(info.value) == OVERFLOW


def test_large_haar_levels_cost_the_output_only():
    # Width 2 stops splitting at one sample: every further level adds one
    # coefficient per lane, written at once as zeros.
    x = random((3, 8), np.float64, 22)
    c = m.dwt(W.Daubechies1, x, axes=1, level=10**6)
    assert c.shape == (3, 10**6 + 5) and np.count_nonzero(c) == 24  # 8 coefficients per lane
    np.testing.assert_allclose(m.idwt(W.Daubechies1, c, x.shape, axes=1, level=10**6), x, atol=1e-14)


def test_overflow_of_one_axis_among_several():
    with pytest.raises(OverflowError, match="^transformed shape does not fit in 64 bits$"):
        m.get_dwt_shape(W.Daubechies2, (2**64 - 1, 8), level=1)
    assert m.get_dwt_shape(W.Daubechies2, (2**64 - 1, 8), axes=1, level=1) == (2**64 - 1, 12)


def test_extent_beyond_numpy_range():
    # representable in 64 bits but not as a NumPy extent: NumPy's own error
    assert m.get_dwt_shape(W.Daubechies1, (8,), level=2**63) == (2**63 + 5,)
    for call in (lambda: m.dwt(W.Daubechies1, np.zeros(8), level=2**63),
                 lambda: m.idwt(W.Daubechies1, np.zeros(8), (2**63,))):
        with pytest.raises(ValueError, match="^Maximum allowed dimension exceeded$"):
            call()


GET_SHAPE_ERRORS = [
    (lambda: m.get_dwt_shape(W.CDF5_3), TypeError,
     "get_dwt_shape() missing 1 required positional argument: 'shape'"),
    (lambda: m.get_dwt_shape(W.CDF5_3, (8,), 0), TypeError,
     "get_dwt_shape() takes 2 positional arguments but 3 were given"),
    (lambda: m.get_dwt_shape(W.CDF5_3, (8,), bc=B.Zero), TypeError,
     "get_dwt_shape() got an unexpected keyword argument 'bc'"),
    (lambda: m.get_dwt_shape(W.CDF5_3, (8,), shape=(8,)), TypeError,
     "get_dwt_shape() got multiple values for argument 'shape'"),
    (lambda: m.get_dwt_shape(8, (8,)), TypeError, "argument 'wavelet': 'int' object is not an instance of 'Wavelet'"),
    (lambda: m.get_dwt_shape(W.CDF5_3, "8"), TypeError,
     "argument 'shape': a 'str' cannot be taken as a sequence of integers"),
    (lambda: m.get_dwt_shape(W.CDF5_3, 8), TypeError, "argument 'shape': 'int' object is not an instance of 'Sequence'"),
    (lambda: m.get_dwt_shape(W.CDF5_3, [8, 2.0]), TypeError,
     "argument 'shape': 'float' object cannot be interpreted as an integer"),
    (lambda: m.get_dwt_shape(W.CDF5_3, [8, -1]), OverflowError, None),
    (lambda: m.get_dwt_shape(W.CDF5_3, [2**64]), OverflowError, None),
    (lambda: m.get_dwt_shape(W.CDF5_3, (8,), level=None), TypeError,
     "argument 'level': 'NoneType' object cannot be interpreted as an integer"),
    (lambda: m.get_dwt_shape(W.CDF5_3, (8,), level=-1), OverflowError, None),
    (lambda: m.get_dwt_shape(W.CDF5_3, (8,), axes=1.5), TypeError,
     "argument 'axes': failed to extract enum ValOrVec ('Val | Vector')\n"
     "- variant Val (Val): TypeError: failed to extract field ValOrVec::Val.0, caused by "
     "TypeError: 'float' object cannot be interpreted as an integer\n"
     "- variant Vector (Vector): TypeError: failed to extract field ValOrVec::Vector.0, caused by "
     "TypeError: 'float' object is not an instance of 'Sequence'"),
    (lambda: m.get_dwt_shape(W.CDF5_3, (8,), axes=1), ValueError, AXIS),
    (lambda: m.get_dwt_shape(W.CDF5_3, (), axes=-1), ValueError, AXIS),
    (lambda: m.get_dwt_shape(W.CDF5_3, (8, 8), axes=[0, 2], level=-1), OverflowError, None),  # level first
    (lambda: m.get_dwt_shape(W.CDF5_3, (8, 8), axes=[0, 2], level=2**64 - 1), ValueError, AXIS),
]


@pytest.mark.parametrize("k", range(len(GET_SHAPE_ERRORS)))
def test_get_dwt_shape_errors(k):
    call, exc, text = GET_SHAPE_ERRORS[k]
    with pytest.raises(exc) as info:
        call()
    assert type(info.value) is exc
    if text is not None:
        assert str(info.value) == text
    if exc is OverflowError:
        assert "argument" not in str(info.value)


def test_get_dwt_shape_accepts_any_integer_sequence():
    assert m.get_dwt_shape(W.Daubechies2, np.array([8, 5]), axes=np.int64(0), level=np.uint8(1)) == (12, 5)
    assert m.get_dwt_shape(shape=range(8, 10), wavelet=W.Daubechies2, axes=(True,)) == (8, 12)
