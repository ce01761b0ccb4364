// The lifting engine: all four operations of any lifting scheme, run by one
// generic step runner from the scheme's plans (lwt/plan.hpp).
//
// A step writes one band (the target) from the other (the source). Its target
// indices fall into three consecutive ranges: a low boundary pass, the interior
// and a high boundary pass (`interior_range`). Inside the interior every tap
// reads the source band directly and is a fused multiply-add (in the AVX2 body
// only in its full vectors; its tail is unfused). In the boundary passes
// every tap is a separately rounded multiply and add; forward and inverse
// steps read out-of-band source samples through the value form of the boundary
// rule (`extended_sample`), transposed steps skip them and fold them back
// afterwards as edge terms through `BoundaryExtension::get_parts`. Taps of
// coefficient +1/-1 are plain additions/subtractions everywhere. Taps are
// applied in increasing offset order.
//
// The operations run on a block of `lanes` lanes of equal length at once, each
// band stored position-major (sample i of lane k at band[i * lanes + k]); one
// lane is the block of one. Every position of every lane is classified by the
// lane's own rules (boundary, fused interior, unfused AVX2 tail), so a lane
// gets the same bits in any block; the interior runs across the lanes of a
// row with the position's operation.
//
// The step runner is compiled only for what its inner loops need to be fast:
// the element type, the body, the number of taps and which of them are plain
// additions or subtractions (`StepShape`). Everything else of a step comes in
// at run time as a `StepRecord`: the band it writes, its offsets, its
// coefficients in the working precision, and whether its direction negates
// and transposes it.
#pragma once

#include <algorithm>
#include <array>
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
#include "lwt/plan.hpp"
#include "lwt/scheme.hpp"
#include "ndview.hpp"
#include "real.hpp"
#include "simd.hpp"
#include "units.hpp"

namespace vorl::lwt {

// Target ranges of one step: low boundary pass [0, start), interior
// [start, start + count), high boundary pass [start + count, n_t).
struct InteriorRange {
    std::uint64_t start;
    std::uint64_t count;
    friend constexpr bool operator==(const InteriorRange&, const InteriorRange&) = default;
};

// The ranges of a step by its range rule (`range_rule`: the kind of the
// step, the band it writes, Predict = odds, Update = evens, and its smallest
// and largest tap offsets), for band lengths n_s, n_d with n_s - n_d in
// {0, 1}. For a step that reaches forward the interior is bounded by the odds
// length whatever the kind, and stops short of the last targets whose taps
// are all in band.
constexpr InteriorRange interior_range(const RangeRule& g, std::uint64_t n_s, std::uint64_t n_d) {
    const std::uint64_t n_t = g.kind == StepKind::Predict ? n_d : n_s;
    const std::uint64_t start = std::min<std::uint64_t>(std::uint64_t(g.lo), n_t);
    const std::int64_t count = std::int64_t(g.forward ? n_d : n_t) - g.less;
    return {start, count > 0 ? std::uint64_t(count) : 0};
}

// The same from the kind and the offsets o_min, o_max themselves.
constexpr InteriorRange interior_range(StepKind kind, int o_min, int o_max, std::uint64_t n_s, std::uint64_t n_d) {
    return interior_range(range_rule(kind, o_min, o_max), n_s, n_d);
}

namespace engine_detail {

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

// One tap of form F applied to a scalar running value: fused (Fused), or a
// separately rounded product and sum; Add and Subtract are plain.
template <TapForm F, bool Fused, class R>
inline R tap_scalar(R acc, R x, R c) {
    if constexpr (F == TapForm::Add) {
        return acc + x;
    } else if constexpr (F == TapForm::Subtract) {
        return acc - x;
    } else if constexpr (Fused) {
        return std::fma(x, c, acc);
    } else {
        const R p = x * c;
        return acc + p;
    }
}

}  // namespace engine_detail
}  // namespace vorl::lwt

// The vector pieces of the AVX2 body; their scalar tails use the taps above.
#include "lwt/engine_avx2.hpp"

