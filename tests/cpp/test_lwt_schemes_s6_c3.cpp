// Tests of the lifting scheme tables of Symlet6 and Coiflet3: both typed
// suites of lifting_harness.hpp (the engine against the reference, round
// trips, exact transposes; equivalent filters against the library's filter
// banks, vanishing moments, Periodic as the circular filter bank), and worked
// values that pin the signs of zeros, the float32 constants, which taps are
// fused in each body, and the pass ranges of every step.
// scripts/check_lifting_schemes.py checks the same tables without the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "wavelets.hpp"  // first: declares the wavelet types the scheme headers name
#include "lwt/coiflet.hpp"
#include "lwt/engine.hpp"
#include "lwt/symlet.hpp"
#include "simd.hpp"
#include "lifting_harness.hpp"

using namespace vorl;
using namespace vorl::lwt;
using namespace lifting_support;

// The library's filter banks, placed as the lifting outputs sit:
//   Symlet6   s[i] on x[2i..2i+11], d[i] on x[2i-10..2i+1];
//   Coiflet3  s[i] on x[2i-6..2i+11], d[i] on x[2i-10..2i+7];
// both details negated, six vanishing moments each.
namespace lifting_support {
template <> Bank bank<Symlet6>() { return library_bank<Symlet6>(11, 1, -1, 6); }
template <> Bank bank<Coiflet3>() { return library_bank<Coiflet3>(11, 7, -1, 6); }
}  // namespace lifting_support

using Symlet6Coiflet3Schemes = ::testing::Types<Symlet6, Coiflet3>;
INSTANTIATE_TYPED_TEST_SUITE_P(Symlet6Coiflet3, LiftingSchemeTest, Symlet6Coiflet3Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Symlet6Coiflet3, LiftingBlockTest, Symlet6Coiflet3Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Symlet6Coiflet3, ShippedSchemeTest, Symlet6Coiflet3Schemes);

namespace {

template <class T>
bool all_zero_with_sign(const std::vector<T>& v, bool negative) {
    for (const T& x : v)
        if (std::imag(x) != 0 || std::signbit(std::imag(x)) != negative) return false;
    return true;
}

}  // namespace

// A complex lane whose imaginary parts are all +0 keeps them at +0 through
// every step (adding a zero product to +0 gives +0, fused or not); the
// scaling then multiplies them by K_s and K_d. Symlet6's factors are both
// negative, so forward and adjoint_inverse (which scale last) return every
// imaginary part as -0, in both bodies and every mode; Coiflet3's are
// positive and every operation keeps +0.
TEST(Symlet6Coiflet3WorkedValues, SignOfZeroImaginaryParts) {
    struct Case { Op op; bool negative; };
    auto check = [](auto w, std::initializer_list<Case> cases) {
        using W = decltype(w);
        std::mt19937 rng(3);
        auto one = [&]<class T>() {
            for (const Case& c : cases)
                for (std::size_t n_d : {0, 1, 2, 3, 5, 6, 9, 17, 40})
                    for (std::size_t p : {0, 1})
                        for (BC bc : ALL_MODES)
                            for (Body body : bodies()) {
                                std::vector<T> s(n_d + p), d(n_d);
                                for (auto& x : s) x = make<T>(std::uniform_real_distribution<double>(-1, 1)(rng), 0.0);
                                for (auto& x : d) x = make<T>(std::uniform_real_distribution<double>(-1, 1)(rng), 0.0);
                                run<W, T>(c.op, body, s, d, bc);
                                EXPECT_TRUE(all_zero_with_sign(s, c.negative) && all_zero_with_sign(d, c.negative))
                                    << type_name<T>() << " " << op_name(c.op) << " " << mode_name(bc)
                                    << " n_d=" << n_d << " p=" << p << " " << body_name(body);
                            }
        };
        one.template operator()<std::complex<float>>();
        one.template operator()<std::complex<double>>();
    };
    check(Symlet6{}, {{Op::Forward, true}, {Op::AdjointInverse, true}});
    check(Coiflet3{}, {{Op::Forward, false}, {Op::Inverse, false}, {Op::AdjointForward, false},
                       {Op::AdjointInverse, false}});
}

