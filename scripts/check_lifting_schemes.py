#!/usr/bin/python3
"""Checks the lifting scheme tables in src/lwt/*.hpp.

Run with /usr/bin/python3 (needs numpy; PyWavelets, if installed, is used as an
outside cross-check of the filter banks below). Exits non-zero on any mismatch.

The script parses every `template <> struct LiftingScheme<W>` in the table
headers (the predict({...})/update({...}) steps and the scale pair) and, for
each wavelet it has reference data for:

 1. literals: compares the parsed steps (kinds, offsets, tap order) and every
    literal, bit for bit, with a second, independent transcription of the
    schemes held below (catches a wrong digit anywhere, even in the last
    place, which no filter comparison can);
 2. structure: 1..MAX_TAPS taps per step, offsets strictly increasing,
    K_d the double nearest 1/K_s;
 3. equivalent filters: runs a plain float64 reference lifting (periodic band
    extension, written here independently of the C++ engine) on unit impulses
    and reads off the analysis filters of the scaling and detail outputs, then
    compares them
      (a) with the equivalent filters that the scheme's documentation states
          (EQUIVALENT below), and
      (b) with the wavelet's convolution filter bank (FILTER_BANKS below,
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
    (FLOAT32 below), each is the float32 nearest to its double literal;
 8. where the documentation bounds the exactly multiplied-out scheme against
    its stated filters (Daubechies4, Daubechies5), that bound in exact
    arithmetic.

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
    pywt 'sym4' is this Symlet4 time-reversed (see PYWT_REVERSED). Bior4_2,
    Bior4_4, Bior4_6, Bior5_5 and Bior6_8 have no PyWavelets counterpart.
"""

import contextlib
import io
import math
import re
import sys
from decimal import Decimal, getcontext
from fractions import Fraction
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parent.parent
TABLE_DIR = ROOT / "src" / "lwt"
MAX_TAPS = 9

FAILURES = []
QUIET = [False]  # set while the mutation check runs the checks on altered tables


def fail(msg):
    FAILURES.append(msg)
    if not QUIET[0]:
        print("FAIL:", msg)


# ---------------------------------------------------------------------------
# Parsing the C++ tables
# ---------------------------------------------------------------------------

NUM = r"[-+]?(?:\d+\.\d*|\.\d+|\d+)(?:[eE][-+]?\d+)?"


def strip_comments(text):
    return re.sub(r"//[^\n]*", "", text)


def parse_tables():
    """Returns {wavelet: {'steps': [(kind, [(o, 'literal'), ...])], 'scale': ('K_s', 'K_d'), 'file': name}}."""
    tables = {}
    for path in sorted(TABLE_DIR.glob("*.hpp")):
        text = strip_comments(path.read_text())
        for m in re.finditer(r"template\s*<>\s*struct\s+LiftingScheme<(\w+)>\s*\{(.*?)\n\};", text, re.S):
            name, body = m.group(1), m.group(2)
            if name in tables:
                fail(f"{name}: scheme defined twice ({tables[name]['file']} and {path.name})")
                continue
            arr = re.search(r"steps\s*=\s*std::to_array<LiftingStep>\(\{(.*)\}\);", body, re.S)
            scale = re.search(r"LiftingScale\s+scale\s*\{\s*(" + NUM + r")\s*,\s*(" + NUM + r")\s*\}", body)
            if not arr or not scale:
                fail(f"{name}: cannot parse the steps or the scale pair in {path.name}")
                continue
            steps = []
            rest = arr.group(1)
            for sm in re.finditer(r"(predict|update)\(\{((?:\s*\{[^{}]*\}\s*,?)*)\s*\}\)", rest):
                taps = [(int(o), c) for o, c in re.findall(r"\{\s*([-+]?\d+)\s*,\s*(" + NUM + r")\s*\}", sm.group(2))]
                steps.append((sm.group(1), taps))
            # Anything left over that looks like a step or a tap means the parser missed it.
            leftover = re.sub(r"(predict|update)\(\{((?:\s*\{[^{}]*\}\s*,?)*)\s*\}\)", "", rest)
            if re.search(r"[{}()]|predict|update", leftover):
                fail(f"{name}: unparsed text in the step list: {leftover.strip()!r}")
            tables[name] = {"steps": steps, "scale": (scale.group(1), scale.group(2)), "file": path.name}
    return tables


# ---------------------------------------------------------------------------
# Reference data 1: the schemes, transcribed a second time (literal strings)
# ---------------------------------------------------------------------------

P, U = "predict", "update"

