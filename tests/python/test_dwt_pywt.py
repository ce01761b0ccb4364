"""Our transforms against PyWavelets (a peer implementation with the same
boundary modes), wherever the two conventions agree, with the conversions that
make them comparable. Skipped when pywt is not installed.

Conventions, and how the comparison maps them:

- Filters. 28 of our wavelets have PyWavelets' filters (PEERS): our analysis
  filters are its dec_lo and dec_hi, our synthesis filters its rec_lo and
  rec_hi, except: Symlet4 and Symlet6 are the time reversal of sym4 and sym6
  (analysis_lowpass = rec_lo, analysis_highpass = -rec_hi); CDF5_3 is rbio2.2
  (the "reverse biorthogonal" pair, whose analysis filters are bior2.2's
  synthesis filters; bior2.2 itself is our Bior2_2); CDF9_7 is bior4.4. Our
  Bior4_2, Bior4_4, Bior4_6, Bior5_5 and Bior6_8 (the spline pairs: binomial
  synthesis lowpass) have no counterpart: PyWavelets' bior4.4 is CDF9_7 (10
  taps, ours 12), its bior5.5 and bior6.8 other filters of other widths (12
  and 18 taps, ours 14 and 22). Those five are compared with PyWavelets given
  our own filters, read off our transforms (`own_filters`).
- Decimation phase. With w the filter width and p = (w/2) mod 2, our band
  sample i is sum_k lo[k] xe[2i + p - k]; PyWavelets' is
  sum_k dec_lo[k] xe[2i + 1 - k]. For w = 2 mod 4 the two are the same sample
  and the bands have the same length. For w = 0 mod 4 we keep the
  even-indexed samples of the full convolution and PyWavelets the odd ones: we
  give PyWavelets the filters with one zero tap put in front (and one behind,
  to keep the width even), which moves its phase by one sample, so that its
  band sample i is ours. Its bands are then one sample longer than ours for
  odd lengths; the positions both have are compared (for the synthesis, our
  bands get a zero behind them). Several levels agree when every length a
  level splits is even.
- Boundary modes: the eight modes have the same names and the same extension
  rules (zero, periodic, constant, symmetric, reflect, antisymmetric, smooth,
  antireflect). Lengths from 1 up, shorter than the filter included, agree,
  except where our transform does not split a lane: the Haar wavelet
  (width 2) on 1 or 2 samples has band length 1, and the multilevel driver
  leaves such a lane as it is. PyWavelets' reflect and antireflect loop
  forever on a one-sample signal, so length 1 is not given to them.
- Layout: our expanded array holds, along each transformed axis, A_J, D_J,
  ..., D_1 one after the other (1-D: numpy.concatenate of wavedec's list);
  in N-d every sub-band is a block of it (`to_wavedecn`), and the zeros
  between them belong to no band.
- Periodic transform: dwt_per agrees with PyWavelets' 'periodization' mode on
  even lengths of 4 and more with no index shift (approximation band first,
  detail band after it), at every level whose lengths are even. A lane of 2
  samples is not split by our periodic driver (it splits a lane of at least 3
  samples). An odd length n follows another convention: we transform the
  first n - 1 samples and carry the last one into the approximation band,
  PyWavelets repeats the last sample to make the length even.
- Lifting: one level of lwt is the convolution with the wavelet's filters,
  band sample i taking its window up to sample 2i + e (`LIFTING_PHASE`), the
  detail band negated except for Bior3 and Bior4. Under Periodic on even
  lengths that is PyWavelets' mode='periodic' for every wavelet; a few other
  pairs of modes agree because the lifting steps read only samples on which
  the two extensions coincide (`LIFTING_MODES`).
- Precision: PyWavelets computes the irrational Symlet, Coiflet and bior4.4
  filters to about 1e-12 only, so those compare with a looser tolerance.
"""
import itertools
import warnings

import numpy as np
import pytest

import _vorl_ext as m
from support import coeff_len

pywt = pytest.importorskip("pywt")

W = m.Wavelet
B = m.BoundaryCondition
MODES = ["Zero", "Periodic", "Constant", "Symmetric", "Reflect", "Antisymmetric", "Smooth", "Antireflect"]
NAMES = [k for k in W.__dict__ if not k.startswith("_") and k != "width"]
OWN = ["Bior4_2", "Bior4_4", "Bior4_6", "Bior5_5", "Bior6_8"]

