// The parts of the block forms of the convolution dispatch tables (declared
// in dwt/dispatch_impl.hpp). Included only by the units that instantiate
// them, one part each (CMakeLists.txt generates them from
// dwt/dispatch_block.cpp.in).
#pragma once

#include "dwt/dispatch_impl.hpp"

namespace vorl::dwt {

// Builds one part of a family's table of many-lane operations: for the wavelets that Part selects,
// it takes the addresses of DiscreteTransform's block, lanes and strided members, instantiated for
// T and B, and hands them to fill_per_wavelet as one ConvBlockOps per wavelet. Naming the members
// here is what instantiates them.
template <class T, std::size_t B, bool Periodic, std::size_t Part>
void dwt_block_part(std::array<ConvBlockOps<T>, WAVELET_COUNT>& table) {
    // Parts count from 0, and the bound depends on the family, so an index valid for one value of
    // Periodic may fail to compile for the other.
    static_assert(Part < dwt_block_parts(Periodic));
    fill_per_wavelet<dwt_block_part_wavelets(Periodic, Part)>(table, []<class W>() -> ConvBlockOps<T> {
        using D = DiscreteTransform<W>;
        // The initialisers are positional and must keep ConvBlockOps' member order: lanes forms
        // list analysis first, strided forms synthesis first. Swapping two of the same signature
        // would still compile. The nullptr holds the place of inverse_lanes.
        if constexpr (Periodic)
            return {&D::template adjoint_forward_per_block<T, B>, &D::template adjoint_inverse_per_block<T, B>,
                    &D::template forward_per_block<T, B>,         &D::template inverse_per_block<T, B>,
                    &D::template adjoint_inverse_per_lanes<T, B>, &D::template forward_per_lanes<T, B>,
                    &D::template adjoint_forward_per_lanes<T, B>, &D::template inverse_per_lanes<T, B>,
                    &D::template adjoint_forward_per_strided<T, B>, &D::template inverse_per_strided<T, B>,
                    &D::template adjoint_inverse_per_strided<T, B>, &D::template forward_per_strided<T, B>};
        else
            return {&D::template adjoint_forward_block<T, B>,   &D::template adjoint_inverse_block<T, B>,
                    &D::template forward_block<T, B>,           &D::template inverse_block<T, B>,
                    &D::template adjoint_inverse_lanes<T, B>,   &D::template forward_lanes<T, B>,
                    &D::template adjoint_forward_lanes<T, B>,   nullptr,
                    &D::template adjoint_forward_strided<T, B>, &D::template inverse_strided<T, B>,
                    &D::template adjoint_inverse_strided<T, B>, &D::template forward_strided<T, B>};
    });
}

}  // namespace vorl::dwt
