// Splitting a contiguous lane into its even and odd samples and merging them
// back, with AVX2 shuffles: pure moves of whole elements (4, 8 or 16 bytes),
// so the results are the scalar loops' bits.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "prefetch.hpp"
#include "real.hpp"
#include "simd.hpp"

namespace vorl::lanes_detail {

// 32 bytes of evens and 32 bytes of odds from 64 bytes of samples of B bytes.
template <std::size_t B>
VORL_AVX2_FN inline void split32(const unsigned char* src, unsigned char* e, unsigned char* o) {
    const __m256d a = _mm256_loadu_pd(reinterpret_cast<const double*>(src));
    const __m256d b = _mm256_loadu_pd(reinterpret_cast<const double*>(src + 32));
    __m256d ev, od;
    if constexpr (B == 4) {
        const __m256 af = _mm256_castpd_ps(a), bf = _mm256_castpd_ps(b);
        ev = _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(af, bf, _MM_SHUFFLE(2, 0, 2, 0))), 0xD8);
        od = _mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(af, bf, _MM_SHUFFLE(3, 1, 3, 1))), 0xD8);
    } else if constexpr (B == 8) {
        ev = _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xD8);
        od = _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xD8);
    } else {
        ev = _mm256_permute2f128_pd(a, b, 0x20);
        od = _mm256_permute2f128_pd(a, b, 0x31);
    }
    _mm256_storeu_pd(reinterpret_cast<double*>(e), ev);
    _mm256_storeu_pd(reinterpret_cast<double*>(o), od);
}

// The inverse of split32; with Stream, dst starts a cache line and is written
// with streaming stores.
template <std::size_t B, bool Stream>
VORL_AVX2_FN inline void merge32(const unsigned char* e, const unsigned char* o, unsigned char* dst) {
    const __m256d ev = _mm256_loadu_pd(reinterpret_cast<const double*>(e));
    const __m256d od = _mm256_loadu_pd(reinterpret_cast<const double*>(o));
    __m256d lo, hi;
    if constexpr (B == 4) {
        const __m256 ef = _mm256_castpd_ps(ev), of = _mm256_castpd_ps(od);
        lo = _mm256_castps_pd(_mm256_unpacklo_ps(ef, of));
        hi = _mm256_castps_pd(_mm256_unpackhi_ps(ef, of));
    } else if constexpr (B == 8) {
        lo = _mm256_unpacklo_pd(ev, od);
        hi = _mm256_unpackhi_pd(ev, od);
    } else {
        lo = ev;
        hi = od;
    }
    auto* d = reinterpret_cast<double*>(dst);
    if constexpr (Stream) {
        _mm256_stream_pd(d, _mm256_permute2f128_pd(lo, hi, 0x20));
        _mm256_stream_pd(d + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
    } else {
        _mm256_storeu_pd(d, _mm256_permute2f128_pd(lo, hi, 0x20));
        _mm256_storeu_pd(d + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
    }
}

// The first `pairs` even/odd pairs of p, in blocks of 32 bytes per band; returns
// how many pairs it moved (the caller moves the rest).
template <std::size_t B>
VORL_AVX2_FN std::size_t split_avx2(const void* p, void* evens, void* odds, std::size_t pairs) {
    constexpr std::size_t PER = 32 / B;
    auto* s = static_cast<const unsigned char*>(p);
    auto* e = static_cast<unsigned char*>(evens);
    auto* o = static_cast<unsigned char*>(odds);
    std::size_t i = 0;
    const bool ahead = prefetches_run(2 * B * pairs);
    for (; i + PER <= pairs; i += PER) {
        if (ahead) prefetch_ahead(s + 2 * B * i);  // one cache line of samples per step
        split32<B>(s + 2 * B * i, e + B * i, o + B * i);
    }
    return i;
}

template <std::size_t B, bool Stream>
VORL_AVX2_FN std::size_t merge_avx2(const void* evens, const void* odds, void* p, std::size_t pairs) {
    constexpr std::size_t PER = 32 / B;
    auto* d = static_cast<unsigned char*>(p);
    auto* e = static_cast<const unsigned char*>(evens);
    auto* o = static_cast<const unsigned char*>(odds);
    std::size_t i = 0;
    for (; i + PER <= pairs; i += PER) merge32<B, Stream>(e + B * i, o + B * i, d + 2 * B * i);
    return i;
}

// Copies the whole 64-byte pieces of [s, s + bytes) to d, front to back;
// returns how many bytes it copied.
VORL_AVX2_FN inline std::size_t copy_avx2(const unsigned char* s, unsigned char* d, std::size_t bytes) {
    std::size_t at = 0;
    const bool ahead = prefetches_run(bytes);
    for (; at + 64 <= bytes; at += 64) {
        if (ahead) prefetch_ahead(s + at);
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + at + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at + 32), b);
    }
    return at;
}

