// The lifting-step model in which every wavelet's lifting scheme is written:
// an ordered list of predict/update steps, each a list of (offset, coefficient)
// taps in increasing offset order, and a final pair of scale factors.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

namespace vorl::lwt {

enum class StepKind : unsigned char {
    Predict,  // odds[i]  += sum c * evens[i + o]
    Update,   // evens[i] += sum c * odds[i + o]
};

struct Tap {
    int offset;
    double coeff;
};

inline constexpr std::size_t MAX_TAPS = 9;

struct LiftingStep {
    StepKind kind;
    std::size_t ntaps;
    std::array<Tap, MAX_TAPS> taps;

    constexpr int min_offset() const { return taps[0].offset; }
    constexpr int max_offset() const { return taps[ntaps - 1].offset; }
};

struct LiftingScale {
    double K_s;  // applied to the evens
    double K_d;  // applied to the odds
};

namespace scheme_detail {
constexpr LiftingStep make_step(StepKind kind, std::initializer_list<Tap> taps) {
    LiftingStep s{kind, 0, {}};
    for (const Tap& t : taps) s.taps[s.ntaps++] = t;
    return s;
}
}  // namespace scheme_detail

constexpr LiftingStep predict(std::initializer_list<Tap> taps) {
    return scheme_detail::make_step(StepKind::Predict, taps);
}
constexpr LiftingStep update(std::initializer_list<Tap> taps) {
    return scheme_detail::make_step(StepKind::Update, taps);
}

// Specialised once per wavelet type W that has a lifting scheme:
//   template <> struct LiftingScheme<CDF5_3> {
//       static constexpr auto steps = std::to_array<LiftingStep>({predict({...}), update({...})});
//       static constexpr LiftingScale scale{K_s, K_d};
//   };
template <class W>
struct LiftingScheme;

// True when W has a lifting scheme.
template <class W>
concept HasLiftingScheme = requires { LiftingScheme<W>::steps; LiftingScheme<W>::scale; };

// Checks a scheme's table when it is compiled: 1..MAX_TAPS taps per step,
// offsets strictly increasing.
template <class W>
constexpr bool scheme_is_well_formed() {
    for (const LiftingStep& s : LiftingScheme<W>::steps) {
        if (s.ntaps < 1 || s.ntaps > MAX_TAPS) return false;
        for (std::size_t k = 1; k < s.ntaps; ++k)
            if (s.taps[k].offset <= s.taps[k - 1].offset) return false;
    }
    return true;
}

}  // namespace vorl::lwt
