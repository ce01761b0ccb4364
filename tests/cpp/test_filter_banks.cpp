// Structural checks of the 33 filter banks: exact derivation rules (signed
// zeros included), normalisation, perfect reconstruction, vanishing moments,
// and entries that a transcription slip would change. The values themselves
// are compared with PyWavelets by scripts/check_filter_banks.py.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dwt.hpp"
#include "wavelets.hpp"

using namespace vorl;

namespace {

// One wavelet's four filters copied into vectors, so that banks of different widths share one type
// and can be walked in a loop.
struct Bank {
    Wavelet id;
    std::vector<double> alo, ahi, slo, shi;
};

// Built on the first call and kept for the whole run, so references into it stay valid between
// tests. The tests look a bank up as banks()[index_of(id)], which needs the table to keep the
// wavelets' index order.
const std::vector<Bank>& banks() {
    static const std::vector<Bank> all = [] {
        const auto table = per_wavelet_table<Bank>([]<class W>() {
            using F = FilterBank<W>;
            auto v = [](const auto& a) { return std::vector<double>(a.begin(), a.end()); };
            return Bank{W::id, v(F::analysis_lowpass), v(F::analysis_highpass), v(F::synthesis_lowpass),
                        v(F::synthesis_highpass)};
        });
        return std::vector<Bank>(table.begin(), table.end());
    }();
    return all;
}

// Rests on the order of the wavelets: those up to and including Coiflet3 are held to the
// orthogonal rules, those after it are not. A biorthogonal wavelet placed before Coiflet3 would be
// tested against the wrong rules.
bool orthogonal(Wavelet w) { return index_of(w) <= index_of(Wavelet::Coiflet3); }

// The == operator calls -0.0 and +0.0 equal; comparing the bit patterns tells them apart.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Vanishing moments (analysis highpass, synthesis highpass) of each wavelet.
struct Moments { int analysis, synthesis; };
// Indexed by index_of, so the rows must follow the wavelets' order. An entry {1, 3} says that the
// analysis highpass sums to zero at order 0 but not at order 1, and that the synthesis highpass
// vanishes at orders 0, 1 and 2 but not at 3.
const Moments MOMENTS[WAVELET_COUNT] = {
    {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10},  // Daubechies
    {4, 4}, {5, 5}, {6, 6}, {4, 4}, {6, 6},                                              // Symlets, Coiflets
    {1, 3}, {1, 5}, {2, 2}, {2, 4}, {2, 6}, {2, 8}, {3, 1}, {3, 3}, {3, 5}, {3, 7}, {3, 9},
    {4, 2}, {4, 4}, {4, 6}, {5, 5}, {6, 8}, {2, 2}, {4, 4},
};

// Sum of k^p h[k] relative to the sum of |k^p h[k]|.
long double relative_moment(const std::vector<double>& h, int p) {
    // Dividing by the sum of magnitudes gives a ratio from 0 to 1 that does not depend on the
    // filter's scale or on how fast k^p grows. For {-0.7071, 0.7071}, order 0 gives 0 / 1.4142 = 0
    // and order 1 gives 0.7071 / 0.7071 = 1.
    long double sum = 0, mag = 0;
    for (std::size_t k = 0; k < h.size(); ++k) {
        // pow(0, 0) is 1, so the first tap counts at order 0; at higher orders its term is zero.
        const long double t = std::pow(static_cast<long double>(k), p) * h[k];
        sum += t;
        mag += std::fabs(t);
    }
    return std::fabs(sum) / mag;
}

// (a * b)[i], full convolution, in long double.
long double conv_at(const std::vector<double>& a, const std::vector<double>& b, long i) {
    long double r = 0;
    // The indices are signed so that i - k can go below zero and be skipped. Terms outside b count
    // as zero, and an i past the last product gives 0.
    for (long k = 0; k < static_cast<long>(a.size()); ++k)
        if (i - k >= 0 && i - k < static_cast<long>(b.size())) r += static_cast<long double>(a[k]) * b[i - k];
    return r;
}

}  // namespace

TEST(FilterBanks, WidthsAndDerivationRulesBitForBit) {
    for (const Bank& b : banks()) {
        const std::size_t w = b.alo.size();
        SCOPED_TRACE(std::string(name_of(b.id)));
        // The ASSERTs end the whole test, since the loop below indexes the arrays by w.
        ASSERT_EQ(w, width_of(b.id));
        ASSERT_EQ(b.ahi.size(), w);
        for (std::size_t k = 0; k < w; ++k) {
            // The negation also flips the sign of a zero, which is why the bits are compared.
            // CDF5_3 has +0.0 at entry 1 of its analysis lowpass, and so -0.0 at entry 1 of its
            // synthesis highpass.
            EXPECT_EQ(bits(b.shi[k]), bits(k % 2 ? -b.alo[k] : b.alo[k])) << k;
            // Here the even entries are the negated ones. A +0.0 at an even entry of the analysis
            // highpass therefore needs -0.0 in the synthesis lowpass, as at entry 0 of Bior1_3.
            EXPECT_EQ(bits(b.ahi[k]), bits(k % 2 ? b.slo[k] : -b.slo[k])) << k;
            if (orthogonal(b.id)) {
                EXPECT_EQ(bits(b.slo[k]), bits(b.alo[w - 1 - k])) << k;
                EXPECT_NE(b.alo[k], 0.0) << k;
            } else {
                // Every zero of the two analysis arrays is +0.0.
                if (b.alo[k] == 0.0) {
                    EXPECT_EQ(bits(b.alo[k]), 0u) << k;
                }
                if (b.ahi[k] == 0.0) {
                    EXPECT_EQ(bits(b.ahi[k]), 0u) << k;
                }
            }
        }
    }
}