SCHEMES = {
    "CDF5_3": ([(U, [(-1, "0.5"), (0, "0.5")]),
                (P, [(0, "-0.25"), (1, "-0.25")])],
               ("0.7071067811865476", "1.414213562373095")),
    "Bior2_2": ([(P, [(0, "-0.5"), (1, "-0.5")]),
                 (U, [(-1, "0.25"), (0, "0.25")])],
                ("1.4142135623730951", "0.7071067811865475")),
    "CDF9_7": ([(P, [(0, "-1.5861343420599237"), (1, "-1.5861343420599237")]),
                (U, [(-1, "-0.052980118572961414"), (0, "-0.052980118572961414")]),
                (P, [(0, "0.8829110755309333"), (1, "0.8829110755309333")]),
                (U, [(-1, "0.44350685204397117"), (0, "0.44350685204397117")])],
               ("1.1496043988602411", "0.8698644516247813")),
    "Daubechies1": ([(P, [(0, "-1.0")]),
                     (U, [(0, "0.5")])],
                    ("1.4142135623730951", "0.7071067811865475")),
    "Daubechies2": ([(P, [(0, "-1.7320508075688772")]),
                     (U, [(0, "0.4330127018922193"), (1, "-0.06698729810778067")]),
                     (P, [(-1, "1.0")])],
                    ("1.9318516525781366", "0.5176380902050415")),
    "Daubechies3": ([(U, [(0, "2.425497243911958")]),
                     (P, [(-1, "0.07933945618515757"), (0, "-0.35238765767485547")]),
                     (U, [(1, "-2.895347454145099"), (2, "0.5614149091535053")]),
                     (P, [(-2, "-0.019750529242293004")])],
                    ("0.4318799915172828", "2.3154580430707044")),
    "Symlet4": ([(P, [(0, "-0.3911469419689111")]),
                 (U, [(0, "0.3392439918648426"), (1, "0.12439028293386833")]),
                 (P, [(-1, "-4.501012887716604"), (0, "-0.8991460629763234")]),
                 (U, [(1, "0.230468835791148"), (2, "-0.12315772483558327")]),
                 (P, [(-3, "2.327408075468084"), (-2, "8.119669321067839")])],
                ("2.3393164093471213", "0.42747530689065255")),
    # The offset -2 tap of step 4 is not a given literal: it is refitted below
    # (check 5) and only its presence and position are checked here.
    "Symlet5": ([(U, [(0, "-1.079991845522442")]),
                 (P, [(-1, "1.8838664546416983"), (0, "0.49852318422863146")]),
                 (U, [(1, "-0.5007584249305262"), (2, "-0.14805169759095882")]),
                 (P, [(-2, None), (-1, "0.9301108820565109")]),
                 (U, [(2, "-0.3908449448140854"), (3, "1.9507395370596643")]),
                 (P, [(-4, "-0.06797369226772444"), (-3, "-0.5126260994880397")])],
                ("-0.22043274055001796", "-4.536531177287124")),
    "Coiflet2": ([(P, [(0, "-0.3952094886200825")]),
                  (U, [(-1, "-0.486553126281547"), (0, "0.3418203790664599")]),
                  (P, [(0, "0.10235638480685384"), (1, "0.4940618205495065")]),
                  (U, [(-1, "1.4797286989698764"), (0, "-0.13092196383207655")]),
                  (P, [(0, "-0.05251134278161462"), (1, "-0.4287159896385271")]),
                  (U, [(0, "0.4831467349857985"), (1, "-0.1316703880347501")]),
                  (P, [(-1, "0.014654934661776989")])],
                 ("0.5773168514813308", "1.732151066496866")),
    "Bior1_3": ([(P, [(0, "-1.0")]),
                 (U, [(-1, "0.0625"), (0, "0.5"), (1, "-0.0625")])],
                ("1.4142135623730951", "0.7071067811865475")),
    "Bior3_1": ([(P, [(1, "-0.3333333333333333")]),
                 (U, [(-1, "-0.375"), (0, "1.125")]),
                 (P, [(0, "-0.4444444444444444")])],
                ("0.9428090415820634", "1.0606601717798212")),
    "Bior1_5": ([(P, [(0, "-1.0")]),
                 (U, [(-2, "-0.01171875"), (-1, "0.0859375"), (0, "0.5"), (1, "-0.0859375"), (2, "0.01171875")])],
                ("1.4142135623730951", "0.7071067811865475")),
    "Bior4_2": ([(U, [(-1, "-0.25"), (0, "-0.25")]),
                 (P, [(0, "-1.0"), (1, "-1.0")]),
                 (U, [(-1, "0.1875"), (0, "0.1875")])],
                ("2.8284271247461903", "0.35355339059327373")),
    "Bior4_4": ([(U, [(-1, "-0.25"), (0, "-0.25")]),
                 (P, [(0, "-1.0"), (1, "-1.0")]),
                 (U, [(-2, "-0.0390625"), (-1, "0.2265625"), (0, "0.2265625"), (1, "-0.0390625")])],
                ("2.8284271247461903", "0.35355339059327373")),
    "Bior4_6": ([(U, [(-1, "-0.25"), (0, "-0.25")]),
                 (P, [(0, "-1.0"), (1, "-1.0")]),
                 (U, [(-3, "0.008544921875"), (-2, "-0.064697265625"), (-1, "0.24365234375"),
                      (0, "0.24365234375"), (1, "-0.064697265625"), (2, "0.008544921875")])],
                ("2.8284271247461903", "0.35355339059327373")),
    "Bior5_5": ([(P, [(0, "-0.2")]),
                 (U, [(-1, "-0.625"), (0, "-0.20833333333333334")]),
                 (P, [(0, "-1.5"), (1, "-0.9")]),
                 (U, [(-2, "-0.015190972222222222"), (-1, "0.0998263888888889"), (0, "0.3333333333333333"),
                      (1, "-0.0998263888888889"), (2, "0.015190972222222222")])],
                ("4.242640687119285", "0.23570226039551587")),
    # Step 2 is -9/16, the value the filter bank fixes; the two ...874 literals
    # of step 4 are copied as they stand, not as the nearby dyadic fractions.
    "Bior6_8": ([(P, [(0, "-0.16666666666666666"), (1, "-0.16666666666666666")]),
                 (U, [(-1, "-0.5625"), (0, "-0.5625")]),
                 (P, [(0, "-1.3333333333333333"), (1, "-1.3333333333333333")]),
                 (U, [(-4, "-0.00176239013671874"), (-3, "0.01650238037109375"), (-2, "-0.07311248779296874"),
                      (-1, "0.21462249755859375"), (0, "0.21462249755859375"), (1, "-0.07311248779296874"),
                      (2, "0.01650238037109375"), (3, "-0.00176239013671874")])],
                ("5.656854249492381", "0.17677669529663687")),
    "Symlet6": ([(P, [(0, "-0.2266091476054093")]),
                 (U, [(0, "0.2155407618211087"), (1, "0.7140092249163419")]),
                 (P, [(-1, "-1.9654129666303928"), (0, "0.05987991718415274")]),
                 (U, [(1, "0.6846326880139335"), (2, "0.30766475890959816")]),
                 (P, [(-2, "-2.363736962679908"), (-1, "0.9571249497625021")]),
                 (U, [(2, "0.37446089336163557"), (3, "1.5187695056674533")]),
                 (P, [(-5, "0.084278923571949"), (-4, "0.16233894967124843"), (-3, "-0.6584277576474846")])],
                ("-0.40795359666816766", "-2.451259182826637")),
    "Coiflet3": ([(U, [(0, "0.4874353823445087")]),
                  (P, [(0, "-0.39385749847296053"), (1, "-0.7220452119626274")]),
                  (U, [(-2, "0.17689518041743868"), (-1, "0.6149014197510215")]),
                  (P, [(1, "-0.17589428984415206"), (2, "-0.3504270760841098")]),
                  (U, [(-2, "-0.31829376863961284"), (-1, "0.0931087791943464")]),
                  (P, [(1, "0.5236560117292454"), (2, "0.5117371997954115")]),
                  (U, [(-1, "-0.323226117080884"), (0, "0.08588053174704585")]),
                  (P, [(-1, "0.09155710935296475"), (0, "-0.1651074699139148")]),
                  (U, [(1, "-0.04809562805415971"), (2, "0.006595992239117418")]),
                  (P, [(-2, "-0.012610930110897516")])],
                 ("1.1758656778920007", "0.8504372725571182")),
    # Daubechies4 typed from its adjoint_forward table (transposed steps 5 to 1
    # turned back), Daubechies5 from its inverse table (coefficients negated
    # back), Daubechies6 and Daubechies7 from their one-line summaries.
    "Daubechies4": ([(P, [(0, "-3.102931485830326")]),
                     (U, [(0, "0.29195312600347534"), (1, "-0.07630008657308227")]),
                     (P, [(-2, "-1.662528352909184"), (-1, "5.199491573072546")]),
                     (U, [(2, "0.03789274812795148"), (3, "-0.0067223726330793735")]),
                     (P, [(-3, "0.3141064933959557")])],
                    ("2.613118369777005", "0.3826845395011083")),
    "Daubechies5": ([(U, [(0, "3.771519211689269")]),
                     (P, [(-1, "0.06988429233413834"), (0, "-0.24772929136032967")]),
                     (U, [(1, "-7.597579735405754"), (2, "3.033689791353892")]),
                     (P, [(-3, "0.015799323812245237"), (-2, "-0.05039635261151477")]),
                     (U, [(3, "-1.103146328263131"), (4, "0.17257255562594587")]),
                     (P, [(-4, "-0.00251434382820781")])],
                    ("0.3473890401932267", "2.8786170094594072")),
    "Daubechies6": ([(P, [(0, "-4.434468298690675")]),
                     (U, [(0, "0.2145934500030082"), (1, "-0.06331319254609402")]),
                     (P, [(-2, "-4.493113168871018"), (-1, "9.97001561279872")]),
                     (U, [(2, "0.05741393684832996"), (3, "-0.023663493662426694")]),
                     (P, [(-4, "-0.6787843461533779"), (-3, "2.3564970219748287")]),
                     (U, [(4, "0.007183563115833469"), (5, "-0.000991165530519446")]),
                     (P, [(-5, "0.09410667404199763")])],
                    ("3.121464721105672", "0.32036242256352787")),
    "Daubechies7": ([(U, [(0, "5.093498484303615")]),
                     (P, [(-1, "0.05739872598094723"), (0, "-0.18904209207199213")]),
                     (U, [(1, "-12.28544499673431"), (2, "5.959208762478029")]),
                     (P, [(-3, "0.02913548321206041"), (-2, "-0.060427863131742136")]),
                     (U, [(3, "-3.9707106674995045"), (4, "1.5604402599632547")]),
                     (P, [(-5, "0.003306573301142932"), (-4, "-0.012691377389927726")]),
                     (U, [(5, "-0.414198450444717"), (6, "0.050815883643338285")]),
                     (P, [(-6, "-0.0004062144887675455")])],
                    ("0.2990107075852974", "3.3443618393322407")),
    "Bior2_4": ([(P, [(0, "-0.5"), (1, "-0.5")]),
                 (U, [(-2, "-0.046875"), (-1, "0.296875"), (0, "0.296875"), (1, "-0.046875")])],
                ("1.4142135623730951", "0.7071067811865475")),
    "Bior2_6": ([(P, [(0, "-0.5"), (1, "-0.5")]),
                 (U, [(-3, "0.009765625"), (-2, "-0.076171875"), (-1, "0.31640625"), (0, "0.31640625"),
                      (1, "-0.076171875"), (2, "0.009765625")])],
                ("1.4142135623730951", "0.7071067811865475")),
    "Bior2_8": ([(P, [(0, "-0.5"), (1, "-0.5")]),
                 (U, [(-4, "-0.00213623046875"), (-3, "0.02044677734375"), (-2, "-0.09539794921875"),
                      (-1, "0.32708740234375"), (0, "0.32708740234375"), (1, "-0.09539794921875"),
                      (2, "0.02044677734375"), (3, "-0.00213623046875")])],
                ("1.4142135623730951", "0.7071067811865475")),
}

