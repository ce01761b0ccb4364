// One-level convolution kernels of the discrete wavelet transform, each on one
// contiguous lane and its two bands:
//
//   dwt_forward          non-periodic analysis, with a boundary mode or with
//                        zero extension
//   dwt_inverse          non-periodic synthesis
//   dwt_adjoint_forward  transpose of the boundary-mode analysis
//   dwt_per_forward      periodic analysis (odd lengths carry their last sample)
//   dwt_per_inverse      periodic synthesis
//
// Every kernel is generic over the filter width N (even, 2 to 22) and the
// element type T (float, double, std::complex<float>, std::complex<double>).
// The filters are always N doubles, tap 0 first. Single-precision members
// round each coefficient once to float and then compute wholly in float.
// Complex samples are two independent real signals: the real coefficient
// multiplies each part separately and each part has its own sums.
//
// Results are reproducible to the last bit: every output (for the adjoint,
// every lane sample) is a sequential sum that starts at +0.0 and adds its
// terms one at a time in a fixed order, each product and each sum rounded on
// its own (the build has -ffp-contract=off; no fused multiply-add is used).
// An output's value does not depend on which loop (edge or interior)
// computes it.
//
// The last argument of every kernel is the source location of the calling
// per-wavelet operation; a failed length check reports it.
#pragma once

#include <algorithm>
#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "boundarys.hpp"
#include "dwt/vec.hpp"
#include "error.hpp"
#include "lib.hpp"
#include "real.hpp"
#include "simd.hpp"

namespace vorl::dwt {

// The extension under which nothing exists outside the lane: a tap whose
// sample lies outside is left out of the sum (no multiplication by zero).
struct ZeroExtension {};

// Length of each band of one non-periodic level for a lane of n samples and a
// filter of width w: (n + w/2)/2 + (w/2)/2 in integer division, written so
// that it cannot overflow. The kernels check their bands against it and the
// multilevel driver sizes its levels with it.
constexpr std::uint64_t coeff_len(std::uint64_t n, std::uint64_t w) { return n / 2 + (n % 2 + w / 2) / 2 + (w / 2) / 2; }

namespace kernel_detail {

// c * v with a real coefficient: one rounded product per part.
template <class C>
inline C mul(C c, C v) {
    return c * v;
}
template <class C>
inline std::complex<C> mul(C c, const std::complex<C>& v) {
    return {c * v.real(), c * v.imag()};
}

template <class C>
inline C add(C a, C b) {
    return a + b;
}
template <class C>
inline std::complex<C> add(const std::complex<C>& a, const std::complex<C>& b) {
    return {a.real() + b.real(), a.imag() + b.imag()};
}

// The two filters in the working precision, rounded once per call.
template <class C, std::size_t N>
struct Taps {
    C lo[N];
    C hi[N];
};

template <class C, std::size_t N>
inline Taps<C, N> load_taps(const std::array<double, N>& lowpass, const std::array<double, N>& highpass) {
    Taps<C, N> t;
    for (std::size_t k = 0; k < N; ++k) {
        t.lo[k] = static_cast<C>(lowpass[k]);
        t.hi[k] = static_cast<C>(highpass[k]);
    }
    return t;
}

[[noreturn]] inline void fail_equal(std::size_t left, std::size_t right, const char* message,
                                    const std::source_location& loc) {
    abort_compare("==", left, right, std::string(message), loc.file_name(), static_cast<int>(loc.line()));
}

// The two checks of the non-periodic kernels, before anything is written.
inline void check_bands(std::size_t s_len, std::size_t d_len, std::size_t n, std::size_t width,
                        const std::source_location& loc) {
    if (s_len != d_len) fail_equal(s_len, d_len, "'d.len()' must be equal to 's.len()'", loc);
    const std::size_t m = coeff_len(n, width);
    if (m != s_len) fail_equal(m, s_len, "'s.len()` and `d.len()' are inconsistent with 'x.len()'", loc);
}

// The two checks of the periodic kernels, before anything is written.
inline void check_per_bands(std::size_t s_len, std::size_t d_len, std::size_t n,
                            const std::source_location& loc) {
    if (s_len != d_len && s_len != d_len + 1)
        abort_call("'d.len()' must be equal to or 1 less than 's.len()'", loc.file_name(),
                   static_cast<int>(loc.line()));
    if (n != s_len + d_len) fail_equal(n, s_len + d_len, "'s.len()` + `d.len()' must be equal to `x.len()'", loc);
}

// One synthesis output from H consecutive band samples starting at s and d,
// with the taps K0, K0 - 2, ..., in that order:
// ((+0 + (lo[K0] s[0] + hi[K0] d[0])) + (lo[K0-2] s[1] + hi[K0-2] d[1])) + ...
template <std::size_t K0, std::size_t H, class C, class T>
inline T synthesis_sum(const C* lo, const C* hi, const T* s, const T* d) {
    T acc{};
#pragma GCC unroll 11
    for (std::size_t r = 0; r < H; ++r) acc = add(acc, add(mul(lo[K0 - 2 * r], s[r]), mul(hi[K0 - 2 * r], d[r])));
    return acc;
}

// What a per-thread lane plan is made for: filter width, lane length, band
// length and mode.
struct PlanKey {
    std::size_t width = 0;  // 0: nothing
    std::uint64_t n = 0, m = 0;
    BoundaryCondition bc = BoundaryCondition::Zero;
    bool operator==(const PlanKey&) const = default;
};

// The calling thread's Plan for `key`, made anew by make(plan) when the last
// one it used (at this call site) was for another key: every lane of a pass
// shares one, so it is made once per pass and thread rather than once per
// lane. A Key is a PlanKey, or a PlanKey with more to match. Kernels ask once
// per lane, so a plan is reached with one look-up of the thread's storage: a
// pointer, which needs no guard (it has no constructor), to the slot made on
// the thread's first call and freed at its exit with `owner`.
template <class Plan, class Key = PlanKey, class Make>
const Plan& thread_plan(const Key& key, const Make& make) {
    struct Slot {
        Plan plan;
        Key made;
    };
    thread_local Slot* slot = nullptr;
    Slot* s = slot;
    if (s == nullptr) {
        thread_local std::unique_ptr<Slot> owner;
        owner = std::make_unique<Slot>();
        s = slot = owner.get();
    }
    if (s->made.width == 0 || !(s->made == key)) {
        s->made = Key{};  // made for nothing until it is complete
        make(s->plan);
        s->made = key;
    }
    return s->plan;
}

// The interior band indices i in [il, ir) whose tap k = 2i + p - j lies in
// [0, width - 1], for lane sample j of the transpose of analysis: [lo, hi],
// empty when hi < lo. Increasing i is the order of their terms.
struct BandRange {
    std::int64_t lo, hi;
};
inline BandRange interior_bands(std::int64_t j, std::int64_t p, std::int64_t width, std::int64_t il,
                                std::int64_t ir) {
    const std::int64_t jp = j - p;
    return {std::max(il, jp >= 0 ? (jp + 1) / 2 : -((-jp) / 2)), std::min(ir - 1, (jp + width - 1) / 2)};
}

// The interior band indices [left, right) of a lane of n for a filter of
// `width` taps (p = (width/2) % 2): those whose window lies inside the lane
// in analysis, and whose taps all land inside it in its transpose.
struct BandSpan {
    std::uint64_t left, right;
};
constexpr BandSpan interior_span(std::size_t width, std::uint64_t n) {
    const std::uint64_t p = (width / 2) % 2, left = width / 2 - p;
    return {left, std::max<std::uint64_t>(left, (n + 1 - p) / 2)};
}

// The interior terms of every sample of a lane of n in the transpose of
// analysis, for a filter of `width` taps: the interior band indices
// [il, ir) reach samples [first, last), and sample j takes
// lo[k] s[i] + hi[k] d[i] for its interior i (of(j)) in increasing order,
// k = 2i + p - j rising by 2.
struct InteriorReach {
    std::int64_t p = 0, width = 0, il = 0, ir = 0, first = 0, last = 0;

