// The typed suites every lifting scheme runs: `LiftingSchemeTest` (the engine
// against a one-tap-at-a-time reference in both bodies, round trips, exact
// transposes, the length rule, tiny lanes) and `ShippedSchemeTest` (the
// scheme's equivalent filters against its convolution filter bank, vanishing
// moments, inverse and adjoint identities, Periodic as the circular filter
// bank), plus `LiftingBlockTest` (lifting_block_suite.hpp). A test file
// covers its schemes with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, LiftingSchemeTest, ::testing::Types<...>);
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, LiftingBlockTest, ::testing::Types<...>);
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, ShippedSchemeTest, ::testing::Types<...>);
// after specialising `bank<W>()` for each shipped scheme W.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "wavelets.hpp"  // first: declares the wavelet types the scheme headers name
#include "filter_bank.hpp"
#include "lwt/bior.hpp"
#include "lwt/coiflet.hpp"
#include "lwt/daubechies.hpp"
#include "lwt/engine.hpp"
#include "lwt/symlet.hpp"
#include "simd.hpp"
#include "lifting_support.hpp"
#include "lifting_block_suite.hpp"

namespace lifting_support {

using namespace vorl;
using namespace vorl::lwt;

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
inline const std::vector<std::size_t>& odds_lengths() {
    static const std::vector<std::size_t> v = [] {
        std::vector<std::size_t> r;
        for (std::size_t n = 0; n <= 26; ++n) r.push_back(n);
        for (std::size_t n : {31, 34, 35, 36, 37, 40, 41, 45, 46, 50, 53, 63, 70, 77}) r.push_back(n);
        return r;
    }();
    return v;
}

inline const char* mode_name(BC bc) { return BOUNDARY_NAMES[int(bc)].data(); }

// Components of a band, real and imaginary parts interleaved.
template <class T>
std::vector<real_t<T>> parts(const std::vector<T>& v) {
    using R = real_t<T>;
    const R* p = reinterpret_cast<const R*>(v.data());
    return std::vector<R>(p, p + v.size() * components_v<T>);
}

// ---------------------------------------------------------------------------
// Convolution filter banks (analysis arrays, tap 0 first). Away from the lane
// ends the lifting outputs are
//   s[i] =        sum_k lp[k] * x[2i + o_a - k]
//   d[i] = sign * sum_k hp[k] * x[2i + o_d - k]
// with sign -1 (the negated convolution detail) except for the Bior3 and Bior4
// wavelets.

struct Bank {
    std::vector<double> lp, hp;
    int o_a, o_d, sign, order;  // order: vanishing moments of the highpass
};

inline Bank orthogonal(std::vector<double> lp, int o_a, int o_d, int order) {
    const std::size_t w = lp.size();
    std::vector<double> hp(w);
    for (std::size_t k = 0; k < w; ++k) hp[k] = (k % 2 ? 1.0 : -1.0) * lp[w - 1 - k];
    return {std::move(lp), std::move(hp), o_a, o_d, -1, order};
}

template <class W>
Bank bank();  // specialised per scheme by the test files that instantiate the suite

// Coefficient of x[m] in s[i] (lowpass) or d[i] (highpass), m relative to 2i.
inline double bank_low(const Bank& b, std::int64_t m) {
    const std::int64_t k = b.o_a - m;
    return k >= 0 && k < std::int64_t(b.lp.size()) ? b.lp[k] : 0.0;
}
inline double bank_high(const Bank& b, std::int64_t m) {
    const std::int64_t k = b.o_d - m;
    return k >= 0 && k < std::int64_t(b.hp.size()) ? b.sign * b.hp[k] : 0.0;
}

// The bank of a wavelet's convolution filters, as the library holds them, with
// the placement of its lifting outputs.
template <class W>
Bank library_bank(int o_a, int o_d, int sign, int order) {
    using F = FilterBank<W>;
    return {std::vector<double>(F::analysis_lowpass.begin(), F::analysis_lowpass.end()),
            std::vector<double>(F::analysis_highpass.begin(), F::analysis_highpass.end()), o_a, o_d, sign, order};
}

}  // namespace lifting_support

using namespace lifting_support;

// ---------------------------------------------------------------------------
// Generic checks, instantiated for every scheme (INSTANTIATE_TYPED_TEST_SUITE_P).

template <class W>
class LiftingSchemeTest : public ::testing::Test {};
TYPED_TEST_SUITE_P(LiftingSchemeTest);