// d[m] = s[m] * k for the components of the whole 64-byte pieces of the
// `count` components at s, front to back; returns how many it moved.
template <class R>
VORL_AVX2_FN std::size_t scale_copy_avx2(const R* s, R* d, std::size_t count, R k) {
    typedef R V __attribute__((vector_size(32)));
    constexpr std::size_t PER = sizeof(V) / sizeof(R);  // components per vector
    const bool ahead = prefetches_run(count * sizeof(R));
    std::size_t m = 0;
    for (; m + 2 * PER <= count; m += 2 * PER) {
        if (ahead) prefetch_ahead(s + m);
        V a, b;
        std::memcpy(&a, s + m, sizeof(V));
        std::memcpy(&b, s + m + PER, sizeof(V));
        a = a * k;
        b = b * k;
        std::memcpy(d + m, &a, sizeof(V));
        std::memcpy(d + m + PER, &b, sizeof(V));
    }
    return m;
}

inline std::size_t copy_base(const unsigned char* s, unsigned char* d, std::size_t bytes) {
    std::size_t at = 0;
    for (; at + 64 <= bytes; at += 64) {
        __m128i v[4];
        for (std::size_t q = 0; q < 4; ++q) v[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at + 16 * q));
        for (std::size_t q = 0; q < 4; ++q) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at + 16 * q), v[q]);
    }
    return at;
}

