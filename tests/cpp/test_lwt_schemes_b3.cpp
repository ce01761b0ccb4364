// Tests of the lifting scheme tables of Bior3_3, Bior3_5, Bior3_7 and Bior3_9
// through the engine: both typed suites of lifting_harness.hpp, their stated
// equivalent filters, and tables of worked values that pin literals, signs,
// scale factors, the order of the roundings and signed zeros.
// scripts/check_lifting_schemes.py checks the same tables without the engine.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "wavelets.hpp"  // first: declares the wavelet types the scheme headers name
#include "lwt/bior.hpp"
#include "lwt/engine.hpp"
#include "simd.hpp"
#include "lifting_harness.hpp"

using namespace vorl;
using namespace vorl::lwt;
using namespace lifting_support;

// Like Bior3_1's, these details carry the sign of the filter bank's highpass
// (sign +1); both outputs sit at half the filter width; three vanishing moments.
namespace lifting_support {
template <> Bank bank<Bior3_3>() { return library_bank<Bior3_3>(4, 4, +1, 3); }
template <> Bank bank<Bior3_5>() { return library_bank<Bior3_5>(6, 6, +1, 3); }
template <> Bank bank<Bior3_7>() { return library_bank<Bior3_7>(8, 8, +1, 3); }
template <> Bank bank<Bior3_9>() { return library_bank<Bior3_9>(10, 10, +1, 3); }
}  // namespace lifting_support

using Bior3xSchemes = ::testing::Types<Bior3_3, Bior3_5, Bior3_7, Bior3_9>;
INSTANTIATE_TYPED_TEST_SUITE_P(Bior3x, LiftingSchemeTest, Bior3xSchemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Bior3x, LiftingBlockTest, Bior3xSchemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Bior3x, ShippedSchemeTest, Bior3xSchemes);

