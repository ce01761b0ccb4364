#!/usr/bin/python3
"""Compare the filter banks compiled into the library with PyWavelets.

scripts/test runs it beside the tests; by hand (it needs g++ and the Debian
package python3-pywt, both of which scripts/setup installs):

    /usr/bin/python3 scripts/check_filter_banks.py

It compiles a small program against src/ that prints the four arrays of every
wavelet exactly (17 significant digits, signed zeros kept), then

1. compares each bank with the PyWavelets wavelet of the same filters, under
   the convention noted in PEERS below, and prints the largest difference;
2. checks every entry of the banks with rational coefficients against the
   correctly rounded value of n*sqrt(2)/2^m, computed here with 60-digit
   decimal arithmetic (independent of any floating-point product).

Convention differences with PyWavelets:
- "direct": analysis_lowpass = dec_lo, analysis_highpass = dec_hi,
  synthesis_lowpass = rec_lo, synthesis_highpass = rec_hi.
- "reversed" (Symlet4, Symlet6): the library's bank is the time reversal of the
  PyWavelets one: analysis_lowpass = rec_lo, analysis_highpass = -rec_hi,
  synthesis_lowpass = dec_lo, synthesis_highpass = -dec_hi.
- PyWavelets does not keep the signs of zero entries that the library fixes
  (every zero of an analysis array is +0.0 here; the synthesis arrays carry
  the sign flips of the derivation rules), so zero signs are not compared.
- PyWavelets computes some irrational banks (sym, coif, bior4.4) to about
  1e-12 only, so those compare with a tolerance, not bit for bit.
- PyWavelets' bior4.4 is the irrational CDF 9/7 pair (the library's CDF9_7);
  the library's rational Bior4_2, Bior4_4, Bior4_6, Bior5_5 and Bior6_8 have
  no PyWavelets counterpart (its bior5.5 and bior6.8 are different,
  irrational filters) and are checked only by rule 2.
- CDF5_3 is PyWavelets' rbio2.2 ("reverse biorthogonal"), direct.
"""

import math
import os
import subprocess
import sys
import tempfile
from decimal import Decimal, getcontext

import pywt

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DUMPER = r"""
#include <cstdio>
#include <tuple>
#include "wavelets.hpp"
using namespace vorl;
template <class A> static void row(const A& a) {
    for (double v : a) std::printf(" %.17g", v);
    std::printf("\n");
}
int main() {
    std::apply([](auto... w) {
        ((std::printf("%s\n", name_of(decltype(w)::id).data()),
          row(FilterBank<decltype(w)>::analysis_lowpass), row(FilterBank<decltype(w)>::analysis_highpass),
          row(FilterBank<decltype(w)>::synthesis_lowpass), row(FilterBank<decltype(w)>::synthesis_highpass)),
         ...);
    }, WaveletTypes{});
}
"""

# library name -> (pywt name, convention, tolerance)
PEERS = {f"Daubechies{i}": (f"db{i}", "direct", 0.0) for i in range(1, 11)}
PEERS.update({
    "Symlet4": ("sym4", "reversed", 1e-11),
    "Symlet5": ("sym5", "direct", 1e-11),
    "Symlet6": ("sym6", "reversed", 1e-11),
    "Coiflet2": ("coif2", "direct", 1e-11),
    "Coiflet3": ("coif3", "direct", 1e-11),
    "CDF5_3": ("rbio2.2", "direct", 0.0),
    "CDF9_7": ("bior4.4", "direct", 1e-11),
})
for a, bs in ((1, (3, 5)), (2, (2, 4, 6, 8)), (3, (1, 3, 5, 7, 9))):
    for b in bs:
        PEERS[f"Bior{a}_{b}"] = (f"bior{a}.{b}", "direct", 0.0)