PEERS = {"Daubechies{}".format(i): "db{}".format(i) for i in range(1, 11)}
PEERS.update({"Symlet4": "sym4", "Symlet5": "sym5", "Symlet6": "sym6", "Coiflet2": "coif2", "Coiflet3": "coif3",
              "CDF5_3": "rbio2.2", "CDF9_7": "bior4.4"})
for _a, _bs in ((1, (3, 5)), (2, (2, 4, 6, 8)), (3, (1, 3, 5, 7, 9))):
    for _b in _bs:
        PEERS["Bior{}_{}".format(_a, _b)] = "bior{}.{}".format(_a, _b)
REVERSED = {"Symlet4", "Symlet6"}
IRRATIONAL = {"Symlet4", "Symlet5", "Symlet6", "Coiflet2", "Coiflet3", "CDF9_7"}


def width(name):
    return getattr(W, name).width()


def own_filters(name):
    """Our four filters, read off the transforms: the analysis pair from dwt of
    unit impulses in Zero mode, the synthesis pair from idwt of unit band
    samples, over the window that band sample reads."""
    w = getattr(W, name)
    n, N = 64, w.width()
    p = (N // 2) % 2
    d = coeff_len(n, N)
    lo, hi = np.zeros(N), np.zeros(N)
    for j0 in (32, 33):
        x = np.zeros(n)
        x[j0] = 1
        c = m.dwt(w, x, bc=B.Zero, level=1)
        for i in range(d):
            if 0 <= 2 * i + p - j0 < N:
                lo[2 * i + p - j0], hi[2 * i + p - j0] = c[i], c[d + i]
    start = 2 * (d // 2) + p - N + 1
    synthesis = []
    for band in (0, d):
        c = np.zeros(2 * d)
        c[band + d // 2] = 1
        synthesis.append(m.idwt(w, c, (n,), level=1)[start:start + N])
    return [lo, hi] + synthesis


def bank(name):
    """dec_lo, dec_hi, rec_lo, rec_hi of our wavelet under our filter convention."""
    if name not in PEERS:
        return [list(f) for f in own_filters(name)]
    pw = pywt.Wavelet(PEERS[name])
    if name in REVERSED:
        return [list(pw.rec_lo), [-v for v in pw.rec_hi], list(pw.dec_lo), [-v for v in pw.dec_hi]]
    return [list(pw.dec_lo), list(pw.dec_hi), list(pw.rec_lo), list(pw.rec_hi)]


def peer_wavelet(name, phase=True):
    """The PyWavelets filter pair of our wavelet, under our filter and phase conventions."""
    filters = bank(name)
    if phase and (len(filters[0]) // 2) % 2 == 0:
        filters = [[0.0] + f + [0.0] for f in filters]
    return pywt.Wavelet(name, filter_bank=filters)


def tolerance(name, dtype=np.float64):
    if dtype in (np.float32, np.complex64):
        return 1e-5
    return 1e-10 if name in IRRATIONAL else 1e-13


def close(ours, theirs, name, what, dtype=np.float64, scale=None):
    scale = max(1.0, np.abs(ours).max()) if scale is None else scale
    np.testing.assert_allclose(ours, theirs, rtol=0, atol=tolerance(name, dtype) * scale, err_msg=str(what))


def compare_bands(ours, cA, cD, name, what, dtype=np.float64):
    d = ours.shape[0] // 2
    k = min(d, len(cA))
    assert k >= 1 and abs(d - len(cA)) <= 1, what
    scale = max(1.0, np.abs(ours).max())
    close(ours[:k], cA[:k], name, what, dtype, scale)
    close(ours[d:d + k], cD[:k], name, what, dtype, scale)


def to_wavedecn(c, shape, N, level, axes):
    """Our expanded array as pywt.wavedecn's list [cA_J, {details J}, ..., {details 1}]:
    along each axis the bands of level j have length D_j, the approximation at
    [0, D_j), the detail at [R_j - D_j, R_j), with R_J = 2 D_J and
    R_j = R_(j+1) + D_j."""
    D = {a: [shape[a]] for a in axes}
    for a in axes:
        for _ in range(level):
            D[a].append(coeff_len(D[a][-1], N))
    R = {a: {level: 2 * D[a][level]} for a in axes}
    for a in axes:
        for j in range(level - 1, 0, -1):
            R[a][j] = R[a][j + 1] + D[a][j]
    return blocks(c, axes, level, lambda a, j: (D[a][j], R[a][j] - D[a][j], R[a][j]))


def per_to_wavedecn(c, shape, level, axes):
    """dwt_per's array as wavedecn's list: along each axis level j splits
    [0, n_(j-1)) into the approximation [0, n_j) and the detail after it."""
    n = {a: [shape[a]] for a in axes}
    for a in axes:
        for _ in range(level):
            n[a].append((n[a][-1] + 1) // 2)
    return blocks(c, axes, level, lambda a, j: (n[a][j], n[a][j], n[a][j - 1]))


def blocks(c, axes, level, extent):
    def block(j, key):
        index = [slice(None)] * c.ndim
        for a, t in zip(axes, key):
            a_end, d_start, d_end = extent(a, j)
            index[a] = slice(0, a_end) if t == "a" else slice(d_start, d_end)
        return c[tuple(index)]

    keys = ["".join(k) for k in itertools.product("ad", repeat=len(axes))][1:]
    return [block(level, "a" * len(axes))] + [{k: block(j, k) for k in keys} for j in range(level, 0, -1)]


def compare_decompositions(ours, theirs, name, what):
    scale = max(1.0, max(np.abs(b).max() for b in [theirs[0]] + [v for d in theirs[1:] for v in d.values()]))
    assert ours[0].shape == theirs[0].shape, what
    close(ours[0], theirs[0], name, what, scale=scale)
    for level, (mine, peer) in enumerate(zip(ours[1:], theirs[1:])):
        assert mine.keys() == peer.keys()
        for key in peer:
            assert mine[key].shape == peer[key].shape, (what, level, key)
            close(mine[key], peer[key], name, (what, level, key), scale=scale)


def splits_agree(shape, axes, N, level):
    """Whether every length that a level splits is even, or the phases agree anyway (w = 2 mod 4)."""
    if (N // 2) % 2:
        return True
    for a in axes:
        n = shape[a]
        for _ in range(level):
            if n % 2:
                return False
            n = coeff_len(n, N)
    return True


def test_every_pywavelets_counterpart_exists():
    assert len(PEERS) == 28
    assert set(PEERS) | set(OWN) == set(NAMES)
    for name, peer in PEERS.items():
        assert width(name) == pywt.Wavelet(peer).dec_len, name
    # the namesakes of the spline pairs are other wavelets
    assert [pywt.Wavelet(n).dec_len for n in ("bior4.4", "bior5.5", "bior6.8")] == [10, 12, 18]
    assert [width(n) for n in ("Bior4_4", "Bior5_5", "Bior6_8")] == [12, 14, 22]


@pytest.mark.parametrize("name", sorted(PEERS), ids=str)
def test_filters_are_pywavelets_filters(name):
    """The filters our transforms apply are the ones of the table above."""
    for ours, theirs in zip(own_filters(name), bank(name)):
        close(ours, theirs, name, "filters")


@pytest.mark.parametrize("name", sorted(NAMES), ids=str)
def test_one_level_coefficients_in_every_mode(name):
    w = getattr(W, name)
    peer = peer_wavelet(name)
    rng = np.random.default_rng(sum(map(ord, name)))
    for n in (1, 2, 3, 5, 8, 13, 40, 41):
        x = rng.standard_normal(n)
        if w.width() == 2 and n <= 2:
            continue  # band length 1: the lane is not split
        for mode in MODES:
            if n == 1 and mode in ("Reflect", "Antireflect"):
                continue  # PyWavelets does not return on one sample
            ours = m.dwt(w, x, bc=getattr(B, mode), level=1)
            cA, cD = pywt.dwt(x, peer, mode=mode.lower())
            compare_bands(ours, cA, cD, name, (n, mode))
        # the synthesis takes no extension: any bands, the first n samples
        c = rng.standard_normal(ours.shape[0])
        d, k = c.shape[0] // 2, len(cA)
        pad = np.zeros(k - d)
        theirs = pywt.idwt(np.r_[c[:d], pad], np.r_[c[d:], pad], peer)
        close(m.idwt(w, c, (n,), level=1), theirs[:n], name, (n, "idwt"))


@pytest.mark.parametrize("dtype", [np.float32, np.complex64, np.complex128], ids=lambda t: np.dtype(t).name)
def test_element_types(dtype):
    """PyWavelets keeps float32 and complex64 in single precision as we do."""
    rng = np.random.default_rng(6)
    x = rng.standard_normal(34)
    if np.issubdtype(dtype, np.complexfloating):
        x = x + 1j * rng.standard_normal(34)
    x = x.astype(dtype)
    for name in ("Daubechies3", "Daubechies4", "Symlet4", "CDF9_7", "Bior2_8"):
        w = getattr(W, name)
        for mode in MODES:
            ours = m.dwt(w, x, bc=getattr(B, mode), level=1)
            cA, cD = pywt.dwt(x, peer_wavelet(name), mode=mode.lower())
            assert ours.dtype == cA.dtype == dtype
            compare_bands(ours, cA, cD, name, mode, dtype)
        cA, cD = pywt.dwt(x, peer_wavelet(name, phase=False), mode="periodization")
        close(m.dwt_per(w, x, level=1), np.concatenate([cA, cD]), name, "periodization", dtype)


@pytest.mark.parametrize("mode", MODES)
def test_two_dimensional_coefficients(mode):
    """Both axes at once: the four quadrants are PyWavelets' aa, ad, da, dd."""
    rng = np.random.default_rng(3)
    x = rng.standard_normal((12, 17))
    for name in ("Daubechies3", "Daubechies4", "CDF5_3", "Bior3_1"):
        w = getattr(W, name)
        ours = m.dwt(w, x, bc=getattr(B, mode), level=1)
        d0, d1 = ours.shape[0] // 2, ours.shape[1] // 2
        peer = pywt.dwtn(x, peer_wavelet(name), mode=mode.lower())
        k0, k1 = min(d0, peer["aa"].shape[0]), min(d1, peer["aa"].shape[1])
        for key, block in (("aa", ours[:d0, :d1]), ("ad", ours[:d0, d1:]), ("da", ours[d0:, :d1]),
                           ("dd", ours[d0:, d1:])):
            np.testing.assert_allclose(block[:k0, :k1], peer[key][:k0, :k1], rtol=0, atol=1e-12, err_msg=key)


def test_complex_signals():
    rng = np.random.default_rng(4)
    x = rng.standard_normal(21) + 1j * rng.standard_normal(21)
    for name in ("Daubechies2", "Bior2_4"):
        ours = m.dwt(getattr(W, name), x, bc=B.Antisymmetric, level=1)
        cA, cD = pywt.dwt(x, peer_wavelet(name), mode="antisymmetric")
        compare_bands(ours, cA, cD, name, "complex")


# signal shape, transformed axes, level
ND_CASES = [((41,), (0,), 3), ((64,), (0,), 3), ((13, 40), (1,), 2), ((24, 40), (0, 1), 2),
            ((9, 16, 5), (2, 0), 1), ((8, 20, 12), (0, 1, 2), 2)]


@pytest.mark.parametrize("name", sorted(NAMES), ids=str)
def test_multilevel_n_dimensional_against_wavedecn(name):
    """dwt is wavedecn read out of the expanded array, idwt waverecn (cut to the
    signal's shape) of the bands read out of any expanded array."""
    w = getattr(W, name)
    N = w.width()
    peer = peer_wavelet(name)
    rng = np.random.default_rng(sum(map(ord, name)) + 2)
    compared = 0
    for shape, axes, level in ND_CASES:
        axes = sorted(axes)
        if not splits_agree(shape, axes, N, level):
            continue
        compared += 1
        x = rng.standard_normal(shape)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # long filters: "Level value of 3 is too high"
            for mode in MODES:
                ours = m.dwt(w, x, bc=getattr(B, mode), axes=axes, level=level)
                theirs = pywt.wavedecn(x, peer, mode=mode.lower(), axes=axes, level=level)
                compare_decompositions(to_wavedecn(ours, shape, N, level, axes), theirs, name, (shape, mode))
            c = rng.standard_normal(m.get_dwt_shape(w, shape, axes=axes, level=level))
            theirs = pywt.waverecn(to_wavedecn(c, shape, N, level, axes), peer, axes=axes)
            close(m.idwt(w, c, shape, axes=axes, level=level), theirs[tuple(slice(0, n) for n in shape)], name,
                  (shape, "idwt"))
    assert compared >= 2


@pytest.mark.parametrize("name", sorted(NAMES), ids=str)
def test_periodic_transform_against_periodization(name):
    w = getattr(W, name)
    peer = peer_wavelet(name, phase=False)
    rng = np.random.default_rng(sum(map(ord, name)) + 1)
    for n in (4, 6, 10, 16, 22, 64):
        x = rng.standard_normal(n)
        ours = m.dwt_per(w, x, level=1)
        cA, cD = pywt.dwt(x, peer, mode="periodization")
        assert len(cA) == n // 2
        close(ours, np.concatenate([cA, cD]), name, n)
        c = rng.standard_normal(n)
        close(m.idwt_per(w, c, level=1), pywt.idwt(c[:n // 2], c[n // 2:], peer, mode="periodization"), name,
              (n, "idwt_per"))
    # odd lengths: periodization of all samples but the last, which ends the approximation band
    for n in (3, 5, 13, 41):
        x, c, h = rng.standard_normal(n), rng.standard_normal(n), (n + 1) // 2
        cA, cD = pywt.dwt(x[:-1], peer, mode="periodization")
        close(m.dwt_per(w, x, level=1), np.concatenate([cA, x[-1:], cD]), name, (n, "odd"))
        theirs = pywt.idwt(c[:h - 1], c[h:], peer, mode="periodization")
        close(m.idwt_per(w, c, level=1), np.concatenate([theirs, c[h - 1:h]]), name, (n, "odd idwt_per"))
    # two levels on a length divisible by 4: PyWavelets' wavedec, coarsest first
    x = rng.standard_normal(48)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # long filters: "Level value of 2 is too high"
        c2 = pywt.wavedec(x, peer, mode="periodization", level=2)
        np.testing.assert_allclose(m.dwt_per(w, x, level=2), np.concatenate(c2), rtol=0,
                                   atol=tolerance(name) * 10 * np.abs(x).max())
        # several axes and levels, every split length even
        for shape, axes, level in (((16, 40, 3), (1, 0), 3), ((8, 16, 12), (0, 1, 2), 2)):
            axes = sorted(axes)
            x = rng.standard_normal(shape)
            theirs = pywt.wavedecn(x, peer, mode="periodization", axes=axes, level=level)
            ours = m.dwt_per(w, x, axes=axes, level=level)
            compare_decompositions(per_to_wavedecn(ours, shape, level, axes), theirs, name, shape)
            c = rng.standard_normal(shape)
            theirs = pywt.waverecn(per_to_wavedecn(c, shape, level, axes), peer, mode="periodization", axes=axes)
            close(m.idwt_per(w, c, axes=axes, level=level), theirs, name, (shape, "idwt_per"))


# Lifting band sample i reads up to sample 2i + e: (e of the approximation, e of the detail)
LIFTING_PHASE = {"Coiflet2": (7, 5), "Coiflet3": (11, 7)}


def lifting_phase(name):
    N = width(name)
    if name in LIFTING_PHASE:
        return LIFTING_PHASE[name]
    if name.startswith(("Daubechies", "Symlet")):
        return N - 1, 1
    return N // 2, N // 2


def lifting_reference(x, name, mode, axis):
    """One lifting level along `axis` from PyWavelets' bands: its band sample i
    reads up to sample 2i + 1 (2i with the filters moved by a zero tap), so
    ours is its sample i + e // 2; the detail changes sign but for Bior3 and Bior4."""
    n = x.shape[axis]
    bands = []
    for band, (e, h) in enumerate(zip(lifting_phase(name), ((n + 1) // 2, n // 2))):
        filters = bank(name) if e % 2 else [[0.0] + f + [0.0] for f in bank(name)]
        c = pywt.dwt(x, pywt.Wavelet(name, filter_bank=filters), mode=mode, axis=axis)[band]
        sign = 1 if band == 0 or name.startswith(("Bior3", "Bior4")) else -1
        bands.append(sign * np.take(c, range(e // 2, e // 2 + h), axis=axis))
    return np.concatenate(bands, axis=axis)


BIOR1 = ["Bior1_3", "Bior1_5"]
BIOR2 = ["Bior2_4", "Bior2_6", "Bior2_8"]
TWO_TAP_STEPS = ["CDF5_3", "CDF9_7", "Bior2_2", "Bior4_2"]
# our lwt mode, PyWavelets' mode, wavelets, lengths ("even": even lengths of 4 and more)
LIFTING_MODES = [
    ("Periodic", "periodic", NAMES, "even"),
    ("Symmetric", "reflect", TWO_TAP_STEPS, "all"),
    ("Constant", "reflect", TWO_TAP_STEPS, "all"),
    ("Symmetric", "reflect", BIOR2 + ["Bior4_4", "Bior4_6", "Bior6_8"], "odd"),
    ("Zero", "zero", ["CDF5_3"], "odd"),
    ("Zero", "zero", BIOR1, "even"),
    ("Zero", "constant", BIOR1, "all"),
    ("Zero", "constant", ["Bior2_2"] + BIOR2, "odd"),
    ("Zero", "smooth", ["Bior2_2"] + BIOR2, "odd"),
    ("Antisymmetric", "antireflect", ["Bior2_2"] + BIOR2, "odd"),
    ("Symmetric", "antisymmetric", BIOR1, "even"),
    ("Antisymmetric", "symmetric", BIOR1, "even"),
    ("Constant", "smooth", BIOR1, "even"),
] + [(mode, mode.lower(), ["Daubechies1"], "even") for mode in MODES]


@pytest.mark.parametrize("mode, peer_mode, names, lengths", LIFTING_MODES,
                         ids=["{}-{}-{}".format(r[0], r[1], r[3]) for r in LIFTING_MODES])
def test_one_lifting_level_against_convolution(mode, peer_mode, names, lengths):
    rng = np.random.default_rng(7)
    for name in names:
        w = getattr(W, name)
        for n in range(3, 2 * w.width() + 6):
            if (lengths == "even" and n % 2) or (lengths == "odd" and n % 2 == 0):
                continue
            x = rng.standard_normal(n)
            close(m.lwt(w, x, bc=getattr(B, mode), level=1), lifting_reference(x, name, peer_mode, 0), name,
                  (n, mode))
        if mode == "Periodic":  # both axes of a block, one after the other
            x = rng.standard_normal((10, 16))
            theirs = lifting_reference(lifting_reference(x, name, peer_mode, 0), name, peer_mode, 1)
            close(m.lwt(w, x, bc=B.Periodic, level=1), theirs, name, "2-d")


def test_filter_conventions_are_not_interchangeable():
    """The mapping above is the only one that fits: CDF5_3 is not bior2.2,
    Symlet4 is not sym4 read forwards, and without the phase shift a width-4
    wavelet does not match."""
    x = np.random.default_rng(5).standard_normal(20)

    def matches(name, peer, mode="symmetric"):
        ours = m.dwt(getattr(W, name), x, bc=B.Symmetric, level=1)
        cA, cD = pywt.dwt(x, peer, mode=mode)
        d, k = ours.shape[0] // 2, min(ours.shape[0] // 2, len(cA))
        return np.allclose(ours[:k], cA[:k], atol=1e-9) and np.allclose(ours[d:d + k], cD[:k], atol=1e-9)

    assert matches("CDF5_3", peer_wavelet("CDF5_3"))
    assert not matches("CDF5_3", pywt.Wavelet("bior2.2"))
    assert matches("Bior2_2", pywt.Wavelet("bior2.2"))
    assert matches("Symlet4", peer_wavelet("Symlet4"))
    assert not matches("Symlet4", pywt.Wavelet("sym4"))
    assert not matches("Symlet4", peer_wavelet("Symlet4", phase=False))
    assert matches("Symlet5", pywt.Wavelet("sym5"))  # width 10: same phase, filters as they are
    assert not matches("Daubechies2", pywt.Wavelet("db2"))


def test_differences_that_remain():
    """What no conversion bridges: the default level, lanes of two samples, and
    odd periodic lengths taken whole."""
    for name in NAMES:
        N = width(name)
        for n in range(1, 400):
            # the levels while n >= 2 (w - 1), n halved upwards: PyWavelets' floor(log2(n / (w - 1))) or one more
            assert m.max_level(getattr(W, name), n) - pywt.dwt_max_level(n, N) in (0, 1), (name, n)
    assert m.max_level(W.Daubechies2, 11) == 2 and pywt.dwt_max_level(11, 4) == 1
    x = np.array([3.0, 1.0])
    np.testing.assert_array_equal(m.dwt(W.Daubechies1, x, level=1), x)  # not split: pywt gives (4, 2) / sqrt(2)
    np.testing.assert_array_equal(m.dwt_per(W.Daubechies2, x, level=1), x)
    np.testing.assert_array_equal(m.lwt(W.CDF5_3, x, level=1), x)
    np.testing.assert_allclose(pywt.dwt(x, "haar"), ([4 / np.sqrt(2)], [2 / np.sqrt(2)]))
    x = np.random.default_rng(8).standard_normal(9)
    cA, cD = pywt.dwt(x, "db2", mode="periodization")
    assert len(cA) == len(cD) == 5
    assert not np.allclose(m.dwt_per(W.Daubechies2, x, level=1)[:4], cA[:4])
