#!/usr/bin/python3
"""Compares two or more builds of the module on a matrix of calls, side by
side in one process, as bench/ab.py does for one call: every round calls each
variant's call once to warm it and once timed, the variants in turn (the order
reversed every other round, so that neither always runs right after the
other's caches or pools), so that the machine's slow phases fall on all of
them alike. Prints, for every case, each variant's best time and its best
against the first variant's.

    /usr/bin/python3 bench/ab_matrix.py [--rounds R] [--set passes|calls|all] BUILD...

The matrix: level-1 passes along each axis of 4096x4096 and 256x256x256,
and whole level-3 calls over all axes with out= and allocating, of the
transform functions, in float32, float64 and complex64, with a short and a
long filter (--op, --shape, --dtype, --wavelet narrow it down). Pin the
process with taskset to compare on one core.
"""
import argparse
import itertools
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ab  # noqa: E402

CONVOLUTION = ["dwt", "idwt", "dwt_adj", "idwt_adj", "dwt_per", "idwt_per", "dwt_per_adj", "idwt_per_adj"]
LIFTING = ["lwt", "ilwt", "lwt_adj", "ilwt_adj"]
FILTERS = {"convolution": ["Daubechies2", "Bior4_4"], "lifting": ["CDF5_3", "CDF9_7"]}
SHAPES = ["4096x4096", "256x256x256"]
DTYPES = ["float32", "float64", "complex64"]


def cases(which, ops, shapes, dtypes, wavelets):
    """(shape, dtype, wavelet, op, level, axes, alloc) of the matrix."""
    for shape, dtype, op in itertools.product(shapes, dtypes, ops):
        family = "lifting" if op in LIFTING else "convolution"
        for wavelet in wavelets or FILTERS[family]:
            if which in ("passes", "all"):
                for axis in range(len(shape.split("x"))):
                    yield shape, dtype, wavelet, op, 1, str(axis), False
            if which in ("calls", "all"):
                for alloc in (False, True):
                    yield shape, dtype, wavelet, op, 3, "all", alloc


def timed(fn):
    t0 = time.perf_counter()
    fn()
    return time.perf_counter() - t0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--set", default="all", choices=["passes", "calls", "all"])
    parser.add_argument("--op", action="append")
    parser.add_argument("--shape", action="append")
    parser.add_argument("--dtype", action="append")
    parser.add_argument("--wavelet", action="append")
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()

    modules = [ab.load(folder) for folder in args.builds]
    ops = args.op or CONVOLUTION + LIFTING
    width = max(len(b) for b in args.builds)
    print(f"{'case':58s}  " + "  ".join(f"{b[-width:]:>{width}s}" for b in args.builds) + "  (best ms; ratio to the first)")
    data = {}
    worst = 0.0
    for shape, dtype, wavelet, op, level, axes_text, alloc in cases(args.set, ops, args.shape or SHAPES,
                                                                    args.dtype or DTYPES, args.wavelet):
        if (shape, dtype) not in data:
            data.clear()
            dims = tuple(int(s) for s in shape.split("x"))
            x = np.random.default_rng(0).standard_normal(dims).astype(dtype)
            if np.iscomplexobj(x):
                x = x + 1j * np.random.default_rng(1).standard_normal(dims).astype(dtype)
            data[(shape, dtype)] = x
        x = data[(shape, dtype)]
        _, axes = ab.parse_case(shape, axes_text)
        calls = [ab.make_call(v, wavelet, op, x, level, axes, alloc)[0] for v in modules]
        times = [[] for _ in calls]
        for r in range(args.rounds):
            order = range(len(calls)) if r % 2 == 0 else reversed(range(len(calls)))
            for k in order:
                calls[k]()
                times[k].append(timed(calls[k]))
        best = [min(t) for t in times]
        worst = max(worst, max(b / best[0] for b in best[1:]) if len(best) > 1 else 0)
        name = f"{shape} {dtype} {wavelet} {op} level {level} axes {axes_text}{' alloc' if alloc else ''}"
        cells = [f"{best[0] * 1e3:{width}.3f}"] + [f"{b * 1e3:7.3f} {b / best[0]:5.3f}".rjust(width) for b in best[1:]]
        print(f"{name:58s}  " + "  ".join(cells), flush=True)
    if len(modules) > 1:
        print(f"largest ratio to the first: {worst:.3f}")


if __name__ == "__main__":
    main()
