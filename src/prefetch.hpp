// The moves' and the kernels' use of the cache: how far ahead the lane
// loops, the vector runs and the row moves prefetch what they read next, and
// which results are written past the cache with streaming stores, with the
// writers that do so.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

#include "iter.hpp"
#include "real.hpp"

namespace vorl {

inline constexpr std::size_t CACHE_LINE = 64;  // bytes

// Lanes of a one-lane pass are read out of order (a convolution kernel reads
// the edges before the interior, the lifting moves split evens from odds),
// which the hardware's stream prefetchers follow poorly from one short lane
// to the next: a contiguous lane of up to PREFETCH_LANE_BYTES is prefetched
// whole while lanes before it run (prefetch_lanes_ahead). A whole longer
// lane would crowd the first-level cache: the loops that read such a lane
// front to back (the convolution kernels' vector runs, the lifting moves)
// prefetch it RUN_PREFETCH_AHEAD bytes ahead of what they read instead. The
// hardware's stream prefetchers alone fall behind when every core streams at
// once: contiguous passes of 4096-sample lanes on all cores ran 5-25% slower
// without it. So far ahead, the last part of a lane prefetches the start of
// the next, which the next lane of a C-order block is: analysis passes of
// 4096-sample float32 lanes ran 8-20% faster on all cores (and on one) than
// 2 KiB ahead. The synthesis runs read two bands side by side, the second
// often right after the first, and prefetch each BANDS_PREFETCH_AHEAD ahead:
// 8 KiB ahead of the first band is where the second is being read, and they
// ran no faster, on one core up to 8% slower.
inline constexpr std::size_t PREFETCH_LANE_BYTES = 8192;
inline constexpr std::size_t RUN_PREFETCH_AHEAD = 8192;
inline constexpr std::size_t BANDS_PREFETCH_AHEAD = 2048;

// Whether a loop reading `bytes` bytes front to back, of one contiguous lane
// or of the bands it reads side by side, prefetches them itself.
inline constexpr bool prefetches_run(std::size_t bytes) { return bytes > PREFETCH_LANE_BYTES; }

// Whether a lane of `count` elements of `size` bytes is prefetched whole. A
// kernel's vector run reads up to a filter's width fewer samples than its
// lane holds (the edges apart), so a lane up to PREFETCH_LANE_SLACK elements
// (at least the widest filter; the kernels check it) over
// PREFETCH_LANE_BYTES, whose run may not prefetch itself, is prefetched
// whole too: a 2050-sample float32 lane analysed with 12 taps has a vector
// run that reads 2048 of its samples. Without the slack such lanes were
// prefetched by neither; the 2054-sample bands of 4096-sample float32
// synthesis lanes were one such case (before the synthesis run judged by
// both its bands), and their passes ran a fifth slower on one thread and on
// all cores.
inline constexpr std::size_t PREFETCH_LANE_SLACK = 32;
inline constexpr bool prefetches_lane(std::size_t count, std::size_t size) {
    return count * size <= PREFETCH_LANE_BYTES + PREFETCH_LANE_SLACK * size;
}

// How far ahead the lane loops prefetch the contiguous lanes they prefetch
// whole: LANE_PREFETCH_BYTES of lanes on from the one running, rounded up to
// whole lanes. A lane or two ahead of short lanes (a 256-sample float32 lane
// takes a quarter of a microsecond) leaves the lines little more than a
// memory latency to arrive: one-core analysis passes of such lanes ran 10-15%
// faster four lanes ahead than two; eight ahead, those on all cores ran no
// faster. Nor did 256-sample float32 Bior4_4 analysis passes on all cores run
// measurably faster with the lanes prefetched into the second-level cache
// instead (four or eight lanes ahead), or with a chunk's first two lanes,
// which its lanes run reads on demand, prefetched by the chunk before it as
// that streams its results out: a third of the lanes run's samples stayed on
// the loads that split each lane.
inline constexpr std::size_t LANE_PREFETCH_BYTES = 4096;

// The lanes j whose lines a loop over `lanes` lanes prefetches before it
// runs lane k, handed to prefetch(j): lane k + ahead, ahead being enough
// lanes of `lane_bytes` for LANE_PREFETCH_BYTES and at least `least`, and
// before the first lane all of [least, ahead) too. (A loop that reads lane
// k + 1 while lane k runs prefetches from least = 2 on.)
template <class F>
inline __attribute__((always_inline)) void prefetch_lanes_ahead(std::size_t k, std::size_t lanes,
                                                               std::size_t lane_bytes, std::size_t least,
                                                               const F& prefetch) {
    const std::size_t ahead =
        std::max(least, (LANE_PREFETCH_BYTES + lane_bytes - 1) / std::max<std::size_t>(lane_bytes, 1));
    if (k == 0)
        for (std::size_t j = least; j < ahead && j < lanes; ++j) prefetch(j);
    if (k + ahead < lanes) prefetch(k + ahead);
}

// Prefetches every cache line of the `count` elements at p: a row that does
// not start on a line boundary spans one line more than its size in lines
// (128 bytes at an odd element offset touch three), and prefetching only its
// first and last elements would leave the middle line to a demand miss.
// A prefetch has no effect the language can see, so GCC takes a function of
// nothing but prefetches for one without side effects and deletes calls to
// it that it has not inlined yet (a call under a condition in a template, for
// one): the empty volatile asm is a side effect that keeps every call.
template <int Write, int Locality, class T, class W>
inline __attribute__((always_inline)) void prefetch_lines(const T* p, W count) {
    const char* c = reinterpret_cast<const char*>(p);
    const std::size_t bytes = std::size_t(count) * sizeof(T);
    for (std::size_t at = 0; at < bytes; at += CACHE_LINE) __builtin_prefetch(c + at, Write, Locality);
    __builtin_prefetch(c + bytes - 1, Write, Locality);
    asm volatile("");
}

// Before lane k of a loop over `lanes` lanes, each held as `count` elements
// at arrays[j] of every one of the arrays (a lane's samples, or its bands),
// prefetches the lanes prefetch_lanes_ahead picks (from `Least` on), when
// they are short enough to be prefetched whole (prefetches_lane).
template <std::size_t Least = 1, class T, class... A>
inline __attribute__((always_inline)) void prefetch_whole_lanes_ahead(std::size_t k, std::size_t lanes,
                                                                     std::size_t count, T* const* first,
                                                                     A* const*... rest) {
    if (!prefetches_lane(count, sizeof(T))) return;
    prefetch_lanes_ahead(k, lanes, (1 + sizeof...(A)) * count * sizeof(T), Least, [&](std::size_t j) {
        prefetch_lines<0, 3>(first[j], count);
        (prefetch_lines<0, 3>(rest[j], count), ...);
    });
}

// Prefetches the line Ahead bytes past p (only ever prefetched: it may lie
// past the lane, or outside the array).
template <std::size_t Ahead = RUN_PREFETCH_AHEAD, class T>
inline __attribute__((always_inline)) void prefetch_ahead(const T* p) {
    __builtin_prefetch(reinterpret_cast<const char*>(p) + Ahead, 0, 3);
}

// How many rows ahead the row-by-row moves of adjacent lanes prefetch: their
// rows lie a whole array row apart, too far for the hardware prefetchers.
inline constexpr std::int64_t PREFETCH_BLOCK_ROWS = 32;
// Rows PREFETCH_FAR_STRIDE bytes or more apart are read ahead further, into
// the second-level cache only: with a few rows to a page or fewer the
// hardware prefetchers hardly help, and such rows (typically a power of two
// apart) share a few first-level cache sets, whose ways the rows in flight
// would evict from each other. (Measured on 1 KiB to 256 KiB row strides, a
// fifth to a third faster on one thread than prefetching 32 rows ahead into
// the first-level cache.)
inline constexpr std::int64_t PREFETCH_FAR_ROWS = 48;
inline constexpr std::size_t PREFETCH_FAR_STRIDE = 1024;
// Rows of strided arrays that the block forms read where they lie, or copy
// a segment at a time into a buffer, are prefetched this many rows ahead of
// the rows they read, into the second-level cache: the band rows synthesis
// reads in place, those its staged segments copy (the copies of two arrays,
// both bands), and, twice as many rows ahead (an output's window moves on by
// two rows), the signal rows the interior windows of analysis read in place.
// (The copies of one array, the signal rows analysis stages, prefetch
// PREFETCH_FAR_ROWS ahead.)
inline constexpr std::int64_t PREFETCH_BAND_ROWS = 16;

// Prefetches samples [first, first + count) of the lanes of `lanes` ahead of
// lane k (prefetch_lanes_ahead, `span` bytes of each lane read in all, by
// default those samples) when they are contiguous and few enough
// (prefetches_lane): the one-lane loops call it before running lane k.
// With Write, for writing: a destination lane written with ordinary stores,
// whose lines would otherwise be read on demand by its first stores.
template <int Write = 0, class T, std::size_t N>
inline void prefetch_lane_ahead(const LaneChunk<T, N>& lanes, std::size_t k, std::uint64_t first,
                                std::uint64_t count, std::size_t span = 0) {
    if (lanes.stride == 1 && count > 0 && prefetches_lane(count, sizeof(T)))
        prefetch_lanes_ahead(k, lanes.width, span > 0 ? span : count * sizeof(T), 1, [&](std::size_t j) {
            prefetch_lines<Write, 3>(lanes.base + lanes.offsets[j] + first, count);
        });
}

// Prefetches samples [first, first + count) of the `width` lanes after a
// chunk's, into the second-level cache: the lanes a pass moves next when the
// chunk's lanes lie at equal steps and the next chunk continues them. Only
// ever prefetched, so the addresses are reckoned as numbers.
template <class T, std::size_t N>
inline void prefetch_lanes_after(const LaneChunk<T, N>& lanes, std::uint64_t first, std::uint64_t count) {
    if (lanes.width < 2 || count == 0) return;
    const std::int64_t step = lanes.offsets[1] - lanes.offsets[0];
    const auto start = reinterpret_cast<std::uintptr_t>(lanes.base + lanes.offsets[0] + first);
    for (std::size_t k = lanes.width; k < 2 * lanes.width; ++k)
        prefetch_lines<0, 2>(reinterpret_cast<const T*>(
                                 start + static_cast<std::uintptr_t>(static_cast<std::int64_t>(k) * step *
                                                                     static_cast<std::int64_t>(sizeof(T)))),
                             count);
}

// The row `ahead` rows on from row i of `count` rows `stride` elements apart
// that hold `width` adjacent lanes; past the last row, the row as far into
// the next chunk of the row of lanes (the `width` lanes beside these), which
// a pass moves next. The row moves and the block kernels prefetch it, so
// that a chunk does not start on demand misses. Only ever prefetched: it may
// lie outside the array, so its address is reckoned as a number.
template <class T, class W>
inline T* row_ahead(T* row, std::int64_t ahead, std::int64_t i, std::int64_t count, std::int64_t stride, W width) {
    const std::int64_t skip = i + ahead >= count ? static_cast<std::int64_t>(width) - count * stride : 0;
    const auto bytes = (ahead * stride + skip) * static_cast<std::int64_t>(sizeof(T));
    return reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(row) + static_cast<std::uintptr_t>(bytes));
}

