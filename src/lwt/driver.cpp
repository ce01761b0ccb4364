// Multilevel N-dimensional lifting transform: the same-shape level drivers
// with lifting lane passes. An analysis step splits a lane into its even and
// odd samples, lets the lifting operation transform the two bands and stores
// them as [evens | odds]; a synthesis step takes the two bands from the lane,
// transforms them and interleaves them back.
#include "lwt/driver.hpp"

#include <complex>

#include "multilevel.hpp"
#include "iter/levels.hpp"
#include "scratch.hpp"
#include "utils.hpp"

namespace vorl::lwt {
namespace {

template <class T>
struct LiftingPass {
    // A block axis of length 2 takes no pass but still halves to 1.
    static constexpr BlockRule block_rule = BlockRule::Lifting;

    LiftingFn<T> op;
    LiftingBlock<T> block;  // empty: every lane on its own
    const BoundaryCondition& bc;
    // The operation without its scaling (an empty form: none), which a lane
    // or a block then takes as its bands move: an analysis scales as it
    // stores the bands, a synthesis as it reads them, each where the
    // operation itself would.
    UnscaledOp<T> steps{};

    // The evens of up to `lanes` lanes (ceil(n/2) samples each), then their
    // odds (floor(n/2)): position-major rows for a block, lane after lane
    // otherwise; every element is written before it is read.
    ScratchSet<T> scratch(std::size_t lanes, std::uint64_t n) const {
        return ScratchSet<T>({lanes * (n - n / 2), lanes * (n / 2)}, ScratchFill::Unset);
    }

    // Whether the chunk's lanes go through the block form: adjacent lanes
    // along a strided axis, moved row by row.
    template <class L, std::size_t N>
    bool as_block(const LaneChunk<L, N>& lanes) const {
        return block && moves_as_rows(lanes);
    }

    static std::span<T> band(const ScratchSet<T>& scratch, std::size_t which, std::size_t k, std::uint64_t len) {
        return scratch[which].subspan(k * len, len);
    }

    // All reads of the source precede all writes of the destination, so the
    // two may be the same lanes.
    template <class S, std::size_t N>
    void analysis(const ScratchSet<T>& scratch, const LaneChunk<S, N>& src, const LaneChunk<T, N>& dst) const {
        const std::uint64_t n = src.len, ne = n - n / 2, no = n / 2;
        if (dst.len < ne + no)
            VORL_ABORT("invalid lengths for slice stack, first: {}, second: {}, third: {}", ne, no, dst.len);
        if (as_block(src) && as_block(dst) && dst.len == n) {
            T* evens = scratch[0].data();
            T* odds = scratch[1].data();
            gather_rows<2>(src, 0, n, std::array{evens, odds});
            if (steps.block && !steps.scales_first) {
                steps.block(evens, ne, odds, no, dst.width, bc);
                scatter_rows<1>(std::array<const T*, 1>{evens}, dst, 0, ne, steps.evens);
                scatter_rows<1>(std::array<const T*, 1>{odds}, dst, ne, no, steps.odds);
                return;
            }
            block(evens, ne, odds, no, dst.width, bc);
            scatter_rows<1>(std::array<const T*, 1>{evens}, dst, 0, ne);
            scatter_rows<1>(std::array<const T*, 1>{odds}, dst, ne, no);
            return;
        }
        for (std::size_t k = 0; k < dst.width; ++k) {
            prefetch_lane_ahead(src, k, 0, n);
            analysis_lane(band(scratch, 0, k, ne), band(scratch, 1, k, no), src.lane(k), dst.lane(k));
        }
    }

    // The evens from the start of `lead`, the odds from the end of `trail`,
    // the interleaved lane into `dst`; all reads precede all writes.
    template <class L, class H, std::size_t N>
    void synthesis(const ScratchSet<T>& scratch, const LaneChunk<L, N>& lead, const LaneChunk<H, N>& trail,
                   const LaneChunk<T, N>& dst) const {
        const std::uint64_t n = dst.len, ne = n - n / 2, no = n / 2;
        if (lead.len < ne || trail.len < no)
            VORL_ABORT("invalid lengths for slice stack, first: {}, second: {}, third: {}", ne, no, trail.len);
        if (as_block(lead) && as_block(trail) && as_block(dst)) {
            T* evens = scratch[0].data();
            T* odds = scratch[1].data();
            if (steps.block && steps.scales_first) {
                gather_rows<1>(lead, 0, ne, std::array{evens}, steps.evens);
                gather_rows<1>(trail, trail.len - no, no, std::array{odds}, steps.odds);
                steps.block(evens, ne, odds, no, dst.width, bc);
            } else {
                gather_rows<1>(lead, 0, ne, std::array{evens});
                gather_rows<1>(trail, trail.len - no, no, std::array{odds});
                block(evens, ne, odds, no, dst.width, bc);
            }
            scatter_rows<2>(std::array<const T*, 2>{evens, odds}, dst, 0, n);
            return;
        }
        for (std::size_t k = 0; k < dst.width; ++k) {
            prefetch_lane_ahead(lead, k, 0, ne, n * sizeof(T));
            prefetch_lane_ahead(trail, k, trail.len - no, no, n * sizeof(T));
            synthesis_lane(band(scratch, 0, k, ne), band(scratch, 1, k, no), lead.lane(k), trail.lane(k), dst.lane(k));
        }
    }

private:
    template <class S>
    void analysis_lane(std::span<T> evens, std::span<T> odds, const Lane<S>& src, const Lane<T>& dst) const {
        slice_deinterleave(src, evens, odds);
        if (steps.block && !steps.scales_first) {
            steps.block(evens.data(), evens.size(), odds.data(), odds.size(), 1, bc);
            slice_stack<T>(evens, odds, dst, BandFactors<T>{steps.evens, steps.odds});
            return;
        }
        op(evens, odds, bc);
        slice_stack<T>(evens, odds, dst);
    }

    template <class L, class H>
    void synthesis_lane(std::span<T> evens, std::span<T> odds, const Lane<L>& lead, const Lane<H>& trail,
                        const Lane<T>& lane) const {
        if (steps.block && steps.scales_first) {
            slice_unstack(lead, trail, evens, odds, BandFactors<T>{steps.evens, steps.odds});
            steps.block(evens.data(), evens.size(), odds.data(), odds.size(), 1, bc);
        } else {
            slice_unstack(lead, trail, evens, odds);
            op(evens, odds, bc);
        }
        slice_interleave<T>(evens, odds, lane);
    }
};

// The lifting family for run_multilevel: the pass of each direction, and
// the same-shape drivers.
struct Lifting : SameShapeDrivers<Lifting> {
    // The axes first, then the shapes.
    static void check_entry(const std::vector<std::uint64_t>& in_shape, const std::vector<std::uint64_t>& out_shape,
                            std::span<const std::uint64_t> axes) {
        assert_axes_below(axes, in_shape.size());
        VORL_ASSERT_EQ(in_shape, out_shape, "input shape and output shape must be equal.");
    }
    template <Direction D, class T>
    static LiftingPass<T> pass(const WaveletTransform<T>& t) {
        return {t.template op<D>(), t.forms.block[static_cast<int>(D)], t.bc, t.forms.steps[static_cast<int>(D)]};
    }
};

}  // namespace

VORL_ENTRY_POINTS(Lifting, WaveletTransform)

}  // namespace vorl::lwt