// Every operation, body, element type, mode and length agrees bit for bit with
// the reference (fused interior, unfused boundary passes and AVX2 tail, tap
// order, +-1 taps, Zero dropping taps, edge terms, complex part by part).
TYPED_TEST_P(LiftingSchemeTest, MatchesReferenceBitForBit) {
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
                                << " " << body_name(body) << (zeros ? " zeros" : "");
                            }
    });
}

TYPED_TEST_P(LiftingSchemeTest, InverseUndoesForward) {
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
TYPED_TEST_P(LiftingSchemeTest, AdjointsAreExactTransposes) {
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
TYPED_TEST_P(LiftingSchemeTest, LengthRuleAbortsAndLeavesBandsUnchanged) {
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
TYPED_TEST_P(LiftingSchemeTest, TinyLanes) {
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

REGISTER_TYPED_TEST_SUITE_P(LiftingSchemeTest, MatchesReferenceBitForBit, InverseUndoesForward, AdjointsAreExactTransposes, LengthRuleAbortsAndLeavesBandsUnchanged, TinyLanes);

// ---------------------------------------------------------------------------
// Per-scheme properties.

template <class W>
class ShippedSchemeTest : public ::testing::Test {};
TYPED_TEST_SUITE_P(ShippedSchemeTest);


// Impulses on a long Periodic lane: the outputs away from the impulse's wrap
// are the filter bank's taps, time-reversed and placed as above.
TYPED_TEST_P(ShippedSchemeTest, EquivalentFiltersAreTheFilterBank) {
    using W = TypeParam;
    const Bank b = bank<W>();
    const std::size_t n = 32;
    for (Body body : bodies())
        for (std::size_t pos = 24; pos < 40; ++pos) {
            std::vector<double> s(n), d(n);
            (pos % 2 ? d[pos / 2] : s[pos / 2]) = 1.0;
            run<W, double>(Op::Forward, body, s, d, BC::Periodic);
            for (std::size_t i = 4; i < 28; ++i) {
                const std::int64_t m = std::int64_t(pos) - std::int64_t(2 * i);
                ASSERT_NEAR(s[i], bank_low(b, m), 2e-15) << "s[" << i << "] x[2i" << m << "] " << body_name(body);
                ASSERT_NEAR(d[i], bank_high(b, m), 2e-15) << "d[" << i << "] x[2i" << m << "] " << body_name(body);
            }
        }
}

// Polynomials of degree below the order give zero details wherever the
// highpass lies inside the lane, in every mode; degree = order does not: its
// details are the highpass's moment of that order, within the same rounding
// allowance (relative to the samples that moment shrinks fast with the
// order: 1.5e-10 of 40^10 for Daubechies10, so it must not be compared with a
// fixed fraction of them).
TYPED_TEST_P(ShippedSchemeTest, VanishingMoments) {
    using W = TypeParam;
    const Bank b = bank<W>();
    const std::size_t n = 80, c = 40;
    double moment = 0;
    for (std::size_t k = 0; k < b.hp.size(); ++k) moment += b.hp[k] * std::pow(double(b.o_d) - double(k), b.order);
    for (BC bc : ALL_MODES)
        for (int p = 0; p <= b.order; ++p) {
            std::vector<double> s(n / 2), d(n / 2);
            for (std::size_t k = 0; k < n; ++k) (k % 2 ? d[k / 2] : s[k / 2]) = std::pow(double(k) - double(c), p);
            Engine<W, double>::forward(s, d, bc);
            double worst = 0;
            for (std::size_t i = 0; i < n / 2; ++i) {
                const std::int64_t hi = std::int64_t(2 * i) + b.o_d, lo = hi - std::int64_t(b.hp.size()) + 1;
                if (lo >= 0 && hi < std::int64_t(n)) worst = std::max(worst, std::abs(d[i]));
            }
            const double scale = std::pow(double(c), p);
            if (p < b.order) {
                EXPECT_LE(worst, 1e-13 * scale) << "degree " << p << " " << mode_name(bc);
            } else {
                EXPECT_GE(std::abs(moment), 10 * 1e-13 * scale) << "degree " << p << ": vacuous";
                EXPECT_NEAR(worst, std::abs(moment), 1e-13 * scale) << "degree " << p << " " << mode_name(bc);
            }
        }
}

TYPED_TEST_P(ShippedSchemeTest, InverseUndoesForward) {
    using W = TypeParam;
    std::mt19937 rng(11);
    for_each_type([&]<class T>() {
        using R = real_t<T>;
        // Short bands of Symlet5 (steps up to 6.6, |K_d| 4.5) lose most: about
        // 3e-5 in float32 and 2e-13 in float64 for samples in [-1, 1].
        const double tol = std::is_same_v<R, float> ? 2e-4 : 1e-12;
        for (std::size_t n_d = 0; n_d <= 24; ++n_d)
            for (std::size_t p : {0, 1})
                for (BC bc : ALL_MODES)
                    for (Body body : bodies()) {
                        const auto s0 = random_band<T>(rng, n_d + p), d0 = random_band<T>(rng, n_d);
                        auto s = s0, d = d0;
                        run<W, T>(Op::Forward, body, s, d, bc);
                        run<W, T>(Op::Inverse, body, s, d, bc);
                        double err = 0;
                        for (std::size_t k = 0; k < s.size(); ++k) err = std::max(err, double(std::abs(s[k] - s0[k])));
                        for (std::size_t k = 0; k < d.size(); ++k) err = std::max(err, double(std::abs(d[k] - d0[k])));
                        ASSERT_LE(err, tol) << type_name<T>() << " " << mode_name(bc) << " n_d=" << n_d << " p=" << p
                                            << " " << body_name(body);
                    }
    });
}

// <forward(x), y> = <x, adjoint_forward(y)> and <inverse(x), y> =
// <x, adjoint_inverse(y)>, for every mode and short lengths (edges dominate).
TYPED_TEST_P(ShippedSchemeTest, AdjointDotProductIdentities) {
    using W = TypeParam;
    std::mt19937 rng(23);
    for (std::size_t n_d = 0; n_d <= 14; ++n_d)
        for (std::size_t p : {0, 1})
            for (BC bc : ALL_MODES)
                for (Body body : bodies())
                    for (auto [op, adj] : {std::pair{Op::Forward, Op::AdjointForward},
                                           std::pair{Op::Inverse, Op::AdjointInverse}}) {
                        const auto xs = random_band<double>(rng, n_d + p), xd = random_band<double>(rng, n_d);
                        const auto ys = random_band<double>(rng, n_d + p), yd = random_band<double>(rng, n_d);
                        auto as = xs, ad = xd, bs = ys, bd = yd;
                        run<W, double>(op, body, as, ad, bc);
                        run<W, double>(adj, body, bs, bd, bc);
                        double lhs = 0, rhs = 0, mag = 0;
                        for (std::size_t k = 0; k < xs.size(); ++k)
                            lhs += as[k] * ys[k], rhs += xs[k] * bs[k], mag += std::abs(as[k] * ys[k]) + std::abs(xs[k] * bs[k]);
                        for (std::size_t k = 0; k < xd.size(); ++k)
                            lhs += ad[k] * yd[k], rhs += xd[k] * bd[k], mag += std::abs(ad[k] * yd[k]) + std::abs(xd[k] * bd[k]);
                        ASSERT_NEAR(lhs, rhs, 1e-13 * (1 + mag)) << mode_name(bc) << " n_d=" << n_d << " p=" << p;
                    }
}

// Under Periodic with n_s = n_d = n the forward operation is the circular
// filter bank of the lane of length 2n, also when the filters wrap more than
// once around a short lane.
TYPED_TEST_P(ShippedSchemeTest, PeriodicIsTheCircularFilterBank) {
    using W = TypeParam;
    const Bank b = bank<W>();
    std::mt19937 rng(31);
    for (std::int64_t n = 1; n <= 8; ++n) {
        const auto x = random_band<double>(rng, std::size_t(2 * n));
        std::vector<double> s(n), d(n);
        for (std::int64_t k = 0; k < 2 * n; ++k) (k % 2 ? d[k / 2] : s[k / 2]) = x[k];
        Engine<W, double>::forward(s, d, BC::Periodic);
        for (std::int64_t i = 0; i < n; ++i) {
            double es = 0, ed = 0;
            for (std::int64_t m = -24; m <= 24; ++m) {
                const double xv = x[((2 * i + m) % (2 * n) + 2 * n) % (2 * n)];
                es += bank_low(b, m) * xv;
                ed += bank_high(b, m) * xv;
            }
            EXPECT_NEAR(s[i], es, 1e-14) << "n=" << n << " s[" << i << "]";
            EXPECT_NEAR(d[i], ed, 1e-14) << "n=" << n << " d[" << i << "]";
        }
    }
}

REGISTER_TYPED_TEST_SUITE_P(ShippedSchemeTest, EquivalentFiltersAreTheFilterBank, VanishingMoments, InverseUndoesForward, AdjointDotProductIdentities, PeriodicIsTheCircularFilterBank);