# The schemes this check exists for; each must be present in the headers.
REQUIRED = ["CDF9_7", "Daubechies1", "Daubechies2", "Daubechies3", "Symlet4", "Symlet5",
            "Coiflet2", "Bior1_3", "Bior3_1", "Bior1_5", "CDF5_3", "Bior2_2",
            "Bior4_2", "Bior4_4", "Bior4_6", "Bior5_5", "Bior6_8"]
REQUIRED += ["Symlet6", "Coiflet3"]
REQUIRED += ["Daubechies4", "Daubechies5", "Daubechies6", "Daubechies7"]
REQUIRED += ["Bior2_4", "Bior2_6", "Bior2_8"]

# ---------------------------------------------------------------------------
# Reference data 2: equivalent filters as the schemes' documentation states
# them. Each entry: (factor, first offset m, coefficients of x[2i+m], ...);
# factor 'Ks'/'Kd' multiplies the list by the scheme's scale factor.
# Filters stated only as "the filter bank's" (Symlet5, Coiflet2, Daubechies6,
# Daubechies7, Bior6_8) or not at all (Bior2_4) are covered by check (b).
# ---------------------------------------------------------------------------

def _sym(half, centre_last=True):
    """Mirror a half filter listed from the outside in to its centre tap."""
    return half + half[-2::-1] if centre_last else half + half[::-1]