    InteriorReach() = default;
    InteriorReach(std::size_t w, std::uint64_t n)
        : p(static_cast<std::int64_t>((w / 2) % 2)), width(static_cast<std::int64_t>(w)) {
        const BandSpan span = interior_span(w, n);
        il = static_cast<std::int64_t>(span.left);
        ir = static_cast<std::int64_t>(span.right);
        const auto nx = static_cast<std::int64_t>(n);
        first = ir > il ? 2 * il + p + 1 - width : nx;
        last = ir > il ? 2 * (ir - 1) + p + 1 : nx;
    }
    // Sample j's interior band indices: [lo, hi], empty when hi < lo.
    BandRange of(std::int64_t j) const {
        if (j < first || j >= last) return {0, -1};
        return interior_bands(j, p, width, il, ir);
    }
};

// The samples of a lane of n all of whose N/2 terms in the transpose of
// analysis come from interior band indices: `pairs` pairs from sample
// `first` on (none when pairs is 0).
struct InteriorPairs {
    std::int64_t first, pairs;
};
template <std::size_t N>
inline InteriorPairs interior_pairs(std::uint64_t n) {
    constexpr std::int64_t p = (N / 2) % 2;
    const BandSpan span = interior_span(N, n);
    const auto left = static_cast<std::int64_t>(span.left), right = static_cast<std::int64_t>(span.right);
    const std::int64_t pairs = right > left ? right - static_cast<std::int64_t>(N / 2) - left + 1 : 0;
    return {2 * left + p - 1, std::max<std::int64_t>(0, pairs)};
}

// The edge scatter of the transpose of analysis for one lane length n, band
// length m, filter width and boundary mode; the same for every lane of that
// length. Each edge (band indices [0, N/2 - p) and [right, m)) sends every
// tap k of every band index i through the terms of the extended sample
// x[2i + p - k] in scatter order: increasing i, within it k = N-1 down to 0,
// within that the terms in list order (a tap whose sample is dropped has
// none). The plan lists the same terms by the sample they add into: one row
// per sample, in increasing order, each with its terms in scatter order.
// Adding a row's terms one after the other to a sum that starts at the
// sample's value gives the bits of the scatter, without a store and a load
// of the sample per term.
template <class C>
struct AdjointEdges {
    struct Term {
        std::uint64_t i;     // band index
        std::uint32_t k;     // filter tap
        typename Part<C>::Kind kind;
        C coefficient;       // for a Scaled term
    };
    struct Row {
        std::int64_t index;         // the sample
        std::uint32_t first, last;  // its terms [first, last)
    };
    std::vector<Row> rows;  // the left edge's, then the right edge's
    std::size_t left_rows = 0;
    std::vector<Term> terms;
    std::int64_t right_low = 0;  // the lowest sample the right edge adds into; n when none
    // Every sample either edge adds into, in increasing order, with the
    // whole of its sum as one list of terms: its left edge terms, its
    // interior terms (index terms, in increasing band index), its right
    // edge terms. Forming such a sample is then one loop over its terms.
    std::vector<Row> sums;
    std::vector<Term> sum_terms;

