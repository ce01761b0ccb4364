// Block forms of the one-level convolution operations: the same transforms
// on a block of `lanes` lanes of equal length at once, every band stored
// position-major (sample i of lane k at band[i * lanes + k], so row i holds
// sample i of every lane). The passes move whole rows of adjacent lanes of a
// strided axis into such buffers and back.
//
// Every output sample of every lane is the same sequential sum as in the
// one-lane kernel (kernels.hpp): the same products, added one at a time in the
// same order to a sum that starts at +0.0, each product and each sum rounded on
// its own; only, it is formed for a whole row of lanes at once (rows.hpp). So
// a lane gets the same bits in a block as on its own.
//
// Edges are handled the way each kernel's one-lane form defines them:
//   analysis (dwt_forward, dwt_per_forward): the band x gets extension rows
//     in front of its first and behind its last sample, filled lane by lane
//     with the extension's samples (the value form of the boundary mode, or
//     the periodic wrap), so that every output is one uniform window sum. A
//     tap the one-lane form drops (the Zero mode) reads a +0.0 row instead:
//     its product is a zero, and adding a zero to a sum that started at +0.0
//     leaves it unchanged to the bit (such a sum is never -0.0, and
//     x + (+-0) = x for every other x).
//   periodic synthesis (dwt_per_inverse): the bands get wrapped rows on both
//     sides, and every output is one uniform sum.
//   non-periodic synthesis reads only inside its bands; the transpose of
//     analysis scatters its edge taps through the boundary term lists row by
//     row in the one-lane order.
//
// Buffers: the bands an operation reads have rows of `lanes` elements and
// BLOCK_PAD rows before their first row and after their last that belong to
// the caller's allocation; the kernels write those rows freely (extension
// and wrap rows) and may overwrite a periodic odd lane's carried sample in
// its input band after reading it. The bands an operation writes have rows
// of `pitch` elements (so they may be rows of a strided array, written in
// place) of which only the first `lanes` are written, and no spare rows.
// Result rows that are whole aligned cache lines of a large array are
// written with streaming stores (`stream_rows`); the results are the same.
// The strided forms of the non-periodic operations read the rows of what
// they read where they lie instead, rows of an array any number of elements
// apart: synthesis all its band rows, analysis the rows of its interior
// windows (the rows near either end, which its edges and the extension read,
// are copied into a buffer as above first). Rows that fall into few of the
// first-level cache's sets would evict each other read in place: analysis
// and synthesis stage such rows instead, copy them a segment at a time into
// a buffer and read them there. The periodic strided forms stage every row
// they read.
//
// The forms here are compiled once per element type and body for every
// filter width: the width's runs of output rows (row_kernels.hpp) do their
// arithmetic, the forms the edges, the staging and the choice of a run. Two
// bodies, 16-byte vectors (the x86-64 baseline) and 32-byte vectors in
// functions compiled for AVX2, with the same arithmetic; the AVX2 body's
// runs of rows of whole and half chunks take 64-byte vectors where the
// processor has them (wide_rows()), the same sums, so the same bits.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <source_location>
#include <type_traits>
#include <utility>

#include <emmintrin.h>

#include "boundarys.hpp"
#include "dwt/bands.hpp"
#include "dwt/dispatch.hpp"
#include "dwt/edges.hpp"
#include "dwt/row_kernels.hpp"
#include "dwt/rows.hpp"
#include "dwt/staging.hpp"
#include "prefetch.hpp"
#include "simd.hpp"
#include "utils.hpp"

namespace vorl::dwt::block_detail {

using namespace staging;
using namespace kernel_detail;

// The taps of a filter pair in the orders the rows take them: window order
// (tap N-1 first) for analysis, per output parity for synthesis (taps N-1,
// N-3, ... and N-2, N-4, ...), and the filter order, each rounded once to
// the working precision.
template <class C>
struct RowTaps {
    C lo[MAX_FILTER_WIDTH], hi[MAX_FILTER_WIDTH];
    C win_lo[MAX_FILTER_WIDTH], win_hi[MAX_FILTER_WIDTH];
    C odd_lo[MAX_FILTER_WIDTH / 2], odd_hi[MAX_FILTER_WIDTH / 2];
    C even_lo[MAX_FILTER_WIDTH / 2], even_hi[MAX_FILTER_WIDTH / 2];

    RowTaps(const double* lowpass, const double* highpass, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            lo[k] = static_cast<C>(lowpass[k]);
            hi[k] = static_cast<C>(highpass[k]);
        }
        for (std::size_t t = 0; t < n; ++t) {
            win_lo[t] = lo[n - 1 - t];
            win_hi[t] = hi[n - 1 - t];
        }
        for (std::size_t r = 0; r < n / 2; ++r) {
            odd_lo[r] = lo[n - 1 - 2 * r];
            odd_hi[r] = hi[n - 1 - 2 * r];
            even_lo[r] = lo[n - 2 - 2 * r];
            even_hi[r] = hi[n - 2 - 2 * r];
        }
    }
};

