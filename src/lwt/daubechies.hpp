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

}  // namespace vorl::lwt