# Bior2_8's lowpass in units of 1/32768, x[2i-8..2i+8] (times sqrt2 it is
# the filter bank's lowpass after its leading zero).
_b28 = [35, -70, -300, 670, 1228, -3126, -3796, 10718, 22050, 10718, -3796, -3126, 1228, 670, -300, -70, 35]
_d3h = [0.33267055295, 0.806891509311, 0.459877502118, -0.13501102001, -0.085441273882, 0.0352262918857]


def _daub(lo, tol):
    """Stated as s[i] = sum_k lo[k] x[2i+w-1-k] and d[i] = -sum_k hi[k] x[2i+1-k]
    with hi[k] = (-1)^(k+1) lo[w-1-k], lo the analysis lowpass of width w."""
    w = len(lo)
    hi = [(-1) ** (k + 1) * lo[w - 1 - k] for k in range(w)]
    return ((1.0, 0, lo[::-1]), (1.0, 2 - w, [-hi[1 - m] for m in range(2 - w, 2)]), tol)

_D5H = [0.16010239797419293, 0.6038292697971896, 0.7243085284377729, 0.13842814590132074, -0.24229488706638203,
        -0.032244869584638375, 0.07757149384004572, -0.006241490212798274, -0.012580751999081999,
        0.0033357252854737712]

# The tolerances above allow for the float64 evaluation of the reference
# lifting; where the documentation bounds the exactly multiplied-out scheme,
# that bound is checked in exact arithmetic too (check_stated_exactly).
STATED_EXACT_TOL = {"Daubechies4": 4.2e-16, "Daubechies5": 2e-16}

EQUIVALENT = {
    # name: (low, high, tolerance)
    "CDF5_3": (("Ks", -1, [0.5, 1.0, 0.5]),
               ("Kd", -1, [-0.125, -0.25, 0.75, -0.25, -0.125]), 1e-15),
    "Bior2_2": (("Ks", -2, [-0.125, 0.25, 0.75, 0.25, -0.125]),
                ("Kd", 0, [-0.5, 1.0, -0.5]), 1e-15),
    "CDF9_7": ((1.0, -4, _sym([0.03782845550699546, -0.02384946501938, -0.1106244044184234,
                               0.37740285561265374, 0.8526986790094034])),
               (1.0, -2, _sym([0.06453888262893843, -0.04068941760955844, -0.4180922732222122,
                               0.7884856164056644])), 2e-15),
    "Daubechies1": ((1.0, 0, [0.7071067811865476, 0.7071067811865476]),
                    (1.0, 0, [-0.7071067811865475, 0.7071067811865475]), 1e-16),
    "Daubechies2": ((1.0, 0, [0.48296291314453416, 0.8365163037378079, 0.2241438680420134, -0.12940952255126037]),
                    (1.0, -2, [0.12940952255126037, 0.2241438680420134, -0.8365163037378079, 0.48296291314453416]),
                    1e-15),
    # Stated to twelve significant digits.
    "Daubechies3": ((1.0, 0, _d3h),
                    (1.0, -4, [-_d3h[5], _d3h[4], -_d3h[3], _d3h[2], -_d3h[1], _d3h[0]]), 1e-11),
    "Symlet4": ((1.0, 0, [-0.07576571478950221, -0.029635527646002493, 0.497618667632775, 0.8037387518051321,
                          0.29785779560530606, -0.09921954357663353, -0.012603967262031304, 0.032223100604051466]),
                (1.0, -6, [-0.032223100604051466, -0.012603967262031304, 0.09921954357663353, 0.29785779560530606,
                           -0.8037387518051321, 0.497618667632775, 0.029635527646002493, -0.07576571478950221]),
                1e-15),
    "Bior1_3": (("Ks", -2, [-0.0625, 0.0625, 0.5, 0.5, 0.0625, -0.0625]),
                ("Kd", 0, [-1.0, 1.0]), 1e-15),
    # Exact with the predicts read as -1/3 and -4/9; the literals differ from
    # those by less than an ulp.
    "Bior3_1": (("Ks", -1, [-0.375, 1.125, 1.125, -0.375]),
                ("Kd", -1, [1 / 6, -1 / 2, 1 / 2, -1 / 6]), 1e-15),
    "Daubechies4": _daub([-0.010597401785069032, 0.0328830116668852, 0.030841381835560764, -0.18703481171909309,
                          -0.027983769416859854, 0.6308807679298589, 0.7148465705529157, 0.2303778133088965],
                         6e-16),
    # Stated as s[k] = sum_n h[n] x[2k+n] and d[k] = sum_n (-1)^(n+1) h[9-n] x[2k-8+n].
    "Daubechies5": ((1.0, 0, _D5H), (1.0, -8, [(-1) ** (n + 1) * _D5H[9 - n] for n in range(10)]), 4e-16),
    "Bior1_5": (("Ks", -4, [3 / 256, -3 / 256, -11 / 128, 11 / 128, 1 / 2, 1 / 2, 11 / 128, -11 / 128,
                            -3 / 256, 3 / 256]),
                ("Kd", 0, [-1.0, 1.0]), 1e-15),
    "Bior4_2": (("Ks", -3, [3 / 64, -3 / 16, 5 / 64, 5 / 8, 5 / 64, -3 / 16, 3 / 64]),
                ("Kd", -1, [1 / 4, -1, 3 / 2, -1, 1 / 4]), 1e-15),
    "Bior4_4": (("Ks", -5, [-5 / 512, 5 / 128, -1 / 512, -3 / 16, 35 / 256, 35 / 64, 35 / 256, -3 / 16,
                            -1 / 512, 5 / 128, -5 / 512]),
                ("Kd", -1, [1 / 4, -1, 3 / 2, -1, 1 / 4]), 1e-15),
    "Bior4_6": (("Ks", -7, [v / 16384 for v in _sym([35, -140, -55, 920, -557, -2932, 2625, 8400])]),
                ("Kd", -1, [1 / 4, -1, 3 / 2, -1, 1 / 4]), 1e-15),
    # Stated as the lowpass L on x[2i-6..2i+7] and the nonzero highpass taps
    # H[4..9] on x[2i-2..2i+3].
    "Bior5_5": ((1.0, -6, [0.012084344405043537, -0.060421722025217686, 0.04143203796014927, 0.27621358640099514,
                           -0.468527295932688, -0.5437954982269592, 1.4501213286052244, 1.4501213286052244,
                           -0.5437954982269592, -0.468527295932688, 0.27621358640099514, 0.04143203796014927,
                           -0.060421722025217686, 0.012084344405043537]),
                (1.0, -2, [-0.04419417382415922, 0.2209708691207961, -0.4419417382415922, 0.4419417382415922,
                           -0.2209708691207961, 0.04419417382415922]), 2.4e-16 * 2),
    # Bior6_8: stated only as the filter bank (lowpass as stored, highpass
    # negated); covered by check (b).
    "Bior2_6": (("Ks", -6, [-5 / 1024, 5 / 512, 17 / 512, -39 / 512, -123 / 1024, 81 / 256, 175 / 256, 81 / 256,
                            -123 / 1024, -39 / 512, 17 / 512, 5 / 512, -5 / 1024]),
                ("Kd", 0, [-0.5, 1.0, -0.5]), 1e-15),
    "Bior2_8": (("Ks", -8, [h / 32768 for h in _b28]), ("Kd", 0, [-0.5, 1.0, -0.5]), 1e-15),
}