// The runs for rows of w components: the body's, or its 64-byte ones for
// rows of whole and half chunks where the processor has them (and `wide`
// allows them).
template <class T>
const RowKernels<real_t<T>>& row_runs(const ConvFilters<T>& f, std::size_t w, bool wide) {
    const BodyKernels<T>& k = *f.body;
    const auto rw = static_cast<int>(row_width<real_t<T>>(w));
    if (wide && k.wide.analysis[rw][0] != nullptr && wide_rows()) return k.wide;
    return k.rows;
}
template <class T>
AnalysisRowsFn<real_t<T>> analysis_run(const ConvFilters<T>& f, std::size_t w, bool stream, bool wide = true) {
    return row_runs(f, w, wide).analysis[static_cast<int>(row_width<real_t<T>>(w))][stream];
}
template <class T>
SynthesisRowsFn<real_t<T>> synthesis_run(const ConvFilters<T>& f, std::size_t w, bool stream, bool wide = true) {
    return row_runs(f, w, wide).synthesis[static_cast<int>(row_width<real_t<T>>(w))][stream];
}
template <class T>
RowCopiesFn<real_t<T>> copies_run(const ConvFilters<T>& f, std::size_t w, std::size_t arrays) {
    return row_runs(f, w, true).copies[static_cast<int>(row_width<real_t<T>>(w))][arrays - 1];
}

// The components per element and the rows of a block as components.
template <class T>
inline constexpr std::ptrdiff_t PARTS = static_cast<std::ptrdiff_t>(components_v<T>);

// The extension rows of a block of non-periodic analysis (dwt_forward) with
// filters of `width` taps: rows [p + 1 - width, 0) and [n, last] of the
// position-major buffer x, and, when xa is set, the rows within 2 BLOCK_PAD
// of either end of the signal copied from rows of a strided array x_step
// elements apart first. This is the only part of the block form that reads
// the extension.
template <class T>
void forward_extension(std::size_t width, T* x, const T* xa, std::ptrdiff_t x_step, std::uint64_t n, std::uint64_t m,
                       std::size_t lanes, BoundaryCondition ext) {
    const std::int64_t p = parity_of(width);
    const auto nn = static_cast<std::int64_t>(n);
    const auto L = static_cast<std::int64_t>(lanes);
    const std::int64_t first = p + 1 - static_cast<std::int64_t>(width);
    const std::int64_t last = m == 0 ? nn - 1 : 2 * (static_cast<std::int64_t>(m) - 1) + p;
    check_pad(-first, last - nn + 1);
    if (xa != nullptr) {
        const std::uint64_t e = std::min<std::uint64_t>(n, 2 * BLOCK_PAD);
        auto copy_rows = [&](std::uint64_t j0, std::uint64_t j1) {
            for (std::uint64_t j = j0; j < j1; ++j)
                std::memcpy(static_cast<void*>(x + static_cast<std::int64_t>(j) * L),
                            static_cast<const void*>(xa + static_cast<std::int64_t>(j) * x_step), lanes * sizeof(T));
        };
        // The last rows are prefetched while the first are copied.
        for (std::uint64_t j = std::max(e, n - e); j < n; ++j)
            prefetch_lines<0, 3>(xa + static_cast<std::int64_t>(j) * x_step, lanes);
        copy_rows(0, e);
        copy_rows(std::max(e, n - e), n);
    }
    for (std::int64_t j = first; j <= last; ++j) {
        if (j == 0) j = nn;
        if (j > last) break;
        // Where the row's samples come from is the same for every lane.
        ExtensionSource src{ExtensionSource::Drop, 0};
        if (n != 0) src = extension_source(ext, nn, j);
        for (std::int64_t k = 0; k < L; ++k) {
            T v{};
            if (!extended_sample(ext, LaneOfBlock<const T>{x + k, L}, n, j, src, v)) v = T{};
            x[j * L + k] = v;
        }
    }
}

