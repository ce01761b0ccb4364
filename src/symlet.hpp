// The symlet wavelet types: empty tags that filter banks and lifting schemes
// attach their constant data to through specialisations.
#pragma once

#include <tuple>

#include "filter_bank.hpp"
#include "lib.hpp"

namespace vorl {

struct Symlet4 {
    static constexpr Wavelet id = Wavelet::Symlet4;
};
struct Symlet5 {
    static constexpr Wavelet id = Wavelet::Symlet5;
};
struct Symlet6 {
    static constexpr Wavelet id = Wavelet::Symlet6;
};

// The family's wavelets, in discriminant order.
using SymletWavelets = std::tuple<Symlet4, Symlet5, Symlet6>;

// Filter banks of the convolution transforms. The analysis lowpass is the
// independent array; the other three follow by reversal and sign flips.
template <>
struct FilterBank<Symlet4> {
    static constexpr std::size_t width = 8;
    static constexpr std::array<double, 8> analysis_lowpass = {
        0.032223100604051466, -0.012603967262031304, -0.09921954357663353, 0.29785779560530606,
        0.8037387518051321, 0.497618667632775, -0.029635527646002493, -0.07576571478950221
    };
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

template <>
struct FilterBank<Symlet5> {
    static constexpr std::size_t width = 10;
    static constexpr std::array<double, 10> analysis_lowpass = {
        0.027333068344998768, 0.02951949092570626, -0.039134249302313844, 0.19939753397685558,
        0.7234076904040407, 0.633978963456792, 0.01660210576451085, -0.17532808990805623,
        -0.021101834024689042, 0.019538882735249827
    };
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

template <>
struct FilterBank<Symlet6> {
    static constexpr std::size_t width = 12;
    static constexpr std::array<double, 12> analysis_lowpass = {
        -0.00780070832503238, 0.0017677118642540077, 0.04472490177078139, -0.02106029251237085,
        -0.07263752278637658, 0.3379294217281658, 0.787641141028651, 0.49105594192797375,
        -0.04831174258569806, -0.11799011114852002, 0.0034907120842221626, 0.015404109327044824
    };
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

}  // namespace vorl
