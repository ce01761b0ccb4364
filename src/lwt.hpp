// The lifting contract: four in-place operations on the even and odd samples
// of one lane, for one wavelet and one element type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "boundarys.hpp"
#include "lwt/scheme.hpp"
#include "real.hpp"

namespace vorl::lwt {

// The four operations of a scheme.
enum class Direction : unsigned char { Forward, Inverse, AdjointForward, AdjointInverse };

// forward, inverse, adjoint_forward and adjoint_inverse all have this shape.
template <class T>
using LiftingFn = void (*)(std::span<T> evens, std::span<T> odds, const BoundaryCondition& bc);

// The same operation on a block of `lanes` lanes of equal length at once:
// `evens` holds n_evens rows and `odds` n_odds rows of `lanes` samples each
// (sample i of lane k at [i * lanes + k]). Every lane gets exactly the bits
// the one-lane form gives it.
template <class T>
using LiftingBlockFn = void (*)(T* evens, std::uint64_t n_evens, T* odds, std::uint64_t n_odds, std::size_t lanes,
                                const BoundaryCondition& bc);

// An operation without its final or initial scaling, for passes that scale
// the two bands while moving them: its steps on one lane (`lane`) and on a
// block (`block`), the factors of the evens and of the odds, and whether the
// operation scales before its steps (else after them). Null functions: the
// pass has only the whole operation.
template <class T>
struct UnscaledOp {
    LiftingFn<T> lane = nullptr;
    real_t<T> evens{1};
    real_t<T> odds{1};
    bool scales_first = false;
    LiftingBlockFn<T> block = nullptr;
};

}  // namespace vorl::lwt
