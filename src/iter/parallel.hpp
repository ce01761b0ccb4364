// Parallel passes over the lanes of a block, a piece of up to N lanes at a
// time. The lanes form rows: the lane dimensions merged wherever every block
// of the pass allows it (a dimension that follows the next without a gap),
// the last merged dimension being a row. Each row is cut into pieces: when
// its lanes lie side by side in the destination, a narrower first piece
// brings the later ones to a boundary of min(64, N elements) bytes, so that
// the rows of a piece of adjacent lanes are whole cache lines; then pieces of
// N lanes (N/2 in a pass of few lanes shared among the workers; pieces of
// contiguous or long lanes no wider than two cache lines), and the rest.
// Which lanes share a piece never changes a result: every form of a pass
// gives each lane the same bits. The destination chunks of a large pass that
// reads other memory are marked for streaming stores (LaneChunk::stream).
// A pass may walk several blocks of equal shape in step (input and output):
// lane k of one is always handled together with lane k of the others; the
// last block is the destination.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <emmintrin.h>

#include "iter.hpp"
#include "lanes_avx2.hpp"
#include "pool.hpp"
#include "prefetch.hpp"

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

namespace parallel_detail {

// The lanes of M blocks of equal lane shape as rows of `row_lanes` lanes:
// per block, the dimensions that enumerate the rows (`outer`, walked by a
// LaneCursor) and the offset from one lane of a row to the next (`step`).
template <std::size_t M>
struct LaneRows {
    std::uint64_t rows = 1, row_lanes = 1;
    std::array<ArrayInfo, M> outer;
    std::array<std::int64_t, M> step{};
};

template <std::size_t M>
LaneRows<M> lane_rows(const std::array<const ArrayInfo*, M>& infos) {
    LaneRows<M> r;
    const auto& shape = infos[0]->lane_shape;
    for (std::size_t i = 1; i < M; ++i)
        VORL_ASSERT_EQ(infos[i]->lane_shape, shape, "the blocks a pass reads and writes differ in their lane shapes");
    // Dimensions of extent 1 add nothing; the last of the rest is the row,
    // merged with the ones before it while every block allows it.
    std::vector<std::size_t> dims;
    for (std::size_t d = 0; d < shape.size(); ++d)
        if (shape[d] != 1) dims.push_back(d);
    if (!dims.empty()) {
        const std::size_t last = dims.back();
        r.row_lanes = shape[last];
        for (std::size_t i = 0; i < M; ++i) r.step[i] = infos[i]->lane_strides[last];
        dims.pop_back();
        while (!dims.empty()) {
            const std::size_t d = dims.back();
            bool merges = true;
            for (std::size_t i = 0; i < M; ++i)
                merges = merges && infos[i]->lane_strides[d] ==
                                       r.step[i] * static_cast<std::int64_t>(r.row_lanes);
            if (!merges) break;
            r.row_lanes *= shape[d];
            dims.pop_back();
        }
    }
    for (std::size_t i = 0; i < M; ++i) {
        r.outer[i].lane_len = infos[i]->lane_len;
        r.outer[i].lane_stride = infos[i]->lane_stride;
        for (auto d : dims) {
            r.outer[i].lane_shape.push_back(shape[d]);
            r.outer[i].lane_strides.push_back(infos[i]->lane_strides[d]);
        }
    }
    for (auto d : dims) r.rows *= shape[d];
    return r;
}

// Fewest pieces a pass is cut into when its lanes allow.
inline constexpr std::uint64_t MIN_PIECES = 64;

// Bytes of samples across the lanes of a narrow piece: half a chunk (two
// cache lines), the narrower of the two row widths the row kernels are
// compiled for. And the most samples a piece wider than that may hold: lanes
// of up to 512 samples (4096 bytes of float64) at four cache lines of lanes.
inline constexpr std::size_t NARROW_PIECE_BYTES = CHUNK_BYTES / 2;
static_assert(NARROW_PIECE_BYTES == 128, "a narrow piece is two cache lines of lanes");
inline constexpr std::uint64_t WIDE_PIECE_BYTES = 128 * 1024;

// Lanes in the first piece of a row whose first lane is at `first` and whose
// lanes lie `step` elements apart: enough to bring the next lane to a
// boundary of min(64, N elements) bytes when the lanes are side by side, else
// none.
template <std::size_t N, class P>
std::uint64_t head_lanes(const P* first, std::int64_t step, std::uint64_t row_lanes) {
    constexpr std::size_t size = sizeof(P);
    constexpr std::size_t align = std::min<std::size_t>(64, N * size);
    const std::size_t mis = reinterpret_cast<std::uintptr_t>(first) % align;
    if (step != 1 || row_lanes <= N || mis % size != 0) return 0;
    return ((align - mis) % align) / size;
}

// The bytes [lo, hi) a block's lanes touch.
struct ByteRange {
    std::uintptr_t lo, hi;
    bool overlaps(const ByteRange& o) const { return lo < o.hi && o.lo < hi; }
};

template <class P>
ByteRange byte_range(const LaneSide<P>& side) {
    const ArrayInfo& info = *side.info;
    std::int64_t lo = 0, hi = 0;
    auto extend = [&](std::uint64_t extent, std::int64_t stride) {
        if (extent == 0) return;
        const std::int64_t reach = static_cast<std::int64_t>(extent - 1) * stride;
        (reach < 0 ? lo : hi) += reach;
    };
    extend(info.lane_len, info.lane_stride);
    for (std::size_t d = 0; d < info.lane_shape.size(); ++d) extend(info.lane_shape[d], info.lane_strides[d]);
    const auto base = reinterpret_cast<std::uintptr_t>(side.data);
    return {base + static_cast<std::uintptr_t>(lo * static_cast<std::int64_t>(sizeof(P))),
            base + static_cast<std::uintptr_t>((hi + 1) * static_cast<std::int64_t>(sizeof(P)))};
}

}  // namespace parallel_detail

