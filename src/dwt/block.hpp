// Block forms of the one-level convolution kernels: the same transforms on a
// block of `lanes` lanes of equal length at once, every band stored
// position-major (sample i of lane k at band[i * lanes + k], so row i holds
// sample i of every lane). The passes move whole rows of adjacent lanes of a
// strided axis into such buffers and back.
//
// Every output sample of every lane is the same sequential sum as in the
// one-lane kernel (kernels.hpp): the same products, added one at a time in the
// same order to a sum that starts at +0.0, each product and each sum rounded
// on its own; only, it is formed for a whole row of lanes at once. So a lane
// gets the same bits in a block as on its own.
//
// Edges are handled the way each kernel's one-lane form defines them:
//   analysis (dwt_forward, dwt_per_forward): the band x gets extension rows
//     in front of its first and behind its last sample, filled lane by lane
//     with the extension's samples (the value form of the boundary mode, or
//     the periodic wrap), so that every output is one uniform window sum. A
//     tap the one-lane form drops (Zero mode, ZeroExtension) reads a +0.0
//     row instead: its product is a zero, and adding a zero to a sum that
//     started at +0.0 leaves it unchanged to the bit (such a sum is never
//     -0.0, and x + (+-0) = x for every other x).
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
// The strided forms of the non-periodic operations (dwt_*_strided) read
// the rows of what they read where they lie instead, rows of an array any
// number of elements apart: synthesis all its band rows, analysis the rows
// of its interior windows (the rows near either end, which its edges and
// the extension read, are copied into a buffer as above first).
//
// The lanes forms (analysis_lanes, PerInverseLanes, AdjointForwardLanes)
// take several contiguous lanes instead: each lane's interior runs along the
// lane, as on its own, in whole vectors, and only the edges of all of them
// (with the interiors' last few outputs) are formed as rows, the same way.
//
// Two bodies, 16-byte vectors (the x86-64 baseline) and 32-byte vectors in
// functions compiled for AVX2, with the same arithmetic; the AVX2 body forms
// the kernels made wholly of rows with 64-byte vectors for whole and half
// chunks of lanes where the processor has them (wide_rows(), run_rows), the
// same sums, so the same bits. Complex samples are rows of their parts, which
// the real coefficients multiply alike.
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
#include "dwt/kernels.hpp"
#include "dwt/vec.hpp"
#include "simd.hpp"
#include "utils.hpp"

namespace vorl::dwt {

// Rows of padding before and after every block buffer: the widest filter.
inline constexpr std::size_t BLOCK_PAD = MAX_FILTER_WIDTH;

// Components in a row of a whole chunk of adjacent lanes (four cache lines,
// as the passes move them). The kernels compile rows of that width and of
// half of it (the narrow pieces of long lanes, and the halved pieces of small
// blocks) with the width as a constant, so that the N rows a result row reads
// are fixed offsets from one pointer (with a width known only at run time,
// the compiler keeps a pointer per row, more than there are registers for
// wide filters); other widths take it at run time, with the same arithmetic.
template <class C>
inline constexpr std::size_t CHUNK_ROW = 256 / sizeof(C);

// Bytes of samples across the lanes the lanes forms of contiguous lanes take
// at once (their edge rows): two cache lines.
inline constexpr std::size_t LANES_BYTES = 128;

// Rows a block form stages at a time when it copies rows of a strided array
// into its buffer as it goes (rows of w components): about 32 KiB of them,
// which stay in the first-level cache (48 KiB here) beside the rows the sums
// write. (Half of that made Daubechies4 synthesis along axis 0 of 4096x4096
// float32 a few percent slower.)
inline constexpr std::size_t STAGE_BYTES = 32768;
template <class C>
constexpr std::size_t stage_rows(std::size_t w) {
    const std::size_t rows = STAGE_BYTES / (std::max<std::size_t>(w, 1) * sizeof(C));
    return std::clamp<std::size_t>(rows, 2 * MAX_FILTER_WIDTH, 1024) & ~std::size_t{1};
}
// The buffer rows between the ends' copies of a block of n rows of `lanes`
// elements hold a segment of staged rows: those from 2 BLOCK_PAD on, up to
// 2 BLOCK_PAD before the end.
template <class T>
constexpr bool stage_fits(std::uint64_t n, std::size_t lanes) {
    return 4 * BLOCK_PAD + stage_rows<real_t<T>>(lanes * (sizeof(T) / sizeof(real_t<T>))) + MAX_FILTER_WIDTH <= n;
}
// Whether the passes have such rows staged rather than copied whole into the
// buffer first: when a whole copy would crowd the second-level cache.
inline constexpr std::size_t STAGE_MIN_BYTES = 256 * 1024;
template <class T>
constexpr bool stages_rows(std::uint64_t n, std::size_t lanes) {
    return stage_fits<T>(n, lanes) && n * lanes * sizeof(T) > STAGE_MIN_BYTES;
}

namespace block_detail {

using namespace kernel_detail;

template <class X, class C>
VORL_VEC_INLINE X load(const C* p) {
    X v;
    std::memcpy(&v, p, sizeof(X));
    return v;
}
template <class X, class C>
VORL_VEC_INLINE void store(C* p, X v) {
    std::memcpy(p, &v, sizeof(X));
}

// store(p, v), with streaming stores (16 bytes at a time, p 16-byte aligned)
// when Stream and v is a vector.
template <bool Stream, class X, class C>
VORL_VEC_INLINE void put(C* p, X v) {
    if constexpr (Stream && sizeof(X) % 16 == 0) {
        for (std::size_t o = 0; o < sizeof(X); o += 16) {
            __m128i part;
            std::memcpy(&part, reinterpret_cast<const unsigned char*>(&v) + o, 16);
            _mm_stream_si128(reinterpret_cast<__m128i*>(reinterpret_cast<unsigned char*>(p) + o), part);
        }
    } else {
        store(p, v);
    }
}

// Whether the `rows` result rows of a block, `pitch` elements apart from
// `first`, are written with streaming stores: every row whole cache lines,
// and the rows part of a destination too large to stay in the cache for the
// next pass: `large` (the pass's, written from other memory), or the rows
// spanning at least STREAM_SPAN bytes of it. The caller fences them
// afterwards.
template <class T>
bool stream_rows(const T* first, std::ptrdiff_t pitch, std::uint64_t rows, std::size_t lanes, bool large) {
    const auto pitch_bytes = static_cast<std::uint64_t>(pitch < 0 ? -pitch : pitch) * sizeof(T);
    return (lanes * sizeof(T)) % CACHE_LINE == 0 && reinterpret_cast<std::uintptr_t>(first) % CACHE_LINE == 0 &&
           pitch_bytes % CACHE_LINE == 0 && (large || spans_stream(rows, pitch, sizeof(T)));
}

// f.operator()<S>(w) for the rows of a block in the body of vector width B:
// S = stream (fenced after streaming), and the row width w as a constant
// when it is a whole chunk's (CHUNK_ROW<C>) or half of it, else the
// std::size_t itself. The 64-byte rows take those two widths alone
// (run_rows).
template <std::size_t B, class C, class F>
VORL_VEC_INLINE void with_rows(bool stream, std::size_t w, const F& f) {
    auto rows = [&](auto width) __attribute__((always_inline)) {
        if (stream) {
            f.template operator()<true>(width);
            _mm_sfence();
        } else {
            f.template operator()<false>(width);
        }
    };
    if constexpr (B == 64) {
        if (w == CHUNK_ROW<C>) rows(std::integral_constant<std::size_t, CHUNK_ROW<C>>{});
        else if (w == CHUNK_ROW<C> / 2) rows(std::integral_constant<std::size_t, CHUNK_ROW<C> / 2>{});
        else VORL_ABORT("64-byte rows of {} components, not a whole or half chunk's", w);
    } else {
        with_row_width<CHUNK_ROW<C>, CHUNK_ROW<C> / 2>(w, rows);
    }
}

// Result rows written with ordinary stores, `op` components apart: when they
// are far apart (far_apart(op, sizeof(C)), as the row moves judge it), the
// row PREFETCH_FAR_ROWS on from row i of the `count` rows from `first` (past
// the last, the next chunk's: row_ahead) is prefetched into the second-level
// cache, so that its stores find it there.
template <bool Stream, class C, class W>
VORL_VEC_INLINE void prefetch_ahead(const C* first, std::int64_t i, std::int64_t count, std::int64_t op, W w,
                                    bool far) {
    if constexpr (!Stream) {
        if (far) prefetch_lines<0, 2>(row_ahead(first + i * op, PREFETCH_FAR_ROWS, i, count, op, w), w);
    }
}

// f.operator()<X>(q) for the components q of a row of w components (a
// std::size_t or a std::integral_constant): X is a vector of B bytes over as
// many components as fill it, then C for the rest.
// The body is written once; each component sees the same operations in
// either form.
template <std::size_t B, class C, class W, class F>
VORL_VEC_INLINE void each(W w, const F& f) {
    using V = typename vec::VecOf<C, B>::type;
    constexpr std::size_t L = B / sizeof(C);
    std::size_t q = 0;
    for (; q + 4 * L <= w; q += 4 * L) {
        f.template operator()<V>(q);
        f.template operator()<V>(q + L);
        f.template operator()<V>(q + 2 * L);
        f.template operator()<V>(q + 3 * L);
    }
    for (; q + L <= w; q += L) f.template operator()<V>(q);
    for (; q < w; ++q) f.template operator()<C>(q);
}

// f.operator()<X, G>(q) for groups of G vectors X of B bytes from component q
// of a row of w components (G = 4, then 1), then f.operator()<C, 1>(q) for
// the rest: the form of `each` for bodies that gain from handling several
// vectors of a row at once (loading what they share once per group).
template <std::size_t B, class C, class W, class F>
VORL_VEC_INLINE void each_group(W w, const F& f) {
    using V = typename vec::VecOf<C, B>::type;
    constexpr std::size_t L = B / sizeof(C);
    std::size_t q = 0;
    for (; q + 4 * L <= w; q += 4 * L) f.template operator()<V, 4>(q);
    for (; q + L <= w; q += L) f.template operator()<V, 1>(q);
    for (; q < w; ++q) f.template operator()<C, 1>(q);
}

// The offset of row i of rows `step` components apart: a constant step
// (the row width of a position-major buffer) or an array's, which may be
// negative.
template <class I, class Step>
VORL_VEC_INLINE auto row_offset(I i, Step step) {
    if constexpr (std::is_integral_v<Step>) return static_cast<std::ptrdiff_t>(i) * step;
    else return i * step;
}

// One analysis output row pair from the N window rows starting at xr, `xs`
// components apart (w, a constant when w is, for position-major buffers):
//   s = (((+0 + c_lo[0] xr[0]) + c_lo[1] xr[1]) + ...) + c_lo[N-1] xr[N-1]
// with c_lo, c_hi the taps in window order (lo[N-1] first). Each window
// sample is loaded once for its two products: left to itself the compiler
// folds the load into both, and one-core passes of Bior4_4 along a strided
// axis then took 10-25% longer.
template <std::size_t B, std::size_t N, bool Stream, class C, class W, class XS>
VORL_VEC_INLINE void window_row(const C* c_lo, const C* c_hi, const C* xr, W w, C* s, C* d, XS xs) {
    each<B, C>(w, [&]<class X>(std::size_t q) __attribute__((always_inline)) {
        X as{}, ad{};
#pragma GCC unroll 22
        for (std::size_t t = 0; t < N; ++t) {
            X v = load<X>(xr + row_offset(t, xs) + q);
            vec::in_register(v);
            as = as + c_lo[t] * v;
            ad = ad + c_hi[t] * v;
        }
        put<Stream>(s + q, as);
        put<Stream>(d + q, ad);
    });
}
template <std::size_t B, std::size_t N, bool Stream, class C, class W>
VORL_VEC_INLINE void window_row(const C* c_lo, const C* c_hi, const C* xr, W w, C* s, C* d) {
    window_row<B, N, Stream>(c_lo, c_hi, xr, w, s, d, w);
}

// One synthesis output row from `count` band rows starting at s0 and d0,
// `ss` and `ds` components apart:
//   x = ((x0 + (a[0] s0[0] + b[0] d0[0])) + (a[1] s0[1] + b[1] d0[1])) + ...
// with x0 = +0.0, or the row's own values with Accumulate. Count is a
// std::size_t or a std::integral_constant.
template <std::size_t B, bool Accumulate, bool Stream, class C, class Count, class W, class SS, class DS>
VORL_VEC_INLINE void sum_row(const C* a, const C* b, const C* s0, const C* d0, Count count, W w, C* x, SS ss,
                             DS ds) {
    each<B, C>(w, [&]<class X>(std::size_t q) __attribute__((always_inline)) {
        X acc{};
        if constexpr (Accumulate) acc = load<X>(x + q);
        for (std::size_t r = 0; r < count; ++r)
            acc = acc + (a[r] * load<X>(s0 + row_offset(r, ss) + q) + b[r] * load<X>(d0 + row_offset(r, ds) + q));
        put<Stream>(x + q, acc);
    });
}

// Two synthesis output rows from the same `count` band rows: x0 with the
// taps a0, b0 and x1 with a1, b1, each the sum sum_row forms (from +0.0),
// every band vector loaded once for both rows.
template <std::size_t B, bool Stream, class C, class Count, class W, class SS, class DS>
VORL_VEC_INLINE void sum_row_pair(const C* a0, const C* b0, const C* a1, const C* b1, const C* s0, const C* d0,
                                  Count count, W w, C* x0, C* x1, SS ss, DS ds) {
    each<B, C>(w, [&]<class X>(std::size_t q) __attribute__((always_inline)) {
        X acc0{}, acc1{};
        for (std::size_t r = 0; r < count; ++r) {
            X vs = load<X>(s0 + row_offset(r, ss) + q), vd = load<X>(d0 + row_offset(r, ds) + q);
            vec::in_register(vs, vd);
            acc0 = acc0 + (a0[r] * vs + b0[r] * vd);
            acc1 = acc1 + (a1[r] * vs + b1[r] * vd);
        }
        put<Stream>(x0 + q, acc0);
        put<Stream>(x1 + q, acc1);
    });
}

// The same from band rows of position-major buffers (rows w apart).
template <std::size_t B, bool Accumulate, bool Stream, class C, class Count, class W>
VORL_VEC_INLINE void sum_row(const C* a, const C* b, const C* s0, const C* d0, Count count, W w, C* x) {
    sum_row<B, Accumulate, Stream>(a, b, s0, d0, count, w, x, w, w);
}

// f(ss, ds, apart) for band rows s_step and d_step elements of T apart:
// the block forms' position-major rows (steps of `lanes`) as the row width w
// itself (a constant when w is), apart = false; rows read where they lie as
// steps in components, apart = true.
template <class T, class W, class F>
VORL_VEC_INLINE void with_band_steps(std::ptrdiff_t s_step, std::ptrdiff_t d_step, std::size_t lanes, W w,
                                     const F& f) {
    constexpr auto K = static_cast<std::ptrdiff_t>(sizeof(T) / sizeof(real_t<T>));
    const auto L = static_cast<std::ptrdiff_t>(lanes);
    if (s_step == L && d_step == L) f(w, w, std::false_type{});
    else f(s_step * K, d_step * K, std::true_type{});
}

// Band rows a synthesis block form reads where they lie, in a strided array,
// are prefetched this many rows ahead of the rows it reads, into the
// second-level cache.
inline constexpr std::int64_t PREFETCH_BAND_ROWS = 16;

// Prefetches band row i of s and of d (rows ss and ds components apart, w
// components wide), for i below `rows`.
template <class C, class W>
VORL_VEC_INLINE void prefetch_band_rows(const C* sc, std::ptrdiff_t ss, const C* dc, std::ptrdiff_t ds,
                                        std::int64_t i, std::int64_t rows, W w) {
    if (i >= rows) return;
    prefetch_lines<0, 2>(sc + i * ss, w);
    prefetch_lines<0, 2>(dc + i * ds, w);
}

// Rows of a position-major band as components.
template <class T>
real_t<T>* comps(T* p) {
    return reinterpret_cast<real_t<T>*>(p);
}
template <class T>
const real_t<T>* comps(const T* p) {
    return reinterpret_cast<const real_t<T>*>(p);
}

// One lane of a position-major block band: its sample i is p[i * lanes].
template <class T>
struct LaneOfBlock {
    const T* p;
    std::ptrdiff_t lanes;
    const T& operator[](std::int64_t i) const { return p[i * lanes]; }
};

// The taps in the two orders the sums take them: window order (tap N-1 first)
// for analysis, and per output parity for synthesis (taps N-1, N-3, ... and
// N-2, N-4, ...).
template <class C, std::size_t N>
struct BlockTaps {
    C win_lo[N], win_hi[N];
    C odd_lo[N / 2], odd_hi[N / 2], even_lo[N / 2], even_hi[N / 2];

