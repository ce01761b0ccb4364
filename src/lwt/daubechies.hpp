// Lifting schemes of the daubechies wavelets.
#pragma once

#include <daubechies.hpp>  // the family's wavelet types, src/daubechies.hpp: a quoted name would find this file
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

// Equivalent analysis filters: the lowpass reversed, on x[2i..2i+9], and the
// highpass reversed and negated, on x[2i-8..2i+1].
template <>
struct LiftingScheme<Daubechies5> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{0, 3.771519211689269}}),
        predict({{-1, 0.06988429233413834}, {0, -0.24772929136032967}}),
        update({{1, -7.597579735405754}, {2, 3.033689791353892}}),
        predict({{-3, 0.015799323812245237}, {-2, -0.05039635261151477}}),
        update({{3, -1.103146328263131}, {4, 0.17257255562594587}}),
        predict({{-4, -0.00251434382820781}}),
    });
    static constexpr LiftingScale scale{0.3473890401932267, 2.8786170094594072};
};

// Equivalent analysis filters: the lowpass reversed, on x[2i..2i+11], and the
// highpass reversed and negated, on x[2i-10..2i+1].
template <>
struct LiftingScheme<Daubechies6> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -4.434468298690675}}),
        update({{0, 0.2145934500030082}, {1, -0.06331319254609402}}),
        predict({{-2, -4.493113168871018}, {-1, 9.97001561279872}}),
        update({{2, 0.05741393684832996}, {3, -0.023663493662426694}}),
        predict({{-4, -0.6787843461533779}, {-3, 2.3564970219748287}}),
        update({{4, 0.007183563115833469}, {5, -0.000991165530519446}}),
        predict({{-5, 0.09410667404199763}}),
    });
    static constexpr LiftingScale scale{3.121464721105672, 0.32036242256352787};
};

// Equivalent analysis filters: the lowpass reversed, on x[2i..2i+13], and the
// highpass reversed and negated, on x[2i-12..2i+1].
template <>
struct LiftingScheme<Daubechies7> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{0, 5.093498484303615}}),
        predict({{-1, 0.05739872598094723}, {0, -0.18904209207199213}}),
        update({{1, -12.28544499673431}, {2, 5.959208762478029}}),
        predict({{-3, 0.02913548321206041}, {-2, -0.060427863131742136}}),
        update({{3, -3.9707106674995045}, {4, 1.5604402599632547}}),
        predict({{-5, 0.003306573301142932}, {-4, -0.012691377389927726}}),
        update({{5, -0.414198450444717}, {6, 0.050815883643338285}}),
        predict({{-6, -0.0004062144887675455}}),
    });
    static constexpr LiftingScale scale{0.2990107075852974, 3.3443618393322407};
};

// Equivalent analysis filters: the lowpass reversed, on x[2i..2i+15], and the
// highpass reversed and negated, on x[2i-14..2i+1].
template <>
struct LiftingScheme<Daubechies8> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -5.7496416120242895}}),
        update({{0, 0.16881724371813134}, {1, -0.05226920177095057}}),
        predict({{-2, -7.402106830181955}, {-1, 14.542820993595635}}),
        update({{2, 0.06090925651315267}, {3, -0.032402073979999425}}),
        predict({{-4, -2.755698780114625}, {-3, 5.818716489606169}}),
        update({{4, 0.017974105361684707}, {5, -0.006558218838834172}}),
        predict({{-6, -0.24728650822838233}, {-5, 1.0505818362730504}}),
        update({{6, 0.001553789414351813}, {7, -0.00017109570639705225}}),
        predict({{-7, 0.02724032297212601}}),
    });
    static constexpr LiftingScale scale{3.5521621249988424, 0.28151868209008785};
};

// Equivalent analysis filters: the lowpass reversed, on x[2i..2i+17], and the
// highpass reversed and negated, on x[2i-16..2i+1].
template <>
struct LiftingScheme<Daubechies9> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{0, 6.403566670295305}}),
        predict({{-1, 0.04786204575761497}, {0, -0.15244530713811316}}),
        update({{1, -16.74952897738888}, {2, 8.813747556220852}}),
        predict({{-3, 0.034034770791600964}, {-2, -0.059920890003380606}}),
        update({{3, -7.794655968584667}, {4, 4.1655685616897316}}),
        predict({{-5, 0.01010588074092833}, {-4, -0.0224419008121378}}),
        update({{5, -2.0268651728832596}, {6, 0.6803854048209894}}),
        predict({{-7, 0.0007376145555678709}, {-6, -0.003455176759423576}}),
        update({{7, -0.14557598070728742}, {8, 0.014516049365916302}}),
        predict({{-8, -7.355875380102438e-05}}),
    });
    static constexpr LiftingScale scale{0.2668064753941648, 3.7480349700008464};
};

// Equivalent analysis filters: the lowpass reversed, on x[2i..2i+19], and the
// highpass reversed and negated, on x[2i-18..2i+1]. K_s*K_d rounds to
// 0.9999999999999999, not 1, so a round trip scales by that much.
template <>
struct LiftingScheme<Daubechies10> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        predict({{0, -7.055732716417224}}),
        update({{0, 0.1389378752738825}, {1, -0.04407238554739132}}),
        predict({{-2, -10.19440193244911}, {-1, 18.914132749085173}}),
        update({{2, 0.058140088646310865}, {3, -0.03456929077752746}}),
        predict({{-4, -5.701387112469237}, {-3, 9.826670618490892}}),
        update({{4, 0.02589156679055362}, {5, -0.013421460188166683}}),
        predict({{-6, -1.3980942189290029}, {-5, 3.3130921707783862}}),
        update({{6, 0.005878582986396915}, {7, -0.0018124237971251893}}),
        predict({{-8, -0.08455082915683826}, {-7, 0.43427588308124526}}),
        update({{8, 0.00035313512038414176}, {9, -3.214121090482601e-05}}),
        predict({{-9, 0.007695769540244047}}),
    });
    static constexpr LiftingScale scale{3.9336655098798, 0.2542158191865573};
};

}  // namespace vorl::lwt