namespace vorl::lwt {
namespace engine_detail {

// Portable interior: components [0, n), every tap fused; tap k reads the
// source at component offset stride * e.offsets[k].
template <class R, StepShape P>
void interior_portable(R* t, const R* u, std::ptrdiff_t stride, const StepRecord<R>& e, std::size_t n) {
    constexpr std::size_t N = P.ntaps;
    const R* x[N];
    R c[N];
    for (std::size_t k = 0; k < N; ++k) x[k] = u + stride * e.offsets[k], c[k] = e.coeffs[k];
    for (std::size_t m = 0; m < n; ++m) {
        R acc = t[m];
        static_for<N>([&](auto k) {
            constexpr std::size_t K = decltype(k)::value;
            acc = tap_scalar<P.forms[K], true>(acc, x[K][m], c[K]);
        });
        t[m] = acc;
    }
}

// The extension rule's source of index j outside a band of length n_u, out
// of line: the boundary passes ask for it rarely.
[[gnu::noinline]] inline ExtensionSource outer_source(BoundaryCondition bc, std::uint64_t n_u, std::int64_t j) {
    return extension_source(bc, std::int64_t(n_u), j);
}

// The extended sample j of one lane of a source band (sample i at
// u[i * stride]) from its source `src`, which is neither Copy nor Drop.
template <class T>
[[gnu::noinline]] T computed_sample(BoundaryCondition bc, const T* u, std::ptrdiff_t stride, std::uint64_t n_u,
                                    std::int64_t j, ExtensionSource src) {
    T v{};
    extended_sample<T>(bc, LaneOfBlock<const T>{u, stride}, n_u, j, src, v);
    return v;
}

// One tap of a boundary target of one lane (u: the lane's source band, sample
// i at u[i * lanes]): a separate multiply and add into the running value of
// each component. An out-of-band source index (not in_band) reads the
// sample its extension source names; a Drop source drops the tap.
template <class T, TapForm F, class Lanes>
inline __attribute__((always_inline)) void boundary_tap(real_t<T> (&acc)[components_v<T>], bool in_band,
                                                        std::int64_t j, const ExtensionSource& src, real_t<T> c,
                                                        const T* u, Lanes lanes, std::uint64_t n_u,
                                                        BoundaryCondition bc) {
    using R = real_t<T>;
    T v;
    if (in_band)
        v = u[j * std::ptrdiff_t(lanes)];
    else if (src.kind == ExtensionSource::Drop)
        return;
    else if (src.kind == ExtensionSource::Copy)
        v = u[src.index * std::ptrdiff_t(lanes)];
    else
        v = computed_sample<T>(bc, u, std::ptrdiff_t(lanes), n_u, j, src);
    const R* vc = comps(&v);
    for (std::size_t q = 0; q < components_v<T>; ++q) acc[q] = tap_scalar<F, false>(acc[q], vc[q], c);
}

// Boundary pass over targets [i0, i1) of every lane: every tap of each
// target in order. An out-of-band tap reads through the extension rule's
// source (`extension_source`) in forward and inverse steps (Extend) and is
// skipped in transposed ones; the source depends on the band length and the
// index only, so a block finds it once for all its lanes. The running value
// stays in registers: the source band never overlaps the target band.
template <class T, StepShape P, bool Extend, class Lanes, std::size_t... K>
inline __attribute__((always_inline)) void boundary_pass(const int (&o)[P.ntaps], const real_t<T> (&c)[P.ntaps],
                                                         T* t, const T* u, Lanes lanes, std::uint64_t i0,
                                                         std::uint64_t i1, std::uint64_t n_u, BoundaryCondition bc,
                                                         std::index_sequence<K...>) {
    using R = real_t<T>;
    constexpr int C = components_v<T>;
    for (std::uint64_t i = i0; i < i1; ++i) {
        const std::int64_t j[] = {std::int64_t(i) + o[K]...};
        const bool in[] = {(std::uint64_t(j[K]) < n_u)...};  // a negative index wraps past n_u
        ExtensionSource src[P.ntaps];
        ((src[K] = in[K] || !Extend ? ExtensionSource{ExtensionSource::Drop, 0} : outer_source(bc, n_u, j[K])), ...);
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            R* tc = comps(t + i * lanes + lane);
            R acc[C];
            for (int q = 0; q < C; ++q) acc[q] = tc[q];
            (boundary_tap<T, P.forms[K]>(acc, in[K], j[K], src[K], c[K], u + lane, lanes, n_u, bc), ...);
            for (int q = 0; q < C; ++q) tc[q] = acc[q];
        }
    }
}

// The terms of the extended sample m of a band of length n_u
// (`BoundaryExtension::get_parts`), out of line: edge terms ask for them
// rarely.
template <class R>
[[gnu::noinline]] PartList<R> edge_parts(BoundaryCondition bc, std::uint64_t n_u, std::int64_t m) {
    return BoundaryExtension::get_parts<R>(bc, n_u, m);
}

// Edge terms of a transposed step for the out-of-band indices m in [m0, m1)
// of the forward step's source band fu (length n_u), in every lane; ft
// (length n_t) is the forward step's target band. For each m: v = sum of
// ft[m - o] * c over the stored taps (o, c) that reach an in-band target
// (decreasing o, the first product as start value), folded onto the terms of
// get_parts(m): fu[index] += w (or -= w), w = v or v * coefficient. The
// coefficients are the stored ones; the negated direction subtracts.
// Evaluated tap k is stored tap (-offsets[k], coeffs[k]), the coefficient
// negated when the direction negates, so increasing k is decreasing stored
// offset.
template <class T, StepShape P, class Lanes, std::size_t... K>
inline __attribute__((always_inline)) void edge_terms(const StepRecord<real_t<T>>& e, std::int64_t m0, std::int64_t m1, const T* ft, std::uint64_t n_t,
                T* fu, std::uint64_t n_u, Lanes lanes, BoundaryCondition bc, std::index_sequence<K...>) {
    using R = real_t<T>;
    constexpr int C = components_v<T>;
    const bool negate = e.negate;
    const R c[] = {(negate ? -e.coeffs[K] : e.coeffs[K])...};
    const auto w = std::ptrdiff_t(lanes);
    for (std::int64_t m = m0; m < m1; ++m) {
        const PartList<R> parts = edge_parts<R>(bc, n_u, m);
        if (parts.empty()) continue;
        const std::int64_t i[] = {m + e.offsets[K]...};
        const bool in[] = {(std::uint64_t(i[K]) < n_t)...};  // a negative index wraps past n_t
        if (!(in[K] || ...)) continue;
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            R v[C] = {};
            bool any = false;
            auto tap = [&]<TapForm F>(bool in_band, std::int64_t at, R ck) {
                if (!in_band) return;
                const R* x = comps(ft + at * w + std::ptrdiff_t(lane));
                for (int q = 0; q < C; ++q) {
                    R p;
                    if constexpr (F == TapForm::Multiply) p = x[q] * ck;
                    else p = ck == R(1) ? x[q] : -x[q];
                    v[q] = any ? v[q] + p : p;
                }
                any = true;
            };
            (tap.template operator()<P.forms[K]>(in[K], i[K], c[K]), ...);
            for (const Part<R>& part : parts) {
                if (part.index < 0 || std::uint64_t(part.index) >= n_u) continue;
                R* y = comps(fu + part.index * w + std::ptrdiff_t(lane));
                for (int q = 0; q < C; ++q) {
                    const R wq = part.kind == Part<R>::Index ? v[q] : v[q] * part.coefficient;
                    y[q] = negate ? y[q] - wq : y[q] + wq;
                }
            }
        }
    }
}

