// Tests of the lifting scheme tables of Bior2_4, Bior2_6 and Bior2_8: both
// typed suites (the engine against the one-tap reference, round trips, exact
// transposes; equivalent filters against the library's filter banks,
// vanishing moments) and worked values that pin the band-edge handling of
// short bands, the order of edge terms and the signs of zeros.
// scripts/check_lifting_schemes.py checks the same tables without the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "wavelets.hpp"  // first: declares the wavelet types the scheme headers name
#include "lwt/bior.hpp"
#include "lwt/engine.hpp"
#include "simd.hpp"
#include "lifting_harness.hpp"

using namespace vorl;
using namespace vorl::lwt;
using namespace lifting_support;

// The lifting outputs sit on the filter banks' centre taps: the lowpass
// centre (index width/2) at x[2i], the highpass centre (index width/2 - 1,
// -sqrt2/2) at x[2i+1], with the detail negated. Two vanishing moments.
namespace lifting_support {
template <> Bank bank<Bior2_4>() { return library_bank<Bior2_4>(5, 5, -1, 2); }
template <> Bank bank<Bior2_6>() { return library_bank<Bior2_6>(7, 7, -1, 2); }
template <> Bank bank<Bior2_8>() { return library_bank<Bior2_8>(9, 9, -1, 2); }
}  // namespace lifting_support

using Bior2xSchemes = ::testing::Types<Bior2_4, Bior2_6, Bior2_8>;
INSTANTIATE_TYPED_TEST_SUITE_P(Bior2x, LiftingSchemeTest, Bior2xSchemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Bior2x, LiftingBlockTest, Bior2xSchemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Bior2x, ShippedSchemeTest, Bior2xSchemes);

namespace {

// The matrix of an operation on float64 bands of lengths n_s, n_d, built
// column by column from unit vectors: m[row][col], evens first.
template <class W>
std::vector<std::vector<double>> op_matrix(Op op, Body body, BC bc, std::size_t n_s, std::size_t n_d) {
    const std::size_t n = n_s + n_d;
    std::vector<std::vector<double>> m(n, std::vector<double>(n));
    for (std::size_t k = 0; k < n; ++k) {
        std::vector<double> s(n_s), d(n_d);
        (k < n_s ? s[k] : d[k - n_s]) = 1.0;
        run<W, double>(op, body, s, d, bc);
        for (std::size_t i = 0; i < n; ++i) m[i][k] = i < n_s ? s[i] : d[i - n_s];
    }
    return m;
}

// Bit-exact worked values of one operation: inputs and outputs per band.
struct ValueCase {
    Op op;
    BC bc;
    std::vector<double> s, d, s_out, d_out;
};

// Runs the case in both bodies for T (real, or complex with both parts equal
// to the real input: each part must come out as the real result).
template <class W, class T>
void expect_values(const ValueCase& c) {
    using R = real_t<T>;
    for (Body body : bodies()) {
        std::vector<T> s, d;
        for (double v : c.s) s.push_back(make<T>(v, v));
        for (double v : c.d) d.push_back(make<T>(v, v));
        run<W, T>(c.op, body, s, d, c.bc);
        auto check = [&](const std::vector<T>& got, const std::vector<double>& want, const char* band) {
            ASSERT_EQ(got.size(), want.size());
            const auto p = parts(got);
            for (std::size_t k = 0; k < p.size(); ++k) {
                const R w = static_cast<R>(want[k / components_v<T>]);
                EXPECT_EQ(std::memcmp(&p[k], &w, sizeof(R)), 0)
                    << type_name<T>() << " " << op_name(c.op) << " " << mode_name(c.bc) << " " << band << "[" << k
                    << "] got " << p[k] << " want " << w << " " << body_name(body);
            }
        };
        check(s, c.s_out, "s");
        check(d, c.d_out, "d");
    }
}

}  // namespace

