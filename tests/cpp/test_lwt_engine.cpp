// Tests of the lifting engine: the generic typed suite (lifting_harness.hpp)
// on the first shipped schemes and on test-only schemes of unusual shapes, the
// dispatch tables, the pass ranges, the rounding rules and worked values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "wavelets.hpp"
#include "lwt/bior.hpp"
#include "lwt/coiflet.hpp"
#include "lwt/daubechies.hpp"
#include "lwt/dispatch.hpp"
#include "lwt/engine.hpp"
#include "lwt/symlet.hpp"
#include "simd.hpp"
#include "lifting_harness.hpp"

using namespace vorl;
using namespace vorl::lwt;
using namespace lifting_support;

// Test-only schemes with shapes the shipped tables lack: wide and one-sided
// offsets, many taps, +1/-1 taps, equal coefficients, literals that are not
// powers of two (so fused and unfused taps differ).
struct TestWide {};
struct TestOneStep {};
struct TestFarTap {};
struct TestNearUnit {};

namespace vorl::lwt {
template <>
struct LiftingScheme<TestWide> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{-4, 0.01}, {-3, -0.03}, {-2, 0.07}, {-1, 0.11}, {0, 0.13}, {1, 0.17}, {2, -0.05}, {3, 0.1}, {4, 0.1}}),
        update({{-9, -1.0}}),
        predict({{9, 1.0}}),
        update({{-1, 1.0}, {0, -1.0}, {3, 0.3}, {5, -0.2}}),
        predict({{-5, 0.1}, {-4, 0.2}, {-3, -0.3}}),
        update({{-2, 0.15}, {-1, 0.15}}),
    });
    static constexpr LiftingScale scale{1.2, 1.0 / 1.2};
};
template <>
struct LiftingScheme<TestOneStep> {
    static constexpr auto steps = std::to_array<LiftingStep>({predict({{0, 0.1}, {1, 0.3}})});
    static constexpr LiftingScale scale{1.0, 1.0};
};
template <>
struct LiftingScheme<TestFarTap> {
    static constexpr auto steps = std::to_array<LiftingStep>({predict({{9, 0.3}}), update({{-9, -1.0}, {-8, -1.0}})});
    static constexpr LiftingScale scale{1.0, 1.0};
};
// Coefficients of 1 + 2^-40 and -(1 + 2^-40): exactly +1 and -1 in float32,
// where they are plain additions and subtractions, but not in float64, beside
// a unit tap and general ones.
template <>
struct LiftingScheme<TestNearUnit> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{-1, 1.0 + 0x1p-40}, {0, -1.0}, {2, 0.3}}),
        predict({{-2, 0.7}, {0, -(1.0 + 0x1p-40)}, {1, 1.0}}),
    });
    static constexpr LiftingScale scale{1.25, 0.8};
};
}  // namespace vorl::lwt

using EngineSchemes = ::testing::Types<CDF5_3, Bior2_2, TestWide, TestOneStep, TestFarTap, TestNearUnit, CDF9_7, Bior1_3,
                                       Bior3_1, Bior1_5>;
INSTANTIATE_TYPED_TEST_SUITE_P(First, LiftingSchemeTest, EngineSchemes);

// Every wavelet has all four operations and the block forms; spot checks that
// an entry is its own wavelet's engine operation, in the discriminant's place
// (comparing all of them here would instantiate every engine in this file).
TEST(LwtDispatch, EveryWaveletHasItsEngine) {
    for_each_type([&]<class T>() {
        const auto& t = lwt_dispatch<T>();
        for (std::size_t k = 0; k < WAVELET_COUNT; ++k) {
            EXPECT_TRUE(t.forward[k] && t.inverse[k] && t.adjoint_forward[k] && t.adjoint_inverse[k])
                << WAVELET_NAMES[k];
            for (std::size_t d = 0; d < 4; ++d) {
                EXPECT_TRUE(t.block[d][k] && t.block[d][k].plan != nullptr) << WAVELET_NAMES[k] << " " << d;
                // The steps without the scaling run the same plan.
                EXPECT_TRUE(t.steps[d][k].block && t.steps[d][k].block.plan == t.block[d][k].plan)
                    << WAVELET_NAMES[k] << " " << d;
            }
        }
        EXPECT_EQ(t.forward[index_of(Wavelet::CDF5_3)], (&Engine<CDF5_3, T>::forward));
        EXPECT_EQ(t.adjoint_inverse[index_of(Wavelet::Bior2_2)], (&Engine<Bior2_2, T>::adjoint_inverse));
    });
}

