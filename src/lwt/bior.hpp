// Lifting schemes of the biorthogonal and CDF wavelets.
#pragma once

#include <bior.hpp>  // the family's wavelet types, src/bior.hpp: a quoted name would find this file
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

// Four two-tap steps: a nine-tap lowpass on x[2i-4..2i+4] and a seven-tap
// highpass (the filter bank's, negated) on x[2i-2..2i+4].
template <>
struct LiftingScheme<CDF9_7> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -1.5861343420599237}, {1, -1.5861343420599237}}),
        update({{-1, -0.052980118572961414}, {0, -0.052980118572961414}}),
        predict({{0, 0.8829110755309333}, {1, 0.8829110755309333}}),
        update({{-1, 0.44350685204397117}, {0, 0.44350685204397117}}),
    });
    static constexpr LiftingScale scale{1.1496043988602411, 0.8698644516247813};
};

// Haar predict (a plain subtraction), then a three-tap update: a six-tap
// lowpass on x[2i-2..2i+3] and the detail K_d*(x[2i+1] - x[2i]).
template <>
struct LiftingScheme<Bior1_3> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -1.0}}),
        update({{-1, 0.0625}, {0, 0.5}, {1, -0.0625}}),
    });
    static constexpr LiftingScale scale{1.4142135623730951, 0.7071067811865475};
};

// A four-tap lowpass on x[2i-1..2i+2] and a four-tap highpass that annihilates
// quadratics, on x[2i-1..2i+2] (exactly so with the predicts read as -1/3 and
// -4/9).
template <>
struct LiftingScheme<Bior3_1> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{1, -0.3333333333333333}}),
        update({{-1, -0.375}, {0, 1.125}}),
        predict({{0, -0.4444444444444444}}),
    });
    static constexpr LiftingScale scale{0.9428090415820634, 1.0606601717798212};
};

// Haar predict (a plain subtraction), then a five-tap update with dyadic
// coefficients: a ten-tap lowpass on x[2i-4..2i+5] and the detail
// K_d*(x[2i+1] - x[2i]).
template <>
struct LiftingScheme<Bior1_5> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -1.0}}),
        update({{-2, -0.01171875}, {-1, 0.0859375}, {0, 0.5}, {1, -0.0859375}, {2, 0.01171875}}),
    });
    static constexpr LiftingScale scale{1.4142135623730951, 0.7071067811865475};
};

// Predict as Bior2_2, then a four-tap update with dyadic coefficients: a
// nine-tap lowpass on x[2i-4..2i+4] and the three-tap highpass (the filter
// bank's, negated) on x[2i..2i+2].
template <>
struct LiftingScheme<Bior2_4> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -0.5}, {1, -0.5}}),
        update({{-2, -0.046875}, {-1, 0.296875}, {0, 0.296875}, {1, -0.046875}}),
    });
    static constexpr LiftingScale scale{1.4142135623730951, 0.7071067811865475};
};

// Predict as Bior2_2, then a six-tap update with dyadic coefficients: a
// thirteen-tap lowpass on x[2i-6..2i+6] and the three-tap highpass (the filter
// bank's, negated) on x[2i..2i+2].
template <>
struct LiftingScheme<Bior2_6> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -0.5}, {1, -0.5}}),
        update({{-3, 0.009765625}, {-2, -0.076171875}, {-1, 0.31640625}, {0, 0.31640625}, {1, -0.076171875},
                {2, 0.009765625}}),
    });
    static constexpr LiftingScale scale{1.4142135623730951, 0.7071067811865475};
};

// Predict as Bior2_2, then an eight-tap update with dyadic coefficients: a
// seventeen-tap lowpass on x[2i-8..2i+8] and the three-tap highpass (the
// filter bank's, negated) on x[2i..2i+2].
template <>
struct LiftingScheme<Bior2_8> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -0.5}, {1, -0.5}}),
        update({{-4, -0.00213623046875}, {-3, 0.02044677734375}, {-2, -0.09539794921875}, {-1, 0.32708740234375},
                {0, 0.32708740234375}, {1, -0.09539794921875}, {2, 0.02044677734375}, {3, -0.00213623046875}}),
    });
    static constexpr LiftingScale scale{1.4142135623730951, 0.7071067811865475};
};

// The update and predict that every longer Bior3 scheme starts with, then a
// three-tap update: an eight-tap lowpass on x[2i-3..2i+4] and the four-tap
// highpass on x[2i-1..2i+2] with the filter bank's own sign (as Bior3_1's),
// which annihilates quadratics.
template <>
struct LiftingScheme<Bior3_3> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{-1, -0.3333333333333333}}),
        predict({{0, -1.125}, {1, -0.375}}),
        update({{-1, 0.08333333333333333}, {0, 0.4444444444444444}, {1, -0.08333333333333333}}),
    });
    static constexpr LiftingScale scale{2.1213203435596424, 0.47140452079103173};
};

// The Bior3_3 steps with a five-tap last update: a twelve-tap lowpass on
// x[2i-5..2i+6] and the same four-tap highpass, with the filter bank's sign.
template <>
struct LiftingScheme<Bior3_5> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{-1, -0.3333333333333333}}),
        predict({{0, -1.125}, {1, -0.375}}),
        update({{-2, -0.017361111111111112}, {-1, 0.11805555555555555}, {0, 0.4444444444444444},
                {1, -0.11805555555555555}, {2, 0.017361111111111112}}),
    });
    static constexpr LiftingScale scale{2.1213203435596424, 0.47140452079103173};
};

