// The loops of the block forms that do their arithmetic: runs of output rows
// of analysis and of synthesis across a block of adjacent lanes, compiled
// for each filter width N, component type C (a complex block is a block of
// twice as many real components), vector width B (16: the baseline; 32:
// AVX2+FMA; 64: AVX-512F, which the AVX2 body takes for rows of whole and
// half chunks where the processor has it) and store kind (S: streaming
// stores). Everything around them (edges, staging, the choice of a loop)
// is the block forms' (block.hpp), compiled once for all widths.
//
// A run reads its input rows any number of components apart, the rows of a
// position-major buffer and rows of a strided array alike, and its rows are
// any number of components wide: each output component is the one-lane
// kernel's sum for its lane (vectors.hpp), so a lane gets the same bits in
// any block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "boundarys.hpp"
#include "dwt/rows.hpp"
#include "lib.hpp"
#include "prefetch.hpp"
#include "simd.hpp"
#include "utils.hpp"

namespace vorl::dwt {

// Output rows [i0, i1) of analysis: output row i is the window sum of the N
// input rows from row 2i + first, input row j at rows + (j - base) step,
// with the taps lo and hi in window order (filter tap N-1 first); its
// approximation goes to s + i op, its detail to d + i op, w components of
// each.
template <class C>
struct AnalysisRows {
    const C* lo;
    const C* hi;
    const C* rows;
    std::ptrdiff_t step;
    std::int64_t first, base;
    std::uint64_t i0, i1;
    std::size_t w;
    C* s;
    C* d;
    std::int64_t op;
    // Prefetching. `far`: the output rows, `count` of them, are written with
    // ordinary stores far apart, and the rows PREFETCH_FAR_ROWS ahead are
    // prefetched. `in_place`: the input rows lie in an array read where they
    // lie, `source_rows` of them, and the two rows each output adds to the
    // window are prefetched 2 PREFETCH_BAND_ROWS rows ahead.
    std::int64_t count = 0;
    bool far = false;
    bool in_place = false;
    std::int64_t source_rows = 0;
};

// Output rows [t0, t1) of synthesis: output row t sums the N/2 terms of the
// band rows from (t + c) / 2 (rounded down) on, with the odd taps when t + c
// is odd, else the even ones; band row i of s at s + (i - base) ss, of d at
// d + (i - base) ds; output row t at x + t op, w components. A row of the
// even taps and the next one, of the odd taps, read the same band rows and
// are formed together.
template <class C>
struct SynthesisRows {
    const C* even_lo;
    const C* even_hi;
    const C* odd_lo;
    const C* odd_hi;
    const C* s;
    std::ptrdiff_t ss;
    const C* d;
    std::ptrdiff_t ds;
    std::int64_t base, c;
    std::int64_t t0, t1;
    std::size_t w;
    C* x;
    std::int64_t op;
    // Prefetching. `far`: the output rows, `count` of them, are written with
    // ordinary stores far apart (as for AnalysisRows). `band_rows`, when not
    // 0: the bands lie in arrays read where they lie, band_rows rows each,
    // and the rows band_ahead past those a row reads first are prefetched.
    std::int64_t count = 0;
    bool far = false;
    std::int64_t band_rows = 0, band_ahead = 0;
};

// Rows [i0, i1) of the signal (one array) or of both bands (two) copied into
// buffers, row i of array k from src[k] + r step[k] (r = i, or i wrapped with
// period `period` when that is not 0) to dst[k] + (i - base) w: the rows a
// block form stages a segment at a time. Each row's copy prefetches the row
// `ahead` rows on of the `count` rows of its array: a signal's as row_ahead
// takes it (past the last row, the next chunk's, which its first copies
// read), the bands' only within them.
template <class C>
struct RowCopies {
    std::array<const C*, 2> src;
    std::array<std::ptrdiff_t, 2> step;
    std::array<C*, 2> dst;
    std::int64_t i0, i1, base, period;
    std::size_t w;
    std::int64_t ahead, count;
};

template <class C>
using AnalysisRowsFn = void (*)(const AnalysisRows<C>&);
template <class C>
using SynthesisRowsFn = void (*)(const SynthesisRows<C>&);
template <class C>
using RowCopiesFn = void (*)(const RowCopies<C>&);

// The row widths the runs are compiled for: rows of a whole chunk of adjacent
// lanes (CHUNK_ROW components) and of half of one, the rows of the passes
// over large arrays, with the width as a constant (so that the loops along a
// row are laid out once and for all, rather than chosen for every row: a
// fifth of the time of a row of half a chunk of Bior4_4 on 64-byte vectors),
// and rows of any other width.
enum class RowWidth : unsigned char { Any, Chunk, HalfChunk };
inline constexpr std::size_t ROW_WIDTHS = 3;
// Components across the row of a whole chunk.
template <class C>
inline constexpr std::size_t CHUNK_ROW = CHUNK_BYTES / sizeof(C);
static_assert(CHUNK_ROW<float> == 64 && CHUNK_ROW<double> == 32, "a chunk's row is 256 bytes");
template <class C>
constexpr RowWidth row_width(std::size_t w) {
    return w == CHUNK_ROW<C> ? RowWidth::Chunk : w == CHUNK_ROW<C> / 2 ? RowWidth::HalfChunk : RowWidth::Any;
}

// The runs of one width, component type and vector width: [RowWidth][S],
// S with streaming stores or not.
template <class C>
struct RowKernels {
    std::array<std::array<AnalysisRowsFn<C>, 2>, ROW_WIDTHS> analysis{};
    std::array<std::array<SynthesisRowsFn<C>, 2>, ROW_WIDTHS> synthesis{};
    // [RowWidth][arrays - 1], the same for every filter width.
    std::array<std::array<RowCopiesFn<C>, 2>, ROW_WIDTHS> copies{};
};

namespace row_kernels_detail {

// The output row i of `count` rows `op` components apart from `first`, when
// written with ordinary stores far apart: the row PREFETCH_FAR_ROWS on
// (past the last, the next chunk's: row_ahead) is prefetched into the
// second-level cache, so that its stores find it there.
template <bool S, class C>
VORL_VEC_INLINE void prefetch_out(const C* first, std::int64_t i, std::int64_t count, std::int64_t op, std::size_t w,
                                  bool far) {
    if constexpr (!S)
        if (far) prefetch_lines<0, 2>(row_ahead(first + i * op, PREFETCH_FAR_ROWS, i, count, op, w), w);
}

// The width of the rows: W, or a.w when W is 0.
template <std::size_t W, class A>
VORL_VEC_INLINE auto width_of(const A& a) {
    if constexpr (W == 0) return a.w;
    else return std::integral_constant<std::size_t, W>{};
}

// The runs read their arguments into locals first: their streaming stores
// may write any memory as far as the compiler knows, which would have it
// load every argument of the struct again for every row.
template <std::size_t B, std::size_t N, std::size_t W, bool S, class C>
VORL_VEC_INLINE void analysis_rows(const AnalysisRows<C>& args) {
    const AnalysisRows<C> a = args;
    const auto w = width_of<W>(a);
    const std::ptrdiff_t step = a.step;
    const std::int64_t op = a.op;
    const C* row = a.rows + (2 * static_cast<std::int64_t>(a.i0) + a.first - a.base) * step;
    C* s = a.s;
    C* d = a.d;
    for (std::uint64_t i = a.i0; i < a.i1; ++i, row += 2 * step) {
        const std::int64_t at = static_cast<std::int64_t>(i) * op;
        prefetch_out<S>(s, static_cast<std::int64_t>(i), a.count, op, w, a.far);
        prefetch_out<S>(d, static_cast<std::int64_t>(i), a.count, op, w, a.far);
        if (a.in_place) {
            const std::int64_t j = 2 * static_cast<std::int64_t>(i) + a.first + static_cast<std::int64_t>(N) +
                                   2 * PREFETCH_BAND_ROWS;
            if (j < a.source_rows) prefetch_lines<0, 2>(a.rows + (j - a.base) * step, w);
            if (j + 1 < a.source_rows) prefetch_lines<0, 2>(a.rows + (j + 1 - a.base) * step, w);
        }
        rows::analysis_row<B, N, S>(a.lo, a.hi, row, step, w, s + at, d + at);
    }
}

// A row of the odd taps first where the run starts with one, then pairs of
// rows (even taps, odd taps) on the same band rows, then a last row of the
// even taps where one is left.
template <std::size_t B, std::size_t N, std::size_t W, bool S, class C>
VORL_VEC_INLINE void synthesis_rows(const SynthesisRows<C>& args) {
    const SynthesisRows<C> a = args;
    constexpr std::integral_constant<std::size_t, N / 2> h;
    const auto w = width_of<W>(a);
    const std::ptrdiff_t ss = a.ss, ds = a.ds;
    const std::int64_t op = a.op;
    std::int64_t t = a.t0, i = (t + a.c) >> 1;
    const C* si = a.s + (i - a.base) * ss;
    const C* di = a.d + (i - a.base) * ds;
    C* xt = a.x + t * op;
    auto prefetch = [&](std::int64_t t, std::int64_t i) __attribute__((always_inline)) {
        prefetch_out<S>(a.x, t, a.count, op, w, a.far);
        if (a.band_rows != 0 && i + a.band_ahead < a.band_rows) {
            prefetch_lines<0, 2>(a.s + (i + a.band_ahead - a.base) * ss, w);
            prefetch_lines<0, 2>(a.d + (i + a.band_ahead - a.base) * ds, w);
        }
    };
    if (t < a.t1 && ((t + a.c) & 1) != 0) {
        prefetch(t, i);
        rows::synthesis_row<B, S>(a.odd_lo, a.odd_hi, si, ss, di, ds, h, w, xt);
        ++t;
        ++i;
        si += ss;
        di += ds;
        xt += op;
    }
    for (; t + 1 < a.t1; t += 2, ++i, si += ss, di += ds, xt += 2 * op) {
        prefetch(t, i);
        prefetch_out<S>(a.x, t + 1, a.count, op, w, a.far);
        rows::synthesis_row_pair<B, S>(a.even_lo, a.even_hi, a.odd_lo, a.odd_hi, si, ss, di, ds, h, w, xt, xt + op);
    }
    if (t < a.t1) {
        prefetch(t, i);
        rows::synthesis_row<B, S>(a.even_lo, a.even_hi, si, ss, di, ds, h, w, xt);
    }
}

// The copies read their rows from memory one after another, which the
// vectors of the runs' width read with fewer loads in flight per line than
// narrower ones.
template <std::size_t B, std::size_t W, std::size_t Arrays, class C>
VORL_VEC_INLINE void row_copies(const RowCopies<C>& args) {
    const RowCopies<C> a = args;
    const auto w = width_of<W>(a);
    std::int64_t r = a.period != 0 ? boundary_detail::periodic_index(a.i0, a.period) : a.i0;
    C* to[Arrays];
    for (std::size_t k = 0; k < Arrays; ++k) to[k] = a.dst[k] + (a.i0 - a.base) * static_cast<std::ptrdiff_t>(w);
    for (std::int64_t i = a.i0; i < a.i1; ++i) {
        for (std::size_t k = 0; k < Arrays; ++k) {
            const C* row = a.src[k] + r * a.step[k];
            if constexpr (Arrays == 1) prefetch_lines<0, 2>(row_ahead(row, a.ahead, r, a.count, a.step[k], w), w);
            else if (r + a.ahead < a.count) prefetch_lines<0, 2>(row + a.ahead * a.step[k], w);
            rows::copy_row<B>(row, to[k], w);
            to[k] += static_cast<std::ptrdiff_t>(w);
        }
        if (++r == a.period) r = 0;
    }
}

template <std::size_t W, std::size_t Arrays, class C>
void row_copies_16(const RowCopies<C>& a) {
    row_copies<16, W, Arrays>(a);
}
template <std::size_t W, std::size_t Arrays, class C>
VORL_AVX2_FN void row_copies_32(const RowCopies<C>& a) {
    row_copies<32, W, Arrays>(a);
}
template <std::size_t W, std::size_t Arrays, class C>
VORL_AVX512_FN void row_copies_64(const RowCopies<C>& a) {
    row_copies<64, W, Arrays>(a);
}

template <std::size_t N, std::size_t W, bool S, class C>
void analysis_rows_16(const AnalysisRows<C>& a) {
    analysis_rows<16, N, W, S>(a);
}
template <std::size_t N, std::size_t W, bool S, class C>
VORL_AVX2_FN void analysis_rows_32(const AnalysisRows<C>& a) {
    analysis_rows<32, N, W, S>(a);
}
template <std::size_t N, std::size_t W, bool S, class C>
VORL_AVX512_FN void analysis_rows_64(const AnalysisRows<C>& a) {
    analysis_rows<64, N, W, S>(a);
}
template <std::size_t N, std::size_t W, bool S, class C>
void synthesis_rows_16(const SynthesisRows<C>& a) {
    synthesis_rows<16, N, W, S>(a);
}
template <std::size_t N, std::size_t W, bool S, class C>
VORL_AVX2_FN void synthesis_rows_32(const SynthesisRows<C>& a) {
    synthesis_rows<32, N, W, S>(a);
}
template <std::size_t N, std::size_t W, bool S, class C>
VORL_AVX512_FN void synthesis_rows_64(const SynthesisRows<C>& a) {
    synthesis_rows<64, N, W, S>(a);
}

// The runs of one vector width for the widths Ws (0: any), in RowWidth
// order, with ordinary and streaming stores.
template <std::size_t B, std::size_t N, class C, std::size_t... Ws>
constexpr RowKernels<C> runs_for() {
    auto analysis = [](auto w, auto s) -> AnalysisRowsFn<C> {
        if constexpr (B == 16) return &analysis_rows_16<N, w(), s(), C>;
        else if constexpr (B == 32) return &analysis_rows_32<N, w(), s(), C>;
        else return &analysis_rows_64<N, w(), s(), C>;
    };
    auto synthesis = [](auto w, auto s) -> SynthesisRowsFn<C> {
        if constexpr (B == 16) return &synthesis_rows_16<N, w(), s(), C>;
        else if constexpr (B == 32) return &synthesis_rows_32<N, w(), s(), C>;
        else return &synthesis_rows_64<N, w(), s(), C>;
    };
    auto copies = [](auto w) -> std::array<RowCopiesFn<C>, 2> {
        if constexpr (B == 16) return {&row_copies_16<w(), 1, C>, &row_copies_16<w(), 2, C>};
        else if constexpr (B == 32) return {&row_copies_32<w(), 1, C>, &row_copies_32<w(), 2, C>};
        else return {&row_copies_64<w(), 1, C>, &row_copies_64<w(), 2, C>};
    };
    using F = std::false_type;
    using T = std::true_type;
    return {{{{analysis(std::integral_constant<std::size_t, Ws>{}, F{}),
               analysis(std::integral_constant<std::size_t, Ws>{}, T{})}...}},
            {{{synthesis(std::integral_constant<std::size_t, Ws>{}, F{}),
               synthesis(std::integral_constant<std::size_t, Ws>{}, T{})}...}},
            {{copies(std::integral_constant<std::size_t, Ws>{})...}}};
}

}  // namespace row_kernels_detail

// The runs of width N, component type C and vector width B: the baseline's
// for rows of any width alone; AVX2's for whole and half chunks and any
// other width; AVX-512's, which the AVX2 body takes for whole and half
// chunks only, for those.
template <std::size_t B, std::size_t N, class C>
constexpr RowKernels<C> row_kernels() {
    using namespace row_kernels_detail;
    constexpr std::size_t chunk = CHUNK_ROW<C>, half = CHUNK_ROW<C> / 2;
    if constexpr (B == 16) return runs_for<16, N, C, 0, 0, 0>();
    else if constexpr (B == 32) return runs_for<32, N, C, 0, chunk, half>();
    else {
        RowKernels<C> k = runs_for<64, N, C, chunk, chunk, half>();
        k.analysis[static_cast<int>(RowWidth::Any)] = {};
        k.synthesis[static_cast<int>(RowWidth::Any)] = {};
        k.copies[static_cast<int>(RowWidth::Any)] = {};
        return k;
    }
}

}  // namespace vorl::dwt
