// Multilevel N-dimensional lifting transform.
//
// Analysis order (forward, adjoint of inverse): finest level first; at each
// level one pass per transformed axis over the level's block: every lane is
// split into its even and odd samples, the lifting operation transforms the
// two bands, and the lane becomes [evens | odds]. The first pass reads the
// input and writes the output; later passes work on the output in place.
//
// Synthesis order (inverse, adjoint of forward): the input is copied into the
// output, then coarsest level first, every lane [evens | odds] of a level's
// block is transformed and interleaved back.
//
// Both orders derive each level's block from one rule: after a level, every
// transformed axis of length n > 1 takes ceil(n/2); an axis runs a pass only
// when its block length is at least 3. Once a level runs no pass no deeper
// level can, so the level loops stop there whatever level was asked for.
#include "lwt/driver.hpp"

#include <algorithm>
#include <complex>

#include "iter/parallel.hpp"
#include "lib.hpp"
#include "scratch.hpp"
#include "utils.hpp"

namespace vorl::lwt {
namespace {

std::vector<std::uint64_t> dedup_axes(std::span<const std::uint64_t> axes) {
    std::vector<std::uint64_t> set;
    set.reserve(axes.size());
    for (auto a : axes)
        if (std::find(set.begin(), set.end(), a) == set.end()) set.push_back(a);
    return set;
}

void check_axes(std::span<const std::uint64_t> axes, std::size_t ndim) {
    for (std::size_t k = 0; k < axes.size(); ++k)
        if (axes[k] >= ndim)
            VORL_ABORT("Requested axis[{}]={} is beyond the dimensionality of shape: {}", k, axes[k], ndim);
}

// Next level's block: every axis of the set longer than 1 takes ceil(n/2).
void shrink_block(std::vector<std::uint64_t>& block, const std::vector<std::uint64_t>& axes) {
    for (auto a : axes)
        if (block[a] > 1) block[a] = ceil_half(block[a]);
}

bool level_runs_a_pass(const std::vector<std::uint64_t>& block, const std::vector<std::uint64_t>& axes) {
    for (auto a : axes)
        if (block[a] >= 3) return true;
    return false;
}

template <class T, std::size_t N>
struct Bands {
    std::array<std::span<T>, N> evens;
    std::array<std::span<T>, N> odds;
    explicit Bands(const ScratchSet<T>& s) {
        for (std::size_t k = 0; k < N; ++k) {
            evens[k] = s[k];
            odds[k] = s[N + k];
        }
    }
};

// Analysis step of N lanes: split each source lane into evens and odds,
// transform, store [evens | odds] into the destination lanes. All reads
// precede all writes, so source and destination may be the same lanes.
template <class T, std::size_t N, class S>
void analysis_chunk(LiftingFn<T> op, const BoundaryCondition& bc, const ScratchSet<T>& scratch,
                    const LaneChunk<S, N>& src, const LaneChunk<T, N>& dst) {
    const Bands<T, N> b(scratch);
    const std::uint64_t n = src.len, ne = b.evens[0].size(), no = b.odds[0].size();
    VORL_ASSERT_EQ(n / 2, no, "incorrect odd length, {}, for slice deinterleave", no);
    VORL_ASSERT_EQ(no + n % 2, ne, "incorrect even length, {}, for slice deinterleave", ne);
    if (src.adjacent()) {
        const S* row = src.base + src.offsets[0];
        for (std::uint64_t i = 0; i < n; ++i, row += src.stride) {
            const auto& band = (i & 1) ? b.odds : b.evens;
            for (std::size_t k = 0; k < N; ++k) band[k][i >> 1] = row[k];
        }
    } else {
        for (std::size_t k = 0; k < N; ++k) slice_deinterleave(src.lane(k), b.evens[k], b.odds[k]);
    }
    for (std::size_t k = 0; k < N; ++k) op(b.evens[k], b.odds[k], bc);
    if (dst.len < ne + no)
        VORL_ABORT("invalid lengths for slice stack, first: {}, second: {}, third: {}", ne, no, dst.len);
    if (dst.adjacent() && dst.len == ne + no) {
        T* row = dst.base + dst.offsets[0];
        for (std::uint64_t i = 0; i < ne; ++i, row += dst.stride)
            for (std::size_t k = 0; k < N; ++k) row[k] = b.evens[k][i];
        for (std::uint64_t i = 0; i < no; ++i, row += dst.stride)
            for (std::size_t k = 0; k < N; ++k) row[k] = b.odds[k][i];
    } else {
        for (std::size_t k = 0; k < N; ++k)
            slice_stack<T>(b.evens[k], b.odds[k], dst.lane(k));
    }
}

template <class T, class S>
void analysis_lane(LiftingFn<T> op, const BoundaryCondition& bc, const ScratchSet<T>& scratch, const Lane<S>& src,
                   const Lane<T>& dst) {
    const std::span<T> evens = scratch[0], odds = scratch[1];
    slice_deinterleave(src, evens, odds);
    op(evens, odds, bc);
    slice_stack<T>(evens, odds, dst);
}

// Synthesis step of N lanes in place: [evens | odds] -> transform -> interleave.
template <class T, std::size_t N>
void synthesis_chunk(LiftingFn<T> op, const BoundaryCondition& bc, const ScratchSet<T>& scratch,
                     const LaneChunk<T, N>& lanes) {
    const Bands<T, N> b(scratch);
    const std::uint64_t n = lanes.len, ne = b.evens[0].size(), no = b.odds[0].size();
    if (n < ne + no) VORL_ABORT("invalid lengths for slice stack, first: {}, second: {}, third: {}", ne, no, n);
    const bool adjacent = lanes.adjacent();
    if (adjacent) {
        gather_lane_batch(lanes, 0, b.evens, ne);
        gather_lane_batch(lanes, n - no, b.odds, no);
    } else {
        for (std::size_t k = 0; k < N; ++k) slice_unstack(Lane<const T>{lanes.lane(k).ptr, n, lanes.stride}, b.evens[k], b.odds[k]);
    }
    for (std::size_t k = 0; k < N; ++k) op(b.evens[k], b.odds[k], bc);
    VORL_ASSERT_EQ(n / 2, no);
    VORL_ASSERT_EQ(no + n % 2, ne);
    if (adjacent) {
        T* row = lanes.base + lanes.offsets[0];
        for (std::uint64_t i = 0; i < n; ++i, row += lanes.stride) {
            const auto& band = (i & 1) ? b.odds : b.evens;
            for (std::size_t k = 0; k < N; ++k) row[k] = band[k][i >> 1];
        }
    } else {
        for (std::size_t k = 0; k < N; ++k) slice_interleave<T>(b.evens[k], b.odds[k], lanes.lane(k));
    }
}

template <class T>
void synthesis_lane(LiftingFn<T> op, const BoundaryCondition& bc, const ScratchSet<T>& scratch, const Lane<T>& lane) {
    const std::span<T> evens = scratch[0], odds = scratch[1];
    slice_unstack(Lane<const T>{lane.ptr, lane.len, lane.stride}, evens, odds);
    op(evens, odds, bc);
    slice_interleave<T>(evens, odds, lane);
}

template <class T>
void general_nd_forward_multilevel(const WaveletTransform<T>& t, LiftingFn<T> op, const ArrayView<const T>& input,
                                   const ArrayView<T>& output, std::span<const std::uint64_t> axes_list,
                                   std::uint64_t level) {
    constexpr std::size_t N = CHUNK<T>;
    const std::vector<std::uint64_t>& shape = input.shape;
    if (level == 0) {
        copy_over(input, output, shape);
        return;
    }
    const std::vector<std::uint64_t> axes = dedup_axes(axes_list);
    std::vector<std::uint64_t> block = shape;
    bool first = true;
    for (std::uint64_t j = 0; j < level && level_runs_a_pass(block, axes); ++j) {
        for (auto a : axes) {
            const std::uint64_t n = block[a], no = n / 2, ne = n - no;
            if (ne <= 1) continue;
            auto chunk_scratch = [&] { return make_band_scratch<T>(N, ne, no); };
            auto lane_scratch = [&] { return make_band_scratch<T>(1, ne, no); };
            const BoundaryCondition& bc = t.bc;
            auto [dp, dinfo] = lane_parts_from_ndarray(output, block, a);
            if (first) {
                auto [sp, sinfo] = lane_parts_from_ndarray(input, block, a);
                run_lane_pass<N>(
                    chunk_scratch,
                    [&](const ScratchSet<T>& s, const LaneChunk<const T, N>& src, const LaneChunk<T, N>& dst) {
                        analysis_chunk<T, N>(op, bc, s, src, dst);
                    },
                    lane_scratch,
                    [&](const ScratchSet<T>& s, const Lane<const T>& src, const Lane<T>& dst) {
                        analysis_lane<T>(op, bc, s, src, dst);
                    },
                    lane_side(sp, sinfo), lane_side(dp, dinfo));
                first = false;
            } else {
                run_lane_pass<N>(
                    chunk_scratch,
                    [&](const ScratchSet<T>& s, const LaneChunk<T, N>& lanes) {
                        analysis_chunk<T, N>(op, bc, s, lanes, lanes);
                    },
                    lane_scratch,
                    [&](const ScratchSet<T>& s, const Lane<T>& lane) { analysis_lane<T>(op, bc, s, lane, lane); },
                    lane_side(dp, dinfo));
            }
        }
        shrink_block(block, axes);
    }
    if (first) copy_over(input, output, shape);
}

template <class T>
void general_nd_inverse_multilevel(const WaveletTransform<T>& t, LiftingFn<T> op, const ArrayView<const T>& input,
                                   const ArrayView<T>& output, std::span<const std::uint64_t> axes_list,
                                   std::uint64_t level) {
    constexpr std::size_t N = CHUNK<T>;
    const std::vector<std::uint64_t>& shape = input.shape;
    copy_over(input, output, shape);
    const std::vector<std::uint64_t> axes = dedup_axes(axes_list);
    // Blocks of the levels that run a pass; deeper levels change nothing.
    std::vector<std::vector<std::uint64_t>> level_shapes;
    std::vector<std::uint64_t> block = shape;
    for (std::uint64_t j = 0; j < level && level_runs_a_pass(block, axes); ++j) {
        level_shapes.push_back(block);
        shrink_block(block, axes);
    }
    for (std::size_t j = level_shapes.size(); j-- > 0;) {
        const auto& b = level_shapes[j];
        for (auto a : axes) {
            const std::uint64_t n = b[a], no = n / 2, ne = n - no;
            if (ne <= 1) continue;
            const BoundaryCondition& bc = t.bc;
            auto [dp, dinfo] = lane_parts_from_ndarray(output, b, a);
            run_lane_pass<N>(
                [&] { return make_band_scratch<T>(N, ne, no); },
                [&](const ScratchSet<T>& s, const LaneChunk<T, N>& lanes) { synthesis_chunk<T, N>(op, bc, s, lanes); },
                [&] { return make_band_scratch<T>(1, ne, no); },
                [&](const ScratchSet<T>& s, const Lane<T>& lane) { synthesis_lane<T>(op, bc, s, lane); },
                lane_side(dp, dinfo));
        }
    }
}

// Entry checks shared by the four entry points; resolves level 0.
template <class T>
std::uint64_t prepare(const WaveletTransform<T>& t, const ArrayView<const T>& input, const ArrayView<T>& output,
                      std::span<const std::uint64_t> axes, std::uint64_t level) {
    VORL_ASSERT_EQ(input.shape, output.shape, "input and output shapes must match");
    check_axes(axes, input.ndim());
    if (level == 0) {
        const std::vector<std::uint64_t> set = dedup_axes(axes);
        level = max_level_for_axes(t.filter_width, input.shape, set);
    }
    return level;
}

}  // namespace

template <class T>
void par_forward_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
                                    const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                    std::uint64_t level) {
    level = prepare(t, input, output, axes, level);
    general_nd_forward_multilevel(t, t.forward, input, output, axes, level);
}

