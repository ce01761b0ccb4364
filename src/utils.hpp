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
