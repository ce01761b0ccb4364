// Multilevel drivers of the same-shape transforms (lifting and periodic DWT):
// every level splits each transformed axis of length n >= 3 of its block into
// a leading band of ceil(n/2) samples and a trailing band of floor(n/2)
// samples, in place.
//
// Analysis order: finest level first; the first pass that runs reads the
// input and writes the output, every later pass works on the output in
// place. Synthesis order: coarsest level first; the first pass of a level
// reads both bands from the input, except on the lanes whose leading band the
// coarser levels have already synthesised into the output, and writes the
// output; the level's later passes work on the output in place. No pass
// copies the input whole.
//
// A pass runs along an axis only when its block length is at least 3. The
// next level's block follows the family's block rule (`BlockRule`, named by
// the pass as `Pass::block_rule`); under both rules, once a level runs no
// pass no deeper level can, so both loops stop there whatever level was
// asked for.
//
// What a pass does to a lane is the Pass object's business:
//   pass.scratch(lanes, n)                     per-task scratch for up to `lanes` lanes
//   pass.analysis(scratch, src, dst)           one LaneChunk of each
//   pass.synthesis(scratch, lead, trail, dst)  one LaneChunk of each:
//                                              the leading band from lead's start,
//                                              the trailing band from trail's end,
//                                              the result into dst
//   Pass::block_rule                           how a level shrinks the block
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "iter/parallel.hpp"
#include "lib.hpp"

