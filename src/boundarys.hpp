// Boundary modes and the boundary extension rule, in two forms that agree:
// the value form evaluated inline by kernels (`extended_sample`) and the
// linear form `BoundaryExtension::get_parts` used by the adjoint operations.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "error.hpp"
#include "real.hpp"

namespace vorl {

enum class BoundaryCondition : std::uint8_t {
    Zero, Periodic, Constant, Symmetric, Reflect, Antisymmetric, Smooth, Antireflect,
};

inline constexpr std::size_t BOUNDARY_COUNT = 8;
inline constexpr std::array<std::string_view, BOUNDARY_COUNT> BOUNDARY_NAMES = {
    "Zero", "Periodic", "Constant", "Symmetric", "Reflect", "Antisymmetric", "Smooth", "Antireflect",
};

// One term of an extended sample: x[index], or coefficient * x[index].
template <class C>
struct Part {
    enum Kind : std::uint8_t { Index = 0, Scaled = 1 };
    Kind kind;
    C coefficient;
    std::int64_t index;

    friend constexpr bool operator==(const Part& a, const Part& b) {
        return a.kind == b.kind && a.index == b.index && (a.kind == Index || a.coefficient == b.coefficient);
    }
};

// The terms of one extended sample: at most three, held inline.
template <class C>
class PartList {
public:
    constexpr void push(Part<C> p) { items_[len_++] = p; }
    constexpr std::size_t size() const { return len_; }
    constexpr bool empty() const { return len_ == 0; }
    constexpr const Part<C>& operator[](std::size_t k) const { return items_[k]; }
    constexpr const Part<C>* begin() const { return items_.data(); }
    constexpr const Part<C>* end() const { return items_.data() + len_; }

private:
    // Only the first len_ items are ever read; the rest stay unset, so that
    // arrays of lists cost nothing to declare.
    std::array<Part<C>, 3> items_;
    std::size_t len_ = 0;
};

namespace boundary_detail {

// Mirror steps of Symmetric (reflect about the outer half-point): returns the
// in-range index, counting the steps in k.
constexpr std::int64_t mirror_symmetric(std::int64_t i, std::int64_t n, std::uint64_t& k) {
    k = 0;
    while (i < 0 || i >= n) {
        i = i < 0 ? -1 - i : 2 * n - 1 - i;
        ++k;
    }
    return i;
}

// Mirror steps of Reflect (about the edge sample); n >= 2. A and B accumulate
// the Antireflect multiples of x[0] and x[n-1]: +2 for odd steps, -2 for even.
constexpr std::int64_t mirror_reflect(std::int64_t i, std::int64_t n, std::uint64_t& k, std::int64_t& a,
                                      std::int64_t& b) {
    k = 0;
    a = 0;
    b = 0;
    while (i < 0 || i >= n) {
        ++k;
        const std::int64_t m = (k & 1) ? 2 : -2;
        if (i < 0) {
            i = -i;
            a += m;
        } else {
            i = 2 * n - 2 - i;
            b += m;
        }
    }
    return i;
}

// The Euclidean remainder of i by n > 0. Kernels ask it mostly of indices
// less than a period outside [0, n), which one addition or subtraction maps
// without a division.
constexpr std::int64_t periodic_index(std::int64_t i, std::int64_t n) {
    if (i < 0) {
        if (i >= -n) return i + n;
    } else if (i < n) {
        return i;
    } else if (i - n < n) {
        return i - n;
    }
    std::int64_t r = i % n;
    return r < 0 ? r + n : r;
}

}  // namespace boundary_detail

struct BoundaryExtension {
    // The linear form: the list of terms whose sum is the sample at index i of
    // a band of length n under mode bc.
    template <class C>
    static constexpr PartList<C> get_parts(BoundaryCondition bc, std::uint64_t n, std::int64_t i) {
        PartList<C> out;
        fill_parts(bc, n, i, out);
        return out;
    }

