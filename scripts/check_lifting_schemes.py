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
    filter bank) and must round to the literal in the table.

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
    wavelet here except Bior3_1, whose bank highpass (taps -1, 3, -3, 1 times
    sqrt2/8) already has the sign of the lifting detail.
  * PyWavelets stores dec_lo/dec_hi with the same index order as lp/hp (tap 0
    first); its zero taps may carry a different sign, which is irrelevant
    here. pywt 'bior4.4' is CDF9_7; CDF5_3 is pywt 'bior2.2' with analysis and
    synthesis exchanged and time-reversed (lp = rec_lo[::-1], hp = rec_hi[::-1]);
    pywt 'sym4' is this Symlet4 time-reversed (see PYWT_REVERSED).
"""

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


def fail(msg):
    FAILURES.append(msg)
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
}

# The schemes this check exists for; each must be present in the headers.
REQUIRED = ["CDF9_7", "Daubechies1", "Daubechies2", "Daubechies3", "Symlet4", "Symlet5",
            "Coiflet2", "Bior1_3", "Bior3_1", "Bior1_5", "CDF5_3", "Bior2_2"]

# ---------------------------------------------------------------------------
# Reference data 2: equivalent filters as the schemes' documentation states
# them. Each entry: (factor, first offset m, coefficients of x[2i+m], ...);
# factor 'Ks'/'Kd' multiplies the list by the scheme's scale factor.
# Filters stated only as "the filter bank's" (Symlet5, Coiflet2) are covered
# by check (b).
# ---------------------------------------------------------------------------

def _sym(half, centre_last=True):
    """Mirror a half filter listed from the outside in to its centre tap."""
    return half + half[-2::-1] if centre_last else half + half[::-1]


_d3h = [0.33267055295, 0.806891509311, 0.459877502118, -0.13501102001, -0.085441273882, 0.0352262918857]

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
    "Bior1_5": (("Ks", -4, [3 / 256, -3 / 256, -11 / 128, 11 / 128, 1 / 2, 1 / 2, 11 / 128, -11 / 128,
                            -3 / 256, 3 / 256]),
                ("Kd", 0, [-1.0, 1.0]), 1e-15),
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
PYWT_REVERSED = {"Symlet4"}


def check_pywt():
    try:
        import pywt
    except ImportError:
        print("note: PyWavelets not installed; filter banks not cross-checked")
        return
    for name, (lp, hp, *_rest, pyname) in FILTER_BANKS.items():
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
    print(f"Symlet5 c4: least-squares value {fitted!r} (table {c4_literal!r}), "
          f"largest filter residual {residual:.2e}")
    if fitted != c4_literal:
        fail(f"Symlet5: step-4 offset -2 coefficient {c4_literal!r} is not the fitted {fitted!r}")
    if residual > 5e-16:
        fail(f"Symlet5: fitted filters miss the filter bank by {residual:.2e}")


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
    check_exact_products(tables)
    if FAILURES:
        print(f"{len(FAILURES)} failure(s)")
        return 1
    print("all lifting scheme checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
