// The buffers of the block and lanes forms and the moves that fill them:
// position-major rows (sample i of lane k at band[i * lanes + k], so row i
// holds sample i of every lane) with spare rows on either side, rows of a
// strided array staged a segment at a time, and rows moved to and from
// several contiguous lanes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dwt/row_kernels.hpp"
#include "dwt/vectors.hpp"
#include "error.hpp"
#include "lanes_avx2.hpp"
#include "lib.hpp"
#include "ndview.hpp"
#include "real.hpp"
#include "utils.hpp"

namespace vorl::dwt {

// Rows of padding before and after every block buffer: the widest filter.
inline constexpr std::size_t BLOCK_PAD = MAX_FILTER_WIDTH;

// Bytes of samples across the lanes the lanes forms of contiguous lanes take
// at once (their edge rows): half a chunk (two cache lines), as wide as the
// narrow pieces the passes cut chunks of contiguous lanes to.
inline constexpr std::size_t LANES_BYTES = CHUNK_BYTES / 2;
static_assert(LANES_BYTES == 128, "the lanes forms take two cache lines of lanes");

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
    return 4 * BLOCK_PAD + stage_rows<real_t<T>>(lanes * components_v<T>) + MAX_FILTER_WIDTH <= n;
}
// Whether the passes have such rows staged rather than copied whole into the
// buffer first: when a whole copy would crowd the second-level cache.
inline constexpr std::size_t STAGE_MIN_BYTES = 256 * 1024;
template <class T>
constexpr bool stages_rows(std::uint64_t n, std::size_t lanes) {
    return stage_fits<T>(n, lanes) && n * lanes * sizeof(T) > STAGE_MIN_BYTES;
}

namespace staging {

inline void check_pad(std::int64_t before, std::int64_t after) {
    if (before > static_cast<std::int64_t>(BLOCK_PAD) || after > static_cast<std::int64_t>(BLOCK_PAD))
        VORL_ABORT("a block needs {} rows of padding before it and {} after, more than the {} its buffer has",
                   before, after, BLOCK_PAD);
}

// Row j of `band` (rows of `bytes` bytes) := row src.
inline void copy_band_row(void* band, std::int64_t j, std::int64_t src, std::size_t bytes) {
    auto* b = static_cast<unsigned char*>(band);
    const auto z = static_cast<std::int64_t>(bytes);
    std::memcpy(b + j * z, b + src * z, bytes);
}

// Periodic synthesis with filters of 2h taps: output t sums the h taps of
// the parity of t + h - 1, tap 2h - 1 first when that is odd (else tap
// 2h - 2), from band row per_first_row(h, t) on.
constexpr bool per_odd_taps(std::int64_t h, std::int64_t t) { return (t + h - 1) % 2 == 1; }
constexpr std::int64_t per_first_row(std::int64_t h, std::int64_t t) {
    const std::int64_t first_tap = per_odd_taps(h, t) ? 2 * h - 1 : 2 * h - 2;
    return (t + h - 1 - first_tap) / 2;  // exact
}

// Rows of one or more strided arrays staged a segment at a time: the buffers
// hold rows [base, base + count) of each, rows of w components. to(lo, hi,
// rc, copy) makes them rows [lo, hi), lo and hi never falling: the rows from
// lo on already held move to the front, and the run `copy` copies the
// others, rows [i0, i1) of rc's arrays, row i into buffer row i - base.
template <std::size_t Arrays, class C>
struct StagedRows {
    std::array<C*, Arrays> buffers;
    std::int64_t w;
    std::int64_t base;
    std::int64_t count = 0;

    VORL_VEC_INLINE void to(std::int64_t lo, std::int64_t hi, RowCopies<C>& rc, RowCopiesFn<C> copy) {
        if (lo > base) {
            count = std::max<std::int64_t>(0, count - (lo - base));
            for (C* b : buffers)
                std::memmove(static_cast<void*>(b), static_cast<const void*>(b + (lo - base) * w),
                             static_cast<std::size_t>(count * w) * sizeof(C));
            base = lo;
        }
        if (base + count < hi) {
            rc.i0 = base + count;
            rc.i1 = hi;
            rc.base = base;
            copy(rc);
        }
        count = hi - base;
    }
};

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
        VORL_ABORT("the edge rows of the lanes, {} of them, do not fit their buffer of {} rows", j1 - j0, capacity);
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

}  // namespace staging

}  // namespace vorl::dwt
