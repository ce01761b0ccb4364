// One-level convolution kernels of the discrete wavelet transform, each on one
// contiguous lane and its two bands:
//
//   dwt_forward          non-periodic analysis, with a boundary mode or with
//                        zero extension
//   dwt_inverse          non-periodic synthesis
//   dwt_adjoint_forward  transpose of the boundary-mode analysis
//   dwt_per_forward      periodic analysis (odd lengths carry their last sample)
//   dwt_per_inverse      periodic synthesis
//
// Every kernel is generic over the filter width N (even, 2 to 22) and the
// element type T (float, double, std::complex<float>, std::complex<double>).
// The filters are always N doubles, tap 0 first. Single-precision members
// round each coefficient once to float and then compute wholly in float.
// Complex samples are two independent real signals: the real coefficient
// multiplies each part separately and each part has its own sums.
//
// Results are reproducible to the last bit: every output (for the adjoint,
// every lane sample) is a sequential sum that starts at +0.0 and adds its
// terms one at a time in a fixed order, each product and each sum rounded on
// its own (the build has -ffp-contract=off; no fused multiply-add is used).
// An output's value does not depend on which loop (edge or interior)
// computes it.
//
// The last argument of every kernel is the source location of the calling
// per-wavelet operation; a failed length check reports it.
#pragma once

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <span>
#include <type_traits>

#include "boundarys.hpp"
#include "dwt/bands.hpp"
#include "dwt/edges.hpp"
#include "dwt/vec.hpp"
#include "error.hpp"
#include "lib.hpp"
#include "real.hpp"
#include "simd.hpp"

