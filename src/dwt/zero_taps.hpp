// The zero taps of the filter pairs the vectorised analysis interiors run
// with.
//
// A tap that is exactly zero adds +0.0 or -0.0 to its sum when its sample is
// finite, and such a term leaves the sum as it is: an analysis sum starts at
// +0.0 and, in round-to-nearest, x + y is -0.0 only when x and y both are, so
// the sum is never -0.0, and s + 0.0 and s + -0.0 are s for every other s
// (infinities and NaN included). The interiors therefore skip the zero taps
// of a run whose samples are all finite, with the same bits. An infinite or
// NaN sample makes the product NaN, so a run that reads one takes every tap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

#include "dwt/filter_bank.hpp"
#include "wavelets.hpp"

namespace vorl::dwt {

// Which taps of a filter pair are not zero: bit k of lo (hi) for tap k of
// the lowpass (highpass).
struct TapMask {
    std::uint32_t lo = 0, hi = 0;
    constexpr bool operator==(const TapMask&) const = default;
};

template <std::size_t N>
inline constexpr TapMask ALL_TAPS{(std::uint32_t{1} << N) - 1, (std::uint32_t{1} << N) - 1};

template <std::size_t N, class C>
constexpr TapMask tap_mask(const C* lo, const C* hi) {
    static_assert(N < 32);
    TapMask m;
    for (std::size_t k = 0; k < N; ++k) {
        m.lo |= static_cast<std::uint32_t>(lo[k] != C(0)) << k;
        m.hi |= static_cast<std::uint32_t>(hi[k] != C(0)) << k;
    }
    return m;
}

namespace zero_taps_detail {

template <std::size_t N>
struct MaskSet {
    std::array<TapMask, 2 * WAVELET_COUNT> masks{};
    std::size_t count = 0;

    constexpr void add(const std::array<double, N>& lo, const std::array<double, N>& hi) {
        const TapMask m = tap_mask<N>(lo.data(), hi.data());
        if (m == ALL_TAPS<N>) return;
        for (std::size_t k = 0; k < count; ++k)
            if (masks[k] == m) return;
        masks[count++] = m;
    }
};

// The filter pairs of width N with a zero tap that analysis runs take: a
// wavelet's analysis pair (the transform, the periodic one) or its synthesis
// pair reversed (their adjoints of synthesis).
template <std::size_t N>
constexpr MaskSet<N> mask_set() {
    MaskSet<N> set;
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        (
            [&]<class W>() {
                if constexpr (HasFilterBank<W>) {
                    using Bank = FilterBank<W>;
                    if constexpr (Bank::width == N) {
                        set.add(Bank::analysis_lowpass, Bank::analysis_highpass);
                        set.add(filter_bank::reversed(Bank::synthesis_lowpass),
                                filter_bank::reversed(Bank::synthesis_highpass));
                    }
                }
            }.template operator()<std::tuple_element_t<K, WaveletTypes>>(),
            ...);
    }(std::make_index_sequence<WAVELET_COUNT>{});
    return set;
}

template <std::size_t N>
constexpr auto masks() {
    constexpr MaskSet<N> set = mask_set<N>();
    std::array<TapMask, set.count> r{};
    for (std::size_t k = 0; k < set.count; ++k) r[k] = set.masks[k];
    return r;
}

}  // namespace zero_taps_detail

// The masks of the wavelets' filter pairs of width N with a zero tap, as
// analysis runs take them.
template <std::size_t N>
inline constexpr auto SPARSE_MASKS = zero_taps_detail::masks<N>();

// f.template operator()<M>() with M the mask of the taps lo and hi when it
// is one of SPARSE_MASKS<N>, else with ALL_TAPS<N>: the runs are compiled
// for the wavelets' own zero taps only.
template <std::size_t N, class C, class F>
inline void with_tap_mask(const C* lo, const C* hi, const F& f) {
    constexpr auto& masks = SPARSE_MASKS<N>;
    const TapMask m = tap_mask<N>(lo, hi);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        if (!((m == masks[I] && (f.template operator()<masks[I]>(), true)) || ...))
            f.template operator()<ALL_TAPS<N>>();
    }(std::make_index_sequence<masks.size()>{});
}

}  // namespace vorl::dwt
