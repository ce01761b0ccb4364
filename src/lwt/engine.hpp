// The lifting engine: all four operations of any lifting scheme, derived from
// the scheme's constant table and specialised at compile time per scheme,
// element type and body.
//
// A step writes one band (the target) from the other (the source). Its target
// indices fall into three consecutive ranges: a low boundary pass, the interior
// and a high boundary pass (`interior_range`). Inside the interior every tap
// reads the source band directly and is a fused multiply-add (in the AVX2 body
// only in its full vectors; its scalar tail is unfused). In the boundary passes
// every tap is a separately rounded multiply and add; forward and inverse
// steps read out-of-band source samples through the value form of the boundary
// rule (`extended_sample`), transposed steps skip them and fold them back
// afterwards as edge terms through `BoundaryExtension::get_parts`. Taps of
// coefficient +1/-1 are plain additions/subtractions everywhere.
//
// The operations run on a block of `lanes` lanes of equal length at once, each
// band stored position-major (sample i of lane k at band[i * lanes + k]); one
// lane is the block of one. Every position of every lane is classified by the
// lane's own rules (boundary, fused interior, unfused AVX2 tail), so a lane
// gets the same bits in any block; the interior runs across the lanes of a
// row with the position's operation.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "boundarys.hpp"
#include "error.hpp"
#include "lanes_avx2.hpp"
#include "lwt.hpp"
#include "lwt/scheme.hpp"
#include "real.hpp"
#include "simd.hpp"

namespace vorl::lwt {

// Target ranges of one step: low boundary pass [0, start), interior
// [start, start + count), high boundary pass [start + count, n_t).
struct InteriorRange {
    std::uint64_t start;
    std::uint64_t count;
    friend constexpr bool operator==(const InteriorRange&, const InteriorRange&) = default;
};

// A step reaches forward when some tap reads a sample that follows its target
// in the interleaved lane.
constexpr bool reaches_forward(StepKind kind, int o_max) {
    return kind == StepKind::Predict ? o_max >= 1 : o_max >= 0;
}

// The ranges of a step of the given kind (the band it writes: Predict = odds,
// Update = evens) with smallest and largest tap offsets o_min, o_max, for band
// lengths n_s, n_d with n_s - n_d in {0, 1}. For a step that reaches forward
// the interior is bounded by the odds length whatever the kind, and stops
// short of the last targets whose taps are all in band.
constexpr InteriorRange interior_range(StepKind kind, int o_min, int o_max, std::uint64_t n_s,
                                       std::uint64_t n_d) {
    const std::uint64_t n_t = kind == StepKind::Predict ? n_d : n_s;
    const std::int64_t lo = o_min < 0 ? -std::int64_t(o_min) : 0;
    const std::uint64_t start = std::min<std::uint64_t>(std::uint64_t(lo), n_t);
    const std::int64_t count = reaches_forward(kind, o_max)
                                   ? std::int64_t(n_d) - (std::int64_t(o_max) + 1) - lo
                                   : std::int64_t(n_t) - lo;
    return {start, count > 0 ? std::uint64_t(count) : 0};
}

namespace engine_detail {

template <class T>
inline constexpr int components_v = 1;
template <class R>
inline constexpr int components_v<std::complex<R>> = 2;

template <class T>
inline real_t<T>* comp(T* p) {
    return reinterpret_cast<real_t<T>*>(p);
}
template <class T>
inline const real_t<T>* comp(const T* p) {
    return reinterpret_cast<const real_t<T>*>(p);
}

// One lane of a position-major block band: its sample i is p[i * lanes].
template <class T>
struct LaneOfBlock {
    T* p;
    std::ptrdiff_t lanes;
    T& operator[](std::int64_t i) const { return p[i * lanes]; }
};

// The step as evaluated: its kind is that of the band it writes and its taps
// are listed in evaluation order. Negation flips every coefficient;
// transposition exchanges the bands, negates the offsets and reverses the
// order (increasing transposed offset).
constexpr LiftingStep evaluated_step(const LiftingStep& s, bool negate, bool transpose) {
    LiftingStep e{s.kind, s.ntaps, {}};
    if (transpose) e.kind = s.kind == StepKind::Predict ? StepKind::Update : StepKind::Predict;
    for (std::size_t k = 0; k < s.ntaps; ++k) {
        const Tap& t = transpose ? s.taps[s.ntaps - 1 - k] : s.taps[k];
        e.taps[k] = {transpose ? -t.offset : t.offset, negate ? -t.coeff : t.coeff};
    }
    return e;
}

template <std::size_t N, class F>
inline void static_for(F&& f) {
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        (f(std::integral_constant<std::size_t, K>{}), ...);
    }(std::make_index_sequence<N>{});
}

inline void check_lengths(std::size_t n_s, std::size_t n_d) {
    if (n_s != n_d && n_s != n_d + 1)
        VORL_ABORT("detail and scaling coefficient arrays must have compatible lengths");
}

// One tap applied to a scalar running value with a separately rounded product
// and sum; +1 and -1 are plain addition and subtraction.
template <class R, R C>
inline R tap_unfused(R acc, R x) {
    if constexpr (C == R(1)) {
        return acc + x;
    } else if constexpr (C == R(-1)) {
        return acc - x;
    } else {
        const R p = x * C;
        return acc + p;
    }
}

// The same tap, fused when Fused (and the coefficient is not +1 or -1).
template <class R, bool Fused, R C>
inline R tap_scalar(R acc, R x) {
    if constexpr (Fused && C != R(1) && C != R(-1)) return std::fma(x, C, acc);
    else return tap_unfused<R, C>(acc, x);
}

}  // namespace engine_detail
}  // namespace vorl::lwt