    BlockTaps(const std::array<double, N>& lowpass, const std::array<double, N>& highpass) {
        const Taps<C, N> f = load_taps<C>(lowpass, highpass);
        for (std::size_t t = 0; t < N; ++t) {
            win_lo[t] = f.lo[N - 1 - t];
            win_hi[t] = f.hi[N - 1 - t];
        }
        for (std::size_t r = 0; r < N / 2; ++r) {
            odd_lo[r] = f.lo[N - 1 - 2 * r];
            odd_hi[r] = f.hi[N - 1 - 2 * r];
            even_lo[r] = f.lo[N - 2 - 2 * r];
            even_hi[r] = f.hi[N - 2 - 2 * r];
        }
    }
};

// The `count` output rows of a synthesis block, row t at xc + t op: each the
// N/2-term sum of sum_row with the odd taps when odd(t), else the even ones,
// from the band rows band_rows(t) returns (the s and d rows of its first
// term; ss and ds components apart). A row of the even taps and the next
// one, of the odd taps, start at the same band rows: such pairs are formed
// together (sum_row_pair). ahead(t) runs before row t is formed, band_rows
// once for each single row or pair.
template <std::size_t B, bool S, std::size_t N, class C, class W, class SS, class DS, class Odd, class BandRows,
          class Ahead>
VORL_VEC_INLINE void synthesis_rows(const BlockTaps<C, N>& f, std::int64_t count, const Odd& odd,
                                    const BandRows& band_rows, const Ahead& ahead, W w, SS ss, DS ds, C* xc,
                                    std::int64_t op) {
    constexpr std::integral_constant<std::size_t, N / 2> h;
    for (std::int64_t t = 0; t < count;) {
        ahead(t);
        const auto [si, di] = band_rows(t);
        const bool odd_taps = odd(t);
        C* xt = xc + t * op;
        if (!odd_taps && t + 1 < count) {
            ahead(t + 1);
            sum_row_pair<B, S>(f.even_lo, f.even_hi, f.odd_lo, f.odd_hi, si, di, h, w, xt, xt + op, ss, ds);
            t += 2;
        } else {
            sum_row<B, false, S>(odd_taps ? f.odd_lo : f.even_lo, odd_taps ? f.odd_hi : f.even_hi, si, di, h, w, xt,
                                 ss, ds);
            ++t;
        }
    }
}

inline void check_pad(std::int64_t before, std::int64_t after) {
    if (before > static_cast<std::int64_t>(BLOCK_PAD) || after > static_cast<std::int64_t>(BLOCK_PAD))
        VORL_ABORT("block padding of {} and {} rows exceeds {}", before, after, BLOCK_PAD);
}

// Row j of `band` (rows of `lanes` elements) := row src.
template <class T>
void copy_row(T* band, std::int64_t j, std::int64_t src, std::size_t lanes) {
    std::memcpy(static_cast<void*>(band + j * static_cast<std::int64_t>(lanes)),
                static_cast<const void*>(band + src * static_cast<std::int64_t>(lanes)), lanes * sizeof(T));
}

// Periodic synthesis: output t sums the N/2 taps of the parity of t + N/2 - 1,
// tap N - 1 first when that is odd (else tap N - 2), from band row
// per_first_row<N>(t) on.
template <std::size_t N>
constexpr bool per_odd_taps(std::int64_t t) {
    return (t + static_cast<std::int64_t>(N / 2) - 1) % 2 == 1;
}
template <std::size_t N>
constexpr std::int64_t per_first_row(std::int64_t t) {
    const auto first_tap = static_cast<std::int64_t>(per_odd_taps<N>(t) ? N - 1 : N - 2);
    return (t + static_cast<std::int64_t>(N / 2) - 1 - first_tap) / 2;  // exact
}

// Rows [j0, j1) of the lanes src[0 .. L), each of `inside` samples, into the
// position-major buffer `rows` of at most `capacity` rows (row j at
// rows + (j - j0) L). The rows inside the lanes are moved from them; any
// other row j is filled by outside(row, j, from), where from(row, i, negate)
// makes it sample i of every lane, negated or not: a move of a row already
// in the buffer, else a read from the lanes.
template <std::size_t B, class T, class Outside>
VORL_VEC_INLINE void lanes_to_rows(const T* const* src, std::int64_t L, std::int64_t inside, std::int64_t j0,
                                   std::int64_t j1, T* rows, std::size_t capacity, const Outside& outside) {
    if (j1 - j0 > static_cast<std::int64_t>(capacity))
        VORL_ABORT("edge block of {} rows exceeds {}", j1 - j0, capacity);
    const std::int64_t in0 = std::max<std::int64_t>(j0, 0), in1 = std::min(j1, inside);
    lanes_detail::by_tiles<B, sizeof(T)>(
        L, in0, in1,
        [&]<std::size_t W>(std::int64_t k, std::int64_t j) __attribute__((always_inline)) {
            auto lane = [&](std::size_t t) __attribute__((always_inline)) {
                return src[k + static_cast<std::int64_t>(t)] + j;
            };
            auto row = [&](std::size_t t) __attribute__((always_inline)) {
                return rows + (j - j0 + static_cast<std::int64_t>(t)) * L + k;
            };
            lanes_detail::Tile<sizeof(T), W>::move(lane, row);
        },
        [&](std::int64_t k, std::int64_t j) __attribute__((always_inline)) { rows[(j - j0) * L + k] = src[k][j]; });
    auto from = [&](T* row, std::int64_t i, bool negate) {
        if (i >= in0 && i < in1) {
            const T* r = rows + (i - j0) * L;
            if (negate) for (std::int64_t k = 0; k < L; ++k) row[k] = -r[k];
            else std::copy(r, r + L, row);
        } else {
            for (std::int64_t k = 0; k < L; ++k) row[k] = negate ? -src[k][i] : src[k][i];
        }
    };
    for (std::int64_t j = j0; j < j1; ++j)
        if (j < 0 || j >= inside) outside(rows + (j - j0) * L, j, from);
}

// f(i0, i1) for the pieces [i0, i1) of [lo, hi), in order, each at most
// `most` long: the lanes forms' outputs formed as rows, as many at a time as
// their row buffers hold.
template <class I, class F>
VORL_VEC_INLINE void in_pieces(I lo, I hi, I most, const F& f) {
    for (I i = lo; i < hi; i += most) f(i, std::min(hi, i + most));
}

// Rows [0, count) of the position-major buffer `rows` into samples
// [at, at + count) of the lanes dst[0 .. L).
template <std::size_t B, class T>
VORL_VEC_INLINE void rows_to_lanes(const T* rows, std::int64_t count, T* const* dst, std::int64_t L,
                                   std::int64_t at) {
    lanes_detail::by_tiles<B, sizeof(T)>(
        L, 0, count,
        [&]<std::size_t W>(std::int64_t k, std::int64_t e) __attribute__((always_inline)) {
            auto row = [&](std::size_t t) __attribute__((always_inline)) {
                return rows + (e + static_cast<std::int64_t>(t)) * L + k;
            };
            auto lane = [&](std::size_t t) __attribute__((always_inline)) {
                return dst[k + static_cast<std::int64_t>(t)] + at + e;
            };
            lanes_detail::Tile<sizeof(T), W>::move(row, lane);
        },
        [&](std::int64_t k, std::int64_t e) __attribute__((always_inline)) { dst[k][at + e] = rows[e * L + k]; });
}

// The extension rows of a block of non-periodic analysis (dwt_forward):
// rows [p + 1 - N, 0) and [n, last] of the position-major buffer x, and,
// when xa is set, the rows within 2 BLOCK_PAD of either end of the signal
// copied from rows of a strided array x_step elements apart first. This is
// the only part of the block form that depends on the extension; kept
// apart, the row loops (Forward) are compiled once for all extensions.
template <std::size_t N, class T, class Ext>
void forward_extension(T* x, const T* xa, std::ptrdiff_t x_step, std::uint64_t n, std::uint64_t m,
                       std::size_t lanes, const Ext& ext) {
    constexpr std::int64_t p = (N / 2) % 2;
    const auto nn = static_cast<std::int64_t>(n);
    const auto L = static_cast<std::int64_t>(lanes);
    const std::int64_t first = p + 1 - static_cast<std::int64_t>(N);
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
        if constexpr (!std::is_same_v<Ext, ZeroExtension>)
            if (n != 0) src = extension_source(ext, nn, j);
        for (std::int64_t k = 0; k < L; ++k) {
            T v{};
            if constexpr (!std::is_same_v<Ext, ZeroExtension>)
                if (!extended_sample(ext, LaneOfBlock<T>{x + k, L}, n, j, src, v)) v = T{};
            x[j * L + k] = v;
        }
    }
}

// w components from `from` to `to`, in vectors of the body's width.
template <std::size_t B, class C, class W>
VORL_VEC_INLINE void copy_comps(const C* from, C* to, W w) {
    each<B, C>(w, [&]<class X>(std::size_t q) __attribute__((always_inline)) { store<X>(to + q, load<X>(from + q)); });
}

// Rows of one or more strided arrays staged a segment at a time: the buffers
// hold rows [base, base + count) of each, rows of w components. to(lo, hi,
// fill) makes them rows [lo, hi), lo and hi never falling: the rows from lo
// on already held move to the front, and fill(i, at) copies each other row i
// into buffer row `at`.
template <std::size_t Arrays, class C>
struct StagedRows {
    std::array<C*, Arrays> buffers;
    std::int64_t w;
    std::int64_t base;
    std::int64_t count = 0;

