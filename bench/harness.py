"""Shared timing helpers of the Python benchmarks.

Each benchmark measures, for every case, three kinds of figures:
- every level-1 axis pass of an operation as a multiple of a parallel copy of
  the same block (the memory-bandwidth yardstick of the same run);
- every whole call (level 3, all axes) with `out=` given and with a new output;
- PyWavelets' time for the same work, divided by ours.
The one-thread figures come from re-running the same measurement in a child
process pinned to one CPU (the module sizes its pool from the process's CPU
affinity). Times are the best of several runs: the machine may be shared, and
the best run is the one least disturbed by other work. Each pass is timed in
the same rounds as a copy of its own, the two called in turn, so that a slow
phase of the machine falls on both and the ratio compares like with like.
"""
import json
import os
import subprocess
import sys
import time


def seconds(fn):
    t0 = time.perf_counter()
    fn()
    return time.perf_counter() - t0


def rounds(step, repeat=7, min_time=0.3):
    """The results of step() over `repeat` rounds, or more (up to 50) while
    min_time has not passed (very short runs)."""
    out = []
    t_end = time.perf_counter() + min_time
    while len(out) < repeat or (time.perf_counter() < t_end and len(out) < 50):
        out.append(step())
    return out


def best_time(fn, repeat=7, min_time=0.3):
    """Best seconds of fn() over `repeat` runs (more for very short runs)."""
    fn()  # warm up: pool start, page faults
    return min(rounds(lambda: seconds(fn), repeat, min_time))


def best_times_in_turn(fn, copy, repeat=7, min_time=0.3):
    """Best seconds of fn() and of copy() over the same rounds. Each round
    calls copy() twice and then fn() twice, timing the second call of each:
    each is timed right after itself, as when it runs alone over and over."""
    def timed(f):
        f()
        return seconds(f)
    def round_in_turn():
        c = timed(copy)
        return timed(fn), c
    pairs = rounds(round_in_turn, repeat, min_time)
    return min(t for t, _ in pairs), min(c for _, c in pairs)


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


def measure_case(copy, passes, calls, pywt_calls):
    """Times one case. `copy` is the copy yardstick; `passes` maps an operation
    to one level-1 call per axis; `calls` maps an operation to its (with out=,
    allocating) pair of whole calls; `pywt_calls` maps an operation to the
    PyWavelets call doing the same work (or None)."""
    r = {"copy": best_time(copy), "passes": {}, "calls": {}, "pywt": {}}
    for op, fns in passes.items():
        # Each pass with the best copy of its own rounds.
        r["passes"][op] = [best_times_in_turn(f, copy) for f in fns]
    for op, (with_out, alloc) in calls.items():
        r["calls"][op] = [best_time(with_out), best_time(alloc)]
    for op, f in pywt_calls.items():
        if f is not None:
            r["pywt"][op] = best_time(f, repeat=3, min_time=0)
    return r


def report(title, keys, measure, script, quick):
    """Measures every case here (all threads) and pinned to one CPU, then
    prints the pass table and the call table."""
    if "--json" in sys.argv:
        print(json.dumps({k: measure(k, False) for k in keys}))
        return
    pinned = run_pinned(script, ["--quick"] if quick else [])
    full = {k: measure(k, True) for k in keys}
    threads = os.cpu_count()
    print(title)
    print(f"\nLevel-1 axis passes as a multiple of a parallel copy of the same block, timed in turn "
          f"(best of several runs each); {threads} threads | one thread")
    rows = []
    for k in keys:
        r, p = full[k], pinned[k]
        for op, ts in r["passes"].items():
            rows.append([k, op, f"{ms(r['copy'])} | {ms(p['copy'])}"]
                        + [f"{t / c:.2f} | {tp / cp:.2f}" for (t, c), (tp, cp) in zip(ts, p["passes"][op])])
    width = max(len(r) for r in rows)
    rows = [r + [""] * (width - len(r)) for r in rows]
    print_table(["case", "op", "copy ms"] + [f"axis {a}" for a in range(width - 3)], rows)
    print(f"\nWhole calls (level 3, all axes): ms with out= / ms allocating, and PyWavelets time / our "
          f"allocating time; {threads} threads | one thread")
    rows = []
    for k in keys:
        r, p = full[k], pinned[k]
        for op, (t_out, t_alloc) in r["calls"].items():
            po, pa = p["calls"][op]
            row = [k, op, f"{ms(t_out)} / {ms(t_alloc)}", f"{ms(po)} / {ms(pa)}"]
            if op in r["pywt"]:
                row += [ms(r["pywt"][op]), f"{r['pywt'][op] / t_alloc:.0f}", f"{r['pywt'][op] / pa:.1f}"]
            else:
                row += ["", "", ""]
            rows.append(row)
    print_table(["case", "op", f"{threads} thr ms", "1 thr ms", "pywt ms", f"x pywt {threads} thr",
                   "x pywt 1 thr"], rows)