// The vector pieces of the AVX2 body; their scalar tails use the taps above.
#include "lwt/engine_avx2.hpp"

namespace vorl::lwt {
namespace engine_detail {

// Portable interior: every tap fused, remainder included.
template <class R, int C, LiftingStep E>
inline void interior_portable(R* t, const R* u, std::size_t n) {
    for (std::size_t m = 0; m < n; ++m) {
        R acc = t[m];
        static_for<E.ntaps>([&](auto k) {
            constexpr std::size_t K = decltype(k)::value;
            constexpr R c = static_cast<R>(E.taps[K].coeff);
            acc = tap_scalar<R, true, c>(acc, u[m + std::ptrdiff_t(C) * E.taps[K].offset]);
        });
        t[m] = acc;
    }
}

// Interior rows of a block: t and u point at the first target row and at the
// source row of offset 0 for it, rows of `width` components; every component
// of every row takes all taps in order, fused (Fused) or each product and sum
// rounded on its own.
template <class R, LiftingStep E, bool Fused>
inline void rows_portable(R* t, const R* u, std::size_t rows, std::size_t width) {
    const auto w = std::ptrdiff_t(width);
    for (std::size_t m = 0; m < rows; ++m, t += w, u += w)
        for (std::size_t q = 0; q < width; ++q) {
            R acc = t[q];
            static_for<E.ntaps>([&](auto k) {
                constexpr std::size_t K = decltype(k)::value;
                constexpr R c = static_cast<R>(E.taps[K].coeff);
                const R x = u[E.taps[K].offset * w + std::ptrdiff_t(q)];
                acc = tap_scalar<R, Fused, c>(acc, x);
            });
            t[q] = acc;
        }
}

// Boundary pass of a forward or inverse step over targets [i0, i1): taps in
// order, each a separate multiply and add; an out-of-band source index takes
// the extended sample of the source band, or is dropped in Zero mode.
template <class T, LiftingStep E, class TB, class UB>
inline __attribute__((always_inline)) void boundary_extend(const TB& t, std::uint64_t i0, std::uint64_t i1,
                                                           const UB& u, std::uint64_t n_u, BoundaryCondition bc) {
    using R = real_t<T>;
    constexpr int C = components_v<T>;
    // The running value stays in registers: the source band never overlaps
    // the target band.
    for (std::uint64_t i = i0; i < i1; ++i) {
        R* tc = comp(&t[i]);
        R acc[C];
        for (int q = 0; q < C; ++q) acc[q] = tc[q];
        static_for<E.ntaps>([&](auto k) {
            constexpr std::size_t K = decltype(k)::value;
            constexpr R c = static_cast<R>(E.taps[K].coeff);
            const std::int64_t j = std::int64_t(i) + E.taps[K].offset;
            T v;
            if (j >= 0 && std::uint64_t(j) < n_u)
                v = u[j];
            else if (!extended_sample<T>(bc, u, n_u, j, v))
                return;
            const R* vc = comp(&v);
            for (int q = 0; q < C; ++q) acc[q] = engine_detail::tap_unfused<R, c>(acc[q], vc[q]);
        });
        for (int q = 0; q < C; ++q) tc[q] = acc[q];
    }
}

// Boundary pass of a transposed step over targets [j0, j1): taps in order,
// each a separate multiply and add; taps reading outside the band are skipped.
template <class T, LiftingStep E, class TB, class UB>
inline __attribute__((always_inline)) void boundary_skip(const TB& t, std::uint64_t j0, std::uint64_t j1,
                                                         const UB& u, std::uint64_t n_u) {
    using R = real_t<T>;
    constexpr int C = components_v<T>;
    for (std::uint64_t j = j0; j < j1; ++j) {
        R* tc = comp(&t[j]);
        R acc[C];
        for (int q = 0; q < C; ++q) acc[q] = tc[q];
        static_for<E.ntaps>([&](auto k) {
            constexpr std::size_t K = decltype(k)::value;
            constexpr R c = static_cast<R>(E.taps[K].coeff);
            const std::int64_t idx = std::int64_t(j) + E.taps[K].offset;
            if (idx < 0 || std::uint64_t(idx) >= n_u) return;
            const R* vc = comp(&u[idx]);
            for (int q = 0; q < C; ++q) acc[q] = engine_detail::tap_unfused<R, c>(acc[q], vc[q]);
        });
        for (int q = 0; q < C; ++q) tc[q] = acc[q];
    }
}

// Edge term of a transposed step for the out-of-band index m of the forward
// step's source band fu (length n_u); ft (length n_t) is the forward step's
// target band. v = sum of ft[m - o] * c over the contributing taps (increasing
// target index, the first product as start value), folded onto the terms of
// get_parts(m): fu[index] += w (or -= w), w = v or v * coefficient. The
// coefficients are the stored ones; the negated direction subtracts.
template <class T, LiftingStep S, bool Subtract, class FT, class FU>
inline void edge_term(std::int64_t m, const FT& ft, std::uint64_t n_t, const FU& fu, std::uint64_t n_u,
                      BoundaryCondition bc) {
    using R = real_t<T>;
    constexpr int C = components_v<T>;
    const PartList<R> parts = BoundaryExtension::get_parts<R>(bc, n_u, m);
    if (parts.empty()) return;
    R v[C] = {};
    bool any = false;
    static_for<S.ntaps>([&](auto k) {
        constexpr std::size_t K = S.ntaps - 1 - decltype(k)::value;  // decreasing offset
        constexpr R c = static_cast<R>(S.taps[K].coeff);
        const std::int64_t i = m - S.taps[K].offset;
        if (i < 0 || std::uint64_t(i) >= n_t) return;
        const R* x = comp(&ft[i]);
        for (int q = 0; q < C; ++q) {
            R p;
            if constexpr (c == R(1)) p = x[q];
            else if constexpr (c == R(-1)) p = -x[q];
            else p = x[q] * c;
            v[q] = any ? v[q] + p : p;
        }
        any = true;
    });
    if (!any) return;
    for (const Part<R>& part : parts) {
        if (part.index < 0 || std::uint64_t(part.index) >= n_u) continue;
        R* y = comp(&fu[part.index]);
        for (int q = 0; q < C; ++q) {
            const R w = part.kind == Part<R>::Index ? v[q] : v[q] * part.coefficient;
            y[q] = Subtract ? y[q] - w : y[q] + w;
        }
    }
}

// p[m] = p[m] * k for m < n, whole vectors in body B and the rest one by one.
template <Body B, class R>
inline void scale(R* p, std::size_t n, R k) {
    std::size_t m = 0;
    if constexpr (B == Body::Avx2) m = lanes_detail::scale_copy_avx2<R>(p, p, n, k);
    scale_row<R>(p + m, n - m, k, p + m);
}

// One step of a direction on a block of `lanes` lanes: the stored step S,
// negated and/or transposed.
template <class T, Body B, LiftingStep S, bool Negate, bool Transpose>
inline void run_step(T* s, std::uint64_t n_s, T* d, std::uint64_t n_d, std::size_t lanes, BoundaryCondition bc) {
    using R = real_t<T>;
    constexpr int C = components_v<T>;
    constexpr LiftingStep E = evaluated_step(S, Negate, Transpose);
    constexpr bool writes_odds = E.kind == StepKind::Predict;
    T* const t = writes_odds ? d : s;
    const std::uint64_t n_t = writes_odds ? n_d : n_s;
    T* const u = writes_odds ? s : d;
    const std::uint64_t n_u = writes_odds ? n_s : n_d;
    const InteriorRange r = interior_range(E.kind, E.min_offset(), E.max_offset(), n_s, n_d);
    const std::uint64_t b = r.start + r.count;

    auto interior = [&] {
        if (r.count == 0) return;
        R* tc = comp(t + r.start * lanes);
        const R* uc = comp(static_cast<const T*>(u) + r.start * lanes);
        if (lanes == 1) {
            if constexpr (B == Body::Avx2)
                interior_avx2<R, C, E>(tc, uc, std::size_t(C) * r.count);
            else
                interior_portable<R, C, E>(tc, uc, std::size_t(C) * r.count);
            return;
        }
        // A lane's AVX2 interior ends in an unfused scalar tail of the
        // components after its last full vector; here whole rows.
        std::size_t fused = r.count;
        if constexpr (B == Body::Avx2) fused -= (std::size_t(C) * r.count % Vec<R>::L) / std::size_t(C);
        const std::size_t width = std::size_t(C) * lanes;
        if constexpr (B == Body::Avx2) {
            rows_avx2<R, E, true>(tc, uc, fused, width);
            rows_avx2<R, E, false>(tc + fused * width, uc + fused * width, r.count - fused, width);
        } else {
            rows_portable<R, E, true>(tc, uc, fused, width);
        }
    };
    // f(target band, source band) for every lane of the block, in lane order.
    auto each_lane = [&](auto&& f) {
        if (lanes == 1) {
            f(t, static_cast<const T*>(u));
            return;
        }
        const auto w = std::ptrdiff_t(lanes);
        for (std::size_t k = 0; k < lanes; ++k) f(LaneOfBlock<T>{t + k, w}, LaneOfBlock<const T>{u + k, w});
    };

    if constexpr (!Transpose) {
        if (n_u == 0) return;
        each_lane([&](const auto& tl, const auto& ul) { boundary_extend<T, E>(tl, 0, r.start, ul, n_u, bc); });
        interior();
        each_lane([&](const auto& tl, const auto& ul) { boundary_extend<T, E>(tl, b, n_t, ul, n_u, bc); });
    } else {
        // t is the forward step's source band, u its target band.
        each_lane([&](const auto& tl, const auto& ul) {
            for (std::int64_t m = S.min_offset(); m < 0; ++m) edge_term<T, S, Negate>(m, ul, n_u, tl, n_t, bc);
            boundary_skip<T, E>(tl, 0, r.start, ul, n_u);
        });
        interior();
        const std::int64_t m_hi = std::int64_t(n_u) - 1 + S.max_offset();
        each_lane([&](const auto& tl, const auto& ul) {
            boundary_skip<T, E>(tl, b, n_t, ul, n_u);
            for (std::int64_t m = std::int64_t(n_t); m <= m_hi; ++m) edge_term<T, S, Negate>(m, ul, n_u, tl, n_t, bc);
        });
    }
}

}  // namespace engine_detail

// The directions of a scheme (Direction), each given by whether its steps are negated
// and/or transposed. The rest follows: the inverse and the adjoint of the
// forward run the steps in reverse order and scale before them, the other two
// run them in stored order and scale after them; the directions that negate
// exchange the two scale factors.
struct DirectionRule {
    bool negate;
    bool transpose;
    constexpr bool reversed() const { return negate != transpose; }
};

inline constexpr DirectionRule DIRECTION_RULES[] = {
    {false, false},  // Forward
    {true, false},   // Inverse
    {false, true},   // AdjointForward
    {true, true},    // AdjointInverse
};

// The four lifting operations of wavelet W for element type T, on one lane
// (two spans) or on a block of lanes (position-major bands, see above). The
// plain operations read the process SIMD level and run the matching body;
// the `*_body<B>` and `block<D, B>` forms run one body directly.
template <class W, class T>
    requires HasLiftingScheme<W>
struct Engine {
    using R = real_t<T>;
    using Scheme = LiftingScheme<W>;
    static_assert(scheme_is_well_formed<W>(), "malformed lifting scheme table");
    static constexpr std::size_t NSTEPS = Scheme::steps.size();
    static_assert(NSTEPS >= 1);
    static constexpr R K_s = static_cast<R>(Scheme::scale.K_s);
    static constexpr R K_d = static_cast<R>(Scheme::scale.K_d);

