// The row primitives of the block forms: one output row (or a pair of them)
// formed across the w components of a row of adjacent lanes at once, from
// input rows any number of components apart. Row i of a position-major
// buffer holds sample i of every lane; complex samples are rows of their
// parts, which the real coefficients multiply alike. Each component of a row
// gets the sum the one-lane kernel forms for its lane (vectors.hpp), in
// groups of vectors that share each tap, then single vectors, then single
// components.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "dwt/vectors.hpp"

namespace vorl::dwt::rows {

using vec::load;
using vec::put;
using vec::store;
using vec::VecOf;

// Vectors of B bytes per group of an analysis row (its sums and their
// samples stay in the registers of every body), of a pair of synthesis
// rows (AVX2's sixteen registers hold two vectors' four sums and their
// band vectors, AVX-512's 32 four), and of a single synthesis row.
template <std::size_t B>
inline constexpr std::size_t ANALYSIS_GROUP = 4;
template <std::size_t B>
inline constexpr std::size_t PAIR_GROUP = B == 64 ? 4 : 2;
template <std::size_t B>
inline constexpr std::size_t SYNTHESIS_GROUP = 4;

// f.template operator()<X, G>(q) for the components q of a row of w (a
// std::size_t, or a std::integral_constant for the widths the runs are
// compiled for, whose loops are then laid out once and for all): groups
// of G vectors X of B bytes, then of two (rows of half a chunk are two
// 64-byte vectors), then single vectors, then single components.
template <std::size_t B, std::size_t G, class C, class Width, class F>
VORL_VEC_INLINE void each_group(Width w, const F& f) {
    using V = typename VecOf<C, B>::type;
    constexpr std::size_t L = B / sizeof(C);
    std::size_t q = 0;
    if constexpr (G > 1)
        for (; q + G * L <= w; q += G * L) f.template operator()<V, G>(q);
    if constexpr (G > 2)
        if (q + 2 * L <= w) {
            f.template operator()<V, 2>(q);
            q += 2 * L;
        }
    for (; q + L <= w; q += L) f.template operator()<V, 1>(q);
    for (; q < w; ++q) f.template operator()<C, 1>(q);
}

// The taps of a group are read through pointers the compiler cannot follow
// from one group to the next: it would keep every broadcast tap of a row
// for all its groups, more than there are registers for, and spill them.
//
// A row r of rows `step` components apart from `first`, met in increasing
// r: the pointer moves on by the step from one row to the next (kept in a
// register: computed anew for every row, a wide filter's rows took more
// registers than there are).
template <class C>
struct RowWalk {
    const C* p;
    std::ptrdiff_t step;
    VORL_VEC_INLINE const C* operator()(std::size_t r) {
        if (r > 0) {
            p += step;
            vec::in_register(p);
        }
        return p;
    }
};

// One analysis output row pair from the N window rows from xr, `xs`
// components apart:
//   s = (((+0 + lo[0] xr[0]) + lo[1] xr[1]) + ...) + lo[N-1] xr[N-1]
// and d likewise with hi, lo and hi the taps in window order (filter tap N-1
// first), w components wide.
template <std::size_t B, std::size_t N, bool S, class C, class Width>
VORL_VEC_INLINE void analysis_row(const C* lo, const C* hi, const C* xr, std::ptrdiff_t xs, Width w, C* s, C* d) {
    each_group<B, ANALYSIS_GROUP<B>, C>(w, [&]<class X, std::size_t G>(std::size_t q) __attribute__((always_inline)) {
        const C* l = lo;
        const C* h = hi;
        vec::in_register(l, h);
        vec::window_sums<N, G, ALL_TAPS<N>, X>(
            [&](std::size_t t) __attribute__((always_inline)) { return std::pair{l[t], h[t]}; }, RowWalk<C>{xr + q, xs},
            [&](std::size_t g, X as, X ad) __attribute__((always_inline)) {
                put<S>(s + q + g * (sizeof(X) / sizeof(C)), as);
                put<S>(d + q + g * (sizeof(X) / sizeof(C)), ad);
            });
    });
}

// One synthesis output row from `count` band rows from s0 and d0, `ss` and
// `ds` components apart:
//   x = ((+0 + (a[0] s0[0] + b[0] d0[0])) + (a[1] s0[1] + b[1] d0[1])) + ...
// Count is a std::size_t or a std::integral_constant.
template <std::size_t B, bool S, class C, class Count, class Width>
VORL_VEC_INLINE void synthesis_row(const C* a, const C* b, const C* s0, std::ptrdiff_t ss, const C* d0,
                                   std::ptrdiff_t ds, Count count, Width w, C* x) {
    each_group<B, SYNTHESIS_GROUP<B>, C>(w, [&]<class X, std::size_t G>(std::size_t q) __attribute__((always_inline)) {
        const C* ta = a;
        const C* tb = b;
        vec::in_register(ta, tb);
        vec::synthesis_sums<false, G, X>(ta, tb, ta, tb, count, RowWalk<C>{s0 + q, ss}, RowWalk<C>{d0 + q, ds},
                                         [&](std::size_t g, X acc, X) __attribute__((always_inline)) {
                                             put<S>(x + q + g * (sizeof(X) / sizeof(C)), acc);
                                         });
    });
}

// Two synthesis output rows from the same band rows: x0 with the taps a0,
// b0 and x1 with a1, b1, each the sum synthesis_row forms, every band
// vector loaded once for both.
template <std::size_t B, bool S, class C, class Count, class Width>
VORL_VEC_INLINE void synthesis_row_pair(const C* a0, const C* b0, const C* a1, const C* b1, const C* s0,
                                        std::ptrdiff_t ss, const C* d0, std::ptrdiff_t ds, Count count, Width w,
                                        C* x0, C* x1) {
    each_group<B, PAIR_GROUP<B>, C>(w, [&]<class X, std::size_t G>(std::size_t q) __attribute__((always_inline)) {
        const C* ta0 = a0;
        const C* tb0 = b0;
        const C* ta1 = a1;
        const C* tb1 = b1;
        vec::in_register(ta0, tb0, ta1, tb1);
        vec::synthesis_sums<true, G, X>(ta0, tb0, ta1, tb1, count, RowWalk<C>{s0 + q, ss}, RowWalk<C>{d0 + q, ds},
                                        [&](std::size_t g, X acc0, X acc1) __attribute__((always_inline)) {
                                            put<S>(x0 + q + g * (sizeof(X) / sizeof(C)), acc0);
                                            put<S>(x1 + q + g * (sizeof(X) / sizeof(C)), acc1);
                                        });
    });
}

// w components from `from` to `to`, in vectors of B bytes.
template <std::size_t B, class C, class Width>
VORL_VEC_INLINE void copy_row(const C* from, C* to, Width w) {
    each_group<B, 4, C>(w, [&]<class X, std::size_t G>(std::size_t q) __attribute__((always_inline)) {
        X v[G];
        for (std::size_t g = 0; g < G; ++g) v[g] = load<X>(from + q + g * (sizeof(X) / sizeof(C)));
        for (std::size_t g = 0; g < G; ++g) store(to + q + g * (sizeof(X) / sizeof(C)), v[g]);
    });
}

}  // namespace vorl::dwt::rows