namespace vorl::dwt {

// The extension under which nothing exists outside the lane: a tap whose
// sample lies outside is left out of the sum, as in Zero mode, which every
// analysis form runs it as.
struct ZeroExtension {};

namespace kernel_detail {

// c * v with a real coefficient: one rounded product per part.
template <class C>
inline C mul(C c, C v) {
    return c * v;
}
template <class C>
inline std::complex<C> mul(C c, const std::complex<C>& v) {
    return {c * v.real(), c * v.imag()};
}

template <class C>
inline C add(C a, C b) {
    return a + b;
}
template <class C>
inline std::complex<C> add(const std::complex<C>& a, const std::complex<C>& b) {
    return {a.real() + b.real(), a.imag() + b.imag()};
}

// The two filters in the working precision, rounded once per call.
template <class C, std::size_t N>
struct Taps {
    C lo[N];
    C hi[N];
};

template <class C, std::size_t N>
inline Taps<C, N> load_taps(std::span<const double, N> lowpass, std::span<const double, N> highpass) {
    Taps<C, N> t;
    for (std::size_t k = 0; k < N; ++k) {
        t.lo[k] = static_cast<C>(lowpass[k]);
        t.hi[k] = static_cast<C>(highpass[k]);
    }
    return t;
}

// One synthesis output from H consecutive band samples starting at s and d,
// with the taps K0, K0 - 2, ..., in that order:
// ((+0 + (lo[K0] s[0] + hi[K0] d[0])) + (lo[K0-2] s[1] + hi[K0-2] d[1])) + ...
template <std::size_t K0, std::size_t H, class C, class T>
inline T synthesis_sum(const C* lo, const C* hi, const T* s, const T* d) {
    T acc{};
#pragma GCC unroll 11
    for (std::size_t r = 0; r < H; ++r) acc = add(acc, add(mul(lo[K0 - 2 * r], s[r]), mul(hi[K0 - 2 * r], d[r])));
    return acc;
}

// The same with H and K0 given at run time.
template <class C, class T>
inline T synthesis_sum(const C* lo, const C* hi, std::size_t k0, std::size_t h, const T* s, const T* d) {
    T acc{};
    for (std::size_t r = 0; r < h; ++r) acc = add(acc, add(mul(lo[k0 - 2 * r], s[r]), mul(hi[k0 - 2 * r], d[r])));
    return acc;
}

// The edges of the kernels below, for a filter of any width N (each sum a
// chain of dependent additions, no faster for a width known when it
// compiles): one function per element type for all widths.

// Edge outputs [first, last) of dwt_forward.
template <class T>
VORL_NOINLINE void forward_edges(const real_t<T>* lo, const real_t<T>* hi, std::size_t N, const T* xp, std::size_t n,
                                 const EdgeSources* sources, BoundaryCondition ext, T* s, T* d, std::size_t first,
                                 std::size_t last) {
    if (first >= last) return;
    const std::size_t p = (N / 2) % 2;
    const auto nn = static_cast<std::int64_t>(n);
    // The outputs read the samples j in [j_lo, j_hi]: gathered once into a
    // window, each missing extension sample as +0.0. A +0.0 sample adds a
    // zero product, which leaves a sum that started at +0.0 unchanged to the
    // bit (such a sum is never -0.0), exactly as skipping the tap does.
    const std::int64_t j_lo = static_cast<std::int64_t>(2 * first + p) - static_cast<std::int64_t>(N - 1);
    const std::int64_t j_hi = static_cast<std::int64_t>(2 * (last - 1) + p);
    T window[4 * MAX_FILTER_WIDTH];
    if (j_hi - j_lo + 1 > static_cast<std::int64_t>(4 * N))
        VORL_ABORT("the edge outputs of an analysis read {} samples, more than the {} their window holds",
                   j_hi - j_lo + 1, 4 * N);
    for (std::int64_t j = j_lo; j <= j_hi; ++j) {
        T v{};
        if (j >= 0 && j < nn) {
            v = xp[j];
        } else if (sources != nullptr) {
            const ExtensionSource& src = j < 0 ? sources->left[static_cast<std::size_t>(-1 - j)]
                                               : sources->right[static_cast<std::size_t>(j - nn)];
            if (!extended_sample(ext, xp, n, j, src, v)) v = T{};
        }
        window[j - j_lo] = v;
    }
    for (std::size_t i = first; i < last; ++i) {
        const T* w = window + 2 * (i - first);
        T as{}, ad{};
        for (std::size_t t = 0; t < N; ++t) {
            const std::size_t k = N - 1 - t;
            as = add(as, mul(lo[k], w[t]));
            ad = add(ad, mul(hi[k], w[t]));
        }
        s[i] = as;
        d[i] = ad;
    }
}

// An edge's samples of dwt_adjoint_forward, each continued from its value by
// its terms in order.
template <class T>
VORL_NOINLINE void adjoint_edge_rows(const real_t<T>* lo, const real_t<T>* hi,
                                     std::span<const typename AdjointEdges<real_t<T>>::Row> rows,
                                     const AdjointEdges<real_t<T>>& edges, const T* s, const T* d, T* xp) {
    using C = real_t<T>;
    for (const auto& row : rows) {
        T acc = xp[row.index];
        for (std::uint32_t q = row.first; q < row.last; ++q) {
            const auto& term = edges.terms[q];
            const T tap = add(mul(lo[term.k], s[term.i]), mul(hi[term.k], d[term.i]));
            acc = add(acc, term.kind == Part<C>::Index ? tap : mul(term.coefficient, tap));
        }
        xp[row.index] = acc;
    }
}

// The samples [reach.first, reach.last) of dwt_adjoint_forward outside the
// vectorised run [v0, v1), each continued by its interior terms in
// increasing band index.
template <class T>
VORL_NOINLINE void adjoint_partial_rows(const real_t<T>* lo, const real_t<T>* hi, const InteriorReach& reach,
                                        std::int64_t v0, std::int64_t v1, const T* s, const T* d, T* xp) {
    for (std::int64_t j = reach.first; j < reach.last; ++j) {
        if (j >= v0 && j < v1) {  // the vectorised run: skip it whole
            j = v1 - 1;
            continue;
        }
        const BandRange r = reach.of(j);
        T acc = xp[j];
        for (std::int64_t i = r.lo; i <= r.hi; ++i) {
            const auto k = static_cast<std::size_t>(2 * i + reach.p - j);
            acc = add(acc, add(mul(lo[k], s[i]), mul(hi[k], d[i])));
        }
        xp[j] = acc;
    }
}

// Edge outputs [i0, i1) of dwt_per_forward, of period `period`.
template <class T>
VORL_NOINLINE void per_forward_edges(const real_t<T>* lo, const real_t<T>* hi, std::size_t N, const T* xp,
                                     std::int64_t period, T* s, T* d, std::size_t i0, std::size_t i1) {
    const auto h = static_cast<std::int64_t>(N / 2);
    for (std::size_t i = i0; i < i1; ++i) {
        T as{}, ad{};
        const std::int64_t j0 = static_cast<std::int64_t>(2 * i) - h + 1;
        for (std::size_t t = 0; t < N; ++t) {
            const std::size_t k = N - 1 - t;
            const T v = xp[boundary_detail::periodic_index(j0 + static_cast<std::int64_t>(t), period)];
            as = add(as, mul(lo[k], v));
            ad = add(ad, mul(hi[k], v));
        }
        s[i] = as;
        d[i] = ad;
    }
}

// Edge outputs t0 .. t1 - 1 of dwt_per_inverse for bands of mm samples: the
// band samples they read, wrapped, are copied in order into a window, from
// which each is the same sum as an interior output. Their first indices
// grow by one every two outputs, and an edge has fewer than N outputs, so
// the window holds N samples.
template <class T>
VORL_NOINLINE void per_inverse_edges(const real_t<T>* lo, const real_t<T>* hi, std::size_t N, const T* sp,
                                     const T* dp, std::int64_t mm, T* x, std::int64_t t0, std::int64_t t1) {
    if (t0 >= t1) return;
    const auto h = static_cast<std::int64_t>(N / 2);
    const std::int64_t q = h - 1;
    // The first band index of x[t]'s taps (that of its largest tap, N - 1 or
    // N - 2 by the parity of t + q), before the wrap.
    auto first_index = [&](std::int64_t t) {
        const std::int64_t k0 = (t + q) % 2 == 1 ? static_cast<std::int64_t>(N) - 1 : static_cast<std::int64_t>(N) - 2;
        return (t + q - k0) / 2;  // exact: t + q - k0 is even
    };
    const std::int64_t b = first_index(t0), e = first_index(t1 - 1) + h;
    T ws[MAX_FILTER_WIDTH], wd[MAX_FILTER_WIDTH];
    for (std::int64_t i = b; i < e; ++i) {
        const std::int64_t j = boundary_detail::periodic_index(i, mm);
        ws[i - b] = sp[j];
        wd[i - b] = dp[j];
    }
    for (std::int64_t t = t0; t < t1; ++t) {
        const std::int64_t at = first_index(t) - b;
        x[t] = synthesis_sum(lo, hi, (t + q) % 2 == 1 ? N - 1 : N - 2, N / 2, ws + at, wd + at);
    }
}

}  // namespace kernel_detail

// ---------------------------------------------------------------------------
// Non-periodic analysis.
//
// With p = (N/2) mod 2, output i reads the samples j = 2i + p - k for
// k = N-1 down to 0 (increasing j):
//   s[i] = (((+0 + lo[N-1] xe[2i+p-N+1]) + lo[N-2] xe[..]) + ...) + lo[0] xe[2i+p]
// and d[i] likewise with hi, where xe is x inside the lane and outside it the
// extension's sample: the value form of the mode (`extended_sample`; Zero,
// and so ZeroExtension, gives none). A tap without a sample is skipped.
// s and d must both hold coeff_len(n, N) samples; they are only written.
// Outputs 0 <= i < N/2 - p form the left edge, outputs whose window lies in
// the lane the interior, the rest the right edge; only the edges consult the
// extension. An empty lane fills both bands with +0.0.
template <std::size_t N, class T>
void dwt_forward(std::span<const double, N> lowpass, std::span<const double, N> highpass,
                 std::span<const T> x, std::span<T> s, std::span<T> d, BoundaryCondition ext,
                 const std::source_location& loc) {
    using namespace kernel_detail;
    check_width<N>();
    using C = real_t<T>;
    check_bands(s.size(), d.size(), x.size(), N, loc);

    const Taps<C, N> f = load_taps<C>(lowpass, highpass);
    constexpr std::size_t p = (N / 2) % 2;
    const std::size_t n = x.size();
    const std::size_t m = s.size();
    const auto [left, right] = interior_span(N, n);
    const T* xp = x.data();

    // Only the edges consult the extension.
    const EdgeSources* sources = nullptr;
    if (ext != BoundaryCondition::Zero && n > 0) sources = &edge_sources(N, n, ext);
    forward_edges<T>(f.lo, f.hi, N, xp, n, sources, ext, s.data(), d.data(), 0, left);
    if (right > left)
        vec::analysis<N>(f.lo, f.hi, xp + (2 * left + p + 1 - N), s.data() + left, d.data() + left, right - left);
    forward_edges<T>(f.lo, f.hi, N, xp, n, sources, ext, s.data(), d.data(), right, m);
}

// The same under ZeroExtension.
template <std::size_t N, class T>
void dwt_forward(std::span<const double, N> lowpass, std::span<const double, N> highpass, std::span<const T> x,
                 std::span<T> s, std::span<T> d, ZeroExtension, const std::source_location& loc) {
    dwt_forward<N, T>(lowpass, highpass, x, s, d, BoundaryCondition::Zero, loc);
}

// ---------------------------------------------------------------------------
// Non-periodic synthesis.
//
// With p = (N/2) mod 2 and o = N - 1 - p, band sample i contributes through
// tap k to the lane position 2i + k - o. Every x[j] is the sum of N/2 terms
// T(k, i) = lo[k] s[i] + hi[k] d[i] (two rounded products, then their sum),
// for i = i0 .. i0 + N/2 - 1 with i0 = (j + 1 - p)/2 and k = j + o - 2i,
// added in increasing i to a sum that starts at +0.0. Nothing is extended;
// every band index named lies inside the bands. x is only written.
// With the filters time-reversed this is the exact transpose of dwt_forward
// under ZeroExtension. An empty lane writes nothing.
template <std::size_t N, class T>
void dwt_inverse(std::span<const double, N> lowpass, std::span<const double, N> highpass,
                 std::span<const T> s, std::span<const T> d, std::span<T> x, const std::source_location& loc) {
    using namespace kernel_detail;
    check_width<N>();
    using C = real_t<T>;
    check_bands(s.size(), d.size(), x.size(), N, loc);

    const Taps<C, N> f = load_taps<C>(lowpass, highpass);
    constexpr std::size_t p = (N / 2) % 2;
    constexpr std::size_t h = N / 2;
    const std::size_t n = x.size();
    const T* sp = s.data();
    const T* dp = d.data();
    // x[j] starts at tap N - 1 when j + p is even and at N - 2 otherwise.
    // Outputs go in pairs (tap N - 2, then N - 1) on the same band samples; with
    // p = 0 x[0] comes first alone, and a last odd one out follows alone.
    std::size_t j = 0;
    if (p == 0 && n > 0) {
        x[0] = synthesis_sum<N - 1, h>(f.lo, f.hi, sp, dp);
        j = 1;
    }
    if (j + 1 < n) {
        const std::size_t pairs = (n - j) / 2, i0 = (j + 1 - p) / 2;
        vec::synthesis<N>(f.lo, f.hi, sp + i0, dp + i0, x.data() + j, pairs);
        j += 2 * pairs;
    }
    if (j < n) {
        const std::size_t i0 = (j + 1 - p) / 2;
        x[j] = synthesis_sum<N - 2, h>(f.lo, f.hi, sp + i0, dp + i0);
    }
}

// ---------------------------------------------------------------------------
// Transpose of the boundary-mode analysis.
//
// x is cleared to +0.0; then for each band index i in increasing order and,
// within it, each tap k = N-1 down to 0, the tap value
// T(k, i) = lo[k] s[i] + hi[k] d[i] goes to the sample j = 2i + p - k: into
// x[j] when j lies in the lane, otherwise through the terms of
// BoundaryExtension::get_parts(bc, n, j) in list order (an index term adds T,
// a scaled term with coefficient c adds c T, the product rounded on its own;
// an empty list drops the tap). Edge band indices send every tap through the
// term list; interior ones add directly. Single-precision members use the
// single-precision term list. Real lanes whose edge terms all land outside
// the vectorised run of the interior compute every other sample, four at a
// time, as its whole sum in that order (AdjointPrograms); the rest continue
// the samples in place, edge by edge.
template <std::size_t N, class T>
void dwt_adjoint_forward(std::span<const double, N> lowpass, std::span<const double, N> highpass,
                         std::span<const T> s, std::span<const T> d, std::span<T> x, const BoundaryCondition& bc,
                         const std::source_location& loc) {
    using namespace kernel_detail;
    check_width<N>();
    using C = real_t<T>;
    check_bands(s.size(), d.size(), x.size(), N, loc);

    const Taps<C, N> f = load_taps<C>(lowpass, highpass);
    const std::size_t n = x.size();
    const std::size_t m = s.size();
    const auto [left, right] = interior_span(N, n);
    T* xp = x.data();

    // The interior band indices [left, right) add T(k, i) to x[2i + p - k]
    // directly. Every x[j] takes its terms in increasing i, after those of
    // the left edge and before those of the right edge, so the interior is
    // gathered per sample: x[j] += T(k, i) for its interior i in increasing
    // order. With the taps reversed (k' = N-1-k) this is the synthesis sum
    // continued from x[j]; samples all of whose N/2 terms are interior go in
    // vectorised pairs [v0, v1), the few others one by one.
    const InteriorReach reach(N, n);
    const auto [v0, pairs] = interior_pairs(N, n);
    const std::int64_t v1 = v0 + 2 * pairs;

    // The taps reversed, for the interior sums.
    C rlo[N], rhi[N];
    for (std::size_t k = 0; k < N; ++k) {
        rlo[k] = f.lo[N - 1 - k];
        rhi[k] = f.hi[N - 1 - k];
    }

    // Real lanes whose edge terms all add outside the run compute the run
    // on its own and every other sample from its program.
    if constexpr (std::is_same_v<T, C>) {
        if (pairs > 0) {
            const AdjointPrograms<C>& programs = adjoint_programs<C>(N, lowpass.data(), highpass.data(), n, m, bc, v0, v1);
            if (programs.usable) {
                vec::synthesis<N, false>(rlo, rhi, s.data() + left, d.data() + left, xp + v0,
                                         static_cast<std::size_t>(pairs));
                with_body([&]<Body B>() {
                    if constexpr (B == Body::Avx2) run_adjoint_programs_avx2(programs, s.data(), d.data(), xp);
                    else run_adjoint_programs_base(programs, s.data(), d.data(), xp);
                });
                return;
            }
        }
    }

    const AdjointEdges<C>& edges = adjoint_edges<C>(N, n, m, bc);

    // x cleared, except that when the left edge adds nothing inside the
    // vectorised run, the run's sums start at +0.0 instead of continuing
    // from cleared samples (the same bits) and the run is not cleared.
    bool fresh_run = pairs > 0;
    if (fresh_run && edges.left_reaches(v0, v1)) fresh_run = false;
    if (fresh_run) {
        std::fill(xp, xp + v0, T{});
        std::fill(xp + v1, xp + n, T{});
    } else {
        std::fill(xp, xp + n, T{});
    }
    adjoint_edge_rows<T>(f.lo, f.hi, edges.left(), edges, s.data(), d.data(), xp);

    if (right > left) {
        if (fresh_run)
            vec::synthesis<N, false>(rlo, rhi, s.data() + left, d.data() + left, xp + v0,
                                     static_cast<std::size_t>(pairs));
        else if (pairs > 0)
            vec::synthesis<N, true>(rlo, rhi, s.data() + left, d.data() + left, xp + v0,
                                    static_cast<std::size_t>(pairs));
        adjoint_partial_rows<T>(f.lo, f.hi, reach, v0, v1, s.data(), d.data(), xp);
    }
    adjoint_edge_rows<T>(f.lo, f.hi, edges.right(), edges, s.data(), d.data(), xp);
}

// ---------------------------------------------------------------------------
// Periodic analysis.
//
// s holds ceil(n/2) and d floor(n/2) samples. An odd lane copies its last
// sample into the last element of s and filters the even rest, of period
// P = 2 d.len(). For i < d.len():
//   s[i] = (((+0 + lo[N-1] x[(2i - N/2 + 1) mod P]) + ...) + lo[0] x[(2i + N/2) mod P])
// and d[i] likewise with hi, the Euclidean remainder taken for every tap of
// an edge output on its own; interior outputs index directly.
template <std::size_t N, class T>
void dwt_per_forward(std::span<const double, N> lowpass, std::span<const double, N> highpass,
                     std::span<const T> x, std::span<T> s, std::span<T> d, const std::source_location& loc) {
    using namespace kernel_detail;
    check_width<N>();
    using C = real_t<T>;
    check_per_bands(s.size(), d.size(), x.size(), loc);

    const std::size_t n = x.size();
    if (s.size() == d.size() + 1) s[s.size() - 1] = x[n - 1];
    const std::size_t m = d.size();
    if (m == 0) return;

    const Taps<C, N> f = load_taps<C>(lowpass, highpass);
    constexpr std::size_t h = N / 2;
    constexpr std::size_t e = N / 4;
    const auto period = static_cast<std::int64_t>(2 * m);
    const T* xp = x.data();

    const std::size_t left = std::min(m, e);
    const std::size_t right = std::max(left, m > e ? m - e : 0);
    per_forward_edges<T>(f.lo, f.hi, N, xp, period, s.data(), d.data(), 0, left);
    if (right > left)
        vec::analysis<N>(f.lo, f.hi, xp + (2 * left + 1 - h), s.data() + left, d.data() + left, right - left);
    per_forward_edges<T>(f.lo, f.hi, N, xp, period, s.data(), d.data(), right, m);
}

// ---------------------------------------------------------------------------
// Periodic synthesis.
//
// s holds ceil(n/2) and d floor(n/2) samples. An odd lane copies the last
// element of s into x[n-1]. With m = d.len(), q = N/2 - 1 and period 2m,
// band sample i and tap k add lo[k] s[i] + hi[k] d[i] to x[(2i + k - q) mod 2m].
// Each x[t] sums the N/2 taps k of the parity of t + q in decreasing k (sample
// index i = ((t + q - k)/2) mod m, increasing before the wrap), starting from
// +0.0; no tap is skipped, zero coefficients included. With the filters
// time-reversed this is the exact transpose of dwt_per_forward.
template <std::size_t N, class T>
void dwt_per_inverse(std::span<const double, N> lowpass, std::span<const double, N> highpass,
                     std::span<const T> s, std::span<const T> d, std::span<T> x, const std::source_location& loc) {
    using namespace kernel_detail;
    check_width<N>();
    using C = real_t<T>;
    check_per_bands(s.size(), d.size(), x.size(), loc);

    const std::size_t n = x.size();
    if (s.size() == d.size() + 1) x[n - 1] = s[s.size() - 1];
    const std::size_t m = d.size();
    if (m == 0) return;

    const Taps<C, N> f = load_taps<C>(lowpass, highpass);
    constexpr std::int64_t h = N / 2;
    const auto mm = static_cast<std::int64_t>(m);
    const T* sp = s.data();
    const T* dp = d.data();
    // Outputs t = 2 i0 + h - 1 and t + 1 read band samples i0 .. i0 + h - 1;
    // for 0 <= i0 <= m - h these lie inside the bands and go in pairs; the
    // outputs outside them at the edges come from the wrapped samples.
    const std::int64_t t_lo = h - 1, t_hi = mm >= h ? 2 * (mm - h) + h + 1 : t_lo;
    if (t_hi > t_lo) {
        vec::synthesis<N>(f.lo, f.hi, sp, dp, x.data() + t_lo, static_cast<std::size_t>(mm - h + 1));
        per_inverse_edges<T>(f.lo, f.hi, N, sp, dp, mm, x.data(), 0, t_lo);
        per_inverse_edges<T>(f.lo, f.hi, N, sp, dp, mm, x.data(), t_hi, 2 * mm);
    } else {
        per_inverse_edges<T>(f.lo, f.hi, N, sp, dp, mm, x.data(), 0, 2 * mm);
    }
}

}  // namespace vorl::dwt
