// The bior wavelet types: empty tags that filter banks and lifting schemes
// attach their constant data to through specialisations.
#pragma once

#include <tuple>

#include "filter_bank.hpp"
#include "lib.hpp"

namespace vorl {

// The tag selects data at compile time, and `id` leads from it back to the run-time enumerator. A
// new wavelet needs a tag like this, a place in BiorWavelets and its own FilterBank
// specialisation.
struct Bior1_3 {
    // Has to name the enumerator that belongs to the tag; nothing in this header checks the
    // pairing, so a copied line with the wrong name would compile.
    static constexpr Wavelet id = Wavelet::Bior1_3;
};
struct Bior1_5 {
    static constexpr Wavelet id = Wavelet::Bior1_5;
};
struct Bior2_2 {
    static constexpr Wavelet id = Wavelet::Bior2_2;
};
struct Bior2_4 {
    static constexpr Wavelet id = Wavelet::Bior2_4;
};
struct Bior2_6 {
    static constexpr Wavelet id = Wavelet::Bior2_6;
};
struct Bior2_8 {
    static constexpr Wavelet id = Wavelet::Bior2_8;
};
struct Bior3_1 {
    static constexpr Wavelet id = Wavelet::Bior3_1;
};
struct Bior3_3 {
    static constexpr Wavelet id = Wavelet::Bior3_3;
};
struct Bior3_5 {
    static constexpr Wavelet id = Wavelet::Bior3_5;
};
struct Bior3_7 {
    static constexpr Wavelet id = Wavelet::Bior3_7;
};
struct Bior3_9 {
    static constexpr Wavelet id = Wavelet::Bior3_9;
};
struct Bior4_2 {
    static constexpr Wavelet id = Wavelet::Bior4_2;
};
struct Bior4_4 {
    static constexpr Wavelet id = Wavelet::Bior4_4;
};
struct Bior4_6 {
    static constexpr Wavelet id = Wavelet::Bior4_6;
};
struct Bior5_5 {
    static constexpr Wavelet id = Wavelet::Bior5_5;
};
struct Bior6_8 {
    static constexpr Wavelet id = Wavelet::Bior6_8;
};
// The two CDF tags belong to this family as well and close its tuple, so they come after the Bior
// enumerators.
struct CDF5_3 {
    static constexpr Wavelet id = Wavelet::CDF5_3;
};
struct CDF9_7 {
    static constexpr Wavelet id = Wavelet::CDF9_7;
};

// The family's wavelets, in discriminant order.
using BiorWavelets = std::tuple<Bior1_3, Bior1_5, Bior2_2, Bior2_4, Bior2_6, Bior2_8, Bior3_1, Bior3_3, Bior3_5,
                                Bior3_7, Bior3_9, Bior4_2, Bior4_4, Bior4_6, Bior5_5, Bior6_8, CDF5_3, CDF9_7>;

// Filter banks of the convolution transforms. The two analysis arrays are the
// independent data (the symmetric lowpass written from its first half); the
// synthesis arrays follow by sign flips: synthesis lowpass[k] =
// (-1)^(k+1) analysis highpass[k], synthesis highpass[k] = (-1)^k analysis
// lowpass[k]. Every zero entry of the analysis arrays is +0.0.
template <>
struct FilterBank<Bior1_3> {
    // The full array length, zero padding included: the highpass has only two non-zero taps here,
    // yet both arrays are 6 long. The value must agree with the array sizes and the mirror's
    // template argument.
    static constexpr std::size_t width = 6;
    // The mirror axis lies between two taps, so the 3 listed values occur twice each and fill all
    // 6 places. A check for typing errors: 2 * (-0.0884 + 0.0884 + 0.7071) = 1.4142, the square
    // root of 2. The lowpass filters below have the same sum.
    static constexpr std::array<double, 6> analysis_lowpass = filter_bank::mirrored_between<6>({
        -0.08838834764831845, 0.08838834764831845, 0.7071067811865476
    });
    // The position of the padding matters because the sign flips go by index. The taps sit at 2
    // and 3, so the synthesis lowpass gets +0.7071 at both; moved by one place, both would be
    // negative.
    static constexpr std::array<double, 6> analysis_highpass = {
        0.0, 0.0, -0.7071067811865476, 0.7071067811865476, 0.0, 0.0
    };
    // Must be declared after analysis_highpass, from which it is computed at compile time.
    // Flipping the +0.0 at an even index gives -0.0, which compares equal but has other bits.
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior1_5> {
    static constexpr std::size_t width = 10;
    static constexpr std::array<double, 10> analysis_lowpass = filter_bank::mirrored_between<10>({
        0.016572815184059706, -0.016572815184059706, -0.12153397801643785, 0.12153397801643785,
        0.7071067811865476
    });
    // Same two taps as Bior1_3, now at 4 and 5: the padding grows by two on each side, which keeps
    // the first tap on an even index.
    static constexpr std::array<double, 10> analysis_highpass = {
        0.0, 0.0, 0.0, 0.0, -0.7071067811865476, 0.7071067811865476, 0.0, 0.0, 0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior2_2> {
    static constexpr std::size_t width = 6;
    // Here the mirror axis is a tap, so the last listed value occurs once: the 3 values make 5
    // taps, and the sixth place is padding. The sum is 2 * (-0.1768 + 0.3536) + 1.0607 = 1.4142.
    static constexpr std::array<double, 6> analysis_lowpass = filter_bank::mirrored_about_centre<6>({
        -0.1767766952966369, 0.3535533905932738, 1.0606601717798212
    });
    // The negative centre tap is at index 2, that is width / 2 - 1, and the highpass filters with
    // an odd number of taps below keep to this rule. The synthesis lowpass becomes 0.3536, 0.7071,
    // 0.3536 at indices 1 to 3.
    static constexpr std::array<double, 6> analysis_highpass = {
        0.0, 0.3535533905932738, -0.7071067811865476, 0.3535533905932738, 0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior2_4> {
    static constexpr std::size_t width = 10;
    // Five listed values give 9 taps in a width of 10. The centre counts once in the sum: 2 *
    // 0.2099 + 0.9944 = 1.4142.
    static constexpr std::array<double, 10> analysis_lowpass = filter_bank::mirrored_about_centre<10>({
        0.03314563036811941, -0.06629126073623882, -0.1767766952966369, 0.4198446513295126,
        0.9943689110435825
    });
    // The taps of Bior2_2 with the centre at 10 / 2 - 1 = 4. That index is even, as before, so the
    // flips again give an all-positive synthesis lowpass.
    static constexpr std::array<double, 10> analysis_highpass = {
        0.0, 0.0, 0.0, 0.3535533905932738, -0.7071067811865476, 0.3535533905932738, 0.0, 0.0, 0.0,
        0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior2_6> {
    static constexpr std::size_t width = 14;
    // Seven listed values give 13 taps, one less than the width, as the centre value 0.9667 is not
    // repeated.
    static constexpr std::array<double, 14> analysis_lowpass = filter_bank::mirrored_about_centre<14>({
        -0.006905339660024878, 0.013810679320049757, 0.04695630968816917, -0.1077232986963881,
        -0.16987135563661201, 0.4474660099696121, 0.966747552403483
    });
    // Five zeros before the taps and six after: with an odd number of taps in an even width the
    // padding cannot be equal on both sides.
    static constexpr std::array<double, 14> analysis_highpass = {
        0.0, 0.0, 0.0, 0.0, 0.0, 0.3535533905932738, -0.7071067811865476, 0.3535533905932738, 0.0,
        0.0, 0.0, 0.0, 0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior2_8> {
    static constexpr std::size_t width = 18;
    static constexpr std::array<double, 18> analysis_lowpass = filter_bank::mirrored_about_centre<18>({
        0.0015105430506304422, -0.0030210861012608843, -0.012947511862546647, 0.02891610982635418,
        0.05299848189069094, -0.13491307360773605, -0.16382918343409023, 0.46257144047591653,
        0.9516421218971786
    });
    // Centre at 18 / 2 - 1 = 8, with seven zeros before the taps and eight after.
    static constexpr std::array<double, 18> analysis_highpass = {
        0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.3535533905932738, -0.7071067811865476,
        0.3535533905932738, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior3_1> {
    static constexpr std::size_t width = 4;
    // Mirrored between taps: the 2 values become -0.3536, 1.0607, 1.0607, -0.3536. The odd-index
    // flips then give the synthesis highpass -0.3536, -1.0607, 1.0607, 0.3536, which sums to zero.
    static constexpr std::array<double, 4> analysis_lowpass = filter_bank::mirrored_between<4>({
        -0.3535533905932738, 1.0606601717798212
    });
    // Antisymmetric and without padding. Flipping indices 0 and 2 gives the synthesis lowpass
    // 0.1768, 0.5303, 0.5303, 0.1768, in the ratio 1:3:3:1.
    static constexpr std::array<double, 4> analysis_highpass = {
        -0.1767766952966369, 0.5303300858899106, -0.5303300858899106, 0.1767766952966369
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior3_3> {
    static constexpr std::size_t width = 8;
    static constexpr std::array<double, 8> analysis_lowpass = filter_bank::mirrored_between<8>({
        0.06629126073623882, -0.1988737822087165, -0.15467960838455727, 0.9943689110435825
    });
    // The four taps of Bior3_1 start at index 2. The start has to be even, since the first tap is
    // negative and only even indices are negated for the synthesis lowpass.
    static constexpr std::array<double, 8> analysis_highpass = {
        0.0, 0.0, -0.1767766952966369, 0.5303300858899106, -0.5303300858899106, 0.1767766952966369,
        0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior3_5> {
    static constexpr std::size_t width = 12;
    static constexpr std::array<double, 12> analysis_lowpass = filter_bank::mirrored_between<12>({
        -0.013810679320049757, 0.04143203796014927, 0.052480581416189075, -0.26792717880896527,
        -0.07181553246425873, 0.966747552403483
    });
    // The same taps from index 4 to 7, with four zeros on each side. An even number of taps leaves
    // the padding equal.
    static constexpr std::array<double, 12> analysis_highpass = {
        0.0, 0.0, 0.0, 0.0, -0.1767766952966369, 0.5303300858899106, -0.5303300858899106,
        0.1767766952966369, 0.0, 0.0, 0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior3_7> {
    static constexpr std::size_t width = 16;
    // All 8 values are repeated, so they alone sum to half the square root of 2, about 0.7071;
    // this is a quick check after an edit.
    static constexpr std::array<double, 16> analysis_lowpass = filter_bank::mirrored_between<16>({
        0.0030210861012608843, -0.009063258303782653, -0.01683176542131064, 0.074663985074019,
        0.03133297870736289, -0.301159125922835, -0.02649924094534547, 0.9516421218971786
    });
    // The taps occupy 6 to 9 in a width of 16, again starting on an even index.
    static constexpr std::array<double, 16> analysis_highpass = {
        0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -0.1767766952966369, 0.5303300858899106, -0.5303300858899106,
        0.1767766952966369, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior3_9> {
    static constexpr std::size_t width = 20;
    static constexpr std::array<double, 20> analysis_lowpass = filter_bank::mirrored_between<20>({
        -0.0006797443727836989, 0.002039233118351097, 0.005060319219611981, -0.020618912641105536,
        -0.014112787930175844, 0.09913478249423216, 0.012300136269419315, -0.32019196836077857,
        0.0020500227115698858, 0.9421257006782068
    });
    // The taps occupy 8 to 11, with eight zeros on each side. In this group the start is width / 2
    // - 2, here 20 / 2 - 2 = 8.
    static constexpr std::array<double, 20> analysis_highpass = {
        0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -0.1767766952966369, 0.5303300858899106,
        -0.5303300858899106, 0.1767766952966369, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior4_2> {
    static constexpr std::size_t width = 8;
    // Four listed values give 7 taps around 1.7678, and one place of the 8 is padding. The side
    // values sum to -0.1768, so the total is 1.7678 - 2 * 0.1768 = 1.4142.
    static constexpr std::array<double, 8> analysis_lowpass = filter_bank::mirrored_about_centre<8>({
        0.13258252147247765, -0.5303300858899106, 0.2209708691207961, 1.7677669529663689
    });
    // Five taps with a positive centre at the odd index 3. The negative neighbours at 2 and 4 are
    // the ones flipped, which gives a synthesis lowpass in the ratio 1:4:6:4:1.
    static constexpr std::array<double, 8> analysis_highpass = {
        0.0, 0.08838834764831845, -0.3535533905932738, 0.5303300858899106, -0.3535533905932738,
        0.08838834764831845, 0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior4_4> {
    static constexpr std::size_t width = 12;
    static constexpr std::array<double, 12> analysis_lowpass = filter_bank::mirrored_about_centre<12>({
        -0.027621358640099514, 0.11048543456039805, -0.005524271728019903, -0.5303300858899106,
        0.3866990209613932, 1.5467960838455728
    });
    // The Bior4_2 taps with the centre at 12 / 2 - 1 = 5. The index must stay odd, as this centre
    // is positive and would otherwise be negated.
    static constexpr std::array<double, 12> analysis_highpass = {
        0.0, 0.0, 0.0, 0.08838834764831845, -0.3535533905932738, 0.5303300858899106,
        -0.3535533905932738, 0.08838834764831845, 0.0, 0.0, 0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior4_6> {
    static constexpr std::size_t width = 16;
    // Eight listed values give 15 taps, and the centre 1.4501 counts once.
    static constexpr std::array<double, 16> analysis_lowpass = filter_bank::mirrored_about_centre<16>({
        0.006042172202521769, -0.024168688810087074, -0.009494842032534208, 0.1588228121805722,
        -0.09615685476584643, -0.5061613970798235, 0.45316291518913265, 1.4501213286052244
    });
    // The same five taps once more, now at 5 to 9 with the centre at 7.
    static constexpr std::array<double, 16> analysis_highpass = {
        0.0, 0.0, 0.0, 0.0, 0.0, 0.08838834764831845, -0.3535533905932738, 0.5303300858899106,
        -0.3535533905932738, 0.08838834764831845, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior5_5> {
    static constexpr std::size_t width = 14;
    // Unlike the Bior4 banks this one mirrors between taps: 7 values fill all 14 places, with
    // 1.4501 standing twice in the middle.
    static constexpr std::array<double, 14> analysis_lowpass = filter_bank::mirrored_between<14>({
        0.012084344405043537, -0.060421722025217686, 0.04143203796014927, 0.27621358640099514,
        -0.468527295932688, -0.5437954982269592, 1.4501213286052244
    });
    // Six antisymmetric taps at 4 to 9. Negating the even indices 4, 6 and 8 leaves all of them
    // positive, in the ratio 1:5:10:10:5:1.
    static constexpr std::array<double, 14> analysis_highpass = {
        0.0, 0.0, 0.0, 0.0, -0.04419417382415922, 0.2209708691207961, -0.4419417382415922,
        0.4419417382415922, -0.2209708691207961, 0.04419417382415922, 0.0, 0.0, 0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<Bior6_8> {
    static constexpr std::size_t width = 22;
    // Eleven listed values give 21 taps in a width of 22. The last value, 2.2681, is the centre
    // and is not repeated.
    static constexpr std::array<double, 22> analysis_lowpass = filter_bank::mirrored_about_centre<22>({
        0.0012461980167701148, -0.007477188100620688, 0.007024025185431556, 0.0450897100613187,
        -0.10464286983242388, -0.08428830222517866, 0.44992603722349594, -0.05338690724656734,
        -1.1340401952608044, 0.45361607810432175, 2.2680803905216087
    });
    // Seven taps at 7 to 13 with a negative centre at the even index 10. The flips give a
    // synthesis lowpass in the ratio 1:6:15:20:15:6:1.
    static constexpr std::array<double, 22> analysis_highpass = {
        0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.02209708691207961, -0.13258252147247765,
        0.33145630368119416, -0.4419417382415922, 0.33145630368119416, -0.13258252147247765,
        0.02209708691207961, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<CDF5_3> {
    static constexpr std::size_t width = 6;
    // The leading 0.0 is a real entry of the half and not a leftover: it pads the three non-zero
    // taps 0.3536, 0.7071, 0.3536 to the length the mirror expects for width 6.
    static constexpr std::array<double, 6> analysis_lowpass = filter_bank::mirrored_about_centre<6>({
        0.0, 0.3535533905932738, 0.7071067811865476
    });
    // The roles of Bior2_2 are swapped: the longer filter is the highpass. Flipping indices 0, 2
    // and 4 gives -0.1768, 0.3536, 1.0607, 0.3536, -0.1768, the analysis lowpass taps of Bior2_2.
    static constexpr std::array<double, 6> analysis_highpass = {
        0.1767766952966369, 0.3535533905932738, -1.0606601717798212, 0.3535533905932738,
        0.1767766952966369, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

template <>
struct FilterBank<CDF9_7> {
    static constexpr std::size_t width = 10;
    // Written out in full, so the symmetry is kept by hand: indices 1 to 9 mirror about 0.8527 at
    // index 5, and a changed digit has to be changed on both sides.
    static constexpr std::array<double, 10> analysis_lowpass = {
        0.0, 0.03782845550699546, -0.02384946501938, -0.1106244044184234, 0.37740285561265374,
        0.8526986790094034, 0.37740285561265374, -0.1106244044184234, -0.02384946501938,
        0.03782845550699546
    };
    // Seven taps at 1 to 7 with the centre at 4, one place before the lowpass centre at 5. After
    // the flips the synthesis lowpass has 0.7885 at index 4 and 0.4181 beside it, and its outer
    // taps are negative.
    static constexpr std::array<double, 10> analysis_highpass = {
        0.0, -0.06453888262893843, 0.04068941760955844, 0.4180922732222122, -0.7884856164056644,
        0.4180922732222122, 0.04068941760955844, -0.06453888262893843, 0.0, 0.0
    };
    static constexpr auto synthesis_lowpass = filter_bank::negate_even(analysis_highpass);
    static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
};

}  // namespace vorl