// Whether rows `stride` elements of `size` bytes apart are that far apart.
inline bool far_apart(std::int64_t stride, std::size_t size) {
    return stride_magnitude(stride) * size >= PREFETCH_FAR_STRIDE;
}

// Whether rows `stride` elements of `size` bytes apart can be read where
// they lie a few dozen at a time and stay in the first-level cache
// together: 32 rows in a row fall at most 3 to a set of its 64 sets of
// 64-byte lines (4 KiB a way, 12 ways). Rows a multiple of 4 KiB apart fall
// all into one set and evict each other (read in place, the band rows of
// synthesis passes along axis 0 of 256x256x256 float64 and 4096x4096
// float32 made them twice as slow as gathered into the scratch first).
inline bool rows_spread_over_sets(std::int64_t stride, std::size_t size) {
    const std::uint64_t bytes = stride_magnitude(stride) * size;
    unsigned char in_set[64] = {};
    for (std::uint64_t r = 0; r < 32; ++r)
        if (++in_set[(r * bytes / CACHE_LINE) % 64] > 3) return false;
    return true;
}

// Passes and row moves that write at least this many bytes of an array write
// its whole cache lines with streaming stores: such an array is too large to
// stay in the cache for the next pass anyway, and streaming spares the read
// of each line before it is overwritten and the eviction of useful lines.
// With ordinary stores throughout instead, level-1 Bior4_4 passes of 64 MiB
// float32 and 128 MiB float64 arrays on all cores took 1.12-1.36 times as
// long, contiguous and strided axes alike (axis 0 of 4096x4096 the most).
inline constexpr std::uint64_t STREAM_SPAN = std::uint64_t(16) << 20;