// The runner's shape of a step: its taps in evaluation order (transposed:
// reversed, offsets negated), each a plain addition or subtraction exactly
// when its evaluated coefficient is +1 or -1 in the working precision.
TEST(StepShapes, UnitTapsAreJudgedInTheWorkingPrecision) {
    using engine_detail::step_record;
    using engine_detail::step_shape;
    using F = engine_detail::TapForm;
    const LiftingStep s = LiftingScheme<TestNearUnit>::steps[0];
    auto forms = [](const engine_detail::StepShape& p) {
        return std::vector<F>(p.forms.begin(), p.forms.begin() + std::ptrdiff_t(p.ntaps));
    };
    EXPECT_EQ(forms(step_shape(step_record<float>(s, false, false))),
              (std::vector<F>{F::Add, F::Subtract, F::Multiply}));
    EXPECT_EQ(forms(step_shape(step_record<double>(s, false, false))),
              (std::vector<F>{F::Multiply, F::Subtract, F::Multiply}));
    EXPECT_EQ(forms(step_shape(step_record<float>(s, true, false))),
              (std::vector<F>{F::Subtract, F::Add, F::Multiply}));
    EXPECT_EQ(forms(step_shape(step_record<float>(s, true, true))),
              (std::vector<F>{F::Multiply, F::Add, F::Subtract}));
    const auto e = step_record<double>(s, true, true);
    EXPECT_EQ(e.range.kind, StepKind::Predict);
    EXPECT_EQ((std::vector<int>(e.offsets.begin(), e.offsets.begin() + 3)), (std::vector<int>{-2, 0, 1}));
    EXPECT_EQ((std::vector<double>(e.coeffs.begin(), e.coeffs.begin() + 3)),
              (std::vector<double>{-0.3, 1.0, -(1.0 + 0x1p-40)}));
}

// ---------------------------------------------------------------------------
// Ranges of the three passes.