    std::span<const Row> left() const { return {rows.data(), left_rows}; }
    std::span<const Row> right() const { return {rows.data() + left_rows, rows.size() - left_rows}; }
    // Whether either edge adds into a sample in [lo, hi).
    bool reaches(std::int64_t lo, std::int64_t hi) const {
        return std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.index >= lo && r.index < hi; });
    }
    // Whether the left edge adds into a sample in [lo, hi).
    bool left_reaches(std::int64_t lo, std::int64_t hi) const {
        const auto at = std::lower_bound(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(left_rows), lo,
                                         [](const Row& r, std::int64_t j) { return r.index < j; });
        return at != rows.begin() + static_cast<std::ptrdiff_t>(left_rows) && at->index < hi;
    }
};

template <class C>
void make_adjoint_edges(AdjointEdges<C>& e, std::size_t width, std::uint64_t n, std::uint64_t m,
                        BoundaryCondition bc) {
    using Term = typename AdjointEdges<C>::Term;
    const std::size_t p = (width / 2) % 2;
    const std::uint64_t left = std::min<std::uint64_t>(width / 2 - p, m);
    const std::uint64_t right = std::max<std::uint64_t>(left, (n + 1 - p) / 2);
    e.rows.clear();
    e.terms.clear();
    // The terms of the band indices [first, last) in scatter order, then
    // grouped by sample, keeping that order within each sample.
    std::vector<std::pair<std::int64_t, Term>> scattered;
    auto add_edge = [&](std::uint64_t first, std::uint64_t last) {
        scattered.clear();
        for (std::uint64_t i = first; i < last; ++i)
            for (std::size_t t = 0; t < width; ++t) {
                const std::size_t k = width - 1 - t;
                const std::int64_t j = static_cast<std::int64_t>(2 * i + p) - static_cast<std::int64_t>(k);
                for (const Part<C>& part : BoundaryExtension::get_parts<C>(bc, n, j))
                    scattered.push_back({part.index, Term{i, static_cast<std::uint32_t>(k), part.kind,
                                                          part.coefficient}});
            }
        std::stable_sort(scattered.begin(), scattered.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [index, term] : scattered) {
            if (e.rows.size() == e.left_rows || e.rows.back().index != index) {
                const auto at = static_cast<std::uint32_t>(e.terms.size());
                e.rows.push_back({index, at, at});
            }
            e.terms.push_back(term);
            e.rows.back().last = static_cast<std::uint32_t>(e.terms.size());
        }
    };
    e.left_rows = 0;
    add_edge(0, left);
    e.left_rows = e.rows.size();
    add_edge(right, m);
    e.right_low = e.rows.size() > e.left_rows ? e.rows[e.left_rows].index : static_cast<std::int64_t>(n);

    // The samples' whole sums.
    const InteriorReach reach(width, n);
    e.sums.clear();
    e.sum_terms.clear();
    const std::span<const typename AdjointEdges<C>::Row> lrows = e.left(), rrows = e.right();
    std::size_t li = 0, ri = 0;
    auto add_row_terms = [&](std::span<const typename AdjointEdges<C>::Row> rows, std::size_t& at, std::int64_t j) {
        if (at < rows.size() && rows[at].index == j) {
            e.sum_terms.insert(e.sum_terms.end(), e.terms.begin() + rows[at].first, e.terms.begin() + rows[at].last);
            ++at;
        }
    };
    while (li < lrows.size() || ri < rrows.size()) {
        const std::int64_t j = ri == rrows.size() || (li < lrows.size() && lrows[li].index < rrows[ri].index)
                                   ? lrows[li].index
                                   : rrows[ri].index;
        const auto at = static_cast<std::uint32_t>(e.sum_terms.size());
        add_row_terms(lrows, li, j);
        const BandRange r = reach.of(j);
        for (std::int64_t i = r.lo; i <= r.hi; ++i)
            e.sum_terms.push_back(Term{static_cast<std::uint64_t>(i), static_cast<std::uint32_t>(2 * i + reach.p - j),
                                       Part<C>::Index, C(1)});
        add_row_terms(rrows, ri, j);
        e.sums.push_back({j, at, static_cast<std::uint32_t>(e.sum_terms.size())});
    }
}

// The calling thread's plan for these lengths and mode (thread_plan).
template <class C>
const AdjointEdges<C>& adjoint_edges(std::size_t width, std::uint64_t n, std::uint64_t m, BoundaryCondition bc) {
    return thread_plan<AdjointEdges<C>>({width, n, m, bc},
                                        [&](AdjointEdges<C>& e) { make_adjoint_edges(e, width, n, m, bc); });
}

