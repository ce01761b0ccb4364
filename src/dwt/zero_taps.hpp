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
#include <utility>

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

// The masks of the wavelets' filter pairs of width N with a zero tap, as
// analysis runs take them (a wavelet's analysis pair, and its synthesis pair
// reversed): the pairs the Avx2 body's lanes runs are compiled for. The
// kernels are built from this list, not from the filter banks, so that a
// change of a coefficient rebuilds only the tables that hold it; the
// dispatch tables check that every wavelet's masks are listed here
// (dwt/tables.hpp) and a test that nothing else is.
template <std::size_t N>
inline constexpr std::array<TapMask, 0> SPARSE_MASKS{};
template <>
inline constexpr std::array<TapMask, 4> SPARSE_MASKS<6>{{{0x3f, 0xc}, {0xc, 0x3f}, {0x3e, 0xe}, {0x1c, 0x1f}}};
template <>
inline constexpr std::array<TapMask, 4> SPARSE_MASKS<8>{{{0xff, 0x3c}, {0x3c, 0xff}, {0xfe, 0x3e}, {0x7c, 0x7f}}};
template <>
inline constexpr std::array<TapMask, 6> SPARSE_MASKS<10>{{{0x3ff, 0x30}, {0x30, 0x3ff}, {0x3fe, 0x38}, {0x70, 0x1ff}, {0x3fe, 0xfe}, {0x1fc, 0x1ff}}};
template <>
inline constexpr std::array<TapMask, 4> SPARSE_MASKS<12>{{{0xfff, 0xf0}, {0xf0, 0xfff}, {0xffe, 0xf8}, {0x1f0, 0x7ff}}};
template <>
inline constexpr std::array<TapMask, 4> SPARSE_MASKS<14>{{{0x3ffe, 0xe0}, {0x1c0, 0x1fff}, {0x3fff, 0x3f0}, {0x3f0, 0x3fff}}};
template <>
inline constexpr std::array<TapMask, 4> SPARSE_MASKS<16>{{{0xffff, 0x3c0}, {0x3c0, 0xffff}, {0xfffe, 0x3e0}, {0x7c0, 0x7fff}}};
template <>
inline constexpr std::array<TapMask, 2> SPARSE_MASKS<18>{{{0x3fffe, 0x380}, {0x700, 0x1ffff}}};
template <>
inline constexpr std::array<TapMask, 2> SPARSE_MASKS<20>{{{0xfffff, 0xf00}, {0xf00, 0xfffff}}};
template <>
inline constexpr std::array<TapMask, 2> SPARSE_MASKS<22>{{{0x3ffffe, 0x3f80}, {0x7f00, 0x1fffff}}};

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
