#!/usr/bin/python3
"""Convolution DWT speed: dwt/idwt (mode Symmetric) and dwt_per/idwt_per at
level 3 over all axes, Daubechies4 and Bior4_4, against PyWavelets
wavedecn/waverecn (modes 'symmetric' and 'periodization') and against a pure
parallel copy (dwt_per over no axes, the memory-bandwidth yardstick of the
same run; level 0 would mean the maximum level).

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

WAVELETS = [(v.Wavelet.Daubechies4, "db4"), (v.Wavelet.Bior4_4, "bior4.4")]
LEVEL = 3


def cases(quick):
    shapes = [(1024, 1024), (64, 64, 64)] if quick else [(4096, 4096), (256, 256, 256)]
    for shape in shapes:
        for dtype in (np.float32, np.float64):
            for w, name in WAVELETS:
                yield shape, dtype, w, name


def key(shape, dtype, name):
    return f"{shape}/{np.dtype(dtype).name}/{name}"


def measure(shape, dtype, w, name, with_pywt):
    x = np.random.default_rng(0).standard_normal(shape).astype(dtype)
    out = np.empty_like(x)
    c = v.dwt(w, x, level=LEVEL)
    cp = v.dwt_per(w, x, level=LEVEL)
    r = {
        "copy": harness.median_time(lambda: v.dwt_per(w, x, axes=(), out=out)),
        "dwt": harness.median_time(lambda: v.dwt(w, x, level=LEVEL, out=c)),
        "idwt": harness.median_time(lambda: v.idwt(w, c, out, level=LEVEL)),
        "dwt_per": harness.median_time(lambda: v.dwt_per(w, x, level=LEVEL, out=cp)),
        "idwt_per": harness.median_time(lambda: v.idwt_per(w, cp, level=LEVEL, out=out)),
    }
    if with_pywt and pywt is not None:
        for mode, tag in (("symmetric", ""), ("periodization", "_per")):
            coeffs = pywt.wavedecn(x, name, mode=mode, level=LEVEL)
            r["pywt_dec" + tag] = harness.median_time(lambda: pywt.wavedecn(x, name, mode=mode, level=LEVEL), repeat=3)
            r["pywt_rec" + tag] = harness.median_time(lambda: pywt.waverecn(coeffs, name, mode=mode), repeat=3)
    return r


def main():
    quick = "--quick" in sys.argv
    if "--json" in sys.argv:
        import json
        print(json.dumps({key(s, d, n): measure(s, d, w, n, False) for s, d, w, n in cases(quick)}))
        return
    pinned = harness.run_pinned(os.path.abspath(__file__), ["--quick"] if quick else [])
    rows = []
    for shape, dtype, w, name in cases(quick):
        k = key(shape, dtype, name)
        r = measure(shape, dtype, w, name, True)
        p = pinned[k]
        row = [k, harness.ms(r["copy"]), harness.ms(r["dwt"]), harness.ms(r["idwt"]),
               harness.ms(r["dwt_per"]), harness.ms(r["idwt_per"]),
               f"{p['dwt'] / r['dwt']:.1f}"]
        if "pywt_dec" in r:
            row += [f"{r['pywt_dec'] / r['dwt']:.0f}", f"{r['pywt_rec'] / r['idwt']:.0f}",
                    f"{r['pywt_dec_per'] / r['dwt_per']:.0f}", f"{r['pywt_rec_per'] / r['idwt_per']:.0f}",
                    f"{r['pywt_dec'] / p['dwt']:.1f}"]
        rows.append(row)
    headers = ["shape/dtype/wavelet", "copy ms", "dwt ms", "idwt ms", "dwt_per ms", "idwt_per ms",
               "1->all thr", "x dec", "x rec", "x dec per", "x rec per", "x dec 1thr"]
    print(f"level {LEVEL}, all axes; {os.cpu_count()} CPUs; 'x ...' = PyWavelets time / ours "
          "(symmetric and periodization); 'x dec 1thr' compares with our single-thread time")
    harness.print_table(headers[: len(rows[0])], rows)


if __name__ == "__main__":
    main()
