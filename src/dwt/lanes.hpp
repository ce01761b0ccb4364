// Lanes forms of the one-level convolution operations: several contiguous
// lanes at once, each lane's interior run along the lane, as on its own, in
// whole vectors (the width's runs along a lane, vec.hpp), and only the edges
// of all of them (with the interiors' last few outputs) formed as rows
// across the lanes, the way the block forms form them (block.hpp). Every
// output gets the one-lane form's sum. Compiled once per element type and
// body for every filter width, as the block forms.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "boundarys.hpp"
#include "dwt/bands.hpp"
#include "dwt/block.hpp"
#include "dwt/dispatch.hpp"
#include "dwt/edges.hpp"
#include "dwt/staging.hpp"
#include "dwt/vec.hpp"

namespace vorl::dwt::block_detail {

// An analysis of `lanes` contiguous lanes at once, lane k at x[k] (n samples)
// and its bands at s[k] and d[k]: output i of a lane is the window sum of
// rows 2i + first .. 2i + first + N - 1, outputs [left, right) are its
// interior, whose windows lie inside the lane, and [0, left) and [right, m)
// its edges. Each lane's interior is its vector run along the lane, as on
// its own (all of it in the lanes run, else its whole vectors of outputs);
// the edge outputs of all the lanes, and any of the interiors' last few
// outputs beyond their whole vectors, are formed as rows. Such an output
// alone is a short dependent chain of sums, which a lane's few of them keep
// waiting on; a row of them is a vector per few lanes, and the rows' chains
// overlap. (Whole lanes in the lanes run instead, each lane's samples past
// its ends filled into its split buffers from a list of their sources made
// once per chunk, took as long: 256-sample float32 lanes of Bior4_4 on all
// cores 1.03 times the time, float64 1.00; a lane's scalar fill cost what
// the rows did, and a fill that went through the extension for every sample
// 1.14-1.18 times.) The rows the outputs read are moved into position-major
// buffers, `rows[0]` and `rows[1]` in turn: rows [0, inside) are the lanes'
// samples, and `outside(row, j, from)` fills any other row j, calling
// from(row, i, negate) for a row that is sample i of every lane (negated or
// not). The outputs go to `rows[2]` before they are moved into the bands.
// Each buffer holds at least 2 MAX_FILTER_WIDTH rows of `lanes`. Every
// output gets the one-lane form's sum, as in the block form.
template <std::size_t B, class T, class Outside>
VORL_VEC_INLINE void analysis_lanes(const ConvFilters<T>& f, const T* const* x, T* const* s, T* const* d,
                                    std::size_t lanes, std::uint64_t n, std::uint64_t m, std::int64_t first,
                                    std::size_t left, std::size_t right, std::int64_t inside, const Outside& outside,
                                    const std::array<T*, 3>& rows) {
    using C = real_t<T>;
    const std::size_t N = f.width();
    const auto L = static_cast<std::int64_t>(lanes);
    // The interiors' outputs formed along the lanes: [left, tail). Interiors
    // of at least a vector that fit the lanes run's split buffers go through
    // it whole (it ends a lane on a vector overlapping the one before);
    // others through the one-lane run, in whole vectors.
    constexpr std::size_t P = vec::Pack<T, B>::P;
    const std::size_t inner = right > left ? right - left : 0;
    const bool split_ahead = inner >= P && inner + N / 2 - 1 <= vec::SPLIT_LANE_PAIRS<T>;
    const std::size_t tail = split_ahead ? right : left + inner / P * P;

    // The interiors first, lane by lane, each prefetching lanes ahead; then
    // the rows, whose samples the interiors' reads brought into the cache
    // (read first, every lane's first and last lines were waited for on
    // demand, one after the other). In the lanes run each lane is split
    // while the one before is formed.
    const RowTaps<C> taps(f.lo, f.hi, N);
    const LaneRuns<T>& runs = f.body->runs;
    const std::ptrdiff_t w_at = 2 * static_cast<std::int64_t>(left) + first;
    if (split_ahead) {
        runs.lanes(taps.lo, taps.hi, x, w_at, s, d, left, lanes, tail - left, n, m);
    } else {
        for (std::size_t k = 0; k < lanes; ++k) {
            prefetch_whole_lanes_ahead(k, lanes, n, x);
            if (k + 1 < lanes) {
                if (prefetches_lane(m, sizeof(T))) {
                    prefetch_lines<1, 3>(s[k + 1], m);
                    prefetch_lines<1, 3>(d[k + 1], m);
                }
            }
            if (tail > left) runs.analysis(taps.lo, taps.hi, x[k] + w_at, s[k] + left, d[k] + left, tail - left);
        }
    }

    // Outputs [i0, i1) as rows, at most `most` at a time (the rows their
    // windows read fill a buffer): their window rows into rows[0] or rows[1],
    // the sums into rows[2] (approximations, then details), and those into
    // the bands.
    const std::size_t w = lanes * PARTS<T>;
    const AnalysisRowsFn<C> run = analysis_run(f, w, false, false);
    const auto span = static_cast<std::int64_t>(N) - 2;  // rows an output's window adds past the last
    const std::size_t most = (2 * MAX_FILTER_WIDTH - static_cast<std::size_t>(span)) / 2;
    std::size_t turn = 0;
    auto as_rows = [&](std::size_t i0, std::size_t i1) __attribute__((always_inline)) {
        const std::size_t count = i1 - i0;
        const auto at = static_cast<std::int64_t>(i0), outputs = static_cast<std::int64_t>(count);
        const std::int64_t j0 = 2 * at + first;
        T* band = rows[turn++ % 2];
        lanes_to_rows<B>(x, L, inside, j0, j0 + 2 * outputs + span, band, 2 * MAX_FILTER_WIDTH, outside);
        C* sc = comps(rows[2]);
        C* dc = sc + count * w;
        run({taps.win_lo, taps.win_hi, comps(band), static_cast<std::ptrdiff_t>(w), 0, 0, 0, count, w, sc, dc,
             static_cast<std::int64_t>(w)});
        rows_to_lanes<B>(rows[2], outputs, s, L, at);
        rows_to_lanes<B>(rows[2] + count * lanes, outputs, d, L, at);
    };
    in_pieces<std::size_t>(0, left, most, as_rows);
    in_pieces<std::size_t>(tail, m, most, as_rows);
}

// The lanes forms of analysis take lanes of at least one sample.
inline void check_analysis_lanes(std::uint64_t n) {
    if (n == 0) VORL_ABORT("the lanes form of analysis was given lanes of no samples");
}

// The lanes forms of synthesis take lanes of at least one sample, and no
// more lanes than a row of LANES_BYTES holds.
template <class T>
inline void check_synthesis_lanes(std::size_t lanes, std::uint64_t n) {
    if (n == 0) VORL_ABORT("the lanes form of synthesis was given lanes of no samples");
    if (lanes > LANES_BYTES / sizeof(T))
        VORL_ABORT("the lanes form of synthesis was given {} lanes, more than the {} its rows hold", lanes,
                   LANES_BYTES / sizeof(T));
}

// Non-periodic analysis (dwt_forward) of lanes of n >= 1 samples, bands of m:
// rows outside a lane are the extension's, whose sources all the lanes share.
template <std::size_t B, class T>
VORL_VEC_INLINE void forward_lanes(const ConvFilters<T>& f, const T* const* x, T* const* s, T* const* d,
                                   std::size_t lanes, std::uint64_t n, BoundaryCondition bc,
                                   const std::array<T*, 3>& rows) {
    const std::size_t N = f.width();
    check_analysis_lanes(n);
    const BoundaryCondition ext = f.zero_extension ? BoundaryCondition::Zero : bc;
    const std::uint64_t m = coeff_len(n, N);
    const auto nn = static_cast<std::int64_t>(n);
    const auto [left, right] = interior_span(N, n);
    const EdgeSources* sources = ext == BoundaryCondition::Zero ? nullptr : &edge_sources(N, n, ext);
    auto outside = [&](T* row, std::int64_t j, const auto& from) __attribute__((always_inline)) {
        ExtensionSource src{ExtensionSource::Drop, 0};
        if (sources != nullptr)
            src = j < 0 ? sources->left[static_cast<std::size_t>(-1 - j)] : sources->right[static_cast<std::size_t>(j - nn)];
        switch (src.kind) {
            case ExtensionSource::Drop:
                std::fill(row, row + lanes, T{});
                break;
            case ExtensionSource::Copy:
            case ExtensionSource::Negate:
                from(row, src.index, src.kind == ExtensionSource::Negate);
                break;
            case ExtensionSource::Computed:
                for (std::size_t k = 0; k < lanes; ++k)
                    if (!extended_sample(ext, x[k], n, j, src, row[k])) row[k] = T{};
                break;
        }
    };
    analysis_lanes<B>(f, x, s, d, lanes, n, m, parity_of(N) + 1 - static_cast<std::int64_t>(N), left, right, nn,
                      outside, rows);
}

// Periodic analysis (dwt_per_forward) of lanes of n >= 1 samples: an odd
// lane's last sample goes to the end of its approximation band, the rest
// wraps with period 2 m.
template <std::size_t B, class T>
VORL_VEC_INLINE void per_forward_lanes(const ConvFilters<T>& f, const T* const* x, T* const* s, T* const* d,
                                       std::size_t lanes, std::uint64_t n, const std::array<T*, 3>& rows) {
    const std::size_t N = f.width();
    check_analysis_lanes(n);
    const std::uint64_t m = n / 2;
    if (n % 2 == 1)
        for (std::size_t k = 0; k < lanes; ++k) s[k][m] = x[k][n - 1];
    if (m == 0) return;
    const std::size_t e = N / 4;
    const std::size_t left = std::min<std::size_t>(m, e);
    const std::size_t right = std::max<std::size_t>(left, m > e ? m - e : 0);
    const auto period = static_cast<std::int64_t>(2 * m);
    auto outside = [&](T* row, std::int64_t j, const auto& from) __attribute__((always_inline)) {
        from(row, boundary_detail::periodic_index(j, period), false);
    };
    analysis_lanes<B>(f, x, s, d, lanes, n, m, 1 - static_cast<std::int64_t>(N / 2), left, right, period, outside,
                      rows);
}

// Periodic synthesis (dwt_per_inverse) of `lanes` contiguous lanes of n >= 1
// samples at once, lane k at x[k] and its bands at s[k] and d[k] (ceil(n/2)
// and m = floor(n/2) samples): each lane's interior by its vector run along
// the lane, as on its own, in whole vectors, and the edge outputs of all the
// lanes and the interiors' last few as rows (see analysis_lanes), from
// position-major band rows that wrap with period m. The lanes are at most
// LANES_BYTES of samples wide.
template <std::size_t B, class T>
VORL_VEC_INLINE void per_inverse_lanes(const ConvFilters<T>& f, const T* const* s, const T* const* d, T* const* x,
                                       std::size_t lanes, std::uint64_t n) {
    using C = real_t<T>;
    const std::size_t N = f.width();
    check_synthesis_lanes<T>(lanes, n);
    constexpr std::size_t ROW = LANES_BYTES / sizeof(T);
    const std::uint64_t m = n / 2;
    if (n % 2 == 1)
        for (std::size_t k = 0; k < lanes; ++k) x[k][n - 1] = s[k][m];
    if (m == 0) return;
    const auto h = static_cast<std::int64_t>(N / 2), q = h - 1;
    const auto mm = static_cast<std::int64_t>(m);
    // Outputs [t_lo, tail) are the interiors' output pairs, formed along
    // the lanes when they make at least a vector (the run ends on a
    // vector overlapping the one before); the edges [0, t_lo) and
    // [tail, 2 m) are formed as rows.
    constexpr auto P = static_cast<std::int64_t>(vec::Pack<T, B>::P);
    const std::int64_t t_lo = std::min(q, 2 * mm);
    const std::int64_t inner = mm >= h ? mm - h + 1 : 0;
    const std::int64_t pairs = inner >= P ? inner : 0;
    const std::int64_t tail = t_lo + 2 * pairs;

    // The interiors first, lane by lane, each prefetching the bands of the
    // lanes ahead (prefetch_lanes_ahead); then the edges, whose band
    // samples are in the cache by then.
    const RowTaps<C> taps(f.lo, f.hi, N);
    for (std::size_t k = 0; k < lanes; ++k) {
        prefetch_whole_lanes_ahead(k, lanes, m, s, d);
        if (pairs > 0) f.body->runs.synthesis(taps.lo, taps.hi, s[k], d[k], x[k] + q, static_cast<std::size_t>(pairs));
    }

    constexpr std::size_t MAX_ROWS = MAX_FILTER_WIDTH;
    vec::RowBuffer<T, MAX_ROWS * ROW> band_buffers[2], out_buffer;
    T* const band_rows[2] = {band_buffers[0].get(), band_buffers[1].get()};
    T* const out = out_buffer.get();
    const auto L = static_cast<std::int64_t>(lanes);
    const std::size_t w = lanes * PARTS<T>;
    const auto wi = static_cast<std::ptrdiff_t>(w);
    const SynthesisRowsFn<C> run = synthesis_run(f, w, false, false);
    auto wrap = [&](T* row, std::int64_t i, const auto& from) __attribute__((always_inline)) {
        from(row, boundary_detail::periodic_index(i, mm), false);
    };
    // Outputs [t0, t1) of at most `most` (t1 - t0 outputs read at most
    // (t1 - t0)/2 + h band rows): band rows [i_a, i_b) of both bands, then
    // the sums, then the outputs into the lanes.
    const auto most = static_cast<std::int64_t>(std::min(MAX_ROWS, 2 * (MAX_ROWS - N / 2)));
    auto edge = [&](std::int64_t t0, std::int64_t t1) __attribute__((always_inline)) {
        const std::int64_t i_a = per_first_row(h, t0), i_b = per_first_row(h, t1 - 1) + h;
        lanes_to_rows<B>(s, L, mm, i_a, i_b, band_rows[0], MAX_ROWS, wrap);
        lanes_to_rows<B>(d, L, mm, i_a, i_b, band_rows[1], MAX_ROWS, wrap);
        // Output t0 + t is row t of the buffer.
        run({taps.even_lo, taps.even_hi, taps.odd_lo, taps.odd_hi, comps(band_rows[0]), wi,
             comps(band_rows[1]), wi, i_a, t0 + 1 - h, 0, t1 - t0, w, comps(out), wi});
        rows_to_lanes<B>(out, t1 - t0, x, L, t0);
    };
    in_pieces<std::int64_t>(0, t_lo, most, edge);
    in_pieces<std::int64_t>(tail, 2 * mm, most, edge);
}

// The transpose of the boundary-mode analysis (dwt_adjoint_forward) of
// `lanes` contiguous lanes of n >= 1 samples at once, lane k at x[k] from its
// bands at s[k] and d[k] (m = coeff_len(n, N) samples each), at most
// LANES_BYTES of samples wide: each lane's vectorised run of samples
// all of whose terms are interior along the lane, as on its own, in whole
// vectors of output pairs, and the other samples of all the lanes as rows
// (AdjointRows), from position-major copies of the band rows they read:
// [0, lo_rows) and [hi_rows, m). Each lane alone forms those samples four at
// a time with a load of its own for every term; a row forms a term for all
// the lanes with a few vector loads. Lanes whose rows read more band rows
// than the buffers hold go lane by lane.
template <std::size_t B, class T>
VORL_VEC_INLINE void adjoint_forward_lanes(const ConvFilters<T>& f, const T* const* s, const T* const* d,
                                           T* const* x, std::size_t lanes, std::uint64_t n, BoundaryCondition bc) {
    using C = real_t<T>;
    const std::size_t N = f.width();
    check_synthesis_lanes<T>(lanes, n);
    constexpr std::size_t ROW = LANES_BYTES / sizeof(T);
    const std::uint64_t m = coeff_len(n, N);
    const auto mm = static_cast<std::int64_t>(m), nx = static_cast<std::int64_t>(n);
    const BandSpan span = interior_span(N, n);
    const auto il = static_cast<std::int64_t>(span.left), ir = static_cast<std::int64_t>(span.right);
    const RowTaps<C> taps(f.lo, f.hi, N);
    AdjointRows<C> rows(taps, N, n, m, bc);
    // The run: the pairs of the rows all of whose terms are interior,
    // [v0, tail), ending on a vector overlapping the one before; none
    // when they make less than a vector.
    constexpr auto PK = static_cast<std::int64_t>(vec::Pack<T, B>::P);
    const std::int64_t full = (rows.full_last() - rows.full_first()) / 2;
    const std::int64_t run_pairs = full >= PK ? full : 0;
    const std::int64_t v0 = run_pairs > 0 ? rows.full_first() : nx, tail = run_pairs > 0 ? v0 + 2 * run_pairs : nx;

    // The band rows the rows read: those of the edge band indices
    // [0, left) and [right, m), and the interior ones of the rows below
    // v0 (below lo_rows) and from `tail` on (from hi_rows on); all of
    // them when the two meet.
    std::int64_t lo_rows = std::min(mm, il), hi_rows = std::max(lo_rows, ir);
    for (std::int64_t j = 0; j < v0; ++j) {
        const BandRange r = rows.interior(j);
        if (r.hi >= r.lo) lo_rows = std::max(lo_rows, r.hi + 1);
    }
    for (std::int64_t j = tail; j < nx; ++j) {
        const BandRange r = rows.interior(j);
        if (r.hi >= r.lo) hi_rows = std::min(hi_rows, r.lo);
    }
    if (lo_rows >= hi_rows) lo_rows = hi_rows = mm;
    constexpr std::size_t CAPACITY = 3 * MAX_FILTER_WIDTH, MAX_ROWS = MAX_FILTER_WIDTH;
    if (lo_rows + (mm - hi_rows) > static_cast<std::int64_t>(CAPACITY)) {
        for (std::size_t k = 0; k < lanes; ++k)
            f.kernels->lane.adjoint_forward(f.lo, f.hi, std::span<const T>(s[k], m), std::span<const T>(d[k], m),
                                            std::span<T>(x[k], n), bc, std::source_location::current());
        return;
    }

    // The runs first, lane by lane, each prefetching the bands of the
    // lanes ahead (prefetch_lanes_ahead); then the rows, whose band
    // samples are in the cache by then.
    for (std::size_t k = 0; k < lanes; ++k) {
        prefetch_whole_lanes_ahead(k, lanes, m, s, d);
        if (run_pairs > 0)
            f.body->runs.synthesis(taps.win_lo, taps.win_hi, s[k] + il, d[k] + il, x[k] + v0,
                                   static_cast<std::size_t>(run_pairs));
    }

    vec::RowBuffer<T, CAPACITY * ROW> band_rows[2];
    vec::RowBuffer<T, MAX_ROWS * ROW> out;
    const auto L = static_cast<std::int64_t>(lanes);
    auto inside = [](T*, std::int64_t, const auto&) {};  // every row moved lies in the bands
    for (std::size_t b = 0; b < 2; ++b) {
        const T* const* band = b == 0 ? s : d;
        lanes_to_rows<B>(band, L, mm, 0, lo_rows, band_rows[b].get(), CAPACITY, inside);
        lanes_to_rows<B>(band, L, mm, hi_rows, mm, band_rows[b].get() + lo_rows * L,
                         CAPACITY - static_cast<std::size_t>(lo_rows), inside);
    }
    const std::size_t w = lanes * PARTS<T>;
    const auto wi = static_cast<std::ptrdiff_t>(w);
    const C* sc = comps(band_rows[0].get());
    const C* dc = comps(band_rows[1].get());
    auto as_rows = [&](std::int64_t t0, std::int64_t t1) __attribute__((always_inline)) {
        C* oc = comps(out.get());
        for (std::int64_t j = t0; j < t1; ++j)
            rows.template row<B, false, true>(j, sc, dc, w, lo_rows, hi_rows - lo_rows, oc + (j - t0) * wi, wi, wi);
        rows_to_lanes<B>(out.get(), t1 - t0, x, L, t0);
    };
    in_pieces<std::int64_t>(0, v0, MAX_ROWS, as_rows);
    in_pieces<std::int64_t>(tail, nx, MAX_ROWS, as_rows);
}

struct ForwardLanes {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, const T* const* x, T* const* s, T* const* d,
                                    std::size_t lanes, std::uint64_t n, BoundaryCondition bc,
                                    const std::array<T*, 3>& rows) {
        forward_lanes<B>(f, x, s, d, lanes, n, bc, rows);
    }
};
struct PerForwardLanes {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, const T* const* x, T* const* s, T* const* d,
                                    std::size_t lanes, std::uint64_t n, BoundaryCondition,
                                    const std::array<T*, 3>& rows) {
        per_forward_lanes<B>(f, x, s, d, lanes, n, rows);
    }
};
struct PerInverseLanes {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, const T* const* s, const T* const* d, T* const* x,
                                    std::size_t lanes, std::uint64_t n, BoundaryCondition) {
        per_inverse_lanes<B>(f, s, d, x, lanes, n);
    }
};
struct AdjointForwardLanes {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, const T* const* s, const T* const* d, T* const* x,
                                    std::size_t lanes, std::uint64_t n, BoundaryCondition bc) {
        adjoint_forward_lanes<B>(f, s, d, x, lanes, n, bc);
    }
};

}  // namespace vorl::dwt::block_detail
