// Multilevel N-dimensional periodic DWT: the same-shape level drivers with
// convolution lane passes whose approximation band takes ceil(n/2) samples
// and detail band floor(n/2), so every level stays inside the array's shape.
// An axis of length 2 or less is never split and keeps its length at every
// level.
#include <complex>

#include "dwt/driver.hpp"
#include "dwt/passes.hpp"
#include "entry_points.hpp"
#include "iter/levels.hpp"

namespace vorl::dwt {
namespace {

template <class T, class A, class S>
struct PeriodicPass : ConvPass<T, A, S> {
    static constexpr BlockRule block_rule = BlockRule::Periodic;

    auto scratch(std::size_t lanes, std::uint64_t n) const {
        return ConvPass<T, A, S>::scratch(lanes, n, n - n / 2, n / 2);
    }
};

// Chunks of long lanes whose rows fall into few of the cache's sets read
// them through the strided forms, which stage them.
template <class T, class A, class S>
PeriodicPass<T, A, S> periodic_pass(A a, S s, ConvPassForms<T> forms) {
    forms.strided_synthesis_stages = static_cast<bool>(forms.strided_synthesis);
    forms.strided_stages_only = true;
    return {{forms, a, s}};
}

}  // namespace

template <class T>
void par_forward_ndarray_multilevel(const WaveletTransformPer<T>& t, const ArrayView<const T>& input,
                                    const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                    std::uint64_t level) {
    level = resolve_same_shape_level(t.filter_width, input, output, axes, level);
    const auto pass = periodic_pass<T>(
        t.forward, NoOp{},
        {.block = t.block.forward, .lanes = t.block.forward_lanes, .strided_analysis = t.block.forward_strided});
    same_shape_forward_multilevel<T>(pass, input, output, axes, level);
}

template <class T>
void par_adj_inverse_ndarray_multilevel(const WaveletTransformPer<T>& t, const ArrayView<const T>& input,
                                        const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                        std::uint64_t level) {
    level = resolve_same_shape_level(t.filter_width, input, output, axes, level);
    const auto pass = periodic_pass<T>(t.adjoint_inverse, NoOp{},
                                       {.block = t.block.adjoint_inverse,
                                        .lanes = t.block.adjoint_inverse_lanes,
                                        .strided_analysis = t.block.adjoint_inverse_strided});
    same_shape_forward_multilevel<T>(pass, input, output, axes, level);
}

template <class T>
void par_inverse_ndarray_multilevel(const WaveletTransformPer<T>& t, const ArrayView<const T>& input,
                                    const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                    std::uint64_t level) {
    level = resolve_same_shape_level(t.filter_width, input, output, axes, level);
    const auto pass = periodic_pass<T>(
        NoOp{}, t.inverse,
        {.block = t.block.inverse, .synthesis_lanes = t.block.inverse_lanes, .strided_synthesis = t.block.inverse_strided});
    same_shape_inverse_multilevel<T>(pass, input, output, axes, level);
}

template <class T>
void par_adj_forward_ndarray_multilevel(const WaveletTransformPer<T>& t, const ArrayView<const T>& input,
                                        const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                        std::uint64_t level) {
    level = resolve_same_shape_level(t.filter_width, input, output, axes, level);
    const auto pass = periodic_pass<T>(NoOp{}, t.adjoint_forward,
                                       {.block = t.block.adjoint_forward,
                                        .synthesis_lanes = t.block.adjoint_forward_lanes,
                                        .strided_synthesis = t.block.adjoint_forward_strided});
    same_shape_inverse_multilevel<T>(pass, input, output, axes, level);
}

VORL_ENTRY_POINTS(WaveletTransformPer)

}  // namespace vorl::dwt
