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

    shape, axes = ab.parse_case(args.shape, args.axes)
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
    calls = []  # (samples, call, copy) of the whole block, then of the part
    for s in (shape, small):
        x = rng.standard_normal(s).astype(args.dtype)
        calls.append((x.size,) + ab.make_call(v, args.wavelet, args.op, x, args.level, axes, False))
    whole_copy = calls[0][2]  # only the whole block's copy is reported

    best = [float("inf")] * len(calls)
    best_copy = float("inf")
    for _ in range(args.rounds):
        for k, (_, call, _) in enumerate(calls):
            call()
            best[k] = min(best[k], ab.with_env({}, call))
        best_copy = min(best_copy, ab.with_env({}, whole_copy))
    whole, part = (t / size * 1e12 for t, (size, *_) in zip(best, calls))
    print(f"{args.shape} {args.dtype} {args.wavelet} {args.op} axes {args.axes}: "
          f"{whole:6.1f} ps a sample, 1/{args.parts} block {part:6.1f} (x {part / whole:4.2f}), "
          f"call x copy {best[0] / best_copy:4.2f}")

if __name__ == "__main__":
    main()
