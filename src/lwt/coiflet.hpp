// Lifting schemes of the coiflet wavelets.
#pragma once

#include <coiflet.hpp>  // the family's wavelet types, src/coiflet.hpp: a quoted name would find this file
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

// Equivalent analysis filters: the lowpass reversed, on x[2i-6..2i+11], and
// the highpass reversed and negated, on x[2i-10..2i+7].
template <>
struct LiftingScheme<Coiflet3> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{0, 0.4874353823445087}}),
        predict({{0, -0.39385749847296053}, {1, -0.7220452119626274}}),
        update({{-2, 0.17689518041743868}, {-1, 0.6149014197510215}}),
        predict({{1, -0.17589428984415206}, {2, -0.3504270760841098}}),
        update({{-2, -0.31829376863961284}, {-1, 0.0931087791943464}}),
        predict({{1, 0.5236560117292454}, {2, 0.5117371997954115}}),
        update({{-1, -0.323226117080884}, {0, 0.08588053174704585}}),
        predict({{-1, 0.09155710935296475}, {0, -0.1651074699139148}}),
        update({{1, -0.04809562805415971}, {2, 0.006595992239117418}}),
        predict({{-2, -0.012610930110897516}}),
    });
    static constexpr LiftingScale scale{1.1758656778920007, 0.8504372725571182};
};

}  // namespace vorl::lwt
