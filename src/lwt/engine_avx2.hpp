// The vector pieces of the AVX2+FMA body: the interior of a step. Every
// function here carries the avx2,fma target attribute; the rest of the build
// stays at the baseline instruction set. Part of lwt/engine.hpp, which
// includes it after the step shapes and the scalar taps (`tap_scalar`) the
// scalar tails here use.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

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
    VORL_AVX2_FN static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    VORL_AVX2_FN static V fmadd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
    // Half vectors, for the last components of a run.
    using H = __m128d;
    VORL_AVX2_FN static H load(const double* p, H) { return _mm_loadu_pd(p); }
    VORL_AVX2_FN static void store(double* p, H v) { _mm_storeu_pd(p, v); }
    VORL_AVX2_FN static H half(V v) { return _mm256_castpd256_pd128(v); }
    VORL_AVX2_FN static H mul(H a, H b) { return _mm_mul_pd(a, b); }
    VORL_AVX2_FN static H add(H a, H b) { return _mm_add_pd(a, b); }
    VORL_AVX2_FN static H sub(H a, H b) { return _mm_sub_pd(a, b); }
    VORL_AVX2_FN static H fmadd(H a, H b, H c) { return _mm_fmadd_pd(a, b, c); }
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
    VORL_AVX2_FN static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    VORL_AVX2_FN static V fmadd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
    // Half vectors, for the last components of a run.
    using H = __m128;
    VORL_AVX2_FN static H load(const float* p, H) { return _mm_loadu_ps(p); }
    VORL_AVX2_FN static void store(float* p, H v) { _mm_storeu_ps(p, v); }
    VORL_AVX2_FN static H half(V v) { return _mm256_castps256_ps128(v); }
    VORL_AVX2_FN static H mul(H a, H b) { return _mm_mul_ps(a, b); }
    VORL_AVX2_FN static H add(H a, H b) { return _mm_add_ps(a, b); }
    VORL_AVX2_FN static H sub(H a, H b) { return _mm_sub_ps(a, b); }
    VORL_AVX2_FN static H fmadd(H a, H b, H c) { return _mm_fmadd_ps(a, b, c); }
};

// One tap of form F into a vector of running values: c * x + acc fused
// (Fused), or the product and the sum each rounded on its own; Add and
// Subtract are plain.
template <class R, TapForm F, bool Fused, class V>
VORL_AVX2_FN inline V vector_tap(V acc, V x, V c) {
    using VT = Vec<R>;
    if constexpr (F == TapForm::Add) return VT::add(acc, x);
    else if constexpr (F == TapForm::Subtract) return VT::sub(acc, x);
    else if constexpr (Fused) return VT::fmadd(c, x, acc);
    else return VT::add(acc, VT::mul(x, c));
}

// Four consecutive vectors at component m: every tap in order, each tap into
// all four.
template <class R, StepShape P, bool Fused, std::size_t... K>
VORL_AVX2_FN inline void avx2_block4(R* t, const R* const (&x)[P.ntaps], const typename Vec<R>::V (&c)[P.ntaps],
                                     std::size_t m, std::index_sequence<K...>) {
    using VT = Vec<R>;
    constexpr std::size_t L = VT::L;
    auto v0 = VT::load(t + m), v1 = VT::load(t + m + L), v2 = VT::load(t + m + 2 * L), v3 = VT::load(t + m + 3 * L);
    ((v0 = vector_tap<R, P.forms[K], Fused>(v0, VT::load(x[K] + m), c[K]),
      v1 = vector_tap<R, P.forms[K], Fused>(v1, VT::load(x[K] + m + L), c[K]),
      v2 = vector_tap<R, P.forms[K], Fused>(v2, VT::load(x[K] + m + 2 * L), c[K]),
      v3 = vector_tap<R, P.forms[K], Fused>(v3, VT::load(x[K] + m + 3 * L), c[K])),
     ...);
    VT::store(t + m, v0);
    VT::store(t + m + L, v1);
    VT::store(t + m + 2 * L, v2);
    VT::store(t + m + 3 * L, v3);
}