// The samples of a lane outside the vectorised run of the transpose of
// analysis, for one filter pair, lane length, band length and mode, as
// programs for four samples at once: with the run [v0, v1) computed on its
// own and no edge term adding into it, every other sample is its whole sum,
// from +0.0: its left edge terms in scatter order, then its interior terms
// in increasing band index, then its right edge terms. Slot q of a group
// holds the q-th term of each of its four samples (band index, the term's
// two taps in the working precision, its coefficient: 1 for an index term,
// whose product with the tap is the tap; a sample with fewer terms has its
// last slots off, and adds +0.0 there, which leaves its sum unchanged to
// the bit: a sum that starts at +0.0 is never -0.0).
template <class C>
struct AdjointPrograms {
    static constexpr std::size_t G = 4;  // samples per group
    using Mask = std::conditional_t<sizeof(C) == 8, std::int64_t, std::int32_t>;
    struct Slot {
        std::uint32_t i[G];
        C lo[G], hi[G], coefficient[G];
        Mask on[G];  // all ones: the term exists
    };
    struct Group {
        std::int64_t index[G];  // the samples
        std::uint32_t count;    // how many of them (the last group may have fewer)
        std::uint32_t first, last;  // its slots
    };
    bool usable = false;  // whether every sample outside the run has a program
    std::vector<Group> groups;
    std::vector<Slot> slots;
};

template <class C, std::size_t N>
void make_adjoint_programs(AdjointPrograms<C>& a, const std::array<double, N>& lowpass,
                           const std::array<double, N>& highpass, std::uint64_t n, const AdjointEdges<C>& edges,
                           std::int64_t v0, std::int64_t v1) {
    using P = AdjointPrograms<C>;
    constexpr std::int64_t p = (N / 2) % 2;
    const InteriorReach reach(N, n);
    a.groups.clear();
    a.slots.clear();
    a.usable = false;
    if (n > UINT32_MAX) return;  // band indices are kept in 32 bits
    if (edges.reaches(v0, v1)) return;
    struct Term {
        std::uint32_t i, k;
        C coefficient;
    };
    auto left = edges.left(), right = edges.right();
    auto next_left = left.begin();
    auto next_right = right.begin();
    std::vector<std::vector<Term>> terms;
    std::vector<std::int64_t> index;
    const auto nx = static_cast<std::int64_t>(n);
    for (std::int64_t j = 0; j < nx; ++j) {
        if (j == v0) j = v1;
        if (j >= nx) break;
        std::vector<Term> t;
        auto add_row = [&](const typename AdjointEdges<C>::Row& row) {
            for (std::uint32_t q = row.first; q < row.last; ++q) {
                const auto& term = edges.terms[q];
                t.push_back({static_cast<std::uint32_t>(term.i), term.k,
                             term.kind == Part<C>::Index ? C(1) : term.coefficient});
            }
        };
        while (next_left != left.end() && next_left->index < j) ++next_left;
        if (next_left != left.end() && next_left->index == j) add_row(*next_left);
        const BandRange r = reach.of(j);
        for (std::int64_t i = r.lo; i <= r.hi; ++i)
            t.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(2 * i + p - j), C(1)});
        while (next_right != right.end() && next_right->index < j) ++next_right;
        if (next_right != right.end() && next_right->index == j) add_row(*next_right);
        terms.push_back(std::move(t));
        index.push_back(j);
    }
    for (std::size_t g = 0; g < terms.size(); g += P::G) {
        typename P::Group group{};
        group.count = static_cast<std::uint32_t>(std::min(P::G, terms.size() - g));
        group.first = static_cast<std::uint32_t>(a.slots.size());
        std::size_t longest = 0;
        for (std::size_t r = 0; r < P::G; ++r) {
            group.index[r] = r < group.count ? index[g + r] : index[g];
            if (r < group.count) longest = std::max(longest, terms[g + r].size());
        }
        for (std::size_t q = 0; q < longest; ++q) {
            typename P::Slot slot{};
            for (std::size_t r = 0; r < group.count; ++r) {
                if (q >= terms[g + r].size()) continue;
                const Term& t = terms[g + r][q];
                slot.i[r] = t.i;
                slot.lo[r] = static_cast<C>(lowpass[t.k]);
                slot.hi[r] = static_cast<C>(highpass[t.k]);
                slot.coefficient[r] = t.coefficient;
                slot.on[r] = -1;
            }
            a.slots.push_back(slot);
        }
        group.last = static_cast<std::uint32_t>(a.slots.size());
        a.groups.push_back(group);
    }
    a.usable = true;
}

// What a thread's programs are made for: the plan key and the bits of the
// two filters (a filter is known by its values, not its address). Only the
// first `width` entries of each filter are set and compared: the key is made
// and compared once per lane.
struct ProgramKey : PlanKey {
    std::uint64_t lo[MAX_FILTER_WIDTH], hi[MAX_FILTER_WIDTH];
    bool operator==(const ProgramKey& o) const {
        if (!(static_cast<const PlanKey&>(*this) == o)) return false;
        for (std::size_t k = 0; k < width; ++k)
            if (lo[k] != o.lo[k] || hi[k] != o.hi[k]) return false;
        return true;
    }
};

// The calling thread's programs for this filter pair, lengths and mode
// (thread_plan); the edge plan is looked up only when they are made.
template <class C, std::size_t N>
const AdjointPrograms<C>& adjoint_programs(const std::array<double, N>& lowpass,
                                           const std::array<double, N>& highpass, std::uint64_t n, std::uint64_t m,
                                           BoundaryCondition bc, std::int64_t v0, std::int64_t v1) {
    ProgramKey key;
    static_cast<PlanKey&>(key) = {N, n, m, bc};
    std::memcpy(key.lo, lowpass.data(), sizeof(lowpass));
    std::memcpy(key.hi, highpass.data(), sizeof(highpass));
    return thread_plan<AdjointPrograms<C>>(key, [&](AdjointPrograms<C>& plan) {
        make_adjoint_programs<C, N>(plan, lowpass, highpass, n, adjoint_edges<C>(N, n, m, bc), v0, v1);
    });
}