// A block's edge terms, through a call.
template <class T, StepShape P>
[[gnu::noinline]] void block_edge_terms(const StepRecord<real_t<T>>& e, std::int64_t m0, std::int64_t m1, const T* ft,
                                        std::uint64_t n_t, T* fu, std::uint64_t n_u, std::size_t lanes,
                                        BoundaryCondition bc) {
    edge_terms<T, P>(e, m0, m1, ft, n_t, fu, n_u, lanes, bc, std::make_index_sequence<P.ntaps>{});
}

// The interior of a step, targets [r.start, r.start + r.count) of every lane.
// The interior rows of a block are consecutive in both bands, and the target
// band never overlaps the source, so the whole interior is one run of
// components; a lane's AVX2 interior ends in an unfused tail of the
// components after its last full vector, a block's in the same positions of
// every lane, which are whole rows at the end of the run.
template <class T, StepShape P, class Lanes>
inline __attribute__((always_inline)) void interior(Body body, const StepRecord<real_t<T>>& e, T* t, const T* u,
                                                    Lanes lanes, InteriorRange r) {
    using R = real_t<T>;
    constexpr std::size_t C = components_v<T>;
    if (r.count == 0) return;
    const std::size_t width = C * lanes;
    R* const tc = comps(t + r.start * lanes);
    const R* const uc = comps(u + r.start * lanes);
    const std::size_t n = width * r.count;
    if (body == Body::Avx2) {
        const std::size_t fused = width * (r.count - (C * r.count % Vec<R>::L) / C);
        interior_avx2<R, P>(tc, uc, std::ptrdiff_t(width), e, fused, n);
    } else {
        interior_portable<R, P>(tc, uc, std::ptrdiff_t(width), e, n);
    }
}