// Transposes a square tile of 32-byte rows of B-byte elements (32/B rows) in
// registers: afterwards row r holds element r of every row before.
template <std::size_t B>
VORL_AVX2_FN inline void transpose32(__m256d* r) {
    if constexpr (B == 4) {
        __m256 t[8], u[8];
        for (int q = 0; q < 8; q += 2) {
            t[q] = _mm256_unpacklo_ps(_mm256_castpd_ps(r[q]), _mm256_castpd_ps(r[q + 1]));
            t[q + 1] = _mm256_unpackhi_ps(_mm256_castpd_ps(r[q]), _mm256_castpd_ps(r[q + 1]));
        }
        for (int q = 0; q < 8; q += 4) {
            u[q] = _mm256_shuffle_ps(t[q], t[q + 2], _MM_SHUFFLE(1, 0, 1, 0));
            u[q + 1] = _mm256_shuffle_ps(t[q], t[q + 2], _MM_SHUFFLE(3, 2, 3, 2));
            u[q + 2] = _mm256_shuffle_ps(t[q + 1], t[q + 3], _MM_SHUFFLE(1, 0, 1, 0));
            u[q + 3] = _mm256_shuffle_ps(t[q + 1], t[q + 3], _MM_SHUFFLE(3, 2, 3, 2));
        }
        for (int q = 0; q < 4; ++q) {
            r[q] = _mm256_castps_pd(_mm256_permute2f128_ps(u[q], u[q + 4], 0x20));
            r[q + 4] = _mm256_castps_pd(_mm256_permute2f128_ps(u[q], u[q + 4], 0x31));
        }
    } else if constexpr (B == 8) {
        const __m256d t0 = _mm256_unpacklo_pd(r[0], r[1]), t1 = _mm256_unpackhi_pd(r[0], r[1]);
        const __m256d t2 = _mm256_unpacklo_pd(r[2], r[3]), t3 = _mm256_unpackhi_pd(r[2], r[3]);
        r[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
        r[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
        r[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
        r[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
    } else {
        const __m256d t0 = r[0], t1 = r[1];
        r[0] = _mm256_permute2f128_pd(t0, t1, 0x20);
        r[1] = _mm256_permute2f128_pd(t0, t1, 0x31);
    }
}

// Between lanes and rows of B-byte elements: rows[i * width + q] is element
// i of lane q, for q < width and i < count. `to_rows` moves the lanes into
// the rows, otherwise the rows into the lanes. Whole tiles of 32/B lanes by
// 32/B elements go through transpose32, the rest element by element.
template <std::size_t B, bool to_rows>
VORL_AVX2_FN void transpose_lanes_avx2(std::conditional_t<to_rows, const unsigned char*, unsigned char*> const* lanes,
                                       std::size_t width, std::size_t count,
                                       std::conditional_t<to_rows, unsigned char*, const unsigned char*> rows) {
    constexpr std::size_t K = 32 / B;
    const std::size_t pitch = width * B;
    const std::size_t tiled = count - count % K;
    std::size_t q = 0;
    for (; q + K <= width; q += K) {
        // The next tile column's lanes, read next, are short streams the
        // hardware prefetchers pick up too late. (Lanes to write are left to
        // the caller, which can prefetch them well before.)
        if constexpr (to_rows)
            for (std::size_t t = q + K; t < std::min(width, q + 2 * K); ++t)
                for (std::size_t at = 0; at < count * B; at += 64) __builtin_prefetch(lanes[t] + at, 0, 3);
        for (std::size_t i = 0; i < tiled; i += K) {
            __m256d r[K];
            const auto at = rows + i * pitch + q * B;
            if constexpr (to_rows) {
                for (std::size_t t = 0; t < K; ++t)
                    r[t] = _mm256_loadu_pd(reinterpret_cast<const double*>(lanes[q + t] + i * B));
                transpose32<B>(r);
                for (std::size_t t = 0; t < K; ++t) _mm256_storeu_pd(reinterpret_cast<double*>(at + t * pitch), r[t]);
            } else {
                for (std::size_t t = 0; t < K; ++t)
                    r[t] = _mm256_loadu_pd(reinterpret_cast<const double*>(at + t * pitch));
                transpose32<B>(r);
                for (std::size_t t = 0; t < K; ++t)
                    _mm256_storeu_pd(reinterpret_cast<double*>(lanes[q + t] + i * B), r[t]);
            }
        }
    }
    auto move = [&](std::size_t l, std::size_t i) {
        if constexpr (to_rows) std::memcpy(rows + i * pitch + l * B, lanes[l] + i * B, B);
        else std::memcpy(lanes[l] + i * B, rows + i * pitch + l * B, B);
    };
    for (std::size_t l = 0; l < q; ++l)
        for (std::size_t i = tiled; i < count; ++i) move(l, i);
    for (; q < width; ++q)
        for (std::size_t i = 0; i < count; ++i) move(q, i);
}

}  // namespace vorl::lanes_detail

namespace vorl {

// dst[0, n) = src[0, n), front to back (dst may lie before src, or be src).
// Lanes are copied with this rather than memcpy: the C library copies runs of
// one to two KiB whose ends lie equally far into their pages (as lanes of
// arrays allocated alike do) back to front, which from memory runs at well
// under half the speed here.
template <class T>
void copy_run(const T* src, std::size_t n, T* dst) {
    const std::size_t bytes = n * sizeof(T);
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    auto* d = reinterpret_cast<unsigned char*>(dst);
    const std::size_t at =
        process_body() == Body::Avx2 ? lanes_detail::copy_avx2(s, d, bytes) : lanes_detail::copy_base(s, d, bytes);
    std::memmove(d + at, s + at, bytes - at);
}

// The element x with each of its components times k (a complex element's
// two parts each multiplied on their own).
template <class T>
inline T times(const T& x, real_t<T> k) {
    if constexpr (std::is_same_v<T, real_t<T>>) return x * k;
    else return T(x.real() * k, x.imag() * k);
}

// dst[m] = times(src[m], k) for m < n, front to back (dst may be src),
// inlined in the caller's instruction set: the rows of a chunk are short
// enough that a call per row would cost more than its products.
template <class T>
inline __attribute__((always_inline)) void scale_row(const T* src, std::size_t n, real_t<T> k, T* dst) {
    using R = real_t<T>;
    constexpr std::size_t C = sizeof(T) / sizeof(R);
    const auto* s = reinterpret_cast<const R*>(src);
    auto* d = reinterpret_cast<R*>(dst);
    for (std::size_t m = 0; m < C * n; ++m) d[m] = s[m] * k;
}

// The same for runs of any length: whole vectors in the process's body, the
// rest as scale_row.
template <class T>
void scale_run(const T* src, std::size_t n, real_t<T> k, T* dst) {
    using R = real_t<T>;
    constexpr std::size_t C = sizeof(T) / sizeof(R);
    const auto* s = reinterpret_cast<const R*>(src);
    auto* d = reinterpret_cast<R*>(dst);
    std::size_t m = 0;
    if constexpr (std::is_same_v<R, float> || std::is_same_v<R, double>)
        if (process_body() == Body::Avx2) m = lanes_detail::scale_copy_avx2<R>(s, d, C * n, k);
    scale_row<R>(s + m, C * n - m, k, d + m);
}

namespace lanes_detail {
template <class T>
inline constexpr bool shuffled = sizeof(T) == 4 || sizeof(T) == 8 || sizeof(T) == 16;
}

// evens[i] = p[2i], odds[i] = p[2i+1] for i < pairs.
template <class T>
void split_pairs(const T* p, T* evens, T* odds, std::size_t pairs) {
    std::size_t i = 0;
    if constexpr (lanes_detail::shuffled<T>)
        if (process_body() == Body::Avx2) i = lanes_detail::split_avx2<sizeof(T)>(p, evens, odds, pairs);
    for (; i < pairs; ++i) {
        evens[i] = p[2 * i];
        odds[i] = p[2 * i + 1];
    }
}

// p[2i] = evens[i], p[2i+1] = odds[i] for i < pairs. With `stream` (a lane of
// a large pass), the whole cache lines the AVX2 body writes go with streaming
// stores when whole pairs reach a line boundary; the caller fences them.
template <class T>
void merge_pairs(const T* evens, const T* odds, T* p, std::size_t pairs, bool stream = false) {
    std::size_t i = 0;
    auto pair = [&] {
        p[2 * i] = evens[i];
        p[2 * i + 1] = odds[i];
    };
    if constexpr (lanes_detail::shuffled<T>) {
        if (process_body() == Body::Avx2) {
            const std::size_t gap = (64 - reinterpret_cast<std::uintptr_t>(p) % 64) % 64;
            if (stream && gap % (2 * sizeof(T)) == 0) {
                for (const std::size_t head = std::min(pairs, gap / (2 * sizeof(T))); i < head; ++i) pair();
                i += lanes_detail::merge_avx2<sizeof(T), true>(evens + i, odds + i, p + 2 * i, pairs - i);
            } else {
                i = lanes_detail::merge_avx2<sizeof(T), false>(evens, odds, p, pairs);
            }
        }
    }
    for (; i < pairs; ++i) pair();
}

}  // namespace vorl
