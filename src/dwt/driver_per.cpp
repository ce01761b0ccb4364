// Multilevel N-dimensional periodic DWT: the same-shape level drivers with
// convolution lane passes whose approximation band takes ceil(n/2) samples
// and detail band floor(n/2), so every level stays inside the array's shape.
// An axis of length 2 or less is never split and keeps its length at every
// level.
#include <complex>

#include "dwt/driver.hpp"
#include "dwt/passes.hpp"
#include "multilevel.hpp"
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

// The periodic family for run_multilevel: the pass of each direction, and
// the same-shape drivers.
struct Periodic : SameShapeDrivers<Periodic> {
    // The shapes first, then the axes.
    static void check_entry(const std::vector<std::uint64_t>& in_shape, const std::vector<std::uint64_t>& out_shape,
                            std::span<const std::uint64_t> axes) {
        VORL_ASSERT_EQ(in_shape, out_shape, "input and output shapes must be the same.");
        assert_axes_below(axes, in_shape.size());
    }
    template <Direction D, class T>
    static auto pass(const WaveletTransformPer<T>& t) {
        const ConvBlockOps<T>& f = t.forms;
        if constexpr (is_analysis(D))
            return periodic_pass<T>(t.template op<D>(), NoOp{},
                                    {.block = f.template block_of<D>(),
                                     .lanes = f.template lanes_of<D>(),
                                     .strided_analysis = f.template strided_of<D>()});
        else
            return periodic_pass<T>(NoOp{}, t.template op<D>(),
                                    {.block = f.template block_of<D>(),
                                     .synthesis_lanes = f.template lanes_of<D>(),
                                     .strided_synthesis = f.template strided_of<D>()});
    }
};

}  // namespace

VORL_ENTRY_POINTS(Periodic, WaveletTransformPer)

}  // namespace vorl::dwt
