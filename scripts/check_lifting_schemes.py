#!/usr/bin/python3
"""Checks the lifting scheme tables in src/lwt/*.hpp.

Run with /usr/bin/python3 (needs numpy; PyWavelets, if installed, is used as an
outside cross-check of the filter banks in lifting/filters.py). Exits non-zero
on any mismatch.

The script parses every `template <> struct LiftingScheme<W>` in the table
headers (the predict({...})/update({...}) steps and the scale pair;
lifting/parse.py) and, for each wavelet it has reference data for:

 1. literals: compares the parsed steps (kinds, offsets, tap order) and every
    literal, bit for bit, with a second, independent transcription of the
    schemes (lifting/transcription.py; catches a wrong digit anywhere, even
    in the last place, which no filter comparison can);
 2. structure: 1..MAX_TAPS taps per step, offsets strictly increasing,
    K_d the double nearest 1/K_s;
 3. equivalent filters: runs a plain float64 reference lifting (periodic band
    extension; lifting/reference.py, written apart from the C++ engine) on
    unit impulses and reads off the analysis filters of the scaling and
    detail outputs, then compares them
      (a) with the equivalent filters that the scheme's documentation states
          (EQUIVALENT in lifting/filters.py), and
      (b) with the wavelet's convolution filter bank (FILTER_BANKS there,
          cross-checked against PyWavelets' dec_lo/dec_hi when available);
 4. vanishing moments: the detail output of a polynomial of degree below the
    wavelet's order vanishes wherever the detail filter lies inside the lane,
    and that of degree equal to the order does not;
 5. Symlet5: the step-4 coefficient at offset -2 is refitted (exact rational
    least squares over all 20 taps of both equivalent filters against the
    filter bank) and must round to the literal in the table;
 6. mutations: every literal of every checked table, changed by one unit in
    the last place, must fail check 1 (for Symlet5's refitted tap, check 5),
    and changed by one part in 1e9 must fail checks 3 and 4, which never read
    the second transcription;
 7. float32: where the documentation states the single-precision constants
    (FLOAT32 in lifting/transcription.py), each is the float32 nearest to
    its double literal;
 8. where the documentation bounds the exactly multiplied-out scheme against
    its stated filters (Daubechies4, Daubechies5), that bound in exact
    arithmetic.

The checks themselves are in lifting/checks.py; this script runs them in
turn and reports.

Conventions (index k of a filter array is tap k, index 0 first):
  * lifting: s[i] = x[2i] (evens), d[i] = x[2i+1] (odds); predict adds
    c*s[i+o] to d[i], update adds c*d[i+o] to s[i]; then s *= K_s, d *= K_d.
  * equivalent filters are stored as {m: coefficient of x[2i+m]} for the
    output s[i] (lowpass) or d[i] (highpass).
  * filter bank relation: with lp/hp the analysis lowpass/highpass arrays,
        s[i] =          sum_k lp[k] * x[2i + o_a - k]
        d[i] = sign  *  sum_k hp[k] * x[2i + o_d - k]
    i.e. the lifting filters are the bank's arrays time-reversed and shifted.
    sign is -1 (the detail band is the negated convolution detail) for every
    wavelet here except the Bior3 wavelets, whose bank highpass (nonzero taps
    -1, 3, -3, 1 times sqrt2/8) already has the sign of the lifting detail, and
    Bior4_2, Bior4_4 and Bior4_6 (taps 1, -4, 6, -4, 1 times sqrt2/16), likewise.
  * PyWavelets stores dec_lo/dec_hi with the same index order as lp/hp (tap 0
    first); its zero taps may carry a different sign, which is irrelevant
    here. pywt 'bior4.4' is CDF9_7; CDF5_3 is pywt 'bior2.2' with analysis and
    synthesis exchanged and time-reversed (lp = rec_lo[::-1], hp = rec_hi[::-1]);
    pywt 'sym4' is this Symlet4 time-reversed (PYWT_REVERSED in
    lifting/checks.py). Bior4_2, Bior4_4, Bior4_6, Bior5_5 and Bior6_8 have no
    PyWavelets counterpart.
"""

import sys

from lifting.checks import (check_exact_products, check_filters, check_float32, check_literals, check_moments,
                            check_mutations, check_pywt, check_stated_exactly, check_structure, check_symlet5_c4)
from lifting.filters import FILTER_BANKS, STATED_EXACT_TOL
from lifting.parse import parse_tables
from lifting.reference import support
from lifting.report import FAILURES, fail
from lifting.transcription import FLOAT32, REQUIRED, SCHEMES


def main():
    tables = parse_tables()
    for name in REQUIRED:
        if name not in tables:
            fail(f"{name}: no lifting scheme table found in src/lwt/*.hpp")
    for name in sorted(tables):
        table = tables[name]
        nsteps, ntaps = len(table["steps"]), sum(len(t) for _, t in table["steps"])
        if name not in SCHEMES:
            print(f"{name:12s} ({table['file']}): no reference data, not checked")
            continue
        before = len(FAILURES)
        check_structure(name, table)
        check_literals(name, table)
        ok, low, high = check_filters(name, table)
        ninterior = check_moments(name, table, high)
        lo_l, hi_l = support(low)
        lo_h, hi_h = support(high)
        status = "ok" if len(FAILURES) == before else "FAILED"
        print(f"{name:12s} ({table['file']}): {nsteps} steps, {ntaps} taps, "
              f"lowpass x[2i{lo_l:+d}..2i{hi_l:+d}], highpass x[2i{lo_h:+d}..2i{hi_h:+d}], "
              f"{FILTER_BANKS[name][5]} vanishing moments checked at {ninterior} details: {status}")
    check_pywt()
    if "Symlet5" in tables:
        check_symlet5_c4(tables["Symlet5"])
    for name in sorted(n for n in FLOAT32 if n in tables):
        check_float32(name, tables[name])
    for name in STATED_EXACT_TOL:
        if name in tables:
            check_stated_exactly(name, tables[name])
    check_mutations(tables)
    check_exact_products(tables)
    if FAILURES:
        print(f"{len(FAILURES)} failure(s)")
        return 1
    print("all lifting scheme checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
