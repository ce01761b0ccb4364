// Vectorised interiors of the convolution kernels. Each routine computes a run
// of consecutive outputs whose filter windows lie inside their bands, several
// outputs per vector, with exactly the scalar kernels' arithmetic: every output
// is a sum starting at +0.0 to which the terms are added one at a time in the
// same order, each product and each sum rounded on its own (the build never
// contracts them into fused multiply-adds), so results are bit-identical to the
// scalar loops. Complex samples are vectors of their parts, which the real
// coefficients multiply alike.
//
// Two widths: 16-byte vectors (the x86-64 baseline, the portable body) and
// 32-byte vectors in functions compiled for AVX2+FMA (the Avx2 body), chosen
// at run time through `with_body`.
#pragma once

#include <complex>
#include <cstddef>
#include <cstring>
#include <utility>

#include "prefetch.hpp"
#include "real.hpp"
#include "simd.hpp"

namespace vorl::dwt::vec {

template <class C, std::size_t B>
struct VecOf;
template <>
struct VecOf<float, 16> { typedef float type __attribute__((vector_size(16))); };
template <>
struct VecOf<double, 16> { typedef double type __attribute__((vector_size(16))); };
template <>
struct VecOf<float, 32> { typedef float type __attribute__((vector_size(32))); };
template <>
struct VecOf<double, 32> { typedef double type __attribute__((vector_size(32))); };

#define VORL_VEC_INLINE inline __attribute__((always_inline))

// P elements of T per vector of B bytes (each element S real parts).
template <class T, std::size_t B>
struct Pack {
    using C = real_t<T>;
    using V = typename VecOf<C, B>::type;
    static constexpr std::size_t L = B / sizeof(C);
    static constexpr std::size_t S = sizeof(T) / sizeof(C);
    static constexpr std::size_t P = L / S;

