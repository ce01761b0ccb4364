#!/usr/bin/python3
"""Peak memory of the allocating level-3 calls (no out=): each call runs once
in a fresh process, which reports its peak resident size (getrusage
ru_maxrss) after the call minus its resident size just before it (the
interpreter, NumPy, the module and the input already loaded and touched).
The result's own size is printed beside it: a call needs at least that much;
the rest is workspace, scratch and worker stacks.

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_memory.py [--quick] [shape...]

A shape is given as e.g. 4096x4096 (default; 1024x1024 with --quick). The
module is imported from PYTHONPATH, so two builds compare by running the
script once against each.
"""
import json
import os
import subprocess
import sys

CALLS = ["lwt", "ilwt", "lwt_adj", "ilwt_adj", "dwt", "idwt", "dwt_adj", "idwt_adj",
         "dwt_per", "idwt_per", "dwt_per_adj", "idwt_per_adj"]
LEVEL = 3

CHILD = r"""
import json, resource, sys
import numpy as np
import _vorl_ext as v
name, shape, dtype = sys.argv[1], tuple(int(s) for s in sys.argv[2].split("x")), np.dtype(sys.argv[3])
w = v.Wavelet.Daubechies4 if "dwt" in name else v.Wavelet.CDF5_3
f = getattr(v, name)
rng = np.random.default_rng(0)
def rss():
    with open("/proc/self/statm") as s:
        return int(s.read().split()[1]) * resource.getpagesize()
if name in ("idwt", "dwt_adj"):
    x = rng.standard_normal(tuple(v.get_dwt_shape(w, shape, level=%(level)d)), dtype=dtype)
    call = lambda: f(w, x, shape, level=%(level)d)
else:
    x = rng.standard_normal(shape, dtype=dtype)
    call = lambda: f(w, x, level=%(level)d)
before = rss()
r = call()
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
print(json.dumps({"extra": peak - before, "input": x.nbytes, "result": r.nbytes}))
""" % {"level": LEVEL}


def measure(name, shape, dtype):
    out = subprocess.run([sys.executable, "-c", CHILD, name, "x".join(map(str, shape)), dtype],
                         check=True, capture_output=True, text=True, env=os.environ)
    return json.loads(out.stdout)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    shapes = [tuple(int(s) for s in a.split("x")) for a in args]
    if not shapes:
        shapes = [(1024, 1024)] if "--quick" in sys.argv else [(4096, 4096)]
    mib = 1 << 20
    for shape in shapes:
        for dtype in ("float32",):
            print(f"{'x'.join(map(str, shape))} {dtype}, level {LEVEL}, {os.cpu_count()} CPUs: MiB")
            print(f"{'call':14}{'input':>10}{'result':>10}{'peak-before':>13}{'extra/result':>14}")
            for name in CALLS:
                m = measure(name, shape, dtype)
                print(f"{name:14}{m['input'] / mib:10.1f}{m['result'] / mib:10.1f}{m['extra'] / mib:13.1f}"
                      f"{m['extra'] / m['result']:14.2f}")


if __name__ == "__main__":
    main()