// Non-periodic analysis (dwt_forward) from the extended position-major
// buffer b.x (forward_extension); or, when xa is set, rows of a strided
// array x_step elements apart read where they lie: the windows of the
// interior outputs (interior_span) read them there, and only the rows within
// 2 BLOCK_PAD of either end, which the edge windows and the extension read,
// from b.x.
template <std::size_t B, class T>
VORL_VEC_INLINE void forward(const ConvFilters<T>& f, const T* xa, std::ptrdiff_t x_step, const BlockBands<T>& b,
                             const BlockRows& r, BoundaryCondition bc) {
    using C = real_t<T>;
    const std::size_t N = f.width();
    check_bands(b.ns, b.nd, b.n, N, std::source_location::current());
    const std::uint64_t n = b.n, m = b.ns;
    forward_extension(N, b.x, xa, x_step, n, m, r.lanes, f.zero_extension ? BoundaryCondition::Zero : bc);
    const RowTaps<C> taps(f.lo, f.hi, N);
    const auto nn = static_cast<std::int64_t>(n);
    const std::int64_t first = parity_of(N) + 1 - static_cast<std::int64_t>(N);
    const std::size_t w = r.lanes * PARTS<T>;
    const auto wi = static_cast<std::int64_t>(w);
    const C* xc = comps(b.x);
    const std::int64_t op = r.pitch * PARTS<T>;
    const bool stream = stream_rows(b.s, r.pitch, m, r.lanes, r.large) && stream_rows(b.d, r.pitch, m, r.lanes, r.large);
    const AnalysisRowsFn<C> run = analysis_run(f, w, stream);
    AnalysisRows<C> a{taps.win_lo, taps.win_hi, xc, wi, first, 0, 0, m, w, comps(b.s), comps(b.d), op,
                      static_cast<std::int64_t>(m), far_apart(op, sizeof(C)), false, nn};
    // Outputs [i0, i1) from signal rows `step` components apart from `rows`:
    // the buffer's (w), or the array's (in place); row j of `rows` is signal
    // row j + base.
    auto outputs = [&](std::uint64_t i0, std::uint64_t i1, const C* rows, std::ptrdiff_t step, bool in_place,
                       std::int64_t base) {
        a.i0 = i0;
        a.i1 = i1;
        a.rows = rows;
        a.step = step;
        a.in_place = in_place;
        a.base = base;
        if (i1 > i0) run(a);
    };
    if (xa == nullptr) {
        outputs(0, m, xc, wi, false, 0);
    } else {
        const C* ac = comps(xa);
        const std::ptrdiff_t xs = x_step * PARTS<T>;
        auto prefetch_row = [&](std::int64_t j) {
            if (j < nn) prefetch_lines<0, 2>(ac + j * xs, w);
        };
        // The interior's windows from the array, the edges' from the buffer.
        const BandSpan span = interior_span(N, n);
        const std::uint64_t left = std::min(span.left, m), right = std::min(std::max(span.right, left), m);
        outputs(0, left, xc, wi, false, 0);
        const std::int64_t ahead = 2 * static_cast<std::int64_t>(left) + first + static_cast<std::int64_t>(N);
        for (std::int64_t j = ahead; j < ahead + 2 * PREFETCH_BAND_ROWS; ++j) prefetch_row(j);
        // Rows that fall into few of the first-level cache's sets evict
        // each other when the windows read them in place: they are copied a
        // segment at a time into buffer rows between the ends' copies
        // instead, `g` outputs a segment (2g + N - 2 rows, the last N - 2 of
        // which the next segment reads again: moved to the front). The
        // windows' sums are the same.
        if (rows_spread_over_sets(xs, sizeof(C)) || !stage_fits<T>(n, r.lanes)) {
            outputs(left, right, ac, xs, true, 0);
        } else {
            const auto g = static_cast<std::int64_t>(stage_rows<C>(w) / 2);
            // The caller's row buffer, from row 2 BLOCK_PAD on.
            C* seg = comps(b.x) + 2 * static_cast<std::int64_t>(BLOCK_PAD * w);
            StagedRows<1, C> staged{{seg}, wi, 2 * static_cast<std::int64_t>(left) + first};
            // The rows the outputs below i read end below rows_to(i)
            // (output k reads rows [2k + first, 2k + first + N)).
            const auto rows_to = [&](std::uint64_t i) {
                return 2 * static_cast<std::int64_t>(i - 1) + first + static_cast<std::int64_t>(N);
            };
            // Past the staged rows, the next chunk's first rows are
            // prefetched, which its extension copies first.
            const RowCopiesFn<C> copy = copies_run(f, w, 1);
            RowCopies<C> c{{ac, nullptr}, {xs, 0}, {seg, nullptr}, 0, 0, 0, 0, w, PREFETCH_FAR_ROWS, rows_to(right)};
            for (std::uint64_t i = left; i < right; i += static_cast<std::uint64_t>(g)) {
                const std::uint64_t i1 = std::min(right, i + static_cast<std::uint64_t>(g));
                staged.to(2 * static_cast<std::int64_t>(i) + first, rows_to(i1), c, copy);
                outputs(i, i1, seg, wi, false, staged.base);
            }
        }
        outputs(right, m, xc, wi, false, 0);
    }
    if (stream) _mm_sfence();
}

// Non-periodic synthesis (dwt_inverse): x[j] sums N/2 terms from band index
// (j + 1 - p)/2 on, starting at tap N - 1 when j + p is even, else N - 2.
// The bands' rows are s_step and d_step elements apart: `lanes` for
// position-major buffers, else rows of strided arrays read where they lie
// (the rows ahead prefetched), or, given `stage`, staged through it where
// they fall into few of the cache's sets.
template <std::size_t B, class T>
VORL_VEC_INLINE void inverse(const ConvFilters<T>& f, const T* s, std::ptrdiff_t s_step, const T* d,
                             std::ptrdiff_t d_step, const BlockBands<T>& b, const BlockRows& r, T* stage) {
    using C = real_t<T>;
    const std::size_t N = f.width();
    check_bands(b.ns, b.nd, b.n, N, std::source_location::current());
    const RowTaps<C> taps(f.lo, f.hi, N);
    const std::int64_t p = parity_of(N);
    const auto h = static_cast<std::int64_t>(N / 2);
    const std::size_t w = r.lanes * PARTS<T>;
    const auto wi = static_cast<std::int64_t>(w);
    const C* sc = comps(s);
    const C* dc = comps(d);
    const std::int64_t op = r.pitch * PARTS<T>;
    const auto rows = static_cast<std::int64_t>(b.ns), nx = static_cast<std::int64_t>(b.n);
    const bool stream = stream_rows(b.x, r.pitch, b.n, r.lanes, r.large);
    const SynthesisRowsFn<C> run = synthesis_run(f, w, stream);
    const auto L = static_cast<std::ptrdiff_t>(r.lanes);
    // Position-major rows (steps of `lanes`), or rows where they lie.
    const bool apart = !(s_step == L && d_step == L);
    const std::ptrdiff_t ss = apart ? s_step * PARTS<T> : wi, ds = apart ? d_step * PARTS<T> : wi;
    SynthesisRows<C> a{taps.even_lo, taps.even_hi, taps.odd_lo, taps.odd_hi, sc, ss, dc, ds, 0, 1 - p, 0, nx, w,
                       comps(b.x), op, nx, far_apart(op, sizeof(C)), apart ? rows : 0, PREFETCH_BAND_ROWS};
    auto prefetch_bands = [&](std::int64_t i) {
        if (i >= rows) return;
        prefetch_lines<0, 2>(sc + i * ss, w);
        prefetch_lines<0, 2>(dc + i * ds, w);
    };
    if (apart)
        for (std::int64_t i = 0; i < PREFETCH_BAND_ROWS; ++i) prefetch_bands(i);
    if (apart && stage != nullptr && !(rows_spread_over_sets(ss, sizeof(C)) && rows_spread_over_sets(ds, sizeof(C)))) {
        // Band rows that fall into few of the first-level cache's sets evict
        // each other when the rows read them in place: they are copied a
        // segment of `g` output rows at a time into `stage` instead, c rows
        // of each band (those the next segment reads again moved to the
        // front). The segments' first rows start output pairs, so the rows
        // are formed as without them.
        const auto c = static_cast<std::int64_t>(stage_rows<C>(w) / 2);
        const std::int64_t g = 2 * (c - h - 1);
        StagedRows<2, C> staged{{comps(stage), comps(stage) + c * wi}, wi, 0};
        a.s = staged.buffers[0];
        a.d = staged.buffers[1];
        a.ss = a.ds = wi;
        a.band_rows = 0;
        const RowCopiesFn<C> copy = copies_run(f, w, 2);
        RowCopies<C> rc{{sc, dc}, {ss, ds}, staged.buffers, 0, 0, 0, 0, w, PREFETCH_BAND_ROWS, rows};
        for (std::int64_t j0 = 0; j0 < nx;) {
            const std::int64_t j1 = std::min(nx, j0 == 0 ? g + 1 - p : j0 + g);
            staged.to((j0 + 1 - p) / 2, (j1 - p) / 2 + h, rc, copy);
            a.base = staged.base;
            a.t0 = j0;
            a.t1 = j1;
            run(a);
            j0 = j1;
        }
    } else if (nx > 0) {
        run(a);
    }
    if (stream) _mm_sfence();
}