# Rational banks: (multiplier exponent m, numerators) of sqrt(2)*n/2^m for the
# two analysis arrays.
SPLINE = {1: (1, [1, 1]), 2: (2, [1, 2, 1]), 3: (3, [1, 3, 3, 1])}
RATIONAL = {
    "Bior1_3": ((4, [-1, 1, 8, 8, 1, -1]), 2),
    "Bior1_5": ((8, [3, -3, -22, 22, 128, 128, 22, -22, -3, 3]), 4),
    "Bior2_2": ((3, [0, -1, 2, 6, 2, -1]), 1),
    "Bior2_4": ((7, [0, 3, -6, -16, 38, 90, 38, -16, -6, 3]), 3),
    "Bior2_6": ((10, [0, -5, 10, 34, -78, -123, 324, 700, 324, -123, -78, 34, 10, -5]), 5),
    "Bior2_8": ((15, [0, 35, -70, -300, 670, 1228, -3126, -3796, 10718, 22050, 10718, -3796, -3126,
                      1228, 670, -300, -70, 35]), 7),
    "Bior3_1": ((2, [-1, 3, 3, -1]), 0),
    "Bior3_3": ((6, [3, -9, -7, 45, 45, -7, -9, 3]), 2),
    "Bior3_5": ((9, [-5, 15, 19, -97, -26, 350, 350, -26, -97, 19, 15, -5]), 4),
    "Bior3_7": ((14, [35, -105, -195, 865, 363, -3489, -307, 11025, 11025, -307, -3489, 363, 865,
                      -195, -105, 35]), 6),
    "Bior3_9": ((17, [-63, 189, 469, -1911, -1308, 9188, 1140, -29676, 190, 87318, 87318, 190,
                      -29676, 1140, 9188, -1308, -1911, 469, 189, -63]), 8),
}
RATIONAL_HIGH = {
    "Bior4_2": ((5, [0, 3, -12, 5, 40, 5, -12, 3]), (4, [0, 1, -4, 6, -4, 1, 0, 0])),
    "Bior4_4": ((8, [0, -5, 20, -1, -96, 70, 280, 70, -96, -1, 20, -5]),
                (4, [0, 0, 0, 1, -4, 6, -4, 1, 0, 0, 0, 0])),
    "Bior4_6": ((13, [0, 35, -140, -55, 920, -557, -2932, 2625, 8400, 2625, -2932, -557, 920, -55,
                      -140, 35]), (4, [0, 0, 0, 0, 0, 1, -4, 6, -4, 1, 0, 0, 0, 0, 0, 0])),
    "Bior5_5": ((12, [35, -175, 120, 800, -1357, -1575, 4200, 4200, -1575, -1357, 800, 120, -175,
                      35]), (5, [0, 0, 0, 0, -1, 5, -10, 10, -5, 1, 0, 0, 0, 0])),
    "Bior6_8": ((18, [0, 231, -1386, 1302, 8358, -19397, -15624, 83400, -9896, -210210, 84084,
                      420420, 84084, -210210, -9896, 83400, -15624, -19397, 8358, 1302, -1386, 231]),
                (6, [0, 0, 0, 0, 0, 0, 0, 1, -6, 15, -20, 15, -6, 1, 0, 0, 0, 0, 0, 0, 0, 0])),
    "CDF5_3": ((2, [0, 0, 1, 2, 1, 0]), (3, [1, 2, -6, 2, 1, 0])),
}


def dump_banks():
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "dump.cpp")
        exe = os.path.join(tmp, "dump")
        with open(src, "w") as f:
            f.write(DUMPER)
        subprocess.run(["g++", "-std=c++20", "-O1", "-I", os.path.join(ROOT, "src"), src, "-o", exe],
                       check=True)
        lines = subprocess.run([exe], check=True, capture_output=True, text=True).stdout.splitlines()
    banks = {}
    for k in range(0, len(lines), 5):
        banks[lines[k]] = [[float(v) for v in row.split()] for row in lines[k + 1:k + 5]]
    return banks


def exact_entry(m, n):
    getcontext().prec = 60
    return float(Decimal(2).sqrt() * n / (Decimal(2) ** m))


def peer_arrays(name, convention):
    w = pywt.Wavelet(name)
    if convention == "direct":
        return [w.dec_lo, w.dec_hi, w.rec_lo, w.rec_hi]
    return [w.rec_lo, [-v for v in w.rec_hi], w.dec_lo, [-v for v in w.dec_hi]]


def main():
    banks = dump_banks()
    assert len(banks) == 33, len(banks)
    failures = 0
    print("PyWavelets", pywt.__version__)
    for lib, (peer, convention, tol) in PEERS.items():
        ours = banks[lib]
        theirs = peer_arrays(peer, convention)
        worst = 0.0
        ok = True
        for a, b in zip(ours, theirs):
            if len(a) != len(b):
                ok = False
                continue
            for u, v in zip(a, b):
                worst = max(worst, abs(u - v))
        ok = ok and worst <= tol
        failures += not ok
        print(f"{lib:13s} vs {peer:8s} ({convention:8s}) max |diff| = {worst:.3g}  {'ok' if ok else 'MISMATCH'}")

    def check_rational(lib, arr_index, m, nums):
        nonlocal failures
        arr = banks[lib][arr_index]
        bad = [k for k, n in enumerate(nums)
               if not (arr[k] == exact_entry(m, n) and (n != 0 or math.copysign(1.0, arr[k]) > 0))]
        failures += bool(bad)
        return bad

    for lib, ((m, nums), start) in RATIONAL.items():
        a = int(lib[4])
        sm, snums = SPLINE[a]
        high = [0] * len(nums)
        for j, n in enumerate(snums):
            high[start + j] = n if (start + j) % 2 == 1 else -n
        bad = check_rational(lib, 0, m, nums) + check_rational(lib, 1, sm, high)
        print(f"{lib:13s} rational entries {'exact' if not bad else 'WRONG at ' + str(bad)}")
    for lib, ((m, nums), (hm, hnums)) in RATIONAL_HIGH.items():
        bad = check_rational(lib, 0, m, nums) + check_rational(lib, 1, hm, hnums)
        print(f"{lib:13s} rational entries {'exact' if not bad else 'WRONG at ' + str(bad)}")
    print("all banks agree" if failures == 0 else f"{failures} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
