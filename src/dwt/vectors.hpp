// The vector types of the convolution kernels and the window sums that both
// their runs along a lane (vec.hpp) and their rows across lanes (rows.hpp)
// form.
//
// Every output is a sum that starts at +0.0 and adds its terms one at a time
// in a fixed order, each product and each sum rounded on its own (the build
// never contracts them into fused multiply-adds), whichever vector width or
// group of vectors forms it; so an output has the same bits in every form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

#include "dwt/zero_taps.hpp"

#define VORL_VEC_INLINE inline __attribute__((always_inline))
#define VORL_NOINLINE __attribute__((noinline))

namespace vorl::dwt::vec {

// The vector of B bytes of components C.
template <class C, std::size_t B>
struct VecOf {
    static_assert((std::is_same_v<C, float> || std::is_same_v<C, double>) && (B == 16 || B == 32 || B == 64),
                  "the kernels' vectors are 16, 32 or 64 bytes of float or double components");
    typedef C type __attribute__((vector_size(B)));
};

// A vector (or a single component) X at p, and stored at p, whatever p's
// alignment.
template <class X, class P>
VORL_VEC_INLINE X load(const P* p) {
    X v;
    std::memcpy(&v, static_cast<const void*>(p), sizeof(X));
    return v;
}
template <class X, class P>
VORL_VEC_INLINE void store(P* p, X v) {
    std::memcpy(static_cast<void*>(p), &v, sizeof(X));
}

// store(p, v), with a streaming store when Stream and v is a vector (p then
// aligned to its size: the streamed rows are whole aligned cache lines). A
// 32- or 64-byte vector goes out whole, as it is only ever formed in the
// functions compiled for AVX2 or AVX-512 (in pieces of 16 bytes, each piece
// cost an extract, and passes along axis 0 of 4096x4096 on all cores took
// up to a tenth longer).
template <bool Stream, class X, class P>
VORL_VEC_INLINE void put(P* p, X v) {
    if constexpr (Stream && sizeof(X) == 16) {
        __m128i part;
        std::memcpy(&part, &v, 16);
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), part);
    } else if constexpr (Stream && (sizeof(X) == 32 || sizeof(X) == 64)) {
        asm("vmovntps %1, %0" : "=m"(*reinterpret_cast<X*>(p)) : "v"(v));
    } else {
        store(p, v);
    }
}

// Keeps each value in a register from here on: each is loaded once and
// serves several products. Left to itself the compiler folds such a load
// into every product that uses it, and reloads each spilled coefficient
// vector for every product, which doubles the loads of a run. Any vector
// register ("v": all 32 where AVX-512 is enabled, the 16 others elsewhere);
// a pointer stays a register the same way ("r").
template <class V>
VORL_VEC_INLINE void in_register(V& v) {
    if constexpr (std::is_pointer_v<V>) asm("" : "+r"(v));
    else asm("" : "+v"(v));
}
template <class V, std::size_t G>
VORL_VEC_INLINE void in_register(V (&v)[G]) {
    for (std::size_t g = 0; g < G; ++g) in_register(v[g]);
}
template <class... V>
VORL_VEC_INLINE void in_register(V&... v) {
    (in_register(v), ...);
}

// Uninitialised aligned room for `count` samples on the stack (a T array
// would clear complex samples at every call).
template <class T, std::size_t count>
struct RowBuffer {
    alignas(64) unsigned char bytes[count * sizeof(T)];
    T* get() { return reinterpret_cast<T*>(bytes); }
};

// Whether bit k of mask is set: tap k is not zero.
constexpr bool has_tap(std::uint32_t mask, std::size_t k) { return (mask >> k) & 1; }

