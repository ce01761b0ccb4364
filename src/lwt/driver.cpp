// Multilevel N-dimensional lifting transform: the same-shape level drivers
// with lifting lane passes. An analysis step splits a lane into its even and
// odd samples, lets the lifting operation transform the two bands and stores
// them as [evens | odds]; a synthesis step takes the two bands from the lane,
// transforms them and interleaves them back.
#include "lwt/driver.hpp"

#include <complex>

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
    const BoundaryCondition& bc;

    // N even bands of ceil(n/2) samples, then N odd bands of floor(n/2).
    ScratchSet<T> scratch(std::size_t lanes, std::uint64_t n) const {
        return make_band_scratch<T>(lanes, n - n / 2, n / 2);
    }

    // All reads of the source precede all writes of the destination, so the
    // two may be the same lanes.
    template <class S, std::size_t N>
    void analysis(const ScratchSet<T>& scratch, const LaneChunk<S, N>& src, const LaneChunk<T, N>& dst) const {
        std::array<std::span<T>, N> evens, odds;
        for (std::size_t k = 0; k < N; ++k) {
            evens[k] = scratch[k];
            odds[k] = scratch[N + k];
        }
        const std::uint64_t n = src.len, ne = evens[0].size(), no = odds[0].size();
        VORL_ASSERT_EQ(n / 2, no, "incorrect odd length, {}, for slice deinterleave", no);
        VORL_ASSERT_EQ(no + n % 2, ne, "incorrect even length, {}, for slice deinterleave", ne);
        deinterleave_lane_batch(src, evens, odds);
        for (std::size_t k = 0; k < N; ++k) op(evens[k], odds[k], bc);
        if (dst.len < ne + no)
            VORL_ABORT("invalid lengths for slice stack, first: {}, second: {}, third: {}", ne, no, dst.len);
        if (dst.adjacent() && dst.len == ne + no) {
            scatter_lane_batch(evens, dst, 0, ne);
            scatter_lane_batch(odds, dst, ne, no);
        } else {
            for (std::size_t k = 0; k < N; ++k) slice_stack<T>(evens[k], odds[k], dst.lane(k));
        }
    }

    template <class S>
    void analysis(const ScratchSet<T>& scratch, const Lane<S>& src, const Lane<T>& dst) const {
        const std::span<T> evens = scratch[0], odds = scratch[1];
        slice_deinterleave(src, evens, odds);
        op(evens, odds, bc);
        slice_stack<T>(evens, odds, dst);
    }

    template <std::size_t N>
    void synthesis(const ScratchSet<T>& scratch, const LaneChunk<T, N>& lanes) const {
        std::array<std::span<T>, N> evens, odds;
        for (std::size_t k = 0; k < N; ++k) {
            evens[k] = scratch[k];
            odds[k] = scratch[N + k];
        }
        const std::uint64_t n = lanes.len, ne = evens[0].size(), no = odds[0].size();
        if (n < ne + no) VORL_ABORT("invalid lengths for slice stack, first: {}, second: {}, third: {}", ne, no, n);
        gather_lane_batch(lanes, 0, evens, ne);
        gather_lane_batch(lanes, n - no, odds, no);
        for (std::size_t k = 0; k < N; ++k) op(evens[k], odds[k], bc);
        VORL_ASSERT_EQ(n / 2, no);
        VORL_ASSERT_EQ(no + n % 2, ne);
        interleave_lane_batch(evens, odds, lanes);
    }

    void synthesis(const ScratchSet<T>& scratch, const Lane<T>& lane) const {
        const std::span<T> evens = scratch[0], odds = scratch[1];
        slice_unstack(lane, evens, odds);
        op(evens, odds, bc);
        slice_interleave<T>(evens, odds, lane);
    }
};

}  // namespace

template <class T>
void par_forward_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
                                    const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                    std::uint64_t level) {
    level = resolve_same_shape_level(t.filter_width, input, output, axes, level);
    same_shape_forward_multilevel<T>(LiftingPass<T>{t.forward, t.bc}, input, output, axes, level);
}

template <class T>
void par_adj_inverse_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
                                        const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                        std::uint64_t level) {
    level = resolve_same_shape_level(t.filter_width, input, output, axes, level);
    same_shape_forward_multilevel<T>(LiftingPass<T>{t.adjoint_inverse, t.bc}, input, output, axes, level);
}

template <class T>
void par_inverse_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
                                    const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                    std::uint64_t level) {
    level = resolve_same_shape_level(t.filter_width, input, output, axes, level);
    same_shape_inverse_multilevel<T>(LiftingPass<T>{t.inverse, t.bc}, input, output, axes, level);
}

template <class T>
void par_adj_forward_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
                                        const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                        std::uint64_t level) {
    level = resolve_same_shape_level(t.filter_width, input, output, axes, level);
    same_shape_inverse_multilevel<T>(LiftingPass<T>{t.adjoint_forward, t.bc}, input, output, axes, level);
}

VORL_ENTRY_POINTS(WaveletTransform)

}  // namespace vorl::lwt
