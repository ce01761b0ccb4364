"""One-level convolution DWT coefficients against PyWavelets (a peer
implementation with the same boundary modes).

Conventions, and how the comparison maps them:

- Filters. Our wavelets use PyWavelets' filters directly
  (analysis_lowpass = dec_lo, analysis_highpass = dec_hi), except:
  Symlet4 and Symlet6 are the time reversal of sym4 and sym6
  (analysis_lowpass = rec_lo, analysis_highpass = -rec_hi); CDF5_3 is rbio2.2
  (the "reverse biorthogonal" pair, whose analysis filters are bior2.2's
  synthesis filters; bior2.2 itself is our Bior2_2); CDF9_7 is bior4.4. Our
  Bior4_2, Bior4_4, Bior4_6, Bior5_5 and Bior6_8 have no counterpart
  (PyWavelets' bior5.5 and bior6.8 are other filters), so they are not
  compared.
- Decimation phase. With w the filter width and p = (w/2) mod 2, our band
  sample i is sum_k lo[k] xe[2i + p - k]; PyWavelets' is
  sum_k dec_lo[k] xe[2i + 1 - k]. For w = 2 mod 4 the two are the same sample
  and the bands have the same length. For w = 0 mod 4 we keep the
  even-indexed samples of the full convolution and PyWavelets the odd ones: we
  give PyWavelets the filters with one zero tap put in front (and one behind,
  to keep the width even), which moves its phase by one sample, so that its
  band sample i is ours. Its bands are then one sample longer than ours for
  odd lengths; the positions both have are compared.
- Boundary modes: the eight modes have the same names and the same extension
  rules (zero, periodic, constant, symmetric, reflect, antisymmetric, smooth,
  antireflect). Lengths from 1 up, shorter than the filter included, agree,
  except where our transform does not split a lane: the Haar wavelet
  (width 2) on 1 or 2 samples has band length 1, and the multilevel driver
  leaves such a lane as it is. PyWavelets' reflect and antireflect loop
  forever on a one-sample signal, so length 1 is not given to them.
- Periodic transform: dwt_per agrees with PyWavelets' 'periodization' mode on
  even lengths of 4 and more with no index shift (approximation band first,
  detail band after it). A lane of 2 samples is not split by our periodic
  driver (it splits a lane of at least 3 samples), and odd lengths follow
  different conventions (we carry the last sample into the approximation
  band), so neither is compared.
- Precision: PyWavelets computes the irrational Symlet, Coiflet and bior4.4
  filters to about 1e-12 only, so those compare with a looser tolerance.
"""
import warnings

import numpy as np
import pytest

import _vorl_ext as m

pywt = pytest.importorskip("pywt")

W = m.Wavelet
B = m.BoundaryCondition
MODES = ["Zero", "Periodic", "Constant", "Symmetric", "Reflect", "Antisymmetric", "Smooth", "Antireflect"]

PEERS = {"Daubechies{}".format(i): "db{}".format(i) for i in range(1, 11)}
PEERS.update({"Symlet4": "sym4", "Symlet5": "sym5", "Symlet6": "sym6", "Coiflet2": "coif2", "Coiflet3": "coif3",
              "CDF5_3": "rbio2.2", "CDF9_7": "bior4.4"})
for _a, _bs in ((1, (3, 5)), (2, (2, 4, 6, 8)), (3, (1, 3, 5, 7, 9))):
    for _b in _bs:
        PEERS["Bior{}_{}".format(_a, _b)] = "bior{}.{}".format(_a, _b)
REVERSED = {"Symlet4", "Symlet6"}
IRRATIONAL = {"Symlet4", "Symlet5", "Symlet6", "Coiflet2", "Coiflet3", "CDF9_7"}


def peer_wavelet(name, phase=True):
    """The PyWavelets filter pair of our wavelet, under our filter and phase conventions."""
    pw = pywt.Wavelet(PEERS[name])
    if name in REVERSED:
        lo, hi = list(pw.rec_lo), [-v for v in pw.rec_hi]
    else:
        lo, hi = list(pw.dec_lo), list(pw.dec_hi)
    if phase and (len(lo) // 2) % 2 == 0:
        lo, hi = [0.0] + lo + [0.0], [0.0] + hi + [0.0]
    return pywt.Wavelet(name, filter_bank=[lo, hi, lo, hi])


def tolerance(name):
    return 1e-10 if name in IRRATIONAL else 1e-13


def compare_bands(ours, cA, cD, name, what):
    d = ours.shape[0] // 2
    k = min(d, len(cA))
    assert k >= 1 and abs(d - len(cA)) <= 1, what
    scale = max(1.0, np.abs(ours).max())
    np.testing.assert_allclose(ours[:k], cA[:k], rtol=0, atol=tolerance(name) * scale, err_msg=str(what))
    np.testing.assert_allclose(ours[d:d + k], cD[:k], rtol=0, atol=tolerance(name) * scale, err_msg=str(what))


def test_every_pywavelets_counterpart_exists():
    assert len(PEERS) == 28
    names = [k for k in W.__dict__ if not k.startswith("_") and k != "width"]
    assert set(PEERS) | {"Bior4_2", "Bior4_4", "Bior4_6", "Bior5_5", "Bior6_8"} == set(names)
    for name, peer in PEERS.items():
        assert getattr(W, name).width() == pywt.Wavelet(peer).dec_len, name


@pytest.mark.parametrize("name", sorted(PEERS), ids=str)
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


@pytest.mark.parametrize("name", sorted(PEERS), ids=str)
def test_periodic_transform_against_periodization(name):
    w = getattr(W, name)
    peer = peer_wavelet(name, phase=False)
    rng = np.random.default_rng(sum(map(ord, name)) + 1)
    for n in (4, 6, 10, 16, 22, 64):
        x = rng.standard_normal(n)
        ours = m.dwt_per(w, x, level=1)
        cA, cD = pywt.dwt(x, peer, mode="periodization")
        assert len(cA) == n // 2
        scale = max(1.0, np.abs(ours).max())
        np.testing.assert_allclose(ours, np.concatenate([cA, cD]), rtol=0, atol=tolerance(name) * scale,
                                   err_msg=str(n))
    # two levels on a length divisible by 4: PyWavelets' wavedec, coarsest first
    x = rng.standard_normal(48)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # long filters: "Level value of 2 is too high"
        c2 = pywt.wavedec(x, peer, mode="periodization", level=2)
    np.testing.assert_allclose(m.dwt_per(w, x, level=2), np.concatenate(c2), rtol=0,
                               atol=tolerance(name) * 10 * np.abs(x).max())