// The Bior3_3 steps with a seven-tap last update: a sixteen-tap lowpass on
// x[2i-7..2i+8] and the same four-tap highpass, with the filter bank's sign.
template <>
struct LiftingScheme<Bior3_7> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{-1, -0.3333333333333333}}),
        predict({{0, -1.125}, {1, -0.375}}),
        update({{-3, 0.0037977430555555555}, {-2, -0.032552083333333336}, {-1, 0.13704427083333334},
                {0, 0.4444444444444444}, {1, -0.13704427083333334}, {2, 0.032552083333333336},
                {3, -0.0037977430555555555}}),
    });
    static constexpr LiftingScale scale{2.1213203435596424, 0.47140452079103173};
};

// The Bior3_3 steps with a nine-tap last update: a twenty-tap lowpass on
// x[2i-9..2i+10] and the same four-tap highpass, with the filter bank's sign.
template <>
struct LiftingScheme<Bior3_9> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{-1, -0.3333333333333333}}),
        predict({{0, -1.125}, {1, -0.375}}),
        update({{-4, -0.0008544921875}, {-3, 0.008924696180555556}, {-2, -0.044514973958333336},
                {-1, 0.14900716145833334}, {0, 0.4444444444444444}, {1, -0.14900716145833334},
                {2, 0.044514973958333336}, {3, -0.008924696180555556}, {4, 0.0008544921875}}),
    });
    static constexpr LiftingScale scale{2.1213203435596424, 0.47140452079103173};
};

// Bior4_2, Bior4_4 and Bior4_6 share their first two steps (a -0.25 update
// and a plain-subtraction predict) and the scale pair; the last update sets
// the lowpass. Highpass on x[2i-1..2i+3], K_d*(1/4, -1, 3/2, -1, 1/4), the
// filter bank's with the same sign; lowpass of 7 taps on x[2i-3..2i+3].
template <>
struct LiftingScheme<Bior4_2> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{-1, -0.25}, {0, -0.25}}),
        predict({{0, -1.0}, {1, -1.0}}),
        update({{-1, 0.1875}, {0, 0.1875}}),
    });
    static constexpr LiftingScale scale{2.8284271247461903, 0.35355339059327373};
};

// A four-tap last update with dyadic coefficients (-5/128, 29/128): an
// 11-tap lowpass on x[2i-5..2i+5]; the highpass of Bior4_2.
template <>
struct LiftingScheme<Bior4_4> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{-1, -0.25}, {0, -0.25}}),
        predict({{0, -1.0}, {1, -1.0}}),
        update({{-2, -0.0390625}, {-1, 0.2265625}, {0, 0.2265625}, {1, -0.0390625}}),
    });
    static constexpr LiftingScale scale{2.8284271247461903, 0.35355339059327373};
};

// A six-tap last update with coefficients in 1/4096ths: a 15-tap lowpass on
// x[2i-7..2i+7]; the highpass of Bior4_2.
template <>
struct LiftingScheme<Bior4_6> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{-1, -0.25}, {0, -0.25}}),
        predict({{0, -1.0}, {1, -1.0}}),
        update({{-3, 0.008544921875}, {-2, -0.064697265625}, {-1, 0.24365234375}, {0, 0.24365234375},
                {1, -0.064697265625}, {2, 0.008544921875}}),
    });
    static constexpr LiftingScale scale{2.8284271247461903, 0.35355339059327373};
};

// Coefficients are the doubles nearest -1/5, -5/8, -5/24, -3/2, -9/10 and
// -35/2304, 115/1152, 1/3 (antisymmetric in the last update): a 14-tap
// lowpass on x[2i-6..2i+7] and a six-tap highpass on x[2i-2..2i+3] (the
// filter bank's, negated).
template <>
struct LiftingScheme<Bior5_5> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -0.2}}),
        update({{-1, -0.625}, {0, -0.20833333333333334}}),
        predict({{0, -1.5}, {1, -0.9}}),
        update({{-2, -0.015190972222222222}, {-1, 0.0998263888888889}, {0, 0.3333333333333333},
                {1, -0.0998263888888889}, {2, 0.015190972222222222}}),
    });
    static constexpr LiftingScale scale{4.242640687119285, 0.23570226039551587};
};

// A 21-tap lowpass on x[2i-10..2i+10] and a seven-tap highpass on
// x[2i-2..2i+4] (the filter bank's, negated). The update coefficient c of
// step 2 is fixed by the highpass: steps 1 to 3 give the detail taps
// (2/9)c at x[2i-2] and 1 - (8/3)c at x[2i+1], whose ratio must be that of
// the filter bank's 1 and -20, so c = -9/16. Two of the last update's
// literals (...874) are a few units off the dyadic -231/131072 and
// -9583/131072; their float32 roundings are those fractions.
template <>
struct LiftingScheme<Bior6_8> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -0.16666666666666666}, {1, -0.16666666666666666}}),
        update({{-1, -0.5625}, {0, -0.5625}}),
        predict({{0, -1.3333333333333333}, {1, -1.3333333333333333}}),
        update({{-4, -0.00176239013671874}, {-3, 0.01650238037109375}, {-2, -0.07311248779296874},
                {-1, 0.21462249755859375}, {0, 0.21462249755859375}, {1, -0.07311248779296874},
                {2, 0.01650238037109375}, {3, -0.00176239013671874}}),
    });
    static constexpr LiftingScale scale{5.656854249492381, 0.17677669529663687};
};

}  // namespace vorl::lwt
