// The filter bank of a wavelet for the convolution transforms: four arrays of
// `width` double-precision taps, tap 0 first, shared by all element types.
//
// Each wavelet type W specialises `FilterBank<W>` in its family header
// (daubechies.hpp, symlet.hpp, coiflet.hpp, bior.hpp). The independent arrays
// are written there as literal doubles; the others are derived from them here
// at compile time by exact operations only (reversal, sign flips, mirroring),
// so every derived entry is bit for bit an entry of a literal array or its
// negation, signed zeros included.
#pragma once

#include <array>
#include <cstddef>

namespace vorl {

// Specialised once per wavelet type W:
//   template <> struct FilterBank<Daubechies2> {
//       static constexpr std::size_t width = 4;
//       static constexpr std::array<double, 4> analysis_lowpass = {...};
//       static constexpr auto synthesis_lowpass = filter_bank::reversed(analysis_lowpass);
//       static constexpr auto synthesis_highpass = filter_bank::negate_odd(analysis_lowpass);
//       static constexpr auto analysis_highpass = filter_bank::negate_even(synthesis_lowpass);
//   };
template <class W>
struct FilterBank;

template <class W>
concept HasFilterBank = requires {
    FilterBank<W>::width;
    FilterBank<W>::analysis_lowpass;
    FilterBank<W>::analysis_highpass;
    FilterBank<W>::synthesis_lowpass;
    FilterBank<W>::synthesis_highpass;
};

namespace filter_bank {

// r[k] = a[N-1-k].
template <std::size_t N>
constexpr std::array<double, N> reversed(const std::array<double, N>& a) {
    std::array<double, N> r{};
    for (std::size_t k = 0; k < N; ++k) r[k] = a[N - 1 - k];
    return r;
}

// r[k] = (-1)^k a[k]: the entries at odd k negated (a sign flip; +0.0 -> -0.0).
template <std::size_t N>
constexpr std::array<double, N> negate_odd(const std::array<double, N>& a) {
    std::array<double, N> r{};
    for (std::size_t k = 0; k < N; ++k) r[k] = (k % 2 == 1) ? -a[k] : a[k];
    return r;
}

// r[k] = (-1)^(k+1) a[k]: the entries at even k negated.
template <std::size_t N>
constexpr std::array<double, N> negate_even(const std::array<double, N>& a) {
    std::array<double, N> r{};
    for (std::size_t k = 0; k < N; ++k) r[k] = (k % 2 == 0) ? -a[k] : a[k];
    return r;
}

// A symmetric array of even width N centred between N/2 - 1 and N/2, from its
// first half a[0..N/2): a[N-1-k] = a[k].
template <std::size_t N>
constexpr std::array<double, N> mirrored_between(const std::array<double, N / 2>& half) {
    static_assert(N % 2 == 0);
    std::array<double, N> r{};
    for (std::size_t k = 0; k < N / 2; ++k) {
        r[k] = half[k];
        r[N - 1 - k] = half[k];
    }
    return r;
}

// A symmetric array of even width N centred on index N/2 with +0.0 at index 0,
// from its entries at 1..N/2: a[N-k] = a[k].
template <std::size_t N>
constexpr std::array<double, N> mirrored_about_centre(const std::array<double, N / 2>& from_one) {
    static_assert(N % 2 == 0);
    std::array<double, N> r{};
    r[0] = 0.0;
    for (std::size_t k = 1; k <= N / 2; ++k) {
        r[k] = from_one[k - 1];
        r[N - k] = from_one[k - 1];
    }
    return r;
}

}  // namespace filter_bank

}  // namespace vorl
