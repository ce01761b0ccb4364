// Lifting schemes of the symlet wavelets.
#pragma once

#include <symlet.hpp>  // the family's wavelet types, src/symlet.hpp: a quoted name would find this file
#include "lwt/scheme.hpp"

namespace vorl::lwt {

// Equivalent analysis filters: the lowpass reversed, on x[2i..2i+7], and the
// highpass reversed and negated, on x[2i-6..2i+1].
template <>
struct LiftingScheme<Symlet4> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -0.3911469419689111}}),
        update({{0, 0.3392439918648426}, {1, 0.12439028293386833}}),
        predict({{-1, -4.501012887716604}, {0, -0.8991460629763234}}),
        update({{1, 0.230468835791148}, {2, -0.12315772483558327}}),
        predict({{-3, 2.327408075468084}, {-2, 8.119669321067839}}),
    });
    static constexpr LiftingScale scale{2.3393164093471213, 0.42747530689065255};
};

// Equivalent analysis filters: the lowpass reversed, on x[2i..2i+9], and the
// highpass reversed and negated, on x[2i-8..2i+1]; both scale factors are
// negative.
//
// The step-4 tap at offset -2 has no closed form of its own: it is the value
// for which those equivalent filters equal the Symlet5 filter bank. Every tap
// of both filters is affine in it (the coefficient occurs in no other step),
// so it was obtained by multiplying the scheme out in exact rational
// arithmetic on the other double literals, fitting it by least squares over
// all twenty taps against the stored filter-bank doubles, and rounding the
// exact solution to the nearest double. Solving from any single tap with a
// non-negligible dependence on it gives the same value within a few units in
// the last place; the fitted filters match the filter bank within 2e-16.
// scripts/check_lifting_schemes.py repeats the fit.
template <>
struct LiftingScheme<Symlet5> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{0, -1.079991845522442}}),
        predict({{-1, 1.8838664546416983}, {0, 0.49852318422863146}}),
        update({{1, -0.5007584249305262}, {2, -0.14805169759095882}}),
        predict({{-2, 6.562717393453558}, {-1, 0.9301108820565109}}),
        update({{2, -0.3908449448140854}, {3, 1.9507395370596643}}),
        predict({{-4, -0.06797369226772444}, {-3, -0.5126260994880397}}),
    });
    static constexpr LiftingScale scale{-0.22043274055001796, -4.536531177287124};
};

// Equivalent analysis filters: the lowpass reversed, on x[2i..2i+11], and the
// highpass reversed and negated, on x[2i-10..2i+1]; both scale factors are
// negative (a +0 that the forward steps leave comes out as -0).
template <>
struct LiftingScheme<Symlet6> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -0.2266091476054093}}),
        update({{0, 0.2155407618211087}, {1, 0.7140092249163419}}),
        predict({{-1, -1.9654129666303928}, {0, 0.05987991718415274}}),
        update({{1, 0.6846326880139335}, {2, 0.30766475890959816}}),
        predict({{-2, -2.363736962679908}, {-1, 0.9571249497625021}}),
        update({{2, 0.37446089336163557}, {3, 1.5187695056674533}}),
        predict({{-5, 0.084278923571949}, {-4, 0.16233894967124843}, {-3, -0.6584277576474846}}),
    });
    static constexpr LiftingScale scale{-0.40795359666816766, -2.451259182826637};
};

}  // namespace vorl::lwt
