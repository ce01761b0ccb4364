// Vectorised interiors of the convolution kernels. Each routine computes a run
// of consecutive outputs whose filter windows lie inside their bands, several
// outputs per vector, with exactly the scalar kernels' arithmetic: every output
// is a sum starting at +0.0 to which the terms are added one at a time in the
// same order, each product and each sum rounded on its own (the build never
// contracts them into fused multiply-adds), so results are bit-identical to the
// scalar loops. (The Avx2 body's lanes form of the analysis runs leaves out
// the terms of zero taps where that keeps every bit: zero_taps.hpp; the
// one-lane runs of long lanes, which stream their samples from memory, were
// slower for it.) Complex samples are vectors of their parts, which the real
// coefficients multiply alike.
//
// Three widths: 16-byte vectors (the x86-64 baseline, the portable body) and
// 32-byte vectors in functions compiled for AVX2+FMA (the Avx2 body), chosen
// at run time through `with_body`; the Avx2 body forms the whole 64-byte
// vectors of a run with AVX-512F where the processor has it (wide_runs()),
// the rest with 32-byte ones. Each output is the same sum at every width.
#pragma once

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstring>
#include <utility>

#include "dwt/vectors.hpp"
#include "dwt/zero_taps.hpp"
#include "lib.hpp"
#include "prefetch.hpp"
#include "real.hpp"
#include "simd.hpp"

namespace vorl::dwt::vec {

// P elements of T per vector of B bytes (each element S real parts).
template <class T, std::size_t B>
struct Pack {
    using C = real_t<T>;
    using V = typename VecOf<C, B>::type;
    static constexpr std::size_t L = B / sizeof(C);
    static constexpr std::size_t S = components_v<T>;
    static constexpr std::size_t P = L / S;

