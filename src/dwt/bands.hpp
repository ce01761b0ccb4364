// The band-length rule of the convolution transforms, the checks the
// kernels make of their bands, and the ranges of band indices that a lane's
// edges and interior reach.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>

#include "error.hpp"
#include "lib.hpp"

namespace vorl::dwt {

// Length of each band of one non-periodic level for a lane of n samples and a
// filter of width w: (n + w/2)/2 + (w/2)/2 in integer division, written so
// that it cannot overflow. The kernels check their bands against it and the
// multilevel driver sizes its levels with it.
constexpr std::uint64_t coeff_len(std::uint64_t n, std::uint64_t w) { return n / 2 + (n % 2 + w / 2) / 2 + (w / 2) / 2; }


namespace kernel_detail {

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

// The samples of a lane of n all of whose width/2 terms in the transpose of
// analysis come from interior band indices: `pairs` pairs from sample
// `first` on (none when pairs is 0).
struct InteriorPairs {
    std::int64_t first, pairs;
};
inline InteriorPairs interior_pairs(std::size_t width, std::uint64_t n) {
    const auto p = static_cast<std::int64_t>((width / 2) % 2), h = static_cast<std::int64_t>(width / 2);
    const BandSpan span = interior_span(width, n);
    const auto left = static_cast<std::int64_t>(span.left), right = static_cast<std::int64_t>(span.right);
    const std::int64_t pairs = right > left ? right - h - left + 1 : 0;
    return {2 * left + p - 1, std::max<std::int64_t>(0, pairs)};
}

template <std::size_t N>
constexpr void check_width() {
    static_assert(N >= 2 && N <= MAX_FILTER_WIDTH && N % 2 == 0, "filter widths are even, 2 to 22");
}

}  // namespace kernel_detail

}  // namespace vorl::dwt