    // Direction D through body B on `lanes` lanes: evens holds n_s rows,
    // odds n_d rows, of `lanes` samples each.
    template <Direction D, Body B>
    static void block(T* evens, std::uint64_t n_s, T* odds, std::uint64_t n_d, std::size_t lanes,
                      const BoundaryCondition& bc) {
        constexpr DirectionRule rule = DIRECTION_RULES[static_cast<int>(D)];
        engine_detail::check_lengths(n_s, n_d);  // before the scaling touches the bands
        if constexpr (rule.reversed()) scale_bands<B, D>(evens, n_s, odds, n_d, lanes);
        steps<D, B>(evens, n_s, odds, n_d, lanes, bc);
        if constexpr (!rule.reversed()) scale_bands<B, D>(evens, n_s, odds, n_d, lanes);
    }

    // The steps of direction D through body B, in its order, without the
    // scaling (which a caller moving the bands anyway can apply as it moves
    // them: the same multiplications, so the same bits).
    template <Direction D, Body B>
    static void steps(T* evens, std::uint64_t n_s, T* odds, std::uint64_t n_d, std::size_t lanes,
                      const BoundaryCondition& bc) {
        constexpr DirectionRule rule = DIRECTION_RULES[static_cast<int>(D)];
        engine_detail::check_lengths(n_s, n_d);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (engine_detail::run_step<T, B, Scheme::steps[rule.reversed() ? NSTEPS - 1 - I : I], rule.negate,
                                     rule.transpose>(evens, n_s, odds, n_d, lanes, bc),
             ...);
        }(std::make_index_sequence<NSTEPS>{});
    }

