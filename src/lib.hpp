// Wavelets, their filter widths, the four directions, axis sets and the
// level rule.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace vorl {

// The wavelets, in discriminant order, each with its filter width (the number
// of taps of each of its four filters): the one list the enumeration, the name
// table and the width table are made from. The family headers' wavelet types
// (daubechies.hpp ... bior.hpp) list the same wavelets in the same order, which
// their type list checks, and each filter bank's width is checked against
// this one where the bank's operations are made.
#define VORL_WAVELETS(X)                                                                                     \
    X(Daubechies1, 2) X(Daubechies2, 4) X(Daubechies3, 6) X(Daubechies4, 8) X(Daubechies5, 10)              \
    X(Daubechies6, 12) X(Daubechies7, 14) X(Daubechies8, 16) X(Daubechies9, 18) X(Daubechies10, 20)         \
    X(Symlet4, 8) X(Symlet5, 10) X(Symlet6, 12)                                                             \
    X(Coiflet2, 12) X(Coiflet3, 18)                                                                         \
    X(Bior1_3, 6) X(Bior1_5, 10) X(Bior2_2, 6) X(Bior2_4, 10) X(Bior2_6, 14) X(Bior2_8, 18)                 \
    X(Bior3_1, 4) X(Bior3_3, 8) X(Bior3_5, 12) X(Bior3_7, 16) X(Bior3_9, 20)                                \
    X(Bior4_2, 8) X(Bior4_4, 12) X(Bior4_6, 16) X(Bior5_5, 14) X(Bior6_8, 22)                               \
    X(CDF5_3, 6) X(CDF9_7, 10)

// The discriminant is the member's position and indexes every per-wavelet table.
enum class Wavelet : std::uint8_t {
#define VORL_WAVELET_MEMBER(name, width) name,
    VORL_WAVELETS(VORL_WAVELET_MEMBER)
#undef VORL_WAVELET_MEMBER
};

inline constexpr std::size_t WAVELET_COUNT = [] {
    std::size_t n = 0;
#define VORL_COUNT_WAVELET(name, width) ++n;
    VORL_WAVELETS(VORL_COUNT_WAVELET)
#undef VORL_COUNT_WAVELET
    return n;
}();
static_assert(WAVELET_COUNT == 33);

inline constexpr std::array<std::string_view, WAVELET_COUNT> WAVELET_NAMES = {
#define VORL_WAVELET_NAME(name, width) #name,
    VORL_WAVELETS(VORL_WAVELET_NAME)
#undef VORL_WAVELET_NAME
};

// Filter width (number of taps of each of the wavelet's four filters).
inline constexpr std::array<std::uint64_t, WAVELET_COUNT> WIDTH = {
#define VORL_WAVELET_WIDTH(name, width) width,
    VORL_WAVELETS(VORL_WAVELET_WIDTH)
#undef VORL_WAVELET_WIDTH
};

// The widest filter of any wavelet: the bound the convolution kernels and
// their buffers are made for (every width is even, 2 to this).
inline constexpr std::size_t MAX_FILTER_WIDTH = 22;

static_assert([] {
    for (std::size_t k = 0; k < WAVELET_COUNT; ++k)
        if (WIDTH[k] % 2 != 0 || WIDTH[k] < 2 || WIDTH[k] > MAX_FILTER_WIDTH) return false;
    return true;
}(), "every width is even, 2 to MAX_FILTER_WIDTH");

constexpr std::size_t index_of(Wavelet w) { return static_cast<std::size_t>(w); }
constexpr std::uint64_t width_of(Wavelet w) { return WIDTH[index_of(w)]; }
constexpr std::string_view name_of(Wavelet w) { return WAVELET_NAMES[index_of(w)]; }

// The four operations of each transform family: the transform, its inverse
// and their adjoints; the order indexes their per-direction tables.
enum class Direction : unsigned char { Forward, Inverse, AdjointForward, AdjointInverse };

// The one of four things, given in Direction order, that direction D names.
template <Direction D, class F, class I, class AF, class AI>
constexpr const auto& by_direction(const F& forward, const I& inverse, const AF& adjoint_forward,
                                   const AI& adjoint_inverse) {
    if constexpr (D == Direction::Forward) return forward;
    else if constexpr (D == Direction::Inverse) return inverse;
    else if constexpr (D == Direction::AdjointForward) return adjoint_forward;
    else return adjoint_inverse;
}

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
    return max_level_b(width_of(w) - 1, n);
}

// The axes without repeats, first occurrence first.
inline std::vector<std::uint64_t> axis_set(std::span<const std::uint64_t> axes) {
    std::vector<std::uint64_t> set;
    set.reserve(axes.size());
    for (auto a : axes)
        if (std::find(set.begin(), set.end(), a) == set.end()) set.push_back(a);
    return set;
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

// The level a call runs: `level` itself, or for 0 the largest that `shape`
// admits along `axes` with a filter of `filter_width` taps.
inline std::uint64_t resolve_level(std::uint64_t level, std::uint64_t filter_width,
                                   std::span<const std::uint64_t> shape, std::span<const std::uint64_t> axes) {
    return level != 0 ? level : max_level_for_axes(filter_width, shape, axes);
}

}  // namespace vorl