// Rows of the transpose of the boundary-mode analysis (dwt_adjoint_forward)
// for lanes of n samples and bands of m in one mode. The one-lane form
// clears x, scatters the left edge band indices through the term lists,
// gathers the interior per sample in increasing band index and scatters the
// right edge. So every row is the sum, from +0.0, of its left edge terms in
// scatter order, then its interior terms, then its right edge terms; `row`
// forms one row that way in registers and writes it once, never reading x.
// It reads band row i at sc + (i - shift(i)) ss and dc + (i - shift(i)) ds,
// shift(i) = 0 below `split` and `shift` from there on: a block form has
// every band row, a lanes form only those its edge rows read.
template <class C>
class AdjointRows {
public:
    using Edges = AdjointEdges<C>;

    AdjointRows(const RowTaps<C>& taps, std::size_t width, std::uint64_t n, std::uint64_t m, BoundaryCondition bc)
        : taps_(taps), edges_(adjoint_edges<C>(width, n, m, bc)), reach_(width, n), p_(parity_of(width)),
          h_(width / 2) {
        // The taps of a row all of whose N/2 band indices are interior:
        // from k = 0 or k = 1 on, rising by 2.
        for (std::size_t r = 0; r < h_; ++r)
            for (std::size_t k0 = 0; k0 < 2; ++k0) {
                full_lo_[k0][r] = taps.lo[k0 + 2 * r];
                full_hi_[k0][r] = taps.hi[k0 + 2 * r];
            }
        next_sum_ = edges_.sums.data();
        sums_end_ = edges_.sums.data() + edges_.sums.size();
        // The rows all of whose N/2 terms are interior (as in the one-lane
        // form), unless an edge term lands among them.
        const InteriorPairs run = interior_pairs(width, n);
        if (run.pairs > 0 && !edges_.reaches(run.first, run.first + 2 * run.pairs)) {
            full_first_ = run.first;
            full_last_ = run.first + 2 * run.pairs;
        }
    }

    // The rows [full_first, full_last) have all N/2 terms interior and no
    // edge term (none when empty): pairs of rows from band index
    // (j - p + 1)/2 on, row j (j - p + 1 even) with the taps from 1 on, row
    // j + 1 with those from 0 on, rising by 2 (`full_rows`).
    std::int64_t full_first() const { return full_first_; }
    std::int64_t full_last() const { return full_last_; }
    template <class R>
    void full_rows(R& a) const {
        a.even_lo = full_lo_[1];
        a.even_hi = full_hi_[1];
        a.odd_lo = full_lo_[0];
        a.odd_hi = full_hi_[0];
        a.c = 1 - p_;
        a.t0 = full_first_;
        a.t1 = full_last_;
    }
    // The interior band indices of row j: [lo, hi], empty when hi < lo.
    BandRange interior(std::int64_t j) const { return reach_.of(j); }

