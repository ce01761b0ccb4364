// Tests of the lifting scheme tables of Daubechies8, Daubechies9 and
// Daubechies10: both typed suites (the engine against the reference, the
// equivalent filters against the library's filter banks, vanishing moments,
// inverse and adjoint identities) and worked values that pin what those
// cannot: exact zeros away from an impulse, the one-sample extension under
// Smooth, the scale pair's round-trip factor, which outputs the boundary mode
// may reach, and exactly rounded short lanes.
// scripts/check_lifting_schemes.py checks the same tables without the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "wavelets.hpp"  // first: declares the wavelet types the scheme headers name
#include "filter_bank.hpp"
#include "lwt/daubechies.hpp"
#include "lwt/engine.hpp"
#include "simd.hpp"
#include "lifting_harness.hpp"

using namespace vorl;
using namespace vorl::lwt;
using namespace lifting_support;

// Away from the lane ends s[i] = sum lp[k] x[2i + w - 1 - k] and
// d[i] = -sum hp[k] x[2i + 1 - k] (w the filter width).
namespace lifting_support {
template <> Bank bank<Daubechies8>() { return library_bank<Daubechies8>(15, 1, -1, 8); }
template <> Bank bank<Daubechies9>() { return library_bank<Daubechies9>(17, 1, -1, 9); }
template <> Bank bank<Daubechies10>() { return library_bank<Daubechies10>(19, 1, -1, 10); }
}  // namespace lifting_support

using Daubechies8to10Schemes = ::testing::Types<Daubechies8, Daubechies9, Daubechies10>;
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies8to10, LiftingSchemeTest, Daubechies8to10Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies8to10, LiftingBlockTest, Daubechies8to10Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies8to10, ShippedSchemeTest, Daubechies8to10Schemes);

// ---------------------------------------------------------------------------
// Worked values.

// Daubechies9, Zero, 100 samples per band: a unit impulse at x[100] or x[101]
// reaches exactly s[42..50] and d[50..58], with the filter bank's taps
// (s[i] = lp[2i + 17 - p], d[i] = -hp[2i + 1 - p]); every other output is
// exactly zero.
TEST(Daubechies8to10WorkedValues, Daubechies9ImpulseUnderZero) {
    using F = FilterBank<Daubechies9>;
    struct Case { std::size_t pos, s_first, s_last, d_first, d_last; };
    for (const Case& c : {Case{100, 42, 50, 50, 58}, Case{101, 42, 50, 50, 58}})
        for (Body body : bodies()) {
            std::vector<double> s(100, 0.0), d(100, 0.0);
            (c.pos % 2 ? d : s)[c.pos / 2] = 1.0;
            run<Daubechies9, double>(Op::Forward, body, s, d, BC::Zero);
            for (std::size_t i = 0; i < 100; ++i) {
                const std::int64_t ks = std::int64_t(2 * i + 17) - std::int64_t(c.pos);
                const std::int64_t kd = std::int64_t(2 * i + 1) - std::int64_t(c.pos);
                if (i >= c.s_first && i <= c.s_last)
                    EXPECT_NEAR(s[i], F::analysis_lowpass[ks], 1e-15) << "s[" << i << "] " << body_name(body);
                else
                    EXPECT_EQ(s[i], 0.0) << "s[" << i << "] pos " << c.pos << " " << body_name(body);
                if (i >= c.d_first && i <= c.d_last)
                    EXPECT_NEAR(d[i], -F::analysis_highpass[kd], 1e-15) << "d[" << i << "] " << body_name(body);
                else
                    EXPECT_EQ(d[i], 0.0) << "d[" << i << "] pos " << c.pos << " " << body_name(body);
            }
        }
}