// One step on a block of `lanes` lanes (std::size_t, or the constant 1 of a
// single lane), of shape P, through body B (a constant, or given at run
// time); Transposed is the record's own.
template <class T, StepShape P, bool Transposed, class Lanes, class BodyOf>
inline __attribute__((always_inline)) void run_step_on(const StepRecord<real_t<T>>& e, const StepBands<T>& x,
                                                       Lanes lanes, BodyOf body) {
    constexpr auto taps = std::make_index_sequence<P.ntaps>{};
    int o[P.ntaps];
    real_t<T> c[P.ntaps];
    for (std::size_t k = 0; k < P.ntaps; ++k) o[k] = e.offsets[k], c[k] = e.coeffs[k];
    const BoundaryCondition bc = x.bc;
    const bool writes_odds = e.range.kind == StepKind::Predict;
    T* const t = writes_odds ? x.d : x.s;
    const std::uint64_t n_t = writes_odds ? x.n_d : x.n_s;
    const T* const u = writes_odds ? x.s : x.d;
    const std::uint64_t n_u = writes_odds ? x.n_s : x.n_d;
    const InteriorRange r = interior_range(e.range, x.n_s, x.n_d);
    const std::uint64_t b = r.start + r.count;
    if constexpr (!Transposed) {
        if (n_u == 0) return;
        boundary_pass<T, P, true>(o, c, t, u, lanes, 0, r.start, n_u, bc, taps);
        interior<T, P>(body, e, t, u, lanes, r);
        boundary_pass<T, P, true>(o, c, t, u, lanes, b, n_t, n_u, bc, taps);
    } else {
        // t is the forward step's source band, u its target band; the stored
        // step's offsets run from -o_max to -o_min. The edge terms of the low
        // end come before its boundary pass, those of the high end after its
        // boundary pass (the order sets the bits).
        const int o_min = o[0], o_max = o[P.ntaps - 1];
        constexpr bool block = std::is_same_v<Lanes, std::size_t>;
        if (o_max > 0) {
            if constexpr (block) block_edge_terms<T, P>(e, -o_max, 0, u, n_u, t, n_t, lanes, bc);
            else edge_terms<T, P>(e, -o_max, 0, u, n_u, t, n_t, lanes, bc, taps);
        }
        boundary_pass<T, P, false>(o, c, t, u, lanes, 0, r.start, n_u, bc, taps);
        interior<T, P>(body, e, t, u, lanes, r);
        boundary_pass<T, P, false>(o, c, t, u, lanes, b, n_t, n_u, bc, taps);
        const std::int64_t m_end = std::int64_t(n_u) - o_min;
        if (std::int64_t(n_t) < m_end) {
            if constexpr (block) block_edge_terms<T, P>(e, std::int64_t(n_t), m_end, u, n_u, t, n_t, lanes, bc);
            else edge_terms<T, P>(e, std::int64_t(n_t), m_end, u, n_u, t, n_t, lanes, bc, taps);
        }
    }
}

// A transposed step on one lane, and any step on a block of lanes, each in a
// function of its own for both bodies (only their interiors differ): the
// runner of a forward or inverse step on one lane, the most frequent and
// shortest, then keeps its registers to itself.
template <class T, StepShape P>
[[gnu::noinline]] void run_transposed_lane(const StepRecord<real_t<T>>& e, const StepBands<T>& x, Body body) {
    run_step_on<T, P, true>(e, x, std::integral_constant<std::size_t, 1>{}, body);
}
template <class T, StepShape P>
[[gnu::noinline]] void run_block_step(const StepRecord<real_t<T>>& e, const StepBands<T>& x, Body body) {
    if (e.transpose) run_step_on<T, P, true>(e, x, x.lanes, body);
    else run_step_on<T, P, false>(e, x, x.lanes, body);
}

// One step of shape P through body B.
template <class T, Body B, StepShape P>
void run_step(const StepRecord<real_t<T>>& e, const StepBands<T>& x) {
    if (x.lanes != 1) run_block_step<T, P>(e, x, B);
    else if (e.transpose) run_transposed_lane<T, P>(e, x, B);
    else run_step_on<T, P, false>(e, x, std::integral_constant<std::size_t, 1>{}, std::integral_constant<Body, B>{});
}

