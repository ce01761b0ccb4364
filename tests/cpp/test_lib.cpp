/*
 * Pins small building blocks to values worked out by hand or by a second formula: decomposition
 * depth, wavelet tables, assertion messages and the extension of a lane beyond its ends. The
 * extension is checked in two forms, a list of weighted in-lane terms and a directly computed
 * sample. A hand-worked table fixes the terms, and the value tests then hold the direct form to
 * the sum of those terms.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "boundarys.hpp"
#include "lib.hpp"
#include "wavelets.hpp"

using namespace vorl;

// The rows agree with counting how often a length can be halved, rounding up, before it drops
// below a bound: 2 for Daubechies1, 10 for Daubechies3 and 18 for CDF9_7. With Daubechies3, 37
// goes 37, 19, 10, 5, so three levels. The UINT64_MAX row needs 64 halvings, and rounding written
// as (n + 1) / 2 would wrap to 0 there.
TEST(MaxLevel, Table) {
    struct Case { Wavelet w; std::uint64_t n, level; };
    const Case cases[] = {
        {Wavelet::Daubechies1, 0, 0},  {Wavelet::Daubechies1, 1, 0},  {Wavelet::Daubechies1, 2, 1},
        {Wavelet::Daubechies1, 3, 2},  {Wavelet::Daubechies1, 4, 2},  {Wavelet::Daubechies1, 5, 3},
        {Wavelet::Daubechies1, 1000, 10}, {Wavelet::Daubechies3, 9, 0}, {Wavelet::Daubechies3, 10, 1},
        {Wavelet::Daubechies3, 18, 1}, {Wavelet::Daubechies3, 19, 2}, {Wavelet::Daubechies3, 37, 3},
        {Wavelet::Daubechies3, 1000, 7}, {Wavelet::CDF9_7, 17, 0},    {Wavelet::CDF9_7, 18, 1},
        {Wavelet::CDF9_7, 36, 2},      {Wavelet::CDF9_7, 100, 3},     {Wavelet::CDF9_7, 1000, 6},
        {Wavelet::Daubechies1, UINT64_MAX, 64},
    };
    for (const Case& c : cases) EXPECT_EQ(max_level(c.w, c.n), c.level) << name_of(c.w) << " n=" << c.n;
}

// The shallowest listed axis decides. With width 2 the axis of length 1 pulls the result to 0;
// without it, length 64 (6 levels) limits length 1000 (10 levels).
TEST(MaxLevel, Axes) {
    const std::uint64_t shape[] = {1000, 1, 64};
    const std::uint64_t all[] = {0, 1, 2}, two[] = {0, 2};
    EXPECT_EQ(max_level_for_axes(2, shape, all), 0u);
    EXPECT_EQ(max_level_for_axes(2, shape, two), 6u);
    EXPECT_EQ(max_level_for_axes(2, shape, std::span<const std::uint64_t>{}), 0u);
    const std::uint64_t bad[] = {0, 3};
    // FAIL returns from the test body, so a call that does not throw is still reported. The
    // message gives the position in the axis list, 1, and the value found there, 3.
    try {
        max_level_for_axes(2, shape, bad);
        FAIL();
    } catch (const AbortError& e) {
        EXPECT_STREQ(e.what(), "Requested axis[1]=3 is beyond the dimensionality of shape: 3");
    }
}

TEST(Wavelets, TypesMatchDiscriminants) {
    // Tables indexed by discriminant and tables built from the type list must line up, or a
    // wavelet would pick up another one's entry.
    const auto ids = per_wavelet_table<Wavelet>([]<class W>() { return W::id; });
    for (std::size_t k = 0; k < WAVELET_COUNT; ++k) EXPECT_EQ(index_of(ids[k]), k);
    EXPECT_EQ(width_of(Wavelet::CDF9_7), 10u);
    EXPECT_EQ(width_of(Wavelet::Bior6_8), 22u);
}

TEST(AssertionText, EqualityForm) {
    try {
        VORL_ASSERT_EQ(3, 4, "incorrect odd length, {}, for slice deinterleave", 3);
        FAIL();
    } catch (const AbortError& e) {
        EXPECT_STREQ(e.what(),
                     "assertion `left == right` failed: incorrect odd length, 3, for slice deinterleave\n"
                     "  left: 3\n right: 4");
    }
    try {
        VORL_ASSERT_NE(0, 0);
        FAIL();
    } catch (const AbortError& e) {
        EXPECT_STREQ(e.what(), "assertion `left != right` failed\n  left: 0\n right: 0");
    }
}

namespace {
using BC = BoundaryCondition;
using P = Part<double>;
// Copies the terms into a vector so that one comparison covers a whole list, including the order
// of its terms.
std::vector<P> parts(BC bc, std::uint64_t n, std::int64_t i) {
    auto l = BoundaryExtension::get_parts<double>(bc, n, i);
    return {l.begin(), l.end()};
}
P idx(std::int64_t j) { return {P::Index, 1.0, j}; }
P sc(double c, std::int64_t j) { return {P::Scaled, c, j}; }
}  // namespace

TEST(BoundaryParts, WorkedValues) {
    // Smooth continues the edge slope: for n=4, i=-2 it is x0 - 2(x1 - x0) = 3 x0 - 2 x1.
    // Antireflect may fold more than once: for n=3, i=-5 it is 2 x0 - x(5), where x(5) = 2 x2 -
    // x(-1) and x(-1) = 2 x0 - x1, which gathers to 4 x0 - 2 x2 - x1.
    struct Case { BC bc; std::uint64_t n; std::int64_t i; std::vector<P> want; };
    const Case cases[] = {
        {BC::Symmetric, 4, -1, {idx(0)}},     {BC::Symmetric, 4, -2, {idx(1)}},
        {BC::Symmetric, 4, 4, {idx(3)}},      {BC::Symmetric, 4, 5, {idx(2)}},
        {BC::Reflect, 4, -1, {idx(1)}},       {BC::Reflect, 4, -2, {idx(2)}},
        {BC::Reflect, 4, -4, {idx(2)}},       {BC::Reflect, 4, 4, {idx(2)}},
        {BC::Reflect, 4, 5, {idx(1)}},        {BC::Antisymmetric, 4, -1, {sc(-1, 0)}},
        {BC::Antisymmetric, 4, 4, {sc(-1, 3)}}, {BC::Antisymmetric, 4, 8, {idx(0)}},
        {BC::Smooth, 4, -2, {sc(3, 0), sc(-2, 1)}}, {BC::Smooth, 4, 5, {sc(-2, 2), sc(3, 3)}},
        {BC::Antireflect, 4, -1, {sc(2, 0), sc(-1, 1)}}, {BC::Antireflect, 4, 4, {sc(2, 3), sc(-1, 2)}},
        {BC::Antireflect, 4, -4, {sc(2, 0), sc(-2, 3), idx(2)}},
        {BC::Antireflect, 3, -5, {sc(4, 0), sc(-2, 2), sc(-1, 1)}},
        {BC::Periodic, 4, -1, {idx(3)}},      {BC::Periodic, 4, -4, {idx(0)}},
        {BC::Periodic, 4, 9, {idx(1)}},       {BC::Constant, 4, -7, {idx(0)}},
        {BC::Constant, 4, 9, {idx(3)}},       {BC::Zero, 4, -1, {}},
        {BC::Zero, 1, 0, {idx(0)}},           {BC::Zero, 1, 1, {}},
        {BC::Reflect, 1, -5, {idx(0)}},       {BC::Smooth, 1, 7, {idx(0)}},
        {BC::Antireflect, 1, -3, {idx(0)}},   {BC::Antisymmetric, 1, -1, {sc(-1, 0)}},
        {BC::Antisymmetric, 1, 1, {sc(-1, 0)}}, {BC::Antisymmetric, 1, -2, {idx(0)}},
        {BC::Antisymmetric, 1, 2, {idx(0)}},  {BC::Reflect, 2, -1, {idx(1)}},
        {BC::Reflect, 2, 2, {idx(0)}},        {BC::Reflect, 2, 3, {idx(1)}},
        {BC::Antireflect, 5, 2, {idx(2)}},    {BC::Smooth, 5, 2, {idx(2)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parts(c.bc, c.n, c.i), c.want)
            << BOUNDARY_NAMES[std::size_t(c.bc)] << " n=" << c.n << " i=" << c.i;
    // An empty lane has no sample to refer to, so each mode must return no terms, even for index
    // 0.
    for (std::size_t m = 0; m < BOUNDARY_COUNT; ++m)
        for (std::int64_t i : {-3, 0, 2}) EXPECT_TRUE(parts(BC(m), 0, i).empty());
}

TEST(BoundaryParts, FarIndexTerminates) {
    for (std::size_t m = 0; m < BOUNDARY_COUNT; ++m) {
        for (const P& p : parts(BC(m), 3, -100)) {
            EXPECT_GE(p.index, 0);
            EXPECT_LT(p.index, 3);
        }
    }
    // Antireflect: 2 in magnitude per step on each side.
    const auto l = parts(BC::Antireflect, 3, -100);
    // The index folds -100, 100, -96, 96 and so on down to 0, which takes 25 folds at each end,
    // hence 50 per edge sample plus the final in-lane term. The size is asserted first because the
    // next lines index the list.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(std::abs(l[0].coefficient), 50.0);
    EXPECT_EQ(std::abs(l[1].coefficient), 50.0);
}

// The periodic index is the Euclidean remainder, by the shortcuts within a
// period of the lane and by division farther out.
TEST(BoundaryParts, PeriodicIndexIsTheRemainder) {
    for (std::int64_t n = 1; n <= 7; ++n) {
        for (std::int64_t i = -5 * n; i <= 5 * n; ++i)
            EXPECT_EQ(boundary_detail::periodic_index(i, n), ((i % n) + n) % n) << "n=" << n << " i=" << i;
        for (std::int64_t i : {INT64_MIN + 1, INT64_MIN / 3, INT64_MAX / 3, INT64_MAX})
            EXPECT_EQ(boundary_detail::periodic_index(i, n), ((i % n) + n) % n) << "n=" << n << " i=" << i;
    }
}

// The value form equals the sum of the terms (exactly, with integer samples).
TEST(BoundaryValue, AgreesWithParts) {
    for (std::size_t m = 0; m < BOUNDARY_COUNT; ++m) {
        for (std::uint64_t n = 1; n <= 6; ++n) {
            std::vector<double> x(n);
            // Small integers keep each product and sum exact, so the two forms may add in
            // different orders and still compare equal.
            for (std::uint64_t k = 0; k < n; ++k) x[k] = double((k * 7 + 3) % 11) - 4.0;
            const auto nn = std::int64_t(n);
            for (std::int64_t i = -3 * nn; i < 4 * nn; ++i) {
                double v = 0.0, sum = 0.0;
                // A false result means the sample is dropped, which happens only in Zero mode
                // outside the lane; v is then set to 0 to match the empty sum.
                const bool kept = extended_sample(BC(m), x.data(), n, i, v);
                for (const P& p : parts(BC(m), n, i)) sum += p.kind == P::Index ? x[p.index] : p.coefficient * x[p.index];
                if (!kept) v = 0.0;
                EXPECT_EQ(v, sum) << BOUNDARY_NAMES[m] << " n=" << n << " i=" << i;
                EXPECT_EQ(kept, BC(m) != BC::Zero || (i >= 0 && i < nn));
            }
        }
    }
}

TEST(BoundaryValue, ComplexAndRounding) {
    const std::complex<float> x[] = {{1.0f, -2.0f}, {3.5f, 0.25f}};
    std::complex<float> v;
    ASSERT_TRUE(extended_sample(BC::Smooth, x, 2, -3, v));
    EXPECT_EQ(v, std::complex<float>((3.5f - 1.0f) * -3.0f + 1.0f, (0.25f + 2.0f) * -3.0f - 2.0f));
    ASSERT_TRUE(extended_sample(BC::Antisymmetric, x, 2, 2, v));
    EXPECT_EQ(v, -x[1]);
    // Smooth: (b - a) * i + a, not a + b*i - a*i.
    const double y[] = {0.1, 0.7};
    // The exact comparison pins the order of operations, since the expanded form can round
    // differently in the last bits.
    double s;
    extended_sample(BC::Smooth, y, 2, -5, s);
    EXPECT_EQ(s, (0.7 - 0.1) * -5.0 + 0.1);
}
