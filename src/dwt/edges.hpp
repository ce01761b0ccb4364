// The plans the convolution kernels make once per lane length and share
// across the lanes of a pass: the edge scatter of the transpose of analysis
// (AdjointEdges) and its four-sample programs (AdjointPrograms), and the
// extension sources of the analysis edges (EdgeSources), each kept per
// thread for the last length it was made for (thread_plan).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "boundarys.hpp"
#include "dwt/bands.hpp"
#include "dwt/vectors.hpp"
#include "lib.hpp"
#include "simd.hpp"

namespace vorl::dwt::kernel_detail {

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
    // m is coeff_len(n, width), never fewer than the left edge's band indices.
    const auto [left, right] = interior_span(width, n);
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

inline constexpr std::int64_t parity_of(std::size_t width) { return static_cast<std::int64_t>((width / 2) % 2); }

template <class C>
void make_adjoint_programs(AdjointPrograms<C>& a, std::size_t width, const double* lowpass, const double* highpass,
                           std::uint64_t n, const AdjointEdges<C>& edges, std::int64_t v0, std::int64_t v1) {
    using P = AdjointPrograms<C>;
    const std::int64_t p = parity_of(width);
    const InteriorReach reach(width, n);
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
template <class C>
const AdjointPrograms<C>& adjoint_programs(std::size_t width, const double* lowpass, const double* highpass,
                                           std::uint64_t n, std::uint64_t m, BoundaryCondition bc, std::int64_t v0,
                                           std::int64_t v1) {
    ProgramKey key;
    static_cast<PlanKey&>(key) = {width, n, m, bc};
    std::memcpy(key.lo, lowpass, width * sizeof(double));
    std::memcpy(key.hi, highpass, width * sizeof(double));
    return thread_plan<AdjointPrograms<C>>(key, [&](AdjointPrograms<C>& plan) {
        make_adjoint_programs<C>(plan, width, lowpass, highpass, n, adjoint_edges<C>(width, n, m, bc), v0, v1);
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

}  // namespace vorl::dwt::kernel_detail
