// Tests of the lifting scheme tables of CDF9_7, Daubechies1-3, Symlet4,
// Symlet5, Coiflet2, Bior1_3, Bior3_1 and Bior1_5, run through the engine:
// a typed suite of per-scheme properties (equivalent filters equal to the
// convolution filter banks, vanishing moments, inverse and adjoint identities,
// Periodic as the circular filter bank; Daubechies1-3, Symlet4, Symlet5 and
// Coiflet2 run it from test_lwt_schemes_d1_3.cpp and test_lwt_schemes_s4_c2.cpp,
// beside their banks) and tables of worked values that pin literals, signs,
// scale factors, dropped taps and signed zeros.
// scripts/check_lifting_schemes.py checks the same tables without the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "wavelets.hpp"  // first: declares the wavelet types the scheme headers name
#include "lwt/bior.hpp"
#include "lwt/coiflet.hpp"
#include "lwt/daubechies.hpp"
#include "lwt/engine.hpp"
#include "lwt/symlet.hpp"
#include "simd.hpp"
#include "lifting_harness.hpp"

using namespace vorl;
using namespace vorl::lwt;
using namespace lifting_support;

// Filter banks as typed from the wavelets' published taps (a second
// transcription, beside the library's own).
namespace lifting_support {

template <> Bank bank<CDF9_7>() {
    return {{0.0, 0.03782845550699546, -0.02384946501938, -0.1106244044184234, 0.37740285561265374,
             0.8526986790094034, 0.37740285561265374, -0.1106244044184234, -0.02384946501938, 0.03782845550699546},
            {0.0, -0.06453888262893843, 0.04068941760955844, 0.4180922732222122, -0.7884856164056644,
             0.4180922732222122, 0.04068941760955844, -0.06453888262893843, 0.0, 0.0},
            5, 5, -1, 4};
}
template <> Bank bank<Bior1_3>() {
    const double a = 0.08838834764831845, h = 0.7071067811865476;
    return {{-a, a, h, h, a, -a}, {0, 0, -h, h, 0, 0}, 3, 3, -1, 1};
}
template <> Bank bank<Bior1_5>() {
    const double a = 0.016572815184059706, b = 0.12153397801643785, h = 0.7071067811865476;
    return {{a, -a, -b, b, h, h, b, -b, -a, a}, {0, 0, 0, 0, -h, h, 0, 0, 0, 0}, 5, 5, -1, 1};
}
template <> Bank bank<Bior3_1>() {
    const double a = 0.3535533905932738, b = 1.0606601717798212, c = 0.1767766952966369, e = 0.5303300858899106;
    return {{-a, b, b, -a}, {-c, e, -e, c}, 2, 2, +1, 3};
}

}  // namespace lifting_support

using ShippedSchemes = ::testing::Types<CDF9_7, Bior1_3, Bior3_1, Bior1_5>;
INSTANTIATE_TYPED_TEST_SUITE_P(First, ShippedSchemeTest, ShippedSchemes);

// ---------------------------------------------------------------------------
// Worked values.

namespace {

// A lane of one even sample is only scaled: by K_s in forward and
// adjoint_forward, by K_d in inverse and adjoint_inverse, in every mode and
// body; each expected value is the stated product (for 1.0 the stated float
// rounding of the literal).
template <class W, class T>
void expect_scaled_only(double x, double fwd, double inv) {
    using R = real_t<T>;
    for (BC bc : ALL_MODES)
        for (Op op : ALL_OPS)
            for (Body body : bodies()) {
                std::vector<T> s = {make<T>(x, -x)}, d;
                run<W, T>(op, body, s, d, bc);
                const bool f = op == Op::Forward || op == Op::AdjointForward;
                const R want = R(f ? fwd : inv);
                const R got = parts(s)[0];
                EXPECT_EQ(std::memcmp(&got, &want, sizeof(R)), 0)
                    << type_name<T>() << " x=" << x << " got " << got << " want " << want << " " << mode_name(bc);
                if constexpr (!std::is_same_v<T, R>) {
                    const R im = parts(s)[1], wim = R(-x) * static_cast<R>(f ? LiftingScheme<W>::scale.K_s
                                                                               : LiftingScheme<W>::scale.K_d);
                    EXPECT_EQ(std::memcmp(&im, &wim, sizeof(R)), 0) << type_name<T>();
                }
            }
}

}  // namespace