    template <class F>
    VORL_VEC_INLINE void to(std::int64_t lo, std::int64_t hi, const F& fill) {
        if (lo > base) {
            count = std::max<std::int64_t>(0, count - (lo - base));
            for (C* b : buffers)
                std::memmove(static_cast<void*>(b), static_cast<const void*>(b + (lo - base) * w),
                             static_cast<std::size_t>(count * w) * sizeof(C));
            base = lo;
        }
        for (std::int64_t i = base + count; i < hi; ++i) fill(i, i - base);
        count = hi - base;
    }
    // Where row i of array a is.
    const C* row(std::size_t a, std::int64_t i) const { return buffers[a] + (i - base) * w; }
};

// Non-periodic analysis (dwt_forward) from the extended position-major
// buffer x (forward_extension); or, when xa is set, rows of a strided array
// x_step elements apart read where they lie: the windows of the interior
// outputs (interior_span) read them there, and only the rows within
// 2 BLOCK_PAD of either end, which the edge windows and the extension read,
// from x.
struct Forward {
    template <std::size_t B, std::size_t N, class T>
    static VORL_VEC_INLINE void run(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                    const T* x, const T* xa, std::ptrdiff_t x_step, std::uint64_t n, T* s, T* d,
                                    std::uint64_t m, std::size_t lanes, std::ptrdiff_t pitch, bool large) {
        using C = real_t<T>;
        const BlockTaps<C, N> f(lowpass, highpass);
        constexpr std::int64_t p = (N / 2) % 2;
        const auto nn = static_cast<std::int64_t>(n);
        const std::int64_t first = p + 1 - static_cast<std::int64_t>(N);
        const std::size_t w = lanes * (sizeof(T) / sizeof(C));
        const C* xc = comps(x);
        C* sc = comps(s);
        C* dc = comps(d);
        const std::int64_t op = pitch * static_cast<std::int64_t>(sizeof(T) / sizeof(C));
        const bool stream = stream_rows(s, pitch, m, lanes, large) && stream_rows(d, pitch, m, lanes, large);
        const bool far = far_apart(op, sizeof(C));
        with_rows<B, C>(stream, w, [&]<bool S>(auto w) __attribute__((always_inline)) {
            const C* ac = comps(xa);
            const std::ptrdiff_t xs = x_step * static_cast<std::ptrdiff_t>(sizeof(T) / sizeof(C));
            auto prefetch_row = [&](std::int64_t j) __attribute__((always_inline)) {
                if (j < nn) prefetch_lines<0, 2>(ac + j * xs, w);
            };
            // Outputs [i0, i1) from signal rows `step` components apart from
            // `rows`: the buffer's (w), or the array's (apart), each output's
            // two new rows PREFETCH_BAND_ROWS outputs ahead prefetched.
            // Row j of `rows` is signal row j + base.
            auto outputs = [&](std::uint64_t i0, std::uint64_t i1, const C* rows, auto step, auto apart,
                               std::int64_t base = 0) __attribute__((always_inline)) {
                for (std::uint64_t i = i0; i < i1; ++i) {
                    const std::int64_t j0 = 2 * static_cast<std::int64_t>(i) + first;
                    const std::int64_t at = static_cast<std::int64_t>(i) * op;
                    prefetch_ahead<S>(sc, i, m, op, w, far);
                    prefetch_ahead<S>(dc, i, m, op, w, far);
                    if constexpr (apart) {
                        prefetch_row(j0 + static_cast<std::int64_t>(N) + 2 * PREFETCH_BAND_ROWS);
                        prefetch_row(j0 + static_cast<std::int64_t>(N) + 2 * PREFETCH_BAND_ROWS + 1);
                    }
                    window_row<B, N, S>(f.win_lo, f.win_hi, rows + (j0 - base) * static_cast<std::int64_t>(step), w,
                                        sc + at, dc + at, step);
                }
            };
            if (xa == nullptr) {
                outputs(0, m, xc, w, std::false_type{});
                return;
            }
            // The interior's windows from the array, the edges' from the buffer.
            const BandSpan span = interior_span(N, n);
            const std::uint64_t left = std::min(span.left, m), right = std::min(std::max(span.right, left), m);
            outputs(0, left, xc, w, std::false_type{});
            const std::int64_t ahead = 2 * static_cast<std::int64_t>(left) + first + static_cast<std::int64_t>(N);
            for (std::int64_t j = ahead; j < ahead + 2 * PREFETCH_BAND_ROWS; ++j) prefetch_row(j);
            // Rows that fall into few of the first-level cache's sets evict
            // each other when the windows read them in place: they are
            // copied a segment at a time into buffer rows between the ends'
            // copies instead, `g` outputs a segment (2g + N - 2 rows, the
            // last N - 2 of which the next segment reads again: moved to the
            // front). The windows' sums are the same.
            if (rows_spread_over_sets(xs, sizeof(C)) || !stage_fits<T>(n, lanes)) {
                outputs(left, right, ac, xs, std::true_type{});
            } else {
                const auto g = static_cast<std::int64_t>(stage_rows<C>(w) / 2);
                // The caller's row buffer, from row 2 BLOCK_PAD on.
                C* seg = const_cast<C*>(xc) + 2 * static_cast<std::int64_t>(BLOCK_PAD * w);
                const auto wi = static_cast<std::int64_t>(w);
                StagedRows<1, C> staged{{seg}, wi, 2 * static_cast<std::int64_t>(left) + first};
                // The rows the outputs below i read end below rows_to(i)
                // (output k reads rows [2k + first, 2k + first + N)).
                const auto rows_to = [&](std::uint64_t i) {
                    return 2 * static_cast<std::int64_t>(i - 1) + first + static_cast<std::int64_t>(N);
                };
                const std::int64_t end = rows_to(right);
                for (std::uint64_t i = left; i < right; i += static_cast<std::uint64_t>(g)) {
                    const std::uint64_t i1 = std::min(right, i + static_cast<std::uint64_t>(g));
                    staged.to(2 * static_cast<std::int64_t>(i) + first, rows_to(i1),
                              [&](std::int64_t j, std::int64_t at) __attribute__((always_inline)) {
                                  // Past the staged rows, the next chunk's first
                                  // rows, which its extension copies first.
                                  prefetch_lines<0, 2>(row_ahead(ac + j * xs, PREFETCH_FAR_ROWS, j, end, xs, w), w);
                                  copy_comps<B, C>(ac + j * xs, seg + at * wi, w);
                              });
                    outputs(i, i1, seg, w, std::false_type{}, staged.base);
                }
            }
            outputs(right, m, xc, w, std::false_type{});
        });
    }
};

// The body of vector width B. The lanes forms call the one-lane kernels' runs
// of that body, compiled once for every filter width and element type.
template <std::size_t B>
inline constexpr Body vec_body = B == 32 ? Body::Avx2 : Body::Portable;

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
template <std::size_t B, std::size_t N, class T, class Outside>
VORL_VEC_INLINE void analysis_lanes(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                    const T* const* x, T* const* s, T* const* d, std::size_t lanes, std::uint64_t n,
                                    std::uint64_t m, std::int64_t first, std::size_t left, std::size_t right,
                                    std::int64_t inside, const Outside& outside, const std::array<T*, 3>& rows) {
    using C = real_t<T>;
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
    const Taps<C, N> taps = load_taps<C>(lowpass, highpass);
    const std::ptrdiff_t w_at = 2 * static_cast<std::int64_t>(left) + first;
    if (split_ahead) {
        vec::analysis_lanes_body<vec_body<B>, N>(taps.lo, taps.hi, x, w_at, s, d, left, lanes, tail - left, n, m);
    } else {
        for (std::size_t k = 0; k < lanes; ++k) {
            prefetch_whole_lanes_ahead(k, lanes, n, x);
            if (k + 1 < lanes) {
                if (prefetches_lane(m, sizeof(T))) {
                    prefetch_lines<1, 3>(s[k + 1], m);
                    prefetch_lines<1, 3>(d[k + 1], m);
                }
            }
            if (tail > left)
                vec::analysis_body<vec_body<B>, N>(taps.lo, taps.hi, x[k] + w_at, s[k] + left, d[k] + left,
                                                   tail - left);
        }
    }

    // Outputs [i0, i1) as rows, at most `most` at a time (the rows their
    // windows read fill a buffer): their window rows into rows[0] or rows[1],
    // the sums into rows[2] (approximations, then details), and those into
    // the bands.
    const BlockTaps<C, N> f(lowpass, highpass);
    const std::size_t w = lanes * (sizeof(T) / sizeof(C));
    constexpr auto span = static_cast<std::int64_t>(N) - 2;  // rows an output's window adds past the last
    constexpr std::size_t most = (2 * MAX_FILTER_WIDTH - span) / 2;
    std::size_t turn = 0;
    auto as_rows = [&](std::size_t i0, std::size_t i1) __attribute__((always_inline)) {
        const std::size_t count = i1 - i0;
        const auto at = static_cast<std::int64_t>(i0), outputs = static_cast<std::int64_t>(count);
        const std::int64_t j0 = 2 * at + first;
        T* band = rows[turn++ % 2];
        lanes_to_rows<B>(x, L, inside, j0, j0 + 2 * outputs + span, band, 2 * MAX_FILTER_WIDTH, outside);
        C* sc = comps(rows[2]);
        C* dc = sc + count * w;
        for (std::size_t e = 0; e < count; ++e)
            window_row<B, N, false>(f.win_lo, f.win_hi, comps(band) + 2 * e * w, w, sc + e * w, dc + e * w);
        rows_to_lanes<B>(rows[2], outputs, s, L, at);
        rows_to_lanes<B>(rows[2] + count * lanes, outputs, d, L, at);
    };
    in_pieces<std::size_t>(0, left, most, as_rows);
    in_pieces<std::size_t>(tail, m, most, as_rows);
}

// Non-periodic analysis (dwt_forward) of lanes of n >= 1 samples, bands of m:
// rows outside a lane are the extension's, whose sources all the lanes share.
struct ForwardLanes {
    template <std::size_t B, std::size_t N, class T, class Ext>
    static VORL_VEC_INLINE void run(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                    const T* const* x, T* const* s, T* const* d, std::size_t lanes, std::uint64_t n,
                                    std::uint64_t m, const Ext& ext, const std::array<T*, 3>& rows) {
        constexpr std::int64_t p = (N / 2) % 2;
        const auto nn = static_cast<std::int64_t>(n);
        const auto [left, right] = interior_span(N, n);
        const EdgeSources* sources = nullptr;
        if constexpr (!std::is_same_v<Ext, ZeroExtension>) sources = &edge_sources(N, n, ext);
        auto outside = [&](T* row, std::int64_t j, const auto& from) __attribute__((always_inline)) {
            ExtensionSource src{ExtensionSource::Drop, 0};
            if (sources != nullptr)
                src = j < 0 ? sources->left[static_cast<std::size_t>(-1 - j)]
                            : sources->right[static_cast<std::size_t>(j - nn)];
            switch (src.kind) {
                case ExtensionSource::Drop:
                    std::fill(row, row + lanes, T{});
                    break;
                case ExtensionSource::Copy:
                case ExtensionSource::Negate:
                    from(row, src.index, src.kind == ExtensionSource::Negate);
                    break;
                case ExtensionSource::Computed:
                    if constexpr (!std::is_same_v<Ext, ZeroExtension>)
                        for (std::size_t k = 0; k < lanes; ++k)
                            if (!extended_sample(ext, x[k], n, j, src, row[k])) row[k] = T{};
                    break;
            }
        };
        analysis_lanes<B, N>(lowpass, highpass, x, s, d, lanes, n, m, p + 1 - static_cast<std::int64_t>(N), left,
                             right, nn, outside, rows);
    }
};

// Periodic analysis (dwt_per_forward) of lanes of n >= 1 samples: an odd
// lane's last sample goes to the end of its approximation band, the rest
// wraps with period 2 m.
struct PerForwardLanes {
    template <std::size_t B, std::size_t N, class T>
    static VORL_VEC_INLINE void run(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                    const T* const* x, T* const* s, T* const* d, std::size_t lanes, std::uint64_t n,
                                    const std::array<T*, 3>& rows) {
        const std::uint64_t m = n / 2;
        if (n % 2 == 1)
            for (std::size_t k = 0; k < lanes; ++k) s[k][m] = x[k][n - 1];
        if (m == 0) return;
        constexpr std::size_t e = N / 4;
        const std::size_t left = std::min<std::size_t>(m, e);
        const std::size_t right = std::max<std::size_t>(left, m > e ? m - e : 0);
        const auto period = static_cast<std::int64_t>(2 * m);
        auto outside = [&](T* row, std::int64_t j, const auto& from) __attribute__((always_inline)) {
            from(row, boundary_detail::periodic_index(j, period), false);
        };
        analysis_lanes<B, N>(lowpass, highpass, x, s, d, lanes, n, m, 1 - static_cast<std::int64_t>(N / 2), left,
                             right, period, outside, rows);
    }
};

// Periodic synthesis (dwt_per_inverse) of `lanes` contiguous lanes of n >= 1
// samples at once, lane k at x[k] and its bands at s[k] and d[k] (ceil(n/2)
// and m = floor(n/2) samples): each lane's interior by its vector run along
// the lane, as on its own, in whole vectors, and the edge outputs of all the
// lanes and the interiors' last few as rows (see analysis_lanes), from
// position-major band rows that wrap with period m. The lanes are at most
// LANES_BYTES of samples wide.
struct PerInverseLanes {
    template <std::size_t B, std::size_t N, class T>
    static VORL_VEC_INLINE void run(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                    const T* const* s, const T* const* d, T* const* x, std::size_t lanes,
                                    std::uint64_t n) {
        using C = real_t<T>;
        constexpr std::size_t ROW = LANES_BYTES / sizeof(T);
        if (lanes > ROW) VORL_ABORT("{} lanes exceed a chunk of {}", lanes, ROW);
        const std::uint64_t m = n / 2;
        if (n % 2 == 1)
            for (std::size_t k = 0; k < lanes; ++k) x[k][n - 1] = s[k][m];
        if (m == 0) return;
        constexpr std::int64_t h = N / 2, q = h - 1;
        const auto mm = static_cast<std::int64_t>(m);
        // Outputs [t_lo, tail) are the interiors' output pairs, formed along
        // the lanes when they make at least a vector (the run ends on a
        // vector overlapping the one before); the edges [0, t_lo) and
        // [tail, 2 m) are formed as rows.
        constexpr std::int64_t P = vec::Pack<T, B>::P;
        const std::int64_t t_lo = std::min(q, 2 * mm);
        const std::int64_t inner = mm >= h ? mm - h + 1 : 0;
        const std::int64_t pairs = inner >= P ? inner : 0;
        const std::int64_t tail = t_lo + 2 * pairs;

        // The interiors first, lane by lane, each prefetching the bands of the
        // lanes ahead (prefetch_lanes_ahead); then the edges, whose band
        // samples are in the cache by then.
        const Taps<C, N> taps = load_taps<C>(lowpass, highpass);
        for (std::size_t k = 0; k < lanes; ++k) {
            prefetch_whole_lanes_ahead(k, lanes, m, s, d);
            if (pairs > 0)
                vec::synthesis_body<vec_body<B>, N>(taps.lo, taps.hi, s[k], d[k], x[k] + q,
                                                    static_cast<std::size_t>(pairs));
        }

        const BlockTaps<C, N> f(lowpass, highpass);
        constexpr std::size_t MAX_ROWS = MAX_FILTER_WIDTH;
        vec::RowBuffer<T, MAX_ROWS * ROW> band_buffers[2], out_buffer;
        T* const band_rows[2] = {band_buffers[0].get(), band_buffers[1].get()};
        T* const out = out_buffer.get();
        const auto L = static_cast<std::int64_t>(lanes);
        const std::size_t w = lanes * (sizeof(T) / sizeof(C));
        constexpr std::integral_constant<std::size_t, N / 2> hc;
        auto wrap = [&](T* row, std::int64_t i, const auto& from) __attribute__((always_inline)) {
            from(row, boundary_detail::periodic_index(i, mm), false);
        };
        // Outputs [t0, t1) of at most `most` (t1 - t0 outputs read at most
        // (t1 - t0)/2 + h band rows): band rows [i_a, i_b) of both bands, then
        // the sums, then the outputs into the lanes.
        constexpr auto most = static_cast<std::int64_t>(std::min(MAX_ROWS, 2 * (MAX_ROWS - N / 2)));
        auto edge = [&](std::int64_t t0, std::int64_t t1) __attribute__((always_inline)) {
            const std::int64_t i_a = per_first_row<N>(t0), i_b = per_first_row<N>(t1 - 1) + h;
            lanes_to_rows<B>(s, L, mm, i_a, i_b, band_rows[0], MAX_ROWS, wrap);
            lanes_to_rows<B>(d, L, mm, i_a, i_b, band_rows[1], MAX_ROWS, wrap);
            const C* sc = comps(band_rows[0]);
            const C* dc = comps(band_rows[1]);
            C* oc = comps(out);
            for (std::int64_t t = t0; t < t1; ++t) {
                const std::int64_t r = per_first_row<N>(t) - i_a;
                const bool odd_taps = per_odd_taps<N>(t);
                sum_row<B, false, false>(odd_taps ? f.odd_lo : f.even_lo, odd_taps ? f.odd_hi : f.even_hi,
                                         sc + r * static_cast<std::int64_t>(w), dc + r * static_cast<std::int64_t>(w),
                                         hc, w, oc + (t - t0) * static_cast<std::int64_t>(w));
            }
            rows_to_lanes<B>(out, t1 - t0, x, L, t0);
        };
        in_pieces<std::int64_t>(0, t_lo, most, edge);
        in_pieces<std::int64_t>(tail, 2 * mm, most, edge);
    }
};

// Non-periodic synthesis (dwt_inverse): x[j] sums N/2 terms from band index
// (j + 1 - p)/2 on, starting at tap N - 1 when j + p is even, else N - 2.
// The bands' rows are s_step and d_step elements apart: `lanes` for
// position-major buffers, else rows of strided arrays read where they lie
// (the rows ahead prefetched).
struct Inverse {
    template <std::size_t B, std::size_t N, class T>
    static VORL_VEC_INLINE void run(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                    const T* s, std::ptrdiff_t s_step, std::uint64_t ns, const T* d,
                                    std::ptrdiff_t d_step, T* x, std::uint64_t n, std::size_t lanes,
                                    std::ptrdiff_t pitch, bool large, T* stage) {
        using C = real_t<T>;
        const BlockTaps<C, N> f(lowpass, highpass);
        constexpr std::int64_t p = (N / 2) % 2;
        constexpr auto h = static_cast<std::int64_t>(N / 2);
        const std::size_t w = lanes * (sizeof(T) / sizeof(C));
        const C* sc = comps(s);
        const C* dc = comps(d);
        C* xc = comps(x);
        const std::int64_t op = pitch * static_cast<std::int64_t>(sizeof(T) / sizeof(C));
        const bool far = far_apart(op, sizeof(C));
        const auto rows = static_cast<std::int64_t>(ns), nx = static_cast<std::int64_t>(n);
        with_rows<B, C>(stream_rows(x, pitch, n, lanes, large), w, [&]<bool S>(auto w) __attribute__((always_inline)) {
            // Rows [j0, j1), band row i at s0 + (i - base) ss and d0 + (i - base) ds.
            auto rows_of = [&](std::int64_t j0, std::int64_t j1, const C* s0, auto ss, const C* d0, auto ds, auto apart,
                               std::int64_t base) __attribute__((always_inline)) {
                const auto band_rows = [&](std::int64_t t) __attribute__((always_inline)) {
                    const std::int64_t i0 = (t + j0 + 1 - p) / 2;
                    if constexpr (apart) prefetch_band_rows(s0, ss, d0, ds, i0 + PREFETCH_BAND_ROWS, rows, w);
                    return std::pair{s0 + row_offset(i0 - base, ss), d0 + row_offset(i0 - base, ds)};
                };
                synthesis_rows<B, S>(
                    f, j1 - j0, [&](std::int64_t t) __attribute__((always_inline)) { return (t + j0 + p) % 2 == 0; },
                    band_rows,
                    [&](std::int64_t t) __attribute__((always_inline)) {
                        prefetch_ahead<S>(xc, t + j0, nx, op, w, far);
                    },
                    w, ss, ds, xc + j0 * op, op);
            };
            auto run_rows = [&](auto ss, auto ds, auto apart) __attribute__((always_inline)) {
                if constexpr (apart)
                    for (std::int64_t i = 0; i < PREFETCH_BAND_ROWS; ++i)
                        prefetch_band_rows(sc, ss, dc, ds, i, rows, w);
                if constexpr (apart) {
                    if (stage != nullptr && !(rows_spread_over_sets(ss, sizeof(C)) &&
                                              rows_spread_over_sets(ds, sizeof(C)))) {
                        // Band rows that fall into few of the first-level
                        // cache's sets evict each other when the rows read
                        // them in place: they are copied a segment of `g`
                        // output rows at a time into `stage` instead, c rows
                        // of each band (those the next segment reads again
                        // moved to the front). The segments' first rows
                        // start output pairs, so the rows are formed as
                        // without them.
                        const auto c = static_cast<std::int64_t>(stage_rows<C>(w) / 2);
                        const std::int64_t g = 2 * (c - h - 1);
                        const auto wi = static_cast<std::int64_t>(w);
                        StagedRows<2, C> staged{{comps(stage), comps(stage) + c * wi}, wi, 0};
                        for (std::int64_t j0 = 0; j0 < nx;) {
                            const std::int64_t j1 = std::min(nx, j0 == 0 ? g + 1 - p : j0 + g);
                            staged.to((j0 + 1 - p) / 2, (j1 - p) / 2 + h,
                                      [&](std::int64_t i, std::int64_t at) __attribute__((always_inline)) {
                                          prefetch_band_rows(sc, ss, dc, ds, i + PREFETCH_BAND_ROWS, rows, w);
                                          copy_comps<B, C>(sc + i * ss, staged.buffers[0] + at * wi, w);
                                          copy_comps<B, C>(dc + i * ds, staged.buffers[1] + at * wi, w);
                                      });
                            rows_of(j0, j1, staged.buffers[0], w, staged.buffers[1], w, std::false_type{},
                                    staged.base);
                            j0 = j1;
                        }
                        return;
                    }
                }
                rows_of(0, nx, sc, ss, dc, ds, apart, 0);
            };
            with_band_steps<T>(s_step, d_step, lanes, w, run_rows);
        });
    }
};

// Rows of the transpose of the boundary-mode analysis (dwt_adjoint_forward)
// for lanes of n samples and bands of m in one mode. The one-lane form
// clears x, scatters the left edge band indices through the term lists,
// gathers the interior per sample in increasing band index and scatters the
// right edge. So every row is the sum, from +0.0, of its left edge terms in
// scatter order, then its interior terms, then its right edge terms; `row`
// forms one row that way in registers and writes it once, never reading x.
// It reads band row i at sc and dc + (i - shift(i)) w, shift(i) = 0 below
// `split` and `shift` from there on: a block form has every band row, a
// lanes form only those its edge rows read.
template <std::size_t N, class C>
class AdjointRows {
public:
    using Edges = AdjointEdges<C>;

