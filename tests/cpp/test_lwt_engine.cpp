// Tests of the lifting engine. The typed suite `LiftingSchemeTest` runs every
// generic check on every scheme in `SchemeList`; a new scheme is covered by
// adding its wavelet type to that list.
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
#include "lifting_support.hpp"

using namespace vorl;
using namespace vorl::lwt;
using namespace lifting_support;

// Test-only schemes with shapes the shipped tables lack: wide and one-sided
// offsets, many taps, +1/-1 taps, equal coefficients, literals that are not
// powers of two (so fused and unfused taps differ).
struct TestWide {};
struct TestOneStep {};
struct TestFarTap {};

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
}  // namespace vorl::lwt

namespace {






// Uniform samples in [-1, 1], or (signed_zeros) samples drawn from
// {+0, -0, +-0.5, +-1}, which exercise the signs of zero results.
template <class T>
std::vector<T> random_band(std::mt19937& rng, std::size_t n, bool signed_zeros = false) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 5);
    const double few[] = {0.0, -0.0, 0.0, -0.0, 0.5, -1.0};
    std::vector<T> v(n);
    for (auto& x : v) {
        const double re = signed_zeros ? few[pick(rng)] : u(rng), im = signed_zeros ? few[pick(rng)] : u(rng);
        x = make<T>(re, im);
    }
    return v;
}

