// The coiflet wavelet types: empty tags that filter banks and lifting schemes
// attach their constant data to through specialisations.
#pragma once

#include <tuple>

#include "filter_bank.hpp"
#include "lib.hpp"

namespace vorl {

struct Coiflet2 {
    static constexpr Wavelet id = Wavelet::Coiflet2;
};
struct Coiflet3 {
    static constexpr Wavelet id = Wavelet::Coiflet3;
};

// The family's wavelets, in discriminant order.
using CoifletWavelets = std::tuple<Coiflet2, Coiflet3>;

// Filter banks of the convolution transforms. The analysis lowpass is the
// independent array; the other three follow by reversal and sign flips.
template <>
struct FilterBank<Coiflet2> {
    static constexpr std::size_t width = 12;
    static constexpr std::array<double, 12> analysis_lowpass = {
        -0.000720549445520347, -0.001823208870911032, 0.005611434819368834, 0.02368017194684777,
        -0.059434418646431085, -0.07648859907828076, 0.41700518442323903, 0.8127236354494135,
        0.38611006682276283, -0.0673725547237256, -0.04146493678687178, 0.01638733646320364
    };
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

template <>
struct FilterBank<Coiflet3> {
    static constexpr std::size_t width = 18;
    static constexpr std::array<double, 18> analysis_lowpass = {
        -3.4599773197272774e-05, -7.0983302506379e-05, 0.0004662169598204029,
        0.0011175187708306303, -0.002574517688136797, -0.009007976136730624, 0.015880544863669452,
        0.03455502757329773, -0.08230192710629981, -0.07179982161915484, 0.42848347637737,
        0.7937772226260872, 0.4051769024091182, -0.06112339000297254, -0.06577191128146936,
        0.023452696142077165, 0.0077825964256727454, -0.0037935128643808015
    };
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

}  // namespace vorl