TEST(SchemeWorkedValues, LaneOfOneSampleIsOnlyScaled) {
    // Both Symlet5 factors are negative: +0.0 becomes -0.0 and 1 changes sign.
    expect_scaled_only<Symlet5, double>(1.0, -0.22043274055001796, -4.536531177287124);
    expect_scaled_only<Symlet5, float>(1.0, -0.22043274343013763, -4.5365309715271);
    expect_scaled_only<Symlet5, std::complex<double>>(1.0, -0.22043274055001796, -4.536531177287124);
    expect_scaled_only<Symlet5, double>(0.0, -0.0, -0.0);
    expect_scaled_only<Symlet5, float>(-0.0, 0.0, 0.0);
    expect_scaled_only<Symlet5, std::complex<float>>(0.0, -0.0, -0.0);
    expect_scaled_only<Daubechies2, double>(1.0, 1.9318516525781366, 0.5176380902050415);
    expect_scaled_only<Daubechies2, float>(1.0, 1.9318516254425049, 0.517638087272644);
    expect_scaled_only<Daubechies3, double>(1.0, 0.4318799915172828, 2.3154580430707044);
    expect_scaled_only<Daubechies3, float>(1.0, 0.43187999725341797, 2.315458059310913);
    expect_scaled_only<Symlet4, double>(1.0, 2.3393164093471213, 0.42747530689065255);
    expect_scaled_only<Symlet4, float>(1.0, 2.3393163681030273, 0.42747530341148376);
    expect_scaled_only<Coiflet2, double>(1.0, 0.5773168514813308, 1.732151066496866);
    expect_scaled_only<Coiflet2, float>(1.0, 0.5773168802261353, 1.7321510314941406);
    expect_scaled_only<CDF9_7, double>(1.0, 1.1496043988602411, 0.8698644516247813);
    expect_scaled_only<CDF9_7, float>(1.0, 1.1496044397354126, 0.8698644638061523);
    expect_scaled_only<Bior3_1, double>(1.0, 0.9428090415820634, 1.0606601717798212);
    expect_scaled_only<Bior3_1, float>(1.0, 0.9428090453147888, 1.0606601238250732);
    expect_scaled_only<Bior1_5, float>(1.0, 1.4142135381698608, 0.7071067690849304);
    expect_scaled_only<Daubechies1, double>(1.0, 1.4142135623730951, 0.7071067811865475);
}

// Zero mode drops a tap entirely: an even sample all of whose taps fall
// outside the odds band keeps the sign of its zero through the steps and is
// then only scaled (so Symlet5's negative factors flip it).
TEST(SchemeWorkedValues, ZeroModeKeepsSignedZeros) {
    auto check = []<class W, class T>(Op op, Body body, std::size_t n_s, std::size_t n_d, double in, bool neg_out) {
        std::mt19937 rng(7);
        auto s = random_band<T>(rng, n_s), d = random_band<T>(rng, n_d);
        s[n_s - 1] = make<T>(in, in);
        run<W, T>(op, body, s, d, BC::Zero);
        for (real_t<T> x : parts(std::vector<T>{s[n_s - 1]})) {
            EXPECT_EQ(x, 0) << type_name<T>() << " " << body_name(body);
            EXPECT_EQ(std::signbit(x), neg_out) << type_name<T>() << " in " << in << " " << body_name(body);
        }
    };
    for (Body body : bodies())
        for_each_type([&]<class T>() {
            // Symlet4, n_s = 2, n_d = 1: both updates of s[1] read beyond d.
            check.template operator()<Symlet4, T>(Op::Forward, body, 2, 1, -0.0, true);
            // Symlet5: the updates skip s[1]; the negative K_s (forward) and
            // K_d (inverse, scaled first) flip the sign.
            check.template operator()<Symlet5, T>(Op::Forward, body, 2, 1, -0.0, false);
            check.template operator()<Symlet5, T>(Op::Forward, body, 2, 1, 0.0, true);
            check.template operator()<Symlet5, T>(Op::Inverse, body, 2, 1, -0.0, false);
            // Daubechies1 and Daubechies2 with n_s = n_d + 1: s[n_d] reads
            // only d[n_d] (and d[n_d + 1]), forward and inverse.
            for (std::size_t n_d : {1, 2, 5}) {
                check.template operator()<Daubechies1, T>(Op::Forward, body, n_d + 1, n_d, -0.0, true);
                check.template operator()<Daubechies2, T>(Op::Forward, body, n_d + 1, n_d, -0.0, true);
                check.template operator()<Daubechies2, T>(Op::Inverse, body, n_d + 1, n_d, -0.0, true);
            }
        });
}

