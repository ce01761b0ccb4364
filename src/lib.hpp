// Wavelets, their filter widths and the level rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "error.hpp"

namespace vorl {

// The discriminant is the member's position and indexes every per-wavelet table.
enum class Wavelet : std::uint8_t {
    Daubechies1, Daubechies2, Daubechies3, Daubechies4, Daubechies5,
    Daubechies6, Daubechies7, Daubechies8, Daubechies9, Daubechies10,
    Symlet4, Symlet5, Symlet6,
    Coiflet2, Coiflet3,
    Bior1_3, Bior1_5, Bior2_2, Bior2_4, Bior2_6, Bior2_8,
    Bior3_1, Bior3_3, Bior3_5, Bior3_7, Bior3_9,
    Bior4_2, Bior4_4, Bior4_6, Bior5_5, Bior6_8,
    CDF5_3, CDF9_7,
};

inline constexpr std::size_t WAVELET_COUNT = 33;

inline constexpr std::array<std::string_view, WAVELET_COUNT> WAVELET_NAMES = {
    "Daubechies1", "Daubechies2", "Daubechies3", "Daubechies4", "Daubechies5",
    "Daubechies6", "Daubechies7", "Daubechies8", "Daubechies9", "Daubechies10",
    "Symlet4", "Symlet5", "Symlet6",
    "Coiflet2", "Coiflet3",
    "Bior1_3", "Bior1_5", "Bior2_2", "Bior2_4", "Bior2_6", "Bior2_8",
    "Bior3_1", "Bior3_3", "Bior3_5", "Bior3_7", "Bior3_9",
    "Bior4_2", "Bior4_4", "Bior4_6", "Bior5_5", "Bior6_8",
    "CDF5_3", "CDF9_7",
};

// Filter width (number of taps of each of the wavelet's four filters).
inline constexpr std::array<std::uint64_t, WAVELET_COUNT> WIDTH = {
    2, 4, 6, 8, 10, 12, 14, 16, 18, 20,  // Daubechies1..10
    8, 10, 12,                           // Symlet4..6
    12, 18,                              // Coiflet2, Coiflet3
    6, 10, 6, 10, 14, 18,                // Bior1_3, Bior1_5, Bior2_2..Bior2_8
    4, 8, 12, 16, 20,                    // Bior3_1..Bior3_9
    8, 12, 16, 14, 22,                   // Bior4_2, Bior4_4, Bior4_6, Bior5_5, Bior6_8
    6, 10,                               // CDF5_3, CDF9_7
};

// The widest filter of any wavelet: the bound the convolution kernels and
// their buffers are made for (every width is even, 2 to this).
inline constexpr std::size_t MAX_FILTER_WIDTH = 22;

// Width minus one, the quantity the level rule reads.
inline constexpr std::array<std::uint64_t, WAVELET_COUNT> WIDTH_M1 = [] {
    std::array<std::uint64_t, WAVELET_COUNT> r{};
    for (std::size_t k = 0; k < WAVELET_COUNT; ++k) r[k] = WIDTH[k] - 1;
    return r;
}();

static_assert([] {
    for (std::size_t k = 0; k < WAVELET_COUNT; ++k)
        if (WIDTH[k] % 2 != 0 || WIDTH[k] < 2 || WIDTH[k] > MAX_FILTER_WIDTH || WIDTH_M1[k] + 1 != WIDTH[k]) return false;
    return true;
}(), "every width is even, 2 to MAX_FILTER_WIDTH");

constexpr std::size_t index_of(Wavelet w) { return static_cast<std::size_t>(w); }
constexpr std::uint64_t width_of(Wavelet w) { return WIDTH[index_of(w)]; }
constexpr std::string_view name_of(Wavelet w) { return WAVELET_NAMES[index_of(w)]; }

// Ceil(n / 2) without overflow at the top of the range.
constexpr std::uint64_t ceil_half(std::uint64_t n) { return n - n / 2; }

// Number of levels a length n admits for a filter of width b + 1: how often n
// can be replaced by ceil(n/2) while n >= 2b (0 when n < b).
constexpr std::uint64_t max_level_b(std::uint64_t b, std::uint64_t n) {
    if (n < b) return 0;
    std::uint64_t count = 0;
    while (n >= 2 * b) {
        ++count;
        n = ceil_half(n);
    }
    return count;
}

constexpr std::uint64_t max_level(Wavelet w, std::uint64_t n) {
    return max_level_b(WIDTH_M1[index_of(w)], n);
}

// Every axis must name a dimension of an array of `ndim` dimensions.
inline void check_axes_below(std::span<const std::uint64_t> axes, std::size_t ndim) {
    for (std::size_t k = 0; k < axes.size(); ++k)
        if (axes[k] >= ndim)
            VORL_ABORT("Requested axis[{}]={} is beyond the dimensionality of shape: {}", k, axes[k], ndim);
}

// The N-dimensional level rule: the smallest level over the (normalised) axes;
// 0 for an empty axis list.
inline std::uint64_t max_level_for_axes(std::uint64_t filter_width, std::span<const std::uint64_t> shape,
                                        std::span<const std::uint64_t> axes) {
    check_axes_below(axes, shape.size());
    if (axes.empty()) return 0;
    std::uint64_t level = UINT64_MAX;
    for (std::uint64_t a : axes) {
        std::uint64_t l = max_level_b(filter_width - 1, shape[a]);
        if (l < level) level = l;
    }
    return level;
}

}  // namespace vorl