// A group's term switches as a vector of the width of its sums.
template <class C>
struct AdjointMask;
template <>
struct AdjointMask<float> { typedef std::int32_t type __attribute__((vector_size(16))); };
template <>
struct AdjointMask<double> { typedef std::int64_t type __attribute__((vector_size(32))); };

// Runs the programs on one lane: each group's four sums in one vector,
// written to their samples. Always inlined, so that each body compiles it
// for its own instruction set.
template <class C>
VORL_VEC_INLINE void run_adjoint_programs(const AdjointPrograms<C>& a, const C* s, const C* d, C* x) {
    using P = AdjointPrograms<C>;
    using V = typename vec::VecOf<C, P::G * sizeof(C)>::type;
    using M = typename AdjointMask<C>::type;
    static_assert(sizeof(V) == P::G * sizeof(C) && sizeof(M) == sizeof(V));
    const typename P::Slot* slots = a.slots.data();
    for (const typename P::Group& g : a.groups) {
        V acc{};
        for (std::uint32_t q = g.first; q < g.last; ++q) {
            const typename P::Slot& slot = slots[q];
            V sv, dv, lo, hi, c;
            M on;
            for (std::size_t r = 0; r < P::G; ++r) {
                sv[r] = s[slot.i[r]];
                dv[r] = d[slot.i[r]];
            }
            std::memcpy(&lo, slot.lo, sizeof(V));
            std::memcpy(&hi, slot.hi, sizeof(V));
            std::memcpy(&c, slot.coefficient, sizeof(V));
            std::memcpy(&on, slot.on, sizeof(M));
            const V term = c * (lo * sv + hi * dv);
            acc = acc + (on != 0 ? term : V{});
        }
        for (std::uint32_t r = 0; r < g.count; ++r) x[g.index[r]] = acc[r];
    }
}

template <class C>
VORL_AVX2_FN void run_adjoint_programs_avx2(const AdjointPrograms<C>& a, const C* s, const C* d, C* x) {
    run_adjoint_programs(a, s, d, x);
}
template <class C>
void run_adjoint_programs_base(const AdjointPrograms<C>& a, const C* s, const C* d, C* x) {
    run_adjoint_programs(a, s, d, x);
}

// The extension sources of the samples that the edge windows of the
// non-periodic analysis read outside a lane, for one lane length n >= 1,
// mode and filter width: left[r] for sample -1 - r, right[r] for n + r. The
// calling thread keeps the plan of the last length it used (thread_plan).
struct EdgeSources {
    std::vector<ExtensionSource> left, right;
};

inline const EdgeSources& edge_sources(std::size_t width, std::uint64_t n, BoundaryCondition bc) {
    const std::uint64_t m = coeff_len(n, width);
    return thread_plan<EdgeSources>({width, n, m, bc}, [&](EdgeSources& plan) {
        const std::size_t p = (width / 2) % 2;
        const auto nn = static_cast<std::int64_t>(n);
        const std::int64_t before = static_cast<std::int64_t>(width - 1 - p);
        const std::int64_t after = 2 * (static_cast<std::int64_t>(m) - 1) + static_cast<std::int64_t>(p) + 1 - nn;
        plan.left.clear();
        plan.right.clear();
        for (std::int64_t r = 0; r < before; ++r) plan.left.push_back(extension_source(bc, nn, -1 - r));
        for (std::int64_t r = 0; r < after; ++r) plan.right.push_back(extension_source(bc, nn, nn + r));
    });
}

// A lane's vector run falls short of the lane by less than a filter's width,
// which the whole-lane prefetch rule allows for.
static_assert(PREFETCH_LANE_SLACK >= MAX_FILTER_WIDTH, "the whole-lane prefetch slack covers the widest filter");

template <std::size_t N>
constexpr void check_width() {
    static_assert(N >= 2 && N <= MAX_FILTER_WIDTH && N % 2 == 0, "filter widths are even, 2 to 22");
}

}  // namespace kernel_detail