namespace {

// Exact cases: every product is dyadic, so the value before scaling is exact
// in either body and precision; the result is that value times the factor.
struct ExactCase {
    BC bc;
    std::vector<double> s, d;          // input
    std::vector<double> s_out, d_out;  // before the final scaling
};

template <class W>
void expect_exact_forward(const ExactCase& c) {
    for_each_type([&]<class T>() {
        using R = real_t<T>;
        const R ks = static_cast<R>(LiftingScheme<W>::scale.K_s), kd = static_cast<R>(LiftingScheme<W>::scale.K_d);
        for (Body body : bodies()) {
            std::vector<T> s, d;
            for (double v : c.s) s.push_back(make<T>(v, -2 * v));
            for (double v : c.d) d.push_back(make<T>(v, -2 * v));
            run<W, T>(Op::Forward, body, s, d, c.bc);
            for (std::size_t k = 0; k < s.size(); ++k)
                EXPECT_EQ(s[k], make<T>(double(R(c.s_out[k]) * ks), double(R(-2 * c.s_out[k]) * ks)))
                    << type_name<T>() << " " << mode_name(c.bc) << " s[" << k << "] " << body_name(body);
            for (std::size_t k = 0; k < d.size(); ++k)
                EXPECT_EQ(d[k], make<T>(double(R(c.d_out[k]) * kd), double(R(-2 * c.d_out[k]) * kd)))
                    << type_name<T>() << " " << mode_name(c.bc) << " d[" << k << "] " << body_name(body);
        }
    });
}

}  // namespace

TEST(SchemeWorkedValues, Daubechies1) {
    for (BC bc : ALL_MODES) {
        // (0, 1): half of K_s, and K_d.
        expect_exact_forward<Daubechies1>({bc, {0}, {1}, {0.5}, {1}});
    }
    // Lane (1, 4, 2, 7, 4): d after the predict is (3, 5); s[2] gains half
    // of the extended odds sample at 2.
    const std::pair<BC, double> e2[] = {{BC::Zero, 0},      {BC::Periodic, 3}, {BC::Constant, 5},
                                        {BC::Symmetric, 5}, {BC::Reflect, 3},  {BC::Antisymmetric, -5},
                                        {BC::Smooth, 7},    {BC::Antireflect, 7}};
    for (auto [bc, e] : e2) expect_exact_forward<Daubechies1>({bc, {1, 2, 4}, {4, 7}, {2.5, 4.5, 4 + 0.5 * e}, {3, 5}});
}