    // Row j into xj (with streaming stores when S); rows go in increasing j.
    // Without Split, every band row is there (split and shift unused). Band
    // rows are ss and ds components apart (w for position-major buffers, an
    // array's steps for bands read where they lie). A row either edge adds
    // into is its whole sum's terms one after the other (the plan's sums),
    // the G vectors of a group side by side; any other row is its interior
    // terms.
    template <std::size_t B, bool S, bool Split>
    VORL_VEC_INLINE void row(std::int64_t j, const C* sc, const C* dc, std::size_t w, std::int64_t split,
                             std::int64_t shift, C* xj, std::ptrdiff_t ss, std::ptrdiff_t ds) {
        const auto index = [&](std::int64_t i) __attribute__((always_inline)) {
            if constexpr (Split) return static_cast<std::ptrdiff_t>(i >= split ? i - shift : i);
            else return static_cast<std::ptrdiff_t>(i);
        };
        while (next_sum_ != sums_end_ && next_sum_->index < j) ++next_sum_;
        if (next_sum_ != sums_end_ && next_sum_->index == j) {
            const typename Edges::Row& sum = *next_sum_;
            rows::each_group<B, 4, C>(w, [&]<class X, std::size_t G>(std::size_t q) __attribute__((always_inline)) {
                constexpr std::size_t L = sizeof(X) / sizeof(C);
                X acc[G] = {};
                for (std::uint32_t r = sum.first; r < sum.last; ++r) {
                    const auto& term = edges_.sum_terms[r];
                    const C a = taps_.lo[term.k], b = taps_.hi[term.k], c = term.coefficient;
                    const bool plain = term.kind == Part<C>::Index;
                    const std::ptrdiff_t i = index(static_cast<std::int64_t>(term.i));
                    const C* sr = sc + i * ss + q;
                    const C* dr = dc + i * ds + q;
                    for (std::size_t g = 0; g < G; ++g) {
                        const X tap = a * rows::load<X>(sr + g * L) + b * rows::load<X>(dr + g * L);
                        acc[g] = acc[g] + (plain ? tap : c * tap);
                    }
                }
                for (std::size_t g = 0; g < G; ++g) rows::put<S>(xj + q + g * L, acc[g]);
            });
            return;
        }
        // The row's interior band indices [i_lo, i_lo + count).
        const BandRange range = interior(j);
        std::size_t count = 0, k0 = 0;
        if (range.hi >= range.lo) {
            count = static_cast<std::size_t>(range.hi - range.lo + 1);
            k0 = static_cast<std::size_t>(2 * range.lo + p_ - j);
        }
        const C* si = count > 0 ? sc + index(range.lo) * ss : sc;
        const C* di = count > 0 ? dc + index(range.lo) * ds : dc;
        // The taps of the row's terms: from k0 on, rising by 2 (those of the
        // full rows when it has all N/2).
        C a[MAX_FILTER_WIDTH / 2], b[MAX_FILTER_WIDTH / 2];
        const C* ta = full_lo_[k0 % 2];
        const C* tb = full_hi_[k0 % 2];
        if (count != h_) {
            for (std::size_t r = 0; r < count; ++r) {
                a[r] = taps_.lo[k0 + 2 * r];
                b[r] = taps_.hi[k0 + 2 * r];
            }
            ta = a;
            tb = b;
        }
        rows::synthesis_row<B, S>(ta, tb, si, ss, di, ds, count, w, xj);
    }

private:
    const RowTaps<C>& taps_;
    const Edges& edges_;
    InteriorReach reach_;
    std::int64_t p_;
    std::size_t h_;
    std::int64_t full_first_ = 0, full_last_ = 0;
    C full_lo_[2][MAX_FILTER_WIDTH / 2], full_hi_[2][MAX_FILTER_WIDTH / 2];
    const typename Edges::Row* next_sum_ = nullptr;
    const typename Edges::Row* sums_end_ = nullptr;
};

// f.template operator()<S>() with S = stream, fenced after streaming.
template <class F>
VORL_VEC_INLINE void with_stream(bool stream, const F& f) {
    if (stream) {
        f.template operator()<true>();
        _mm_sfence();
    } else {
        f.template operator()<false>();
    }
}

// Transpose of the boundary-mode analysis (dwt_adjoint_forward): every row
// formed by AdjointRows from the whole bands (written with streaming stores
// when the rows are streamed), their rows s_step and d_step elements apart
// as in inverse.
template <std::size_t B, class T>
VORL_VEC_INLINE void adjoint_forward(const ConvFilters<T>& f, const T* s, std::ptrdiff_t s_step, const T* d,
                                     std::ptrdiff_t d_step, const BlockBands<T>& b, const BlockRows& r,
                                     BoundaryCondition bc) {
    using C = real_t<T>;
    const std::size_t N = f.width();
    check_bands(b.ns, b.nd, b.n, N, std::source_location::current());
    const std::uint64_t n = b.n, m = b.ns;
    const RowTaps<C> taps(f.lo, f.hi, N);
    AdjointRows<C> rows(taps, N, n, m, bc);
    const std::size_t w = r.lanes * PARTS<T>;
    const auto wi = static_cast<std::int64_t>(w);
    const C* sc = comps(s);
    const C* dc = comps(d);
    C* xc = comps(b.x);
    const std::int64_t op = r.pitch * PARTS<T>;
    const auto nx = static_cast<std::int64_t>(n);
    const bool stream = stream_rows(b.x, r.pitch, n, r.lanes, r.large);
    const bool far = !stream && far_apart(op, sizeof(C));
    const auto band_rows = static_cast<std::int64_t>(m);
    const auto L = static_cast<std::ptrdiff_t>(r.lanes);
    const bool apart = !(s_step == L && d_step == L);
    const std::ptrdiff_t ss = apart ? s_step * PARTS<T> : wi, ds = apart ? d_step * PARTS<T> : wi;
    auto prefetch_bands = [&](std::int64_t i) {
        if (i >= band_rows) return;
        prefetch_lines<0, 2>(sc + i * ss, w);
        prefetch_lines<0, 2>(dc + i * ds, w);
    };
    // Row j reads band rows below j/2 + N/2.
    const auto ahead = static_cast<std::int64_t>(N / 2) + PREFETCH_BAND_ROWS;
    if (apart)
        for (std::int64_t i = 0; i < ahead; ++i) prefetch_bands(i);
    with_stream(stream, [&]<bool S>() __attribute__((always_inline)) {
        auto rows_to = [&](std::int64_t j0, std::int64_t j1) __attribute__((always_inline)) {
            for (std::int64_t j = j0; j < j1; ++j) {
                row_kernels_detail::prefetch_out<S>(xc, j, nx, op, w, far);
                if (apart) prefetch_bands(j / 2 + ahead);
                rows.template row<B, S, false>(j, sc, dc, w, 0, 0, xc + j * op, ss, ds);
            }
        };
        rows_to(0, rows.full_first());
        if (rows.full_last() > rows.full_first()) {
            SynthesisRows<C> a{nullptr, nullptr, nullptr, nullptr, sc, ss, dc, ds, 0, 0, 0, 0, w, xc, op, nx, far,
                               apart ? band_rows : 0, ahead};
            rows.full_rows(a);
            synthesis_run(f, w, S)(a);
        }
        rows_to(rows.full_last(), nx);
    });
}