// A lane of two samples (one per band): every mode but Zero and Antisymmetric
// extends a one-sample band by its own sample at any distance, Smooth
// included (Daubechies9's step 2 reads evens[-1] of a one-sample evens band:
// no second sample exists to form a difference with), so all six give the
// same bits in every operation, element type and body. Daubechies9's forward
// and inverse have no interior target here, so both bodies give the portable
// bits. Forward gives the Haar pair ((x0 + x1) / sqrt2, (x1 - x0) / sqrt2).
TEST(Daubechies8to10WorkedValues, TwoSampleLaneExtendsByTheSampleItself) {
    const BC same[] = {BC::Periodic, BC::Constant, BC::Symmetric, BC::Reflect, BC::Smooth, BC::Antireflect};
    auto check = [&]<class W>(bool bodies_agree) {
        for_each_type([&]<class T>() {
            using R = real_t<T>;
            const double tol = 64 * double(std::numeric_limits<R>::epsilon());
            const T x0 = make<T>(0.75, -0.375), x1 = make<T>(-0.3125, 0.5);
            for (Op op : ALL_OPS) {
                const bool agree = bodies_agree && (op == Op::Forward || op == Op::Inverse);
                std::vector<T> ps = {x0}, pd = {x1};
                run<W, T>(op, Body::Portable, ps, pd, BC::Constant);
                for (Body body : bodies()) {
                    std::vector<T> ws = {x0}, wd = {x1};
                    run<W, T>(op, body, ws, wd, BC::Constant);
                    if (agree) {
                        EXPECT_TRUE(bits_equal(ws, ps) && bits_equal(wd, pd))
                            << type_name<T>() << " " << op_name(op) << " " << body_name(body);
                    }
                    for (BC bc : same) {
                        std::vector<T> s = {x0}, d = {x1};
                        run<W, T>(op, body, s, d, bc);
                        EXPECT_TRUE(bits_equal(s, ws) && bits_equal(d, wd))
                            << type_name<T>() << " " << op_name(op) << " " << mode_name(bc) << " " << body_name(body);
                    }
                }
                if (op == Op::Forward) {
                    EXPECT_NEAR(std::abs(ps[0] - (x0 + x1) * R(M_SQRT1_2)), 0, tol) << type_name<T>();
                    EXPECT_NEAR(std::abs(pd[0] - (x1 - x0) * R(M_SQRT1_2)), 0, tol) << type_name<T>();
                }
            }
        });
    };
    check.template operator()<Daubechies8>(false);
    check.template operator()<Daubechies9>(true);
    check.template operator()<Daubechies10>(false);
}

namespace {

// The scale pair of a scheme as stated, in both precisions, and the double
// product K_s * K_d: a round trip of one level multiplies by that product.
struct ScaleCase {
    double ks, kd;
    float ks32, kd32;
    double product;
};

template <class W>
void expect_scale_pair(const ScaleCase& c) {
    using S = LiftingScheme<W>;
    EXPECT_EQ(S::scale.K_s * S::scale.K_d, c.product);
    for (Body body : bodies()) {
        // One even sample, no odd one: only the scaling acts.
        for (auto [fwd, inv] : {std::pair{Op::Forward, Op::Inverse}, std::pair{Op::AdjointForward, Op::AdjointInverse}}) {
            std::vector<double> s = {1.0}, d;
            run<W, double>(fwd, body, s, d, BC::Periodic);
            EXPECT_EQ(s[0], c.ks) << op_name(fwd);
            run<W, double>(inv, body, s, d, BC::Periodic);
            EXPECT_EQ(s[0], c.product) << op_name(inv);
            std::vector<float> f = {1.0f}, fd;
            run<W, float>(fwd, body, f, fd, BC::Periodic);
            EXPECT_EQ(f[0], c.ks32) << op_name(fwd);
            f = {1.0f};
            run<W, float>(inv, body, f, fd, BC::Periodic);
            EXPECT_EQ(f[0], c.kd32) << op_name(inv);
        }
    }
}

}  // namespace