    // Direction D on one lane without its scaling; its table entry: that, the
    // factors it scales the evens and the odds by, whether it scales before
    // its steps, and the steps on a block.
    template <Direction D>
    static void lane_steps(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        with_body([&]<Body B>() { steps<D, B>(s.data(), s.size(), d.data(), d.size(), 1, bc); });
    }
    template <Direction D>
    static constexpr UnscaledOp<T> unscaled_op() {
        constexpr DirectionRule rule = DIRECTION_RULES[static_cast<int>(D)];
        return {&lane_steps<D>, evens_factor<D>(), odds_factor<D>(), rule.reversed(), &block_steps<D>};
    }
    // The same steps on a block through the body of the process SIMD level.
    template <Direction D>
    static void block_steps(T* evens, std::uint64_t n_s, T* odds, std::uint64_t n_d, std::size_t lanes,
                            const BoundaryCondition& bc) {
        with_body([&]<Body B>() { steps<D, B>(evens, n_s, odds, n_d, lanes, bc); });
    }

    // Direction D on a block through the body of the process SIMD level.
    template <Direction D>
    static void block_op(T* evens, std::uint64_t n_s, T* odds, std::uint64_t n_d, std::size_t lanes,
                         const BoundaryCondition& bc) {
        with_body([&]<Body B>() { block<D, B>(evens, n_s, odds, n_d, lanes, bc); });
    }