// Whether `rows` rows `pitch` elements of `elem` bytes apart span STREAM_SPAN:
// row moves over such rows write their whole cache lines with streaming
// stores.
inline bool spans_stream(std::uint64_t rows, std::int64_t pitch, std::size_t elem) {
    return rows * stride_magnitude(pitch) * elem >= STREAM_SPAN;
}

// Whether the `rows` result rows of a block, `pitch` elements apart from
// `first`, are written with streaming stores: every row whole cache lines,
// and the rows part of a destination too large to stay in the cache for the
// next pass: `large` (the pass's, written from other memory), or the rows
// spanning at least STREAM_SPAN bytes of it. The caller fences them
// afterwards.
template <class T>
bool stream_rows(const T* first, std::ptrdiff_t pitch, std::uint64_t rows, std::size_t lanes, bool large) {
    const auto pitch_bytes = stride_magnitude(pitch) * sizeof(T);
    return (lanes * sizeof(T)) % CACHE_LINE == 0 && reinterpret_cast<std::uintptr_t>(first) % CACHE_LINE == 0 &&
           pitch_bytes % CACHE_LINE == 0 && (large || spans_stream(rows, pitch, sizeof(T)));
}

namespace stream_detail {

// Writes [d, d + bytes): the whole cache lines with streaming stores of the
// 16-byte pieces piece(at) (at: the offset of the piece), the partial lines at
// either end (shared with the neighbouring lanes) with ordinary stores via
// edge(at, count), called only for a partial line there is. (The C library's
// AVX-512 memset stores a masked 64 bytes from its start for fewer bytes,
// zero included: such a store on a line about to be written with streaming
// stores cost a whole memory latency per call here: split and stacked, a
// 256-sample lane out of the cache took three times as long as copied and
// interleaved (bench_lanes).)
template <class Piece, class Edge>
inline void stream_lines(unsigned char* d, std::size_t bytes, const Piece& piece, const Edge& edge) {
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(d) % CACHE_LINE;
    const std::size_t head = std::min(bytes, (CACHE_LINE - misaligned) % CACHE_LINE);
    if (head > 0) edge(0, head);
    std::size_t at = head;
    for (; at + CACHE_LINE <= bytes; at += CACHE_LINE)
        for (std::size_t q = 0; q < CACHE_LINE; q += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + at + q), piece(at + q));
    if (at < bytes) edge(at, bytes - at);
}

}  // namespace stream_detail