// The window sums of G outputs of analysis at once (G = 1, 2 or 4), each a
// vector X (or one component) of outputs:
//   s_g = (((+0 + lo_0 x_0g) + lo_1 x_1g) + ...) + lo_(N-1) x_(N-1)g
// and d_g likewise with hi, the taps in window order: tap(t) is the pair
// (lo_t, hi_t) of filter taps N-1-t (scalars, or vectors of them), and
// at(t) where the G vectors of window sample t lie, one after another
// (asked in increasing t, once for each tap taken). The taps M marks zero
// (filter tap k: bit k) are left out, products and loads alike (their
// samples must be finite). put(g, s_g, d_g) takes the sums. Each loaded
// vector serves its two products; the G sums of a tap share its pair. The
// sums are named variables: held in an array, they were formed only where
// they are stored, after every load of the window, whose vectors then
// spilled (three times as long for 22 taps).
template <std::size_t N, std::size_t G, TapMask M = ALL_TAPS<N>, class X, class Tap, class At, class Put>
VORL_VEC_INLINE void window_sums(const Tap& tap, At&& at, const Put& put) {
    static_assert(G == 1 || G == 2 || G == 4);
    X s0{}, s1{}, s2{}, s3{}, d0{}, d1{}, d2{}, d3{};
#pragma GCC unroll 22
    for (std::size_t t = 0; t < N; ++t) {
        const std::size_t k = N - 1 - t;
        const bool with_lo = has_tap(M.lo, k), with_hi = has_tap(M.hi, k);
        if (!with_lo && !with_hi) continue;
        const auto* src = at(t);
        constexpr std::size_t step = sizeof(X) / sizeof(*src);
        X x0 = load<X>(src), x1{}, x2{}, x3{};
        if constexpr (G > 1) x1 = load<X>(src + step);
        if constexpr (G > 2) {
            x2 = load<X>(src + 2 * step);
            x3 = load<X>(src + 3 * step);
        }
        auto [l, h] = tap(t);
        if constexpr (G > 1) in_register(x0, x1);
        if constexpr (G > 2) in_register(x2, x3);
        if constexpr (!std::is_arithmetic_v<decltype(l)> && G > 1) {
            if (with_lo) in_register(l);
            if (with_hi) in_register(h);
        }
        if (with_lo) {
            s0 = s0 + l * x0;
            if constexpr (G > 1) s1 = s1 + l * x1;
            if constexpr (G > 2) {
                s2 = s2 + l * x2;
                s3 = s3 + l * x3;
            }
        }
        if (with_hi) {
            d0 = d0 + h * x0;
            if constexpr (G > 1) d1 = d1 + h * x1;
            if constexpr (G > 2) {
                d2 = d2 + h * x2;
                d3 = d3 + h * x3;
            }
        }
    }
    put(0, s0, d0);
    if constexpr (G > 1) put(1, s1, d1);
    if constexpr (G > 2) {
        put(2, s2, d2);
        put(3, s3, d3);
    }
}

// The synthesis sums of G vectors (or one component; G = 1, 2 or 4) of two
// output rows from the same `count` band rows: row r of s at at_s(r), of d
// at at_d(r) (the G vectors one after another; asked in increasing r), the
// first output with the taps a0, b0, the second with a1, b1:
//   x_g = ((+0 + (a0[0] s_0g + b0[0] d_0g)) + (a0[1] s_1g + b0[1] d_1g)) + ...
// and y_g likewise; put(g, x_g, y_g) takes them. Each band vector is loaded
// once for both; Pair false forms x alone. Named sums, as in window_sums.
template <bool Pair, std::size_t G, class X, class C, class Count, class AtS, class AtD, class Put>
VORL_VEC_INLINE void synthesis_sums(const C* a0, const C* b0, const C* a1, const C* b1, Count count, AtS&& at_s,
                                    AtD&& at_d, const Put& put) {
    static_assert(G == 1 || G == 2 || G == 4);
    X x0{}, x1{}, x2{}, x3{}, y0{}, y1{}, y2{}, y3{};
    const std::size_t rows = count;
#pragma GCC unroll 11
    for (std::size_t r = 0; r < rows; ++r) {
        const C* sr = at_s(r);
        const C* dr = at_d(r);
        constexpr std::size_t step = sizeof(X) / sizeof(C);
        X s0 = load<X>(sr), d0 = load<X>(dr), s1{}, d1{}, s2{}, d2{}, s3{}, d3{};
        if constexpr (G > 1) {
            s1 = load<X>(sr + step);
            d1 = load<X>(dr + step);
        }
        if constexpr (G > 2) {
            s2 = load<X>(sr + 2 * step);
            d2 = load<X>(dr + 2 * step);
            s3 = load<X>(sr + 3 * step);
            d3 = load<X>(dr + 3 * step);
        }
        in_register(s0, d0);
        if constexpr (G > 1) in_register(s1, d1);
        if constexpr (G > 2) in_register(s2, d2, s3, d3);
        x0 = x0 + (a0[r] * s0 + b0[r] * d0);
        if constexpr (G > 1) x1 = x1 + (a0[r] * s1 + b0[r] * d1);
        if constexpr (G > 2) {
            x2 = x2 + (a0[r] * s2 + b0[r] * d2);
            x3 = x3 + (a0[r] * s3 + b0[r] * d3);
        }
        if constexpr (Pair) {
            y0 = y0 + (a1[r] * s0 + b1[r] * d0);
            if constexpr (G > 1) y1 = y1 + (a1[r] * s1 + b1[r] * d1);
            if constexpr (G > 2) {
                y2 = y2 + (a1[r] * s2 + b1[r] * d2);
                y3 = y3 + (a1[r] * s3 + b1[r] * d3);
            }
        }
    }
    put(0, x0, y0);
    if constexpr (G > 1) put(1, x1, y1);
    if constexpr (G > 2) {
        put(2, x2, y2);
        put(3, x3, y3);
    }
}

}  // namespace vorl::dwt::vec