TEST(InteriorRange, WorkedShapes) {
    using K = StepKind;
    struct Case { K kind; int o_min, o_max; std::uint64_t n_s, n_d, start, count; };
    const Case cases[] = {
        {K::Predict, 0, 1, 0, 0, 0, 0},    {K::Update, -1, 0, 0, 0, 0, 0},   {K::Update, -1, 0, 1, 0, 1, 0},
        {K::Predict, 0, 1, 1, 1, 0, 0},    {K::Update, -1, 0, 1, 1, 1, 0},   {K::Update, -1, 0, 2, 1, 1, 0},
        {K::Predict, 0, 1, 2, 2, 0, 0},    {K::Update, -1, 0, 3, 2, 1, 0},   {K::Predict, 0, 1, 3, 3, 0, 1},
        {K::Predict, 0, 1, 4, 3, 0, 1},    {K::Update, -1, 0, 4, 3, 1, 1},   {K::Predict, 0, 1, 22, 22, 0, 20},
        {K::Update, -1, 0, 22, 22, 1, 20}, {K::Update, -1, 0, 23, 22, 1, 20}, {K::Predict, 0, 1, 5, 5, 0, 3},
        {K::Update, -1, 0, 6, 5, 1, 3},
        // Steps that do not reach forward run to the end of the target band.
        {K::Predict, -1, 0, 9, 8, 1, 7},   {K::Predict, 0, 0, 9, 9, 0, 9},   {K::Update, -2, -1, 9, 8, 2, 7},
        {K::Predict, -5, -3, 20, 20, 5, 15},
        // Wider shapes.
        {K::Predict, 1, 2, 20, 20, 0, 17}, {K::Predict, 3, 3, 20, 20, 0, 16}, {K::Update, 0, 1, 20, 20, 0, 18},
        {K::Update, 2, 3, 20, 20, 0, 16},  {K::Update, -1, 1, 20, 20, 1, 17}, {K::Update, -4, 3, 20, 20, 4, 12},
        {K::Update, -4, 4, 21, 20, 4, 11},
        // A long left reach on a short band: everything in the low pass.
        {K::Predict, -9, -9, 5, 5, 5, 0},  {K::Update, -9, 2, 4, 3, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(interior_range(c.kind, c.o_min, c.o_max, c.n_s, c.n_d), (InteriorRange{c.start, c.count}))
            << int(c.kind) << " {" << c.o_min << "," << c.o_max << "} n_s=" << c.n_s << " n_d=" << c.n_d;
}

// For every step shape the engine admits, the three ranges partition the
// target band and the interior reads only in-band source samples.
TEST(InteriorRange, InteriorReadsStayInBandForAllShapes) {
    for (StepKind kind : {StepKind::Predict, StepKind::Update})
        for (int o_min = -9; o_min <= 9; ++o_min)
            for (int o_max = o_min; o_max <= 9; ++o_max)
                for (std::uint64_t n_d = 0; n_d <= 30; ++n_d)
                    for (std::uint64_t p : {0, 1}) {
                        const std::uint64_t n_s = n_d + p;
                        const std::uint64_t n_t = kind == StepKind::Predict ? n_d : n_s;
                        const std::int64_t n_u = kind == StepKind::Predict ? n_s : n_d;
                        const auto r = interior_range(kind, o_min, o_max, n_s, n_d);
                        ASSERT_LE(r.start + r.count, n_t);
                        if (r.count == 0) continue;
                        ASSERT_GE(std::int64_t(r.start) + o_min, 0);
                        ASSERT_LE(std::int64_t(r.start + r.count - 1) + o_max, n_u - 1);
                    }
}

// ---------------------------------------------------------------------------
// Rounding rules, written out by hand on a one-step scheme (predict with
// taps (0, 0.1), (1, 0.3), scale 1): interior targets fused (AVX2: only up to
// the last full vector), the rest a separate multiply and add.

TEST(RoundingRules, FusedInteriorUnfusedEdgesAndTail) {
    std::mt19937 rng(99);
    for_each_type([&]<class T>() {
        using R = real_t<T>;
        const R c0 = static_cast<R>(0.1), c1 = static_cast<R>(0.3);
        const std::size_t lanes = 32 / sizeof(T);
        // n_d = 29: interior [0, 27): float64 16 main + 8 single + 3 tail.
        const std::size_t n_d = 29, F = 27;
        bool fused_differs = false;
        for (Body body : bodies())
            for (std::size_t p : {0, 1})
                for (int rep = 0; rep < 20; ++rep) {
                    auto s = random_band<T>(rng, n_d + p), d = random_band<T>(rng, n_d);
                    const auto d0 = d;
                    run<TestOneStep, T>(Op::Forward, body, s, d, BC::Zero);
                    const R* sr = reinterpret_cast<const R*>(s.data());
                    const R* dr = reinterpret_cast<const R*>(d0.data());
                    const R* got = reinterpret_cast<const R*>(d.data());
                    constexpr int C = components_v<T>;
                    for (std::size_t i = 0; i < n_d; ++i)
                        for (int q = 0; q < C; ++q) {
                            const R t = dr[C * i + q], x0 = sr[C * i + q];
                            const bool has_x1 = i + 1 < n_d + p;
                            const R x1 = has_x1 ? sr[C * (i + 1) + q] : R(0);
                            const R fused = std::fma(x1, c1, std::fma(x0, c0, t));
                            R unfused = t + x0 * c0;
                            if (has_x1) unfused = unfused + x1 * c1;
                            const bool in_vectors = i < (body == Body::Avx2 ? lanes * (F / lanes) : F);
                            fused_differs |= i < F && fused != unfused;
                            const R want = in_vectors ? fused : unfused;
                            ASSERT_EQ(std::memcmp(&got[C * i + q], &want, sizeof(R)), 0)
                                << type_name<T>() << " i=" << i << " p=" << p;
                        }
                }
        EXPECT_TRUE(fused_differs) << "inputs too tame to tell fused from unfused";
    });
}

// +-1 taps are plain add/subtract in tap order; Zero mode drops out-of-band
// taps entirely, so a -0.0 target stays -0.0 (other modes add +0.0).
TEST(RoundingRules, UnitTapsAndZeroModeSignedZero) {
    for_each_type([&]<class T>() {
        for (Body body : bodies()) {
            // TestFarTap: predict {(9, 0.3)} reads beyond a short evens band; the
            // update {(-9, -1), (-8, -1)} subtracts two odds.
            using R = real_t<T>;
            auto parts = [](const std::vector<T>& v) {
                std::vector<R> r(reinterpret_cast<const R*>(v.data()),
                                 reinterpret_cast<const R*>(v.data()) + v.size() * components_v<T>);
                return r;
            };
            std::vector<T> s(3, T{}), d(3, make<T>(-0.0, -0.0));
            run<TestFarTap, T>(Op::Forward, body, s, d, BC::Zero);
            for (R x : parts(d)) EXPECT_TRUE(std::signbit(x)) << type_name<T>();
            for (R x : parts(s)) EXPECT_FALSE(std::signbit(x)) << type_name<T>();
            std::vector<T> s2(3, T{}), d2(3, make<T>(-0.0, -0.0));
            run<TestFarTap, T>(Op::Forward, body, s2, d2, BC::Symmetric);
            for (R x : parts(d2)) EXPECT_FALSE(std::signbit(x)) << type_name<T>();
            // Symmetric on bands of one sample: the predict reads s0 (unfused),
            // both update taps read d0: (s0 - d0) - d0.
            std::vector<T> s3 = {make<T>(1.0, 2.0)}, d3 = {make<T>(1e-17, 3.0)};
            const auto S = parts(s3), D = parts(d3);
            run<TestFarTap, T>(Op::Forward, body, s3, d3, BC::Symmetric);
            const auto gs = parts(s3), gd = parts(d3);
            for (std::size_t q = 0; q < S.size(); ++q) {
                const R p = S[q] * static_cast<R>(0.3);
                const R dq = D[q] + p;
                EXPECT_EQ(gd[q], dq);
                EXPECT_EQ(gs[q], (S[q] - dq) - dq);
            }
        }
    });
}

// Complex bands are two independent real bands: zero imaginary parts give the
// real result; swapping real and imaginary parts swaps the outputs.
TEST(ComplexElements, PartsAreIndependent) {
    std::mt19937 rng(3);
    for (BC bc : ALL_MODES)
        for (Op op : ALL_OPS)
            for (Body body : bodies()) {
                auto s = random_band<std::complex<double>>(rng, 13), d = random_band<std::complex<double>>(rng, 12);
                std::vector<double> rs, rd;
                for (auto& x : s) rs.push_back(x.real()), x.imag(0);
                for (auto& x : d) rd.push_back(x.real()), x.imag(0);
                run<Bior2_2, std::complex<double>>(op, body, s, d, bc);
                run<Bior2_2, double>(op, body, rs, rd, bc);
                for (std::size_t k = 0; k < s.size(); ++k) EXPECT_EQ(s[k], std::complex<double>(rs[k], 0));
                for (std::size_t k = 0; k < d.size(); ++k) EXPECT_EQ(d[k], std::complex<double>(rd[k], 0));
                auto s2 = random_band<std::complex<float>>(rng, 9), d2 = random_band<std::complex<float>>(rng, 9);
                auto sw = s2, dw = d2;
                for (auto& x : sw) x = {x.imag(), x.real()};
                for (auto& x : dw) x = {x.imag(), x.real()};
                run<TestWide, std::complex<float>>(op, body, s2, d2, bc);
                run<TestWide, std::complex<float>>(op, body, sw, dw, bc);
                for (auto& x : sw) x = {x.imag(), x.real()};
                for (auto& x : dw) x = {x.imag(), x.real()};
                EXPECT_TRUE(bits_equal(s2, sw) && bits_equal(d2, dw));
            }
}

// ---------------------------------------------------------------------------
// The shipped schemes: equivalent filters and worked values.

namespace {
// Forward of lane impulses: away from the edges the outputs are the analysis
// filters (lowpass taps at lane offsets lo_from.., highpass at hi_from..)
// applied at even positions, times K_s / K_d.
template <class W>
void check_equivalent_filters(int lo_from, std::vector<double> lo, int hi_from, std::vector<double> hi) {
    const std::size_t n = 48, n_s = n / 2;
    for (std::size_t pos = 20; pos < 24; ++pos) {
        std::vector<double> s(n_s), d(n / 2);
        (pos % 2 ? d[pos / 2] : s[pos / 2]) = 1.0;
        Engine<W, double>::forward(s, d, BC::Periodic);
        for (std::size_t i = 4; i + 4 < n_s; ++i) {
            double es = 0, ed = 0;
            for (std::size_t k = 0; k < lo.size(); ++k) es += lo[k] * (std::int64_t(2 * i) + lo_from + std::int64_t(k) == std::int64_t(pos));
            for (std::size_t k = 0; k < hi.size(); ++k) ed += hi[k] * (std::int64_t(2 * i) + hi_from + std::int64_t(k) == std::int64_t(pos));
            EXPECT_NEAR(s[i], es * LiftingScheme<W>::scale.K_s, 1e-15) << "pos " << pos << " i " << i;
            EXPECT_NEAR(d[i], ed * LiftingScheme<W>::scale.K_d, 1e-15) << "pos " << pos << " i " << i;
        }
    }
}
}  // namespace

TEST(Schemes, EquivalentFilters) {
    check_equivalent_filters<CDF5_3>(-1, {0.5, 1, 0.5}, -1, {-0.125, -0.25, 0.75, -0.25, -0.125});
    check_equivalent_filters<Bior2_2>(-2, {-0.125, 0.25, 0.75, 0.25, -0.125}, 0, {-0.5, 1, -0.5});
}

TEST(Schemes, StoredLiterals) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(LiftingScheme<CDF5_3>::scale.K_s), 0x3FE6A09E667F3BCDu);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(LiftingScheme<CDF5_3>::scale.K_d), 0x3FF6A09E667F3BCCu);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(LiftingScheme<Bior2_2>::scale.K_s), 0x3FF6A09E667F3BCDu);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(LiftingScheme<Bior2_2>::scale.K_d), 0x3FE6A09E667F3BCCu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(Engine<CDF5_3, float>::K_s), 0x3F3504F3u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(Engine<CDF5_3, float>::K_d), 0x3FB504F3u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(Engine<Bior2_2, float>::K_s), 0x3FB504F3u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(Engine<Bior2_2, float>::K_d), 0x3F3504F3u);
}

