#!/usr/bin/python3
"""Convolution DWT speed (Daubechies4 and Bior4_4): every level-1 axis pass of
dwt/idwt (mode Symmetric) and dwt_per/idwt_per against a parallel copy of the
block (dwt_per over no axes; level 0 would mean the maximum level), the whole
level-3 calls of all eight functions with and without out=, and PyWavelets'
wavedecn/waverecn (modes 'symmetric' and 'periodization') for the same work
(each adjoint is compared with the transform of the same shape of work:
dwt_adj with waverecn, idwt_adj with wavedecn).

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_dwt.py [--quick]
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import _vorl_ext as v  # noqa: E402

try:
    import pywt
except ImportError:
    pywt = None

WAVELETS = {"db4": v.Wavelet.Daubechies4, "bior4.4": v.Wavelet.Bior4_4}
LEVEL = 3


def cases(quick):
    shapes = [(1024, 1024), (64, 64, 64)] if quick else [(4096, 4096), (256, 256, 256)]
    return {f"{s}/{np.dtype(d).name}/{n}": (s, d, n) for s in shapes for d in (np.float32, np.float64)
            for n in WAVELETS}


def measure(shape, dtype, name, with_pywt):
    w = WAVELETS[name]
    x = np.random.default_rng(0).standard_normal(shape).astype(dtype)
    out = np.empty_like(x)
    c = v.dwt(w, x, level=LEVEL)
    c_out = np.empty_like(c)
    cp = v.dwt_per(w, x, level=LEVEL)
    axes = range(len(shape))
    c1 = [v.dwt(w, x, level=1, axes=(a,)) for a in axes]
    passes = {
        "dwt": [lambda a=a: v.dwt(w, x, level=1, axes=(a,), out=c1[a]) for a in axes],
        "idwt": [lambda a=a: v.idwt(w, c1[a], out, level=1, axes=(a,)) for a in axes],
        "dwt_per": [lambda a=a: v.dwt_per(w, x, level=1, axes=(a,), out=out) for a in axes],
        "idwt_per": [lambda a=a: v.idwt_per(w, cp, level=1, axes=(a,), out=out) for a in axes],
    }
    calls = {
        "dwt": (lambda: v.dwt(w, x, level=LEVEL, out=c_out), lambda: v.dwt(w, x, level=LEVEL)),
        "idwt": (lambda: v.idwt(w, c, out, level=LEVEL), lambda: v.idwt(w, c, shape, level=LEVEL)),
        "dwt_adj": (lambda: v.dwt_adj(w, c, out, level=LEVEL), lambda: v.dwt_adj(w, c, shape, level=LEVEL)),
        "idwt_adj": (lambda: v.idwt_adj(w, x, level=LEVEL, out=c_out), lambda: v.idwt_adj(w, x, level=LEVEL)),
    }
    for name_, f, a in (("dwt_per", v.dwt_per, x), ("idwt_per", v.idwt_per, cp), ("dwt_per_adj", v.dwt_per_adj, cp),
                        ("idwt_per_adj", v.idwt_per_adj, x)):
        calls[name_] = (lambda f=f, a=a: f(w, a, level=LEVEL, out=out), lambda f=f, a=a: f(w, a, level=LEVEL))
    pywt_calls = {}
    if with_pywt and pywt is not None:
        for mode, tag in (("symmetric", ""), ("periodization", "_per")):
            coeffs = pywt.wavedecn(x, name, mode=mode, level=LEVEL)
            dec = lambda mode=mode: pywt.wavedecn(x, name, mode=mode, level=LEVEL)  # noqa: E731
            rec = lambda mode=mode, coeffs=coeffs: pywt.waverecn(coeffs, name, mode=mode)  # noqa: E731
            pywt_calls.update({f"dwt{tag}": dec, f"idwt{tag}": rec, f"dwt{tag}_adj": rec, f"idwt{tag}_adj": dec})
    return harness.measure_case(lambda: v.dwt_per(w, x, axes=(), out=out), passes, calls, pywt_calls)


def main():
    quick = "--quick" in sys.argv
    cs = cases(quick)
    harness.report(f"Daubechies4 (db4) and Bior4_4 (bior4.4); {os.cpu_count()} CPUs", list(cs),
                   lambda k, with_pywt: measure(*cs[k], with_pywt), os.path.abspath(__file__), quick)


if __name__ == "__main__":
    main()
