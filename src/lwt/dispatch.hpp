// Per-element-type dispatch tables of the lifting operations, indexed by the
// Wavelet discriminant.
#pragma once

#include <array>

#include "lib.hpp"
#include "lwt.hpp"

namespace vorl::lwt {

template <class T>
struct LwtDispatch {
    std::array<LiftingFn<T>, WAVELET_COUNT> adjoint_forward;
    std::array<LiftingFn<T>, WAVELET_COUNT> adjoint_inverse;
    std::array<LiftingFn<T>, WAVELET_COUNT> forward;
    std::array<LiftingFn<T>, WAVELET_COUNT> inverse;
    // The block forms, in Direction order (forward, inverse, adjoint_forward,
    // adjoint_inverse).
    std::array<std::array<LiftingBlockFn<T>, WAVELET_COUNT>, 4> block;
    // The four operations without their scaling, in Direction order.
    std::array<std::array<UnscaledOp<T>, WAVELET_COUNT>, 4> steps;
};

// Defined for float, double, std::complex<float>, std::complex<double>.
template <class T>
const LwtDispatch<T>& lwt_dispatch();

}  // namespace vorl::lwt