// ---------------------------------------------------------------------------
// Non-periodic analysis.
//
// With p = (N/2) mod 2, output i reads the samples j = 2i + p - k for
// k = N-1 down to 0 (increasing j):
//   s[i] = (((+0 + lo[N-1] xe[2i+p-N+1]) + lo[N-2] xe[..]) + ...) + lo[0] xe[2i+p]
// and d[i] likewise with hi, where xe is x inside the lane and outside it the
// extension's sample: under a BoundaryCondition the value form of the mode
// (`extended_sample`; Zero gives none), under ZeroExtension none. A tap
// without a sample is skipped.
// s and d must both hold coeff_len(n, N) samples; they are only written.
// Outputs 0 <= i < N/2 - p form the left edge, outputs whose window lies in
// the lane the interior, the rest the right edge; only the edges consult the
// extension. An empty lane fills both bands with +0.0.
template <std::size_t N, class T, class Ext>
void dwt_forward(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                 std::span<const T> x, std::span<T> s, std::span<T> d, const Ext& ext,
                 const std::source_location& loc) {
    using namespace kernel_detail;
    check_width<N>();
    static_assert(std::is_same_v<Ext, BoundaryCondition> || std::is_same_v<Ext, ZeroExtension>);
    using C = real_t<T>;
    check_bands(s.size(), d.size(), x.size(), N, loc);

    const Taps<C, N> f = load_taps<C>(lowpass, highpass);
    constexpr std::size_t p = (N / 2) % 2;
    const std::size_t n = x.size();
    const std::size_t m = s.size();
    const auto [left, right] = interior_span(N, n);
    const T* xp = x.data();
    const auto nn = static_cast<std::int64_t>(n);

    const EdgeSources* sources = nullptr;
    if constexpr (!std::is_same_v<Ext, ZeroExtension>)
        if (n > 0) sources = &edge_sources(N, n, ext);
    // The edge outputs [first, last) read the samples j in [j_lo, j_hi]:
    // gathered once into a window, each missing extension sample as +0.0.
    // A +0.0 sample adds a zero product, which leaves a sum that started at
    // +0.0 unchanged to the bit (such a sum is never -0.0), exactly as
    // skipping the tap does.
    auto edges = [&](std::size_t first, std::size_t last) {
        if (first >= last) return;
        const std::int64_t j_lo = static_cast<std::int64_t>(2 * first + p) - static_cast<std::int64_t>(N - 1);
        const std::int64_t j_hi = static_cast<std::int64_t>(2 * (last - 1) + p);
        T window[4 * N];
        if (j_hi - j_lo + 1 > static_cast<std::int64_t>(4 * N))
            VORL_ABORT("edge window of {} samples exceeds {}", j_hi - j_lo + 1, 4 * N);
        for (std::int64_t j = j_lo; j <= j_hi; ++j) {
            T v{};
            if (j >= 0 && j < nn) {
                v = xp[j];
            } else if constexpr (!std::is_same_v<Ext, ZeroExtension>) {
                if (sources != nullptr) {
                    const ExtensionSource& src = j < 0 ? sources->left[static_cast<std::size_t>(-1 - j)]
                                                       : sources->right[static_cast<std::size_t>(j - nn)];
                    if (!extended_sample(ext, xp, n, j, src, v)) v = T{};
                }
            }
            window[j - j_lo] = v;
        }
        for (std::size_t i = first; i < last; ++i) {
            const T* w = window + 2 * (i - first);
            T as{}, ad{};
            for (std::size_t t = 0; t < N; ++t) {
                const std::size_t k = N - 1 - t;
                as = add(as, mul(f.lo[k], w[t]));
                ad = add(ad, mul(f.hi[k], w[t]));
            }
            s[i] = as;
            d[i] = ad;
        }
    };

    edges(0, left);
    if (right > left)
        vec::analysis<N>(f.lo, f.hi, xp + (2 * left + p + 1 - N), s.data() + left, d.data() + left, right - left);
    edges(right, m);
}

// ---------------------------------------------------------------------------
// Non-periodic synthesis.
//
// With p = (N/2) mod 2 and o = N - 1 - p, band sample i contributes through
// tap k to the lane position 2i + k - o. Every x[j] is the sum of N/2 terms
// T(k, i) = lo[k] s[i] + hi[k] d[i] (two rounded products, then their sum),
// for i = i0 .. i0 + N/2 - 1 with i0 = (j + 1 - p)/2 and k = j + o - 2i,
// added in increasing i to a sum that starts at +0.0. Nothing is extended;
// every band index named lies inside the bands. x is only written.
// With the filters time-reversed this is the exact transpose of dwt_forward
// under ZeroExtension. An empty lane writes nothing.
template <std::size_t N, class T>
void dwt_inverse(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                 std::span<const T> s, std::span<const T> d, std::span<T> x, const std::source_location& loc) {
    using namespace kernel_detail;
    check_width<N>();
    using C = real_t<T>;
    check_bands(s.size(), d.size(), x.size(), N, loc);

    const Taps<C, N> f = load_taps<C>(lowpass, highpass);
    constexpr std::size_t p = (N / 2) % 2;
    constexpr std::size_t h = N / 2;
    const std::size_t n = x.size();
    const T* sp = s.data();
    const T* dp = d.data();
    // x[j] starts at tap N - 1 when j + p is even and at N - 2 otherwise.
    // Outputs go in pairs (tap N - 2, then N - 1) on the same band samples; with
    // p = 0 x[0] comes first alone, and a last odd one out follows alone.
    std::size_t j = 0;
    if (p == 0 && n > 0) {
        x[0] = synthesis_sum<N - 1, h>(f.lo, f.hi, sp, dp);
        j = 1;
    }
    if (j + 1 < n) {
        const std::size_t pairs = (n - j) / 2, i0 = (j + 1 - p) / 2;
        vec::synthesis<N>(f.lo, f.hi, sp + i0, dp + i0, x.data() + j, pairs);
        j += 2 * pairs;
    }
    if (j < n) {
        const std::size_t i0 = (j + 1 - p) / 2;
        x[j] = synthesis_sum<N - 2, h>(f.lo, f.hi, sp + i0, dp + i0);
    }
}

