// Parallel passes over the lanes of a block: all full chunks of N consecutive
// lanes first (one parallel run whose unit is a chunk), then the remaining
// lanes one by one (a second run whose unit is a lane). Which lanes go in
// chunks depends on the lane count and N only, never on the thread count.
// A pass may walk two blocks of equal shape in step (input and output): lane
// k of one is always handled together with lane k of the other.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "iter.hpp"
#include "pool.hpp"

namespace vorl {

// One block's lanes: the view's data pointer and the lane description.
template <class P>
struct LaneSide {
    P* data;
    const ArrayInfo* info;
};

template <class P>
LaneSide<P> lane_side(P* data, const ArrayInfo& info) {
    return {data, &info};
}

// Runs a pass over the lanes of one or more blocks of equal lane structure.
// For each parallel piece, make_chunk_scratch() / make_lane_scratch() is
// called once and its result is handed to every item of the piece:
//   chunk_body(scratch, LaneChunk<P, N>...) for chunks,
//   lane_body(scratch, Lane<P>...) for the remaining lanes.
template <std::size_t N, class MakeChunkScratch, class ChunkBody, class MakeLaneScratch, class LaneBody,
          class... P>
void run_lane_pass(const MakeChunkScratch& make_chunk_scratch, const ChunkBody& chunk_body,
                   const MakeLaneScratch& make_lane_scratch, const LaneBody& lane_body, LaneSide<P>... sides) {
    static_assert(sizeof...(P) >= 1);
    std::uint64_t lanes = UINT64_MAX;
    ((lanes = std::min(lanes, sides.info->lanes())), ...);
    const std::uint64_t chunks = lanes / N;
    const std::uint64_t chunked = chunks * N;
    constexpr std::size_t M = sizeof...(P);
    // A pass over few samples runs on the calling thread: waking the pool
    // would cost more than the work.
    std::uint64_t samples = 0;
    ((samples = std::max(samples, lanes * sides.info->lane_len)), ...);
    const bool serial = samples < pool::serial_pass_samples();

    if (chunks > 0) {
        pool::parallel_for_units(chunks, [&](std::uint64_t b, std::uint64_t e) {
            auto scratch = make_chunk_scratch();
            std::array<LaneCursor, M> cur{LaneCursor(*sides.info, b * N, e * N)...};
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                for (std::uint64_t c = b; c < e; ++c)
                    chunk_body(scratch, LaneChunk<P, N>{sides.data, cur[I].template next_chunk<N>(),
                                                        sides.info->lane_len, sides.info->lane_stride}...);
            }(std::index_sequence_for<P...>{});
        }, serial);
    }
    if (lanes > chunked) {
        pool::parallel_for_units(lanes - chunked, [&](std::uint64_t b, std::uint64_t e) {
            auto scratch = make_lane_scratch();
            std::array<LaneCursor, M> cur{LaneCursor(*sides.info, chunked + b, chunked + e)...};
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                for (std::uint64_t c = b; c < e; ++c)
                    lane_body(scratch,
                              Lane<P>{sides.data + cur[I].next(), sides.info->lane_len, sides.info->lane_stride}...);
            }(std::index_sequence_for<P...>{});
        }, serial);
    }
}

// dst[i] = src[i] over the destination lane, block-copied when both are contiguous.
template <class T>
void copy_lane(const Lane<T>& d, const Lane<const T>& s) {
    if (d.stride == 1 && s.stride == 1) {
        std::copy(s.ptr, s.ptr + d.len, d.ptr);
        return;
    }
    const T* sp = s.ptr;
    T* dp = d.ptr;
    for (std::uint64_t i = 0; i < d.len; ++i, sp += s.stride, dp += d.stride) *dp = *sp;
}

// The axis of smallest stride magnitude (the first such), along which lanes
// touch memory most densely; 0 for a 0-d view.
template <class T>
std::uint64_t smallest_stride_axis(const ArrayView<T>& v) {
    auto mag = [](std::int64_t s) { return s < 0 ? -static_cast<std::uint64_t>(s) : static_cast<std::uint64_t>(s); };
    std::uint64_t axis = 0;
    for (std::size_t d = 1; d < v.ndim(); ++d)
        if (mag(v.strides[d]) < mag(v.strides[axis])) axis = d;
    return axis;
}

// Copies the leading block `shape` of `src` into `dst` (same element type,
// any strides), lane by lane along the destination's smallest-stride axis.
// Elements are moved whole, so the copy is bit-exact.
template <class T>
void copy_over(const ArrayView<const T>& src, const ArrayView<T>& dst, const std::vector<std::uint64_t>& shape) {
    const std::uint64_t axis = smallest_stride_axis(dst);
    auto [sp, sinfo] = lane_parts_from_ndarray(src, shape, axis);
    auto [dp, dinfo] = lane_parts_from_ndarray(dst, shape, axis);
    constexpr std::size_t N = CHUNK<T>;
    struct None {};
    run_lane_pass<N>(
        [] { return None{}; },
        [](None, const LaneChunk<T, N>& d, const LaneChunk<const T, N>& s) {
            if (d.adjacent() && s.adjacent()) {
                T* drow = d.base + d.offsets[0];
                const T* srow = s.base + s.offsets[0];
                for (std::uint64_t i = 0; i < d.len; ++i, drow += d.stride, srow += s.stride)
                    for (std::size_t k = 0; k < N; ++k) drow[k] = srow[k];
                return;
            }
            for (std::size_t k = 0; k < N; ++k) copy_lane(d.lane(k), s.lane(k));
        },
        [] { return None{}; },
        [](None, const Lane<T>& d, const Lane<const T>& s) { copy_lane(d, s); },
        lane_side(dp, dinfo), lane_side(sp, sinfo));
}

// Sets every element of `dst` to zero, in parallel.
template <class T>
void fill_zero(const ArrayView<T>& dst) {
    if (dst.size() == 0 || dst.ndim() == 0) {
        if (dst.ndim() == 0) *dst.data = T{};
        return;
    }
    const std::uint64_t axis = smallest_stride_axis(dst);
    auto [dp, info] = lane_parts_from_ndarray(dst, dst.shape, axis);
    constexpr std::size_t N = CHUNK<T>;
    struct None {};
    auto clear = [](const Lane<T>& l) {
        if (l.stride == 1) {
            std::fill(l.ptr, l.ptr + l.len, T{});
            return;
        }
        for (std::uint64_t i = 0; i < l.len; ++i) l[i] = T{};
    };
    run_lane_pass<N>(
        [] { return None{}; },
        [&](None, const LaneChunk<T, N>& c) {
            for (std::size_t k = 0; k < N; ++k) clear(c.lane(k));
        },
        [] { return None{}; }, [&](None, const Lane<T>& l) { clear(l); }, lane_side(dp, info));
}

}  // namespace vorl
