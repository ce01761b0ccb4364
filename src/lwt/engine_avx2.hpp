// The vector pieces of the AVX2+FMA body: the interior of a step and the
// scaling. Every function here carries the avx2,fma target attribute; the
// rest of the build stays at the baseline instruction set. Part of
// lwt/engine.hpp, which includes it after the scalar taps (`tap_unfused`,
// `tap_scalar`) the scalar tails here use.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "lwt/scheme.hpp"
#include "simd.hpp"

namespace vorl::lwt::engine_detail {

template <class R>
struct Vec;

template <>
struct Vec<double> {
    using V = __m256d;
    static constexpr std::size_t L = 4;
    VORL_AVX2_FN static V load(const double* p) { return _mm256_loadu_pd(p); }
    VORL_AVX2_FN static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
    VORL_AVX2_FN static V set1(double c) { return _mm256_set1_pd(c); }
    VORL_AVX2_FN static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    VORL_AVX2_FN static V add(V a, V b) { return _mm256_add_pd(a, b); }
    template <double C>
    VORL_AVX2_FN static V tap(V acc, V x) {
        if constexpr (C == 1.0) return _mm256_add_pd(acc, x);
        else if constexpr (C == -1.0) return _mm256_sub_pd(acc, x);
        else return _mm256_fmadd_pd(_mm256_set1_pd(C), x, acc);
    }
};

template <>
struct Vec<float> {
    using V = __m256;
    static constexpr std::size_t L = 8;
    VORL_AVX2_FN static V load(const float* p) { return _mm256_loadu_ps(p); }
    VORL_AVX2_FN static void store(float* p, V v) { _mm256_storeu_ps(p, v); }
    VORL_AVX2_FN static V set1(float c) { return _mm256_set1_ps(c); }
    VORL_AVX2_FN static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    VORL_AVX2_FN static V add(V a, V b) { return _mm256_add_ps(a, b); }
    template <float C>
    VORL_AVX2_FN static V tap(V acc, V x) {
        if constexpr (C == 1.0f) return _mm256_add_ps(acc, x);
        else if constexpr (C == -1.0f) return _mm256_sub_ps(acc, x);
        else return _mm256_fmadd_ps(_mm256_set1_ps(C), x, acc);
    }
};

// Coefficient and component offset of tap K of step E, for component type R
// and C components per sample.
template <class R, int C, LiftingStep E, std::size_t K>
struct TapOf {
    static constexpr R coeff = static_cast<R>(E.taps[K].coeff);
    static constexpr std::ptrdiff_t offset = std::ptrdiff_t(C) * E.taps[K].offset;
};

// Four consecutive vectors: every tap in order, each tap into all four.
template <class R, int C, LiftingStep E, std::size_t... K>
VORL_AVX2_FN inline void avx2_block4(R* t, const R* u, std::index_sequence<K...>) {
    using VT = Vec<R>;
    constexpr std::size_t L = VT::L;
    auto v0 = VT::load(t), v1 = VT::load(t + L), v2 = VT::load(t + 2 * L), v3 = VT::load(t + 3 * L);
    ((v0 = VT::template tap<TapOf<R, C, E, K>::coeff>(v0, VT::load(u + TapOf<R, C, E, K>::offset)),
      v1 = VT::template tap<TapOf<R, C, E, K>::coeff>(v1, VT::load(u + TapOf<R, C, E, K>::offset + L)),
      v2 = VT::template tap<TapOf<R, C, E, K>::coeff>(v2, VT::load(u + TapOf<R, C, E, K>::offset + 2 * L)),
      v3 = VT::template tap<TapOf<R, C, E, K>::coeff>(v3, VT::load(u + TapOf<R, C, E, K>::offset + 3 * L))),
     ...);
    VT::store(t, v0);
    VT::store(t + L, v1);
    VT::store(t + 2 * L, v2);
    VT::store(t + 3 * L, v3);
}

// One vector: all its taps in order.
template <class R, int C, LiftingStep E, std::size_t... K>
VORL_AVX2_FN inline void avx2_block1(R* t, const R* u, std::index_sequence<K...>) {
    using VT = Vec<R>;
    auto v = VT::load(t);
    ((v = VT::template tap<TapOf<R, C, E, K>::coeff>(v, VT::load(u + TapOf<R, C, E, K>::offset))), ...);
    VT::store(t, v);
}

// One component of a tail target: separate multiply and add per tap.
template <class R, int C, LiftingStep E, std::size_t... K>
VORL_AVX2_FN inline void avx2_scalar_unfused(R* t, const R* u, std::index_sequence<K...>) {
    R acc = *t;
    ((acc = tap_unfused<R, TapOf<R, C, E, K>::coeff>(acc, u[TapOf<R, C, E, K>::offset])), ...);
    *t = acc;
}

// Interior of a step on component arrays: t and u point at the first target
// and at the source sample of offset 0 for it; n = C * (number of targets).
// Main loop of four vectors, then single vectors, then an unfused scalar tail.
template <class R, int C, LiftingStep E>
VORL_AVX2_FN void interior_avx2(R* t, const R* u, std::size_t n) {
    constexpr std::size_t L = Vec<R>::L;
    constexpr auto taps = std::make_index_sequence<E.ntaps>{};
    std::size_t m = 0;
    for (; m + 4 * L <= n; m += 4 * L) avx2_block4<R, C, E>(t + m, u + m, taps);
    for (; m + L <= n; m += L) avx2_block1<R, C, E>(t + m, u + m, taps);
    for (; m < n; ++m) avx2_scalar_unfused<R, C, E>(t + m, u + m, taps);
}

// One tap of a block row applied to NV vectors of components, fused or with
// the product and the sum each rounded on its own.
template <class R, bool Fused, R C, std::size_t NV>
VORL_AVX2_FN inline void rows_tap(typename Vec<R>::V (&v)[NV], const R* x) {
    using VT = Vec<R>;
    for (std::size_t j = 0; j < NV; ++j) {
        const auto xj = VT::load(x + j * VT::L);
        if constexpr (Fused || C == R(1) || C == R(-1)) v[j] = VT::template tap<C>(v[j], xj);
        else v[j] = VT::add(v[j], VT::mul(xj, VT::set1(C)));
    }
}

// NV vectors of one block row: every tap in order, each into all NV.
template <class R, LiftingStep E, bool Fused, std::size_t NV, std::size_t... K>
VORL_AVX2_FN inline void rows_vectors(R* t, const R* u, std::ptrdiff_t w, std::index_sequence<K...>) {
    using VT = Vec<R>;
    typename VT::V v[NV];
    for (std::size_t j = 0; j < NV; ++j) v[j] = VT::load(t + j * VT::L);
    (rows_tap<R, Fused, TapOf<R, 1, E, K>::coeff, NV>(v, u + TapOf<R, 1, E, K>::offset * w), ...);
    for (std::size_t j = 0; j < NV; ++j) VT::store(t + j * VT::L, v[j]);
}

// Interior rows of a block (see rows_portable): each row of `width`
// components in groups of four vectors, then single vectors, then scalars,
// all with the row's operation.
template <class R, LiftingStep E, bool Fused>
VORL_AVX2_FN void rows_avx2(R* t, const R* u, std::size_t rows, std::size_t width) {
    constexpr std::size_t L = Vec<R>::L;
    constexpr auto taps = std::make_index_sequence<E.ntaps>{};
    const auto w = std::ptrdiff_t(width);
    for (std::size_t m = 0; m < rows; ++m, t += w, u += w) {
        std::size_t q = 0;
        for (; q + 4 * L <= width; q += 4 * L) rows_vectors<R, E, Fused, 4>(t + q, u + q, w, taps);
        for (; q + L <= width; q += L) rows_vectors<R, E, Fused, 1>(t + q, u + q, w, taps);
        for (; q < width; ++q) {
            R acc = t[q];
            [&]<std::size_t... K>(std::index_sequence<K...>) {
                ((acc = tap_scalar<R, Fused, TapOf<R, 1, E, K>::coeff>(
                      acc, u[TapOf<R, 1, E, K>::offset * w + std::ptrdiff_t(q)])),
                 ...);
            }(taps);
            t[q] = acc;
        }
    }
}

}  // namespace vorl::lwt::engine_detail