    template <Direction D, Body B>
    static void lane(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        block<D, B>(s.data(), s.size(), d.data(), d.size(), 1, bc);
    }
    template <Body B>
    static void forward_body(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { lane<Direction::Forward, B>(s, d, bc); }
    template <Body B>
    static void inverse_body(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { lane<Direction::Inverse, B>(s, d, bc); }
    template <Body B>
    static void adjoint_forward_body(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { lane<Direction::AdjointForward, B>(s, d, bc); }
    template <Body B>
    static void adjoint_inverse_body(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { lane<Direction::AdjointInverse, B>(s, d, bc); }

    static void forward(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        with_body([&]<Body B>() { forward_body<B>(s, d, bc); });
    }
    static void inverse(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        with_body([&]<Body B>() { inverse_body<B>(s, d, bc); });
    }
    static void adjoint_forward(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        with_body([&]<Body B>() { adjoint_forward_body<B>(s, d, bc); });
    }
    static void adjoint_inverse(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        with_body([&]<Body B>() { adjoint_inverse_body<B>(s, d, bc); });
    }

private:
    // Direction D scales the evens by K_s and the odds by K_d, exchanged when
    // it negates.
    template <Direction D>
    static constexpr R evens_factor() { return DIRECTION_RULES[static_cast<int>(D)].negate ? K_d : K_s; }
    template <Direction D>
    static constexpr R odds_factor() { return DIRECTION_RULES[static_cast<int>(D)].negate ? K_s : K_d; }

    template <Body B, Direction D>
    static void scale_bands(T* evens, std::uint64_t n_s, T* odds, std::uint64_t n_d, std::size_t lanes) {
        constexpr std::size_t C = engine_detail::components_v<T>;
        engine_detail::scale<B, R>(engine_detail::comp(evens), C * lanes * n_s, evens_factor<D>());
        engine_detail::scale<B, R>(engine_detail::comp(odds), C * lanes * n_d, odds_factor<D>());
    }
};

}  // namespace vorl::lwt