template <class T>
void par_adj_inverse_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
                                        const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                        std::uint64_t level) {
    level = prepare(t, input, output, axes, level);
    general_nd_forward_multilevel(t, t.adjoint_inverse, input, output, axes, level);
}

template <class T>
void par_inverse_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
                                    const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                    std::uint64_t level) {
    level = prepare(t, input, output, axes, level);
    general_nd_inverse_multilevel(t, t.inverse, input, output, axes, level);
}

template <class T>
void par_adj_forward_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
                                        const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                        std::uint64_t level) {
    level = prepare(t, input, output, axes, level);
    general_nd_inverse_multilevel(t, t.adjoint_forward, input, output, axes, level);
}

#define VORL_LWT_ENTRIES(T)                                                                               \
    template void par_forward_ndarray_multilevel<T>(const WaveletTransform<T>&, const ArrayView<const T>&, \
                                                    const ArrayView<T>&, std::span<const std::uint64_t>,   \
                                                    std::uint64_t);                                        \
    template void par_inverse_ndarray_multilevel<T>(const WaveletTransform<T>&, const ArrayView<const T>&, \
                                                    const ArrayView<T>&, std::span<const std::uint64_t>,   \
                                                    std::uint64_t);                                        \
    template void par_adj_forward_ndarray_multilevel<T>(const WaveletTransform<T>&,                        \
                                                        const ArrayView<const T>&, const ArrayView<T>&,    \
                                                        std::span<const std::uint64_t>, std::uint64_t);    \
    template void par_adj_inverse_ndarray_multilevel<T>(const WaveletTransform<T>&,                        \
                                                        const ArrayView<const T>&, const ArrayView<T>&,    \
                                                        std::span<const std::uint64_t>, std::uint64_t);

VORL_LWT_ENTRIES(float)
VORL_LWT_ENTRIES(double)
VORL_LWT_ENTRIES(std::complex<float>)
VORL_LWT_ENTRIES(std::complex<double>)

}  // namespace vorl::lwt