// Bior2_4 with two samples per band: the inverse in exact dyadic arithmetic
// (in 1/128) on the scaled inputs K_d*s, K_s*d, one row per output (s0, s1,
// d0, d1), columns (s0, s1, d0, d1). Step A reads the odds at -2 and -1 (two
// reflections of a two-sample band at -2), step B the evens at 2. The
// adjoint_inverse is its transpose, scaled after the steps.
TEST(SchemeWorkedValues, Bior2_4TwoSamplesPerBandInverseAndItsAdjoint) {
    using M = std::array<std::array<int, 4>, 4>;
    const M periodic = {{{128, 0, -32, -32}, {0, 128, -32, -32}, {64, 64, 96, -32}, {64, 64, -32, 96}}};
    const M smooth = {{{128, 0, -96, 32}, {0, 128, -32, -32}, {64, 64, 64, 0}, {-64, 192, 0, 64}}};
    const std::pair<BC, M> cases[] = {
        {BC::Zero, {{{128, 0, -38, 6}, {0, 128, -38, -38}, {64, 64, 90, -16}, {0, 64, -19, 109}}}},
        {BC::Periodic, periodic},
        {BC::Constant, {{{128, 0, -70, 6}, {0, 128, -32, -32}, {64, 64, 77, -13}, {0, 128, -32, 96}}}},
        {BC::Symmetric, {{{128, 0, -76, 12}, {0, 128, -32, -32}, {64, 64, 74, -10}, {0, 128, -32, 96}}}},
        {BC::Reflect, periodic},
        {BC::Antisymmetric, {{{128, 0, 0, 0}, {0, 128, -44, -44}, {64, 64, 106, -22}, {0, 0, 0, 128}}}},
        {BC::Smooth, smooth},
        {BC::Antireflect, smooth},
    };
    const double ks = LiftingScheme<Bior2_4>::scale.K_s, kd = LiftingScheme<Bior2_4>::scale.K_d;
    const double factor[] = {kd, kd, ks, ks};
    for (const auto& [bc, t] : cases)
        for (Body body : bodies()) {
            const auto inv = op_matrix<Bior2_4>(Op::Inverse, body, bc, 2, 2);
            const auto adj = op_matrix<Bior2_4>(Op::AdjointInverse, body, bc, 2, 2);
            for (std::size_t r = 0; r < 4; ++r)
                for (std::size_t c = 0; c < 4; ++c) {
                    EXPECT_NEAR(inv[r][c], t[r][c] / 128.0 * factor[c], 1e-15)
                        << mode_name(bc) << " inverse row " << r << " col " << c << " " << body_name(body);
                    EXPECT_EQ(adj[c][r], t[r][c] / 128.0 * factor[c])
                        << mode_name(bc) << " adjoint_inverse row " << c << " col " << r << " " << body_name(body);
                }
        }
}

// Bior2_8 adjoints with one sample per band (and two evens): every edge term
// folds onto sample 0, and the results depend on the order of the terms and
// on each edge sum starting from its first product. Under Periodic, -0 in
// both bands gives s = -0 and d = +0 (an edge sum started from +0 would turn
// s to +0 in adjoint_forward).
TEST(SchemeWorkedValues, Bior2_8OneSampleAdjoints) {
    const ValueCase zeros[] = {
        {Op::AdjointForward, BC::Periodic, {-0.0}, {-0.0}, {-0.0}, {0.0}},
        {Op::AdjointInverse, BC::Periodic, {-0.0}, {-0.0}, {-0.0}, {0.0}},
    };
    for (const ValueCase& c : zeros) for_each_type([&]<class T>() { expect_values<Bior2_8, T>(c); });
    const ValueCase f64[] = {
        {Op::AdjointForward, BC::Zero, {1}, {1}, {0.8293744515418631}, {1.1696782216624642}},
        {Op::AdjointForward, BC::Symmetric, {1}, {1}, {-2.220446049250313e-16}, {1.4142135623730954}},
        {Op::AdjointForward, BC::Antisymmetric, {1}, {1}, {1.4142135623730951}, {0.7071067811865475}},
        {Op::AdjointForward, BC::Symmetric, {3, 1}, {2}, {2.1213203435596424, -0.7071067811865481},
         {4.2426406871192865}},
        {Op::AdjointInverse, BC::Zero, {1}, {1}, {1.0606601717798212}, {0.7203564016592203}},
        {Op::AdjointInverse, BC::Symmetric, {1}, {1}, {1.414213562373095}, {0.0}},
        {Op::AdjointInverse, BC::Antisymmetric, {1}, {1}, {0.7071067811865475}, {1.4142135623730951}},
        {Op::AdjointInverse, BC::Symmetric, {3, 1}, {2}, {2.82842712474619, 1.414213562373095},
         {-1.4142135623730951}},
    };
    for (const ValueCase& c : f64) {
        expect_values<Bior2_8, double>(c);
        expect_values<Bior2_8, std::complex<double>>(c);
    }
    const ValueCase f32[] = {
        {Op::AdjointForward, BC::Symmetric, {3, 1}, {2}, {2.1213202, -0.7071067}, {4.2426405}},
        {Op::AdjointInverse, BC::Symmetric, {3, 1}, {2}, {2.828427, 1.4142135}, {-1.4142135}},
    };
    for (const ValueCase& c : f32) {
        expect_values<Bior2_8, float>(c);
        expect_values<Bior2_8, std::complex<float>>(c);
    }
}