TEST(SchemeWorkedValues, Bior1_3) {
    for (BC bc : ALL_MODES) {
        // Unit impulses at x[6] and x[7] (n_d = 8, both parities).
        for (std::size_t p : {0, 1}) {
            std::vector<double> z(8 + p, 0.0), zd(8, 0.0), s = z, d = zd, so = z, dd = zd;
            s[3] = 1;
            so[2] = 0.0625, so[3] = 0.5, so[4] = -0.0625, dd[3] = -1;
            expect_exact_forward<Bior1_3>({bc, s, zd, so, dd});
            d[3] = 1;
            so = z, dd = zd;
            so[2] = -0.0625, so[3] = 0.5, so[4] = 0.0625, dd[3] = 1;
            expect_exact_forward<Bior1_3>({bc, z, d, so, dd});
        }
    }
    // Ramp x[k] = k, n_d = 5: d = 1; s[i] = 2i + 0.5 except at the edges
    // under Zero and Antisymmetric.
    for (BC bc : ALL_MODES)
        for (std::size_t p : {0, 1}) {
            const std::size_t n_d = 5;
            std::vector<double> s, d, so;
            for (std::size_t i = 0; i < n_d + p; ++i) s.push_back(2.0 * i), so.push_back(2.0 * i + 0.5);
            for (std::size_t i = 0; i < n_d; ++i) d.push_back(2.0 * i + 1);
            if (bc == BC::Zero) {
                so[0] = 0.4375, so[n_d - 1] = 2.0 * n_d - 2 + 0.5625;
                if (p) so[n_d] = 2.0 * n_d + 0.0625;
            } else if (bc == BC::Antisymmetric) {
                so[0] = 0.375, so[n_d - 1] = 2.0 * n_d - 2 + 0.625;
                if (p) so[n_d] = 2.0 * n_d - 0.375;
            }
            expect_exact_forward<Bior1_3>({bc, s, d, so, std::vector<double>(n_d, 1.0)});
        }
    // Lane (1, 3, 5): d0 = 2; s[0] = 1 + 0.5 d0 in every mode; s[1] reads
    // d0 and the odds extended at 1 and 2.
    for (BC bc : ALL_MODES) {
        const double s1 = bc == BC::Zero ? 5.125 : bc == BC::Antisymmetric ? 4.0 : 6.0;
        expect_exact_forward<Bior1_3>({bc, {1, 5}, {3}, {2, s1}, {2}});
    }
}

TEST(SchemeWorkedValues, Bior1_5) {
    // Lane (1, 3, 5): n_d = 1, every update tap reads d0 = 2 or its extension
    // (Antisymmetric: -d0 at -1, 1, 3 and +d0 at -2, 2; Zero: only d[0]).
    for (BC bc : ALL_MODES) {
        const double s1 = bc == BC::Zero ? 5 + 0.0859375 * 2 : bc == BC::Antisymmetric ? 4.0 : 6.0;
        expect_exact_forward<Bior1_5>({bc, {1, 5}, {3}, {2, s1}, {2}});
        expect_exact_forward<Bior1_5>({bc, {1}, {3}, {2}, {2}});
    }
}

namespace {
template <class W>
void expect_forward_near(BC bc, std::vector<double> s, std::vector<double> d, const std::vector<double>& s_out,
                         const std::vector<double>& d_out, double tol) {
    Engine<W, double>::forward(s, d, bc);
    for (std::size_t k = 0; k < s.size(); ++k)
        EXPECT_NEAR(s[k], s_out[k] * LiftingScheme<W>::scale.K_s, tol) << mode_name(bc) << " s[" << k << "]";
    for (std::size_t k = 0; k < d.size(); ++k)
        EXPECT_NEAR(d[k], d_out[k] * LiftingScheme<W>::scale.K_d, tol) << mode_name(bc) << " d[" << k << "]";
}
}  // namespace