namespace {

// The constants of a scheme as its documentation states them in float32
// (each the float32 nearest to its double literal), in table order: the taps
// of every step, then K_s and K_d.
template <class W>
std::vector<double> literals() {
    std::vector<double> v;
    for (const LiftingStep& st : LiftingScheme<W>::steps)
        for (std::size_t k = 0; k < st.ntaps; ++k) v.push_back(st.taps[k].coeff);
    v.push_back(LiftingScheme<W>::scale.K_s);
    v.push_back(LiftingScheme<W>::scale.K_d);
    return v;
}

}  // namespace

// The float32 and complex64 code uses the float32 nearest to each double
// literal; these are the stated float32 values.
TEST(Symlet6Coiflet3WorkedValues, Float32ConstantsAreTheNearestFloats) {
    auto check = [](const std::vector<double>& lit, const std::vector<float>& want, const char* name) {
        ASSERT_EQ(lit.size(), want.size()) << name;
        for (std::size_t k = 0; k < lit.size(); ++k) {
            EXPECT_EQ(static_cast<float>(lit[k]), want[k]) << name << " constant " << k;
            // Nearest: no float lies strictly between the literal and its rounding.
            const float up = std::nextafter(want[k], INFINITY), down = std::nextafter(want[k], -INFINITY);
            EXPECT_LE(std::abs(lit[k] - double(want[k])), std::abs(lit[k] - double(up))) << name << " " << k;
            EXPECT_LE(std::abs(lit[k] - double(want[k])), std::abs(lit[k] - double(down))) << name << " " << k;
        }
    };
    check(literals<Symlet6>(),
          {-0.22660914063453674f, 0.21554076671600342f, 0.7140092253684998f, -1.965412974357605f,
           0.05987991765141487f, 0.6846326589584351f, 0.30766475200653076f, -2.363736867904663f,
           0.9571249485015869f, 0.374460905790329f, 1.5187695026397705f, 0.08427892625331879f,
           0.16233894228935242f, -0.6584277749061584f, -0.4079535901546478f, -2.451259136199951f},
          "Symlet6");
    check(literals<Coiflet3>(),
          {0.48743537f, -0.3938575f, -0.7220452f, 0.17689519f, 0.6149014f, -0.17589429f, -0.35042706f,
           -0.31829378f, 0.09310878f, 0.523656f, 0.5117372f, -0.32322612f, 0.08588053f, 0.09155711f,
           -0.16510747f, -0.04809563f, 0.006595992f, -0.01261093f, 1.1758657f, 0.8504373f},
          "Coiflet3");
}

namespace {

// One sample per band under Zero: every tap outside the bands is dropped and
// only the offset-0 taps act, so each adjoint is a short chain of rounded
// products and sums, written out here with the stated constants (float32:
// their float32 values). `fused` is the index of a tap that is the one-target
// interior of its step (fused in the portable body, the unfused scalar tail
// in the AVX2 body), or -1.
struct ZeroChain {
    Op op;
    bool scale_first;
    double k_s, k_d;                 // factors applied to s and d
    std::vector<std::pair<bool, double>> taps;  // (writes d, coefficient), in order
    float k_s32, k_d32;
    std::vector<float> taps32;
    int fused;
};

template <class R>
std::pair<R, R> chain_value(const ZeroChain& c, R s, R d, bool portable) {
    constexpr bool f32 = std::is_same_v<R, float>;
    const R ks = f32 ? R(c.k_s32) : R(c.k_s), kd = f32 ? R(c.k_d32) : R(c.k_d);
    if (c.scale_first) s = s * ks, d = d * kd;
    for (std::size_t k = 0; k < c.taps.size(); ++k) {
        const R coef = f32 ? R(c.taps32[k]) : R(c.taps[k].second);
        R& t = c.taps[k].first ? d : s;
        const R u = c.taps[k].first ? s : d;
        if (portable && int(k) == c.fused) {
            t = std::fma(u, coef, t);
        } else {
            const R p = u * coef;
            t = t + p;
        }
    }
    if (!c.scale_first) s = s * ks, d = d * kd;
    return {s, d};
}

template <class W>
void expect_zero_chain(const ZeroChain& c) {
    for_each_type([&]<class T>() {
        using R = real_t<T>;
        for (Body body : bodies()) {
            const bool portable = body == Body::Portable;
            std::vector<T> s = {make<T>(0.75, -0.3)}, d = {make<T>(-0.4, 0.9)};
            run<W, T>(c.op, body, s, d, BC::Zero);
            const auto re = chain_value<R>(c, R(0.75), R(-0.4), portable);
            const auto im = chain_value<R>(c, R(-0.3), R(0.9), portable);
            const auto ps = parts(s), pd = parts(d);
            EXPECT_EQ(ps[0], re.first) << type_name<T>() << " " << op_name(c.op) << " " << body_name(body);
            EXPECT_EQ(pd[0], re.second) << type_name<T>() << " " << op_name(c.op) << " " << body_name(body);
            if constexpr (!std::is_same_v<T, R>) {
                EXPECT_EQ(ps[1], im.first) << type_name<T>() << " " << op_name(c.op) << " " << body_name(body);
                EXPECT_EQ(pd[1], im.second) << type_name<T>() << " " << op_name(c.op) << " " << body_name(body);
            }
        }
    });
}

}  // namespace

