// Multilevel drivers of the same-shape transforms (lifting and periodic DWT):
// every level splits each transformed axis of length n >= 3 of its block into
// a leading band of ceil(n/2) samples and a trailing band of floor(n/2)
// samples, in place.
//
// Analysis order: finest level first; the first pass that runs reads the
// input and writes the output, every later pass works on the output in
// place. Synthesis order: the input is copied into the output, then the
// levels are undone coarsest first, in place.
//
// A pass runs along an axis only when its block length is at least 3. The
// next level's block follows the family's block rule (`BlockRule`, named by
// the pass as `Pass::block_rule`); under both rules, once a level runs no
// pass no deeper level can, so both loops stop there whatever level was
// asked for.
//
// What a pass does to a lane is the Pass object's business:
//   pass.scratch(lanes, n)                     per-task scratch for `lanes` lanes
//   pass.analysis(scratch, src, dst)           one lane or one LaneChunk
//   pass.synthesis(scratch, lane)              one lane or one LaneChunk, in place
//   Pass::block_rule                           how a level shrinks the block
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "iter/parallel.hpp"
#include "lib.hpp"

namespace vorl {

// The axes without repeats, first occurrence first.
inline std::vector<std::uint64_t> axis_set(std::span<const std::uint64_t> axes) {
    std::vector<std::uint64_t> set;
    set.reserve(axes.size());
    for (auto a : axes)
        if (std::find(set.begin(), set.end(), a) == set.end()) set.push_back(a);
    return set;
}

// How a level shrinks a transformed axis of length n for the next level's
// block. An axis of length 3 or more becomes ceil(n/2) under both rules; they
// differ at length 2, along which no pass runs: the lifting family still
// halves it to 1, the periodic family does not split it, so it keeps its
// length 2 at every later level.
enum class BlockRule { Lifting, Periodic };

constexpr std::uint64_t next_block_length(BlockRule rule, std::uint64_t n) {
    const std::uint64_t shortest_split = rule == BlockRule::Lifting ? 2 : 3;
    return n >= shortest_split ? ceil_half(n) : n;
}

namespace levels_detail {

inline bool level_runs_a_pass(const std::vector<std::uint64_t>& block, const std::vector<std::uint64_t>& axes) {
    for (auto a : axes)
        if (block[a] >= 3) return true;
    return false;
}

inline void halve_block(BlockRule rule, std::vector<std::uint64_t>& block, const std::vector<std::uint64_t>& axes) {
    for (auto a : axes) block[a] = next_block_length(rule, block[a]);
}

}  // namespace levels_detail

// Entry checks of the same-shape families: equal shapes, axes below the
// number of dimensions; resolves level 0 to the maximum level of the shape.
template <class T>
std::uint64_t resolve_same_shape_level(std::uint64_t filter_width, const ArrayView<const T>& input,
                                       const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                       std::uint64_t level) {
    VORL_ASSERT_EQ(input.shape, output.shape, "input and output shapes must match");
    check_axes_below(axes, input.ndim());
    if (level == 0) level = max_level_for_axes(filter_width, input.shape, axis_set(axes));
    return level;
}

// Lanes per chunk of a pass: its `chunk_lanes` when it names one, else CHUNK<T>.
template <class T, class Pass>
constexpr std::size_t chunk_lanes_of() {
    if constexpr (requires { Pass::chunk_lanes; }) return Pass::chunk_lanes;
    else return CHUNK<T>;
}

// One analysis pass along axis `a`. With `input`, its block `in_block` is read
// and the output's block `out_block` written lane for lane (the first pass of
// a call); without, the output's block is transformed in place.
// make_scratch(lanes) makes one task's scratch for a chunk or a single lane.
template <class T, class Pass, class MakeScratch>
void run_analysis_pass(const Pass& pass, const MakeScratch& make_scratch, const ArrayView<const T>* input,
                       const std::vector<std::uint64_t>& in_block, const ArrayView<T>& output,
                       const std::vector<std::uint64_t>& out_block, std::uint64_t a) {
    constexpr std::size_t N = chunk_lanes_of<T, Pass>();
    auto chunk_scratch = [&] { return make_scratch(N); };
    auto lane_scratch = [&] { return make_scratch(1); };
    if (input != nullptr) {
        auto [sp, sinfo] = lane_parts_from_ndarray(*input, in_block, a);
        auto [dp, dinfo] = lane_parts_from_ndarray(output, out_block, a);
        run_lane_pass<N>(
            chunk_scratch,
            [&](const auto& s, const LaneChunk<const T, N>& src, const LaneChunk<T, N>& dst) {
                pass.analysis(s, src, dst);
            },
            lane_scratch,
            [&](const auto& s, const Lane<const T>& src, const Lane<T>& dst) { pass.analysis(s, src, dst); },
            lane_side(sp, sinfo), lane_side(dp, dinfo));
        return;
    }
    auto [dp, dinfo] = lane_parts_from_ndarray(output, out_block, a);
    run_lane_pass<N>(
        chunk_scratch, [&](const auto& s, const LaneChunk<T, N>& lanes) { pass.analysis(s, lanes, lanes); },
        lane_scratch, [&](const auto& s, const Lane<T>& lane) { pass.analysis(s, lane, lane); },
        lane_side(dp, dinfo));
}

// One synthesis pass along axis `a` over the block `block` of `array`, in place.
template <class T, class Pass, class MakeScratch>
void run_synthesis_pass(const Pass& pass, const MakeScratch& make_scratch, const ArrayView<T>& array,
                        const std::vector<std::uint64_t>& block, std::uint64_t a) {
    constexpr std::size_t N = chunk_lanes_of<T, Pass>();
    auto [dp, dinfo] = lane_parts_from_ndarray(array, block, a);
    run_lane_pass<N>(
        [&] { return make_scratch(N); }, [&](const auto& s, const LaneChunk<T, N>& lanes) { pass.synthesis(s, lanes); },
        [&] { return make_scratch(1); }, [&](const auto& s, const Lane<T>& lane) { pass.synthesis(s, lane); },
        lane_side(dp, dinfo));
}

template <class T, class Pass>
void same_shape_forward_multilevel(const Pass& pass, const ArrayView<const T>& input, const ArrayView<T>& output,
                                   std::span<const std::uint64_t> axes_list, std::uint64_t level) {
    using namespace levels_detail;
    const std::vector<std::uint64_t>& shape = input.shape;
    if (level == 0) {
        copy_over(input, output, shape);
        return;
    }
    const std::vector<std::uint64_t> axes = axis_set(axes_list);
    std::vector<std::uint64_t> block = shape;
    bool first = true;
    for (std::uint64_t j = 0; j < level && level_runs_a_pass(block, axes); ++j) {
        for (auto a : axes) {
            const std::uint64_t n = block[a];
            if (n < 3) continue;
            run_analysis_pass<T>(
                pass, [&](std::size_t lanes) { return pass.scratch(lanes, n); }, first ? &input : nullptr, block,
                output, block, a);
            first = false;
        }
        halve_block(Pass::block_rule, block, axes);
    }
    if (first) copy_over(input, output, shape);
}

template <class T, class Pass>
void same_shape_inverse_multilevel(const Pass& pass, const ArrayView<const T>& input, const ArrayView<T>& output,
                                   std::span<const std::uint64_t> axes_list, std::uint64_t level) {
    using namespace levels_detail;
    const std::vector<std::uint64_t>& shape = input.shape;
    copy_over(input, output, shape);
    const std::vector<std::uint64_t> axes = axis_set(axes_list);
    std::vector<std::vector<std::uint64_t>> level_shapes;
    std::vector<std::uint64_t> block = shape;
    for (std::uint64_t j = 0; j < level && level_runs_a_pass(block, axes); ++j) {
        level_shapes.push_back(block);
        halve_block(Pass::block_rule, block, axes);
    }
    for (std::size_t j = level_shapes.size(); j-- > 0;) {
        const auto& b = level_shapes[j];
        for (auto a : axes) {
            const std::uint64_t n = b[a];
            if (n < 3) continue;
            run_synthesis_pass<T>(pass, [&](std::size_t lanes) { return pass.scratch(lanes, n); }, output, b, a);
        }
    }
}

}  // namespace vorl