// Bior3_1 in exact arithmetic with the predicts read as -1/3 and -4/9; values
// before the scaling.
TEST(SchemeWorkedValues, Bior3_1) {
    for (BC bc : ALL_MODES) {
        // Lane (3, 7).
        const bool z = bc == BC::Zero, a = bc == BC::Antisymmetric;
        expect_forward_near<Bior3_1>(bc, {3}, {7}, {z ? 10.875 : a ? 15.0 : 7.5}, {z ? 13. / 6 : a ? 4. / 3 : 8. / 3},
                                     1e-14);
    }
    // Ramp 0..7: (d[0], d[3]) per mode; s under Smooth and Antireflect.
    const std::pair<BC, std::pair<double, double>> ramp[] = {
        {BC::Zero, {1. / 6, 4. / 3}},       {BC::Periodic, {4. / 3, 4. / 3}}, {BC::Constant, {2. / 9, 1. / 3}},
        {BC::Symmetric, {2. / 9, 1. / 3}},  {BC::Reflect, {4. / 9, 2. / 3}},  {BC::Antisymmetric, {1. / 9, 7. / 3}},
        {BC::Smooth, {0, 0}},               {BC::Antireflect, {0, 0}}};
    for (auto [bc, e] : ramp) {
        std::vector<double> s = {0, 2, 4, 6}, d = {1, 3, 5, 7};
        Engine<Bior3_1, double>::forward(s, d, bc);
        const double kd = LiftingScheme<Bior3_1>::scale.K_d, ks = LiftingScheme<Bior3_1>::scale.K_s;
        EXPECT_NEAR(d[0], e.first * kd, 1e-14) << mode_name(bc);
        EXPECT_NEAR(d[1], 0, 1e-14) << mode_name(bc);
        EXPECT_NEAR(d[2], 0, 1e-14) << mode_name(bc);
        EXPECT_NEAR(d[3], e.second * kd, 1e-14) << mode_name(bc);
        if (bc == BC::Smooth || bc == BC::Antireflect) {
            for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(s[i], (0.75 + 3.0 * i) * ks, 1e-14) << mode_name(bc);
        }
    }
    // Constant lanes of 1 under Zero and Antisymmetric.
    expect_forward_near<Bior3_1>(BC::Zero, {1}, {1}, {2.125}, {1. / 18}, 1e-14);
    expect_forward_near<Bior3_1>(BC::Zero, {1, 1, 1}, {1, 1, 1}, {1.75, 1.5, 1.875}, {-1. / 9, 0, 1. / 6}, 1e-14);
    expect_forward_near<Bior3_1>(BC::Zero, {1, 1, 1, 1}, {1, 1, 1}, {1.75, 1.5, 1.5, 0.75}, {-1. / 9, 0, 0}, 1e-14);
    expect_forward_near<Bior3_1>(BC::Antisymmetric, {1}, {1}, {3}, {0}, 1e-14);
    expect_forward_near<Bior3_1>(BC::Antisymmetric, {1, 1, 1}, {1, 1, 1}, {2, 1.5, 2.25}, {-2. / 9, 0, 1. / 3},
                                 1e-14);
    expect_forward_near<Bior3_1>(BC::Antisymmetric, {1, 1, 1, 1}, {1, 1, 1}, {2, 1.5, 1.5, 0}, {-2. / 9, 0, 0},
                                 1e-14);
    // A quadratic lane: the inner details vanish in every mode.
    for (BC bc : ALL_MODES)
        for (std::size_t n : {11, 12}) {
            std::vector<double> s, d;
            for (std::size_t k = 0; k < n; ++k) (k % 2 ? d : s).push_back(double(k * k));
            Engine<Bior3_1, double>::forward(s, d, bc);
            for (std::size_t i = 1; 2 * i + 2 <= n - 1; ++i) EXPECT_NEAR(d[i], 0, 1e-12) << mode_name(bc) << " " << i;
        }
}

// One sample per band, s = 1 and d = 0: Daubechies2 and Symlet4 give 1/sqrt2
// and -1/sqrt2 in every mode but Zero and Antisymmetric (whose one-sample
// extensions differ).
TEST(SchemeWorkedValues, OneSamplePerBandGivesTheHaarPair) {
    auto check = []<class W, class T>(double tol) {
        for (BC bc : ALL_MODES) {
            if (bc == BC::Zero || bc == BC::Antisymmetric) continue;
            for (Body body : bodies()) {
                std::vector<T> s = {make<T>(1, 0)}, d = {make<T>(0, 0)};
                run<W, T>(Op::Forward, body, s, d, bc);
                EXPECT_NEAR(std::real(s[0]), M_SQRT1_2, tol) << type_name<T>() << " " << mode_name(bc);
                EXPECT_NEAR(std::real(d[0]), -M_SQRT1_2, tol) << type_name<T>() << " " << mode_name(bc);
                EXPECT_EQ(std::imag(s[0]), 0);
                EXPECT_EQ(std::imag(d[0]), 0);
            }
        }
        std::vector<T> s = {make<T>(1, 0)}, d = {make<T>(0, 0)};
        Engine<W, T>::forward(s, d, BC::Zero);
        EXPECT_GT(std::abs(std::real(s[0]) - M_SQRT1_2), 1e-3) << type_name<T>();
        s = {make<T>(1, 0)}, d = {make<T>(0, 0)};
        Engine<W, T>::forward(s, d, BC::Antisymmetric);
        EXPECT_GT(std::abs(std::real(s[0]) - M_SQRT1_2), 1e-3) << type_name<T>();
    };
    check.template operator()<Daubechies2, double>(4e-16);
    check.template operator()<Daubechies2, float>(1e-6);
    check.template operator()<Symlet4, std::complex<double>>(8e-16);
    check.template operator()<Symlet4, std::complex<float>>(1e-6);
}

