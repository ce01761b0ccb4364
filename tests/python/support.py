"""Helpers shared by the transform tests."""

import numpy as np
import pytest

import _vorl_ext as m

B = m.BoundaryCondition
MODES = [B.Zero, B.Periodic, B.Constant, B.Symmetric, B.Reflect, B.Antisymmetric, B.Smooth, B.Antireflect]
DTYPES = [np.float32, np.float64, np.complex64, np.complex128]


def random(shape, dtype=np.float64, seed=0):
    """Standard normal samples of `dtype` (real and imaginary parts for a complex one)."""
    rng = np.random.default_rng(seed)
    x = rng.standard_normal(shape)
    if np.issubdtype(dtype, np.complexfloating):
        x = x + 1j * rng.standard_normal(shape)
    return x.astype(dtype)


def tol(dtype, single, double):
    """The bound `single` for float32 and complex64 data, `double` for the others."""
    return single if dtype in (np.float32, np.complex64) else double


def refused(call):
    """Runs `call`, which must abort with the internal-error exception; returns it."""
    try:
        call()
    except Exception as e:  # noqa: BLE001 - must not catch it
        pytest.fail("an Exception escaped instead of the internal error: {!r}".format(e))
    except BaseException as e:
        return e
    pytest.fail("no error raised")


# The expanded shape of the convolution functions, written out from its rule.

def coeff_len(n, w):
    return (n + w // 2) // 2 + (w // 2) // 2


def model_length(n, w, level):
    """D_1 + ... + D_(J-1) + 2 D_J, with the constant tail summed at once."""
    total, d = 0, n
    for j in range(1, level + 1):
        nd = coeff_len(d, w)
        if j == level:
            return total + 2 * nd
        if nd == d:  # fixed point: levels j .. J-1 add nd each, level J adds 2 nd
            return total + nd * (level - j + 2)
        total, d = total + nd, nd
    return n


def model_max_level(w, n):
    b, count = w - 1, 0
    if n < b:
        return 0
    while n >= 2 * b:
        count, n = count + 1, n - n // 2
    return count


def model_shape(wavelet, shape, axes=None, level=0):
    nd = len(shape)
    listed = list(range(nd)) if axes is None else [a % nd for a in ([axes] if isinstance(axes, int) else axes)]
    w = wavelet.width()
    if level == 0:
        level = min((model_max_level(w, shape[a]) for a in listed), default=0)
    return tuple(model_length(n, w, level) if k in listed else n for k, n in enumerate(shape))
