// The lifting contract: four in-place operations on the even and odd samples
// of one lane, for one wavelet and one element type.
#pragma once

#include <span>

#include "boundarys.hpp"
#include "lwt/scheme.hpp"

namespace vorl::lwt {

// forward, inverse, adjoint_forward and adjoint_inverse all have this shape.
template <class T>
using LiftingFn = void (*)(std::span<T> evens, std::span<T> odds, const BoundaryCondition& bc);

}  // namespace vorl::lwt