// Periodic analysis (dwt_per_forward): the even part of period P = 2m gets
// h - 1 wrapped rows on each side.
template <std::size_t B, class T>
VORL_VEC_INLINE void per_forward(const ConvFilters<T>& f, const BlockBands<T>& b, const BlockRows& r) {
    using C = real_t<T>;
    const std::size_t N = f.width();
    check_per_bands(b.ns, b.nd, b.n, std::source_location::current());
    const std::uint64_t n = b.n, m = b.nd;
    T* x = b.x;
    if (b.ns == m + 1)
        std::memcpy(static_cast<void*>(b.s + static_cast<std::int64_t>(m) * r.pitch), x + (n - 1) * r.lanes,
                    r.lanes * sizeof(T));
    if (m == 0) return;
    const RowTaps<C> taps(f.lo, f.hi, N);
    const auto h = static_cast<std::int64_t>(N / 2);
    const auto period = static_cast<std::int64_t>(2 * m);
    check_pad(h - 1, h - 1);
    const std::size_t row_bytes = r.lanes * sizeof(T);
    for (std::int64_t j = 1 - h; j < 0; ++j) copy_band_row(x, j, boundary_detail::periodic_index(j, period), row_bytes);
    for (std::int64_t j = period; j < period + h - 1; ++j)
        copy_band_row(x, j, boundary_detail::periodic_index(j, period), row_bytes);
    const std::size_t w = r.lanes * PARTS<T>;
    const std::int64_t op = r.pitch * PARTS<T>;
    const bool stream = stream_rows(b.s, r.pitch, m, r.lanes, r.large) && stream_rows(b.d, r.pitch, m, r.lanes, r.large);
    const AnalysisRows<C> a{taps.win_lo, taps.win_hi, comps(x), static_cast<std::ptrdiff_t>(w), 1 - h, 0, 0, m, w,
                            comps(b.s), comps(b.d), op, static_cast<std::int64_t>(m), far_apart(op, sizeof(C))};
    analysis_run(f, w, stream)(a);
    if (stream) _mm_sfence();
}

// Periodic synthesis (dwt_per_inverse): x[t] sums the N/2 taps of the parity
// of t + h - 1 from band index (t + h - 1 - k0)/2 on; the bands get wrapped
// rows on both sides.
template <std::size_t B, class T>
VORL_VEC_INLINE void per_inverse(const ConvFilters<T>& f, const BlockBands<T>& b, const BlockRows& r) {
    using C = real_t<T>;
    const std::size_t N = f.width();
    check_per_bands(b.ns, b.nd, b.n, std::source_location::current());
    const std::uint64_t n = b.n, m = b.nd;
    T* s = b.s;
    T* d = b.d;
    if (b.ns == m + 1)
        std::memcpy(static_cast<void*>(b.x + static_cast<std::int64_t>(n - 1) * r.pitch), s + m * r.lanes,
                    r.lanes * sizeof(T));
    if (m == 0) return;
    const RowTaps<C> taps(f.lo, f.hi, N);
    const auto h = static_cast<std::int64_t>(N / 2);
    const auto mm = static_cast<std::int64_t>(m);
    const std::int64_t lo_row = per_first_row(h, 0), hi_row = per_first_row(h, 2 * mm - 1) + h - 1;
    check_pad(-lo_row, hi_row - mm + 1);
    const std::size_t row_bytes = r.lanes * sizeof(T);
    for (std::int64_t i = lo_row; i < 0; ++i) {
        copy_band_row(s, i, boundary_detail::periodic_index(i, mm), row_bytes);
        copy_band_row(d, i, boundary_detail::periodic_index(i, mm), row_bytes);
    }
    for (std::int64_t i = mm; i <= hi_row; ++i) {
        copy_band_row(s, i, boundary_detail::periodic_index(i, mm), row_bytes);
        copy_band_row(d, i, boundary_detail::periodic_index(i, mm), row_bytes);
    }
    const std::size_t w = r.lanes * PARTS<T>;
    const auto wi = static_cast<std::ptrdiff_t>(w);
    const std::int64_t op = r.pitch * PARTS<T>;
    const bool stream = stream_rows(b.x, r.pitch, 2 * m, r.lanes, r.large);
    const SynthesisRows<C> a{taps.even_lo, taps.even_hi, taps.odd_lo, taps.odd_hi, comps(s), wi, comps(d), wi, 0,
                             1 - h, 0, 2 * mm, w, comps(b.x), op, 2 * mm, far_apart(op, sizeof(C))};
    synthesis_run(f, w, stream)(a);
    if (stream) _mm_sfence();
}

