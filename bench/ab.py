#!/usr/bin/python3
"""Compares builds of the module (or settings of the environment) on one call,
side by side in one process: every round calls each variant once to warm it
and once timed, in turn, so that the machine's slow phases fall on all of them
alike. Each variant's parallel copy of the input (dwt_per over no axes, the
passes' yardstick) is timed in the same rounds.

    /usr/bin/python3 bench/ab.py [--rounds R] [--alloc] SHAPE DTYPE WAVELET OP LEVEL AXES VARIANT...

SHAPE is like 256x256x256, AXES a comma list or "all", OP one of the twelve
transform functions. A VARIANT is a build folder (holding python/_vorl_ext*.so,
or the .so itself), optionally followed by environment settings that hold
while it runs: build,NAME=VALUE,... With --alloc the calls allocate their
output; by default they write into one given with out= (or the output
argument). Prints each variant's best and median time, its best as a multiple
of its copy's, the median over the rounds of each call's time as a multiple
of the copy timed after it, and its best against the first variant's. Pin the
process with taskset to see how a call scales with the cores it may use.
"""
import argparse
import glob
import importlib
import os
import sys
import time

import numpy as np

# The functions whose output (or its shape) is their third positional argument.
OUTPUT_ARGUMENT = {"idwt", "dwt_adj"}
# The functions that read coefficients: their input is the forward transform's output.
READS_COEFFICIENTS = {"idwt", "dwt_adj", "idwt_per", "dwt_per_adj", "ilwt", "lwt_adj"}


def load(folder):
    """The module built in `folder`, as a module object of its own: each build
    is imported from its own folder, and dropped from the import cache again so
    that the next folder's build is imported afresh."""
    places = [os.path.join(folder, "python"), folder]
    place = next((p for p in places if glob.glob(os.path.join(p, "_vorl_ext*.so"))), None)
    if place is None:
        raise SystemExit(f"no _vorl_ext*.so in {folder} or {folder}/python")
    sys.path.insert(0, place)
    importlib.invalidate_caches()
    try:
        return importlib.import_module("_vorl_ext")
    finally:
        sys.path.pop(0)
        sys.modules.pop("_vorl_ext", None)


def parse_case(shape, axes):
    """SHAPE like 256x256x256 and AXES, a comma list or "all", as tuples."""
    shape = tuple(int(s) for s in shape.split("x"))
    return shape, tuple(range(len(shape))) if axes == "all" else tuple(int(a) for a in axes.split(","))


def forward_of(op):
    """The forward transform of `op`'s family: its output is laid out as the
    coefficients `op` reads or writes."""
    return "lwt" if "lwt" in op else "dwt_per" if "per" in op else "dwt"


def make_call(v, wavelet, op, x, level, axes, alloc):
    """The call to time and the copy yardstick, for module v."""
    w = getattr(v.Wavelet, wavelet)
    forward = getattr(v, forward_of(op))
    coeffs = forward(w, x, level=level, axes=axes)
    f = getattr(v, op)
    src = coeffs if op in READS_COEFFICIENTS else x
    # Inverse-shaped functions produce the signal's shape, forward-shaped ones
    # the coefficients'.
    out = np.empty_like(x if op in READS_COEFFICIENTS else coeffs)
    if op in OUTPUT_ARGUMENT:
        call = (lambda: f(w, src, x.shape, level=level, axes=axes)) if alloc else (
            lambda: f(w, src, out, level=level, axes=axes))
    else:
        call = (lambda: f(w, src, level=level, axes=axes)) if alloc else (
            lambda: f(w, src, level=level, axes=axes, out=out))
    copy_out = np.empty_like(x)
    return call, lambda: v.dwt_per(w, x, axes=(), out=copy_out)


def parse_variant(text):
    folder, *settings = text.split(",")
    env = dict(s.split("=", 1) for s in settings)
    return folder, env


def with_env(env, fn):
    saved = {k: os.environ.get(k) for k in env}
    os.environ.update(env)
    try:
        t0 = time.perf_counter()
        fn()
        return time.perf_counter() - t0
    finally:
        for k, value in saved.items():
            if value is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = value


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--alloc", action="store_true")
    parser.add_argument("shape")
    parser.add_argument("dtype")
    parser.add_argument("wavelet")
    parser.add_argument("op")
    parser.add_argument("level", type=int)
    parser.add_argument("axes")
    parser.add_argument("variants", nargs="+")
    args = parser.parse_args()

    shape, axes = parse_case(args.shape, args.axes)
    x = np.random.default_rng(0).standard_normal(shape).astype(args.dtype)
    modules = {}
    variants = []
    for text in args.variants:
        folder, env = parse_variant(text)
        if folder not in modules:
            modules[folder] = load(folder)
        call, copy = make_call(modules[folder], args.wavelet, args.op, x, args.level, axes, args.alloc)
        variants.append((text, env, call, copy))

    times = {text: ([], []) for text, *_ in variants}
    for _ in range(args.rounds):
        for text, env, call, copy in variants:
            with_env(env, call)
            times[text][0].append(with_env(env, call))
            times[text][1].append(with_env(env, copy))

    first = None
    width = max(len(text) for text in times)
    for text, (calls, copies) in times.items():
        # Each round's call against the copy timed right after it: the median
        # of those ratios moves less with the machine's slow phases than the
        # ratio of the best times.
        paired = sorted(c / k for c, k in zip(calls, copies))
        calls.sort()
        copies.sort()
        first = first or calls[0]
        print(f"{text:{width}s}  best {calls[0] * 1e3:8.3f} ms  median {calls[len(calls) // 2] * 1e3:8.3f} ms  "
              f"copy {copies[0] * 1e3:7.3f} ms  x copy {calls[0] / copies[0]:5.2f}  "
              f"x copy in rounds {paired[len(paired) // 2]:5.2f}  x first {calls[0] / first:5.3f}")


if __name__ == "__main__":
    main()