# ---------------------------------------------------------------------------
# Reference data 3: the convolution filter banks (analysis arrays, tap 0
# first), with the offsets (o_a, o_d), the detail sign, the pywt name and the
# order (vanishing moments of the analysis highpass).
# ---------------------------------------------------------------------------

getcontext().prec = 60
_SQRT2 = Decimal(2).sqrt()


def dyadic(nums, denom):
    """n*sqrt(2)/denom rounded once to the nearest double, for each n."""
    return [float(Decimal(n) * _SQRT2 / Decimal(denom)) if n else 0.0 for n in nums]


def orthogonal(lp):
    w = len(lp)
    return lp, [(-1) ** (k + 1) * lp[w - 1 - k] for k in range(w)]


FILTER_BANKS = {
    # name: (lp, hp, o_a, o_d, sign, order, pywt name)
    "Daubechies1": (*orthogonal([0.7071067811865476, 0.7071067811865476]), 1, 1, -1, 1, "db1"),
    "Daubechies2": (*orthogonal([-0.12940952255126037, 0.2241438680420134, 0.8365163037378079,
                                 0.48296291314453416]), 3, 1, -1, 2, "db2"),
    "Daubechies3": (*orthogonal([0.03522629188570953, -0.08544127388202666, -0.13501102001025458,
                                 0.45987750211849154, 0.8068915093110925, 0.33267055295008263]), 5, 1, -1, 3, "db3"),
    "Symlet4": (*orthogonal([0.032223100604051466, -0.012603967262031304, -0.09921954357663353,
                             0.29785779560530606, 0.8037387518051321, 0.497618667632775,
                             -0.029635527646002493, -0.07576571478950221]), 7, 1, -1, 4, "sym4"),
    "Symlet5": (*orthogonal([0.027333068344998768, 0.02951949092570626, -0.039134249302313844,
                             0.19939753397685558, 0.7234076904040407, 0.633978963456792, 0.01660210576451085,
                             -0.17532808990805623, -0.021101834024689042, 0.019538882735249827]),
                9, 1, -1, 5, "sym5"),
    "Coiflet2": (*orthogonal([-0.000720549445520347, -0.001823208870911032, 0.005611434819368834,
                              0.02368017194684777, -0.059434418646431085, -0.07648859907828076,
                              0.41700518442323903, 0.8127236354494135, 0.38611006682276283,
                              -0.0673725547237256, -0.04146493678687178, 0.01638733646320364]),
                 7, 5, -1, 4, "coif2"),
    # Symlet6 as its scheme documentation states the lowpass (window
    # x[2i..2i+11] for the scaling output, x[2i-10..2i+1] for the detail).
    "Symlet6": (*orthogonal([-0.00780070832503238, 0.0017677118642540077, 0.04472490177078139,
                             -0.02106029251237085, -0.07263752278637658, 0.3379294217281658, 0.787641141028651,
                             0.49105594192797375, -0.04831174258569806, -0.11799011114852002,
                             0.0034907120842221626, 0.015404109327044824]), 11, 1, -1, 6, "sym6"),
    # Coiflet3: windows x[2i-6..2i+11] and x[2i-10..2i+7].
    "Coiflet3": (*orthogonal([-3.4599773197272774e-05, -7.0983302506379e-05, 0.0004662169598204029,
                              0.0011175187708306303, -0.002574517688136797, -0.009007976136730624,
                              0.015880544863669452, 0.03455502757329773, -0.08230192710629981,
                              -0.07179982161915484, 0.42848347637737, 0.7937772226260872, 0.4051769024091182,
                              -0.06112339000297254, -0.06577191128146936, 0.023452696142077165,
                              0.0077825964256727454, -0.0037935128643808015]), 11, 7, -1, 6, "coif3"),
    "Daubechies4": (*orthogonal([-0.010597401785069032, 0.0328830116668852, 0.030841381835560764,
                                 -0.18703481171909309, -0.027983769416859854, 0.6308807679298589,
                                 0.7148465705529157, 0.2303778133088965]), 7, 1, -1, 4, "db4"),
    "Daubechies5": (*orthogonal([0.0033357252854737712, -0.012580751999081999, -0.006241490212798274,
                                 0.07757149384004572, -0.032244869584638375, -0.24229488706638203,
                                 0.13842814590132074, 0.7243085284377729, 0.6038292697971896,
                                 0.16010239797419293]), 9, 1, -1, 5, "db5"),
    "Daubechies6": (*orthogonal([-0.0010773010853084796, 0.004777257510945511, 0.0005538422011614961,
                                 -0.03158203931748603, 0.027522865530305727, 0.09750160558732304,
                                 -0.12976686756726194, -0.22626469396543983, 0.31525035170919763,
                                 0.7511339080210954, 0.49462389039845306, 0.11154074335010947]),
                    11, 1, -1, 6, "db6"),
    "Daubechies7": (*orthogonal([0.00035371379997452024, -0.0018016407040474908, 0.0004295779729213665,
                                 0.01255099855609984, -0.01657454163066688, -0.03802993693501441,
                                 0.08061260915108308, 0.07130921926683026, -0.22403618499387498,
                                 -0.14390600392856498, 0.4697822874051931, 0.7291320908462351,
                                 0.3965393194819173, 0.07785205408500918]), 13, 1, -1, 7, "db7"),
    "CDF9_7": ([0.0, 0.03782845550699546, -0.02384946501938, -0.1106244044184234, 0.37740285561265374,
                0.8526986790094034, 0.37740285561265374, -0.1106244044184234, -0.02384946501938,
                0.03782845550699546],
               [0.0, -0.06453888262893843, 0.04068941760955844, 0.4180922732222122, -0.7884856164056644,
                0.4180922732222122, 0.04068941760955844, -0.06453888262893843, 0.0, 0.0],
               5, 5, -1, 4, "bior4.4"),
    "CDF5_3": (dyadic([0, 0, 1, 2, 1, 0], 4), dyadic([1, 2, -6, 2, 1, 0], 8), 3, 3, -1, 2, "cdf5.3"),
    "Bior2_2": (dyadic([0, -1, 2, 6, 2, -1], 8), dyadic([0, 2, -4, 2, 0, 0], 8), 3, 3, -1, 2, "bior2.2"),
    "Bior1_3": (dyadic([-1, 1, 8, 8, 1, -1], 16), dyadic([0, 0, -8, 8, 0, 0], 16), 3, 3, -1, 1, "bior1.3"),
    "Bior1_5": (dyadic([3, -3, -22, 22, 128, 128, 22, -22, -3, 3], 256),
                dyadic([0, 0, 0, 0, -128, 128, 0, 0, 0, 0], 256), 5, 5, -1, 1, "bior1.5"),
    "Bior3_1": (dyadic([-1, 3, 3, -1], 4), dyadic([-1, 3, -3, 1], 8), 2, 2, +1, 3, "bior3.1"),
    # The spline families below are not PyWavelets' bior4.x/5.5/6.8 (pyname
    # None: no outside cross-check). Their highpass has the lifting sign for
    # Bior4_x and the opposite sign for Bior5_5 and Bior6_8.
    "Bior4_2": (dyadic([0, 3, -12, 5, 40, 5, -12, 3], 32), dyadic([0, 1, -4, 6, -4, 1, 0, 0], 16),
                4, 4, +1, 4, None),
    "Bior4_4": (dyadic([0, -5, 20, -1, -96, 70, 280, 70, -96, -1, 20, -5], 256),
                dyadic([0, 0, 0, 1, -4, 6, -4, 1, 0, 0, 0, 0], 16), 6, 6, +1, 4, None),
    "Bior4_6": (dyadic([0, 35, -140, -55, 920, -557, -2932, 2625, 8400, 2625, -2932, -557, 920, -55, -140, 35],
                       8192),
                dyadic([0, 0, 0, 0, 0, 1, -4, 6, -4, 1, 0, 0, 0, 0, 0, 0], 16), 8, 8, +1, 4, None),
    "Bior5_5": (dyadic([35, -175, 120, 800, -1357, -1575, 4200, 4200, -1575, -1357, 800, 120, -175, 35], 4096),
                dyadic([0, 0, 0, 0, -1, 5, -10, 10, -5, 1, 0, 0, 0, 0], 32), 7, 7, -1, 5, None),
    "Bior6_8": (dyadic([0, 231, -1386, 1302, 8358, -19397, -15624, 83400, -9896, -210210, 84084, 420420,
                        84084, -210210, -9896, 83400, -15624, -19397, 8358, 1302, -1386, 231], 262144),
                dyadic([0, 0, 0, 0, 0, 0, 0, 1, -6, 15, -20, 15, -6, 1, 0, 0, 0, 0, 0, 0, 0, 0], 64),
                11, 11, -1, 6, None),
    "Bior2_4": (dyadic([0, 3, -6, -16, 38, 90, 38, -16, -6, 3], 128), dyadic([0, 0, 0, 32, -64, 32, 0, 0, 0, 0], 128),
                5, 5, -1, 2, "bior2.4"),
    "Bior2_6": (dyadic([0, -5, 10, 34, -78, -123, 324, 700, 324, -123, -78, 34, 10, -5], 1024),
                dyadic([0, 0, 0, 0, 0, 256, -512, 256, 0, 0, 0, 0, 0, 0], 1024), 7, 7, -1, 2, "bior2.6"),
    "Bior2_8": (dyadic([0] + _b28, 32768), dyadic([0] * 7 + [8192, -16384, 8192] + [0] * 8, 32768),
                9, 9, -1, 2, "bior2.8"),
}