// Periodic analysis (dwt_per_forward) reading the signal from rows of a
// strided array, x_step elements apart from xa, that fall into few of the
// first-level cache's sets: they are copied a segment of `g` outputs at a
// time (2g + N - 2 rows, their indices wrapped) into b.x, a buffer of
// stage_rows rows, the N - 2 the next segment reads again moved to the
// front; every output is the window sum of per_forward.
template <std::size_t B, class T>
VORL_VEC_INLINE void per_forward_staged(const ConvFilters<T>& f, StridedBand<T> xa, const BlockBands<T>& b,
                                        const BlockRows& r) {
    using C = real_t<T>;
    const std::size_t N = f.width();
    check_per_bands(b.ns, b.nd, b.n, std::source_location::current());
    const std::uint64_t n = b.n, m = b.nd;
    if (b.ns == m + 1)
        std::memcpy(static_cast<void*>(b.s + static_cast<std::int64_t>(m) * r.pitch),
                    xa.first + static_cast<std::int64_t>(n - 1) * xa.step, r.lanes * sizeof(T));
    if (m == 0) return;
    const RowTaps<C> taps(f.lo, f.hi, N);
    const auto h = static_cast<std::int64_t>(N / 2);
    const auto period = static_cast<std::int64_t>(2 * m), nn = static_cast<std::int64_t>(n);
    const std::size_t w = r.lanes * PARTS<T>;
    const auto wi = static_cast<std::int64_t>(w);
    const C* ac = comps(xa.first);
    const std::ptrdiff_t xs = xa.step * PARTS<T>;
    const std::int64_t op = r.pitch * PARTS<T>;
    const bool stream = stream_rows(b.s, r.pitch, m, r.lanes, r.large) && stream_rows(b.d, r.pitch, m, r.lanes, r.large);
    const auto g = static_cast<std::int64_t>(stage_rows<C>(w) / 2) - h + 1;
    const AnalysisRowsFn<C> run = analysis_run(f, w, stream);
    AnalysisRows<C> a{taps.win_lo, taps.win_hi, nullptr, wi, 1 - h, 0, 0, 0, w, comps(b.s), comps(b.d), op,
                      static_cast<std::int64_t>(m), far_apart(op, sizeof(C))};
    StagedRows<1, C> staged{{comps(b.x)}, wi, 1 - h};
    const RowCopiesFn<C> copy = copies_run(f, w, 1);
    RowCopies<C> rc{{ac, nullptr}, {xs, 0}, {comps(b.x), nullptr}, 0, 0, 0, period, w, PREFETCH_FAR_ROWS, nn};
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(m); i += g) {
        const std::int64_t i1 = std::min(static_cast<std::int64_t>(m), i + g);
        staged.to(2 * i + 1 - h, 2 * (i1 - 1) + 1 + h, rc, copy);
        a.rows = staged.buffers[0];
        a.base = staged.base;
        a.i0 = static_cast<std::uint64_t>(i);
        a.i1 = static_cast<std::uint64_t>(i1);
        run(a);
    }
    if (stream) _mm_sfence();
}

// Periodic synthesis (dwt_per_inverse) reading the bands from rows of
// strided arrays, s_step and d_step elements apart, that fall into few of
// the first-level cache's sets: they are copied a segment of `g` output rows
// at a time (c rows of each band, their indices wrapped) into `stage`, a
// buffer of stage_rows rows, those the next segment reads again moved to the
// front; every row is per_inverse's sum. The segments' first rows start
// output pairs, as without them.
template <std::size_t B, class T>
VORL_VEC_INLINE void per_inverse_staged(const ConvFilters<T>& f, StridedBand<T> s, StridedBand<T> d,
                                        const BlockBands<T>& b, const BlockRows& r, T* stage) {
    using C = real_t<T>;
    const std::size_t N = f.width();
    check_per_bands(b.ns, b.nd, b.n, std::source_location::current());
    if (stage == nullptr) VORL_ABORT("the staged periodic synthesis was given no buffer to stage its rows in");
    const std::uint64_t n = b.n, m = b.nd;
    if (b.ns == m + 1)
        std::memcpy(static_cast<void*>(b.x + static_cast<std::int64_t>(n - 1) * r.pitch),
                    s.first + static_cast<std::int64_t>(m) * s.step, r.lanes * sizeof(T));
    if (m == 0) return;
    const RowTaps<C> taps(f.lo, f.hi, N);
    const auto h = static_cast<std::int64_t>(N / 2);
    const auto mm = static_cast<std::int64_t>(m);
    const std::size_t w = r.lanes * PARTS<T>;
    const auto wi = static_cast<std::int64_t>(w);
    const C* sc = comps(s.first);
    const C* dc = comps(d.first);
    const std::ptrdiff_t ss = s.step * PARTS<T>, ds = d.step * PARTS<T>;
    const std::int64_t op = r.pitch * PARTS<T>;
    const bool stream = stream_rows(b.x, r.pitch, 2 * m, r.lanes, r.large);
    const auto c = static_cast<std::int64_t>(stage_rows<C>(w) / 2);
    const std::int64_t g = 2 * (c - h - 1);
    const SynthesisRowsFn<C> run = synthesis_run(f, w, stream);
    StagedRows<2, C> staged{{comps(stage), comps(stage) + c * wi}, wi, per_first_row(h, 0)};
    const RowCopiesFn<C> copy = copies_run(f, w, 2);
    RowCopies<C> rc{{sc, dc}, {ss, ds}, staged.buffers, 0, 0, 0, mm, w, PREFETCH_BAND_ROWS, mm};
    SynthesisRows<C> a{taps.even_lo, taps.even_hi, taps.odd_lo, taps.odd_hi, staged.buffers[0], wi,
                       staged.buffers[1], wi, 0, 1 - h, 0, 0, w, comps(b.x), op, 2 * mm, far_apart(op, sizeof(C))};
    for (std::int64_t t0 = 0; t0 < 2 * mm;) {
        // Output pairs start where the taps are even ones.
        const std::int64_t t1 = std::min(2 * mm, t0 == 0 ? g + (h + 1) % 2 : t0 + g);
        staged.to(per_first_row(h, t0), per_first_row(h, t1 - 1) + h, rc, copy);
        a.base = staged.base;
        a.t0 = t0;
        a.t1 = t1;
        run(a);
        t0 = t1;
    }
    if (stream) _mm_sfence();
}