// ---------------------------------------------------------------------------
// Transpose of the boundary-mode analysis.
//
// x is cleared to +0.0; then for each band index i in increasing order and,
// within it, each tap k = N-1 down to 0, the tap value
// T(k, i) = lo[k] s[i] + hi[k] d[i] goes to the sample j = 2i + p - k: into
// x[j] when j lies in the lane, otherwise through the terms of
// BoundaryExtension::get_parts(bc, n, j) in list order (an index term adds T,
// a scaled term with coefficient c adds c T, the product rounded on its own;
// an empty list drops the tap). Edge band indices send every tap through the
// term list; interior ones add directly. Single-precision members use the
// single-precision term list. Real lanes whose edge terms all land outside
// the vectorised run of the interior compute every other sample, four at a
// time, as its whole sum in that order (AdjointPrograms); the rest continue
// the samples in place, edge by edge.
template <std::size_t N, class T>
void dwt_adjoint_forward(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                         std::span<const T> s, std::span<const T> d, std::span<T> x, const BoundaryCondition& bc,
                         const std::source_location& loc) {
    using namespace kernel_detail;
    check_width<N>();
    using C = real_t<T>;
    check_bands(s.size(), d.size(), x.size(), N, loc);

    const Taps<C, N> f = load_taps<C>(lowpass, highpass);
    constexpr std::size_t p = (N / 2) % 2;
    const std::size_t n = x.size();
    const std::size_t m = s.size();
    const auto [left, right] = interior_span(N, n);
    T* xp = x.data();

    // The interior band indices [left, right) add T(k, i) to x[2i + p - k]
    // directly. Every x[j] takes its terms in increasing i, after those of
    // the left edge and before those of the right edge, so the interior is
    // gathered per sample: x[j] += T(k, i) for its interior i in increasing
    // order. With the taps reversed (k' = N-1-k) this is the synthesis sum
    // continued from x[j]; samples all of whose N/2 terms are interior go in
    // vectorised pairs [v0, v1), the few others one by one.
    const InteriorReach reach(N, n);
    const auto pp = static_cast<std::int64_t>(p);
    const auto [v0, pairs] = interior_pairs<N>(n);
    const std::int64_t v1 = v0 + 2 * pairs;

    // The taps reversed, for the interior sums.
    C rlo[N], rhi[N];
    for (std::size_t k = 0; k < N; ++k) {
        rlo[k] = f.lo[N - 1 - k];
        rhi[k] = f.hi[N - 1 - k];
    }

    // Real lanes whose edge terms all add outside the run compute the run
    // on its own and every other sample from its program.
    if constexpr (std::is_same_v<T, C>) {
        if (pairs > 0) {
            const AdjointPrograms<C>& programs = adjoint_programs<C>(lowpass, highpass, n, m, bc, v0, v1);
            if (programs.usable) {
                vec::synthesis<N, false>(rlo, rhi, s.data() + left, d.data() + left, xp + v0,
                                         static_cast<std::size_t>(pairs));
                with_body([&]<Body B>() {
                    if constexpr (B == Body::Avx2) run_adjoint_programs_avx2(programs, s.data(), d.data(), xp);
                    else run_adjoint_programs_base(programs, s.data(), d.data(), xp);
                });
                return;
            }
        }
    }

    const AdjointEdges<C>& edges = adjoint_edges<C>(N, n, m, bc);
    // An edge's samples, each continued from its value by its terms in order.
    auto add_edge = [&](std::span<const typename AdjointEdges<C>::Row> rows) {
        for (const auto& row : rows) {
            T acc = xp[row.index];
            for (std::uint32_t q = row.first; q < row.last; ++q) {
                const auto& term = edges.terms[q];
                const T tap = add(mul(f.lo[term.k], s[term.i]), mul(f.hi[term.k], d[term.i]));
                acc = add(acc, term.kind == Part<C>::Index ? tap : mul(term.coefficient, tap));
            }
            xp[row.index] = acc;
        }
    };

    // x cleared, except that when the left edge adds nothing inside the
    // vectorised run, the run's sums start at +0.0 instead of continuing
    // from cleared samples (the same bits) and the run is not cleared.
    bool fresh_run = pairs > 0;
    if (fresh_run && edges.left_reaches(v0, v1)) fresh_run = false;
    if (fresh_run) {
        std::fill(xp, xp + v0, T{});
        std::fill(xp + v1, xp + n, T{});
    } else {
        std::fill(xp, xp + n, T{});
    }
    add_edge(edges.left());

    if (right > left) {
        if (fresh_run)
            vec::synthesis<N, false>(rlo, rhi, s.data() + left, d.data() + left, xp + v0,
                                     static_cast<std::size_t>(pairs));
        else if (pairs > 0)
            vec::synthesis<N, true>(rlo, rhi, s.data() + left, d.data() + left, xp + v0,
                                    static_cast<std::size_t>(pairs));
        for (std::int64_t j = reach.first; j < reach.last; ++j) {
            if (j >= v0 && j < v1) {  // the vectorised run: skip it whole
                j = v1 - 1;
                continue;
            }
            const BandRange r = reach.of(j);
            T acc = xp[j];
            for (std::int64_t i = r.lo; i <= r.hi; ++i) {
                const auto k = static_cast<std::size_t>(2 * i + pp - j);
                acc = add(acc, add(mul(f.lo[k], s[i]), mul(f.hi[k], d[i])));
            }
            xp[j] = acc;
        }
    }
    add_edge(edges.right());
}