// Daubechies10's K_s * K_d is 0.9999999999999999 in double (one unit below 1
// in the last place), so inverse(forward(x)) scales x by that; Daubechies8's
// and Daubechies9's products are exactly 1.
TEST(Daubechies8to10WorkedValues, ScalePairAndRoundTripFactor) {
    expect_scale_pair<Daubechies8>({3.5521621249988424, 0.28151868209008785, 3.5521622f, 0.28151867f, 1.0});
    expect_scale_pair<Daubechies9>({0.2668064753941648, 3.7480349700008464, 0.2668064832687378f, 3.748034954071045f, 1.0});
    expect_scale_pair<Daubechies10>({3.9336655098798, 0.2542158191865573, 3.9336655f, 0.2542158f, 0.9999999999999999});
    // A long lane: the round trip keeps the factor's size of error, no more.
    std::mt19937 rng(3);
    for (BC bc : ALL_MODES) {
        const auto s0 = random_band<double>(rng, 41), d0 = random_band<double>(rng, 40);
        auto s = s0, d = d0;
        Engine<Daubechies10, double>::forward(s, d, bc);
        Engine<Daubechies10, double>::inverse(s, d, bc);
        for (std::size_t k = 0; k < s.size(); ++k) EXPECT_NEAR(s[k], s0[k], 1e-14) << mode_name(bc);
        for (std::size_t k = 0; k < d.size(); ++k) EXPECT_NEAR(d[k], d0[k], 1e-14) << mode_name(bc);
    }
}

// The boundary mode reaches only the outputs whose filter support leaves the
// lane: with w the filter width, s[i] with 2i + w - 1 > n - 1 and d[i] with
// 2i + 1 - (w - 1) < 0. Every other output is bit-identical under all eight
// modes, in every element type and body.
TEST(Daubechies8to10WorkedValues, ModeReachesOnlyTheEdgeOutputs) {
    auto check = [&]<class W>(std::int64_t w) {
        std::mt19937 rng(9);
        for_each_type([&]<class T>() {
            for (std::size_t n : {40, 41, 57, 80})
                for (Body body : bodies()) {
                    const auto s0 = random_band<T>(rng, (n + 1) / 2), d0 = random_band<T>(rng, n / 2);
                    std::vector<T> ws = s0, wd = d0;
                    run<W, T>(Op::Forward, body, ws, wd, BC::Zero);
                    for (BC bc : ALL_MODES) {
                        auto s = s0, d = d0;
                        run<W, T>(Op::Forward, body, s, d, bc);
                        for (std::int64_t i = 0; i < std::int64_t(s.size()); ++i)
                            if (2 * i + w - 1 <= std::int64_t(n) - 1) {
                                EXPECT_TRUE(bits_equal(std::vector<T>{s[i]}, std::vector<T>{ws[i]}))
                                    << type_name<T>() << " n=" << n << " s[" << i << "] " << mode_name(bc);
                            }
                        for (std::int64_t i = 0; i < std::int64_t(d.size()); ++i)
                            if (2 * i + 1 - (w - 1) >= 0) {
                                EXPECT_TRUE(bits_equal(std::vector<T>{d[i]}, std::vector<T>{wd[i]}))
                                    << type_name<T>() << " n=" << n << " d[" << i << "] " << mode_name(bc);
                            }
                    }
                }
        });
    };
    check.template operator()<Daubechies8>(16);
    check.template operator()<Daubechies9>(18);
    check.template operator()<Daubechies10>(20);
}