namespace {

const double SQRT2 = std::sqrt(2.0);
// The scale pair all four schemes share, and its float32 roundings.
const double KS = 2.1213203435596424, KD = 0.47140452079103173;
const float KS32 = 2.1213202476501465f, KD32 = 0.4714045226573944f;

using Fn64 = void (*)(std::span<double>, std::span<double>, const BoundaryCondition&);

// ---------------------------------------------------------------------------
// Equivalent filters as stated for each scheme: {m: weight of x[2i+m]} of the
// scaled outputs s[i] and d[i], read off impulses on a long Periodic lane.

struct Stated {
    const char* name;
    Fn64 forward;
    int low_first;
    std::vector<double> low;
    int high_first;
    std::vector<double> high;
    double tol;
};

std::vector<double> times(std::vector<double> v, double f) {
    for (double& x : v) x *= f;
    return v;
}

// A symmetric filter of even length from its first half.
std::vector<double> mirrored(std::vector<double> half) {
    half.insert(half.end(), half.rbegin(), half.rend());
    return half;
}

TEST(Bior3xWorkedValues, StatedEquivalentFilters) {
    const std::vector<double> detail = {1, -3, 3, -1};
    const Stated cases[] = {
        {"Bior3_3", &Engine<Bior3_3, double>::forward, -3, times({3, -9, -7, 45, 45, -7, -9, 3}, 1 / (32 * SQRT2)),
         -1, times(detail, 1 / (4 * SQRT2)), 4e-16},
        {"Bior3_5", &Engine<Bior3_5, double>::forward, -5,
         times({-5, 15, 19, -97, -26, 350, 350, -26, -97, 19, 15, -5}, KS / 768), -1, times(detail, KD * 3 / 8),
         4e-16},
        {"Bior3_7", &Engine<Bior3_7, double>::forward, -7,
         times(mirrored({35, -105, -195, 865, 363, -3489, -307, 11025}), KS / 24576), -1, times(detail, KD * 3 / 8),
         4e-16},
        // Stated to the rounding of the products of the table's doubles.
        {"Bior3_9", &Engine<Bior3_9, double>::forward, -9,
         mirrored({-0.0006797443727836989, 0.002039233118351097, 0.005060319219611981, -0.020618912641105536,
                   -0.014112787930175844, 0.09913478249423216, 0.012300136269419315, -0.32019196836077857,
                   0.0020500227115698858, 0.9421257006782068}),
         -1, times(detail, 0.1767766952966369), 6e-16},
    };
    const std::size_t n = 32, i0 = 16;
    for (const Stated& c : cases)
        for (std::size_t pos = 0; pos < 2 * n; ++pos) {
            std::vector<double> s(n), d(n);
            (pos % 2 ? d[pos / 2] : s[pos / 2]) = 1.0;
            c.forward(s, d, BC::Periodic);
            const int m = int(pos) - int(2 * i0);
            auto want = [m](int first, const std::vector<double>& w) {
                return m >= first && m < first + int(w.size()) ? w[m - first] : 0.0;
            };
            EXPECT_NEAR(s[i0], want(c.low_first, c.low), c.tol) << c.name << " lowpass at x[2i" << m << "]";
            EXPECT_NEAR(d[i0], want(c.high_first, c.high), c.tol) << c.name << " highpass at x[2i" << m << "]";
        }
}

// ---------------------------------------------------------------------------
// Short lanes in exact arithmetic: every target is at an edge, so these pin
// the extended samples each step reads, every coefficient and both factors.

// The modes that extend a band of one sample by that sample.
const std::vector<BC> SMOOTH_LIKE = {BC::Periodic, BC::Constant, BC::Symmetric, BC::Reflect, BC::Smooth,
                                     BC::Antireflect};

struct ShortLane {
    const char* name;
    void (*op)(std::vector<double>&, std::vector<double>&, BC, Body);
    std::vector<BC> modes;
    std::vector<double> s, d;          // input
    std::vector<double> s_out, d_out;  // exact result
};

template <class W, Op O>
void op_on(std::vector<double>& s, std::vector<double>& d, BC bc, Body body) {
    run<W, double>(O, body, s, d, bc);
}

TEST(Bior3xWorkedValues, ShortLanes) {
    const double a = 0.75, b = -0.5, c = 1.25;  // the lane (a, b) or (a, b, c)
    const double A = KD * a, B = KS * b, C = KD * c;  // scaled inverse inputs
    const ShortLane cases[] = {
        // Bior3_3 forward, lanes (a, b) and (a, b, c).
        {"Bior3_3 fwd 2", op_on<Bior3_3, Op::Forward>, SMOOTH_LIKE, {a}, {b}, {(a + b) / SQRT2}, {(b - a) / SQRT2}},
        {"Bior3_3 fwd 2", op_on<Bior3_3, Op::Forward>, {BC::Antisymmetric}, {a}, {b}, {SQRT2 * (a + b)},
         {(b - a) / (2 * SQRT2)}},
        {"Bior3_3 fwd 2", op_on<Bior3_3, Op::Forward>, {BC::Zero}, {a}, {b}, {KS * (a / 2 + 4 * b / 9)},
         {KD * (b - 9 * a / 8)}},
        {"Bior3_3 fwd 3", op_on<Bior3_3, Op::Forward>, SMOOTH_LIKE, {a, c}, {b},
         {KS * (a / 2 + b / 3 - c / 6), KS * (-a / 2 + b / 3 + 5 * c / 6)}, {KD * (-9 * a / 8 + 3 * b / 2 - 3 * c / 8)}},
        {"Bior3_3 fwd 3", op_on<Bior3_3, Op::Forward>, {BC::Antisymmetric}, {a, c}, {b},
         {KS * (a / 2 + 2 * b / 3 - c / 6), KS * (a / 2 - 2 * b / 3 + 7 * c / 6)},
         {KD * (-9 * a / 8 + 3 * b / 4 - 3 * c / 8)}},
        {"Bior3_3 fwd 3", op_on<Bior3_3, Op::Forward>, {BC::Zero}, {a, c}, {b},
         {KS * (a / 2 + b / 2 - c / 6), KS * (-3 * a / 32 - 23 * b / 96 + 31 * c / 32)},
         {KD * (-9 * a / 8 + 9 * b / 8 - 3 * c / 8)}},
        // Bior3_3 inverse of evens (a) or (a, c) and odds (b).
        {"Bior3_3 inv 2", op_on<Bior3_3, Op::Inverse>, SMOOTH_LIKE, {a}, {b}, {1.5 * A - B / 3}, {1.5 * A + B / 3}},
        {"Bior3_3 inv 2", op_on<Bior3_3, Op::Inverse>, {BC::Antisymmetric}, {a}, {b}, {0.75 * A - 2 * B / 3},
         {0.75 * A + 2 * B / 3}},
        {"Bior3_3 inv 2", op_on<Bior3_3, Op::Inverse>, {BC::Zero}, {a}, {b}, {A - 4 * B / 9}, {9 * A / 8 + B / 2}},
        {"Bior3_3 inv 3", op_on<Bior3_3, Op::Inverse>, SMOOTH_LIKE, {a, c}, {b},
         {11 * A / 8 + C / 8 - B / 3, 3 * A / 8 + 9 * C / 8 - B / 3}, {9 * A / 8 + 3 * C / 8 + B / 3}},
        {"Bior3_3 inv 3", op_on<Bior3_3, Op::Inverse>, {BC::Antisymmetric}, {a, c}, {b},
         {5 * A / 8 - C / 8 - 2 * B / 3, 3 * A / 8 + 9 * C / 8 + 2 * B / 3}, {9 * A / 8 + 3 * C / 8 + 2 * B / 3}},
        {"Bior3_3 inv 3", op_on<Bior3_3, Op::Inverse>, {BC::Zero}, {a, c}, {b},
         {A - 4 * B / 9, 3 * A / 8 + 9 * C / 8 + 7 * B / 96}, {9 * A / 8 + 3 * C / 8 + 15 * B / 32}},
        // Bior3_3 adjoints.
        {"Bior3_3 adj fwd 2", op_on<Bior3_3, Op::AdjointForward>, SMOOTH_LIKE, {a}, {b}, {(a - b) / SQRT2},
         {(a + b) / SQRT2}},
        {"Bior3_3 adj fwd 2", op_on<Bior3_3, Op::AdjointForward>, {BC::Antisymmetric}, {a}, {b},
         {SQRT2 * a - b / (2 * SQRT2)}, {SQRT2 * a + b / (2 * SQRT2)}},
        {"Bior3_3 adj fwd 3", op_on<Bior3_3, Op::AdjointForward>, SMOOTH_LIKE, {a, c}, {b},
         {(1.5 * a - 1.5 * c - 0.75 * b) / SQRT2, (-0.5 * a + 2.5 * c - 0.25 * b) / SQRT2}, {(a + c + b) / SQRT2}},
        {"Bior3_3 adj inv 2", op_on<Bior3_3, Op::AdjointInverse>, SMOOTH_LIKE, {a}, {b}, {(a + b) / SQRT2},
         {(b - a) / SQRT2}},
        {"Bior3_3 adj inv 2", op_on<Bior3_3, Op::AdjointInverse>, {BC::Antisymmetric}, {a}, {b},
         {(a + b) / (2 * SQRT2)}, {SQRT2 * (b - a)}},
        // Bior3_5 adjoint of the inverse, one sample per band.
        {"Bior3_5 adj inv 2", op_on<Bior3_5, Op::AdjointInverse>, SMOOTH_LIKE, {a}, {b}, {(a + b) / SQRT2},
         {(b - a) / SQRT2}},
        {"Bior3_5 adj inv 2", op_on<Bior3_5, Op::AdjointInverse>, {BC::Antisymmetric}, {a}, {b},
         {SQRT2 / 4 * (a + b)}, {SQRT2 * (b - a)}},
        // Bior3_9 forward of the lane (1, 0).
        {"Bior3_9 fwd 2", op_on<Bior3_9, Op::Forward>, SMOOTH_LIKE, {1}, {0}, {1 / SQRT2}, {-1.5 * KD}},
        {"Bior3_9 fwd 2", op_on<Bior3_9, Op::Forward>, {BC::Antisymmetric}, {1}, {0}, {SQRT2}, {-0.75 * KD}},
    };
    for (const ShortLane& c : cases)
        for (BC bc : c.modes)
            for (Body body : bodies()) {
                std::vector<double> s = c.s, d = c.d;
                c.op(s, d, bc, body);
                for (std::size_t k = 0; k < s.size(); ++k)
                    EXPECT_NEAR(s[k], c.s_out[k], 2e-15) << c.name << " " << mode_name(bc) << " s[" << k << "] "
                                                         << body_name(body);
                for (std::size_t k = 0; k < d.size(); ++k)
                    EXPECT_NEAR(d[k], c.d_out[k], 2e-15) << c.name << " " << mode_name(bc) << " d[" << k << "] "
                                                         << body_name(body);
            }
}

// ---------------------------------------------------------------------------
// One sample per band, bit for bit in every element type and body: every
// target is a boundary target, and under Zero or a mode that extends a
// one-sample band by that sample the operation is a fixed sequence of rounded
// products and sums. A pass writes one band, adding coefficient * (the other
// band) once per listed coefficient, in order; the pair (K_even, K_odd)
// scales first or last.

struct Pass {
    char band;  // 's' or 'd': the band written
    std::vector<double> coeffs;
};

struct Sequence {
    const char* name;
    Op op;
    std::vector<BC> modes;
    bool scale_first;
    double k_even, k_odd;
    std::vector<Pass> passes;
};

template <class R>
std::pair<R, R> model(const Sequence& q, R s, R d) {
    const R ke = static_cast<R>(q.k_even), ko = static_cast<R>(q.k_odd);
    if (q.scale_first) s = s * ke, d = d * ko;
    for (const Pass& p : q.passes)
        for (double c : p.coeffs) {
            if (p.band == 's') s = s + static_cast<R>(c) * d;
            else d = d + static_cast<R>(c) * s;
        }
    if (!q.scale_first) s = s * ke, d = d * ko;
    return {s, d};
}

template <class W>
void expect_sequences(const std::vector<Sequence>& seqs) {
    const double inputs[][2] = {{0.3, -0.7}, {-0.0, 0.0}, {0.0, -0.0}, {1.0, 0.0}};
    for (const Sequence& q : seqs)
        for (BC bc : q.modes)
            for (Body body : bodies())
                for_each_type([&]<class T>() {
                    using R = real_t<T>;
                    for (const auto& in : inputs) {
                        // The imaginary parts (complex types) take the inputs exchanged.
                        std::vector<T> s = {make<T>(in[0], in[1])}, d = {make<T>(in[1], in[0])};
                        run<W, T>(q.op, body, s, d, bc);
                        const auto re = model<R>(q, R(in[0]), R(in[1])), im = model<R>(q, R(in[1]), R(in[0]));
                        const std::vector<R> got = {parts(s)[0], parts(d)[0]}, want = {re.first, re.second};
                        EXPECT_EQ(std::memcmp(got.data(), want.data(), 2 * sizeof(R)), 0)
                            << q.name << " " << type_name<T>() << " " << mode_name(bc) << " " << body_name(body)
                            << " in (" << in[0] << ", " << in[1] << ") got (" << got[0] << ", " << got[1]
                            << ") want (" << want[0] << ", " << want[1] << ")";
                        if constexpr (!std::is_same_v<T, R>) {
                            const std::vector<R> gi = {parts(s)[1], parts(d)[1]}, wi = {im.first, im.second};
                            EXPECT_EQ(std::memcmp(gi.data(), wi.data(), 2 * sizeof(R)), 0)
                                << q.name << " " << type_name<T>() << " imaginary " << mode_name(bc);
                        }
                    }
                });
}

std::vector<double> negated(std::vector<double> v) {
    for (double& x : v) x = -x;
    return v;
}

const double THIRD = 0.3333333333333333, FOUR_NINTHS = 0.4444444444444444;

// The four operations of a Bior3 scheme whose last update has the
// coefficients u3 (the first two steps are common to all four schemes).
std::vector<Sequence> bior3_sequences(const std::vector<double>& u3) {
    return {
        // Zero: only the predict's and the last update's offset-0 taps act.
        {"forward", Op::Forward, {BC::Zero}, false, KS, KD, {{'d', {-1.125}}, {'s', {FOUR_NINTHS}}}},
        {"inverse", Op::Inverse, {BC::Zero}, true, KD, KS, {{'s', {-FOUR_NINTHS}}, {'d', {1.125}}}},
        {"adjoint_forward", Op::AdjointForward, {BC::Zero}, true, KS, KD, {{'d', {FOUR_NINTHS}}, {'s', {-1.125}}}},
        {"adjoint_inverse", Op::AdjointInverse, {BC::Zero}, false, KD, KS, {{'s', {1.125}}, {'d', {-FOUR_NINTHS}}}},
        // Every tap reads the one sample of its band: the last update adds
        // its products one by one (not their sum 4/9), and in the adjoints the
        // folded edges arrive in increasing index around the target's own tap.
        {"forward", Op::Forward, SMOOTH_LIKE, false, KS, KD, {{'s', {-THIRD}}, {'d', {-1.125, -0.375}}, {'s', u3}}},
        {"inverse", Op::Inverse, SMOOTH_LIKE, true, KD, KS, {{'s', negated(u3)}, {'d', {1.125, 0.375}}, {'s', {THIRD}}}},
        {"adjoint_forward", Op::AdjointForward, SMOOTH_LIKE, true, KS, KD,
         {{'d', u3}, {'s', {-1.125, -0.375}}, {'d', {-THIRD}}}},
        {"adjoint_inverse", Op::AdjointInverse, SMOOTH_LIKE, false, KD, KS,
         {{'d', {THIRD}}, {'s', {1.125, 0.375}}, {'d', negated(u3)}}},
    };
}

// The table of W, bit for bit, is the scheme the sequences above model: the
// steps' kinds, offsets and literals, and the scale pair (the sequences alone
// would miss a literal off by an ulp that the inputs happen to round away).
template <class W>
void expect_bior3_table(const std::vector<double>& u3) {
    using S = LiftingScheme<W>;
    const int half = int(u3.size() / 2);
    const std::vector<std::pair<StepKind, std::vector<Tap>>> want = {
        {StepKind::Update, {{-1, -THIRD}}},
        {StepKind::Predict, {{0, -1.125}, {1, -0.375}}},
        {StepKind::Update, [&] {
             std::vector<Tap> v;
             for (int k = 0; k < int(u3.size()); ++k) v.push_back({k - half, u3[k]});
             return v;
         }()},
    };
    ASSERT_EQ(S::steps.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        const LiftingStep& st = S::steps[k];
        EXPECT_EQ(st.kind, want[k].first) << "step " << k + 1;
        ASSERT_EQ(st.ntaps, want[k].second.size()) << "step " << k + 1;
        for (std::size_t j = 0; j < st.ntaps; ++j) {
            EXPECT_EQ(st.taps[j].offset, want[k].second[j].offset) << "step " << k + 1 << " tap " << j;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(st.taps[j].coeff), std::bit_cast<std::uint64_t>(want[k].second[j].coeff))
                << "step " << k + 1 << " tap " << j;
        }
    }
    EXPECT_EQ(std::bit_cast<std::uint64_t>(S::scale.K_s), std::bit_cast<std::uint64_t>(KS));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(S::scale.K_d), std::bit_cast<std::uint64_t>(KD));
}

