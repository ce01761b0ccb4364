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
#include "lwt.hpp"
#include "lwt/engine_avx2.hpp"
#include "lwt/scheme.hpp"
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

// Bodies of an operation.
enum class Body : unsigned char { Portable, Avx2 };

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

template <class R, R C>
inline R tap_fused(R acc, R x) {
    if constexpr (C == R(1)) {
        return acc + x;
    } else if constexpr (C == R(-1)) {
        return acc - x;
    } else {
        return std::fma(x, C, acc);
    }
}

inline void check_lengths(std::size_t n_s, std::size_t n_d) {
    if (n_s != n_d && n_s != n_d + 1)
        VORL_ABORT("detail and scaling coefficient arrays must have compatible lengths");
}

// Portable interior: every tap fused, remainder included.
template <class R, int C, LiftingStep E>
inline void interior_portable(R* t, const R* u, std::size_t n) {
    for (std::size_t m = 0; m < n; ++m) {
        R acc = t[m];
        static_for<E.ntaps>([&](auto k) {
            constexpr std::size_t K = decltype(k)::value;
            acc = tap_fused<R, static_cast<R>(E.taps[K].coeff)>(acc, u[m + std::ptrdiff_t(C) * E.taps[K].offset]);
        });
        t[m] = acc;
    }
}

// Boundary pass of a forward or inverse step over targets [i0, i1): taps in
// order, each a separate multiply and add; an out-of-band source index takes
// the extended sample of the source band, or is dropped in Zero mode.
template <class T, LiftingStep E>
inline void boundary_extend(T* t, std::uint64_t i0, std::uint64_t i1, const T* u, std::uint64_t n_u,
                            BoundaryCondition bc) {
    using R = real_t<T>;
    constexpr int C = components_v<T>;
    for (std::uint64_t i = i0; i < i1; ++i) {
        R* tc = comp(t + i);
        static_for<E.ntaps>([&](auto k) {
            constexpr std::size_t K = decltype(k)::value;
            constexpr R c = static_cast<R>(E.taps[K].coeff);
            const std::int64_t j = std::int64_t(i) + E.taps[K].offset;
            T v;
            if (j >= 0 && std::uint64_t(j) < n_u)
                v = u[j];
            else if (!extended_sample(bc, u, n_u, j, v))
                return;
            const R* vc = comp(&v);
            for (int q = 0; q < C; ++q) tc[q] = engine_detail::tap_unfused<R, c>(tc[q], vc[q]);
        });
    }
}

// Boundary pass of a transposed step over targets [j0, j1): taps in order,
// each a separate multiply and add; taps reading outside the band are skipped.
template <class T, LiftingStep E>
inline void boundary_skip(T* t, std::uint64_t j0, std::uint64_t j1, const T* u, std::uint64_t n_u) {
    using R = real_t<T>;
    constexpr int C = components_v<T>;
    for (std::uint64_t j = j0; j < j1; ++j) {
        R* tc = comp(t + j);
        static_for<E.ntaps>([&](auto k) {
            constexpr std::size_t K = decltype(k)::value;
            constexpr R c = static_cast<R>(E.taps[K].coeff);
            const std::int64_t idx = std::int64_t(j) + E.taps[K].offset;
            if (idx < 0 || std::uint64_t(idx) >= n_u) return;
            const R* vc = comp(u + idx);
            for (int q = 0; q < C; ++q) tc[q] = engine_detail::tap_unfused<R, c>(tc[q], vc[q]);
        });
    }
}

// Edge term of a transposed step for the out-of-band index m of the forward
// step's source band fu (length n_u); ft (length n_t) is the forward step's
// target band. v = sum of ft[m - o] * c over the contributing taps (increasing
// target index, the first product as start value), folded onto the terms of
// get_parts(m): fu[index] += w (or -= w), w = v or v * coefficient. The
// coefficients are the stored ones; the negated direction subtracts.
template <class T, LiftingStep S, bool Subtract>
inline void edge_term(std::int64_t m, const T* ft, std::uint64_t n_t, T* fu, std::uint64_t n_u,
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
        const R* x = comp(ft + i);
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
        R* y = comp(fu + part.index);
        for (int q = 0; q < C; ++q) {
            const R w = part.kind == Part<R>::Index ? v[q] : v[q] * part.coefficient;
            y[q] = Subtract ? y[q] - w : y[q] + w;
        }
    }
}

template <Body B, class R>
inline void scale(R* p, std::size_t n, R k) {
    if constexpr (B == Body::Avx2) {
        scale_avx2<R>(p, n, k);
    } else {
        for (std::size_t m = 0; m < n; ++m) p[m] = p[m] * k;
    }
}

