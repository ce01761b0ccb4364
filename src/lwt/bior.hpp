// Lifting schemes of the biorthogonal and CDF wavelets.
#pragma once

#include "bior.hpp"
#include "lwt/scheme.hpp"

namespace vorl::lwt {

// Updates the evens first, then predicts the odds: a three-tap lowpass and a
// five-tap highpass equivalent analysis filter.
template <>
struct LiftingScheme<CDF5_3> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{-1, 0.5}, {0, 0.5}}),
        predict({{0, -0.25}, {1, -0.25}}),
    });
    static constexpr LiftingScale scale{0.7071067811865476, 1.414213562373095};
};

template <>
struct LiftingScheme<Bior2_2> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -0.5}, {1, -0.5}}),
        update({{-1, 0.25}, {0, 0.25}}),
    });
    static constexpr LiftingScale scale{1.4142135623730951, 0.7071067811865475};
};

}  // namespace vorl::lwt