// p[m] = p[m] * k for m < n, whole vectors in body B and the rest one by one.
template <Body B, class R>
inline void scale(R* p, std::size_t n, R k) {
    std::size_t m = 0;
    if constexpr (B == Body::Avx2) m = lanes_detail::scale_copy_avx2<R>(p, p, n, k);
    scale_row<R>(p + m, n - m, k, p + m);
}

// The steps of a direction through body B, in its order, without the scaling.
template <class T, Body B>
inline __attribute__((always_inline)) void run_steps(const DirectionPlan<T>& p, T* evens, std::uint64_t n_s, T* odds, std::uint64_t n_d,
                                 std::size_t lanes, const BoundaryCondition& bc) {
    check_lengths(n_s, n_d);
    const StepBands<T> x{evens, n_s, odds, n_d, lanes, bc};
    for (const StepCall<T>*c = p.calls, *end = c + p.nsteps; c != end; ++c) c->run[static_cast<int>(B)](*c->step, x);
}

// The whole direction through body B: its steps and its scaling.
template <class T, Body B>
[[gnu::noinline]] void run_block(const DirectionPlan<T>& p, T* evens, std::uint64_t n_s, T* odds, std::uint64_t n_d,
                                 std::size_t lanes, const BoundaryCondition& bc) {
    constexpr std::size_t C = components_v<T>;
    check_lengths(n_s, n_d);  // before the scaling touches the bands
    auto scale_bands = [&] {
        scale<B>(comps(evens), C * lanes * n_s, p.evens);
        scale<B>(comps(odds), C * lanes * n_d, p.odds);
    };
    if (p.scales_first) scale_bands();
    run_steps<T, B>(p, evens, n_s, odds, n_d, lanes, bc);
    if (!p.scales_first) scale_bands();
}

}  // namespace engine_detail

template <class T>
void PlanRuns<T>::whole(Body body, const DirectionPlan<T>& p, T* evens, std::uint64_t n_s, T* odds,
                        std::uint64_t n_d, std::size_t lanes, const BoundaryCondition& bc) {
    with_body(body, [&]<Body B>() { engine_detail::run_block<T, B>(p, evens, n_s, odds, n_d, lanes, bc); });
}
template <class T>
void PlanRuns<T>::whole_any(const DirectionPlan<T>& p, T* evens, std::uint64_t n_s, T* odds, std::uint64_t n_d,
                            std::size_t lanes, const BoundaryCondition& bc) {
    with_body([&]<Body B>() { engine_detail::run_block<T, B>(p, evens, n_s, odds, n_d, lanes, bc); });
}
template <class T>
void PlanRuns<T>::steps_any(const DirectionPlan<T>& p, T* evens, std::uint64_t n_s, T* odds, std::uint64_t n_d,
                            std::size_t lanes, const BoundaryCondition& bc) {
    with_body([&]<Body B>() { engine_detail::run_steps<T, B>(p, evens, n_s, odds, n_d, lanes, bc); });
}

// The runners of the listed shapes, in both bodies, and the functions that
// run a plan: compiled once per element type, in the units of the runners
// (lwt/runners.cpp.in, which defines them with an empty `prefix`).
#define VORL_STEP_RUNNERS(prefix, T, k)                                                                            \
    prefix template void engine_detail::run_step<T, Body::Portable, engine_detail::STEP_SHAPES[k]>(             \
        const engine_detail::StepRecord<real_t<T>>&, const engine_detail::StepBands<T>&);                          \
    prefix template void engine_detail::run_step<T, Body::Avx2, engine_detail::STEP_SHAPES[k]>(                 \
        const engine_detail::StepRecord<real_t<T>>&, const engine_detail::StepBands<T>&);
#define VORL_EXTERN_RUNNERS(T, k) VORL_STEP_RUNNERS(extern, T, k)
#define VORL_EXTERN_RUNS(name, T) \
    extern template struct PlanRuns<T>; \
    VORL_STEP_SHAPE_INDICES(VORL_EXTERN_RUNNERS, T)
VORL_ELEMENT_TYPES(VORL_EXTERN_RUNS)
#undef VORL_EXTERN_RUNS
#undef VORL_EXTERN_RUNNERS

}  // namespace vorl::lwt
