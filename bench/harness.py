"""Shared timing helpers of the Python benchmarks.

Each benchmark prints a table of median wall times. The thread-scaling column
comes from re-running the same measurement in a child process pinned to one
CPU (the module sizes its pool from the process's CPU affinity).
"""
import json
import os
import statistics
import subprocess
import sys
import time


def median_time(fn, repeat=5, min_time=0.2):
    """Median seconds of fn() over `repeat` runs (more for very short runs)."""
    fn()  # warm up: pool start, page faults
    times = []
    t_end = time.perf_counter() + min_time
    while len(times) < repeat or (time.perf_counter() < t_end and len(times) < 50):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def run_pinned(script, args):
    """Runs `script args --json` on CPU 0 only; returns its parsed JSON."""
    cmd = ["taskset", "-c", "0", sys.executable, script, *args, "--json"]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=os.environ).stdout
    return json.loads(out.strip().splitlines()[-1])


def print_table(headers, rows):
    widths = [max(len(str(h)), *(len(str(r[i])) for r in rows)) for i, h in enumerate(headers)]
    line = "  ".join(str(h).rjust(w) for h, w in zip(headers, widths))
    print(line)
    print("-" * len(line))
    for r in rows:
        print("  ".join(str(c).rjust(w) for c, w in zip(r, widths)))


def ms(t):
    return f"{t * 1e3:.1f}"
