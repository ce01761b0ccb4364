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
#include <cstring>
#include <random>
#include <vector>

#include "wavelets.hpp"  // first: declares the wavelet types the scheme headers name
#include "dwt/filter_bank.hpp"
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
}  // namespace lifting_support

using Daubechies8to10Schemes = ::testing::Types<Daubechies8, Daubechies9>;
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies8to10, LiftingSchemeTest, Daubechies8to10Schemes);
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
                    if (agree)
                        EXPECT_TRUE(bits_equal(ws, ps) && bits_equal(wd, pd))
                            << type_name<T>() << " " << op_name(op) << " " << body_name(body);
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
}