namespace vorl {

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

// The axes of a level's passes: the transformed axes of block length 3 or
// more, in order.
inline std::vector<std::uint64_t> pass_axes(const std::vector<std::uint64_t>& block,
                                            const std::vector<std::uint64_t>& axes) {
    std::vector<std::uint64_t> passes;
    for (auto a : axes)
        if (block[a] >= 3) passes.push_back(a);
    return passes;
}

// Consecutive passes none of which runs along some axis s touch each slab of
// the block (its part at one index along s) on their own: run one after
// another on a slab while it is still in the thread's caches, they cost one
// trip through memory instead of one each, and give the same results, since
// every lane sees the same operations in the same order.
// A group of passes [first, last) of a level: by slabs along `axis`, or one
// whole pass when not.
struct PassGroup {
    std::size_t first, last;
    bool by_slabs;
    std::uint64_t axis;
};

// Most bytes of a slab run by slabs: a share of the last-level cache per worker.
inline constexpr std::uint64_t SLAB_BYTES = std::uint64_t(2) << 20;

// A level's passes (along `passes`, in order) as groups: along s, the slowest
// axis of the destination (largest of `strides` among the axes of `block`
// longer than 1), every stretch of two or more consecutive passes not along
// s, from pass `from` on, runs by slabs when the slabs of `block` (the
// level's largest) are at least twice the workers and each fits in
// SLAB_BYTES; every other pass is a group of its own.
template <class T>
std::vector<PassGroup> pass_groups(const std::vector<std::int64_t>& strides, const std::vector<std::uint64_t>& block,
                                   const std::vector<std::uint64_t>& passes, std::size_t from) {
    std::uint64_t s = block.size();
    for (std::size_t d = 0; d < block.size(); ++d)
        if (block[d] > 1 && (s == block.size() || stride_magnitude(strides[d]) > stride_magnitude(strides[s]))) s = d;
    bool slabs_fit = false;
    if (s < block.size()) {
        std::uint64_t slab = sizeof(T);
        for (std::size_t d = 0; d < block.size(); ++d)
            if (d != s) slab *= block[d];
        slabs_fit = slab <= SLAB_BYTES && block[s] >= 2 * std::uint64_t(pool::thread_count());
    }
    std::vector<PassGroup> groups;
    for (std::size_t k = 0; k < passes.size();) {
        std::size_t end = k + 1;
        if (slabs_fit && k >= from && passes[k] != s)
            while (end < passes.size() && passes[end] != s) ++end;
        groups.push_back({k, end, end - k >= 2, s});
        k = end;
    }
    return groups;
}

// The pass to run on the slabs of a group: the pass itself, or a copy of it
// told so (in_slabs) where it has a use for knowing.
template <class Pass>
decltype(auto) slab_pass(const Pass& pass) {
    if constexpr (requires(Pass p) { p.in_slabs(); }) {
        Pass p = pass;
        p.in_slabs();
        return p;
    } else {
        return (pass);
    }
}

// A stretch [lo, hi) of the indices along `axis` that a pass need not
// transform: a zero gap between the bands of a level.
struct Gap {
    std::uint64_t axis, lo, hi;
};

// Calls f(start, extent, in_gap) for the pieces that tile the box at `start`
// of extents `extent` when it is cut along each gap's axis at the gap's ends;
// in_gap tells whether the piece lies inside some gap. Empty pieces are left
// out; without gaps the box is the one piece.
template <class F>
void split_at_gaps(std::vector<std::uint64_t> start, std::vector<std::uint64_t> extent, std::span<const Gap> gaps,
                   const F& f, bool in_gap = false) {
    if (gaps.empty()) {
        f(start, extent, in_gap);
        return;
    }
    const Gap& g = gaps.front();
    const std::uint64_t s = start[g.axis], e = s + extent[g.axis];
    const std::uint64_t cuts[4] = {s, std::clamp(g.lo, s, e), std::clamp(g.hi, s, e), e};
    for (int piece = 0; piece < 3; ++piece) {
        if (cuts[piece + 1] <= cuts[piece]) continue;
        start[g.axis] = cuts[piece];
        extent[g.axis] = cuts[piece + 1] - cuts[piece];
        split_at_gaps(start, extent, gaps.subspan(1), f, in_gap || piece == 1);
    }
}

// Calls f(start, extent) for every slab of `block` along `axis` (start and
// extent of the slab's box), the slabs shared among the workers and every
// run inside a slab kept on its worker.
template <class F>
void for_each_slab(const std::vector<std::uint64_t>& block, std::uint64_t axis, const F& f) {
    std::uint64_t samples = 1;
    for (auto e : block) samples *= e;
    pool::parallel_for_units(
        block[axis],
        [&](std::uint64_t b, std::uint64_t e) {
            pool::InlineScope scope;
            std::vector<std::uint64_t> start(block.size(), 0), extent = block;
            extent[axis] = 1;
            for (std::uint64_t i = b; i < e; ++i) {
                start[axis] = i;
                f(start, extent);
            }
        },
        samples < pool::serial_pass_samples());
}

// The entry check of the same-shape families that every axis names a
// dimension of the input.
inline void assert_axes_below(std::span<const std::uint64_t> axes, std::size_t ndim) {
    for (auto a : axes)
        if (a >= ndim) VORL_ABORT("assertion failed: axes.iter().all(|i| *i < shape.len())");
}

// One analysis pass along axis `a`. With `input`, its block `in_block` is read
// and the output's block `out_block` written lane for lane (the first pass of
// a call); without, the output's block is transformed in place.
// make_scratch(lanes) makes one task's scratch for chunks of up to `lanes` lanes.
template <class T, class Pass, class MakeScratch>
void run_analysis_pass(const Pass& pass, const MakeScratch& make_scratch, const ArrayView<const T>* input,
                       const std::vector<std::uint64_t>& in_block, const ArrayView<T>& output,
                       const std::vector<std::uint64_t>& out_block, std::uint64_t a) {
    constexpr std::size_t N = CHUNK_LANES<T>;
    if (input != nullptr) {
        auto [sp, sinfo] = lane_parts_from_ndarray(*input, in_block, a);
        auto [dp, dinfo] = lane_parts_from_ndarray(output, out_block, a);
        run_lane_pass<N>(
            make_scratch,
            [&](const auto& s, const LaneChunk<const T, N>& src, const LaneChunk<T, N>& dst) {
                pass.analysis(s, src, dst);
            },
            lane_side(sp, sinfo), lane_side(dp, dinfo));
        return;
    }
    auto [dp, dinfo] = lane_parts_from_ndarray(output, out_block, a);
    run_lane_pass<N>(
        make_scratch, [&](const auto& s, const LaneChunk<T, N>& lanes) { pass.analysis(s, lanes, lanes); },
        lane_side(dp, dinfo));
}

// The bands and the result of a synthesis pass along `axis`: in every lane,
// the leading band [0, lead) and the trailing band [trail_at, trail_at +
// trail) are synthesised into [0, out) of the destination's lane.
struct SynthesisBands {
    std::uint64_t axis, lead, trail_at, trail, out;
};

// One synthesis pass over the lanes of the box at corner `start` with extents
// `extent` (extent[axis] unused): the leading bands read from `lead_src`, the
// trailing bands from `trail_src`, the results written to `dst`. Each lane's
// reads precede its writes, so the three may be the same array. The lanes in
// an `unread` gap (along other axes) are left out: nothing reads their results.
// make_scratch(lanes) makes one task's scratch for chunks of up to `lanes` lanes.
template <class T, class Pass, class MakeScratch>
void run_synthesis_pass(const Pass& pass, const MakeScratch& make_scratch, const ArrayView<const T>& lead_src,
                        const ArrayView<const T>& trail_src, const ArrayView<T>& dst, std::vector<std::uint64_t> start,
                        std::vector<std::uint64_t> extent, const SynthesisBands& b,
                        std::span<const Gap> unread = {}) {
    const std::uint64_t a = b.axis;
    for (std::size_t d = 0; d < extent.size(); ++d)
        if (d != a && extent[d] == 0) return;
    if (!unread.empty()) {
        split_at_gaps(start, extent, unread, [&](const auto& s, const auto& e, bool in_gap) {
            if (!in_gap) run_synthesis_pass<T>(pass, make_scratch, lead_src, trail_src, dst, s, e, b);
        });
        return;
    }
    constexpr std::size_t N = CHUNK_LANES<T>;
    auto part = [&](const auto& array, std::uint64_t at, std::uint64_t len) {
        start[a] = at;
        extent[a] = len;
        return sub_view(array, start, extent);
    };
    const ArrayView<const T> lead = part(lead_src, 0, b.lead), trail = part(trail_src, b.trail_at, b.trail);
    const ArrayView<T> out = part(dst, 0, b.out);
    auto [lp, linfo] = lane_parts_from_ndarray(lead, lead.shape, a);
    auto [tp, tinfo] = lane_parts_from_ndarray(trail, trail.shape, a);
    auto [dp, dinfo] = lane_parts_from_ndarray(out, out.shape, a);
    run_lane_pass<N>(
        make_scratch,
        [&](const auto& s, const LaneChunk<const T, N>& l, const LaneChunk<const T, N>& t, const LaneChunk<T, N>& d) {
            pass.synthesis(s, l, t, d);
        },
        lane_side(lp, linfo), lane_side(tp, tinfo), lane_side(dp, dinfo));
}

// The first synthesis pass of a level over the leading box `block`: the
// trailing bands come from `input`; the leading bands of the lanes inside the
// leading box `done` (synthesised by the coarser levels into `work`; null at
// the coarsest level) from `work`, all others from `input`. The lanes outside
// `done` run as the boxes that tile the rest of `block`; lanes in an `unread`
// gap are left out.
template <class T, class Pass, class MakeScratch>
void run_first_synthesis_pass(const Pass& pass, const MakeScratch& make_scratch, const ArrayView<const T>& input,
                              const ArrayView<const T>& work, const ArrayView<T>& dst,
                              const std::vector<std::uint64_t>& block, const std::vector<std::uint64_t>* done,
                              const SynthesisBands& b, std::span<const Gap> unread = {}) {
    const std::vector<std::uint64_t> corner(block.size(), 0);
    if (done == nullptr) {
        run_synthesis_pass<T>(pass, make_scratch, input, input, dst, corner, block, b, unread);
        return;
    }
    std::vector<std::uint64_t> inner = block;
    for (std::size_t d = 0; d < block.size(); ++d) inner[d] = std::min(block[d], (*done)[d]);
    run_synthesis_pass<T>(pass, make_scratch, work, input, dst, corner, inner, b, unread);
    // Box d: inside `done` along the axes before d, beyond it along d, the
    // whole block along the axes after d.
    for (std::size_t d = 0; d < block.size(); ++d) {
        if (d == b.axis || inner[d] == block[d]) continue;
        std::vector<std::uint64_t> start = corner, extent = block;
        for (std::size_t e = 0; e < d; ++e)
            if (e != b.axis) extent[e] = inner[e];
        start[d] = inner[d];
        extent[d] = block[d] - inner[d];
        run_synthesis_pass<T>(pass, make_scratch, input, input, dst, start, extent, b, unread);
    }
}

template <class T, class Pass>
void same_shape_forward_multilevel(const Pass& pass, const ArrayView<const T>& input, const ArrayView<T>& output,
                                   const std::vector<std::uint64_t>& axes, std::uint64_t level) {
    using namespace levels_detail;
    const std::vector<std::uint64_t>& shape = input.shape;
    if (level == 0) {
        copy_over(input, output, shape);
        return;
    }
    std::vector<std::uint64_t> block = shape;
    bool first = true;
    for (std::uint64_t j = 0; j < level && level_runs_a_pass(block, axes); ++j) {
        const std::vector<std::uint64_t> passes = pass_axes(block, axes);
        for (const PassGroup& g : pass_groups<T>(output.strides, block, passes, 0)) {
            // The group's passes over the box `box` of `in` and `out`.
            auto run = [&](const auto& pass, const ArrayView<const T>& in, const ArrayView<T>& out,
                           const std::vector<std::uint64_t>& box, bool reads_input) {
                for (std::size_t k = g.first; k < g.last; ++k) {
                    const std::uint64_t a = passes[k], n = block[a];
                    run_analysis_pass<T>(
                        pass, [&](std::size_t lanes) { return pass.scratch(lanes, n); }, reads_input ? &in : nullptr,
                        box, out, box, a);
                    reads_input = false;
                }
            };
            if (g.by_slabs) {
                const auto& on_slabs = slab_pass(pass);
                for_each_slab(block, g.axis, [&](const auto& start, const auto& extent) {
                    run(on_slabs, sub_view(input, start, extent), sub_view(output, start, extent), extent, first);
                });
            } else {
                run(pass, input, output, block, first);
            }
            first = false;
        }
        halve_block(Pass::block_rule, block, axes);
    }
    if (first) copy_over(input, output, shape);
}

template <class T, class Pass>
void same_shape_inverse_multilevel(const Pass& pass, const ArrayView<const T>& input, const ArrayView<T>& output,
                                   const std::vector<std::uint64_t>& axes, std::uint64_t level) {
    using namespace levels_detail;
    const std::vector<std::uint64_t>& shape = input.shape;
    std::vector<std::vector<std::uint64_t>> level_shapes;
    std::vector<std::uint64_t> block = shape;
    for (std::uint64_t j = 0; j < level && level_runs_a_pass(block, axes); ++j) {
        level_shapes.push_back(block);
        halve_block(Pass::block_rule, block, axes);
    }
    if (level_shapes.empty()) {
        copy_over(input, output, shape);
        return;
    }
    // A level's first pass writes its whole block: from then on the output
    // holds the level's block, and after the finest level all of it.
    const ArrayView<const T> work = output.as_const();
    const std::vector<std::uint64_t> corner(shape.size(), 0);
    for (std::size_t j = level_shapes.size(); j-- > 0;) {
        const auto& b = level_shapes[j];
        const std::vector<std::uint64_t>* done = j + 1 < level_shapes.size() ? &level_shapes[j + 1] : nullptr;
        const std::vector<std::uint64_t> passes = pass_axes(b, axes);
        // The level's first pass reads the input and never runs by slabs.
        for (const PassGroup& g : pass_groups<T>(output.strides, b, passes, 1)) {
            // The group's passes over the box at `start` of extents `extent`.
            auto run = [&](const auto& pass, const std::vector<std::uint64_t>& start,
                           const std::vector<std::uint64_t>& extent) {
                for (std::size_t k = g.first; k < g.last; ++k) {
                    const std::uint64_t a = passes[k], n = b[a], ne = n - n / 2;
                    const SynthesisBands bands{a, ne, ne, n / 2, n};
                    auto make_scratch = [&](std::size_t lanes) { return pass.scratch(lanes, n); };
                    if (k == 0) run_first_synthesis_pass<T>(pass, make_scratch, input, work, output, b, done, bands);
                    else run_synthesis_pass<T>(pass, make_scratch, work, work, output, start, extent, bands);
                }
            };
            if (g.by_slabs) {
                const auto& on_slabs = slab_pass(pass);
                for_each_slab(b, g.axis, [&](const auto& start, const auto& extent) { run(on_slabs, start, extent); });
            } else {
                run(pass, corner, b);
            }
        }
    }
}

// The drivers of the same-shape family F for run_multilevel: F's entry
// checks (F::check_entry: equal shapes and axes below the number of
// dimensions, in the family's order and words), level 0 resolved to the
// maximum level of the shape, then the analysis or the synthesis levels.
template <class F>
struct SameShapeDrivers {
    template <class Record, class T>
    static std::uint64_t entry_level(const Record& t, const ArrayView<const T>& input, const ArrayView<T>& output,
                                     const std::vector<std::uint64_t>& axes, std::uint64_t level) {
        F::check_entry(input.shape, output.shape, axes);
        return resolve_level(level, t.filter_width, input.shape, axes);
    }
    template <class Pass, class Record, class T>
    static void analysis(const Pass& pass, const Record& t, const ArrayView<const T>& input,
                         const ArrayView<T>& output, const std::vector<std::uint64_t>& axes, std::uint64_t level) {
        same_shape_forward_multilevel<T>(pass, input, output, axes, entry_level(t, input, output, axes, level));
    }
    template <class Pass, class Record, class T>
    static void synthesis(const Pass& pass, const Record& t, const ArrayView<const T>& input,
                          const ArrayView<T>& output, const std::vector<std::uint64_t>& axes, std::uint64_t level) {
        same_shape_inverse_multilevel<T>(pass, input, output, axes, entry_level(t, input, output, axes, level));
    }
};

}  // namespace vorl