// Form K with the table signature Fn, in each body: K::run<B> compiled for
// the body's instruction set, once (call<B> runs it from another form).
template <class K, class Fn>
struct FormEntry;
template <class K, class T, class... A>
struct FormEntry<K, void (*)(const ConvFilters<T>&, A...)> {
    static VORL_NOINLINE void base(const ConvFilters<T>& f, A... a) { K::template run<16>(f, a...); }
    VORL_AVX2_FN static VORL_NOINLINE void avx2(const ConvFilters<T>& f, A... a) { K::template run<32>(f, a...); }
    template <std::size_t B>
    static VORL_VEC_INLINE void call(const ConvFilters<T>& f, A... a) {
        if constexpr (B == 32) avx2(f, a...);
        else base(f, a...);
    }
};

// The non-periodic operations, each one body for its block and strided
// forms (the block form reads position-major rows, steps of `lanes`).
struct ForwardRun {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, const T* xa, std::ptrdiff_t x_step,
                                    const BlockBands<T>& b, const BlockRows& r, BoundaryCondition bc) {
        forward<B>(f, xa, x_step, b, r, bc);
    }
};
template <class T>
using ForwardRunFn = void (*)(const ConvFilters<T>&, const T*, std::ptrdiff_t, const BlockBands<T>&,
                              const BlockRows&, BoundaryCondition);
struct InverseRun {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, const T* s, std::ptrdiff_t s_step, const T* d,
                                    std::ptrdiff_t d_step, const BlockBands<T>& b, const BlockRows& r, T* stage) {
        inverse<B>(f, s, s_step, d, d_step, b, r, stage);
    }
};
template <class T>
using InverseRunFn = void (*)(const ConvFilters<T>&, const T*, std::ptrdiff_t, const T*, std::ptrdiff_t,
                              const BlockBands<T>&, const BlockRows&, T*);
struct AdjointForwardRun {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, const T* s, std::ptrdiff_t s_step, const T* d,
                                    std::ptrdiff_t d_step, const BlockBands<T>& b, const BlockRows& r,
                                    BoundaryCondition bc) {
        adjoint_forward<B>(f, s, s_step, d, d_step, b, r, bc);
    }
};
template <class T>
using AdjointForwardRunFn = void (*)(const ConvFilters<T>&, const T*, std::ptrdiff_t, const T*, std::ptrdiff_t,
                                     const BlockBands<T>&, const BlockRows&, BoundaryCondition);

// The forms with the signatures of the dispatch tables.
struct ForwardBlock {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, const BlockBands<T>& b, const BlockRows& r,
                                    BoundaryCondition bc) {
        FormEntry<ForwardRun, ForwardRunFn<T>>::template call<B>(f, nullptr, 0, b, r, bc);
    }
};
struct ForwardStrided {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, StridedBand<T> x, const BlockBands<T>& b,
                                    const BlockRows& r, BoundaryCondition bc) {
        FormEntry<ForwardRun, ForwardRunFn<T>>::template call<B>(f, x.first, x.step, b, r, bc);
    }
};
struct InverseBlock {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, const BlockBands<T>& b, const BlockRows& r,
                                    BoundaryCondition) {
        const auto step = static_cast<std::ptrdiff_t>(r.lanes);
        FormEntry<InverseRun, InverseRunFn<T>>::template call<B>(f, b.s, step, b.d, step, b, r, nullptr);
    }
};
struct InverseStrided {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, StridedBand<T> s, StridedBand<T> d,
                                    const BlockBands<T>& b, const BlockRows& r, BoundaryCondition, T* stage) {
        FormEntry<InverseRun, InverseRunFn<T>>::template call<B>(f, s.first, s.step, d.first, d.step, b, r, stage);
    }
};
struct AdjointForwardBlock {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, const BlockBands<T>& b, const BlockRows& r,
                                    BoundaryCondition bc) {
        const auto step = static_cast<std::ptrdiff_t>(r.lanes);
        FormEntry<AdjointForwardRun, AdjointForwardRunFn<T>>::template call<B>(f, b.s, step, b.d, step, b, r, bc);
    }
};
struct AdjointForwardStrided {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, StridedBand<T> s, StridedBand<T> d,
                                    const BlockBands<T>& b, const BlockRows& r, BoundaryCondition bc, T*) {
        FormEntry<AdjointForwardRun, AdjointForwardRunFn<T>>::template call<B>(f, s.first, s.step, d.first, d.step,
                                                                               b, r, bc);
    }
};
struct PerForwardBlock {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, const BlockBands<T>& b, const BlockRows& r,
                                    BoundaryCondition) {
        per_forward<B>(f, b, r);
    }
};
struct PerForwardStrided {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, StridedBand<T> x, const BlockBands<T>& b,
                                    const BlockRows& r, BoundaryCondition) {
        per_forward_staged<B>(f, x, b, r);
    }
};
struct PerInverseBlock {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, const BlockBands<T>& b, const BlockRows& r,
                                    BoundaryCondition) {
        per_inverse<B>(f, b, r);
    }
};
struct PerInverseStrided {
    template <std::size_t B, class T>
    static VORL_VEC_INLINE void run(const ConvFilters<T>& f, StridedBand<T> s, StridedBand<T> d,
                                    const BlockBands<T>& b, const BlockRows& r, BoundaryCondition, T* stage) {
        per_inverse_staged<B>(f, s, d, b, r, stage);
    }
};

}  // namespace vorl::dwt::block_detail
