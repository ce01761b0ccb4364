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
