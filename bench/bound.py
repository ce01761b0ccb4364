#!/usr/bin/python3
"""Whether a call waits on memory or on its arithmetic: times it on SHAPE and
on a block PARTS times smaller along its first axis not in AXES (by default
the fewest parts of at most 8 MiB, which the last-level cache holds with the
call's output), in turn in every round as bench/ab.py does, and prints each
one's best time per sample, the small block's against the large one's, and
the large call as a multiple of its parallel copy.

    /usr/bin/python3 bench/bound.py [--rounds R] [--parts K] SHAPE DTYPE WAVELET OP LEVEL AXES [BUILD]

The arguments are ab.py's; BUILD is a build folder (default: build). A ratio
near 1 says that the call takes as long per sample with its data in the
caches: its time is its arithmetic's (and that of the cores it runs on),
which no change to how it moves memory can take below. The small call's
fixed costs (waking the pool, splitting the work) weigh more, so the ratio
leans above 1; along a strided axis the small block also has fewer lanes side
by side to share among the cores, and the ratio says little there.
"""
import argparse
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ab  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--parts", type=int, default=0)
    for name in ("shape", "dtype", "wavelet", "op"):
        parser.add_argument(name)
    parser.add_argument("level", type=int)
    parser.add_argument("axes")
    parser.add_argument("build", nargs="?", default="build")
    args = parser.parse_args()

    shape = tuple(int(s) for s in args.shape.split("x"))
    axes = tuple(range(len(shape))) if args.axes == "all" else tuple(int(a) for a in args.axes.split(","))
    # The split axis keeps the transformed lanes as long as they are.
    cut = next((a for a in range(len(shape)) if a not in axes), None)
    if cut is None:
        raise SystemExit("every axis is transformed: no axis to split")
    if args.parts == 0:
        nbytes = np.prod(shape) * np.dtype(args.dtype).itemsize
        args.parts = next((k for k in range(1, shape[cut] + 1) if shape[cut] % k == 0 and nbytes / k <= 8 << 20),
                          shape[cut])
    if shape[cut] % args.parts != 0:
        raise SystemExit(f"axis {cut} of {args.shape} does not split into {args.parts} parts")
    small = shape[:cut] + (shape[cut] // args.parts,) + shape[cut + 1:]
    v = ab.load(args.build)
    rng = np.random.default_rng(0)
    calls = []
    for s in (shape, small):
        x = rng.standard_normal(s).astype(args.dtype)
        calls.append((x.size,) + ab.make_call(v, args.wavelet, args.op, x, args.level, axes, False))

    best = [[float("inf")] * 2 for _ in calls]
    for _ in range(args.rounds):
        for k, (_, call, copy) in enumerate(calls):
            call()
            best[k][0] = min(best[k][0], ab.with_env({}, call))
            best[k][1] = min(best[k][1], ab.with_env({}, copy))
    (large_size, *_), (small_size, *_) = calls
    large, small_call = (best[k][0] / size * 1e12 for k, size in ((0, large_size), (1, small_size)))
    print(f"{args.shape} {args.dtype} {args.wavelet} {args.op} axes {args.axes}: "
          f"{large:6.1f} ps a sample, 1/{args.parts} block {small_call:6.1f} (x {small_call / large:4.2f}), "
          f"call x copy {best[0][0] / best[0][1]:4.2f}")


if __name__ == "__main__":
    main()
