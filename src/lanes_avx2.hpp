// Splitting a contiguous lane into its even and odd samples and merging them
// back, with AVX2 shuffles, and square tiles of elements transposed between
// lanes and rows in either body: pure moves of whole elements (4, 8 or 16
// bytes), so the results are the scalar loops' bits.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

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

// Square tiles of E x E elements of Z bytes each, moved in registers: E rows
// of W bytes, loaded as E vectors and transposed by shuffles (compiled in
// the instruction set of the function they are inlined into). The elements
// move as integers of their size (16-byte ones as two), so every bit is
// kept, signalling NaNs included.
template <std::size_t Z, std::size_t W>
struct Tile {
    using U = std::conditional_t<Z == 4, std::uint32_t, std::uint64_t>;
    typedef U V __attribute__((vector_size(W)));
    static constexpr std::size_t L = W / sizeof(U), S = Z / sizeof(U);
    static constexpr std::size_t E = L / S;  // elements per row of the tile

    // One step of the transposition, on blocks of b elements: rows x = r[i]
    // and y = r[i + b] (i in an even block of b rows) exchange their
    // off-diagonal blocks. low is x with y's even blocks in its odd places,
    // high is y with x's odd blocks in its even places; after the steps of
    // b = E/2, E/4, ..., 1 the rows are the tile's columns.
    template <std::size_t b, std::size_t... I>
    static inline __attribute__((always_inline)) V low(V x, V y, std::index_sequence<I...>) {
        return __builtin_shufflevector(x, y, ((I / S / b) % 2 == 0 ? I : L + I - b * S)...);
    }
    template <std::size_t b, std::size_t... I>
    static inline __attribute__((always_inline)) V high(V x, V y, std::index_sequence<I...>) {
        return __builtin_shufflevector(x, y, ((I / S / b) % 2 == 0 ? I + b * S : L + I)...);
    }
    template <std::size_t b, std::size_t... R>
    static inline __attribute__((always_inline)) void step(V* r, std::index_sequence<R...>) {
        auto pair = [&](auto i) __attribute__((always_inline)) {
            constexpr std::size_t I = decltype(i)::value;
            if constexpr ((I / b) % 2 == 0) {
                const V lo = low<b>(r[I], r[I + b], std::make_index_sequence<L>{});
                const V hi = high<b>(r[I], r[I + b], std::make_index_sequence<L>{});
                r[I] = lo;
                r[I + b] = hi;
            }
        };
        (pair(std::integral_constant<std::size_t, R>{}), ...);
        if constexpr (b > 1) step<b / 2>(r, std::make_index_sequence<E>{});
    }

    // to(t)[0 .. E) = element t of from(0), ..., from(E - 1), each from(i)
    // and to(t) the address of E elements. The rows are named by constant
    // indices only, so that they stay in registers.
    template <class From, class To>
    static inline __attribute__((always_inline)) void move(const From& from, const To& to) {
        V r[E];
        [&]<std::size_t... t>(std::index_sequence<t...>) __attribute__((always_inline)) {
            (std::memcpy(&r[t], static_cast<const void*>(from(t)), W), ...);
            if constexpr (E > 1) step<E / 2>(r, std::make_index_sequence<E>{});
            (std::memcpy(static_cast<void*>(to(t)), &r[t], W), ...);
        }(std::make_index_sequence<E>{});
    }
};