# Daubechies8, Daubechies9, Daubechies10: the schemes typed a second time, and
# the filter banks (analysis lowpass as published, tap 0 first). Their
# equivalent filters are stated as the filter bank's (check (b)); the bounds
# the schemes' documentation gives for the exactly multiplied-out filters are
# checked by check_exact_products.
SCHEMES.update({
    "Daubechies8": ([(P, [(0, "-5.7496416120242895")]),
                     (U, [(0, "0.16881724371813134"), (1, "-0.05226920177095057")]),
                     (P, [(-2, "-7.402106830181955"), (-1, "14.542820993595635")]),
                     (U, [(2, "0.06090925651315267"), (3, "-0.032402073979999425")]),
                     (P, [(-4, "-2.755698780114625"), (-3, "5.818716489606169")]),
                     (U, [(4, "0.017974105361684707"), (5, "-0.006558218838834172")]),
                     (P, [(-6, "-0.24728650822838233"), (-5, "1.0505818362730504")]),
                     (U, [(6, "0.001553789414351813"), (7, "-0.00017109570639705225")]),
                     (P, [(-7, "0.02724032297212601")])],
                    ("3.5521621249988424", "0.28151868209008785")),
    "Daubechies9": ([(U, [(0, "6.403566670295305")]),
                     (P, [(-1, "0.04786204575761497"), (0, "-0.15244530713811316")]),
                     (U, [(1, "-16.74952897738888"), (2, "8.813747556220852")]),
                     (P, [(-3, "0.034034770791600964"), (-2, "-0.059920890003380606")]),
                     (U, [(3, "-7.794655968584667"), (4, "4.1655685616897316")]),
                     (P, [(-5, "0.01010588074092833"), (-4, "-0.0224419008121378")]),
                     (U, [(5, "-2.0268651728832596"), (6, "0.6803854048209894")]),
                     (P, [(-7, "0.0007376145555678709"), (-6, "-0.003455176759423576")]),
                     (U, [(7, "-0.14557598070728742"), (8, "0.014516049365916302")]),
                     (P, [(-8, "-7.355875380102438e-05")])],
                    ("0.2668064753941648", "3.7480349700008464")),
    "Daubechies10": ([(P, [(0, "-7.055732716417224")]),
                      (U, [(0, "0.1389378752738825"), (1, "-0.04407238554739132")]),
                      (P, [(-2, "-10.19440193244911"), (-1, "18.914132749085173")]),
                      (U, [(2, "0.058140088646310865"), (3, "-0.03456929077752746")]),
                      (P, [(-4, "-5.701387112469237"), (-3, "9.826670618490892")]),
                      (U, [(4, "0.02589156679055362"), (5, "-0.013421460188166683")]),
                      (P, [(-6, "-1.3980942189290029"), (-5, "3.3130921707783862")]),
                      (U, [(6, "0.005878582986396915"), (7, "-0.0018124237971251893")]),
                      (P, [(-8, "-0.08455082915683826"), (-7, "0.43427588308124526")]),
                      (U, [(8, "0.00035313512038414176"), (9, "-3.214121090482601e-05")]),
                      (P, [(-9, "0.007695769540244047")])],
                     ("3.9336655098798", "0.2542158191865573")),
})
REQUIRED += ["Daubechies8", "Daubechies9", "Daubechies10"]
FILTER_BANKS.update({
    "Daubechies8": (*orthogonal([-0.00011747678412476953, 0.0006754494064505693, -0.00039174037337694705,
                                 -0.004870352993451574, 0.008746094047405777, 0.013981027917398282,
                                 -0.044088253930794755, -0.017369301001807547, 0.12874742662047847,
                                 0.0004724845739132828, -0.2840155429615469, -0.015829105256349306,
                                 0.5853546836542067, 0.6756307362972898, 0.31287159091429995,
                                 0.05441584224310401]), 15, 1, -1, 8, "db8"),
    "Daubechies9": (*orthogonal([3.93473203162716e-05, -0.0002519631889427101, 0.00023038576352319597,
                                 0.0018476468830562265, -0.00428150368246343, -0.004723204757751397,
                                 0.022361662123679096, 0.00025094711483145197, -0.06763282906132997,
                                 0.03072568147933338, 0.14854074933810638, -0.09684078322297646,
                                 -0.2932737832791749, 0.13319738582500756, 0.6572880780513005,
                                 0.6048231236901112, 0.24383467461259034, 0.038077947363878345]),
                    17, 1, -1, 9, "db9"),
    "Daubechies10": (*orthogonal([-1.3264202894521244e-05, 9.358867032006959e-05, -0.00011646685512928545,
                                  -0.0006858566949597116, 0.001992405295185056, 0.001395351747052901,
                                  -0.010733175483330575, 0.0036065535669561697, 0.033212674059341,
                                  -0.029457536821875813, -0.07139414716639708, 0.09305736460357235,
                                  0.12736934033579325, -0.19594627437737705, -0.24984642432731538,
                                  0.2811723436605775, 0.6884590394536035, 0.5272011889317256,
                                  0.1881768000776915, 0.026670057900555554]), 19, 1, -1, 10, "db10"),
})

