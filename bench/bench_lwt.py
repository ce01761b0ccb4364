#!/usr/bin/python3
"""Lifting transform speed: lwt/ilwt (CDF5_3, level 3, all axes) against a pure
parallel copy (lwt over no axes, the memory-bandwidth yardstick of the same run;
level 0 would mean the maximum level)
and against PyWavelets wavedecn/waverecn ('bior2.2', mode 'symmetric').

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


def cases(quick):
    shapes = [(1024, 1024), (64, 64, 64)] if quick else [(4096, 4096), (256, 256, 256)]
    for shape in shapes:
        for dtype in (np.float32, np.float64):
            yield shape, dtype


def measure(shape, dtype, with_pywt):
    x = np.random.default_rng(0).standard_normal(shape).astype(dtype)
    out = np.empty_like(x)
    c = v.lwt(W, x, level=3)
    r = {
        "copy": harness.median_time(lambda: v.lwt(W, x, axes=(), out=out)),
        "lwt": harness.median_time(lambda: v.lwt(W, x, level=3, out=out)),
        "ilwt": harness.median_time(lambda: v.ilwt(W, c, level=3, out=out)),
    }
    if with_pywt and pywt is not None:
        cp = pywt.wavedecn(x, "bior2.2", mode="symmetric", level=3)
        r["pywt_dec"] = harness.median_time(lambda: pywt.wavedecn(x, "bior2.2", mode="symmetric", level=3), repeat=3)
        r["pywt_rec"] = harness.median_time(lambda: pywt.waverecn(cp, "bior2.2", mode="symmetric"), repeat=3)
    return r


def main():
    quick = "--quick" in sys.argv
    if "--json" in sys.argv:
        import json
        print(json.dumps({f"{s}/{np.dtype(d).name}": measure(s, d, False) for s, d in cases(quick)}))
        return
    pinned = harness.run_pinned(os.path.abspath(__file__), ["--quick"] if quick else [])
    rows = []
    for shape, dtype in cases(quick):
        key = f"{shape}/{np.dtype(dtype).name}"
        r = measure(shape, dtype, True)
        passes = 3 * len(shape)  # axis passes at level 1 dominate; each covers the whole block
        row = [key, harness.ms(r["copy"]), harness.ms(r["lwt"]), harness.ms(r["ilwt"]),
               f"{r['lwt'] / r['copy']:.2f}", f"{pinned[key]['lwt'] / r['lwt']:.1f}"]
        if "pywt_dec" in r:
            row += [harness.ms(r["pywt_dec"]), harness.ms(r["pywt_rec"]),
                    f"{r['pywt_dec'] / r['lwt']:.0f}", f"{r['pywt_rec'] / r['ilwt']:.0f}"]
        rows.append(row)
        del passes
    headers = ["shape/dtype", "copy ms", "lwt ms", "ilwt ms", "lwt/copy", "1->all thr",
               "pywt dec ms", "pywt rec ms", "x dec", "x rec"]
    print(f"CDF5_3, level 3, all axes; {os.cpu_count()} CPUs; 'x dec'/'x rec' = PyWavelets time / ours")
    harness.print_table(headers[: len(rows[0])], rows)


if __name__ == "__main__":
    main()