// One sample per band under Zero: only the taps that read index 0 act, each a
// separately rounded multiply and add (a boundary pass), except a one-target
// interior, which the portable body fuses and the AVX2 body leaves to its
// unfused tail. Each case gives the result for one component (x0 = evens,
// x1 = odds on entry); complex samples run it on both parts.
TEST(Daubechies8to10WorkedValues, OneSamplePerBandUnderZero) {
    for_each_type([&]<class T>() {
        using R = real_t<T>;
        auto rr = [](double v) { return static_cast<R>(v); };
        auto mad = [](R t, R x, R c, bool fused) {
            if (fused) return std::fma(x, c, t);
            const R p = x * c;
            return t + p;
        };
        struct Case {
            const char* name;
            void (*run)(Op, Body, std::vector<T>&, std::vector<T>&, BC);
            Op op;
            std::function<std::pair<R, R>(R, R, bool)> want;  // (x0, x1, fused) -> (evens, odds)
        };
        const Case cases[] = {
            // Daubechies8 forward: step 1 (an interior of one target), then
            // the offset-0 tap of step 2; every other tap reads past a band.
            {"Daubechies8", run<Daubechies8, T>, Op::Forward,
             [&](R x0, R x1, bool fused) {
                 const R d = mad(x1, x0, rr(-5.7496416120242895), fused);
                 const R s = mad(x0, d, rr(0.16881724371813134), false);
                 return std::pair{s * rr(3.5521621249988424), d * rr(0.28151868209008785)};
             }},
            // Daubechies9 forward: step 1 adds its offset-0 tap to evens[0],
            // step 2 its offset-0 tap to odds[0]; no interior.
            {"Daubechies9", run<Daubechies9, T>, Op::Forward,
             [&](R x0, R x1, bool) {
                 const R s = mad(x0, x1, rr(6.403566670295305), false);
                 const R d = mad(x1, s, rr(-0.15244530713811316), false);
                 return std::pair{s * rr(0.2668064753941648), d * rr(3.7480349700008464)};
             }},
            // Daubechies10 adjoint_forward: scaling first, then transposed
            // step 2 (its offset-0 tap, into the odds) and transposed step 1.
            {"Daubechies10", run<Daubechies10, T>, Op::AdjointForward,
             [&](R x0, R x1, bool) {
                 R s = x0 * rr(3.9336655098798), d = x1 * rr(0.2542158191865573);
                 d = mad(d, s, rr(0.1389378752738825), false);
                 s = mad(s, d, rr(-7.055732716417224), false);
                 return std::pair{s, d};
             }},
            // Daubechies10 adjoint_inverse: negated transposed steps 1 and 2,
            // then scaling with the pair swapped; evens 1 and odds 0 give
            // (K_d, -0.1389378752738825 * K_s).
            {"Daubechies10", run<Daubechies10, T>, Op::AdjointInverse,
             [&](R x0, R x1, bool) {
                 const R s = mad(x0, x1, rr(7.055732716417224), false);
                 const R d = mad(x1, s, rr(-0.1389378752738825), false);
                 return std::pair{s * rr(0.2542158191865573), d * rr(3.9336655098798)};
             }},
        };
        const double inputs[][4] = {{1, 0, 0.5, -0.25}, {0.3, -0.7, -1.1, 0.9}};  // re x0, re x1, im x0, im x1
        for (const Case& c : cases)
            for (const auto& in : inputs)
                for (Body body : bodies()) {
                    std::vector<T> s = {make<T>(in[0], in[2])}, d = {make<T>(in[1], in[3])};
                    c.run(c.op, body, s, d, BC::Zero);
                    const bool fused = body == Body::Portable;
                    const auto [re_s, re_d] = c.want(rr(in[0]), rr(in[1]), fused);
                    std::vector<R> want_s = {re_s}, want_d = {re_d};
                    if constexpr (!std::is_same_v<T, R>) {
                        const auto [im_s, im_d] = c.want(rr(in[2]), rr(in[3]), fused);
                        want_s.push_back(im_s), want_d.push_back(im_d);
                    }
                    EXPECT_TRUE(bits_equal(parts(s), want_s) && bits_equal(parts(d), want_d))
                        << c.name << " " << op_name(c.op) << " " << type_name<T>() << " " << body_name(body)
                        << " x0=" << in[0];
                }
    });
}
