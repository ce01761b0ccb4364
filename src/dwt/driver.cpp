// Multilevel N-dimensional convolution DWT in the expanded coefficient layout.
//
// Along a transformed axis of signal length n, level j turns the leading
// D_(j-1) samples (D_0 = n) into an approximation band and a detail band of
// D_j = coeff_len(D_(j-1), w) samples each and writes its level region
// [0, R_j) as [approximation | zeros | detail]; R_1 is the expanded length
// and R_(j+1) = R_j - D_j, so every detail band survives behind the regions of
// the coarser levels. A level is applied along an axis only when D_j > 1
// (which fails only for width 2 on two samples or fewer); an axis on which a
// level is not applied keeps its lengths and takes no later level.
//
// The forward-shaped driver (dwt, idwt_adj) reads the input in its first
// pass, writing the output, and works in place afterwards. The
// inverse-shaped driver (idwt, dwt_adj) synthesises coarsest level first,
// reading the input where no level has written yet, through a workspace as
// large as the largest intermediate block, the last pass writing the output.
// Both cover, along an axis on which a level is not applied,
// only the samples that still hold data, so the two directions mirror each
// other exactly and every output position is defined.
#include "dwt/driver.hpp"

#include <complex>

#include "dwt/bands.hpp"
#include "dwt/passes.hpp"
#include "multilevel.hpp"
#include "scratch.hpp"
#include "iter/levels.hpp"

namespace vorl::dwt {

namespace {

std::uint64_t checked_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r;
    if (__builtin_add_overflow(a, b, &r)) throw ShapeOverflow();
    return r;
}
std::uint64_t checked_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r;
    if (__builtin_mul_overflow(a, b, &r)) throw ShapeOverflow();
    return r;
}

// D_1 + ... + D_(J-1) + 2 D_J. The band lengths move monotonically to a fixed
// point of coeff_len within a few dozen levels; from there on every level adds
// the same length, which is summed in one step.
std::uint64_t expanded_length(std::uint64_t n, std::uint64_t levels, std::uint64_t w) {
    std::uint64_t sum = 0, prev = n;
    for (std::uint64_t j = 1;; ++j) {
        const std::uint64_t d = coeff_len(prev, w);
        if (j == levels) return checked_add(sum, checked_mul(d, 2));
        if (d == prev)  // levels j .. J-1 add d each, level J adds 2d
            return checked_add(sum, checked_mul(d, checked_add(levels - j, 2)));
        sum = checked_add(sum, d);
        prev = d;
    }
}

}  // namespace

std::vector<std::uint64_t> get_transform_shape(std::span<const std::uint64_t> shape,
                                               std::span<const std::uint64_t> axes, std::uint64_t level,
                                               std::uint64_t width) {
    for (auto a : axes)
        if (a >= shape.size()) VORL_ABORT("assertion failed: axes.iter().all(|i| *i < ndim)");
    std::vector<std::uint64_t> out(shape.begin(), shape.end());
    if (level == 0) return out;
    // A repeated axis takes the same length again.
    for (auto a : axes) out[a] = expanded_length(shape[a], level, width);
    return out;
}

namespace {

// Per-level lengths along each axis, shared by both drivers so that they see
// the same blocks: the signal length n the level analyses (its result length
// in synthesis), the band length m, the level region R, and whether the level
// is applied. Levels after the last one that applies along any axis are left
// out: they change nothing.
struct LevelPlan {
    std::vector<std::uint64_t> n, m, region;
    std::vector<bool> applied;