// Runs a pass over the lanes of one or more blocks of equal lane structure.
// For each parallel piece of work, make_scratch(W) is called once, W being
// the widest piece of the pass (at most N lanes), and its result is handed
// to body(scratch, LaneChunk<P, N>...) for every piece of lanes in it.
template <std::size_t N, class MakeScratch, class Body, class... P>
void run_lane_pass(const MakeScratch& make_scratch, const Body& body, LaneSide<P>... sides) {
    static_assert(sizeof...(P) >= 1);
    constexpr std::size_t M = sizeof...(P);
    const auto r = parallel_detail::lane_rows<M>({sides.info...});
    const std::uint64_t lanes = r.rows * r.row_lanes;
    if (lanes == 0) return;
    const auto* dst_first = std::get<M - 1>(std::tuple{sides.data...});
    // A pass over few samples runs on the calling thread: waking the pool
    // would cost more than the work.
    std::uint64_t samples = 0;
    ((samples = std::max(samples, lanes * sides.info->lane_len)), ...);
    const bool serial = samples < pool::serial_pass_samples();
    // Pieces of N lanes, or of N/2 when a pass shared among the workers would
    // have fewer than MIN_PIECES of N and the halves still span whole cache
    // lines: enough pieces to go round on the small blocks of the coarse
    // levels. Pieces wider than NARROW_PIECE_BYTES of lanes are cut to that
    // width where they gain nothing or cost memory: contiguous destination
    // lanes (each a run of memory of its own), and lanes so long that a
    // piece's samples exceed WIDE_PIECE_BYTES (its scratch holds them all,
    // once per worker).
    constexpr std::size_t size = sizeof(*dst_first);
    std::uint64_t lane_len = 0;
    ((lane_len = std::max(lane_len, sides.info->lane_len)), ...);
    std::uint64_t piece = N;
    if (N * size > parallel_detail::NARROW_PIECE_BYTES &&
        (std::get<M - 1>(std::tuple{sides.info...})->lane_stride == 1 ||
         N * size * lane_len > parallel_detail::WIDE_PIECE_BYTES))
        piece = std::max<std::size_t>(1, parallel_detail::NARROW_PIECE_BYTES / size);
    if (piece * size >= parallel_detail::NARROW_PIECE_BYTES && !serial && !pool::inline_runs() &&
        r.rows * ((r.row_lanes + piece - 1) / piece) < parallel_detail::MIN_PIECES)
        piece /= 2;
    // A destination too large to stay in the cache for the next pass, written
    // from other memory: its contiguous lanes, and the rows of its chunks of
    // adjacent strided lanes, are written with streaming stores, fenced at
    // the end of every piece of work. A pass that reads what it writes has
    // those lines in the cache already; it keeps ordinary stores.
    const auto dst_side = std::get<M - 1>(std::tuple{sides...});
    bool stream = M >= 2 && lanes * dst_side.info->lane_len * sizeof(*dst_first) >= STREAM_SPAN;
    if (stream) {
        const auto dst_range = parallel_detail::byte_range(dst_side);
        std::size_t side_index = 0;
        ((stream = stream && (++side_index == M || !parallel_detail::byte_range(sides).overlaps(dst_range))), ...);
    }
    const std::uint64_t head = parallel_detail::head_lanes<N>(dst_first, r.step[M - 1], r.row_lanes);
    const std::uint64_t per_row = (head > 0 ? 1 : 0) + (r.row_lanes - head + piece - 1) / piece;
    const std::size_t widest = static_cast<std::size_t>(std::min<std::uint64_t>(piece, r.row_lanes));

    pool::parallel_for_units(r.rows * per_row, [&](std::uint64_t b, std::uint64_t e) {
        auto scratch = make_scratch(widest);
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::array<LaneCursor, M> cur{LaneCursor(r.outer[I], b / per_row, r.rows)...};
            std::array<std::int64_t, M> at{};
            std::uint64_t row = UINT64_MAX;
            for (std::uint64_t u = b; u < e; ++u) {
                if (u / per_row != row) {
                    row = u / per_row;
                    ((at[I] = cur[I].next()), ...);
                }
                const std::uint64_t p = u % per_row;
                const std::uint64_t first = p == 0 ? 0 : head > 0 ? head + (p - 1) * piece : p * piece;
                const std::uint64_t width =
                    p == 0 && head > 0 ? head : std::min<std::uint64_t>(piece, r.row_lanes - first);
                auto chunk = [&](const auto& side, std::int64_t row_at, std::int64_t step, bool is_dst) {
                    using C = LaneChunk<std::remove_pointer_t<decltype(side.data)>, N>;
                    C c{side.data, {}, side.info->lane_len, side.info->lane_stride, static_cast<std::size_t>(width),
                        is_dst && stream};
                    for (std::size_t k = 0; k < c.width; ++k)
                        c.offsets[k] = row_at + static_cast<std::int64_t>(first + k) * step;
                    return c;
                };
                body(scratch, chunk(sides, at[I], r.step[I], I == M - 1)...);
            }
        }(std::index_sequence_for<P...>{});
        if (stream) _mm_sfence();
    }, serial);
}