# The scheme multiplied out exactly (rational arithmetic on the stored
# literals) against the filter bank: (lowpass bound, highpass bound), each
# either ("abs", tolerance) or ("ulp", units in the last place of the bank's
# tap).
EXACT_PRODUCT_BOUNDS = {
    "Daubechies9": (("abs", 1e-15), ("abs", 1e-15)),
    "Daubechies10": (("ulp", 4.5), ("ulp", 5.5)),
}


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


# ---------------------------------------------------------------------------
# The longer Bior3 schemes: all share the update and predict of their first two
# steps and the scale pair; the last update grows by two taps per wavelet.
# Their details carry the bank highpass's own sign, as Bior3_1's does, and
# both outputs sit at half the filter width.
# ---------------------------------------------------------------------------

_B3_HEAD = [(U, [(-1, "-0.3333333333333333")]),
            (P, [(0, "-1.125"), (1, "-0.375")])]
_B3_SCALE = ("2.1213203435596424", "0.47140452079103173")
SCHEMES.update({
    "Bior3_3": (_B3_HEAD + [(U, [(-1, "0.08333333333333333"), (0, "0.4444444444444444"),
                                 (1, "-0.08333333333333333")])], _B3_SCALE),
    "Bior3_5": (_B3_HEAD + [(U, [(-2, "-0.017361111111111112"), (-1, "0.11805555555555555"),
                                 (0, "0.4444444444444444"), (1, "-0.11805555555555555"),
                                 (2, "0.017361111111111112")])], _B3_SCALE),
    "Bior3_7": (_B3_HEAD + [(U, [(-3, "0.0037977430555555555"), (-2, "-0.032552083333333336"),
                                 (-1, "0.13704427083333334"), (0, "0.4444444444444444"),
                                 (1, "-0.13704427083333334"), (2, "0.032552083333333336"),
                                 (3, "-0.0037977430555555555")])], _B3_SCALE),
    "Bior3_9": (_B3_HEAD + [(U, [(-4, "-0.0008544921875"), (-3, "0.008924696180555556"),
                                 (-2, "-0.044514973958333336"), (-1, "0.14900716145833334"),
                                 (0, "0.4444444444444444"), (1, "-0.14900716145833334"),
                                 (2, "0.044514973958333336"), (3, "-0.008924696180555556"),
                                 (4, "0.0008544921875")])], _B3_SCALE),
})
REQUIRED += ["Bior3_3", "Bior3_5", "Bior3_7", "Bior3_9"]