    VORL_VEC_INLINE AdjointRows(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                std::uint64_t n, std::uint64_t m, BoundaryCondition bc)
        : f_(load_taps<C>(lowpass, highpass)), edges_(adjoint_edges<C>(N, n, m, bc)), reach_(N, n) {
        // The taps of a row all of whose N/2 band indices are interior:
        // from k = 0 or k = 1 on, rising by 2.
        for (std::size_t r = 0; r < N / 2; ++r)
            for (std::size_t k0 = 0; k0 < 2; ++k0) {
                full_lo_[k0][r] = f_.lo[k0 + 2 * r];
                full_hi_[k0][r] = f_.hi[k0 + 2 * r];
            }
        next_sum_ = edges_.sums.data();
        sums_end_ = edges_.sums.data() + edges_.sums.size();
        // The rows all of whose N/2 terms are interior (as in the one-lane
        // form), unless an edge term lands among them.
        const InteriorPairs run = interior_pairs<N>(n);
        if (run.pairs > 0 && !edges_.reaches(run.first, run.first + 2 * run.pairs)) {
            full_first_ = run.first;
            full_last_ = run.first + 2 * run.pairs;
        }
    }

    // The rows [full_first, full_last) have all N/2 terms interior and no
    // edge term (none when empty).
    std::int64_t full_first() const { return full_first_; }
    std::int64_t full_last() const { return full_last_; }