// One step of a direction: the stored step S, negated and/or transposed.
template <class T, Body B, LiftingStep S, bool Negate, bool Transpose>
inline void run_step(T* s, std::uint64_t n_s, T* d, std::uint64_t n_d, BoundaryCondition bc) {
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
        R* tc = comp(t + r.start);
        const R* uc = comp(static_cast<const T*>(u) + r.start);
        if constexpr (B == Body::Avx2)
            interior_avx2<R, C, E>(tc, uc, std::size_t(C) * r.count);
        else
            interior_portable<R, C, E>(tc, uc, std::size_t(C) * r.count);
    };

    if constexpr (!Transpose) {
        if (n_u == 0) return;
        boundary_extend<T, E>(t, 0, r.start, u, n_u, bc);
        interior();
        boundary_extend<T, E>(t, b, n_t, u, n_u, bc);
    } else {
        // t is the forward step's source band, u its target band.
        for (std::int64_t m = S.min_offset(); m < 0; ++m) edge_term<T, S, Negate>(m, u, n_u, t, n_t, bc);
        boundary_skip<T, E>(t, 0, r.start, u, n_u);
        interior();
        boundary_skip<T, E>(t, b, n_t, u, n_u);
        const std::int64_t m_hi = std::int64_t(n_u) - 1 + S.max_offset();
        for (std::int64_t m = std::int64_t(n_t); m <= m_hi; ++m) edge_term<T, S, Negate>(m, u, n_u, t, n_t, bc);
    }
}

}  // namespace engine_detail

// The four lifting operations of wavelet W for element type T. The plain
// operations read the process SIMD level and run the matching body; the
// `*_body<B>` forms run one body directly.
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

    template <Body B>
    static void forward_body(std::span<T> evens, std::span<T> odds, const BoundaryCondition& bc) {
        engine_detail::check_lengths(evens.size(), odds.size());
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (engine_detail::run_step<T, B, Scheme::steps[I], false, false>(evens.data(), evens.size(),
                                                                           odds.data(), odds.size(), bc),
             ...);
        }(std::make_index_sequence<NSTEPS>{});
        scale_bands<B>(evens, odds, K_s, K_d);
    }

    template <Body B>
    static void inverse_body(std::span<T> evens, std::span<T> odds, const BoundaryCondition& bc) {
        engine_detail::check_lengths(evens.size(), odds.size());
        scale_bands<B>(evens, odds, K_d, K_s);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (engine_detail::run_step<T, B, Scheme::steps[NSTEPS - 1 - I], true, false>(
                 evens.data(), evens.size(), odds.data(), odds.size(), bc),
             ...);
        }(std::make_index_sequence<NSTEPS>{});
    }

    template <Body B>
    static void adjoint_forward_body(std::span<T> evens, std::span<T> odds, const BoundaryCondition& bc) {
        engine_detail::check_lengths(evens.size(), odds.size());
        scale_bands<B>(evens, odds, K_s, K_d);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (engine_detail::run_step<T, B, Scheme::steps[NSTEPS - 1 - I], false, true>(
                 evens.data(), evens.size(), odds.data(), odds.size(), bc),
             ...);
        }(std::make_index_sequence<NSTEPS>{});
    }

    template <Body B>
    static void adjoint_inverse_body(std::span<T> evens, std::span<T> odds, const BoundaryCondition& bc) {
        engine_detail::check_lengths(evens.size(), odds.size());
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (engine_detail::run_step<T, B, Scheme::steps[I], true, true>(evens.data(), evens.size(),
                                                                         odds.data(), odds.size(), bc),
             ...);
        }(std::make_index_sequence<NSTEPS>{});
        scale_bands<B>(evens, odds, K_d, K_s);
    }

    static void forward_portable(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { forward_body<Body::Portable>(s, d, bc); }
    static void forward_avx2(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { forward_body<Body::Avx2>(s, d, bc); }
    static void inverse_portable(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { inverse_body<Body::Portable>(s, d, bc); }
    static void inverse_avx2(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { inverse_body<Body::Avx2>(s, d, bc); }
    static void adjoint_forward_portable(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { adjoint_forward_body<Body::Portable>(s, d, bc); }
    static void adjoint_forward_avx2(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { adjoint_forward_body<Body::Avx2>(s, d, bc); }
    static void adjoint_inverse_portable(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { adjoint_inverse_body<Body::Portable>(s, d, bc); }
    static void adjoint_inverse_avx2(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { adjoint_inverse_body<Body::Avx2>(s, d, bc); }

    static void forward(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        if (simd_level() == SimdLevel::Avx2Fma) forward_avx2(s, d, bc); else forward_portable(s, d, bc);
    }
    static void inverse(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        if (simd_level() == SimdLevel::Avx2Fma) inverse_avx2(s, d, bc); else inverse_portable(s, d, bc);
    }
    static void adjoint_forward(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        if (simd_level() == SimdLevel::Avx2Fma) adjoint_forward_avx2(s, d, bc); else adjoint_forward_portable(s, d, bc);
    }
    static void adjoint_inverse(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        if (simd_level() == SimdLevel::Avx2Fma) adjoint_inverse_avx2(s, d, bc); else adjoint_inverse_portable(s, d, bc);
    }

private:
    template <Body B>
    static void scale_bands(std::span<T> evens, std::span<T> odds, R k_even, R k_odd) {
        constexpr std::size_t C = engine_detail::components_v<T>;
        engine_detail::scale<B, R>(engine_detail::comp(evens.data()), C * evens.size(), k_even);
        engine_detail::scale<B, R>(engine_detail::comp(odds.data()), C * odds.size(), k_odd);
    }
};

}  // namespace vorl::lwt