_B3_DETAIL = [1, -3, 3, -1]
EQUIVALENT.update({
    # Stated as the scaled outputs (over 32*sqrt2 and 4*sqrt2).
    "Bior3_3": ((1.0, -3, [v / (32 * math.sqrt(2)) for v in [3, -9, -7, 45, 45, -7, -9, 3]]),
                (1.0, -1, [v / (4 * math.sqrt(2)) for v in _B3_DETAIL]), 1e-15),
    "Bior3_5": (("Ks", -5, [v / 768 for v in [-5, 15, 19, -97, -26, 350, 350, -26, -97, 19, 15, -5]]),
                ("Kd", -1, [3 * v / 8 for v in _B3_DETAIL]), 1e-15),
    "Bior3_7": (("Ks", -7, [v / 24576 for v in _sym([35, -105, -195, 865, 363, -3489, -307, 11025], False)]),
                ("Kd", -1, [3 * v / 8 for v in _B3_DETAIL]), 1e-15),
    # Stated to the rounding of the table's products (2e-16).
    "Bior3_9": ((1.0, -9, _sym([-0.0006797443727836989, 0.002039233118351097, 0.005060319219611981,
                                -0.020618912641105536, -0.014112787930175844, 0.09913478249423216,
                                0.012300136269419315, -0.32019196836077857, 0.0020500227115698858,
                                0.9421257006782068], False)),
                (1.0, -1, [0.1767766952966369 * v for v in _B3_DETAIL]), 1e-15),
})

FILTER_BANKS.update({
    "Bior3_3": (dyadic([3, -9, -7, 45, 45, -7, -9, 3], 64), dyadic([0, 0, -1, 3, -3, 1, 0, 0], 8),
                4, 4, +1, 3, "bior3.3"),
    "Bior3_5": (dyadic([-5, 15, 19, -97, -26, 350, 350, -26, -97, 19, 15, -5], 512),
                dyadic([0, 0, 0, 0, -1, 3, -3, 1, 0, 0, 0, 0], 8), 6, 6, +1, 3, "bior3.5"),
    "Bior3_7": (dyadic(_sym([35, -105, -195, 865, 363, -3489, -307, 11025], False), 16384),
                dyadic([0] * 6 + [-1, 3, -3, 1] + [0] * 6, 8), 8, 8, +1, 3, "bior3.7"),
    "Bior3_9": (dyadic(_sym([-63, 189, 469, -1911, -1308, 9188, 1140, -29676, 190, 87318], False), 131072),
                dyadic([0] * 8 + [-1, 3, -3, 1] + [0] * 8, 8), 10, 10, +1, 3, "bior3.9"),
})

# ---------------------------------------------------------------------------
# Reference lifting (float64, numpy)
# ---------------------------------------------------------------------------

def as_float_scheme(table, c4=None):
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


# ---------------------------------------------------------------------------
# Checks
# ---------------------------------------------------------------------------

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


# ---------------------------------------------------------------------------
# Single-precision constants as the schemes' documentation states them: each
# must be the float32 nearest to its double literal (round to nearest, ties
# to even), which is what the engine's static_cast gives. Same layout as
# SCHEMES: per step the float32 values in tap order, then (K_s, K_d).
# ---------------------------------------------------------------------------

FLOAT32 = {
    "Symlet6": ([["-0.22660914063453674"], ["0.21554076671600342", "0.7140092253684998"],
                 ["-1.965412974357605", "0.05987991765141487"], ["0.6846326589584351", "0.30766475200653076"],
                 ["-2.363736867904663", "0.9571249485015869"], ["0.374460905790329", "1.5187695026397705"],
                 ["0.08427892625331879", "0.16233894228935242", "-0.6584277749061584"]],
                ("-0.4079535901546478", "-2.451259136199951")),
    "Coiflet3": ([["0.48743537"], ["-0.3938575", "-0.7220452"], ["0.17689519", "0.6149014"],
                  ["-0.17589429", "-0.35042706"], ["-0.31829378", "0.09310878"], ["0.523656", "0.5117372"],
                  ["-0.32322612", "0.08588053"], ["0.09155711", "-0.16510747"], ["-0.04809563", "0.006595992"],
                  ["-0.01261093"]],
                 ("1.1758657", "0.8504373")),
}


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