// CDF5_3 forward with one sample per band: both steps are boundary targets
// reading the one-sample extension (the sample, its negation, or dropped).
TEST(Schemes, Cdf53OneSamplePerBand) {
    const double s0 = 0.625, d0 = -1.375, ks = 0.7071067811865476, kd = 1.414213562373095;
    for (BC bc : ALL_MODES) {
        const double sign = bc == BC::Antisymmetric ? -1 : 1;
        double s = s0, d = d0;
        if (bc != BC::Zero) s = s + (sign * d0) * 0.5;
        s = s + d0 * 0.5;
        d = d + s * -0.25;
        if (bc != BC::Zero) d = d + (sign * s) * -0.25;
        std::vector<double> vs = {s0}, vd = {d0};
        Engine<CDF5_3, double>::forward(vs, vd, bc);
        EXPECT_EQ(vs[0], s * ks) << BOUNDARY_NAMES[int(bc)];
        EXPECT_EQ(vd[0], d * kd) << BOUNDARY_NAMES[int(bc)];
    }
}

// Bior2_2, two samples per band under Antireflect: d[1] reads the evens at
// index 2 as (-s0) + 2 s1, s[0] reads the odds at -1 as (-d1) + 2 d0.
TEST(Schemes, Bior22AntireflectTwoSamples) {
    const double s0 = 0.3, s1 = -0.7, d0 = 0.9, d1 = 0.45;
    double e0 = d0 + s0 * -0.5;
    e0 = e0 + s1 * -0.5;
    double e1 = d1 + s1 * -0.5;
    e1 = e1 + ((-s0) + 2 * s1) * -0.5;
    double t0 = s0 + ((-e1) + 2 * e0) * 0.25;
    t0 = t0 + e0 * 0.25;
    double t1 = s1 + e0 * 0.25;
    t1 = t1 + e1 * 0.25;
    std::vector<double> s = {s0, s1}, d = {d0, d1};
    Engine<Bior2_2, double>::forward(s, d, BC::Antireflect);
    EXPECT_EQ(s, (std::vector<double>{t0 * 1.4142135623730951, t1 * 1.4142135623730951}));
    EXPECT_EQ(d, (std::vector<double>{e0 * 0.7071067811865475, e1 * 0.7071067811865475}));
}