    // The same terms appended to `out` (empty), which callers that keep
    // windows of lists fill in place.
    template <class C>
    static constexpr void fill_parts(BoundaryCondition bc, std::uint64_t n, std::int64_t i, PartList<C>& out) {
        using namespace boundary_detail;
        using P = Part<C>;
        if (n == 0) return;
        const auto nn = static_cast<std::int64_t>(n);
        const bool in_range = i >= 0 && i < nn;
        switch (bc) {
            case BoundaryCondition::Periodic:
                out.push({P::Index, C(1), periodic_index(i, nn)});
                return;
            case BoundaryCondition::Constant:
                out.push({P::Index, C(1), in_range ? i : (i < 0 ? 0 : nn - 1)});
                return;
            default:
                break;
        }
        if (in_range) {
            out.push({P::Index, C(1), i});
            return;
        }
        std::uint64_t k = 0;
        switch (bc) {
            case BoundaryCondition::Zero:
                return;
            case BoundaryCondition::Symmetric:
                out.push({P::Index, C(1), mirror_symmetric(i, nn, k)});
                return;
            case BoundaryCondition::Antisymmetric: {
                const std::int64_t j = mirror_symmetric(i, nn, k);
                if (k & 1)
                    out.push({P::Scaled, C(-1), j});
                else
                    out.push({P::Index, C(1), j});
                return;
            }
            default:
                break;
        }
        if (nn == 1) {  // Reflect, Smooth, Antireflect on a one-sample band
            out.push({P::Index, C(1), 0});
            return;
        }
        switch (bc) {
            case BoundaryCondition::Reflect: {
                std::int64_t a = 0, b = 0;
                out.push({P::Index, C(1), mirror_reflect(i, nn, k, a, b)});
                return;
            }
            case BoundaryCondition::Smooth:
                if (i < 0) {
                    out.push({P::Scaled, static_cast<C>(1 - i), 0});
                    out.push({P::Scaled, static_cast<C>(i), 1});
                } else {
                    out.push({P::Scaled, static_cast<C>(nn - 1 - i), nn - 2});
                    out.push({P::Scaled, static_cast<C>(i - nn + 2), nn - 1});
                }
                return;
            case BoundaryCondition::Antireflect: {
                std::int64_t a = 0, b = 0;
                const std::int64_t j = mirror_reflect(i, nn, k, a, b);
                if (a != 0) out.push({P::Scaled, static_cast<C>(a), 0});
                if (b != 0) out.push({P::Scaled, static_cast<C>(b), nn - 1});
                if (k & 1)
                    out.push({P::Scaled, C(-1), j});
                else
                    out.push({P::Index, C(1), j});
                return;
            }
            default:
                return;
        }
    }
};

// Where the value form of mode bc takes sample i outside [0, n) from, n >= 1:
// dropped (Zero), lane sample `index` or its negation, or computed from
// several samples (Smooth, Antireflect). The same for every lane of length
// n, so a kernel may work it out once for all its lanes.
struct ExtensionSource {
    enum Kind : std::uint8_t { Drop, Copy, Negate, Computed };
    Kind kind;
    std::int64_t index;
};

inline ExtensionSource extension_source(BoundaryCondition bc, std::int64_t n, std::int64_t i) {
    using namespace boundary_detail;
    using E = ExtensionSource;
    std::uint64_t k = 0;
    switch (bc) {
        case BoundaryCondition::Zero:
            return {E::Drop, 0};
        case BoundaryCondition::Periodic:
            return {E::Copy, periodic_index(i, n)};
        case BoundaryCondition::Constant:
            return {E::Copy, i < 0 ? 0 : n - 1};
        case BoundaryCondition::Symmetric:
            return {E::Copy, mirror_symmetric(i, n, k)};
        case BoundaryCondition::Antisymmetric: {
            const std::int64_t j = mirror_symmetric(i, n, k);
            return {(k & 1) ? E::Negate : E::Copy, j};
        }
        default:
            break;
    }
    if (n == 1) return {E::Copy, 0};
    switch (bc) {
        case BoundaryCondition::Reflect: {
            std::int64_t a = 0, b = 0;
            return {E::Copy, mirror_reflect(i, n, k, a, b)};
        }
        case BoundaryCondition::Smooth:
        case BoundaryCondition::Antireflect:
            return {E::Computed, 0};
        default:
            return {E::Drop, 0};
    }
}

// The value form: the sample at index i (in range or not) of the band
// x[0..n) under mode bc, n >= 1; x is anything indexable by sample (a
// pointer to a contiguous band, or a strided band of a block of lanes).
// Returns false when the tap is to be dropped (Zero mode outside the band).
// Every product and sum is rounded on its own; complex samples are extended
// on both parts alike. `src` is extension_source(bc, n, i) for i outside.
template <class T, class Band>
inline bool extended_sample(BoundaryCondition bc, const Band& x, std::uint64_t n, std::int64_t i,
                            const ExtensionSource& src, T& out) {
    using namespace boundary_detail;
    using R = real_t<T>;
    const auto nn = static_cast<std::int64_t>(n);
    switch (src.kind) {
        case ExtensionSource::Drop:
            return false;
        case ExtensionSource::Copy:
            out = x[src.index];
            return true;
        case ExtensionSource::Negate:
            out = -x[src.index];
            return true;
        case ExtensionSource::Computed:
            break;
    }
    if (bc == BoundaryCondition::Smooth) {
        if (i < 0) {
            T d = x[1] - x[0];
            d = d * static_cast<R>(i);
            out = d + x[0];
        } else {
            T d = x[nn - 1] - x[nn - 2];
            d = d * static_cast<R>(i - (nn - 1));
            out = d + x[nn - 1];
        }
        return true;
    }
    // Antireflect
    std::uint64_t k = 0;
    std::int64_t a = 0, b = 0;
    const std::int64_t j = mirror_reflect(i, nn, k, a, b);
    T t;
    if (a != 0) {
        t = x[0] * static_cast<R>(a);
        if (b != 0) t = t + x[nn - 1] * static_cast<R>(b);
    } else {
        t = x[nn - 1] * static_cast<R>(b);
    }
    const T sv = (k & 1) ? -x[j] : x[j];
    out = sv + t;
    return true;
}

template <class T, class Band>
inline bool extended_sample(BoundaryCondition bc, const Band& x, std::uint64_t n, std::int64_t i, T& out) {
    const auto nn = static_cast<std::int64_t>(n);
    if (i >= 0 && i < nn) {
        out = x[i];
        return true;
    }
    return extended_sample(bc, x, n, i, extension_source(bc, nn, i), out);
}

}  // namespace vorl
