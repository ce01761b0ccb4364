// Tests of the lifting scheme tables of Bior4_2, Bior4_4, Bior4_6, Bior5_5 and
// Bior6_8, run through the engine: both typed suites of lifting_harness.hpp
// against the library's filter banks, the equivalent filters as the schemes'
// documentation states them, long-lane impulses and polynomials, and worked
// values that pin literals, dropped taps, fused taps and signed zeros.
// scripts/check_lifting_schemes.py checks the same tables without the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

#include "wavelets.hpp"  // first: declares the wavelet types the scheme headers name
#include "filter_bank.hpp"
#include "lwt/bior.hpp"
#include "lwt/engine.hpp"
#include "simd.hpp"
#include "lifting_harness.hpp"

using namespace vorl;
using namespace vorl::lwt;
using namespace lifting_support;

// The lifting outputs against the library's banks: lowpass centred on x[2i]
// (o_a = width / 2, Bior5_5: 7), highpass centred on x[2i+1]; the Bior4_x
// highpass has the lifting detail's sign, the Bior5_5 and Bior6_8 highpass the
// opposite one. Order: the highpass's vanishing moments.
namespace lifting_support {
template <> Bank bank<Bior4_2>() { return library_bank<Bior4_2>(4, 4, +1, 4); }
template <> Bank bank<Bior4_4>() { return library_bank<Bior4_4>(6, 6, +1, 4); }
template <> Bank bank<Bior4_6>() { return library_bank<Bior4_6>(8, 8, +1, 4); }
template <> Bank bank<Bior5_5>() { return library_bank<Bior5_5>(7, 7, -1, 5); }
template <> Bank bank<Bior6_8>() { return library_bank<Bior6_8>(11, 11, -1, 6); }
}  // namespace lifting_support

using Bior4to6Schemes = ::testing::Types<Bior4_2, Bior4_4, Bior4_6, Bior5_5, Bior6_8>;
INSTANTIATE_TYPED_TEST_SUITE_P(Bior4to6, LiftingSchemeTest, Bior4to6Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Bior4to6, LiftingBlockTest, Bior4to6Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Bior4to6, ShippedSchemeTest, Bior4to6Schemes);

// Bior6_8's step-2 coefficient is -9/16 in both precisions, and the float32
// step-4 values are the dyadic fractions the two ...874 double literals miss.
static_assert(LiftingScheme<Bior6_8>::steps[1].taps[0].coeff == -0.5625);
static_assert(static_cast<float>(LiftingScheme<Bior6_8>::steps[1].taps[1].coeff) == -0.5625f);
static_assert(LiftingScheme<Bior6_8>::steps[3].taps[0].coeff != -231.0 / 131072);
static_assert(LiftingScheme<Bior6_8>::steps[3].taps[2].coeff != -9583.0 / 131072);
static_assert(static_cast<float>(LiftingScheme<Bior6_8>::steps[3].taps[0].coeff) == -231.0f / 131072);
static_assert(static_cast<float>(LiftingScheme<Bior6_8>::steps[3].taps[2].coeff) == -9583.0f / 131072);
static_assert(static_cast<float>(LiftingScheme<Bior6_8>::steps[3].taps[5].coeff) == -9583.0f / 131072);
static_assert(static_cast<float>(LiftingScheme<Bior6_8>::steps[3].taps[7].coeff) == -231.0f / 131072);

namespace {

// Forward of a float64 lane of n samples (x[2i] evens, x[2i+1] odds).
template <class W>
void forward_lane(const std::vector<double>& x, BC bc, Body body, std::vector<double>& s, std::vector<double>& d) {
    s.clear(), d.clear();
    for (std::size_t k = 0; k < x.size(); ++k) (k % 2 ? d : s).push_back(x[k]);
    run<W, double>(Op::Forward, body, s, d, bc);
}

// A stated equivalent filter: coefficient of x[2i + first + k] is
// factor * num[k] / den.
struct Stated {
    int first;
    std::vector<double> num;
    double den;
};

// Impulses far from the ends of a 64-sample lane, every mode and body: the
// outputs are the stated filters, time-reversed around the impulse.
template <class W>
void expect_stated_filters(const Stated& low, const Stated& high, double kl, double kh, double tol) {
    auto coeff = [](const Stated& f, double k, std::int64_t m) {
        const std::int64_t j = m - f.first;
        return j >= 0 && j < std::int64_t(f.num.size()) ? k * f.num[j] / f.den : 0.0;
    };
    for (BC bc : ALL_MODES)
        for (Body body : bodies())
            for (std::size_t p = 28; p < 36; ++p) {
                std::vector<double> x(64, 0.0), s, d;
                x[p] = 1;
                forward_lane<W>(x, bc, body, s, d);
                for (std::size_t i = 0; i < s.size(); ++i) {
                    const std::int64_t m = std::int64_t(p) - std::int64_t(2 * i);
                    ASSERT_NEAR(s[i], coeff(low, kl, m), tol) << mode_name(bc) << " p=" << p << " s[" << i << "]";
                    ASSERT_NEAR(d[i], coeff(high, kh, m), tol) << mode_name(bc) << " p=" << p << " d[" << i << "]";
                }
            }
}

}  // namespace