TEST(FilterBanks, NormalisationAndPerfectReconstruction) {
    for (const Bank& b : banks()) {
        const long w = static_cast<long>(b.alo.size());
        SCOPED_TRACE(std::string(name_of(b.id)));
        long double sl = 0, ss = 0, sh = 0, st = 0;
        for (long k = 0; k < w; ++k) sl += b.alo[k], ss += b.slo[k], sh += b.ahi[k], st += b.shi[k];
        // The sums are taken in long double and rounded once. Neighbouring doubles near sqrt(2)
        // lie about 2.2e-16 apart, so the tolerance admits a result one unit off, not two.
        EXPECT_NEAR(static_cast<double>(sl), std::sqrt(2.0), 4e-16);
        EXPECT_NEAR(static_cast<double>(ss), std::sqrt(2.0), 4e-16);
        EXPECT_NEAR(static_cast<double>(sh), 0.0, 4e-16);
        EXPECT_NEAR(static_cast<double>(st), 0.0, 4e-16);
        // Two-channel perfect reconstruction with delay w - 1 at every even shift.
        for (long i = w - 1 - 2 * (w / 2); i <= w - 1 + 2 * (w / 2); i += 2) {
            // Steps of 2 from this start keep i on the parity of w - 1, so the loop lands on the
            // delay itself. For w = 6 it visits -1, 1, 3, 5, 7, 9 and 11: the first is skipped
            // here, and the last lies past the convolution's end at 10, where the sum is empty.
            if (i < 0) continue;
            const double delta = i == w - 1 ? 1.0 : 0.0;
            // For Daubechies1 at i = 1 the lowpass product is 0.5 + 0.5 = 1, while the mixed
            // product of analysis lowpass and synthesis highpass is -0.5 + 0.5 = 0.
            EXPECT_NEAR(static_cast<double>(conv_at(b.alo, b.slo, i)), delta, 3e-16) << i;
            EXPECT_NEAR(static_cast<double>(conv_at(b.ahi, b.shi, i)), delta, 3e-16) << i;
            EXPECT_NEAR(static_cast<double>(conv_at(b.alo, b.shi, i)), 0.0, 3e-16) << i;
            EXPECT_NEAR(static_cast<double>(conv_at(b.ahi, b.slo, i)), 0.0, 3e-16) << i;
        }
    }
}

TEST(FilterBanks, VanishingMomentsOfTheHighpasses) {
    for (const Bank& b : banks()) {
        SCOPED_TRACE(std::string(name_of(b.id)));
        const Moments m = MOMENTS[index_of(b.id)];
        for (int p = 0; p < m.analysis; ++p) EXPECT_LT(relative_moment(b.ahi, p), 1e-13L) << p;
        // The first order beyond the listed count must clearly not vanish, which makes each count
        // exact instead of a lower bound. The wide gap between 1e-13 and 1e-8 keeps rounding noise
        // apart from a true moment.
        EXPECT_GT(relative_moment(b.ahi, m.analysis), 1e-8L);
        for (int p = 0; p < m.synthesis; ++p) EXPECT_LT(relative_moment(b.shi, p), 1e-13L) << p;
        EXPECT_GT(relative_moment(b.shi, m.synthesis), 1e-8L);
    }
}