TEST(Symlet6Coiflet3WorkedValues, AdjointsOfOneSamplePerBandUnderZero) {
    const double c1 = -0.2266091476054093, c2 = 0.2155407618211087, c3 = 0.05987991718415274;
    const float f1 = -0.22660914063453674f, f2 = 0.21554076671600342f, f3 = 0.05987991765141487f;
    const double ks = -0.40795359666816766, kd = -2.451259182826637;
    const float ks32 = -0.4079535901546478f, kd32 = -2.451259136199951f;
    // Symlet6 adjoint_forward: scaling, then transposed steps 3, 2, 1 (all
    // in boundary passes).
    expect_zero_chain<Symlet6>({Op::AdjointForward, true, ks, kd, {{false, c3}, {true, c2}, {false, c1}},
                                ks32, kd32, {f3, f2, f1}, -1});
    // Symlet6 adjoint_inverse: transposed negated steps 1, 2, 3, then the
    // factors exchanged.
    expect_zero_chain<Symlet6>({Op::AdjointInverse, false, kd, ks, {{false, -c1}, {true, -c2}, {false, -c3}},
                                kd32, ks32, {-f1, -f2, -f3}, -1});
    // Coiflet3: the offset-0 taps of steps 8, 7, 2 and 1. Transposed, step 1
    // is a predict over the whole odds band: its one target is an interior.
    const double e8 = -0.1651074699139148, e7 = 0.08588053174704585, e2 = -0.39385749847296053,
                 e1 = 0.4874353823445087, cks = 1.1758656778920007, ckd = 0.8504372725571182;
    const float g8 = -0.16510747f, g7 = 0.08588053f, g2 = -0.3938575f, g1 = 0.48743537f, cks32 = 1.1758657f,
                ckd32 = 0.8504373f;
    expect_zero_chain<Coiflet3>({Op::AdjointForward, true, cks, ckd,
                                 {{false, e8}, {true, e7}, {false, e2}, {true, e1}}, cks32, ckd32,
                                 {g8, g7, g2, g1}, 3});
    expect_zero_chain<Coiflet3>({Op::AdjointInverse, false, ckd, cks,
                                 {{true, -e1}, {false, -e2}, {true, -e7}, {false, -e8}}, ckd32, cks32,
                                 {-g1, -g2, -g7, -g8}, 0});
    // That map, to the two digits its documentation states: evens
    // 0.61 s + 0.47 d, odds -0.65 s + 1.14 d.
    for (int col = 0; col < 2; ++col) {
        std::vector<double> s = {double(col == 0)}, d = {double(col == 1)};
        Engine<Coiflet3, double>::adjoint_inverse(s, d, BC::Zero);
        EXPECT_NEAR(s[0], col == 0 ? 0.61 : 0.47, 0.005) << col;
        EXPECT_NEAR(d[0], col == 0 ? -0.65 : 1.14, 0.005) << col;
    }
}

