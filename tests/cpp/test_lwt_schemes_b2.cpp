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
}  // namespace lifting_support

using Bior2xSchemes = ::testing::Types<Bior2_4>;
INSTANTIATE_TYPED_TEST_SUITE_P(Bior2x, LiftingSchemeTest, Bior2xSchemes);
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
                const R w = static_cast<R>(want[k / (p.size() / want.size())]);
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
