"""The checks of the parsed lifting tables; each adds what it finds to
report.FAILURES. scripts/check_lifting_schemes.py runs them in turn."""

import math
import re
from fractions import Fraction

import numpy as np

from .filters import EQUIVALENT, EXACT_PRODUCT_BOUNDS, FILTER_BANKS, STATED_EXACT_TOL
from .reference import as_float_scheme, equivalent_filters, exact_filters, lift, support
from .report import FAILURES, QUIET, fail
from .transcription import FLOAT32, SCHEMES

MAX_TAPS = 9


def compare_filter(name, what, got, want, tol):
    """got, want: {m: value}; every offset of either must agree within tol."""
    worst, where = 0.0, None
    for m in set(got) | set(want):
        err = abs(got.get(m, 0.0) - want.get(m, 0.0))
        if err > worst:
            worst, where = err, m
    if worst > tol:
        fail(f"{name}: {what} differs at x[2i{where:+d}] by {worst:.3e} (tolerance {tol:.0e})")
        return False
    return True


def check_literals(name, table):
    steps, scale = SCHEMES[name]
    got = table["steps"]
    if len(got) != len(steps):
        fail(f"{name}: {len(got)} steps in the table, expected {len(steps)}")
        return
    for k, ((kind, taps), (gkind, gtaps)) in enumerate(zip(steps, got), 1):
        if kind != gkind:
            fail(f"{name}: step {k} is a {gkind}, expected a {kind}")
        if [o for o, _ in taps] != [o for o, _ in gtaps]:
            fail(f"{name}: step {k} offsets {[o for o, _ in gtaps]}, expected {[o for o, _ in taps]}")
            continue
        for (o, c), (_, gc) in zip(taps, gtaps):
            if c is None:
                continue
            if float(c).hex() != float(gc).hex():
                fail(f"{name}: step {k} tap {o:+d} is {gc}, expected {c}")
    for label, want, have in zip(("K_s", "K_d"), scale, table["scale"]):
        if float(want).hex() != float(have).hex():
            fail(f"{name}: {label} is {have}, expected {want}")


def check_structure(name, table):
    for k, (kind, taps) in enumerate(table["steps"], 1):
        if not 1 <= len(taps) <= MAX_TAPS:
            fail(f"{name}: step {k} has {len(taps)} taps")
        offs = [o for o, _ in taps]
        if any(b <= a for a, b in zip(offs, offs[1:])):
            fail(f"{name}: step {k} offsets not strictly increasing: {offs}")
        for o, c in taps:
            if not re.fullmatch(r"[-+]?\d+\.\d+(?:[eE][-+]?\d+)?", c):
                fail(f"{name}: step {k} tap {o:+d} literal {c!r} is not written as a double literal")
    ks, kd = (Fraction(float(v)) for v in table["scale"])
    inv = 1 / ks
    nearest = float(inv)  # correctly rounded
    if float(kd) != nearest:
        fail(f"{name}: K_d {float(kd)!r} is not the double nearest 1/K_s ({nearest!r})")


def check_filters(name, table):
    steps, ks, kd = as_float_scheme(table)
    low, high = equivalent_filters(steps, ks, kd)
    ok = True
    # (a) the stated equivalent filters
    if name in EQUIVALENT:
        elow, ehigh, tol = EQUIVALENT[name]
        for what, (factor, first, vals), got in (("lowpass", elow, low), ("highpass", ehigh, high)):
            f = ks if factor == "Ks" else kd if factor == "Kd" else factor
            want = {first + j: f * v for j, v in enumerate(vals)}
            ok &= compare_filter(name, f"{what} against the stated equivalent filter", got, want, tol)
    # (b) the filter bank
    if name in FILTER_BANKS:
        lp, hp, o_a, o_d, sign, _, _ = FILTER_BANKS[name]
        want_low = {o_a - k: v for k, v in enumerate(lp)}
        want_high = {o_d - k: sign * v for k, v in enumerate(hp)}
        ok &= compare_filter(name, "lowpass against the filter bank", low, want_low, 2e-15)
        ok &= compare_filter(name, "highpass against the filter bank", high, want_high, 2e-15)
        total = sum(low.values())
        if abs(total - math.sqrt(2)) > 2e-15:
            fail(f"{name}: lowpass sums to {total!r}, not sqrt(2)")
            ok = False
    return ok, low, high


