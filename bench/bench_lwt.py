#!/usr/bin/python3
"""Lifting transform speed (CDF5_3, mode Symmetric): every level-1 axis pass of
lwt and ilwt against a parallel copy of the block (lwt over no axes; level 0
would mean the maximum level), the whole level-3 calls of lwt, ilwt, lwt_adj
and ilwt_adj with and without out=, and PyWavelets' wavedecn/waverecn
('bior2.2', mode 'symmetric') for the same work (the adjoints are compared
with the transform of the same shape of work: lwt_adj with waverecn, ilwt_adj
with wavedecn).

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_lwt.py [--quick]
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import _vorl_ext as v  # noqa: E402

try:
    import pywt
except ImportError:  # the comparison columns stay empty
    pywt = None

W = v.Wavelet.CDF5_3
LEVEL = 3


def cases(quick):
    shapes = [(1024, 1024), (64, 64, 64)] if quick else [(4096, 4096), (256, 256, 256)]
    return {f"{s}/{np.dtype(d).name}": (s, d) for s in shapes for d in (np.float32, np.float64)}


def measure(shape, dtype, with_pywt):
    x = np.random.default_rng(0).standard_normal(shape).astype(dtype)
    out = np.empty_like(x)
    c = v.lwt(W, x, level=LEVEL)
    axes = range(len(shape))
    passes = {
        "lwt": [lambda a=a: v.lwt(W, x, level=1, axes=(a,), out=out) for a in axes],
        "ilwt": [lambda a=a: v.ilwt(W, c, level=1, axes=(a,), out=out) for a in axes],
    }
    calls = {
        name: (lambda f=f, a=a: f(W, a, level=LEVEL, out=out), lambda f=f, a=a: f(W, a, level=LEVEL))
        for name, f, a in (("lwt", v.lwt, x), ("ilwt", v.ilwt, c), ("lwt_adj", v.lwt_adj, c),
                           ("ilwt_adj", v.ilwt_adj, x))
    }
    pywt_calls = {}
    if with_pywt and pywt is not None:
        cp = pywt.wavedecn(x, "bior2.2", mode="symmetric", level=LEVEL)
        dec = lambda: pywt.wavedecn(x, "bior2.2", mode="symmetric", level=LEVEL)  # noqa: E731
        rec = lambda: pywt.waverecn(cp, "bior2.2", mode="symmetric")  # noqa: E731
        pywt_calls = {"lwt": dec, "ilwt": rec, "lwt_adj": rec, "ilwt_adj": dec}
    return harness.measure_case(lambda: v.lwt(W, x, axes=(), out=out), passes, calls, pywt_calls)


def main():
    quick = "--quick" in sys.argv
    cs = cases(quick)
    harness.report(f"CDF5_3, mode Symmetric; {os.cpu_count()} CPUs", list(cs),
                   lambda k, with_pywt: measure(*cs[k], with_pywt), os.path.abspath(__file__), quick)


if __name__ == "__main__":
    main()
