// Moves between lanes and contiguous bands: stacking two bands into a lane
// with a zero gap, splitting a lane into its even and odd samples, their
// inverses, single lanes to and from buffers, and the row moves of blocks of
// adjacent lanes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

#include <emmintrin.h>

#include "error.hpp"
#include "iter.hpp"
#include "lanes_avx2.hpp"
#include "prefetch.hpp"

namespace vorl {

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
    return static_cast<std::uint64_t>(stride < 0 ? -stride : stride) * size >= PREFETCH_FAR_STRIDE;
}

// Whether rows `stride` elements of `size` bytes apart can be read where
// they lie a few dozen at a time and stay in the first-level cache
// together: 32 rows in a row fall at most 3 to a set of its 64 sets of
// 64-byte lines (4 KiB a way, 12 ways). Rows a multiple of 4 KiB apart fall
// all into one set and evict each other (read in place, the band rows of
// synthesis passes along axis 0 of 256x256x256 float64 and 4096x4096
// float32 made them twice as slow as gathered into the scratch first).
inline bool rows_spread_over_sets(std::int64_t stride, std::size_t size) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(stride < 0 ? -stride : stride) * size;
    unsigned char in_set[64] = {};
    for (std::uint64_t r = 0; r < 32; ++r)
        if (++in_set[(r * bytes / CACHE_LINE) % 64] > 3) return false;
    return true;
}

// Whether `rows` rows `pitch` elements of `elem` bytes apart span STREAM_SPAN:
// row moves over such rows write their whole cache lines with streaming
// stores.
inline bool spans_stream(std::uint64_t rows, std::int64_t pitch, std::size_t elem) {
    return rows * static_cast<std::uint64_t>(pitch < 0 ? -pitch : pitch) * elem >= STREAM_SPAN;
}

namespace utils_detail {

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

}  // namespace utils_detail

