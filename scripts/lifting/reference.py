"""A lifting written apart from the C++ engine, from the conventions alone:
s[i] = x[2i], d[i] = x[2i+1]; a predict adds c*s[i+o] to d[i], an update adds
c*d[i+o] to s[i]; then s *= K_s, d *= K_d. In float64 with numpy (lift,
equivalent_filters) and in exact rationals (exact_filters)."""

from fractions import Fraction

import numpy as np

from .parse import P


def as_float_scheme(table):
    steps = []
    for kind, taps in table["steps"]:
        steps.append((kind, [(o, float(c)) for o, c in taps]))
    return steps, float(table["scale"][0]), float(table["scale"][1])


def lift(x, steps, ks, kd, mode):
    """One forward level on the lane x. mode 'periodic': each band is extended
    periodically with its own length; 'zero': out-of-band taps are dropped."""
    s = np.array(x[0::2], dtype=np.float64)
    d = np.array(x[1::2], dtype=np.float64)
    for kind, taps in steps:
        tgt, src = (d, s) if kind == P else (s, d)
        n_t, n_u = len(tgt), len(src)
        if n_t == 0 or n_u == 0:
            continue
        out = tgt.copy()
        idx0 = np.arange(n_t)
        for o, c in taps:  # increasing offset, one accumulation per tap
            idx = idx0 + o
            if mode == "periodic":
                vals = src[idx % n_u]
            else:
                ok = (idx >= 0) & (idx < n_u)
                vals = np.where(ok, src[np.clip(idx, 0, n_u - 1)], 0.0)
            out = out + c * vals
        if kind == P:
            d = out
        else:
            s = out
    return s * ks, d * kd


def equivalent_filters(steps, ks, kd, n=64):
    """Impulse responses of s[i0] and d[i0] on a periodic lane of length n:
    returns ({m: coeff of x[2*i0+m]}, {...}) for |m| < n/2."""
    i0 = n // 4
    low, high = {}, {}
    for pos in range(n):
        x = np.zeros(n)
        x[pos] = 1.0
        s, d = lift(x, steps, ks, kd, "periodic")
        m = (pos - 2 * i0 + n // 2) % n - n // 2
        if s[i0] != 0.0:
            low[m] = s[i0]
        if d[i0] != 0.0:
            high[m] = d[i0]
    return low, high


def support(f, rel=1e-12):
    big = max(abs(v) for v in f.values())
    keys = [m for m, v in f.items() if abs(v) > rel * big]
    return min(keys), max(keys)


def exact_filters(steps, ks, kd, n=16):
    """Exact rational impulse responses (periodic lane of length 2n) of s[i0]
    and d[i0]. A tap coefficient None stands for the unknown c4; every value
    is kept as a pair (a, b) meaning a + b*c4 (exact, since c4 occurs once)."""
    i0 = n // 2
    low, high = {}, {}
    for pos in range(2 * n):
        # values are pairs (const, coefficient of c4)
        x = [(Fraction(0), Fraction(0))] * (2 * n)
        x[pos] = (Fraction(1), Fraction(0))
        s, d = x[0::2], x[1::2]
        for kind, taps in steps:
            tgt, src = (d, s) if kind == P else (s, d)
            out = list(tgt)
            for i in range(n):
                a, b = out[i]
                for o, c in taps:
                    u = src[(i + o) % n]
                    if c is None:  # the unknown: contributes c4*u, u has no c4 term yet
                        if u[1] != 0:
                            raise ValueError("unknown multiplies itself")
                        b = b + u[0]
                    else:
                        a, b = a + c * u[0], b + c * u[1]
                out[i] = (a, b)
            if kind == P:
                d = out
            else:
                s = out
        m = (pos - 2 * i0 + n) % (2 * n) - n
        low[m] = (ks * s[i0][0], ks * s[i0][1])
        high[m] = (kd * d[i0][0], kd * d[i0][1])
    return low, high