// One vector at component m: all its taps in order.
template <class R, StepShape P, bool Fused, std::size_t... K>
VORL_AVX2_FN inline void avx2_block1(R* t, const R* const (&x)[P.ntaps], const typename Vec<R>::V (&c)[P.ntaps],
                                     std::size_t m, std::index_sequence<K...>) {
    using VT = Vec<R>;
    auto v = VT::load(t + m);
    ((v = vector_tap<R, P.forms[K], Fused>(v, VT::load(x[K] + m), c[K])), ...);
    VT::store(t + m, v);
}

// Half a vector at component m: all its taps in order.
template <class R, StepShape P, bool Fused, std::size_t... K>
VORL_AVX2_FN inline void avx2_half(R* t, const R* const (&x)[P.ntaps], const typename Vec<R>::V (&c)[P.ntaps],
                                   std::size_t m, std::index_sequence<K...>) {
    using VT = Vec<R>;
    using H = typename VT::H;
    auto v = VT::load(t + m, H{});
    ((v = vector_tap<R, P.forms[K], Fused>(v, VT::load(x[K] + m, H{}), VT::half(c[K]))), ...);
    VT::store(t + m, v);
}

// One component m: all its taps in order.
template <class R, StepShape P, bool Fused, std::size_t... K>
VORL_AVX2_FN inline void avx2_scalar(R* t, const R* const (&x)[P.ntaps], const R (&c)[P.ntaps], std::size_t m,
                                     std::index_sequence<K...>) {
    R acc = t[m];
    ((acc = tap_scalar<P.forms[K], Fused>(acc, x[K][m], c[K])), ...);
    t[m] = acc;
}

// Components [m, n) of an interior, every tap fused (Fused) or with the
// product and the sum each rounded on its own: a main loop of four vectors,
// then single vectors, then of the fewer than a vector left half a vector
// and the rest one by one (each component takes the same operations however
// its run is cut).
template <class R, StepShape P, bool Fused>
VORL_AVX2_FN inline void avx2_run(R* t, const R* const (&x)[P.ntaps], const typename Vec<R>::V (&cv)[P.ntaps],
                                  const R (&c)[P.ntaps], std::size_t m, std::size_t n) {
    constexpr std::size_t L = Vec<R>::L;
    constexpr auto each = std::make_index_sequence<P.ntaps>{};
    for (; m + 4 * L <= n; m += 4 * L) avx2_block4<R, P, Fused>(t, x, cv, m, each);
    for (; m + L <= n; m += L) avx2_block1<R, P, Fused>(t, x, cv, m, each);
    if (m + L / 2 <= n) avx2_half<R, P, Fused>(t, x, cv, m, each), m += L / 2;
    for (std::size_t k = 1; k < L / 2 && m < n; ++k, ++m) avx2_scalar<R, P, Fused>(t, x, c, m, each);
}

// Interior components [0, n) of a step: those before `fused` with every tap
// fused, the rest with the product and the sum of every tap each rounded on
// its own. Tap k reads the source u at component offset stride * e.offsets[k]
// from the target's.
template <class R, StepShape P>
VORL_AVX2_FN void interior_avx2(R* t, const R* u, std::ptrdiff_t stride, const StepRecord<R>& e, std::size_t fused,
                                std::size_t n) {
    using VT = Vec<R>;
    constexpr std::size_t N = P.ntaps;
    const R* x[N];
    R c[N];
    typename VT::V cv[N];
    for (std::size_t k = 0; k < N; ++k) x[k] = u + stride * e.offsets[k], c[k] = e.coeffs[k], cv[k] = VT::set1(c[k]);
    avx2_run<R, P, true>(t, x, cv, c, 0, fused);
    avx2_run<R, P, false>(t, x, cv, c, fused, n);
}

}  // namespace vorl::lwt::engine_detail
