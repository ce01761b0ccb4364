// The daubechies wavelet types: empty tags that filter banks and lifting schemes
// attach their constant data to through specialisations.
#pragma once

#include <tuple>

#include "filter_bank.hpp"
#include "lib.hpp"

namespace vorl {

// Gives each of ten wavelets an empty tag type and, through a FilterBank specialisation, the four
// filters of its convolution transform. Code picks a wavelet by naming the tag as a template
// argument; the tag's id links that type back to the runtime enumerator, and the tuple lets
// generic code walk the whole family. Each bank stores one literal array and computes the other
// three from it as constants, so a change to the analysis lowpass carries through to them all.
// Everything here is a compile-time constant, with no mutable state and no order of calls to keep.
struct Daubechies1 {
    // Being a constant of the type, the enumerator can be used in template arguments and constant
    // expressions without creating a tag object.
    static constexpr Wavelet id = Wavelet::Daubechies1;
};
struct Daubechies2 {
    static constexpr Wavelet id = Wavelet::Daubechies2;
};
struct Daubechies3 {
    static constexpr Wavelet id = Wavelet::Daubechies3;
};
struct Daubechies4 {
    static constexpr Wavelet id = Wavelet::Daubechies4;
};
struct Daubechies5 {
    static constexpr Wavelet id = Wavelet::Daubechies5;
};
struct Daubechies6 {
    static constexpr Wavelet id = Wavelet::Daubechies6;
};
struct Daubechies7 {
    static constexpr Wavelet id = Wavelet::Daubechies7;
};
struct Daubechies8 {
    static constexpr Wavelet id = Wavelet::Daubechies8;
};
struct Daubechies9 {
    static constexpr Wavelet id = Wavelet::Daubechies9;
};
struct Daubechies10 {
    // A further tag also needs an entry in the tuple below, placed where its enumerator falls,
    // since the tuple is kept in discriminant order.
    static constexpr Wavelet id = Wavelet::Daubechies10;
};

// The family's wavelets, in discriminant order.
using DaubechiesWavelets = std::tuple<Daubechies1, Daubechies2, Daubechies3, Daubechies4, Daubechies5, Daubechies6,
                                      Daubechies7, Daubechies8, Daubechies9, Daubechies10>;

// Filter banks of the convolution transforms. The analysis lowpass is the
// independent array; the other three follow by reversal and sign flips.
template <>
struct FilterBank<Daubechies1> {
    // The width is twice the number in the tag's name throughout this family: 2 here, 4 for
    // Daubechies2, up to 20 for Daubechies10. It is written separately from the array's length, so
    // the two must be changed together.
    static constexpr std::size_t width = 2;
    // The taps are scaled so that they sum to the square root of 2 and their squares sum to 1:
    // here 0.5 + 0.5.
    static constexpr std::array<double, 2> analysis_lowpass = {
        0.7071067811865476, 0.7071067811865476
    };
    // This has to stay above analysis_highpass, whose initialiser reads it; a static member's
    // in-class initialiser can only use members declared earlier.
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    // The width is even, so reversal moves even positions to odd ones and the reverse. Flipping
    // the opposite parity after reversing therefore makes this highpass the mirror image of the
    // synthesis one.
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

template <>
struct FilterBank<Daubechies2> {
    static constexpr std::size_t width = 4;
    // Shifted by two taps, the filter is orthogonal to itself: -0.1294 * 0.8365 + 0.2241 * 0.4830
    // is -0.1083 + 0.1083 = 0. Editing a single tap breaks this, and with it exact reconstruction.
    static constexpr std::array<double, 4> analysis_lowpass = {
        -0.12940952255126037, 0.2241438680420134, 0.8365163037378079, 0.48296291314453416
    };
    // The order runs backwards from the analysis array, so this one starts at 0.48296 and ends at
    // -0.12941.
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

template <>
struct FilterBank<Daubechies3> {
    static constexpr std::size_t width = 6;
    // Taps at even positions sum to 0.7071 and so do those at odd positions. Negating either half
    // gives a filter that sums to zero, which is why the derived highpass filters cancel a
    // constant signal.
    static constexpr std::array<double, 6> analysis_lowpass = {
        0.03522629188570953, -0.08544127388202666, -0.13501102001025458, 0.45987750211849154,
        0.8068915093110925, 0.33267055295008263
    };
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

template <>
struct FilterBank<Daubechies4> {
    static constexpr std::size_t width = 8;
    // The orthogonality also holds at the widest shift, six taps, where only two products remain:
    // -0.010597 * 0.714847 + 0.032883 * 0.230378 = 0, up to rounding.
    static constexpr std::array<double, 8> analysis_lowpass = {
        -0.010597401785069032, 0.0328830116668852, 0.030841381835560764, -0.18703481171909309,
        -0.027983769416859854, 0.6308807679298589, 0.7148465705529157, 0.2303778133088965
    };
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

template <>
struct FilterBank<Daubechies5> {
    static constexpr std::size_t width = 10;
    // std::array rejects surplus initialisers but fills missing ones with zero, so a dropped tap
    // would still compile and leave a wrong filter.
    static constexpr std::array<double, 10> analysis_lowpass = {
        0.0033357252854737712, -0.012580751999081999, -0.006241490212798274, 0.07757149384004572,
        -0.032244869584638375, -0.24229488706638203, 0.13842814590132074, 0.7243085284377729,
        0.6038292697971896, 0.16010239797419293
    };
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

template <>
struct FilterBank<Daubechies6> {
    // Coiflet2 has this width too, so a width alone does not identify a wavelet; the tag type
    // does.
    static constexpr std::size_t width = 12;
    static constexpr std::array<double, 12> analysis_lowpass = {
        -0.0010773010853084796, 0.004777257510945511, 0.0005538422011614961, -0.03158203931748603,
        0.027522865530305727, 0.09750160558732304, -0.12976686756726194, -0.22626469396543983,
        0.31525035170919763, 0.7511339080210954, 0.49462389039845306, 0.11154074335010947
    };
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

template <>
struct FilterBank<Daubechies7> {
    static constexpr std::size_t width = 14;
    // The order of the taps matters as much as their values: the small ones come first and the
    // largest, 0.7291, sits at index 11 of 14. Entering them reversed would swap the analysis and
    // synthesis lowpass filters.
    static constexpr std::array<double, 14> analysis_lowpass = {
        0.00035371379997452024, -0.0018016407040474908, 0.0004295779729213665, 0.01255099855609984,
        -0.01657454163066688, -0.03802993693501441, 0.08061260915108308, 0.07130921926683026,
        -0.22403618499387498, -0.14390600392856498, 0.4697822874051931, 0.7291320908462351,
        0.3965393194819173, 0.07785205408500918
    };
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

template <>
struct FilterBank<Daubechies8> {
    static constexpr std::size_t width = 16;
    // Signs do not follow a simple alternation, so they cannot be rebuilt from the magnitudes;
    // each must be kept as written.
    static constexpr std::array<double, 16> analysis_lowpass = {
        -0.00011747678412476953, 0.0006754494064505693, -0.00039174037337694705,
        -0.004870352993451574, 0.008746094047405777, 0.013981027917398282, -0.044088253930794755,
        -0.017369301001807547, 0.12874742662047847, 0.0004724845739132828, -0.2840155429615469,
        -0.015829105256349306, 0.5853546836542067, 0.6756307362972898, 0.31287159091429995,
        0.05441584224310401
    };
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

template <>
struct FilterBank<Daubechies9> {
    static constexpr std::size_t width = 18;
    // Magnitudes run from about 0.00004 to 0.66. The small leading taps still count towards the
    // sums and orthogonality, so shortening their digits costs accuracy in reconstruction.
    static constexpr std::array<double, 18> analysis_lowpass = {
        3.93473203162716e-05, -0.0002519631889427101, 0.00023038576352319597,
        0.0018476468830562265, -0.00428150368246343, -0.004723204757751397, 0.022361662123679096,
        0.00025094711483145197, -0.06763282906132997, 0.03072568147933338, 0.14854074933810638,
        -0.09684078322297646, -0.2932737832791749, 0.13319738582500756, 0.6572880780513005,
        0.6048231236901112, 0.24383467461259034, 0.038077947363878345
    };
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

template <>
struct FilterBank<Daubechies10> {
    static constexpr std::size_t width = 20;
    // At the widest shift, 18 taps, the first two taps balance the last two: -0.0000133 * 0.18818
    // + 0.0000936 * 0.02667 = 0, up to rounding.
    static constexpr std::array<double, 20> analysis_lowpass = {
        -1.3264202894521244e-05, 9.358867032006959e-05, -0.00011646685512928545,
        -0.0006858566949597116, 0.001992405295185056, 0.001395351747052901, -0.010733175483330575,
        0.0036065535669561697, 0.033212674059341, -0.029457536821875813, -0.07139414716639708,
        0.09305736460357235, 0.12736934033579325, -0.19594627437737705, -0.24984642432731538,
        0.2811723436605775, 0.6884590394536035, 0.5272011889317256, 0.1881768000776915,
        0.026670057900555554
    };
    static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
    // This is taken from the unreversed analysis array, whereas analysis_highpass starts from the
    // reversed one; swapping the sources would break the pairing of the two highpass filters.
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
    static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
};

}  // namespace vorl