// A transposition of the lanes [0, L) over positions [p0, p1) of Z-byte
// elements, in square tiles where it can: group(k) before each group of a
// tile's lanes (k the first), tile.template operator()<V>(k, p) for the tile
// of V-byte rows whose first lane is k and first position p (tiles of W
// bytes, then of W/2 for the positions left over when W is 32), and one(k, p)
// for element p of lane k, for the rest.
template <std::size_t W, std::size_t Z, class TileFn, class One, class Group>
inline __attribute__((always_inline)) void by_tiles(std::int64_t L, std::int64_t p0, std::int64_t p1,
                                                    const TileFn& tile, const One& one, const Group& group) {
    constexpr auto E = static_cast<std::int64_t>(Tile<Z, W>::E);
    std::int64_t k = 0;
    if constexpr (E > 1) {
        for (; k + E <= L; k += E) {
            group(k);
            std::int64_t p = p0;
            for (; p + E <= p1; p += E) tile.template operator()<W>(k, p);
            if constexpr (W > 16 && E >= 4)
                for (; p + E / 2 <= p1; p += E / 2) {
                    tile.template operator()<W / 2>(k, p);
                    tile.template operator()<W / 2>(k + E / 2, p);
                }
            for (; p < p1; ++p)
                for (std::int64_t t = 0; t < E; ++t) one(k + t, p);
        }
    }
    for (; k < L; ++k)
        for (std::int64_t p = p0; p < p1; ++p) one(k, p);
}
template <std::size_t W, std::size_t Z, class TileFn, class One>
inline __attribute__((always_inline)) void by_tiles(std::int64_t L, std::int64_t p0, std::int64_t p1,
                                                    const TileFn& tile, const One& one) {
    by_tiles<W, Z>(L, p0, p1, tile, one, [](std::int64_t) {});
}

// Between lanes and rows of B-byte elements: rows[i * width + q] is element
// i of lane q, for q < width and i < count. `to_rows` moves the lanes into
// the rows, otherwise the rows into the lanes, by_tiles of 32-byte rows.
template <std::size_t B, bool to_rows>
VORL_AVX2_FN void transpose_lanes_avx2(std::conditional_t<to_rows, const unsigned char*, unsigned char*> const* lanes,
                                       std::size_t width, std::size_t count,
                                       std::conditional_t<to_rows, unsigned char*, const unsigned char*> rows) {
    constexpr std::size_t K = Tile<B, 32>::E;  // lanes of a tile column
    const std::size_t pitch = width * B;
    // The next tile column's lanes, read next, are short streams the hardware
    // prefetchers pick up too late. (Lanes to write are left to the caller,
    // which can prefetch them well before.)
    auto group = [&](std::int64_t k) __attribute__((always_inline)) {
        const auto q = static_cast<std::size_t>(k);
        if constexpr (to_rows)
            for (std::size_t t = q + K; t < std::min(width, q + 2 * K); ++t)
                for (std::size_t at = 0; at < count * B; at += 64) __builtin_prefetch(lanes[t] + at, 0, 3);
    };
    auto tile = [&]<std::size_t V>(std::int64_t k, std::int64_t p) __attribute__((always_inline)) {
        const auto q = static_cast<std::size_t>(k), i = static_cast<std::size_t>(p);
        auto lane = [&](std::size_t t) __attribute__((always_inline)) { return lanes[q + t] + i * B; };
        auto row = [&](std::size_t t) __attribute__((always_inline)) { return rows + (i + t) * pitch + q * B; };
        if constexpr (to_rows) Tile<B, V>::move(lane, row);
        else Tile<B, V>::move(row, lane);
    };
    auto one = [&](std::int64_t k, std::int64_t p) __attribute__((always_inline)) {
        const auto q = static_cast<std::size_t>(k), i = static_cast<std::size_t>(p);
        if constexpr (to_rows) std::memcpy(rows + i * pitch + q * B, lanes[q] + i * B, B);
        else std::memcpy(lanes[q] + i * B, rows + i * pitch + q * B, B);
    };
    by_tiles<32, B>(static_cast<std::int64_t>(width), 0, static_cast<std::int64_t>(count), tile, one, group);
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
    constexpr std::size_t C = components_v<T>;
    const auto* s = reinterpret_cast<const R*>(src);
    auto* d = reinterpret_cast<R*>(dst);
    for (std::size_t m = 0; m < C * n; ++m) d[m] = s[m] * k;
}

// The same for runs of any length: whole vectors in the process's body, the
// rest as scale_row.
template <class T>
void scale_run(const T* src, std::size_t n, real_t<T> k, T* dst) {
    using R = real_t<T>;
    constexpr std::size_t C = components_v<T>;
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