// dst[i] = src[i] over the destination lane, block-copied when both are contiguous.
template <class T>
void copy_lane(const Lane<T>& d, const Lane<const T>& s) {
    if (d.stride == 1 && s.stride == 1) {
        copy_run(s.ptr, d.len, d.ptr);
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
    std::uint64_t axis = 0;
    for (std::size_t d = 1; d < v.ndim(); ++d)
        if (stride_magnitude(v.strides[d]) < stride_magnitude(v.strides[axis])) axis = d;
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
        [](std::size_t) { return None{}; },
        [](None, const LaneChunk<const T, N>& s, const LaneChunk<T, N>& d) {
            if (d.adjacent() && s.adjacent()) {
                auto rows = [&](auto width) {
                    T* drow = d.base + d.offsets[0];
                    const T* srow = s.base + s.offsets[0];
                    for (std::uint64_t i = 0; i < d.len; ++i, drow += d.stride, srow += s.stride)
                        for (std::size_t k = 0; k < width; ++k) drow[k] = srow[k];
                };
                if (d.width == N) rows(std::integral_constant<std::size_t, N>{});
                else rows(d.width);
                return;
            }
            for (std::size_t k = 0; k < d.width; ++k) copy_lane(d.lane(k), s.lane(k));
        },
        lane_side(sp, sinfo), lane_side(dp, dinfo));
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
        [](std::size_t) { return None{}; },
        [&](None, const LaneChunk<T, N>& c) {
            for (std::size_t k = 0; k < c.width; ++k) clear(c.lane(k));
        },
        lane_side(dp, info));
}

}  // namespace vorl