TEST(FilterBanks, EntriesAndSignedZeros) {
    const double nz = -0.0;
    struct Case { Wavelet w; int array; std::vector<double> expect; };
    // array: 0 analysis lowpass, 1 analysis highpass, 2 synthesis lowpass, 3 synthesis highpass
    const Case cases[] = {
        {Wavelet::Daubechies2, 2, {0.48296291314453416, 0.8365163037378079, 0.2241438680420134, -0.12940952255126037}},
        {Wavelet::Daubechies2, 1, {-0.48296291314453416, 0.8365163037378079, -0.2241438680420134, -0.12940952255126037}},
        {Wavelet::Daubechies2, 3, {-0.12940952255126037, -0.2241438680420134, 0.8365163037378079, -0.48296291314453416}},
        {Wavelet::Daubechies1, 1, {-0.7071067811865476, 0.7071067811865476}},
        {Wavelet::Daubechies1, 3, {0.7071067811865476, -0.7071067811865476}},
        {Wavelet::Bior1_3, 2, {nz, 0.0, 0.7071067811865476, 0.7071067811865476, nz, 0.0}},
        {Wavelet::Bior1_3, 1, {0.0, 0.0, -0.7071067811865476, 0.7071067811865476, 0.0, 0.0}},
        {Wavelet::Bior1_3, 3, {-0.08838834764831845, -0.08838834764831845, 0.7071067811865476,
                               -0.7071067811865476, 0.08838834764831845, 0.08838834764831845}},
        {Wavelet::Bior2_2, 2, {nz, 0.3535533905932738, 0.7071067811865476, 0.3535533905932738, nz, 0.0}},
        {Wavelet::Bior2_2, 3, {0.0, 0.1767766952966369, 0.3535533905932738, -1.0606601717798212,
                               0.3535533905932738, 0.1767766952966369}},
        {Wavelet::Bior4_2, 2, {nz, 0.08838834764831845, 0.3535533905932738, 0.5303300858899106,
                               0.3535533905932738, 0.08838834764831845, nz, 0.0}},
        {Wavelet::CDF5_3, 0, {0.0, 0.0, 0.3535533905932738, 0.7071067811865476, 0.3535533905932738, 0.0}},
        {Wavelet::CDF5_3, 1, {0.1767766952966369, 0.3535533905932738, -1.0606601717798212, 0.3535533905932738,
                              0.1767766952966369, 0.0}},
        {Wavelet::CDF5_3, 3, {0.0, nz, 0.3535533905932738, -0.7071067811865476, 0.3535533905932738, nz}},
        {Wavelet::CDF5_3, 2, {-0.1767766952966369, 0.3535533905932738, 1.0606601717798212, 0.3535533905932738,
                              -0.1767766952966369, 0.0}},
    };
    for (const Case& c : cases) {
        const Bank& b = banks()[index_of(c.w)];
        // The order of these pointers must match the numbering of Case::array: 2 picks the
        // synthesis lowpass.
        const std::vector<double>* arrays[] = {&b.alo, &b.ahi, &b.slo, &b.shi};
        const std::vector<double>& a = *arrays[c.array];
        ASSERT_EQ(a.size(), c.expect.size()) << name_of(c.w);
        for (std::size_t k = 0; k < a.size(); ++k)
            EXPECT_EQ(bits(a[k]), bits(c.expect[k])) << name_of(c.w) << " array " << c.array << " entry " << k;
    }
    // Single entries whose naive n*sqrt(2)/2^m product is one unit off.
    EXPECT_EQ(FilterBank<Bior4_2>::analysis_lowpass[4], 1.7677669529663689);
    // EXPECT_EQ demands the exact double. EXPECT_DOUBLE_EQ accepts values up to four units apart
    // and would let the neighbouring value pass.
    EXPECT_EQ(FilterBank<Bior4_2>::analysis_lowpass[1], 0.13258252147247765);
    EXPECT_EQ(FilterBank<Bior4_6>::analysis_lowpass[8], 1.4501213286052244);
    EXPECT_EQ(FilterBank<Bior6_8>::analysis_lowpass[11], 2.2680803905216087);
    // Bior5_5: symmetric lowpass without zeros, antisymmetric highpass taps.
    for (std::size_t k = 0; k < 14; ++k) {
        EXPECT_EQ(FilterBank<Bior5_5>::analysis_lowpass[k], FilterBank<Bior5_5>::analysis_lowpass[13 - k]);
        EXPECT_NE(FilterBank<Bior5_5>::analysis_lowpass[k], 0.0);
        EXPECT_NE(FilterBank<Bior5_5>::synthesis_highpass[k], 0.0);
    }
    // Entries 4 to 9 pair up around the centre as 4 with 9, 5 with 8 and 6 with 7; each pair must
    // have opposite signs.
    for (std::size_t k = 4; k <= 9; ++k)
        EXPECT_EQ(FilterBank<Bior5_5>::analysis_highpass[k], -FilterBank<Bior5_5>::analysis_highpass[13 - k]);
    // Bior3_1 has no zero entry anywhere.
    for (double v : banks()[index_of(Wavelet::Bior3_1)].slo) EXPECT_NE(v, 0.0);
    // Bior2_2 and CDF5_3 are one pair with the roles exchanged, each array reversed.
    const Bank& b22 = banks()[index_of(Wavelet::Bior2_2)];
    const Bank& c53 = banks()[index_of(Wavelet::CDF5_3)];
    // Compared by value and not by bits, because the zeros' signs differ between the two banks:
    // entry 5 of the CDF5_3 analysis lowpass is +0.0, while its partner, entry 0 of the Bior2_2
    // synthesis lowpass, is -0.0.
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(c53.alo[k], b22.slo[5 - k]);
        EXPECT_EQ(c53.ahi[k], b22.shi[5 - k]);
        EXPECT_EQ(c53.slo[k], b22.alo[5 - k]);
        EXPECT_EQ(c53.shi[k], b22.ahi[5 - k]);
    }
}