// ---------------------------------------------------------------------------
// Periodic analysis.
//
// s holds ceil(n/2) and d floor(n/2) samples. An odd lane copies its last
// sample into the last element of s and filters the even rest, of period
// P = 2 d.len(). For i < d.len():
//   s[i] = (((+0 + lo[N-1] x[(2i - N/2 + 1) mod P]) + ...) + lo[0] x[(2i + N/2) mod P])
// and d[i] likewise with hi, the Euclidean remainder taken for every tap of
// an edge output on its own; interior outputs index directly.
template <std::size_t N, class T>
void dwt_per_forward(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                     std::span<const T> x, std::span<T> s, std::span<T> d, const std::source_location& loc) {
    using namespace kernel_detail;
    check_width<N>();
    using C = real_t<T>;
    check_per_bands(s.size(), d.size(), x.size(), loc);

    const std::size_t n = x.size();
    if (s.size() == d.size() + 1) s[s.size() - 1] = x[n - 1];
    const std::size_t m = d.size();
    if (m == 0) return;

    const Taps<C, N> f = load_taps<C>(lowpass, highpass);
    constexpr std::size_t h = N / 2;
    constexpr std::size_t e = N / 4;
    const auto period = static_cast<std::int64_t>(2 * m);
    const T* xp = x.data();

    auto edge = [&](std::size_t i) {
        T as{}, ad{};
        const std::int64_t j0 = static_cast<std::int64_t>(2 * i) - static_cast<std::int64_t>(h) + 1;
        for (std::size_t t = 0; t < N; ++t) {
            const std::size_t k = N - 1 - t;
            const T v = xp[boundary_detail::periodic_index(j0 + static_cast<std::int64_t>(t), period)];
            as = add(as, mul(f.lo[k], v));
            ad = add(ad, mul(f.hi[k], v));
        }
        s[i] = as;
        d[i] = ad;
    };

    const std::size_t left = std::min(m, e);
    const std::size_t right = std::max(left, m > e ? m - e : 0);
    for (std::size_t i = 0; i < left; ++i) edge(i);
    if (right > left)
        vec::analysis<N>(f.lo, f.hi, xp + (2 * left + 1 - h), s.data() + left, d.data() + left, right - left);
    for (std::size_t i = right; i < m; ++i) edge(i);
}

// ---------------------------------------------------------------------------
// Periodic synthesis.
//
// s holds ceil(n/2) and d floor(n/2) samples. An odd lane copies the last
// element of s into x[n-1]. With m = d.len(), q = N/2 - 1 and period 2m,
// band sample i and tap k add lo[k] s[i] + hi[k] d[i] to x[(2i + k - q) mod 2m].
// Each x[t] sums the N/2 taps k of the parity of t + q in decreasing k (sample
// index i = ((t + q - k)/2) mod m, increasing before the wrap), starting from
// +0.0; no tap is skipped, zero coefficients included. With the filters
// time-reversed this is the exact transpose of dwt_per_forward.
template <std::size_t N, class T>
void dwt_per_inverse(const std::array<double, N>& lowpass, const std::array<double, N>& highpass,
                     std::span<const T> s, std::span<const T> d, std::span<T> x, const std::source_location& loc) {
    using namespace kernel_detail;
    check_width<N>();
    using C = real_t<T>;
    check_per_bands(s.size(), d.size(), x.size(), loc);

    const std::size_t n = x.size();
    if (s.size() == d.size() + 1) x[n - 1] = s[s.size() - 1];
    const std::size_t m = d.size();
    if (m == 0) return;

    const Taps<C, N> f = load_taps<C>(lowpass, highpass);
    constexpr std::int64_t h = N / 2;
    constexpr std::int64_t q = h - 1;
    const auto mm = static_cast<std::int64_t>(m);
    const T* sp = s.data();
    const T* dp = d.data();
    // Outputs t = 2 i0 + h - 1 and t + 1 read band samples i0 .. i0 + h - 1;
    // for 0 <= i0 <= m - h these lie inside the bands and go in pairs.
    const std::int64_t t_lo = h - 1, t_hi = mm >= h ? 2 * (mm - h) + h + 1 : t_lo;
    if (t_hi > t_lo) vec::synthesis<N>(f.lo, f.hi, sp, dp, x.data() + t_lo, static_cast<std::size_t>(mm - h + 1));
    // The first band index of x[t]'s taps (that of its largest tap, N - 1 or
    // N - 2 by the parity of t + q), before the wrap.
    auto first_index = [](std::int64_t t) {
        const std::int64_t k0 = (t + q) % 2 == 1 ? static_cast<std::int64_t>(N) - 1 : static_cast<std::int64_t>(N) - 2;
        return (t + q - k0) / 2;  // exact: t + q - k0 is even
    };
    // Outputs t0 .. t1 - 1 at an edge: the band samples they read, wrapped,
    // are copied in order into a window, from which each is the same sum as
    // an interior output. Their first indices grow by one every two outputs,
    // and an edge has fewer than N outputs, so the window holds N samples.
    auto edge = [&](std::int64_t t0, std::int64_t t1) {
        if (t0 >= t1) return;
        const std::int64_t b = first_index(t0), e = first_index(t1 - 1) + h;
        std::array<T, N> ws, wd;
        for (std::int64_t i = b; i < e; ++i) {
            const std::int64_t j = boundary_detail::periodic_index(i, mm);
            ws[static_cast<std::size_t>(i - b)] = sp[j];
            wd[static_cast<std::size_t>(i - b)] = dp[j];
        }
        for (std::int64_t t = t0; t < t1; ++t) {
            const std::int64_t at = first_index(t) - b;
            const T* sw = ws.data() + at;
            const T* dw = wd.data() + at;
            x[static_cast<std::size_t>(t)] = (t + q) % 2 == 1 ? synthesis_sum<N - 1, N / 2>(f.lo, f.hi, sw, dw)
                                                              : synthesis_sum<N - 2, N / 2>(f.lo, f.hi, sw, dw);
        }
    };
    if (t_hi > t_lo) {
        edge(0, t_lo);
        edge(t_hi, 2 * mm);
    } else {
        edge(0, 2 * mm);
    }
}

}  // namespace vorl::dwt