    // The zero gaps [m, R - m) between the level's two bands along the given
    // applied axes, where the region is longer than both bands.
    std::vector<Gap> gaps_along(std::span<const std::uint64_t> along) const {
        std::vector<Gap> gaps;
        for (auto e : along)
            if (region[e] > 2 * m[e]) gaps.push_back({e, m[e], region[e] - m[e]});
        return gaps;
    }
};

std::vector<LevelPlan> plan_levels(const std::vector<std::uint64_t>& signal, const std::vector<std::uint64_t>& expanded,
                                   const std::vector<std::uint64_t>& axes, std::uint64_t level, std::uint64_t w) {
    std::vector<LevelPlan> plan;
    std::vector<std::uint64_t> n = signal, region = expanded;
    for (std::uint64_t j = 0; j < level; ++j) {
        LevelPlan p{n, n, region, std::vector<bool>(signal.size(), false)};
        bool any = false;
        for (auto a : axes) {
            const std::uint64_t m = coeff_len(n[a], w);
            if (m <= 1) continue;
            p.m[a] = m;
            p.applied[a] = true;
            any = true;
        }
        if (!any) break;
        for (auto a : axes)
            if (p.applied[a]) {
                region[a] -= p.m[a];
                n[a] = p.m[a];
            }
        plan.push_back(std::move(p));
    }
    return plan;
}

template <class T, class Pass>
void general_nd_forward_multilevel(const Pass& pass, const ArrayView<const T>& input, const ArrayView<T>& output,
                                   const std::vector<std::uint64_t>& in_shape,
                                   const std::vector<std::uint64_t>& out_shape, const std::vector<std::uint64_t>& axes,
                                   std::uint64_t level, std::uint64_t w) {
    if (level == 0) {
        copy_over(input, output, out_shape);
        return;
    }
    const std::vector<LevelPlan> plan = plan_levels(in_shape, out_shape, axes, level, w);
    // An axis on which no level applies keeps its signal samples at its start;
    // the rest of its expanded length is written by no pass.
    bool gaps = plan.empty() && in_shape != out_shape;
    for (auto a : axes)
        if (!plan.empty() && !plan[0].applied[a] && out_shape[a] > in_shape[a]) gaps = true;
    if (gaps) fill_zero(output);
    if (plan.empty()) {
        copy_over(input, output, in_shape);
        return;
    }
    bool first = true;
    for (const LevelPlan& p : plan) {
        // The level's passes and the block each writes: the level region
        // along the axes done so far, the signal part along the others.
        std::vector<std::uint64_t> passes;
        std::vector<std::vector<std::uint64_t>> blocks;
        std::vector<std::uint64_t> block = p.n;
        for (auto a : axes) {
            if (!p.applied[a]) continue;
            block[a] = p.region[a];
            passes.push_back(a);
            blocks.push_back(block);
        }
        // Along the axis of an earlier pass of the level, the lanes at the
        // indices between its two bands hold zeros, and a pass turns a lane of
        // zeros into zeros (every output is a sum of zero products that
        // starts at +0.0): pass k clears such lanes instead of transforming
        // them.
        std::vector<std::vector<Gap>> zero_gaps;
        for (std::size_t k = 0; k < passes.size(); ++k) zero_gaps.push_back(p.gaps_along(std::span(passes).first(k)));
        for (const PassGroup& g : pass_groups<T>(output.strides, blocks.back(), passes, 0)) {
            // The group's passes over the blocks' boxes at `corner`, of extent 1
            // along `axis` when by slabs.
            auto run = [&](const auto& pass, const std::vector<std::uint64_t>& corner, std::uint64_t axis,
                           bool reads_input) {
                for (std::size_t k = g.first; k < g.last; ++k) {
                    const std::uint64_t a = passes[k], n = p.n[a], m = p.m[a];
                    auto make_scratch = [&](std::size_t lanes) { return pass.scratch(lanes, n, m, m); };
                    std::vector<std::uint64_t> box = blocks[k];
                    if (axis < box.size()) box[axis] = 1;
                    if (reads_input) {
                        std::vector<std::uint64_t> in_box = in_shape;
                        if (axis < in_box.size()) in_box[axis] = 1;
                        const ArrayView<const T> in = sub_view(input, corner, in_box);
                        run_analysis_pass<T>(pass, make_scratch, &in, in_box, sub_view(output, corner, box), box, a);
                        reads_input = false;
                        continue;
                    }
                    split_at_gaps(corner, box, zero_gaps[k], [&](const auto& start, const auto& extent, bool in_gap) {
                        const ArrayView<T> part = sub_view(output, start, extent);
                        if (in_gap) fill_zero(part);
                        else run_analysis_pass<T>(pass, make_scratch, nullptr, extent, part, extent, a);
                    });
                }
            };
            if (g.by_slabs) {
                const auto& on_slabs = slab_pass(pass);
                for_each_slab(blocks[g.first], g.axis,
                              [&](const auto& start, const auto&) { run(on_slabs, start, g.axis, first); });
            } else {
                run(pass, std::vector<std::uint64_t>(out_shape.size(), 0), out_shape.size(), first);
            }
            first = false;
        }
    }
}

// The levels coarsest first, along each applied axis in turn. A level's first
// pass reads the detail bands from the input and the approximation bands from
// the input, except on the lanes the coarser levels have synthesised, whose
// approximation bands come from the workspace; the level's later passes read
// the workspace. Every pass writes only the signal part of its lanes, into
// the workspace, and the last one into the output. The workspace holds the
// largest block a pass writes there (not the whole coefficient array).
template <class T, class Pass>
void general_nd_inverse_multilevel(const Pass& pass, const ArrayView<const T>& input, const ArrayView<T>& output,
                                   const std::vector<std::uint64_t>& in_shape,
                                   const std::vector<std::uint64_t>& out_shape, const std::vector<std::uint64_t>& axes,
                                   std::uint64_t level, std::uint64_t w) {
    const std::vector<LevelPlan> plan = plan_levels(out_shape, in_shape, axes, level, w);
    if (plan.empty()) {
        copy_over(input, output, out_shape);
        return;
    }
    struct Step {
        std::size_t level;
        std::uint64_t axis;
        std::vector<std::uint64_t> block;  // the source block; its lanes are written up to n
        bool first;
        // The level's later steps read only the two bands of their axes: the
        // lanes at the indices between them go unsynthesised.
        std::vector<Gap> unread;
    };
    std::vector<Step> steps;
    for (std::size_t j = plan.size(); j-- > 0;) {
        const LevelPlan& p = plan[j];
        std::vector<std::uint64_t> block = p.n;
        for (auto a : axes)
            if (p.applied[a]) block[a] = p.region[a];
        std::vector<std::uint64_t> level_axes;
        for (auto a : axes)
            if (p.applied[a]) level_axes.push_back(a);
        for (std::size_t q = 0; q < level_axes.size(); ++q) {
            const std::uint64_t a = level_axes[q];
            steps.push_back({j, a, block, q == 0, p.gaps_along(std::span(level_axes).subspan(q + 1))});
            block[a] = p.n[a];
        }
    }
    std::vector<std::uint64_t> extent(out_shape.size(), 0);
    for (std::size_t i = 0; i + 1 < steps.size(); ++i)
        for (std::size_t d = 0; d < extent.size(); ++d) {
            const Step& s = steps[i];
            extent[d] = std::max(extent[d], d == s.axis ? plan[s.level].n[d] : s.block[d]);
        }
    // The workspace's rows start on cache lines when that pads them by at
    // most a sixteenth and the workspace stays no larger than the input: the
    // passes move its lanes in chunks of two lines' bytes along its rows, and
    // every row of a chunk then covers whole lines (at an odd pitch, a
    // chunk's rows would cover three lines each, and could not be written
    // with streaming stores).
    constexpr std::uint64_t line = CACHE_LINE / sizeof(T);
    const std::uint64_t last = extent.back(), pitch = (last + line - 1) / line * line;
    std::uint64_t rows = steps.size() > 1 ? 1 : 0;
    for (std::size_t d = 0; d + 1 < extent.size(); ++d) rows *= extent[d];
    const std::uint64_t row_pitch =
        16 * (pitch - last) <= last && rows * pitch <= input.size() ? pitch : last;
    const std::uint64_t count = rows * row_pitch;
    // Left uninitialised: every element is written before it is read.
    RawBuffer<T> storage(count);
    const ArrayView<T> workspace = c_order_view(storage.get(), extent, row_pitch);
    // Step i over the box at `start` of extents `extent`.
    auto run_step = [&](const auto& pass, std::size_t i, const std::vector<std::uint64_t>& start,
                        const std::vector<std::uint64_t>& extent) {
        const Step& s = steps[i];
        const LevelPlan& p = plan[s.level];
        const std::uint64_t a = s.axis, n = p.n[a], m = p.m[a], r = p.region[a];
        const SynthesisBands bands{a, m, r - m, m, n};
        const ArrayView<T>& dst = i + 1 == steps.size() ? output : workspace;
        auto make_scratch = [&](std::size_t lanes) { return pass.scratch(lanes, n, m, m); };
        if (s.first) {
            const std::vector<std::uint64_t>* done = s.level + 1 < plan.size() ? &plan[s.level + 1].n : nullptr;
            run_first_synthesis_pass<T>(pass, make_scratch, input, workspace.as_const(), dst, s.block, done, bands,
                                        s.unread);
        } else {
            run_synthesis_pass<T>(pass, make_scratch, workspace.as_const(), workspace.as_const(), dst, start, extent,
                                  bands, s.unread);
        }
    };
    // A level's steps as groups; its first step reads the input and never
    // runs by slabs.
    for (std::size_t i = 0; i < steps.size();) {
        std::size_t end = i + 1;
        while (end < steps.size() && !steps[end].first) ++end;
        std::vector<std::uint64_t> passes;
        for (std::size_t k = i; k < end; ++k) passes.push_back(steps[k].axis);
        for (const PassGroup& g : pass_groups<T>(output.strides, steps[i].block, passes, 1)) {
            if (g.by_slabs) {
                const auto& on_slabs = slab_pass(pass);
                for_each_slab(steps[i + g.first].block, g.axis, [&](const auto& start, const auto&) {
                    for (std::size_t k = i + g.first; k < i + g.last; ++k) {
                        std::vector<std::uint64_t> extent = steps[k].block;
                        extent[g.axis] = 1;
                        run_step(on_slabs, k, start, extent);
                    }
                });
            } else {
                for (std::size_t k = i + g.first; k < i + g.last; ++k)
                    run_step(pass, k, std::vector<std::uint64_t>(steps[k].block.size(), 0), steps[k].block);
            }
        }
        i = end;
    }
}

template <class T, class Pass>
void run_forward_shaped(const Pass& pass, std::uint64_t w, const ArrayView<const T>& input,
                        const ArrayView<T>& output, const std::vector<std::uint64_t>& axes, std::uint64_t level) {
    const std::vector<std::uint64_t>& in_shape = input.shape;
    for (auto a : axes)
        if (a >= in_shape.size()) VORL_ABORT("assertion failed: axes.iter().all(|i| *i < in_shape.len())");
    level = resolve_level(level, w, in_shape, axes);
    const std::vector<std::uint64_t> expanded = get_transform_shape(in_shape, axes, level, w);
    VORL_ASSERT_EQ(expanded, output.shape, "output shape is not consistent with transformed shape of the input shape.");
    general_nd_forward_multilevel<T>(pass, input, output, in_shape, expanded, axes, level, w);
}

template <class T, class Pass>
void run_inverse_shaped(const Pass& pass, std::uint64_t w, const ArrayView<const T>& input,
                        const ArrayView<T>& output, const std::vector<std::uint64_t>& axes, std::uint64_t level) {
    const std::vector<std::uint64_t> out_shape = output.shape;
    for (auto a : axes)
        if (a >= out_shape.size()) VORL_ABORT("assertion failed: axes.iter().all(|i| *i < out_shape.len())");
    level = resolve_level(level, w, out_shape, axes);
    const std::vector<std::uint64_t> expanded = get_transform_shape(out_shape, axes, level, w);
    VORL_ASSERT_EQ(expanded, input.shape, "input shape is not consistent with transformed shape of the output shape.");
    general_nd_inverse_multilevel<T>(pass, input, output, expanded, out_shape, axes, level, w);
}

// The non-periodic family for run_multilevel: the pass of each direction,
// and the drivers of the two shapes.
struct Convolution {
    template <Direction D, class T>
    static auto pass(const WaveletTransform<T>& t) {
        if constexpr (D == Direction::Forward) {
            return conv_pass<T>(
                [&t](std::span<const T> x, std::span<T> s, std::span<T> d) { t.forward(x, s, d, t.bc); }, NoOp{},
                {.block = t.forms.forward,
                 .bc = t.bc,
                 .lanes = t.forms.forward_lanes,
                 .strided_analysis = t.forms.forward_strided});
        } else if constexpr (D == Direction::AdjointInverse) {
            return conv_pass<T>(t.adjoint_inverse, NoOp{},
                                {.block = t.forms.adjoint_inverse,
                                 .lanes = t.forms.adjoint_inverse_lanes,
                                 .strided_analysis = t.forms.adjoint_inverse_strided});
        } else if constexpr (D == Direction::Inverse) {
            return conv_pass<T>(NoOp{}, t.inverse,
                                {.block = t.forms.inverse,
                                 .strided_synthesis = t.forms.inverse_strided,
                                 .strided_synthesis_stages = true});
        } else {
            // Chunks of contiguous lanes go through the lanes form, their
            // edges as rows across the lanes; the edges of short lanes are
            // most of them, and such lanes go through the block form
            // instead, transposed whole, up to 32 bytes per filter tap
            // (measured on one core: from 64 to 256 samples of 4- and 8-byte
            // elements, filters of 4, 12 and 18 taps, the two cost about the
            // same at one to two times that).
            return conv_pass<T>(
                NoOp{},
                [&t](std::span<const T> s, std::span<const T> d, std::span<T> x) { t.adjoint_forward(s, d, x, t.bc); },
                {.block = t.forms.adjoint_forward,
                 .bc = t.bc,
                 .transposed_lane_bytes = std::uint64_t(32) * t.filter_width,
                 .synthesis_lanes = t.forms.adjoint_forward_lanes,
                 .strided_synthesis = t.forms.adjoint_forward_strided});
        }
    }
    template <class Pass, class T>
    static void analysis(const Pass& pass, const WaveletTransform<T>& t, const ArrayView<const T>& input,
                         const ArrayView<T>& output, const std::vector<std::uint64_t>& axes, std::uint64_t level) {
        run_forward_shaped<T>(pass, t.filter_width, input, output, axes, level);
    }
    template <class Pass, class T>
    static void synthesis(const Pass& pass, const WaveletTransform<T>& t, const ArrayView<const T>& input,
                          const ArrayView<T>& output, const std::vector<std::uint64_t>& axes, std::uint64_t level) {
        run_inverse_shaped<T>(pass, t.filter_width, input, output, axes, level);
    }
};

}  // namespace

VORL_ENTRY_POINTS(Convolution, WaveletTransform)

}  // namespace vorl::dwt