TEST(Bior4to6WorkedValues, StatedEquivalentFilters) {
    const double ks = 2.8284271247461903, kd = 0.35355339059327373;
    const Stated bior4_high{-1, {1, -4, 6, -4, 1}, 4};
    expect_stated_filters<Bior4_2>({-3, {3, -12, 5, 40, 5, -12, 3}, 64}, bior4_high, ks, kd, 1e-15);
    expect_stated_filters<Bior4_4>({-5, {-5, 20, -1, -96, 70, 280, 70, -96, -1, 20, -5}, 512}, bior4_high, ks, kd,
                                   1e-15);
    expect_stated_filters<Bior4_6>(
        {-7, {35, -140, -55, 920, -557, -2932, 2625, 8400, 2625, -2932, -557, 920, -55, -140, 35}, 16384},
        bior4_high, ks, kd, 1e-15);
    // Bior5_5: sqrt2/4096 * (35, -175, ...) on x[2i-6..2i+7] and sqrt2/32 *
    // (-1, 5, -10, 10, -5, 1) on x[2i-2..2i+3].
    expect_stated_filters<Bior5_5>(
        {-6, {35, -175, 120, 800, -1357, -1575, 4200, 4200, -1575, -1357, 800, 120, -175, 35}, 4096},
        {-2, {-1, 5, -10, 10, -5, 1}, 32}, M_SQRT2, M_SQRT2, 1e-15);
}

// An 80-sample lane, all 0 but x[40] = 1, every mode: s[i] = lo[2i - 29] for
// 15 <= i <= 25, d[i] = -hi[2i - 29] for 18 <= i <= 21, all else 0.
TEST(Bior4to6WorkedValues, Bior6_8ImpulseOf80Samples) {
    using F = FilterBank<Bior6_8>;
    for (BC bc : ALL_MODES)
        for (Body body : bodies()) {
            std::vector<double> x(80, 0.0), s, d;
            x[40] = 1;
            forward_lane<Bior6_8>(x, bc, body, s, d);
            for (int i = 0; i < 40; ++i) {
                const double ws = i >= 15 && i <= 25 ? F::analysis_lowpass[2 * i - 29] : 0.0;
                const double wd = i >= 18 && i <= 21 ? -F::analysis_highpass[2 * i - 29] : 0.0;
                EXPECT_NEAR(s[i], ws, 1e-15) << mode_name(bc) << " " << body_name(body) << " s[" << i << "]";
                EXPECT_NEAR(d[i], wd, 1e-15) << mode_name(bc) << " " << body_name(body) << " d[" << i << "]";
            }
        }
}

// Polynomial lanes of degree below the order: the details vanish wherever
// their taps and every intermediate sample they depend on lie in the bands.
// Bior6_8: 60 samples k^5 - 3k^2 + 7 (up to 7.1e8), d[1..27] below 1e-7.
// Bior5_5: any quartic, d[1..n_d-2] zero within rounding.
TEST(Bior4to6WorkedValues, PolynomialLanesHaveZeroDetails) {
    for (BC bc : ALL_MODES)
        for (Body body : bodies()) {
            std::vector<double> x, s, d;
            for (int k = 0; k < 60; ++k) x.push_back(std::pow(double(k), 5) - 3.0 * k * k + 7);
            forward_lane<Bior6_8>(x, bc, body, s, d);
            for (int i = 1; i <= 27; ++i) EXPECT_LT(std::abs(d[i]), 1e-7) << mode_name(bc) << " d[" << i << "]";
            for (std::size_t n : {30, 31}) {
                x.clear();
                for (std::size_t k = 0; k < n; ++k) {
                    const double t = double(k) - 11.5;
                    x.push_back(((0.25 * t - 1) * t + 3) * t * t - 2 * t + 5);
                }
                forward_lane<Bior5_5>(x, bc, body, s, d);
                for (std::size_t i = 1; i + 2 <= d.size(); ++i)
                    EXPECT_NEAR(d[i], 0, 1e-11) << mode_name(bc) << " n=" << n << " d[" << i << "]";
            }
        }
}

// Bior5_5 complex64 inverse of one even sample and no odd: only the scaling
// by K_d's float32 value 0.2357022613286972 acts, so 4.242640495300293 (K_s
// in float32) becomes 0.9999999403953552, the imaginary zero stays +0.
TEST(Bior4to6WorkedValues, Bior5_5Complex64OneSampleInverse) {
    for (BC bc : ALL_MODES)
        for (Body body : bodies()) {
            std::vector<std::complex<float>> s = {{4.242640495300293f, 0.0f}}, d;
            run<Bior5_5, std::complex<float>>(Op::Inverse, body, s, d, bc);
            EXPECT_EQ(s[0].real(), 0.9999999403953552f) << mode_name(bc);
            EXPECT_EQ(s[0].imag(), 0.0f) << mode_name(bc);
            EXPECT_FALSE(std::signbit(s[0].imag())) << mode_name(bc);
        }
}