template <class W>
void expect_bior3(const std::vector<double>& u3) {
    expect_bior3_table<W>(u3);
    expect_sequences<W>(bior3_sequences(u3));
}

TEST(Bior3xWorkedValues, OneSamplePerBand) {
    expect_bior3<Bior3_3>({0.08333333333333333, FOUR_NINTHS, -0.08333333333333333});
    expect_bior3<Bior3_5>(
        {-0.017361111111111112, 0.11805555555555555, FOUR_NINTHS, -0.11805555555555555, 0.017361111111111112});
    expect_bior3<Bior3_7>({0.0037977430555555555, -0.032552083333333336, 0.13704427083333334, FOUR_NINTHS,
                           -0.13704427083333334, 0.032552083333333336, -0.0037977430555555555});
    expect_bior3<Bior3_9>({-0.0008544921875, 0.008924696180555556, -0.044514973958333336, 0.14900716145833334,
                           FOUR_NINTHS, -0.14900716145833334, 0.044514973958333336, -0.008924696180555556,
                           0.0008544921875});
}

TEST(Bior3xWorkedValues, SignedZerosAndExactProducts) {
    // The inverse of (-0.0, +0.0): Zero keeps both zeros; Symmetric reads the
    // extended +0.0 odds and turns the evens zero positive.
    for (Body body : bodies())
        for (auto [bc, sign] : {std::pair{BC::Zero, true}, std::pair{BC::Symmetric, false}}) {
            std::vector<double> s = {-0.0}, d = {0.0};
            run<Bior3_7, double>(Op::Inverse, body, s, d, bc);
            EXPECT_TRUE(s[0] == 0 && std::signbit(s[0]) == sign && d[0] == 0 && !std::signbit(d[0]))
                << mode_name(bc) << " " << body_name(body);
        }
    // The Bior3_9 lane (1, 0) under Zero gives exactly K_s / 2 and -1.125 * K_d; a
    // complex lane (1 + 2i, 0) gives exactly twice that as imaginary parts.
    for (Body body : bodies()) {
        std::vector<std::complex<double>> s = {{1, 2}}, d = {{0, 0}};
        run<Bior3_9, std::complex<double>>(Op::Forward, body, s, d, BC::Zero);
        EXPECT_EQ(s[0], std::complex<double>(1.0606601717798212, 2 * 1.0606601717798212)) << body_name(body);
        EXPECT_EQ(d[0], std::complex<double>(-1.125 * KD, -2.25 * KD)) << body_name(body);
    }
}

// A lane of one even sample is only scaled, by the stated factors.
TEST(Bior3xWorkedValues, LaneOfOneSampleIsOnlyScaled) {
    auto check = []<class W>() {
        for (BC bc : ALL_MODES)
            for (Op op : ALL_OPS)
                for (Body body : bodies()) {
                    const bool fwd = op == Op::Forward || op == Op::AdjointForward;
                    std::vector<double> s = {3.0}, d;
                    run<W, double>(op, body, s, d, bc);
                    EXPECT_EQ(s[0], 3.0 * (fwd ? KS : KD)) << op_name(op) << " " << mode_name(bc);
                    std::vector<std::complex<float>> c = {{3.0f, -0.0f}}, e;
                    run<W, std::complex<float>>(op, body, c, e, bc);
                    EXPECT_EQ(c[0].real(), 3.0f * (fwd ? KS32 : KD32)) << op_name(op) << " " << mode_name(bc);
                    EXPECT_TRUE(c[0].imag() == 0 && std::signbit(c[0].imag())) << op_name(op);
                }
    };
    check.operator()<Bior3_3>();
    check.operator()<Bior3_5>();
    check.operator()<Bior3_7>();
    check.operator()<Bior3_9>();
}

}  // namespace
