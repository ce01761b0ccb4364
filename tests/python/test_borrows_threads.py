"""Array borrows (refusals surface as the internal-error exception) and calls
from several Python threads."""
import threading

import numpy as np
import pytest

import _vorl_ext as m
from support import refused

W = m.Wavelet
B = m.BoundaryCondition


ALREADY = "array borrow refused: the array is already borrowed"
READ_ONLY = "array borrow refused: the array is not writeable"


def test_internal_error_class():
    x = np.zeros((4, 6))
    e1 = refused(lambda: m.lwt(W.CDF5_3, x, out=x))
    e2 = refused(lambda: m.ilwt(W.CDF5_3, x, out=x))
    t = type(e1)
    assert t is type(e2)
    assert t.__name__ == "InternalError" and t.__module__ == "_vorl_ext"
    assert t.__bases__ == (BaseException,)
    assert not issubclass(t, Exception)
    assert "InternalError" not in dir(m)


BASE = np.zeros(64)
VIEWS = [
    ("out-is-x", lambda: (BASE, BASE), ALREADY),
    ("reversed-view", lambda: (BASE, BASE[::-1]), ALREADY),
    ("partial-overlap", lambda: (BASE[:40], BASE[30:]), ALREADY),
    ("strided-in-span", lambda: (BASE[::4], BASE[1:17]), ALREADY),
    ("2d-reshape", lambda: (BASE.reshape(8, 8)[:, :4], BASE.reshape(8, 8)[:, 4:][::-1, ::-1].T.T), ALREADY),
]


@pytest.mark.parametrize("f", [m.lwt, m.ilwt, m.lwt_adj, m.ilwt_adj], ids=lambda f: f.__name__)
@pytest.mark.parametrize("case", VIEWS, ids=[c[0] for c in VIEWS])
def test_overlapping_out_is_refused(case, f, capfd):
    _, make, text = case
    x, out = make()
    e = refused(lambda: f(W.CDF5_3, x, out=out))
    assert str(e) == text
    err = capfd.readouterr().err
    assert text in err and "failed at bindings/src/" in err and err.startswith("thread '")


def test_read_only_out_is_refused(capfd):
    x = np.ones((4, 6))
    ro = np.zeros((4, 6))
    ro.flags.writeable = False
    assert str(refused(lambda: m.lwt(W.CDF5_3, x, out=ro))) == READ_ONLY
    bro = np.broadcast_to(np.zeros(6), (4, 6))
    assert str(refused(lambda: m.lwt(W.CDF5_3, x, out=bro))) == READ_ONLY
    assert READ_ONLY in capfd.readouterr().err


def test_arrays_are_reusable_after_refusal_and_errors():
    x = np.random.default_rng(0).standard_normal((4, 6))
    out = np.zeros((4, 6))
    ro = out.copy()
    ro.flags.writeable = False
    refused(lambda: m.lwt(W.CDF5_3, x, out=x))
    refused(lambda: m.lwt(W.CDF5_3, out, out=out))
    refused(lambda: m.lwt(W.CDF5_3, x, out=ro))
    for bad in (dict(axes=7), dict(level=-1), dict(bc=None), dict(out=np.zeros(3))):
        with pytest.raises((ValueError, TypeError, OverflowError)):
            m.lwt(W.CDF5_3, x, **{**dict(out=out), **bad})
    # Everything released: x and out can be written at once.
    assert m.lwt(W.CDF5_3, x, out=out) is out
    assert m.ilwt(W.CDF5_3, out, out=x) is x
    assert m.lwt(W.CDF5_3, out, out=x[::-1]) is not None


def test_disjoint_views_and_shared_reads():
    base = np.random.default_rng(1).standard_normal(32)
    x, out = base[:16], base[16:]
    expected = m.lwt(W.CDF5_3, x.copy())
    assert m.lwt(W.CDF5_3, x, out=out) is out
    np.testing.assert_array_equal(out, expected)


def test_threads_match_serial_results():
    rng = np.random.default_rng(2)
    shared = rng.standard_normal((64, 48))  # read by every thread at once
    arrays = [rng.standard_normal((64 + k, 40)).astype(dt)
              for k, dt in enumerate([np.float32, np.float64, np.complex64, np.complex128] * 2)]
    funcs = [m.lwt, m.ilwt, m.lwt_adj, m.ilwt_adj]
    serial = [(funcs[k % 4](W.CDF5_3, a, bc=B.Reflect), m.lwt(W.Bior2_2, shared)) for k, a in enumerate(arrays)]
    results = [None] * len(arrays)
    errors = []
    start = threading.Barrier(len(arrays))

    def work(k):
        try:
            start.wait()
            outs = []
            for _ in range(10):
                outs.append((funcs[k % 4](W.CDF5_3, arrays[k], bc=B.Reflect), m.lwt(W.Bior2_2, shared)))
            results[k] = outs
        except BaseException as e:  # noqa: BLE001
            errors.append(e)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(arrays))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    for k, outs in enumerate(results):
        for a, b in outs:
            np.testing.assert_array_equal(a, serial[k][0])
            np.testing.assert_array_equal(b, serial[k][1])


def test_other_threads_run_while_a_transform_runs():
    """While one thread is inside a transform, the main thread runs Python code:
    it sees the running call's write borrow (its read of `out` is refused)."""
    x = np.random.default_rng(3).standard_normal((1024, 1024))
    out = np.zeros_like(x)
    stop = threading.Event()
    calls = []

    def transform():
        while not stop.is_set():
            m.lwt(W.CDF5_3, x, out=out)
            calls.append(1)

    t = threading.Thread(target=transform)
    t.start()
    seen = None
    try:
        probe = out[:4, :4]
        for _ in range(200000):
            try:
                m.lwt(W.CDF5_3, probe)
            except BaseException as e:  # the internal error
                seen = e
                break
    finally:
        stop.set()
        t.join()
    assert seen is not None and str(seen) == ALREADY
    assert type(seen).__name__ == "InternalError"
    m.lwt(W.CDF5_3, out[:4, :4])  # released once the call is over