// One even sample and no odd: the update taps read an empty band and add
// nothing (not a +0 product), so a -0 sample stays -0 and +0 stays +0 in
// every operation, mode, body and element type.
TEST(Bior4to6WorkedValues, LoneEvenSampleKeepsTheSignOfZero) {
    auto check = []<class W>() {
        for_each_type([&]<class T>() {
            for (double z : {-0.0, 0.0})
                for (BC bc : ALL_MODES)
                    for (Op op : ALL_OPS)
                        for (Body body : bodies()) {
                            std::vector<T> s = {make<T>(z, z)}, d;
                            run<W, T>(op, body, s, d, bc);
                            for (real_t<T> v : parts(s)) {
                                EXPECT_EQ(v, 0) << type_name<T>() << " " << op_name(op) << " " << mode_name(bc);
                                EXPECT_EQ(std::signbit(v), std::signbit(z))
                                    << type_name<T>() << " " << op_name(op) << " " << mode_name(bc);
                            }
                        }
        });
    };
    check.template operator()<Bior4_6>();
    check.template operator()<Bior4_2>();
    check.template operator()<Bior5_5>();
    check.template operator()<Bior6_8>();
}

namespace {

// One sample per band under Zero: every tap off offset 0 reads outside a band
// of one sample and is dropped, so only the offset-0 taps act, each a rounded
// product and a rounded sum, except Bior5_5's one-tap first step, whose
// interior is the whole band: fused in the portable body, the unfused scalar
// tail of the AVX2 body. Expected (s, d) after the scaling.
template <class R>
struct ZeroCase {
    const char* name;
    void (*run)(Op, Body, std::vector<R>&, std::vector<R>&, BC);
    std::pair<R, R> (*out)(R a, R b, bool fused);
};

template <class R>
R c(double v) {
    return static_cast<R>(v);
}

// Bior4_x: s += -0.25 d; d -= s; s += c3 d (the last update's offset-0 tap).
template <class R>
std::pair<R, R> bior4(R a, R b, double c3) {
    const R s = a + c<R>(-0.25) * b, d = b - s;
    return {(s + c<R>(c3) * d) * c<R>(2.8284271247461903), d * c<R>(0.35355339059327373)};
}

template <class R>
std::vector<ZeroCase<R>> zero_cases() {
    return {
        {"Bior4_2", run<Bior4_2, R>, [](R a, R b, bool) { return bior4(a, b, 0.1875); }},
        {"Bior4_4", run<Bior4_4, R>, [](R a, R b, bool) { return bior4(a, b, 0.2265625); }},
        {"Bior4_6", run<Bior4_6, R>, [](R a, R b, bool) { return bior4(a, b, 0.24365234375); }},
        {"Bior5_5", run<Bior5_5, R>,
         [](R a, R b, bool fused) {
             const R d1 = fused ? std::fma(a, c<R>(-0.2), b) : b + c<R>(-0.2) * a;
             const R s = a + c<R>(-0.20833333333333334) * d1, d = d1 + c<R>(-1.5) * s;
             return std::pair{(s + c<R>(0.3333333333333333) * d) * c<R>(4.242640687119285),
                              d * c<R>(0.23570226039551587)};
         }},
        // d += -1/6 s; s += -9/16 d; d += -4/3 s; s += 28131/131072 d.
        {"Bior6_8", run<Bior6_8, R>,
         [](R a, R b, bool) {
             const R d1 = b + c<R>(-0.16666666666666666) * a, s = a + c<R>(-0.5625) * d1;
             const R d = d1 + c<R>(-1.3333333333333333) * s;
             return std::pair{(s + c<R>(0.21462249755859375) * d) * c<R>(5.656854249492381),
                              d * c<R>(0.17677669529663687)};
         }},
    };
}

}  // namespace

TEST(Bior4to6WorkedValues, OneSamplePerBandUnderZero) {
    auto check = []<class R>() {
        for (const ZeroCase<R>& k : zero_cases<R>())
            for (Body body : bodies())
                for (auto [a, b] : {std::pair{0.7, -0.3}, {1.0, 1.0}, {-0.123456789, 0.987654321}}) {
                    std::vector<R> s = {R(a)}, d = {R(b)};
                    k.run(Op::Forward, body, s, d, BC::Zero);
                    const auto [ws, wd] = k.out(R(a), R(b), body == Body::Portable);
                    EXPECT_EQ(s[0], ws) << k.name << " " << type_name<R>() << " " << body_name(body) << " a=" << a;
                    EXPECT_EQ(d[0], wd) << k.name << " " << type_name<R>() << " " << body_name(body) << " a=" << a;
                }
    };
    check.template operator()<double>();
    check.template operator()<float>();
}
