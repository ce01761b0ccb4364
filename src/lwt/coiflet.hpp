// Lifting schemes of the coiflet wavelets.
#pragma once

#include "../coiflet.hpp"  // the wavelet types (this file's own name shadows it)
#include "lwt/scheme.hpp"

namespace vorl::lwt {

// Equivalent analysis filters: the lowpass reversed, on x[2i-4..2i+7], and
// the highpass reversed and negated, on x[2i-6..2i+5].
template <>
struct LiftingScheme<Coiflet2> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -0.3952094886200825}}),
        update({{-1, -0.486553126281547}, {0, 0.3418203790664599}}),
        predict({{0, 0.10235638480685384}, {1, 0.4940618205495065}}),
        update({{-1, 1.4797286989698764}, {0, -0.13092196383207655}}),
        predict({{0, -0.05251134278161462}, {1, -0.4287159896385271}}),
        update({{0, 0.4831467349857985}, {1, -0.1316703880347501}}),
        predict({{-1, 0.014654934661776989}}),
    });
    static constexpr LiftingScale scale{0.5773168514813308, 1.732151066496866};
};

}  // namespace vorl::lwt