TEST(SchemeWorkedValues, Daubechies2) {
    const double c1 = -1.7320508075688772, c2a = 0.4330127018922193;
    const double ks = 1.9318516525781366, kd = 0.5176380902050415;
    // Impulse at s[0] under Symmetric: the +1 tap copies s[0] (as step 2
    // left it) into d[1], and into d[0] through the extension at -1.
    std::vector<double> s = {1, 0, 0, 0}, d = {0, 0, 0, 0};
    Engine<Daubechies2, double>::forward(s, d, BC::Symmetric);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], 0);
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(d[2], 0);
    EXPECT_EQ(d[3], 0);
    EXPECT_NEAR(s[0], 0.48296291314453416, 4e-16);
    EXPECT_NEAR(d[1], 0.12940952255126037, 4e-16);
    EXPECT_NEAR(d[0], kd * (c1 + (1 + c2a * c1)), 4e-16);
    // Constant lanes: sqrt2 and 0 in every mode but Zero and Antisymmetric;
    // linear lanes: zero details under Smooth and Antireflect.
    for (std::size_t n = 2; n <= 20; ++n)
        for (BC bc : ALL_MODES) {
            std::vector<double> cs((n + 1) / 2, 1.0), cd(n / 2, 1.0), ls, ld;
            for (std::size_t k = 0; k < n; ++k) (k % 2 ? ld : ls).push_back(double(k));
            Engine<Daubechies2, double>::forward(cs, cd, bc);
            Engine<Daubechies2, double>::forward(ls, ld, bc);
            if (bc != BC::Zero && bc != BC::Antisymmetric) {
                for (double v : cs) EXPECT_NEAR(v, M_SQRT2, 1e-15) << mode_name(bc) << " n=" << n;
                for (double v : cd) EXPECT_NEAR(v, 0, 1e-15) << mode_name(bc) << " n=" << n;
            }
            if (n >= 4 && (bc == BC::Smooth || bc == BC::Antireflect)) {
                for (double v : ld) EXPECT_NEAR(v, 0, 1e-14) << mode_name(bc) << " n=" << n;
            }
        }
    // Adjoints with one sample per band, s = 1, d = 0, exact under Zero.
    for (Body body : bodies()) {
        std::vector<double> af_s = {1}, af_d = {0}, ai_s = {1}, ai_d = {0};
        run<Daubechies2, double>(Op::AdjointForward, body, af_s, af_d, BC::Zero);
        run<Daubechies2, double>(Op::AdjointInverse, body, ai_s, ai_d, BC::Zero);
        EXPECT_EQ(af_d[0], c2a * ks);
        EXPECT_EQ(af_s[0], ks + c1 * (c2a * ks));
        EXPECT_EQ(ai_s[0], kd);
        EXPECT_EQ(ai_d[0], -(c2a * ks));
        af_s = {1}, af_d = {0}, ai_s = {1}, ai_d = {0};
        run<Daubechies2, double>(Op::AdjointForward, body, af_s, af_d, BC::Symmetric);
        run<Daubechies2, double>(Op::AdjointInverse, body, ai_s, ai_d, BC::Symmetric);
        for (double v : {af_s[0], af_d[0], ai_s[0], -ai_d[0]}) EXPECT_NEAR(v, M_SQRT1_2, 3e-16);
    }
}