// CDF5_3 adjoint_forward with n_s = 2, n_d = 1: s0 += -0.25 d0, s1 += -0.25 d0
// (no edge term); then d0 receives the edge term of -1 (from s0), +0.5 s0,
// +0.5 s1 and the edge term of 1 (from s1).
TEST(Schemes, Cdf53AdjointForwardEdgeOrder) {
    for (BC bc : {BC::Symmetric, BC::Smooth, BC::Antisymmetric, BC::Zero}) {
        const double ks = 0.7071067811865476, kd = 1.414213562373095;
        double s0 = 0.3 * ks, s1 = -0.8 * ks, d0 = 0.55 * kd;
        s0 = s0 + d0 * -0.25;
        s1 = s1 + d0 * -0.25;
        const double f = bc == BC::Antisymmetric ? -1 : bc == BC::Zero ? 0 : 1;
        if (f != 0) d0 = d0 + (f == 1 ? s0 * 0.5 : (s0 * 0.5) * f);
        d0 = d0 + s0 * 0.5;
        d0 = d0 + s1 * 0.5;
        if (f != 0) d0 = d0 + (f == 1 ? s1 * 0.5 : (s1 * 0.5) * f);
        std::vector<double> s = {0.3, -0.8}, d = {0.55};
        Engine<CDF5_3, double>::adjoint_forward(s, d, bc);
        EXPECT_EQ(s, (std::vector<double>{s0, s1})) << BOUNDARY_NAMES[int(bc)];
        EXPECT_EQ(d[0], d0) << BOUNDARY_NAMES[int(bc)];
    }
}