// One sample per band in every mode whose one-sample extension is the sample
// itself: the lane of two samples wraps onto itself, so forward is the Haar
// pair s' = (s + d)/sqrt2, d' = (d - s)/sqrt2, inverse and adjoint_forward
// its transpose, adjoint_inverse the pair again.
TEST(Symlet6Coiflet3WorkedValues, OneSamplePerBandIsTheHaarPair) {
    auto check = []<class W, class T>(double tol) {
        const double a = M_SQRT1_2;
        struct Case { Op op; double m[2][2]; };  // rows: s', d'; columns: s, d
        const Case cases[] = {{Op::Forward, {{a, a}, {-a, a}}},
                              {Op::Inverse, {{a, -a}, {a, a}}},
                              {Op::AdjointForward, {{a, -a}, {a, a}}},
                              {Op::AdjointInverse, {{a, a}, {-a, a}}}};
        for (BC bc : ALL_MODES) {
            if (bc == BC::Zero || bc == BC::Antisymmetric) continue;
            for (const Case& c : cases)
                for (Body body : bodies())
                    for (int col = 0; col < 2; ++col) {
                        std::vector<T> s = {make<T>(col == 0, 0)}, d = {make<T>(col == 1, 0)};
                        run<W, T>(c.op, body, s, d, bc);
                        EXPECT_NEAR(std::real(s[0]), c.m[0][col], tol)
                            << type_name<T>() << " " << op_name(c.op) << " " << mode_name(bc) << " col " << col;
                        EXPECT_NEAR(std::real(d[0]), c.m[1][col], tol)
                            << type_name<T>() << " " << op_name(c.op) << " " << mode_name(bc) << " col " << col;
                    }
        }
    };
    check.template operator()<Symlet6, double>(2e-15);
    check.template operator()<Symlet6, std::complex<float>>(2e-6);
    check.template operator()<Coiflet3, std::complex<double>>(2e-15);
    check.template operator()<Coiflet3, float>(2e-6);
    // Under Antisymmetric the one-sample extension alternates in sign and
    // Coiflet3's adjoint_inverse stays close to the identity: evens
    // s + 0.05 d, odds d - 0.05 s (to the stated two digits).
    for (int col = 0; col < 2; ++col) {
        std::vector<double> s = {double(col == 0)}, d = {double(col == 1)};
        Engine<Coiflet3, double>::adjoint_inverse(s, d, BC::Antisymmetric);
        EXPECT_NEAR(s[0], col == 0 ? 1.0 : 0.05, 0.005) << col;
        EXPECT_NEAR(d[0], col == 0 ? -0.05 : 1.0, 0.005) << col;
    }
}