    static VORL_VEC_INLINE V load(const T* p) {
        V v;
        std::memcpy(&v, static_cast<const void*>(p), B);
        return v;
    }
    static VORL_VEC_INLINE void store(T* p, V v) { std::memcpy(static_cast<void*>(p), &v, B); }
    static VORL_VEC_INLINE V splat(C c) {
        V v;
        for (std::size_t l = 0; l < L; ++l) v[l] = c;
        return v;
    }
    // Elements p[Odd], p[2 + Odd], ..., p[2P - 2 + Odd] of the 2P elements
    // p[0 .. 2P) held in a and b.
    template <std::size_t Odd, std::size_t... I>
    static VORL_VEC_INLINE V pick(V a, V b, std::index_sequence<I...>) {
        return __builtin_shufflevector(a, b, ((I / S) * 2 * S + Odd * S + I % S)...);
    }
    static VORL_VEC_INLINE V load_even(const T* p) {
        return pick<0>(load(p), load(p + P), std::make_index_sequence<L>{});
    }
    // With 32-byte vectors of four or more elements the evens of p[0 .. 2P)
    // are also picked half by half, a single in-lane shuffle: each 16-byte
    // half h of the result takes the evens of half h of a, then those of
    // half h of b. Element e of the result is then even number slot_even(e)
    // of p[0 .. 2P); `in_order` puts them back in order.
    static constexpr bool by_halves = B == 32 && P >= 4;
    static constexpr std::size_t slot_even(std::size_t e) {
        const std::size_t half = e / (P / 2), part = e % (P / 2) / (P / 4), i = e % (P / 4);
        return part * (P / 2) + half * (P / 4) + i;
    }
    template <std::size_t... I>
    static VORL_VEC_INLINE V pick_halves(V a, V b, std::index_sequence<I...>) {
        // Component I: even slot_even(I / S) of p, element 2 slot_even(I / S).
        return __builtin_shufflevector(a, b, (2 * slot_even(I / S) * S + I % S)...);
    }
    static VORL_VEC_INLINE V load_even_halves(const T* p) {
        return pick_halves(load(p), load(p + P), std::make_index_sequence<L>{});
    }
    static constexpr std::size_t slot_of(std::size_t o) {
        std::size_t e = 0;
        while (slot_even(e) != o) ++e;
        return e;
    }
    template <std::size_t... I>
    static VORL_VEC_INLINE V in_order(V v, std::index_sequence<I...>) {
        return __builtin_shufflevector(v, v, (slot_of(I / S) * S + I % S)...);
    }
    // Splits 2P elements in = e0, o0, e1, o1, ... into e and o.
    static VORL_VEC_INLINE void load_pairs(const T* in, V& e, V& o) {
        const V a = load(in), b = load(in + P);
        e = pick<0>(a, b, std::make_index_sequence<L>{});
        o = pick<1>(a, b, std::make_index_sequence<L>{});
    }
    // Part Half (0: the first P, 1: the last P) of the interleaving
    // e0, o0, e1, o1, ... of e and o.
    template <std::size_t Half, std::size_t... I>
    static VORL_VEC_INLINE V weave(V e, V o, std::index_sequence<I...>) {
        return __builtin_shufflevector(
            e, o, (((Half * L + I) / S) % 2 * L + (Half * L + I) / (2 * S) * S + I % S)...);
    }
    // Interleaves elements: out = e0, o0, e1, o1, ... (2P elements).
    static VORL_VEC_INLINE void store_pairs(T* out, V e, V o) {
        store(out, weave<0>(e, o, std::make_index_sequence<L>{}));
        store(out + P, weave<1>(e, o, std::make_index_sequence<L>{}));
    }
};

// Analysis outputs q = 0 .. count-1 from windows w + 2q of N samples:
//   s[q] = (((+0 + lo[N-1] w[2q]) + lo[N-2] w[2q+1]) + ...) + lo[0] w[2q+N-1]
// and d[q] likewise with hi. Reads w[0 .. 2 count + N - 2), the windows' samples;
// the vector loop reads one sample past a vector's windows, never past the
// last window.
template <std::size_t B, std::size_t N, class T, class C>
VORL_VEC_INLINE void analysis_run(const C* lo, const C* hi, const T* w, T* s, T* d, std::size_t count) {
    using K = Pack<T, B>;
    std::size_t q = 0;
    if constexpr (K::P > 1) {
        typename K::V vlo[N], vhi[N];
        for (std::size_t k = 0; k < N; ++k) {
            vlo[k] = K::splat(lo[k]);
            vhi[k] = K::splat(hi[k]);
        }
        const bool ahead = prefetches_run(2 * count * sizeof(T));
        for (; q + K::P < count; q += K::P) {
            // One cache line of samples per vector of outputs.
            if (ahead) prefetch_ahead(w + 2 * q);
            typename K::V as = K::splat(C(0)), ad = as;
#pragma GCC unroll 22
            for (std::size_t t = 0; t < N; ++t) {
                typename K::V x;
                if constexpr (K::by_halves) x = K::load_even_halves(w + 2 * q + t);
                else x = K::load_even(w + 2 * q + t);
                as = as + vlo[N - 1 - t] * x;
                ad = ad + vhi[N - 1 - t] * x;
            }
            if constexpr (K::by_halves) {
                as = K::in_order(as, std::make_index_sequence<K::L>{});
                ad = K::in_order(ad, std::make_index_sequence<K::L>{});
            }
            K::store(s + q, as);
            K::store(d + q, ad);
        }
    }
    for (; q < count; ++q) {
        const T* x = w + 2 * q;
        T as{}, ad{};
        for (std::size_t t = 0; t < N; ++t) {
            as = as + x[t] * lo[N - 1 - t];
            ad = ad + x[t] * hi[N - 1 - t];
        }
        s[q] = as;
        d[q] = ad;
    }
}

// Synthesis output pairs q = 0 .. count-1 from H band samples at s + q, d + q:
//   x[2q]   = ((+0 + (lo[N-2] s[q] + hi[N-2] d[q])) + (lo[N-4] s[q+1] + hi[N-4] d[q+1])) + ...
//   x[2q+1] = the same with the taps N-1, N-3, ...
// With Accumulate the sums start from the values x already holds instead of
// +0.0 (the transpose of analysis gathers its interior taps this way).
template <std::size_t B, std::size_t N, bool Accumulate = false, class T, class C>
VORL_VEC_INLINE void synthesis_pairs(const C* lo, const C* hi, const T* s, const T* d, T* x, std::size_t count) {
    constexpr std::size_t H = N / 2;
    using K = Pack<T, B>;
    std::size_t q = 0;
    if constexpr (K::P > 1) {
        typename K::V vlo[N], vhi[N];
        for (std::size_t k = 0; k < N; ++k) {
            vlo[k] = K::splat(lo[k]);
            vhi[k] = K::splat(hi[k]);
        }
        const bool ahead = prefetches_run(count * sizeof(T));
        for (; q + K::P <= count; q += K::P) {
            if (ahead) {
                prefetch_ahead(s + q);
                prefetch_ahead(d + q);
            }
            typename K::V e = K::splat(C(0)), o = e;
            if constexpr (Accumulate) K::load_pairs(x + 2 * q, e, o);
#pragma GCC unroll 11
            for (std::size_t r = 0; r < H; ++r) {
                const typename K::V vs = K::load(s + q + r), vd = K::load(d + q + r);
                e = e + (vlo[N - 2 - 2 * r] * vs + vhi[N - 2 - 2 * r] * vd);
                o = o + (vlo[N - 1 - 2 * r] * vs + vhi[N - 1 - 2 * r] * vd);
            }
            K::store_pairs(x + 2 * q, e, o);
        }
    }
    for (; q < count; ++q) {
        T e{}, o{};
        if constexpr (Accumulate) {
            e = x[2 * q];
            o = x[2 * q + 1];
        }
        for (std::size_t r = 0; r < H; ++r) {
            e = e + (s[q + r] * lo[N - 2 - 2 * r] + d[q + r] * hi[N - 2 - 2 * r]);
            o = o + (s[q + r] * lo[N - 1 - 2 * r] + d[q + r] * hi[N - 1 - 2 * r]);
        }
        x[2 * q] = e;
        x[2 * q + 1] = o;
    }
}

// The two bodies of a run: 32-byte vectors in functions compiled for AVX2+FMA,
// 16-byte vectors in baseline ones.
template <std::size_t N, class T, class C>
VORL_AVX2_FN void analysis_run_avx2(const C* lo, const C* hi, const T* w, T* s, T* d, std::size_t count) {
    analysis_run<32, N>(lo, hi, w, s, d, count);
}
template <std::size_t N, class T, class C>
void analysis_run_base(const C* lo, const C* hi, const T* w, T* s, T* d, std::size_t count) {
    analysis_run<16, N>(lo, hi, w, s, d, count);
}
template <std::size_t N, bool Accumulate = false, class T, class C>
VORL_AVX2_FN void synthesis_pairs_avx2(const C* lo, const C* hi, const T* s, const T* d, T* x, std::size_t count) {
    synthesis_pairs<32, N, Accumulate>(lo, hi, s, d, x, count);
}
template <std::size_t N, bool Accumulate = false, class T, class C>
void synthesis_pairs_base(const C* lo, const C* hi, const T* s, const T* d, T* x, std::size_t count) {
    synthesis_pairs<16, N, Accumulate>(lo, hi, s, d, x, count);
}

// The runs of body B.
template <Body B, std::size_t N, class T, class C>
inline void analysis_body(const C* lo, const C* hi, const T* w, T* s, T* d, std::size_t count) {
    if constexpr (B == Body::Avx2) analysis_run_avx2<N>(lo, hi, w, s, d, count);
    else analysis_run_base<N>(lo, hi, w, s, d, count);
}
template <Body B, std::size_t N, bool Accumulate = false, class T, class C>
inline void synthesis_body(const C* lo, const C* hi, const T* s, const T* d, T* x, std::size_t count) {
    if constexpr (B == Body::Avx2) synthesis_pairs_avx2<N, Accumulate>(lo, hi, s, d, x, count);
    else synthesis_pairs_base<N, Accumulate>(lo, hi, s, d, x, count);
}

// The runs of the process's body.
template <std::size_t N, class T, class C>
inline void analysis(const C* lo, const C* hi, const T* w, T* s, T* d, std::size_t count) {
    with_body([&]<Body B>() { analysis_body<B, N>(lo, hi, w, s, d, count); });
}
template <std::size_t N, bool Accumulate = false, class T, class C>
inline void synthesis(const C* lo, const C* hi, const T* s, const T* d, T* x, std::size_t count) {
    with_body([&]<Body B>() { synthesis_body<B, N, Accumulate>(lo, hi, s, d, x, count); });
}

}  // namespace vorl::dwt::vec
