// The lifting contract: four in-place operations on the even and odd samples
// of one lane, for one wavelet and one element type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "boundarys.hpp"
#include "lib.hpp"
#include "lwt/scheme.hpp"
#include "real.hpp"

namespace vorl::lwt {

// forward, inverse, adjoint_forward and adjoint_inverse all have this shape.
template <class T>
using LiftingFn = void (*)(std::span<T> evens, std::span<T> odds, const BoundaryCondition& bc);

// A direction of a lifting scheme for element type T: its steps and its
// scaling, as constant data (lwt/plan.hpp).
template <class T>
struct DirectionPlan;

// A direction run on a block of `lanes` lanes of equal length at once:
// `evens` holds n_evens rows and `odds` n_odds rows of `lanes` samples each
// (sample i of lane k at [i * lanes + k]); one lane is the block of one.
// Every lane gets exactly the bits the one-lane operation gives it. The
// function is one for all schemes of the element type, the plan the
// scheme's; an empty form (no function) is false.
template <class T>
struct LiftingBlock {
    using Fn = void (*)(const DirectionPlan<T>& plan, T* evens, std::uint64_t n_evens, T* odds,
                        std::uint64_t n_odds, std::size_t lanes, const BoundaryCondition& bc);
    Fn fn = nullptr;
    const DirectionPlan<T>* plan = nullptr;

    explicit operator bool() const { return fn != nullptr; }
    void operator()(T* evens, std::uint64_t n_evens, T* odds, std::uint64_t n_odds, std::size_t lanes,
                    const BoundaryCondition& bc) const {
        fn(*plan, evens, n_evens, odds, n_odds, lanes, bc);
    }
};

// An operation without its final or initial scaling, for passes that scale
// the two bands while moving them: its steps on a block (or one lane), the
// factors of the evens and of the odds, and whether the operation scales
// before its steps (else after them). An empty block form: the pass has
// only the whole operation.
template <class T>
struct UnscaledOp {
    LiftingBlock<T> block{};
    real_t<T> evens{1};
    real_t<T> odds{1};
    bool scales_first = false;
};

}  // namespace vorl::lwt