// Daubechies1 adjoints with n_s = n_d + 1 and only s[n_d] set: half of it is
// folded onto the odds through the extension at index n_d. adjoint_forward
// scales first and then subtracts the odds from the evens (transposed
// predict); adjoint_inverse runs that predict first (on zero odds), subtracts
// the folded terms, and scales last.
TEST(SchemeWorkedValues, Daubechies1AdjointEdgeFold) {
    // (term index from the end of d, term factor) per mode, n_d >= 2.
    struct Fold { BC bc; std::vector<std::pair<int, double>> terms; };
    const Fold folds[] = {{BC::Zero, {}},
                          {BC::Periodic, {{-99, 1}}},  // index 0
                          {BC::Constant, {{1, 1}}},
                          {BC::Symmetric, {{1, 1}}},
                          {BC::Reflect, {{2, 1}}},
                          {BC::Antisymmetric, {{1, -1}}},
                          {BC::Smooth, {{2, -1}, {1, 2}}},
                          {BC::Antireflect, {{1, 2}, {2, -1}}}};
    const double ks = 1.4142135623730951, kd = 0.7071067811865475;
    for (std::size_t n_d : {2, 5})
        for (const Fold& f : folds)
            for (Body body : bodies()) {
                std::vector<double> s(n_d + 1, 0.0), d(n_d, 0.0), si = s, di = d;
                s[n_d] = 1, si[n_d] = 1;
                run<Daubechies1, double>(Op::AdjointForward, body, s, d, f.bc);
                run<Daubechies1, double>(Op::AdjointInverse, body, si, di, f.bc);
                std::vector<double> wd(n_d, 0.0), wdi(n_d, 0.0);
                for (auto [from_end, factor] : f.terms) {
                    const std::size_t k = from_end == -99 ? 0 : n_d - std::size_t(from_end);
                    wd[k] += (0.5 * ks) * factor;  // s[n_d] scaled first
                    wdi[k] -= 0.5 * factor;        // unscaled; the scaling comes last
                }
                for (std::size_t k = 0; k < n_d; ++k) {
                    EXPECT_EQ(d[k], wd[k]) << mode_name(f.bc) << " n_d=" << n_d << " d[" << k << "]";
                    EXPECT_EQ(s[k], 0.0 - wd[k]) << mode_name(f.bc) << " n_d=" << n_d << " s[" << k << "]";
                    EXPECT_EQ(di[k], wdi[k] * ks) << mode_name(f.bc) << " n_d=" << n_d << " d[" << k << "]";
                    EXPECT_EQ(si[k], 0.0) << mode_name(f.bc) << " n_d=" << n_d << " s[" << k << "]";
                }
                EXPECT_EQ(s[n_d], ks);
                EXPECT_EQ(si[n_d], kd);
            }
}

// CDF9_7 with one sample per band: every step reads the other band's single
// sample twice, once through the extension, so each step counts it f times:
// f = 2 (one-sample extension is the sample), 1 (Zero), 0 (Antisymmetric).
TEST(SchemeWorkedValues, Cdf97OneSamplePerBandAdjoints) {
    const double c[] = {-1.5861343420599237, -0.052980118572961414, 0.8829110755309333, 0.44350685204397117};
    const double ks = 1.1496043988602411, kd = 0.8698644516247813, s0 = 0.3, d0 = -0.7;
    for (BC bc : ALL_MODES) {
        const double f = bc == BC::Zero ? 1 : bc == BC::Antisymmetric ? 0 : 2;
        // adjoint_forward: scaling, then the transposed steps 4, 3, 2, 1.
        double s = ks * s0, d = kd * d0;
        d += f * c[3] * s;
        s += f * c[2] * d;
        d += f * c[1] * s;
        s += f * c[0] * d;
        std::vector<double> vs = {s0}, vd = {d0};
        Engine<CDF9_7, double>::adjoint_forward(vs, vd, bc);
        EXPECT_NEAR(vs[0], s, 1e-15) << mode_name(bc);
        EXPECT_NEAR(vd[0], d, 1e-15) << mode_name(bc);
        // adjoint_inverse: the transposed negated steps 1, 2, 3, 4, then scaling.
        s = s0, d = d0;
        s -= f * c[0] * d;
        d -= f * c[1] * s;
        s -= f * c[2] * d;
        d -= f * c[3] * s;
        vs = {s0}, vd = {d0};
        Engine<CDF9_7, double>::adjoint_inverse(vs, vd, bc);
        EXPECT_NEAR(vs[0], kd * s, 1e-15) << mode_name(bc);
        EXPECT_NEAR(vd[0], ks * d, 1e-15) << mode_name(bc);
    }
}