    static VORL_VEC_INLINE V load(const T* p) {
        V v;
        std::memcpy(&v, static_cast<const void*>(p), B);
        return v;
    }
    static VORL_VEC_INLINE void store(T* p, V v) { std::memcpy(static_cast<void*>(p), &v, B); }
    // c in every component: one broadcast (a loop of element stores
    // compiles to a chain of inserts).
    template <std::size_t... I>
    static VORL_VEC_INLINE V splat(C c, std::index_sequence<I...>) {
        V v{};
        v[0] = c;
        return __builtin_shufflevector(v, v, (I * 0)...);
    }
    static VORL_VEC_INLINE V splat(C c) { return splat(c, std::make_index_sequence<L>{}); }
    // Elements p[Odd], p[2 + Odd], ..., p[2P - 2 + Odd] of the 2P elements
    // p[0 .. 2P) held in a and b.
    template <std::size_t Odd, std::size_t... I>
    static VORL_VEC_INLINE V pick(V a, V b, std::index_sequence<I...>) {
        return __builtin_shufflevector(a, b, ((I / S) * 2 * S + Odd * S + I % S)...);
    }
    // Splits 2P elements in = e0, o0, e1, o1, ... into e and o.
    static VORL_VEC_INLINE void load_pairs(const T* in, V& e, V& o) {
        const V a = load(in), b = load(in + P);
        e = pick<0>(a, b, std::make_index_sequence<L>{});
        o = pick<1>(a, b, std::make_index_sequence<L>{});
    }
    // The N taps lo and hi, each in every component of vlo[k] and vhi[k].
    template <std::size_t N>
    static VORL_VEC_INLINE void splat_taps(const C* lo, const C* hi, V* vlo, V* vhi) {
        for (std::size_t k = 0; k < N; ++k) {
            vlo[k] = splat(lo[k]);
            vhi[k] = splat(hi[k]);
        }
    }
    // Pairs j .. j + P - 1 of in into evens ev[j ..] and odds od[j ..].
    static VORL_VEC_INLINE void split_pairs(const T* in, std::size_t j, T* ev, T* od) {
        V e, o;
        load_pairs(in + 2 * j, e, o);
        store(ev + j, e);
        store(od + j, o);
    }
    // The same, noting the pairs in `seen` (note_finite).
    static VORL_VEC_INLINE void split_pairs(const T* in, std::size_t j, T* ev, T* od, V& seen) {
        V e, o;
        load_pairs(in + 2 * j, e, o);
        store(ev + j, e);
        store(od + j, o);
        note_finite(seen, e);
        note_finite(seen, o);
    }
    // Adds v - v to `seen`, which starts at +0.0 in every component: it
    // stays +0.0 while every vector noted is finite, and is NaN where one was
    // infinite or NaN.
    static VORL_VEC_INLINE void note_finite(V& seen, V v) { seen = seen + (v - v); }
    // Whether every vector noted in `seen` was finite (a NaN component makes
    // the sum of the components NaN).
    static VORL_VEC_INLINE bool finite(V seen) {
        C sum = 0;
        for (std::size_t l = 0; l < L; ++l) sum = sum + seen[l];
        return sum == 0;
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

// Prefetches Ahead bytes past every cache line of the `Bytes` bytes from p:
// a loop step of 64-byte vectors reads two lines of a lane where one of
// 32-byte vectors reads one.
template <std::size_t Bytes, std::size_t Ahead = RUN_PREFETCH_AHEAD, class T>
VORL_VEC_INLINE void prefetch_ahead_span(const T* p) {
    const char* c = reinterpret_cast<const char*>(p);
    for (std::size_t o = 0; o < Bytes; o += CACHE_LINE) prefetch_ahead<Ahead>(c + o);
}

// A lane's vector run falls short of the lane by less than a filter's width,
// which the whole-lane prefetch rule allows for.
static_assert(PREFETCH_LANE_SLACK >= MAX_FILTER_WIDTH, "the whole-lane prefetch slack covers the widest filter");

// Analysis outputs [i, i + G P) (G vectors) from the split samples of their
// windows: output q reads evens and odds q .. q + N/2 - 1, tap t the even or
// odd number q + t/2 (vlo, vhi: the taps, each in every component), leaving
// out the taps M marks zero (their samples must be finite).
template <std::size_t B, std::size_t N, std::size_t G, TapMask M = ALL_TAPS<N>, class T, class V>
VORL_VEC_INLINE void analysis_step(const V* vlo, const V* vhi, const T* ev, const T* od, std::size_t i, T* s, T* d) {
    using K = Pack<T, B>;
    window_sums<N, G, M, V>(
        [&](std::size_t t) __attribute__((always_inline)) { return std::pair{vlo[N - 1 - t], vhi[N - 1 - t]}; },
        [&](std::size_t t) __attribute__((always_inline)) { return (t % 2 == 0 ? ev : od) + i + t / 2; },
        [&](std::size_t g, V as, V ad) __attribute__((always_inline)) {
            K::store(s + i + g * K::P, as);
            K::store(d + i + g * K::P, ad);
        });
}

// Analysis outputs q = 0 .. count-1 from windows w + 2q of N samples:
//   s[q] = (((+0 + lo[N-1] w[2q]) + lo[N-2] w[2q+1]) + ...) + lo[0] w[2q+N-1]
// and d[q] likewise with hi. Reads w[0 .. 2 count + N - 2), the windows' samples.
// The vector loop splits the samples of a block of outputs into evens and odds
// once, in order, so that each tap's samples for a vector of outputs are one
// unaligned load (tap t of output q reads even or odd number q + t/2), and
// forms two vectors of outputs at a time, each tap's coefficient vectors
// serving both.
template <std::size_t B, std::size_t N, class T, class C>
VORL_VEC_INLINE void analysis_run(const C* lo, const C* hi, const T* w, T* s, T* d, std::size_t count) {
    using K = Pack<T, B>;
    std::size_t q = 0;
    if constexpr (K::P > 1) {
        using V = typename K::V;
        constexpr std::size_t P = K::P, H = N / 2;
        // Outputs per block; a block of nb outputs reads nb + H - 1 evens and
        // as many odds.
        constexpr std::size_t BLOCK = 64 * P, SPLIT_AHEAD = 2;
        RowBuffer<T, BLOCK + H> ev_buffer, od_buffer;
        T* const ev = ev_buffer.get();
        T* const od = od_buffer.get();
        V vlo[N], vhi[N];
        K::template splat_taps<N>(lo, hi, vlo, vhi);
        const bool ahead = prefetches_run(2 * count * sizeof(T));
        const std::size_t vcount = count - count % P;
        for (std::size_t q0 = 0; q0 < vcount; q0 += BLOCK) {
            const std::size_t nb = std::min(BLOCK, vcount - q0), ne = nb + H - 1;
            const T* x = w + 2 * q0;
            // Splits pairs [next, until) (until <= ne) in whole vectors of
            // pairs; the last one ends at pair ne and may overlap the one
            // before (ne >= P). Each step of two vectors of outputs splits
            // the pairs of the step SPLIT_AHEAD steps on, so that the lane is
            // read at the pace it is computed and a split's stores are done
            // well before its pairs are loaded back.
            std::size_t next = 0;
            auto split_to = [&](std::size_t until) __attribute__((always_inline)) {
                while (next < until) {
                    const std::size_t j = std::min(next, ne - P);
                    if (ahead) prefetch_ahead_span<2 * P * sizeof(T)>(x + 2 * j);
                    K::split_pairs(x, j, ev, od);
                    next = j + P;
                }
            };
            split_to(std::min(ne, (2 + 2 * SPLIT_AHEAD) * P + H - 1));
            // Two vectors of outputs at a time.
            std::size_t i = 0;
            for (; i + 2 * P <= nb; i += 2 * P) {
                split_to(std::min(ne, i + (2 + 2 * SPLIT_AHEAD) * P + H - 1));
                // The band lines too: stores reach the cache in order, so a
                // split's stores wait for the band stores before them, and
                // those for their lines.
                if (ahead) {
                    prefetch_ahead_span<2 * P * sizeof(T)>(s + q0 + i);
                    prefetch_ahead_span<2 * P * sizeof(T)>(d + q0 + i);
                }
                analysis_step<B, N, 2>(vlo, vhi, ev, od, i, s + q0, d + q0);
            }
            if (i < nb) {
                split_to(ne);
                analysis_step<B, N, 1>(vlo, vhi, ev, od, i, s + q0, d + q0);
            }
        }
        q = vcount;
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

// The one-lane runs of the AVX2 body (below).
template <std::size_t N, class T, class C>
VORL_AVX2_FN VORL_NOINLINE void analysis_run_avx2(const C* lo, const C* hi, const T* w, T* s, T* d, std::size_t count);
template <std::size_t N, class T, class C>
VORL_AVX512_FN void analysis_run_avx512(const C* lo, const C* hi, const T* w, T* s, T* d, std::size_t count);

// Pairs a lane's interior may split into a buffer of the lanes form below
// (4 KiB of samples per buffer, four buffers).
template <class T>
inline constexpr std::size_t SPLIT_LANE_PAIRS = 4096 / sizeof(T);

// The interiors of `lanes` contiguous lanes: analysis outputs [0, count) of
// lane k, as analysis_run forms them, from the windows at w[k] + w_at + 2q,
// into s[k] + at and d[k] + at; count >= P and count + N/2 - 1 <= the split
// buffers' SPLIT_LANE_PAIRS<T>. Each lane's samples are split while the lane
// before it is formed, so that the split's loads overlap that lane's sums
// and its stores are long done when they are loaded back (split and loaded
// at once, a short run waits on every store before its first sums). Two
// vectors of outputs at a time, then one, the last of them ending at count:
// it forms again the outputs it shares with the vector before, the same
// sums, so a lane's last outputs need no scalar loop. Lanes of up to
// PREFETCH_LANE_BYTES (n samples, bands of m) are prefetched whole
// LANE_PREFETCH_BYTES ahead of their split (prefetch_lanes_ahead), and their
// bands a lane ahead of their sums. Without the taps M marks zero in the
// lanes whose samples are all finite (as the split finds them).
template <std::size_t B, std::size_t N, TapMask M = ALL_TAPS<N>, class T, class C>
VORL_VEC_INLINE void analysis_lanes_run(const C* lo, const C* hi, const T* const* w, std::ptrdiff_t w_at,
                                        T* const* s, T* const* d, std::size_t at, std::size_t lanes,
                                        std::size_t count, std::size_t n, std::size_t m) {
    using K = Pack<T, B>;
    using V = typename K::V;
    constexpr std::size_t P = K::P, H = N / 2, CAP = SPLIT_LANE_PAIRS<T>;
    static_assert(CAP >= P);
    const std::size_t pairs = count + H - 1;
    RowBuffer<T, CAP> buffers[4];
    T* const ev[2] = {buffers[0].get(), buffers[1].get()};
    T* const od[2] = {buffers[2].get(), buffers[3].get()};
    V vlo[N], vhi[N];
    K::template splat_taps<N>(lo, hi, vlo, vhi);
    constexpr bool sparse = M != ALL_TAPS<N>;
    bool lane_finite[2] = {true, true};
    auto split = [&](std::size_t k) __attribute__((always_inline)) {
        const T* x = w[k] + w_at;
        V seen = K::splat(C(0));
        for (std::size_t next = 0; next < pairs;) {
            const std::size_t j = std::min(next, pairs - P);
            if constexpr (sparse) K::split_pairs(x, j, ev[k % 2], od[k % 2], seen);
            else K::split_pairs(x, j, ev[k % 2], od[k % 2]);
            next = j + P;
        }
        if constexpr (sparse) lane_finite[k % 2] = K::finite(seen);
    };
    const bool whole_bands = prefetches_lane(m, sizeof(T));
    split(0);
    for (std::size_t k = 0; k < lanes; ++k) {
        prefetch_whole_lanes_ahead<2>(k, lanes, n, w);
        if (k + 1 < lanes) {
            if (whole_bands) {
                prefetch_lines<1, 3>(s[k + 1], m);
                prefetch_lines<1, 3>(d[k + 1], m);
            }
            split(k + 1);
        }
        const T* e = ev[k % 2];
        const T* o = od[k % 2];
        T* sk = s[k] + at;
        T* dk = d[k] + at;
        if constexpr (sparse)
            if (!lane_finite[k % 2]) {
                // A zero tap's product with a sample that is not finite is
                // not zero: the lane takes every tap, in its one-lane run,
                // whose sums these are.
                if constexpr (B == 64) analysis_run_avx512<N>(lo, hi, w[k] + w_at, sk, dk, count);
                else analysis_run_avx2<N>(lo, hi, w[k] + w_at, sk, dk, count);
                continue;
            }
        std::size_t i = 0;
        for (; i + 2 * P <= count; i += 2 * P) analysis_step<B, N, 2, M>(vlo, vhi, e, o, i, sk, dk);
        while (i < count) {
            const std::size_t j = std::min(i, count - P);
            analysis_step<B, N, 1, M>(vlo, vhi, e, o, j, sk, dk);
            i = j + P;
        }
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
        K::template splat_taps<N>(lo, hi, vlo, vhi);
        // The run reads both bands front to back, count samples of each, and
        // prefetches them itself when together they hold more than
        // PREFETCH_LANE_BYTES, even if each band is short enough to have been
        // prefetched whole a lane before. Judged by one band alone, the
        // bands of 4096-sample float32 lanes had only that whole-lane
        // prefetch, and their passes on all cores ran 10-15% slower.
        const bool ahead = prefetches_run(2 * count * sizeof(T));
        // Two vectors of output pairs at a time, each tap's coefficient
        // vectors serving both. The sums are named, not an array over the
        // vectors of a step: the compiler kept such an array in memory, which
        // took 1.5 times as long.
        for (; q + 2 * K::P <= count; q += 2 * K::P) {
            if (ahead) {
                prefetch_ahead_span<2 * K::P * sizeof(T), BANDS_PREFETCH_AHEAD>(s + q);
                prefetch_ahead_span<2 * K::P * sizeof(T), BANDS_PREFETCH_AHEAD>(d + q);
            }
            typename K::V e0 = K::splat(C(0)), o0 = e0, e1 = e0, o1 = e0;
            if constexpr (Accumulate) {
                K::load_pairs(x + 2 * q, e0, o0);
                K::load_pairs(x + 2 * (q + K::P), e1, o1);
            }
#pragma GCC unroll 11
            for (std::size_t r = 0; r < H; ++r) {
                typename K::V vs0 = K::load(s + q + r), vd0 = K::load(d + q + r);
                typename K::V vs1 = K::load(s + q + K::P + r), vd1 = K::load(d + q + K::P + r);
                typename K::V le = vlo[N - 2 - 2 * r], he = vhi[N - 2 - 2 * r];
                typename K::V lo_ = vlo[N - 1 - 2 * r], ho = vhi[N - 1 - 2 * r];
                in_register(vs0, vd0, vs1, vd1, le, he, lo_, ho);
                e0 = e0 + (le * vs0 + he * vd0);
                o0 = o0 + (lo_ * vs0 + ho * vd0);
                e1 = e1 + (le * vs1 + he * vd1);
                o1 = o1 + (lo_ * vs1 + ho * vd1);
            }
            K::store_pairs(x + 2 * q, e0, o0);
            K::store_pairs(x + 2 * (q + K::P), e1, o1);
        }
        auto one = [&](std::size_t at) __attribute__((always_inline)) {
            typename K::V e = K::splat(C(0)), o = e;
            if constexpr (Accumulate) K::load_pairs(x + 2 * at, e, o);
#pragma GCC unroll 11
            for (std::size_t r = 0; r < H; ++r) {
                const typename K::V vs = K::load(s + at + r), vd = K::load(d + at + r);
                e = e + (vlo[N - 2 - 2 * r] * vs + vhi[N - 2 - 2 * r] * vd);
                o = o + (vlo[N - 1 - 2 * r] * vs + vhi[N - 1 - 2 * r] * vd);
            }
            K::store_pairs(x + 2 * at, e, o);
        };
        if (q + K::P <= count) {
            one(q);
            q += K::P;
        }
        // Sums that start from +0.0 end on the vector of the last K::P pairs,
        // which overlaps the one before: the pairs both form get the same
        // sums twice, and none is left to the scalar loop.
        if constexpr (!Accumulate)
            if (q < count && count >= K::P) {
                one(count - K::P);
                q = count;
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

// The runs at each width: 32-byte vectors in functions compiled for
// AVX2+FMA, the same with 64-byte vectors for the run's whole ones of those
// (for all of a synthesis run whose sums start from +0.0, which ends on an
// overlapping vector) in functions compiled for AVX-512F (the Avx2 body's
// where wide_runs()), and 16-byte vectors in baseline ones; the 64-byte runs
// leave what falls short of a 64-byte vector to the 32-byte ones. The Avx2
// body's lanes form is compiled for the zero taps M of the pairs it runs
// with.
template <std::size_t N, class T, class C>
VORL_AVX2_FN VORL_NOINLINE void analysis_run_avx2(const C* lo, const C* hi, const T* w, T* s, T* d, std::size_t count) {
    analysis_run<32, N>(lo, hi, w, s, d, count);
}
template <std::size_t N, class T, class C>
VORL_AVX512_FN void analysis_run_avx512(const C* lo, const C* hi, const T* w, T* s, T* d, std::size_t count) {
    const std::size_t wide = count - count % Pack<T, 64>::P;
    if (wide > 0) analysis_run<64, N>(lo, hi, w, s, d, wide);
    if (wide < count) analysis_run_avx2<N>(lo, hi, w + 2 * wide, s + wide, d + wide, count - wide);
}
template <std::size_t N, class T, class C>
void analysis_run_base(const C* lo, const C* hi, const T* w, T* s, T* d, std::size_t count) {
    analysis_run<16, N>(lo, hi, w, s, d, count);
}
template <std::size_t N, TapMask M = ALL_TAPS<N>, class T, class C>
VORL_AVX2_FN VORL_NOINLINE void analysis_lanes_avx2(const C* lo, const C* hi, const T* const* w, std::ptrdiff_t w_at,
                                      T* const* s, T* const* d, std::size_t at, std::size_t lanes, std::size_t count,
                                      std::size_t n, std::size_t m) {
    analysis_lanes_run<32, N, M>(lo, hi, w, w_at, s, d, at, lanes, count, n, m);
}
template <std::size_t N, TapMask M = ALL_TAPS<N>, class T, class C>
VORL_AVX512_FN void analysis_lanes_avx512(const C* lo, const C* hi, const T* const* w, std::ptrdiff_t w_at,
                                          T* const* s, T* const* d, std::size_t at, std::size_t lanes,
                                          std::size_t count, std::size_t n, std::size_t m) {
    if (count >= Pack<T, 64>::P) analysis_lanes_run<64, N, M>(lo, hi, w, w_at, s, d, at, lanes, count, n, m);
    else analysis_lanes_avx2<N, M>(lo, hi, w, w_at, s, d, at, lanes, count, n, m);
}
template <std::size_t N, class T, class C>
void analysis_lanes_base(const C* lo, const C* hi, const T* const* w, std::ptrdiff_t w_at, T* const* s,
                         T* const* d, std::size_t at, std::size_t lanes, std::size_t count, std::size_t n,
                         std::size_t m) {
    analysis_lanes_run<16, N>(lo, hi, w, w_at, s, d, at, lanes, count, n, m);
}
template <std::size_t N, bool Accumulate = false, class T, class C>
VORL_AVX2_FN VORL_NOINLINE void synthesis_pairs_avx2(const C* lo, const C* hi, const T* s, const T* d, T* x, std::size_t count) {
    synthesis_pairs<32, N, Accumulate>(lo, hi, s, d, x, count);
}
template <std::size_t N, bool Accumulate = false, class T, class C>
VORL_AVX512_FN void synthesis_pairs_avx512(const C* lo, const C* hi, const T* s, const T* d, T* x,
                                           std::size_t count) {
    constexpr std::size_t P = Pack<T, 64>::P;
    if constexpr (Accumulate) {
        const std::size_t wide = count - count % P;
        if (wide > 0) synthesis_pairs<64, N, true>(lo, hi, s, d, x, wide);
        if (wide < count) synthesis_pairs_avx2<N, true>(lo, hi, s + wide, d + wide, x + 2 * wide, count - wide);
    } else if (count >= P) {
        synthesis_pairs<64, N, false>(lo, hi, s, d, x, count);
    } else {
        synthesis_pairs_avx2<N, false>(lo, hi, s, d, x, count);
    }
}
template <std::size_t N, bool Accumulate = false, class T, class C>
void synthesis_pairs_base(const C* lo, const C* hi, const T* s, const T* d, T* x, std::size_t count) {
    synthesis_pairs<16, N, Accumulate>(lo, hi, s, d, x, count);
}

// The runs of body B (the Avx2 body's wide where the processor has them);
// the Avx2 body's lanes form for the zero taps of lo and hi where a
// wavelet's filter pair has them.
template <Body B, std::size_t N, class T, class C>
inline void analysis_body(const C* lo, const C* hi, const T* w, T* s, T* d, std::size_t count) {
    if constexpr (B == Body::Avx2) {
        if (wide_runs()) analysis_run_avx512<N>(lo, hi, w, s, d, count);
        else analysis_run_avx2<N>(lo, hi, w, s, d, count);
    } else {
        analysis_run_base<N>(lo, hi, w, s, d, count);
    }
}
// The lanes form of the analysis runs in body B: count >= the outputs of a
// vector of the body's (32 bytes for Avx2, 16 for Portable).
template <Body B, std::size_t N, class T, class C>
inline void analysis_lanes_body(const C* lo, const C* hi, const T* const* w, std::ptrdiff_t w_at, T* const* s,
                                T* const* d, std::size_t at, std::size_t lanes, std::size_t count, std::size_t n,
                                std::size_t m) {
    if constexpr (B == Body::Avx2) {
        with_tap_mask<N>(lo, hi, [&]<TapMask M>() {
            if (wide_runs()) analysis_lanes_avx512<N, M>(lo, hi, w, w_at, s, d, at, lanes, count, n, m);
            else analysis_lanes_avx2<N, M>(lo, hi, w, w_at, s, d, at, lanes, count, n, m);
        });
    } else {
        analysis_lanes_base<N>(lo, hi, w, w_at, s, d, at, lanes, count, n, m);
    }
}
template <Body B, std::size_t N, bool Accumulate = false, class T, class C>
inline void synthesis_body(const C* lo, const C* hi, const T* s, const T* d, T* x, std::size_t count) {
    if constexpr (B == Body::Avx2) {
        if (wide_runs()) synthesis_pairs_avx512<N, Accumulate>(lo, hi, s, d, x, count);
        else synthesis_pairs_avx2<N, Accumulate>(lo, hi, s, d, x, count);
    } else {
        synthesis_pairs_base<N, Accumulate>(lo, hi, s, d, x, count);
    }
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