// dst[0, bytes) = src[0, bytes): the whole cache lines with streaming stores,
// the partial lines at either end with ordinary ones. The caller fences the
// streaming stores before the memory is handed on. (64-byte streaming stores,
// a line each, wrote the staged analysis chunks out no faster.)
inline void stream_row(void* dst, const void* src, std::size_t bytes) {
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
    utils_detail::stream_lines(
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
    utils_detail::stream_lines(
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
    utils_detail::stream_lines(
        d, bytes, [](std::size_t) { return _mm_setzero_si128(); },
        [&](std::size_t at, std::size_t count) { std::memcpy(d + at, zeros, count); });
}

// The factors two bands are scaled by as they move (each component of each
// element multiplied by its band's factor); moves given none copy.
template <class T>
struct BandFactors {
    real_t<T> first;
    real_t<T> second;
};

// The factor of the first or the second band of k, none when k is none (not
// 1, which would still multiply: a signalling NaN would come out quiet).
template <class T>
std::optional<real_t<T>> band_factor(const std::optional<BandFactors<T>>& k, bool second) {
    if (!k) return std::nullopt;
    return second ? k->second : k->first;
}

// lane[0, len) = [in (times k) | zeros], `in` at its start: contiguous lanes
// of a large pass (lane.stream) with streaming stores.
template <class T>
void put_contiguous(const Lane<T>& lane, std::span<const T> in, std::uint64_t len,
                    std::optional<real_t<T>> k = {}) {
    if (lane.stream) {
        if (k) stream_scaled_row(lane.ptr, in.data(), in.size(), *k);
        else stream_row(lane.ptr, in.data(), in.size() * sizeof(T));
        stream_zero(lane.ptr + in.size(), (len - in.size()) * sizeof(T));
        return;
    }
    if (k) scale_run(in.data(), in.size(), *k, lane.ptr);
    else copy_run(in.data(), in.size(), lane.ptr);
    std::fill(lane.ptr + in.size(), lane.ptr + len, T{});
}

// lane = [first | zeros | second], each band times its factor if given.
template <class T>
void slice_stack(std::span<const T> first, std::span<const T> second, const Lane<T>& lane,
                 std::type_identity_t<std::optional<BandFactors<T>>> k = {}) {
    const std::uint64_t nf = first.size(), ns = second.size(), n = lane.len;
    if (n < nf + ns) VORL_ABORT("invalid lengths for slice stack, first: {}, second: {}, third: {}", nf, ns, n);
    const auto kf = band_factor<T>(k, false), ks = band_factor<T>(k, true);
    if (lane.stride == 1) {
        put_contiguous(lane, first, n - ns, kf);
        put_contiguous(Lane<T>{lane.ptr + (n - ns), ns, 1, lane.stream}, second, ns, ks);
        return;
    }
    for (std::uint64_t m = 0; m < nf; ++m) lane[m] = kf ? times(first[m], *kf) : first[m];
    for (std::uint64_t m = nf; m < n - ns; ++m) lane[m] = T{};
    for (std::uint64_t m = 0; m < ns; ++m) lane[n - ns + m] = ks ? times(second[m], *ks) : second[m];
}

// first = lead[0..nf), second = trail[n-ns..n) with n = trail.len: the two
// bands of a lane, which may be read from two different lanes; each band
// times its factor if given.
template <class T, class L, class H>
void slice_unstack(const Lane<L>& lead, const Lane<H>& trail, std::span<T> first, std::span<T> second,
                   std::type_identity_t<std::optional<BandFactors<T>>> k = {}) {
    const std::uint64_t nf = first.size(), ns = second.size(), n = trail.len;
    if (lead.len < nf || n < ns)
        VORL_ABORT("invalid lengths for slice stack, first: {}, second: {}, third: {}", nf, ns, n);
    auto band = [](const auto& lane, std::uint64_t at, std::span<T> out, std::optional<real_t<T>> f) {
        const std::uint64_t len = out.size();
        if (lane.stride == 1) {
            if (f) scale_run<T>(lane.ptr + at, len, *f, out.data());
            else copy_run<T>(lane.ptr + at, len, out.data());
        } else {
            for (std::uint64_t m = 0; m < len; ++m) out[m] = f ? times<T>(lane[at + m], *f) : T(lane[at + m]);
        }
    };
    band(lead, 0, first, band_factor<T>(k, false));
    band(trail, n - ns, second, band_factor<T>(k, true));
}

// first = lane[0..nf), second = lane[n-ns..n)
template <class T, class L>
void slice_unstack(const Lane<L>& lane, std::span<T> first, std::span<T> second) {
    const std::uint64_t nf = first.size(), ns = second.size(), n = lane.len;
    if (n < nf + ns) VORL_ABORT("invalid lengths for slice stack, first: {}, second: {}, third: {}", nf, ns, n);
    slice_unstack(lane, lane, first, second);
}

// evens[i] = lane[2i], odds[i] = lane[2i+1]
template <class T, class L>
void slice_deinterleave(const Lane<L>& lane, std::span<T> evens, std::span<T> odds) {
    const std::uint64_t n = lane.len, no = odds.size(), ne = evens.size();
    VORL_ASSERT_EQ(n / 2, no, "incorrect odd length, {}, for slice deinterleave", no);
    VORL_ASSERT_EQ(no + n % 2, ne, "incorrect even length, {}, for slice deinterleave", ne);
    if (lane.stride == 1) {
        split_pairs<T>(lane.ptr, evens.data(), odds.data(), no);
    } else {
        for (std::uint64_t i = 0; i < no; ++i) {
            evens[i] = lane[2 * i];
            odds[i] = lane[2 * i + 1];
        }
    }
    if (ne > no) evens[ne - 1] = lane[n - 1];
}

// lane[2i] = evens[i], lane[2i+1] = odds[i]
template <class T>
void slice_interleave(std::span<const T> evens, std::span<const T> odds, const Lane<T>& lane) {
    const std::uint64_t n = lane.len, no = odds.size(), ne = evens.size();
    VORL_ASSERT_EQ(n / 2, no);
    VORL_ASSERT_EQ(no + n % 2, ne);
    if (lane.stride == 1) {
        merge_pairs<T>(evens.data(), odds.data(), lane.ptr, no, lane.stream);
    } else {
        for (std::uint64_t i = 0; i < no; ++i) {
            lane[2 * i] = evens[i];
            lane[2 * i + 1] = odds[i];
        }
    }
    if (ne > no) lane[n - 1] = evens[ne - 1];
}

// Row moves of a chunk's adjacent lanes (their samples at each position are
// `width` neighbouring elements, a row) to and from position-major buffers of
// rows of `width`. Lane rows [first, first + count) are dealt out in turn to
// `Ways` buffers: lane row first + i <-> row i / Ways of buffer i % Ways
// (Ways = 2 splits even and odd positions). Whole rows move at once, in one
// walk down the lanes; rows ahead are prefetched, being a whole array row
// apart. A chunk of the full N lanes moves rows of a size known at compile
// time. Rows moved into a large destination (lanes.stream) or spanning
// STREAM_SPAN bytes are written with streaming stores where they are whole
// cache lines. Given a factor k, every element moved is multiplied by it
// (each component on its own).
//
// Whether a chunk's lanes move as rows: adjacent lanes along a strided axis,
// at least a vector (32 bytes) of them; narrower pieces go lane by lane.
template <class P, std::size_t N>
bool moves_as_rows(const LaneChunk<P, N>& lanes) {
    return lanes.stride != 1 && lanes.width * sizeof(P) >= 32 && lanes.adjacent();
}

// f(width), with width as a constant when it is one of Ns. Always inlined,
// so that f keeps the instruction set of the function that calls it.
template <std::size_t... Ns, class F>
inline __attribute__((always_inline)) void with_row_width(std::size_t width, const F& f) {
    if (!((width == Ns && (f(std::integral_constant<std::size_t, Ns>{}), true)) || ...)) f(width);
}

template <std::size_t Ways, class L, std::size_t N, class T>
void gather_rows(const LaneChunk<L, N>& lanes, std::uint64_t first, std::uint64_t count,
                 const std::array<T*, Ways>& bufs, std::type_identity_t<std::optional<real_t<T>>> k = {}) {
    const std::int64_t st = lanes.stride;
    const bool far = far_apart(st, sizeof(L));
    const real_t<T> f = k.value_or(real_t<T>(1));
    auto walk = [&](auto width, auto far, auto scaled) {
        const L* row = lanes.base + lanes.offsets[0] + static_cast<std::int64_t>(first) * st;
        constexpr std::int64_t ahead = far ? PREFETCH_FAR_ROWS : PREFETCH_BLOCK_ROWS;
        for (std::uint64_t i = 0; i < count; ++i, row += st) {
            const L* pre = row_ahead(row, ahead, i, count, st, width);
            if constexpr (far) prefetch_lines<0, 2>(pre, width);
            else prefetch_lines<0, 3>(pre, width);
            T* to = bufs[i % Ways] + (i / Ways) * width;
            if constexpr (scaled) scale_row<T>(row, width, f, to);
            else __builtin_memcpy(to, row, width * sizeof(T));
        }
    };
    with_row_width<N, N / 2>(lanes.width, [&](auto width) {
        auto with_far = [&](auto scaled) {
            if (far) walk(width, std::true_type{}, scaled);
            else walk(width, std::false_type{}, scaled);
        };
        if (k) with_far(std::true_type{});
        else with_far(std::false_type{});
    });
}

template <std::size_t Ways, class T, std::size_t N>
void scatter_rows(const std::array<const T*, Ways>& bufs, const LaneChunk<T, N>& lanes, std::uint64_t first,
                  std::uint64_t count, std::type_identity_t<std::optional<real_t<T>>> k = {}) {
    const std::int64_t st = lanes.stride;
    T* row = lanes.base + lanes.offsets[0] + static_cast<std::int64_t>(first) * st;
    const std::size_t width = lanes.width;
    if (width * sizeof(T) >= CACHE_LINE && (lanes.stream || spans_stream(count, st, sizeof(T)))) {
        auto stream = [&](const auto& put) {
            for (std::uint64_t i = 0; i < count; ++i, row += st) put(row, bufs[i % Ways] + (i / Ways) * width);
        };
        if (k) stream([&](T* to, const T* from) { stream_scaled_row(to, from, width, *k); });
        else stream([&](T* to, const T* from) { stream_row(to, from, width * sizeof(T)); });
        _mm_sfence();
        return;
    }
    const bool far = far_apart(st, sizeof(T));
    const real_t<T> f = k.value_or(real_t<T>(1));
    auto walk = [&](auto width, auto scaled) {
        for (std::uint64_t i = 0; i < count; ++i, row += st) {
            if (far) prefetch_lines<0, 2>(row_ahead(row, PREFETCH_FAR_ROWS, i, count, st, width), width);
            else prefetch_lines<1, 3>(row_ahead(row, PREFETCH_BLOCK_ROWS, i, count, st, width), width);
            const T* from = bufs[i % Ways] + (i / Ways) * width;
            if constexpr (scaled) scale_row(from, width, f, row);
            else __builtin_memcpy(row, from, width * sizeof(T));
        }
    };
    with_row_width<N, N / 2>(width, [&](auto width) {
        if (k) walk(width, std::true_type{});
        else walk(width, std::false_type{});
    });
}

namespace lanes_detail {

// Samples [first, first + count) of each of the chunk's lanes to rows
// (ToRows), or rows to them.
template <bool ToRows, class L, std::size_t N, class T>
void move_lanes(const LaneChunk<L, N>& lanes, std::uint64_t first, std::uint64_t count,
                std::conditional_t<ToRows, T*, const T*> rows) {
    static_assert(sizeof(L) == sizeof(T));
    const std::size_t width = lanes.width;
    if constexpr (shuffled<T>) {
        if (process_body() == Body::Avx2) {
            using Byte = std::conditional_t<ToRows, const unsigned char, unsigned char>;
            using RowByte = std::conditional_t<ToRows, unsigned char, const unsigned char>;
            std::array<Byte*, N> at{};
            for (std::size_t k = 0; k < width; ++k)
                at[k] = reinterpret_cast<Byte*>(lanes.base + lanes.offsets[k] + first);
            transpose_lanes_avx2<sizeof(T), ToRows>(at.data(), width, count, reinterpret_cast<RowByte*>(rows));
            return;
        }
    }
    for (std::size_t k = 0; k < width; ++k) {
        L* lane = lanes.base + lanes.offsets[k] + first;
        for (std::uint64_t i = 0; i < count; ++i) {
            if constexpr (ToRows) rows[i * width + k] = lane[i];
            else lane[i] = rows[i * width + k];
        }
    }
}

}  // namespace lanes_detail

// Between a chunk's contiguous lanes and position-major rows of `width`
// elements (row i holds sample i of every lane): gather_lanes fills rows
// [0, count) from samples [first, first + count) of each lane; scatter_lanes
// writes row i into sample i of each lane for i < count and clears the rest
// of each lane. The AVX2 body moves square tiles of whole vectors through
// registers, the portable one element by element.
template <class L, std::size_t N, class T>
void gather_lanes(const LaneChunk<L, N>& lanes, std::uint64_t first, std::uint64_t count, T* rows) {
    lanes_detail::move_lanes<true, L, N, T>(lanes, first, count, rows);
}

template <class T, std::size_t N>
void scatter_lanes(const T* rows, const LaneChunk<T, N>& lanes, std::uint64_t count) {
    lanes_detail::move_lanes<false, T, N, T>(lanes, 0, count, rows);
    for (std::size_t k = 0; k < lanes.width; ++k)
        std::fill(lanes.base + lanes.offsets[k] + static_cast<std::int64_t>(count),
                  lanes.base + lanes.offsets[k] + static_cast<std::int64_t>(lanes.len), T{});
}

// Single-lane read and write of a contiguous buffer (the rest of the lane
// cleared on write).
template <class L, class T>
void read_lane(const Lane<L>& lane, std::span<T> out) {
    if (lane.len < out.size())
        VORL_ABORT("Output slice with length {} too long for strided slice with length {}.", out.size(), lane.len);
    if (lane.stride == 1) copy_run<T>(lane.ptr, out.size(), out.data());
    else
        for (std::uint64_t k = 0; k < out.size(); ++k) out[k] = lane[k];
}
template <class T>
void write_lane(std::span<const T> in, const Lane<T>& lane) {
    if (lane.len < in.size())
        VORL_ABORT("Output slice with length {} too long for strided slice with length {}.", in.size(), lane.len);
    if (lane.stride == 1) {
        put_contiguous(lane, in, lane.len);
        return;
    }
    for (std::uint64_t k = 0; k < in.size(); ++k) lane[k] = in[k];
    for (std::uint64_t k = in.size(); k < lane.len; ++k) lane[k] = T{};
}

}  // namespace vorl