namespace {

constexpr std::uint64_t MAX_LEN = std::numeric_limits<std::uint64_t>::max();
std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) { return a > MAX_LEN - b ? MAX_LEN : a + b; }
std::uint64_t sub0(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// The interior [lo, hi) of one step as a function of (n_s, n_d), written in
// the saturating form of the per-scheme range tables.
using RangeFn = std::function<std::pair<std::uint64_t, std::uint64_t>(std::uint64_t, std::uint64_t)>;

// A predict whose offsets are all <= 0 (smallest o_min): [min(-o_min, n_d), n_d).
RangeFn predict_back(std::uint64_t reach) {
    return [=](std::uint64_t, std::uint64_t n_d) { return std::pair{std::min(reach, n_d), std::max(std::min(reach, n_d), n_d)}; };
}
// A step that reads up to `m` beyond its target, bounded by the odds:
// [lo, lo + sub0(min(n_x + m + 1, n_d), m + 1 + lo)) in the tables' form,
// lo = min(reach, n_t).
RangeFn forward_reach(bool update, std::uint64_t reach, std::uint64_t m) {
    return [=](std::uint64_t n_s, std::uint64_t n_d) {
        const std::uint64_t n_t = update ? n_s : n_d;
        const std::uint64_t lo = std::min(reach, n_t);
        const std::uint64_t e = sub0(std::min(add_sat(update ? n_s : n_d, m + 1), n_d), m + 1);
        return std::pair{lo, std::max(lo, e)};
    };
}

template <class W>
void expect_ranges(bool transpose, const std::vector<RangeFn>& want) {
    const auto& steps = LiftingScheme<W>::steps;
    ASSERT_EQ(steps.size(), want.size());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> lengths;
    for (std::uint64_t n_d = 0; n_d <= 12; ++n_d) lengths.push_back({n_d, n_d}), lengths.push_back({n_d + 1, n_d});
    // The largest lengths an array can have (an object's size fits in a
    // signed 64-bit integer).
    const std::uint64_t big = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    lengths.insert(lengths.end(), {{big, big}, {big, big - 1}, {big - 1, big - 1}, {1ull << 62, 1ull << 62}});
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const LiftingStep e = engine_detail::evaluated_step(steps[k], false, transpose);
        for (auto [n_s, n_d] : lengths) {
            const InteriorRange r = interior_range(e.kind, e.min_offset(), e.max_offset(), n_s, n_d);
            const auto [lo, hi] = want[k](n_s, n_d);
            EXPECT_EQ(r.start, lo) << "step " << k + 1 << (transpose ? " transposed" : "") << " n_s=" << n_s
                                   << " n_d=" << n_d;
            EXPECT_EQ(r.start + r.count, hi) << "step " << k + 1 << (transpose ? " transposed" : "")
                                             << " n_s=" << n_s << " n_d=" << n_d;
        }
    }
}

}  // namespace

// The pass ranges of every step of both schemes, forward and transposed, as
// the per-scheme tables give them: saturating sums and differences, updates
// that reach forward stopping one target short of their last in-band target.
TEST(Symlet6Coiflet3WorkedValues, PassRangesOfEveryStep) {
    // Symlet6 forward: predicts {0}, {-1, 0}, {-2, -1}, {-5..-3}; updates
    // reaching +1, +2, +3.
    expect_ranges<Symlet6>(false, {predict_back(0), forward_reach(true, 0, 1), predict_back(1),
                                   forward_reach(true, 0, 2), predict_back(2), forward_reach(true, 0, 3),
                                   predict_back(5)});
    // Transposed: the predicts become updates that reach forward by their
    // largest transposed offset (0, 1, 2, 5), the updates predicts that start
    // at the magnitude of their most negative one (1, 2, 3).
    expect_ranges<Symlet6>(true, {forward_reach(true, 0, 0), predict_back(1), forward_reach(true, 0, 1),
                                  predict_back(2), forward_reach(true, 0, 2), predict_back(3),
                                  forward_reach(true, 0, 5)});
    // Coiflet3 forward: updates {0}, {-2,-1}, {-2,-1}, {-1,0}, {+1,+2};
    // predicts {0,+1}, {+1,+2}, {+1,+2}, {-1,0}, {-2}.
    auto back_s = [](std::uint64_t reach) -> RangeFn {  // an update that does not reach forward
        return [=](std::uint64_t n_s, std::uint64_t) { return std::pair{std::min(reach, n_s), std::min(reach, n_s) + sub0(n_s, reach)}; };
    };
    expect_ranges<Coiflet3>(false, {forward_reach(true, 0, 0), forward_reach(false, 0, 1), back_s(2),
                                    forward_reach(false, 0, 2), back_s(2), forward_reach(false, 0, 2),
                                    forward_reach(true, 1, 0), predict_back(1), forward_reach(true, 0, 2),
                                    predict_back(2)});
    // Transposed (T1..T10): T1 [0, n_d); T2 [1, n_d - 1); T3, T5 [0, n_d - 3);
    // T4, T6 [2, n_s); T7, T8 [0, n_d - 2); T9 [2, n_d); T10 [0, n_d - 3).
    expect_ranges<Coiflet3>(true, {predict_back(0), forward_reach(true, 1, 0), forward_reach(false, 0, 2),
                                   back_s(2), forward_reach(false, 0, 2), back_s(2), forward_reach(false, 0, 1),
                                   forward_reach(true, 0, 1), predict_back(2), forward_reach(true, 0, 2)});
}