template <class T>
bool bits_equal(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template <class T>
std::string type_name() {
    if constexpr (std::is_same_v<T, float>) return "float32";
    else if constexpr (std::is_same_v<T, double>) return "float64";
    else if constexpr (std::is_same_v<T, std::complex<float>>) return "complex64";
    else return "complex128";
}

// ---------------------------------------------------------------------------
// Reference: a direct, unoptimised evaluation of the engine's rules on a real
// band, one target and one tap at a time. `lanes` is the AVX2 vector width in
// samples; an interior target is fused unless the AVX2 body leaves it to its
// unfused scalar tail.

template <class R>
R ref_tap(R t, R x, R c, bool fused) {
    if (c == R(1)) return t + x;
    if (c == R(-1)) return t - x;
    if (fused) return std::fma(x, c, t);
    const R p = x * c;
    return t + p;
}

template <class W, class R>
void ref_step(const LiftingStep& st, bool negate, bool transpose, Body body, std::size_t lanes, std::vector<R>& s,
              std::vector<R>& d, BC bc) {
    const std::int64_t n_s = s.size(), n_d = d.size();
    const bool writes_odds = (st.kind == StepKind::Predict) != transpose;
    std::vector<R>& t = writes_odds ? d : s;
    std::vector<R>& u = writes_odds ? s : d;
    const std::int64_t n_t = t.size(), n_u = u.size();
    // Taps as evaluated: (offset into u from the written index, coefficient).
    std::vector<std::pair<int, R>> taps;
    for (std::size_t k = 0; k < st.ntaps; ++k) {
        const Tap& tp = transpose ? st.taps[st.ntaps - 1 - k] : st.taps[k];
        taps.push_back({transpose ? -tp.offset : tp.offset, static_cast<R>(negate ? -tp.coeff : tp.coeff)});
    }
    const InteriorRange r = interior_range(writes_odds ? StepKind::Predict : StepKind::Update, taps.front().first,
                                           taps.back().first, n_s, n_d);
    const std::int64_t a = r.start, f = r.count;
    const std::int64_t vec_end = body == Body::Avx2 ? a + std::int64_t(lanes) * (f / std::int64_t(lanes)) : a + f;
    auto edge = [&](std::int64_t m) {
        // t here is the forward step's source band, u its target band.
        const auto parts = BoundaryExtension::get_parts<R>(bc, n_t, m);
        R v = 0;
        bool any = false;
        for (std::size_t k = st.ntaps; k-- > 0;) {
            const std::int64_t i = m - st.taps[k].offset;
            if (i < 0 || i >= n_u) continue;
            const R c = static_cast<R>(st.taps[k].coeff);
            const R p = c == R(1) ? u[i] : c == R(-1) ? -u[i] : u[i] * c;
            v = any ? v + p : p;
            any = true;
        }
        if (!any) return;
        for (const auto& part : parts) {
            const R w = part.kind == Part<R>::Index ? v : v * part.coefficient;
            t[part.index] = negate ? t[part.index] - w : t[part.index] + w;
        }
    };
    if (!transpose && n_u == 0) return;
    if (transpose)
        for (std::int64_t m = st.taps[0].offset; m < 0; ++m) edge(m);
    for (std::int64_t i = 0; i < n_t; ++i) {
        const bool fused = i >= a && i < vec_end;
        for (const auto& [o, c] : taps) {
            const std::int64_t j = i + o;
            R x;
            if (j >= 0 && j < n_u) x = u[j];
            else if (transpose || !extended_sample(bc, u.data(), n_u, j, x)) continue;
            t[i] = ref_tap(t[i], x, c, fused);
        }
    }
    if (transpose)
        for (std::int64_t m = n_t; m <= n_u - 1 + st.taps[st.ntaps - 1].offset; ++m) edge(m);
}

template <class W, class R>
void ref_op(Op op, Body body, std::size_t lanes, std::vector<R>& s, std::vector<R>& d, BC bc) {
    const auto& steps = LiftingScheme<W>::steps;
    const R ks = static_cast<R>(LiftingScheme<W>::scale.K_s), kd = static_cast<R>(LiftingScheme<W>::scale.K_d);
    auto scale = [&](R a, R b) {
        for (auto& x : s) x = x * a;
        for (auto& x : d) x = x * b;
    };
    const std::size_t n = steps.size();
    switch (op) {
        case Op::Forward:
            for (std::size_t k = 0; k < n; ++k) ref_step<W>(steps[k], false, false, body, lanes, s, d, bc);
            scale(ks, kd);
            break;
        case Op::Inverse:
            scale(kd, ks);
            for (std::size_t k = n; k-- > 0;) ref_step<W>(steps[k], true, false, body, lanes, s, d, bc);
            break;
        case Op::AdjointForward:
            scale(ks, kd);
            for (std::size_t k = n; k-- > 0;) ref_step<W>(steps[k], false, true, body, lanes, s, d, bc);
            break;
        case Op::AdjointInverse:
            for (std::size_t k = 0; k < n; ++k) ref_step<W>(steps[k], true, true, body, lanes, s, d, bc);
            scale(kd, ks);
            break;
    }
}

// The reference on any element type: complex bands run as two real bands.
template <class W, class T>
void ref_any(Op op, Body body, std::vector<T>& s, std::vector<T>& d, BC bc) {
    using R = real_t<T>;
    const std::size_t lanes = 32 / sizeof(T);
    if constexpr (std::is_same_v<T, R>) {
        ref_op<W, R>(op, body, lanes, s, d, bc);
    } else {
        for (int part = 0; part < 2; ++part) {
            std::vector<R> rs, rd;
            for (auto& x : s) rs.push_back(part ? x.imag() : x.real());
            for (auto& x : d) rd.push_back(part ? x.imag() : x.real());
            ref_op<W, R>(op, body, lanes, rs, rd, bc);
            for (std::size_t k = 0; k < s.size(); ++k) part ? s[k].imag(rs[k]) : s[k].real(rs[k]);
            for (std::size_t k = 0; k < d.size(); ++k) part ? d[k].imag(rd[k]) : d[k].real(rd[k]);
        }
    }
}

// Odds lengths exercised: every short length, and lengths around the vector
// split points of every element type and scheme shape.
const std::vector<std::size_t>& odds_lengths() {
    static const std::vector<std::size_t> v = [] {
        std::vector<std::size_t> r;
        for (std::size_t n = 0; n <= 26; ++n) r.push_back(n);
        for (std::size_t n : {31, 34, 35, 36, 37, 40, 41, 45, 46, 50, 53, 63, 70, 77}) r.push_back(n);
        return r;
    }();
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Generic checks, run for every scheme in SchemeList.

template <class W>
class LiftingSchemeTest : public ::testing::Test {};

using SchemeList = ::testing::Types<CDF5_3, Bior2_2, TestWide, TestOneStep, TestFarTap, CDF9_7, Daubechies1,
                                     Daubechies2, Daubechies3, Symlet4, Symlet5, Coiflet2, Bior1_3, Bior3_1, Bior1_5>;
TYPED_TEST_SUITE(LiftingSchemeTest, SchemeList);

// Every operation, body, element type, mode and length agrees bit for bit with
// the reference (fused interior, unfused boundary passes and AVX2 tail, tap
// order, +-1 taps, Zero dropping taps, edge terms, complex part by part).
TYPED_TEST(LiftingSchemeTest, MatchesReferenceBitForBit) {
    using W = TypeParam;
    std::mt19937 rng(17);
    for_each_type([&]<class T>() {
        for (std::size_t n_d : odds_lengths())
            for (std::size_t p : {0, 1})
                for (BC bc : ALL_MODES)
                    for (Op op : ALL_OPS)
                        for (Body body : bodies())
                            for (bool zeros : {false, true}) {
                            auto s = random_band<T>(rng, n_d + p, zeros), d = random_band<T>(rng, n_d, zeros);
                            auto rs = s, rd = d;
                            run<W, T>(op, body, s, d, bc);
                            ref_any<W, T>(op, body, rs, rd, bc);
                            ASSERT_TRUE(bits_equal(s, rs) && bits_equal(d, rd))
                                << type_name<T>() << " " << op_name(op) << " " << BOUNDARY_NAMES[int(bc)]
                                << " n_s=" << n_d + p << " n_d=" << n_d
                                << (body == Body::Avx2 ? " avx2" : " portable") << (zeros ? " zeros" : "");
                            }
    });
}

TYPED_TEST(LiftingSchemeTest, InverseUndoesForward) {
    using W = TypeParam;
    std::mt19937 rng(5);
    for_each_type([&]<class T>() {
        using R = real_t<T>;
        const double tol = 4096 * double(std::numeric_limits<R>::epsilon());
        for (std::size_t n_d = 0; n_d <= 40; ++n_d)
            for (std::size_t p : {0, 1})
                for (BC bc : ALL_MODES) {
                    const auto s0 = random_band<T>(rng, n_d + p), d0 = random_band<T>(rng, n_d);
                    auto s = s0, d = d0;
                    Engine<W, T>::forward(s, d, bc);
                    Engine<W, T>::inverse(s, d, bc);
                    double err = 0;
                    for (std::size_t k = 0; k < s.size(); ++k) err = std::max(err, double(std::abs(s[k] - s0[k])));
                    for (std::size_t k = 0; k < d.size(); ++k) err = std::max(err, double(std::abs(d[k] - d0[k])));
                    ASSERT_LE(err, tol) << type_name<T>() << " " << BOUNDARY_NAMES[int(bc)] << " n_d=" << n_d
                                        << " p=" << p;
                }
    });
}

// The matrices of adjoint_forward / adjoint_inverse, built column by column
// from unit vectors, are the transposes of those of forward / inverse.
TYPED_TEST(LiftingSchemeTest, AdjointsAreExactTransposes) {
    using W = TypeParam;
    for_each_type([&]<class T>() {
        using R = real_t<T>;
        const double tol = 64 * double(std::numeric_limits<R>::epsilon());
        for (std::size_t n_d = 0; n_d <= 12; ++n_d)
            for (std::size_t p : {0, 1})
                for (BC bc : ALL_MODES)
                    for (auto [op, adj] : {std::pair{Op::Forward, Op::AdjointForward},
                                           std::pair{Op::Inverse, Op::AdjointInverse}}) {
                        const std::size_t n_s = n_d + p, n = n_s + n_d;
                        auto matrix = [&](Op which) {
                            std::vector<std::vector<double>> cols(n, std::vector<double>(n));
                            for (std::size_t k = 0; k < n; ++k) {
                                std::vector<T> s(n_s), d(n_d);
                                (k < n_s ? s[k] : d[k - n_s]) = make<T>(1, 0);
                                Engine<W, T>::forward(s, d, bc);  // warm the level
                                std::fill(s.begin(), s.end(), T{});
                                std::fill(d.begin(), d.end(), T{});
                                (k < n_s ? s[k] : d[k - n_s]) = make<T>(1, 0);
                                run<W, T>(which, Body::Portable, s, d, bc);
                                for (std::size_t i = 0; i < n; ++i) {
                                    const T v = i < n_s ? s[i] : d[i - n_s];
                                    cols[k][i] = double(std::real(v));
                                    EXPECT_EQ(std::imag(v), 0);
                                }
                            }
                            return cols;
                        };
                        const auto m = matrix(op), a = matrix(adj);
                        // Rounding errors scale with the largest intermediate value, which the
                        // steps can grow well beyond the final entries (Symlet5's taps reach 6.6).
                        double big = 1;
                        for (auto& c : m)
                            for (double x : c) big = std::max(big, std::abs(x));
                        double growth = 1;
                        for (const LiftingStep& st : LiftingScheme<W>::steps) {
                            double sum = 0;
                            for (std::size_t t = 0; t < st.ntaps; ++t) sum += std::abs(st.taps[t].coeff);
                            growth *= 1 + sum;
                        }
                        big = std::max(big, growth);
                        for (std::size_t i = 0; i < n; ++i)
                            for (std::size_t k = 0; k < n; ++k)
                                ASSERT_NEAR(a[k][i], m[i][k], tol * big)
                                    << type_name<T>() << " " << op_name(op) << " " << BOUNDARY_NAMES[int(bc)]
                                    << " n_s=" << n_s << " n_d=" << n_d << " row " << i << " col " << k;
                    }
    });
}

// The length rule aborts before anything is written, in every operation and body.
TYPED_TEST(LiftingSchemeTest, LengthRuleAbortsAndLeavesBandsUnchanged) {
    using W = TypeParam;
    for_each_type([&]<class T>() {
        for (auto [n_s, n_d] : {std::pair{3, 1}, {1, 2}, {0, 1}, {2, 0}, {5, 3}})
            for (Op op : ALL_OPS)
                for (Body body : bodies()) {
                    std::vector<T> s(n_s, make<T>(1.5, -2.5)), d(n_d, make<T>(-3.25, 4));
                    const auto s0 = s, d0 = d;
                    try {
                        run<W, T>(op, body, s, d, BC::Periodic);
                        FAIL() << "no abort";
                    } catch (const AbortError& e) {
                        EXPECT_STREQ(e.what(), "detail and scaling coefficient arrays must have compatible lengths");
                    }
                    EXPECT_TRUE(bits_equal(s, s0) && bits_equal(d, d0));
                }
    });
}

// Lanes of no sample are untouched; a lane of one sample is only scaled.
TYPED_TEST(LiftingSchemeTest, TinyLanes) {
    using W = TypeParam;
    using S = LiftingScheme<W>;
    for_each_type([&]<class T>() {
        using R = real_t<T>;
        for (BC bc : ALL_MODES)
            for (Op op : ALL_OPS)
                for (Body body : bodies()) {
                    std::vector<T> s, d;
                    run<W, T>(op, body, s, d, bc);
                    s = {make<T>(0.75, -1.25)};
                    run<W, T>(op, body, s, d, bc);
                    const bool fwd = op == Op::Forward || op == Op::AdjointForward;
                    const R k = static_cast<R>(fwd ? S::scale.K_s : S::scale.K_d);
                    EXPECT_TRUE(bits_equal(s, {make<T>(0.75, -1.25) * k})) << op_name(op);
                }
    });
}

// The dispatch tables hold the engine's operations for every scheme.
TEST(LwtDispatch, EntriesFollowSchemePresence) {
    for_each_type([&]<class T>() {
        const auto& t = lwt_dispatch<T>();
        const auto has = per_wavelet_table<bool>([]<class W>() { return HasLiftingScheme<W>; });
        for (std::size_t k = 0; k < WAVELET_COUNT; ++k) {
            EXPECT_EQ(t.forward[k] != nullptr, has[k]) << WAVELET_NAMES[k];
            EXPECT_EQ(t.inverse[k] != nullptr, has[k]) << WAVELET_NAMES[k];
            EXPECT_EQ(t.adjoint_forward[k] != nullptr, has[k]) << WAVELET_NAMES[k];
            EXPECT_EQ(t.adjoint_inverse[k] != nullptr, has[k]) << WAVELET_NAMES[k];
        }
        EXPECT_EQ(t.forward[index_of(Wavelet::CDF5_3)], (&Engine<CDF5_3, T>::forward));
        EXPECT_EQ(t.adjoint_inverse[index_of(Wavelet::Bior2_2)], (&Engine<Bior2_2, T>::adjoint_inverse));
    });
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
                    constexpr int C = sizeof(T) / sizeof(R);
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
                                 reinterpret_cast<const R*>(v.data()) + v.size() * sizeof(T) / sizeof(R));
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