// dst[0, bytes) = src[0, bytes): the whole cache lines with streaming stores,
// the partial lines at either end with ordinary ones. The caller fences the
// streaming stores before the memory is handed on. (64-byte streaming stores,
// a line each, wrote the staged analysis chunks out no faster.)
inline void stream_row(void* dst, const void* src, std::size_t bytes) {
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    stream_detail::stream_lines(
        d, bytes, [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)); },
        [&](std::size_t at, std::size_t count) { std::memcpy(d + at, s + at, count); });
}

// dst[m] = times(src[m], k) for m < n, as stream_row. dst and src are
// aligned to their components, so that the 16-byte pieces hold whole ones.
template <class T>
inline void stream_scaled_row(T* dst, const T* src, std::size_t n, real_t<T> k) {
    using R = real_t<T>;
    auto* d = reinterpret_cast<unsigned char*>(dst);
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    stream_detail::stream_lines(
        d, n * sizeof(T),
        [&](std::size_t at) {
            if constexpr (std::is_same_v<R, float>) {
                return _mm_castps_si128(
                    _mm_mul_ps(_mm_loadu_ps(reinterpret_cast<const float*>(s + at)), _mm_set1_ps(k)));
            } else if constexpr (std::is_same_v<R, double>) {
                return _mm_castpd_si128(
                    _mm_mul_pd(_mm_loadu_pd(reinterpret_cast<const double*>(s + at)), _mm_set1_pd(k)));
            } else {
                R v[16 / sizeof(R)];
                std::memcpy(v, s + at, 16);
                for (R& x : v) x = x * k;
                __m128i r;
                std::memcpy(&r, v, 16);
                return r;
            }
        },
        [&](std::size_t at, std::size_t count) {
            for (std::size_t q = 0; q < count; q += sizeof(R))
                *reinterpret_cast<R*>(d + at + q) = *reinterpret_cast<const R*>(s + at + q) * k;
        });
}

// dst[0, bytes) = zero bytes (+0.0 of every element type), as stream_row.
// The partial lines are copied from zeros rather than set with memset, whose
// short forms store a whole masked line from their start (see stream_lines).
inline void stream_zero(void* dst, std::size_t bytes) {
    static constexpr unsigned char zeros[CACHE_LINE] = {};
    auto* d = static_cast<unsigned char*>(dst);
    stream_detail::stream_lines(
        d, bytes, [](std::size_t) { return _mm_setzero_si128(); },
        [&](std::size_t at, std::size_t count) { std::memcpy(d + at, zeros, count); });
}

}  // namespace vorl