// Bior2_2 adjoint_inverse, n_s = n_d = 3, Symmetric: the transposed predict
// subtracts d2 * -0.5 from s2 after its own taps, then the transposed update
// subtracts s0 * 0.25 from d0 before its own taps.
TEST(Schemes, Bior22AdjointInverseSubtractsEdgeTerms) {
    std::vector<double> s = {0.2, -0.4, 0.9}, d = {-0.6, 0.35, 0.15};
    double S[3] = {0.2, -0.4, 0.9}, D[3] = {-0.6, 0.35, 0.15};
    // Transposed negated predict (writes s, taps 0.5 on d[j-1] then d[j]).
    S[0] = S[0] + D[0] * 0.5;
    S[1] = std::fma(D[1], 0.5, std::fma(D[0], 0.5, S[1])) == (S[1] + D[0] * 0.5) + D[1] * 0.5
               ? (S[1] + D[0] * 0.5) + D[1] * 0.5
               : std::nan("");  // products of 0.5 are exact: fused equals unfused
    S[2] = (S[2] + D[1] * 0.5) + D[2] * 0.5;
    S[2] = S[2] - D[2] * -0.5;
    // Transposed negated update (writes d, taps -0.25 on s[j] then s[j+1]).
    D[0] = D[0] - S[0] * 0.25;
    D[0] = (D[0] + S[0] * -0.25) + S[1] * -0.25;
    D[1] = (D[1] + S[1] * -0.25) + S[2] * -0.25;
    D[2] = D[2] + S[2] * -0.25;
    Engine<Bior2_2, double>::adjoint_inverse(s, d, BC::Symmetric);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(s[k], S[k] * 0.7071067811865475) << k;
        EXPECT_EQ(d[k], D[k] * 1.4142135623730951) << k;
    }
}