def check_moments(name, table, high):
    order = FILTER_BANKS[name][5]
    steps, ks, kd = as_float_scheme(table)
    lo, hi = support(high)
    n = 96
    c = n // 2
    interior = [i for i in range(n // 2) if 2 * i + lo >= 0 and 2 * i + hi < n]
    for p in range(order + 1):
        x = (np.arange(n, dtype=np.float64) - c) ** p
        _, d = lift(x, steps, ks, kd, "zero")
        worst = max(abs(d[i]) for i in interior)
        scale = max(abs(x[2 * i + m]) for i in interior for m in (lo, hi)) * sum(abs(v) for v in high.values())
        rel = worst / scale
        if p < order and rel > 1e-13:
            fail(f"{name}: detail of a degree-{p} polynomial does not vanish (relative {rel:.2e})")
        if p == order:
            # Every detail is the filter bank highpass's moment of this order,
            # within the rounding allowed above; relative to the samples that
            # moment shrinks fast with the order (about 1e-11 of the scale for
            # Daubechies10), so it is compared with the allowance, not the scale.
            hp, o_d = FILTER_BANKS[name][1], FILTER_BANKS[name][3]
            moment = abs(sum(v * float(o_d - k) ** p for k, v in enumerate(hp)))
            allowance = 1e-13 * scale
            if moment < 10 * allowance:
                fail(f"{name}: the degree-{p} moment {moment:.3e} is within rounding ({allowance:.1e}); "
                     f"the order {order} check is vacuous")
            if abs(worst - moment) > allowance:
                fail(f"{name}: detail of a degree-{p} polynomial is {worst!r}, not the highpass's moment "
                     f"{moment!r}")
    return len(interior)


# PyWavelets is only a peer: its sym5, sym4 and bior4.4 coefficients agree
# with the banks here to about 1e-12 (they are given to fewer digits), the
# others to the last place.
PYWT_TOL = 5e-12
# pywt's sym4 is the time reversal of this Symlet4 (the mirror choice of
# zeros): dec_lo == lp[::-1] and, by the orthogonal highpass rule,
# dec_hi == -hp[::-1].
PYWT_REVERSED = {"Symlet4", "Symlet6"}


def check_pywt():
    try:
        import pywt
    except ImportError:
        print("note: PyWavelets not installed; filter banks not cross-checked")
        return
    for name, (lp, hp, *_rest, pyname) in FILTER_BANKS.items():
        if pyname is None:
            continue
        if pyname == "cdf5.3":
            w = pywt.Wavelet("bior2.2")
            plp, php = w.rec_lo[::-1], w.rec_hi[::-1]
        elif name in PYWT_REVERSED:
            w = pywt.Wavelet(pyname)
            plp, php = w.dec_lo[::-1], [-v for v in w.dec_hi[::-1]]
        else:
            w = pywt.Wavelet(pyname)
            plp, php = w.dec_lo, w.dec_hi
        for what, a, b in (("lowpass", lp, plp), ("highpass", hp, php)):
            err = max(abs(u - v) for u, v in zip(a, b)) if len(a) == len(b) else math.inf
            if err > PYWT_TOL:
                fail(f"{name}: transcribed analysis {what} differs from pywt '{pyname}' by {err:.2e}")


def check_stated_exactly(name, table):
    """The scheme multiplied out in exact rational arithmetic on its double
    literals against the stated equivalent filters, within the stated bound."""
    steps = [(kind, [(o, Fraction(float(c))) for o, c in taps]) for kind, taps in table["steps"]]
    ks, kd = (Fraction(float(v)) for v in table["scale"])
    low, high = exact_filters(steps, ks, kd)
    elow, ehigh, _ = EQUIVALENT[name]
    for what, (factor, first, vals), got in (("lowpass", elow, low), ("highpass", ehigh, high)):
        want = {first + j: Fraction(v) for j, v in enumerate(vals)}
        err = max(abs(float(got.get(m, (Fraction(0), 0))[0] - want.get(m, Fraction(0)))) for m in set(got) | set(want))
        if err > STATED_EXACT_TOL[name]:
            fail(f"{name}: exact {what} misses the stated filter by {err:.3e} (bound {STATED_EXACT_TOL[name]:.1e})")


def check_symlet5_c4(table):
    steps = []
    c4_literal = None
    for k, (kind, taps) in enumerate(table["steps"], 1):
        row = []
        for o, c in taps:
            if k == 4 and o == -2:
                c4_literal = float(c)
                row.append((o, None))
            else:
                row.append((o, Fraction(float(c))))
        steps.append((kind, row))
    if c4_literal is None:
        fail("Symlet5: no step-4 tap at offset -2")
        return
    ks, kd = (Fraction(float(v)) for v in table["scale"])
    low, high = exact_filters(steps, ks, kd)
    lp, hp, o_a, o_d, sign, _, _ = FILTER_BANKS["Symlet5"]
    pairs = []
    for f, lst, off, sg in ((low, lp, o_a, 1), (high, hp, o_d, sign)):
        want = {off - k: sg * Fraction(v) for k, v in enumerate(lst)}
        for m in set(f) | set(want):
            a, b = f.get(m, (Fraction(0), Fraction(0)))
            pairs.append((a, b, want.get(m, Fraction(0))))
    num = sum(b * (t - a) for a, b, t in pairs)
    den = sum(b * b for a, b, t in pairs)
    c4 = num / den
    fitted = float(c4)
    residual = max(abs(float(a + c4 * b - t)) for a, b, t in pairs)
    if not QUIET[0]:
        print(f"Symlet5 c4: least-squares value {fitted!r} (table {c4_literal!r}), "
              f"largest filter residual {residual:.2e}")
    if fitted != c4_literal:
        fail(f"Symlet5: step-4 offset -2 coefficient {c4_literal!r} is not the fitted {fitted!r}")
    if residual > 5e-16:
        fail(f"Symlet5: fitted filters miss the filter bank by {residual:.2e}")

def check_exact_products(tables):
    for name, bounds in EXACT_PRODUCT_BOUNDS.items():
        if name not in tables:
            continue
        table = tables[name]
        steps = [(kind, [(o, Fraction(float(c))) for o, c in taps]) for kind, taps in table["steps"]]
        ks, kd = (Fraction(float(v)) for v in table["scale"])
        low, high = exact_filters(steps, ks, kd, n=24)  # lane of 48: no filter wraps
        lp, hp, o_a, o_d, sign, _, _ = FILTER_BANKS[name]
        worst = []
        for what, f, arr, off, sg, (kind, bound) in (("lowpass", low, lp, o_a, 1, bounds[0]),
                                                     ("highpass", high, hp, o_d, sign, bounds[1])):
            want = {off - k: sg * v for k, v in enumerate(arr)}
            err = 0.0
            for m in set(f) | set(want):
                exact = f.get(m, (Fraction(0), Fraction(0)))[0]
                w = want.get(m, 0.0)
                e = abs(float(exact - Fraction(w)))
                if kind == "ulp":
                    e = e / math.ulp(w) if w else (math.inf if exact else 0.0)
                err = max(err, e)
            worst.append(f"{what} {err:.3g}{' ulp' if kind == 'ulp' else ''}")
            if err > bound:
                fail(f"{name}: exactly multiplied-out {what} misses the filter bank by {err:.3g} "
                     f"({'units in the last place' if kind == 'ulp' else 'absolute'}, bound {bound})")
        print(f"{name}: exact equivalent filters against the filter bank: {', '.join(worst)}")

def check_float32(name, table):
    steps, scale = FLOAT32[name]
    got = [[c for _, c in taps] for _, taps in table["steps"]] + [list(table["scale"])]
    for k, (want, have) in enumerate(zip(steps + [list(scale)], got), 1):
        if len(want) != len(have):
            fail(f"{name}: float32 row {k} has {len(want)} values for {len(have)} literals")
            continue
        for f, c in zip(want, have):
            if np.float32(float(c)) != np.float32(float(f)):
                fail(f"{name}: float32 rounding of {c} is {np.float32(float(c))!r}, stated {f}")


def mutated(table, where, value):
    """A copy of the parsed table with one literal replaced: where is
    (step index, tap index) or ('scale', 0 or 1)."""
    steps = [(kind, list(taps)) for kind, taps in table["steps"]]
    scale = list(table["scale"])
    if where[0] == "scale":
        scale[where[1]] = value
    else:
        o, _ = steps[where[0]][1][where[1]]
        steps[where[0]][1][where[1]] = (o, value)
    return {"steps": steps, "scale": tuple(scale), "file": table["file"]}


def check_mutations(tables):
    """Every literal of every checked table is pinned twice: changed by one
    unit in the last place it must fail the comparison with the second
    transcription (for Symlet5's refitted tap, the refit), and changed by one
    part in 1e9 it must fail the checks that never read that transcription
    (equivalent filters and vanishing moments)."""
    count = 0
    for name in sorted(tables):
        if name not in SCHEMES:
            continue
        table = tables[name]
        places = [(k, j) for k, (_, taps) in enumerate(table["steps"]) for j in range(len(taps))]
        places += [("scale", 0), ("scale", 1)]
        for where in places:
            lit = (table["scale"][where[1]] if where[0] == "scale"
                   else table["steps"][where[0]][1][where[1]][1])
            v = float(lit)
            for kind, new in (("ulp", math.nextafter(v, math.inf)), ("1e-9", v * (1 + 1e-9))):
                t = mutated(table, where, repr(new))
                before = len(FAILURES)
                QUIET[0] = True
                try:
                    if kind == "ulp":
                        check_literals(name, t)
                        if name == "Symlet5":
                            check_symlet5_c4(t)
                    else:
                        _, _, high = check_filters(name, t)
                        check_moments(name, t, high)
                finally:
                    QUIET[0] = False
                caught = len(FAILURES) > before
                del FAILURES[before:]
                count += 1
                if not caught:
                    fail(f"{name}: literal {lit} at {where} changed by {kind} ({new!r}) is not caught")
    print(f"mutation check: {count} altered literals, each caught")