    // Rows j and j + 1 of the full rows into xj and xj1, j the first of an
    // output pair (j - p + 1 even): the N/2 terms of each from band index
    // (j - p + 1)/2 on, row j with the taps from 1 on, row j + 1 with those
    // from 0 on, rising by 2. Band rows are ss and ds components apart: w
    // for position-major buffers, an array's steps for bands read where
    // they lie.
    template <std::size_t B, bool S, class W, class SS, class DS>
    VORL_VEC_INLINE void full_row_pair(std::int64_t j, const C* sc, const C* dc, W w, C* xj, C* xj1, SS ss,
                                       DS ds) const {
        constexpr std::integral_constant<std::size_t, N / 2> full;
        const auto i = static_cast<std::size_t>((j - P + 1) / 2);
        sum_row_pair<B, S>(full_lo_[1], full_hi_[1], full_lo_[0], full_hi_[0], sc + row_offset(i, ss),
                           dc + row_offset(i, ds), full, w, xj, xj1, ss, ds);
    }
    // The interior band indices of row j: [lo, hi], empty when hi < lo.
    BandRange interior(std::int64_t j) const { return reach_.of(j); }

    // Row j into xj (with streaming stores when S); rows go in increasing j.
    // Without Split, every band row is there (split and shift unused). Band
    // rows are ss and ds components apart (see full_row_pair). A row either
    // edge adds into is its whole sum's terms one after the other (the
    // plan's sums), the G vectors of a group side by side; any other row is
    // its interior terms.
    template <std::size_t B, bool S, bool Split, class W, class SS, class DS>
    VORL_VEC_INLINE void row(std::int64_t j, const C* sc, const C* dc, W w, std::int64_t split, std::int64_t shift,
                             C* xj, SS ss, DS ds) {
        const auto index = [&](std::int64_t i) __attribute__((always_inline)) {
            if constexpr (Split) return static_cast<std::size_t>(i >= split ? i - shift : i);
            else return static_cast<std::size_t>(i);
        };
        while (next_sum_ != sums_end_ && next_sum_->index < j) ++next_sum_;
        if (next_sum_ != sums_end_ && next_sum_->index == j) {
            const typename Edges::Row& sum = *next_sum_;
            each_group<B, C>(w, [&]<class X, std::size_t G>(std::size_t q) __attribute__((always_inline)) {
                constexpr std::size_t L = sizeof(X) / sizeof(C);
                X acc[G] = {};
                for (std::uint32_t r = sum.first; r < sum.last; ++r) {
                    const auto& term = edges_.sum_terms[r];
                    const C a = f_.lo[term.k], b = f_.hi[term.k], c = term.coefficient;
                    const bool plain = term.kind == Part<C>::Index;
                    const std::size_t i = index(static_cast<std::int64_t>(term.i));
                    const C* sr = sc + row_offset(i, ss) + q;
                    const C* dr = dc + row_offset(i, ds) + q;
                    for (std::size_t g = 0; g < G; ++g) {
                        const X tap = a * load<X>(sr + g * L) + b * load<X>(dr + g * L);
                        acc[g] = acc[g] + (plain ? tap : c * tap);
                    }
                }
                for (std::size_t g = 0; g < G; ++g) put<S>(xj + q + g * L, acc[g]);
            });
            return;
        }
        // The row's interior band indices [i_lo, i_lo + count).
        const BandRange range = interior(j);
        std::size_t count = 0, k0 = 0;
        if (range.hi >= range.lo) {
            count = static_cast<std::size_t>(range.hi - range.lo + 1);
            k0 = static_cast<std::size_t>(2 * range.lo + P - j);
        }
        const C* si = count > 0 ? sc + row_offset(index(range.lo), ss) : sc;
        const C* di = count > 0 ? dc + row_offset(index(range.lo), ds) : dc;
        if (count == N / 2) {
            constexpr std::integral_constant<std::size_t, N / 2> full;
            sum_row<B, false, S>(full_lo_[k0], full_hi_[k0], si, di, full, w, xj, ss, ds);
            return;
        }
        C a[N / 2] = {}, b[N / 2] = {};
        for (std::size_t r = 0; r < count; ++r) {
            a[r] = f_.lo[k0 + 2 * r];
            b[r] = f_.hi[k0 + 2 * r];
        }
        sum_row<B, false, S>(a, b, si, di, count, w, xj, ss, ds);
    }

private:
    static constexpr std::int64_t P = (N / 2) % 2;
    Taps<C, N> f_;
    const Edges& edges_;
    InteriorReach reach_;
    std::int64_t full_first_ = 0, full_last_ = 0;
    C full_lo_[2][N / 2], full_hi_[2][N / 2];
    const typename Edges::Row* next_sum_ = nullptr;
    const typename Edges::Row* sums_end_ = nullptr;
};

// Transpose of the boundary-mode analysis (dwt_adjoint_forward): every row
// formed by AdjointRows from the whole bands (written with streaming stores
// when the rows are streamed), their rows s_step and d_step elements apart
// as in Inverse.
struct AdjointForward {
    template <std::size_t B, std::size_t N, class T>
    static VORL_VEC_INLINE void run(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                    const T* s, std::ptrdiff_t s_step, const T* d, std::ptrdiff_t d_step, T* x,
                                    std::uint64_t n, std::uint64_t m, std::size_t lanes, std::ptrdiff_t pitch,
                                    bool large, BoundaryCondition bc) {
        using C = real_t<T>;
        AdjointRows<N, C> rows(lowpass, highpass, n, m, bc);
        const std::size_t w = lanes * (sizeof(T) / sizeof(C));
        const C* sc = comps(s);
        const C* dc = comps(d);
        C* xc = comps(x);
        const std::int64_t op = pitch * static_cast<std::int64_t>(sizeof(T) / sizeof(C));
        const auto nx = static_cast<std::int64_t>(n);
        const bool stream = stream_rows(x, pitch, n, lanes, large);
        const bool far = !stream && far_apart(op, sizeof(C));
        const std::int64_t f0 = rows.full_first(), f1 = rows.full_last();
        const auto band_rows = static_cast<std::int64_t>(m);
        with_rows<B, C>(stream, w, [&]<bool S>(auto w) __attribute__((always_inline)) {
            auto run_rows = [&](auto ss, auto ds, auto apart) __attribute__((always_inline)) {
                // Row j reads band rows below j/2 + N/2.
                auto prefetch = [&](std::int64_t j) __attribute__((always_inline)) {
                    prefetch_ahead<S>(xc, j, nx, op, w, far);
                    if constexpr (apart)
                        prefetch_band_rows(sc, ss, dc, ds,
                                           j / 2 + static_cast<std::int64_t>(N / 2) + PREFETCH_BAND_ROWS, band_rows, w);
                };
                if constexpr (apart)
                    for (std::int64_t i = 0; i < static_cast<std::int64_t>(N / 2) + PREFETCH_BAND_ROWS; ++i)
                        prefetch_band_rows(sc, ss, dc, ds, i, band_rows, w);
                auto rows_to = [&](std::int64_t j0, std::int64_t j1) __attribute__((always_inline)) {
                    for (std::int64_t j = j0; j < j1; ++j) {
                        prefetch(j);
                        rows.template row<B, S, false>(j, sc, dc, w, 0, 0, xc + j * op, ss, ds);
                    }
                };
                rows_to(0, f0);
                for (std::int64_t j = f0; j < f1; j += 2) {
                    prefetch(j);
                    prefetch(j + 1);
                    rows.template full_row_pair<B, S>(j, sc, dc, w, xc + j * op, xc + (j + 1) * op, ss, ds);
                }
                rows_to(f1, nx);
            };
            with_band_steps<T>(s_step, d_step, lanes, w, run_rows);
        });
    }
};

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
struct AdjointForwardLanes {
    template <std::size_t B, std::size_t N, class T>
    static VORL_VEC_INLINE void run(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                    const T* const* s, const T* const* d, T* const* x, std::size_t lanes,
                                    std::uint64_t n, BoundaryCondition bc) {
        using C = real_t<T>;
        constexpr std::size_t ROW = LANES_BYTES / sizeof(T);
        if (lanes > ROW) VORL_ABORT("{} lanes exceed a chunk of {}", lanes, ROW);
        const std::uint64_t m = coeff_len(n, N);
        const auto mm = static_cast<std::int64_t>(m), nx = static_cast<std::int64_t>(n);
        const BandSpan span = interior_span(N, n);
        const auto il = static_cast<std::int64_t>(span.left), ir = static_cast<std::int64_t>(span.right);
        AdjointRows<N, C> rows(lowpass, highpass, n, m, bc);
        // The run: the pairs of the rows all of whose terms are interior,
        // [v0, tail), ending on a vector overlapping the one before; none
        // when they make less than a vector.
        constexpr std::int64_t PK = vec::Pack<T, B>::P;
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
                dwt_adjoint_forward<N, T>(lowpass, highpass, std::span<const T>(s[k], m), std::span<const T>(d[k], m),
                                          std::span<T>(x[k], n), bc, std::source_location::current());
            return;
        }