// adjoint_forward(adjoint_inverse(y)) and adjoint_inverse(adjoint_forward(y))
// are the transposes of inverse(forward(x)) and forward(inverse(x)): both equal
// K_s*K_d*y with the stored factors (1 - 2.03e-17 in float64, 1 - 3.42e-8 in
// float32), not y, for every mode and pair of lengths.
TEST(SchemeWorkedValues, Bior2_6AdjointCompositionsScaleByKsKd) {
    using S = LiftingScheme<Bior2_6>;
    std::mt19937 rng(41);
    for_each_type([&]<class T>() {
        using R = real_t<T>;
        const double kappa = double(static_cast<R>(S::scale.K_s)) * double(static_cast<R>(S::scale.K_d));
        const double tol = std::is_same_v<R, float> ? 2e-6 : 4e-15;
        for (std::size_t n_d = 0; n_d <= 14; ++n_d)
            for (std::size_t p : {0, 1})
                for (BC bc : ALL_MODES)
                    for (Body body : bodies())
                        for (auto [first, second] : {std::pair{Op::AdjointInverse, Op::AdjointForward},
                                                     std::pair{Op::AdjointForward, Op::AdjointInverse}}) {
                            const auto s0 = random_band<T>(rng, n_d + p), d0 = random_band<T>(rng, n_d);
                            auto s = s0, d = d0;
                            run<Bior2_6, T>(first, body, s, d, bc);
                            run<Bior2_6, T>(second, body, s, d, bc);
                            double err = 0;
                            auto worst = [&](const std::vector<T>& got, const std::vector<T>& y) {
                                for (std::size_t k = 0; k < got.size(); ++k)
                                    err = std::max(err, std::abs(std::complex<double>(got[k]) -
                                                                 kappa * std::complex<double>(y[k])));
                            };
                            worst(s, s0);
                            worst(d, d0);
                            ASSERT_LE(err, tol) << type_name<T>() << " " << op_name(first) << " first, "
                                                << mode_name(bc) << " n_d=" << n_d << " p=" << p << " "
                                                << body_name(body);
                        }
    });
    // One even sample is only scaled, by K_d and K_s: in float32 the product
    // rounds to the float below 1, in float64 to 1.
    for (Op first : {Op::AdjointInverse, Op::AdjointForward}) {
        const Op second = first == Op::AdjointInverse ? Op::AdjointForward : Op::AdjointInverse;
        std::vector<float> sf = {1}, df;
        run<Bior2_6, float>(first, Body::Portable, sf, df, BC::Symmetric);
        run<Bior2_6, float>(second, Body::Portable, sf, df, BC::Symmetric);
        EXPECT_EQ(sf[0], 1 - 0x1p-24f);
        std::vector<double> sd = {1}, dd;
        run<Bior2_6, double>(first, Body::Portable, sd, dd, BC::Symmetric);
        run<Bior2_6, double>(second, Body::Portable, sd, dd, BC::Symmetric);
        EXPECT_EQ(sd[0], 1.0);
    }
}

// Bior2_6 adjoint_inverse with one sample per band, values before the final
// scaling exact: under Symmetric every outside index folds onto sample 0
// (s + d, (d - s)/2), under Zero the outside contributions are dropped.
TEST(SchemeWorkedValues, Bior2_6OneSampleAdjointInverse) {
    const double ks = LiftingScheme<Bior2_6>::scale.K_s, kd = LiftingScheme<Bior2_6>::scale.K_d;
    const ValueCase cases[] = {
        {Op::AdjointInverse, BC::Symmetric, {3}, {1.5}, {4.5 * kd}, {-0.75 * ks}},
        {Op::AdjointInverse, BC::Zero, {3}, {1.5}, {3.75 * kd}, {(1.5 - 0.31640625 * 3.75) * ks}},
    };
    for (const ValueCase& c : cases) {
        expect_values<Bior2_6, double>(c);
        expect_values<Bior2_6, std::complex<double>>(c);
    }
}

// Bior2_6 forward on the ramp x[k] = k, n_s = n_d = 8: the highpass
// annihilates it, so only d[7] (which reads the evens extended at 8) can be
// non-zero, and the evens whose update reads no extended odds are exactly
// x[2i]*K_s; under Smooth and Antireflect the extension is the ramp itself.
TEST(SchemeWorkedValues, Bior2_6RampLane) {
    struct Ramp {
        BC bc;
        double d7;             // before the scaling
        std::size_t lo, hi;    // evens [lo, hi) exactly x[2i]*K_s
    };
    const Ramp ramps[] = {{BC::Zero, 8, 0, 5},      {BC::Periodic, 8, 3, 5}, {BC::Constant, 1, 0, 5},
                          {BC::Symmetric, 1, 0, 5}, {BC::Reflect, 2, 0, 5},  {BC::Antisymmetric, 15, 0, 5},
                          {BC::Smooth, 0, 0, 8},    {BC::Antireflect, 0, 0, 8}};
    for (const Ramp& r : ramps)
        for (Body body : bodies())
            for_each_type([&]<class T>() {
                using R = real_t<T>;
                if constexpr (std::is_same_v<T, R>) {
                    const R ks = static_cast<R>(LiftingScheme<Bior2_6>::scale.K_s);
                    const R kd = static_cast<R>(LiftingScheme<Bior2_6>::scale.K_d);
                    std::vector<R> s(8), d(8);
                    for (std::size_t i = 0; i < 8; ++i) s[i] = R(2 * i), d[i] = R(2 * i + 1);
                    run<Bior2_6, R>(Op::Forward, body, s, d, r.bc);
                    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(d[i], 0) << mode_name(r.bc) << " d[" << i << "]";
                    EXPECT_EQ(d[7], R(r.d7) * kd) << type_name<R>() << " " << mode_name(r.bc) << " " << body_name(body);
                    for (std::size_t i = r.lo; i < r.hi; ++i)
                        EXPECT_EQ(s[i], R(2 * i) * ks) << type_name<R>() << " " << mode_name(r.bc) << " s[" << i << "]";
                }
            });
}
