// Lifting schemes of the daubechies wavelets.
#pragma once

#include "../daubechies.hpp"  // the wavelet types (this file's own name shadows it)
#include "lwt/scheme.hpp"

namespace vorl::lwt {

// Haar: the -1 predict is a plain subtraction. Lowpass 0.5*K_s on both taps,
// detail K_d*(x[2i+1] - x[2i]).
template <>
struct LiftingScheme<Daubechies1> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -1.0}}),
        update({{0, 0.5}}),
    });
    static constexpr LiftingScale scale{1.4142135623730951, 0.7071067811865475};
};

// Equivalent analysis filters: the lowpass reversed, on x[2i..2i+3], and the
// highpass reversed and negated, on x[2i-2..2i+1]. The last predict is a
// plain addition.
template <>
struct LiftingScheme<Daubechies2> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -1.7320508075688772}}),
        update({{0, 0.4330127018922193}, {1, -0.06698729810778067}}),
        predict({{-1, 1.0}}),
    });
    static constexpr LiftingScale scale{1.9318516525781366, 0.5176380902050415};
};

// Equivalent analysis filters: the lowpass reversed, on x[2i..2i+5], and the
// highpass reversed and negated, on x[2i-4..2i+1].
template <>
struct LiftingScheme<Daubechies3> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{0, 2.425497243911958}}),
        predict({{-1, 0.07933945618515757}, {0, -0.35238765767485547}}),
        update({{1, -2.895347454145099}, {2, 0.5614149091535053}}),
        predict({{-2, -0.019750529242293004}}),
    });
    static constexpr LiftingScale scale{0.4318799915172828, 2.3154580430707044};
};

// Equivalent analysis filters: the lowpass reversed, on x[2i..2i+7], and the
// highpass reversed and negated, on x[2i-6..2i+1].
template <>
struct LiftingScheme<Daubechies4> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -3.102931485830326}}),
        update({{0, 0.29195312600347534}, {1, -0.07630008657308227}}),
        predict({{-2, -1.662528352909184}, {-1, 5.199491573072546}}),
        update({{2, 0.03789274812795148}, {3, -0.0067223726330793735}}),
        predict({{-3, 0.3141064933959557}}),
    });
    static constexpr LiftingScale scale{2.613118369777005, 0.3826845395011083};
};

}  // namespace vorl::lwt