        // The runs first, lane by lane, each prefetching the bands of the
        // lanes ahead (prefetch_lanes_ahead); then the rows, whose band
        // samples are in the cache by then.
        C rlo[N], rhi[N];
        {
            const Taps<C, N> f = load_taps<C>(lowpass, highpass);
            for (std::size_t k = 0; k < N; ++k) {
                rlo[k] = f.lo[N - 1 - k];
                rhi[k] = f.hi[N - 1 - k];
            }
        }
        for (std::size_t k = 0; k < lanes; ++k) {
            prefetch_whole_lanes_ahead(k, lanes, m, s, d);
            if (run_pairs > 0)
                vec::synthesis_body<vec_body<B>, N>(rlo, rhi, s[k] + il, d[k] + il, x[k] + v0,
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
        const std::size_t w = lanes * (sizeof(T) / sizeof(C));
        const C* sc = comps(band_rows[0].get());
        const C* dc = comps(band_rows[1].get());
        with_row_width<LANES_BYTES / sizeof(C)>(w, [&](auto w) __attribute__((always_inline)) {
            auto as_rows = [&](std::int64_t t0, std::int64_t t1) __attribute__((always_inline)) {
                C* oc = comps(out.get());
                for (std::int64_t j = t0; j < t1; ++j)
                    rows.template row<B, false, true>(j, sc, dc, w, lo_rows, hi_rows - lo_rows,
                                                      oc + (j - t0) * static_cast<std::int64_t>(w), w, w);
                rows_to_lanes<B>(out.get(), t1 - t0, x, L, t0);
            };
            in_pieces<std::int64_t>(0, v0, MAX_ROWS, as_rows);
            in_pieces<std::int64_t>(tail, nx, MAX_ROWS, as_rows);
        });
    }
};

// Periodic analysis (dwt_per_forward): the even part of period P = 2m gets
// h - 1 wrapped rows on each side.
struct PerForward {
    template <std::size_t B, std::size_t N, class T>
    static VORL_VEC_INLINE void run(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                    T* x, std::uint64_t n, T* s, std::uint64_t ns, T* d, std::uint64_t m,
                                    std::size_t lanes, std::ptrdiff_t pitch, bool large) {
        using C = real_t<T>;
        if (ns == m + 1)
            std::memcpy(static_cast<void*>(s + static_cast<std::int64_t>(m) * pitch), x + (n - 1) * lanes,
                        lanes * sizeof(T));
        if (m == 0) return;
        const BlockTaps<C, N> f(lowpass, highpass);
        constexpr std::int64_t h = N / 2;
        const auto period = static_cast<std::int64_t>(2 * m);
        check_pad(h - 1, h - 1);
        for (std::int64_t j = 1 - h; j < 0; ++j) copy_row(x, j, boundary_detail::periodic_index(j, period), lanes);
        for (std::int64_t j = period; j < period + h - 1; ++j)
            copy_row(x, j, boundary_detail::periodic_index(j, period), lanes);
        const std::size_t w = lanes * (sizeof(T) / sizeof(C));
        const C* xc = comps(x);
        C* sc = comps(s);
        C* dc = comps(d);
        const std::int64_t op = pitch * static_cast<std::int64_t>(sizeof(T) / sizeof(C));
        const bool stream = stream_rows(s, pitch, m, lanes, large) && stream_rows(d, pitch, m, lanes, large);
        const bool far = far_apart(op, sizeof(C));
        with_rows<B, C>(stream, w, [&]<bool S>(auto w) __attribute__((always_inline)) {
            for (std::uint64_t i = 0; i < m; ++i) {
                const std::int64_t j0 = 2 * static_cast<std::int64_t>(i) + 1 - h;
                const std::int64_t at = static_cast<std::int64_t>(i) * op;
                prefetch_ahead<S>(sc, i, m, op, w, far);
                prefetch_ahead<S>(dc, i, m, op, w, far);
                window_row<B, N, S>(f.win_lo, f.win_hi, xc + j0 * static_cast<std::int64_t>(w), w, sc + at,
                                    dc + at);
            }
        });
    }
};

// Periodic synthesis (dwt_per_inverse): x[t] sums the N/2 taps of the parity
// of t + h - 1 from band index (t + h - 1 - k0)/2 on; the bands get wrapped
// rows on both sides.
struct PerInverse {
    template <std::size_t B, std::size_t N, class T>
    static VORL_VEC_INLINE void run(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                    T* s, std::uint64_t ns, T* d, T* x, std::uint64_t n, std::uint64_t m,
                                    std::size_t lanes, std::ptrdiff_t pitch, bool large) {
        using C = real_t<T>;
        if (ns == m + 1)
            std::memcpy(static_cast<void*>(x + static_cast<std::int64_t>(n - 1) * pitch), s + m * lanes,
                        lanes * sizeof(T));
        if (m == 0) return;
        const BlockTaps<C, N> f(lowpass, highpass);
        constexpr std::int64_t h = N / 2;
        const auto mm = static_cast<std::int64_t>(m);
        const std::int64_t lo_row = per_first_row<N>(0), hi_row = per_first_row<N>(2 * mm - 1) + h - 1;
        check_pad(-lo_row, hi_row - mm + 1);
        for (std::int64_t i = lo_row; i < 0; ++i) {
            copy_row(s, i, boundary_detail::periodic_index(i, mm), lanes);
            copy_row(d, i, boundary_detail::periodic_index(i, mm), lanes);
        }
        for (std::int64_t i = mm; i <= hi_row; ++i) {
            copy_row(s, i, boundary_detail::periodic_index(i, mm), lanes);
            copy_row(d, i, boundary_detail::periodic_index(i, mm), lanes);
        }
        const std::size_t w = lanes * (sizeof(T) / sizeof(C));
        const C* sc = comps(s);
        const C* dc = comps(d);
        C* xc = comps(x);
        const std::int64_t op = pitch * static_cast<std::int64_t>(sizeof(T) / sizeof(C));
        const bool far = far_apart(op, sizeof(C));
        const bool stream = stream_rows(x, pitch, 2 * m, lanes, large);
        with_rows<B, C>(stream, w, [&]<bool S>(auto w) __attribute__((always_inline)) {
            synthesis_rows<B, S>(
                f, 2 * mm, [](std::int64_t t) __attribute__((always_inline)) { return per_odd_taps<N>(t); },
                [&](std::int64_t t) __attribute__((always_inline)) {
                    const std::int64_t i0 = per_first_row<N>(t) * static_cast<std::int64_t>(w);
                    return std::pair{sc + i0, dc + i0};
                },
                [&](std::int64_t t) __attribute__((always_inline)) { prefetch_ahead<S>(xc, t, 2 * mm, op, w, far); },
                w, w, w, xc, op);
        });
    }
};

// Periodic analysis (dwt_per_forward) reading the signal from rows of a
// strided array, x_step elements apart from xa, that fall into few of the
// first-level cache's sets: they are copied a segment of `g` outputs at a
// time (2g + N - 2 rows, their indices wrapped) into `rows`, a buffer of
// stage_rows rows, the N - 2 the next segment reads again moved to the
// front; every output is the window sum of PerForward.
struct PerForwardStaged {
    template <std::size_t B, std::size_t N, class T>
    static VORL_VEC_INLINE void run(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                    const T* xa, std::ptrdiff_t x_step, T* rows, std::uint64_t n, T* s,
                                    std::uint64_t ns, T* d, std::uint64_t m, std::size_t lanes, std::ptrdiff_t pitch,
                                    bool large) {
        using C = real_t<T>;
        if (ns == m + 1)
            std::memcpy(static_cast<void*>(s + static_cast<std::int64_t>(m) * pitch),
                        xa + static_cast<std::int64_t>(n - 1) * x_step, lanes * sizeof(T));
        if (m == 0) return;
        const BlockTaps<C, N> f(lowpass, highpass);
        constexpr std::int64_t h = N / 2;
        const auto period = static_cast<std::int64_t>(2 * m), nn = static_cast<std::int64_t>(n);
        const std::size_t w = lanes * (sizeof(T) / sizeof(C));
        const auto wi = static_cast<std::int64_t>(w);
        const C* ac = comps(xa);
        const std::ptrdiff_t xs = x_step * static_cast<std::ptrdiff_t>(sizeof(T) / sizeof(C));
        C* sc = comps(s);
        C* dc = comps(d);
        const std::int64_t op = pitch * static_cast<std::int64_t>(sizeof(T) / sizeof(C));
        const bool stream = stream_rows(s, pitch, m, lanes, large) && stream_rows(d, pitch, m, lanes, large);
        const bool far = far_apart(op, sizeof(C));
        const auto g = static_cast<std::int64_t>(stage_rows<C>(w) / 2) - h + 1;
        with_rows<B, C>(stream, w, [&]<bool S>(auto w) __attribute__((always_inline)) {
            StagedRows<1, C> staged{{comps(rows)}, wi, 1 - h};
            for (std::int64_t i = 0; i < static_cast<std::int64_t>(m); i += g) {
                const std::int64_t i1 = std::min(static_cast<std::int64_t>(m), i + g);
                staged.to(2 * i + 1 - h, 2 * (i1 - 1) + 1 + h,
                          [&](std::int64_t j, std::int64_t at) __attribute__((always_inline)) {
                              const std::int64_t r = boundary_detail::periodic_index(j, period);
                              prefetch_lines<0, 2>(row_ahead(ac + r * xs, PREFETCH_FAR_ROWS, r, nn, xs, w), w);
                              copy_comps<B, C>(ac + r * xs, staged.buffers[0] + at * wi, w);
                          });
                for (std::int64_t k = i; k < i1; ++k) {
                    const std::int64_t at = k * op;
                    prefetch_ahead<S>(sc, k, m, op, w, far);
                    prefetch_ahead<S>(dc, k, m, op, w, far);
                    window_row<B, N, S>(f.win_lo, f.win_hi, staged.row(0, 2 * k + 1 - h), w, sc + at, dc + at);
                }
            }
        });
    }
};

// Periodic synthesis (dwt_per_inverse) reading the bands from rows of
// strided arrays, s_step and d_step elements apart, that fall into few of
// the first-level cache's sets: they are copied a segment of `g` output rows
// at a time (c rows of each band, their indices wrapped) into `stage`, a
// buffer of stage_rows rows, those the next segment reads again moved to the
// front; every row is PerInverse's sum. The segments' first rows start
// output pairs, as without them.
struct PerInverseStaged {
    template <std::size_t B, std::size_t N, class T>
    static VORL_VEC_INLINE void run(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                    const T* s, std::ptrdiff_t s_step, std::uint64_t ns, const T* d,
                                    std::ptrdiff_t d_step, T* x, std::uint64_t n, std::uint64_t m, std::size_t lanes,
                                    std::ptrdiff_t pitch, bool large, T* stage) {
        using C = real_t<T>;
        if (ns == m + 1)
            std::memcpy(static_cast<void*>(x + static_cast<std::int64_t>(n - 1) * pitch),
                        s + static_cast<std::int64_t>(m) * s_step, lanes * sizeof(T));
        if (m == 0) return;
        const BlockTaps<C, N> f(lowpass, highpass);
        constexpr std::int64_t h = N / 2;
        const auto mm = static_cast<std::int64_t>(m);
        const std::size_t w = lanes * (sizeof(T) / sizeof(C));
        const auto wi = static_cast<std::int64_t>(w);
        constexpr auto K = static_cast<std::ptrdiff_t>(sizeof(T) / sizeof(C));
        const C* sc = comps(s);
        const C* dc = comps(d);
        const std::ptrdiff_t ss = s_step * K, ds = d_step * K;
        C* xc = comps(x);
        const std::int64_t op = pitch * static_cast<std::int64_t>(sizeof(T) / sizeof(C));
        const bool far = far_apart(op, sizeof(C));
        const bool stream = stream_rows(x, pitch, 2 * m, lanes, large);
        const auto c = static_cast<std::int64_t>(stage_rows<C>(w) / 2);
        const std::int64_t g = 2 * (c - h - 1);
        with_rows<B, C>(stream, w, [&]<bool S>(auto w) __attribute__((always_inline)) {
            StagedRows<2, C> staged{{comps(stage), comps(stage) + c * wi}, wi, per_first_row<N>(0)};
            for (std::int64_t t0 = 0; t0 < 2 * mm;) {
                // Output pairs start where the taps are even ones.
                const std::int64_t t1 = std::min(2 * mm, t0 == 0 ? g + (h + 1) % 2 : t0 + g);
                staged.to(per_first_row<N>(t0), per_first_row<N>(t1 - 1) + h,
                          [&](std::int64_t i, std::int64_t at) __attribute__((always_inline)) {
                              const std::int64_t r = boundary_detail::periodic_index(i, mm);
                              prefetch_band_rows(sc, ss, dc, ds, r + PREFETCH_BAND_ROWS, mm, w);
                              copy_comps<B, C>(sc + r * ss, staged.buffers[0] + at * wi, w);
                              copy_comps<B, C>(dc + r * ds, staged.buffers[1] + at * wi, w);
                          });
                synthesis_rows<B, S>(
                    f, t1 - t0,
                    [&](std::int64_t t) __attribute__((always_inline)) { return per_odd_taps<N>(t + t0); },
                    [&](std::int64_t t) __attribute__((always_inline)) {
                        const std::int64_t i0 = per_first_row<N>(t + t0);
                        return std::pair{staged.row(0, i0), staged.row(1, i0)};
                    },
                    [&](std::int64_t t) __attribute__((always_inline)) {
                        prefetch_ahead<S>(xc, t + t0, 2 * mm, op, w, far);
                    },
                    w, w, w, xc + t0 * op, op);
                t0 = t1;
            }
        });
    }
};

// K::run<B> in the body of vector width B.
template <class K, class... A>
VORL_AVX2_FN void run_avx2(A&&... a) {
    K::template run<32>(a...);
}
template <class K, class... A>
VORL_AVX512_FN void run_avx512(A&&... a) {
    K::template run<64>(a...);
}
template <class K, class... A>
void run_base(A&&... a) {
    K::template run<16>(a...);
}

template <std::size_t B, class K, class... A>
void run_body(A&&... a) {
    static_assert(B == 16 || B == 32, "bodies of 16-byte and 32-byte vectors");
    if constexpr (B == 32) run_avx2<K>(a...);
    else run_base<K>(a...);
}

// The same for the kernels formed wholly as rows across `lanes` lanes of T:
// the Avx2 body forms the rows of whole chunks (those of the large arrays'
// passes) and of half chunks (the pieces long strided lanes are cut into,
// run_lane_pass) with 64-byte vectors where wide_rows(), compiled for those
// widths alone: half chunks of 4096-sample lanes ran 5-20% faster so, on all
// cores and on one, than on 32-byte vectors. (The lanes forms run each
// lane's interior along the lane, on 64-byte vectors where wide_runs(), and
// only their edges as rows.)
template <std::size_t B, class K, class T, class... A>
void run_rows(std::size_t lanes, A&&... a) {
    using C = real_t<T>;
    if constexpr (B == 32)
        if (const std::size_t w = lanes * (sizeof(T) / sizeof(C));
            (w == CHUNK_ROW<C> || w == CHUNK_ROW<C> / 2) && wide_rows())
            return run_avx512<K>(a...);
    run_body<B, K>(a...);
}

}  // namespace block_detail

// The block kernels. Each takes the one-lane kernel's filters and length
// checks, the block's row counts and the body's vector width B (16 or 32;
// 32 only when simd_level() is Avx2Fma, whose row kernels run whole and half
// chunks on 64-byte vectors where wide_rows()).

// Non-periodic analysis of a block reading the signal where it lies: row i
// at xa + i x_step (elements, either sign), none of it written by the
// operation; `rows` is a position-major buffer for the block's rows as the
// block form's x, only rows near either end of which are used. With xa
// null, `rows` holds the whole signal (the block form).
template <std::size_t B, std::size_t N, class T, class Ext>
void dwt_forward_strided(const std::array<double, N>& lowpass, const std::array<double, N>& highpass, const T* xa,
                         std::ptrdiff_t x_step, T* rows, std::uint64_t n, T* s, std::uint64_t ns, T* d,
                         std::uint64_t nd, std::size_t lanes, std::ptrdiff_t pitch, bool large, const Ext& ext,
                         const std::source_location& loc) {
    kernel_detail::check_width<N>();
    kernel_detail::check_bands(ns, nd, n, N, loc);
    block_detail::forward_extension<N>(rows, xa, x_step, n, ns, lanes, ext);
    block_detail::run_rows<B, block_detail::Forward, T>(lanes, lowpass, highpass, static_cast<const T*>(rows), xa,
                                                        x_step, n, s, d, ns, lanes, pitch, large);
}

template <std::size_t B, std::size_t N, class T, class Ext>
void dwt_forward_block(const std::array<double, N>& lowpass, const std::array<double, N>& highpass, T* x,
                       std::uint64_t n, T* s, std::uint64_t ns, T* d, std::uint64_t nd, std::size_t lanes,
                       std::ptrdiff_t pitch, bool large, const Ext& ext, const std::source_location& loc) {
    dwt_forward_strided<B, N, T>(lowpass, highpass, static_cast<const T*>(nullptr), 0, x, n, s, ns, d, nd, lanes,
                                 pitch, large, ext, loc);
}

// The lanes form of dwt_forward (ForwardLanes): `lanes` contiguous lanes of
// n >= 1 samples, their bands coeff_len(n, N) samples each.
template <std::size_t B, std::size_t N, class T, class Ext>
void dwt_forward_lanes(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                       const T* const* x, T* const* s, T* const* d, std::size_t lanes, std::uint64_t n, const Ext& ext,
                       const std::array<T*, 3>& rows) {
    kernel_detail::check_width<N>();
    if (n == 0) VORL_ABORT("the lanes form of analysis takes lanes of at least one sample");
    block_detail::run_body<B, block_detail::ForwardLanes>(lowpass, highpass, x, s, d, lanes, n, coeff_len(n, N), ext,
                                                          rows);
}

// The lanes form of dwt_per_forward (PerForwardLanes): `lanes` contiguous
// lanes of n >= 1 samples, their bands ceil(n/2) and floor(n/2) samples.
template <std::size_t B, std::size_t N, class T>
void dwt_per_forward_lanes(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                           const T* const* x, T* const* s, T* const* d, std::size_t lanes, std::uint64_t n,
                           const std::array<T*, 3>& rows) {
    kernel_detail::check_width<N>();
    if (n == 0) VORL_ABORT("the lanes form of analysis takes lanes of at least one sample");
    block_detail::run_body<B, block_detail::PerForwardLanes>(lowpass, highpass, x, s, d, lanes, n, rows);
}

// The lanes form of dwt_per_inverse (PerInverseLanes): `lanes` contiguous
// lanes of n >= 1 samples, at most 128 bytes of samples wide, their bands
// ceil(n/2) and floor(n/2) samples.
template <std::size_t B, std::size_t N, class T>
void dwt_per_inverse_lanes(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                           const T* const* s, const T* const* d, T* const* x, std::size_t lanes, std::uint64_t n) {
    kernel_detail::check_width<N>();
    if (n == 0) VORL_ABORT("the lanes form of synthesis takes lanes of at least one sample");
    block_detail::run_body<B, block_detail::PerInverseLanes>(lowpass, highpass, s, d, x, lanes, n);
}

// The lanes form of dwt_adjoint_forward (AdjointForwardLanes): `lanes`
// contiguous lanes of n >= 1 samples, at most 128 bytes of samples wide,
// their bands coeff_len(n, N) samples each.
template <std::size_t B, std::size_t N, class T>
void dwt_adjoint_forward_lanes(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                               const T* const* s, const T* const* d, T* const* x, std::size_t lanes, std::uint64_t n,
                               BoundaryCondition bc) {
    kernel_detail::check_width<N>();
    if (n == 0) VORL_ABORT("the lanes form of synthesis takes lanes of at least one sample");
    block_detail::run_body<B, block_detail::AdjointForwardLanes>(lowpass, highpass, s, d, x, lanes, n, bc);
}

// The non-periodic synthesis operations also read their bands where they
// lie: row i of s at s + i s_step, of d at d + i d_step (elements; the
// block forms' position-major bands are the case of steps of `lanes`).
template <std::size_t B, std::size_t N, class T>
void dwt_inverse_strided(const std::array<double, N>& lowpass, const std::array<double, N>& highpass, const T* s,
                         std::ptrdiff_t s_step, std::uint64_t ns, const T* d, std::ptrdiff_t d_step, std::uint64_t nd,
                         T* x, std::uint64_t n, std::size_t lanes, std::ptrdiff_t pitch, bool large, T* stage,
                         const std::source_location& loc) {
    kernel_detail::check_width<N>();
    kernel_detail::check_bands(ns, nd, n, N, loc);
    block_detail::run_rows<B, block_detail::Inverse, T>(lanes, lowpass, highpass, s, s_step, ns, d, d_step, x, n,
                                                        lanes, pitch, large, stage);
}

template <std::size_t B, std::size_t N, class T>
void dwt_inverse_block(const std::array<double, N>& lowpass, const std::array<double, N>& highpass, const T* s,
                       std::uint64_t ns, const T* d, std::uint64_t nd, T* x, std::uint64_t n, std::size_t lanes,
                       std::ptrdiff_t pitch, bool large, const std::source_location& loc) {
    const auto step = static_cast<std::ptrdiff_t>(lanes);
    dwt_inverse_strided<B, N, T>(lowpass, highpass, s, step, ns, d, step, nd, x, n, lanes, pitch, large,
                                 static_cast<T*>(nullptr), loc);
}

template <std::size_t B, std::size_t N, class T>
void dwt_adjoint_forward_strided(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                                 const T* s, std::ptrdiff_t s_step, std::uint64_t ns, const T* d,
                                 std::ptrdiff_t d_step, std::uint64_t nd, T* x, std::uint64_t n, std::size_t lanes,
                                 std::ptrdiff_t pitch, bool large, BoundaryCondition bc,
                                 const std::source_location& loc) {
    kernel_detail::check_width<N>();
    kernel_detail::check_bands(ns, nd, n, N, loc);
    block_detail::run_rows<B, block_detail::AdjointForward, T>(lanes, lowpass, highpass, s, s_step, d, d_step, x,
                                                               n, ns, lanes, pitch, large, bc);
}

template <std::size_t B, std::size_t N, class T>
void dwt_adjoint_forward_block(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                               const T* s, std::uint64_t ns, const T* d, std::uint64_t nd, T* x, std::uint64_t n,
                               std::size_t lanes, std::ptrdiff_t pitch, bool large, BoundaryCondition bc,
                               const std::source_location& loc) {
    const auto step = static_cast<std::ptrdiff_t>(lanes);
    dwt_adjoint_forward_strided<B, N, T>(lowpass, highpass, s, step, ns, d, step, nd, x, n, lanes, pitch, large, bc,
                                         loc);
}

template <std::size_t B, std::size_t N, class T>
void dwt_per_forward_block(const std::array<double, N>& lowpass, const std::array<double, N>& highpass, T* x,
                           std::uint64_t n, T* s, std::uint64_t ns, T* d, std::uint64_t nd, std::size_t lanes,
                           std::ptrdiff_t pitch, bool large, const std::source_location& loc) {
    kernel_detail::check_width<N>();
    kernel_detail::check_per_bands(ns, nd, n, loc);
    block_detail::run_rows<B, block_detail::PerForward, T>(lanes, lowpass, highpass, x, n, s, ns, d, nd, lanes,
                                                           pitch, large);
}

template <std::size_t B, std::size_t N, class T>
void dwt_per_inverse_block(const std::array<double, N>& lowpass, const std::array<double, N>& highpass, T* s,
                           std::uint64_t ns, T* d, std::uint64_t nd, T* x, std::uint64_t n, std::size_t lanes,
                           std::ptrdiff_t pitch, bool large, const std::source_location& loc) {
    kernel_detail::check_width<N>();
    kernel_detail::check_per_bands(ns, nd, n, loc);
    block_detail::run_rows<B, block_detail::PerInverse, T>(lanes, lowpass, highpass, s, ns, d, x, n, nd, lanes,
                                                           pitch, large);
}

// The periodic operations reading rows of strided arrays that fall into few
// of the cache's sets, staged through a buffer (PerForwardStaged,
// PerInverseStaged): `rows` and `stage` hold stage_rows rows of `lanes`.
template <std::size_t B, std::size_t N, class T>
void dwt_per_forward_strided(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                             const T* xa, std::ptrdiff_t x_step, T* rows, std::uint64_t n, T* s, std::uint64_t ns,
                             T* d, std::uint64_t nd, std::size_t lanes, std::ptrdiff_t pitch, bool large,
                             const std::source_location& loc) {
    kernel_detail::check_width<N>();
    kernel_detail::check_per_bands(ns, nd, n, loc);
    block_detail::run_rows<B, block_detail::PerForwardStaged, T>(lanes, lowpass, highpass, xa, x_step, rows, n, s,
                                                                 ns, d, nd, lanes, pitch, large);
}

template <std::size_t B, std::size_t N, class T>
void dwt_per_inverse_strided(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                             const T* s, std::ptrdiff_t s_step, std::uint64_t ns, const T* d, std::ptrdiff_t d_step,
                             std::uint64_t nd, T* x, std::uint64_t n, std::size_t lanes, std::ptrdiff_t pitch,
                             bool large, T* stage, const std::source_location& loc) {
    kernel_detail::check_width<N>();
    kernel_detail::check_per_bands(ns, nd, n, loc);
    if (stage == nullptr) VORL_ABORT("the staged periodic synthesis takes a buffer");
    block_detail::run_rows<B, block_detail::PerInverseStaged, T>(lanes, lowpass, highpass, s, s_step, ns, d, d_step,
                                                                 x, n, nd, lanes, pitch, large, stage);
}

}  // namespace vorl::dwt
