// Per-element-type dispatch tables of the lifting operations, indexed by the
// Wavelet discriminant.
#pragma once

#include <array>

#include "lib.hpp"
#include "lwt.hpp"
#include "units.hpp"

namespace vorl::lwt {

template <class T>
struct LwtDispatch {
    std::array<LiftingFn<T>, WAVELET_COUNT> adjoint_forward{};
    std::array<LiftingFn<T>, WAVELET_COUNT> adjoint_inverse{};
    std::array<LiftingFn<T>, WAVELET_COUNT> forward{};
    std::array<LiftingFn<T>, WAVELET_COUNT> inverse{};
    // The block forms, in Direction order (forward, inverse, adjoint_forward,
    // adjoint_inverse).
    std::array<std::array<LiftingBlock<T>, WAVELET_COUNT>, 4> block{};
    // The four operations without their scaling, in Direction order.
    std::array<std::array<UnscaledOp<T>, WAVELET_COUNT>, 4> steps{};
};

// The fillers of each wavelet family's entries, one unit each
// (lwt/tables.cpp.in), which sets its filler here as the module loads (as
// the convolution tables' DWT_FAMILIES); one missing from the build leaves
// its wavelets' entries empty.
template <class T>
inline std::array<void (*)(LwtDispatch<T>&), WAVELET_FAMILY_COUNT> LWT_FAMILIES{};

// The table of T, filled on first use from every family's entries. Used for
// float, double, std::complex<float> and std::complex<double>.
template <class T>
const LwtDispatch<T>& lwt_dispatch() {
    return filled_table(LWT_FAMILIES<T>);
}

}  // namespace vorl::lwt
