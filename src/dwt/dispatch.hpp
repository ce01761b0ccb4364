// Per-element-type dispatch tables of the one-level convolution operations,
// indexed by the Wavelet discriminant (entry k is the operation of wavelet k;
// every entry is set).
//
// The operations work on one lane and its two bands, all contiguous, disjoint
// scratch buffers of the caller; inputs are only read and every element of
// the outputs is written, so scratch need not be cleared between lanes.
//
//   non-periodic family (DwtDispatch), with W the wavelet's WIDTH:
//     forward(x, s, d, bc)          x -> s, d   s, d: coeff_len(n, W) samples
//     inverse(s, d, x)              s, d -> x
//     adjoint_forward(s, d, x, bc)  s, d -> x   transpose of forward (same bc)
//     adjoint_inverse(x, s, d)      x -> s, d   transpose of inverse
//   periodic family (DwtPerDispatch), s: ceil(n/2), d: floor(n/2) samples:
//     forward(x, s, d)              x -> s, d
//     inverse(s, d, x)              s, d -> x
//     adjoint_forward(s, d, x)      s, d -> x   transpose of forward
//     adjoint_inverse(x, s, d)      x -> s, d   transpose of inverse
//
// n = x.size(). Band lengths that break these rules abort the call with
// vorl::AbortError (the kernels' length checks). bc is read through the
// reference; all lanes of one call may share one BoundaryCondition object.
//
// Each family's table also holds the same operations in forms for many lanes
// at once (ConvBlockOps, one table per body): a few bodies for all wavelets,
// compiled once per filter width (dwt/block.hpp, dwt/lanes.hpp), each given
// the filter pair of its wavelet and operation (ConvFilters).
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <span>

#include "boundarys.hpp"
#include "dwt/row_kernels.hpp"
#include "lib.hpp"
#include "real.hpp"
#include "simd.hpp"
#include "units.hpp"

namespace vorl::dwt {

// x -> (s, d) with a boundary mode: non-periodic forward.
template <class T>
using AnalysisBcFn = void (*)(std::span<const T> x, std::span<T> s, std::span<T> d, const BoundaryCondition& bc);
// (s, d) -> x with a boundary mode: non-periodic adjoint_forward.
template <class T>
using SynthesisBcFn = void (*)(std::span<const T> s, std::span<const T> d, std::span<T> x,
                               const BoundaryCondition& bc);
// x -> (s, d): non-periodic adjoint_inverse; periodic forward and adjoint_inverse.
template <class T>
using AnalysisFn = void (*)(std::span<const T> x, std::span<T> s, std::span<T> d);
// (s, d) -> x: non-periodic inverse; periodic inverse and adjoint_forward.
template <class T>
using SynthesisFn = void (*)(std::span<const T> s, std::span<const T> d, std::span<T> x);

// ---------------------------------------------------------------------------
// The kernels of one filter width and element type, which the forms for many
// lanes and the per-wavelet operations run.

// The one-lane kernels (dwt/kernels.hpp), their filters given as `width`
// taps each, tap 0 first; loc is the calling operation's, which a failed
// length check reports.
template <class T>
struct LaneKernels {
    void (*forward)(const double* lo, const double* hi, std::span<const T> x, std::span<T> s, std::span<T> d,
                    BoundaryCondition bc, const std::source_location& loc) = nullptr;
    void (*inverse)(const double* lo, const double* hi, std::span<const T> s, std::span<const T> d, std::span<T> x,
                    const std::source_location& loc) = nullptr;
    void (*adjoint_forward)(const double* lo, const double* hi, std::span<const T> s, std::span<const T> d,
                            std::span<T> x, BoundaryCondition bc, const std::source_location& loc) = nullptr;
    void (*per_forward)(const double* lo, const double* hi, std::span<const T> x, std::span<T> s, std::span<T> d,
                        const std::source_location& loc) = nullptr;
    void (*per_inverse)(const double* lo, const double* hi, std::span<const T> s, std::span<const T> d,
                        std::span<T> x, const std::source_location& loc) = nullptr;
};

// The vector runs along one lane of a body (dwt/vec.hpp), their taps in the
// working precision: analysis outputs [0, count) from the windows at w + 2q;
// the same for several lanes at once (`lanes`, for the pair's zero taps);
// synthesis output pairs [0, count), from +0.0 or continued from x.
template <class T>
struct LaneRuns {
    using C = real_t<T>;
    void (*analysis)(const C* lo, const C* hi, const T* w, T* s, T* d, std::size_t count) = nullptr;
    void (*lanes)(const C* lo, const C* hi, const T* const* w, std::ptrdiff_t w_at, T* const* s, T* const* d,
                  std::size_t at, std::size_t lanes, std::size_t count, std::size_t n, std::size_t m) = nullptr;
    void (*synthesis)(const C* lo, const C* hi, const T* s, const T* d, T* x, std::size_t count) = nullptr;
};

// A body's kernels of one width: the runs of its rows across lanes (for the
// AVX2 body, `wide` on 64-byte vectors for rows of whole and half chunks,
// where the processor has them) and along a lane.
template <class T>
struct BodyKernels {
    RowKernels<real_t<T>> rows;
    RowKernels<real_t<T>> wide;
    LaneRuns<T> runs;
};

template <class T>
struct WidthKernels {
    std::size_t width = 0;
    LaneKernels<T> lane;
    std::array<BodyKernels<T>, 2> body;  // [Body]
};

// The filter widths: 2, 4, ..., MAX_FILTER_WIDTH, entry N/2 - 1 of a table
// of widths.
inline constexpr std::size_t WIDTH_COUNT = MAX_FILTER_WIDTH / 2;
template <class T>
using WidthTable = std::array<WidthKernels<T>, WIDTH_COUNT>;

// Defined for float, double, std::complex<float> and std::complex<double>:
// every width's kernels, each width built in a unit of its own group
// (dwt/kernels_part.cpp.in).
template <class T>
const WidthTable<T>& width_kernels();

// The kernels of filter width w (even, 2 to MAX_FILTER_WIDTH): entry w/2 - 1
// of that table.
template <class T>
inline const WidthKernels<T>& kernels_of_width(std::size_t w) {
    return width_kernels<T>()[w / 2 - 1];
}

// ---------------------------------------------------------------------------
// The forms for many lanes.

// What a form runs with: its width's kernels in the table's body, and the
// filter pair of its wavelet and operation (`width` taps each, tap 0 first).
// zero_extension: an analysis form that extends by zeros whatever mode the
// call names (the transpose of synthesis).
template <class T>
struct ConvFilters {
    const WidthKernels<T>* kernels = nullptr;
    const BodyKernels<T>* body = nullptr;
    const double* lo = nullptr;
    const double* hi = nullptr;
    bool zero_extension = false;
    std::size_t width() const { return kernels->width; }
};

// The bands of one operation on a block of `lanes` lanes, position-major
// (sample i of lane k at [i * pitch + k]): x of n rows, s of ns, d of nd.
// Analysis operations read x and write s and d, synthesis operations the
// other way round. The bands an operation reads have rows of `lanes`
// elements and BLOCK_PAD spare rows before and after (dwt/staging.hpp) that
// it may write; the bands it writes have rows `pitch` elements apart
// (pitch may be negative: rows of a reversed array), of which it writes
// only the first `lanes` elements, and no spare rows.
template <class T>
struct BlockBands {
    T* x;
    std::uint64_t n;
    T* s;
    std::uint64_t ns;
    T* d;
    std::uint64_t nd;
};

// The rows an operation writes: `lanes` elements of rows `pitch` apart;
// `large` says that they are rows of a destination too large to stay in the
// cache, apart from what the operation reads (LaneChunk::stream), whose rows
// of whole cache lines are then written with streaming stores.
struct BlockRows {
    std::size_t lanes;
    std::ptrdiff_t pitch;
    bool large;
};

// A band a strided form reads where it lies: row i at first + i step
// (elements, either sign), none of it written by the form.
template <class T>
struct StridedBand {
    const T* first;
    std::ptrdiff_t step;
};

// One operation on a block (bc is used by forward and adjoint_forward of the
// non-periodic family only).
template <class T>
using ConvBlockFn = void (*)(const ConvFilters<T>& f, const BlockBands<T>& b, const BlockRows& r,
                             BoundaryCondition bc);

// An analysis operation on a block as ConvBlockFn, reading x where it lies;
// b.x is a buffer as ConvBlockFn's x for the rows it reads there (the
// periodic family's copy every row through it a segment at a time, so
// n + 2 BLOCK_PAD rows of it must make stage_rows).
template <class T>
using ConvStridedAnalysisFn = void (*)(const ConvFilters<T>& f, StridedBand<T> x, const BlockBands<T>& b,
                                       const BlockRows& r, BoundaryCondition bc);

// A synthesis operation on a block as ConvBlockFn, reading its bands s and d
// where they lie (b.s and b.d are not read). `stage`, when not null, is a
// buffer of stage_rows rows of `lanes` (see dwt/staging.hpp) through which
// the synthesis may copy band rows that fall into few of the cache's sets,
// a segment at a time; the periodic family's copy every row so, and need it.
template <class T>
using ConvStridedSynthesisFn = void (*)(const ConvFilters<T>& f, StridedBand<T> s, StridedBand<T> d,
                                        const BlockBands<T>& b, const BlockRows& r, BoundaryCondition bc, T* stage);

// One analysis operation on `lanes` contiguous lanes of n >= 1 samples at
// once: lane k at x[k], its bands at s[k] and d[k] (of the family's lengths,
// only written, none shared with a lane), with three scratch buffers `rows`
// of at least 2 MAX_FILTER_WIDTH rows of `lanes` samples each (dwt/lanes.hpp).
// bc is used by the non-periodic forward only.
template <class T>
using ConvLanesFn = void (*)(const ConvFilters<T>& f, const T* const* x, T* const* s, T* const* d,
                             std::size_t lanes, std::uint64_t n, BoundaryCondition bc, const std::array<T*, 3>& rows);

// One synthesis operation on `lanes` contiguous lanes of n >= 1 samples at
// once, at most 128 bytes of samples wide: lane k at x[k] (only written)
// from its bands at s[k] and d[k] (of the family's lengths, none shared with
// a lane). bc is used by the non-periodic adjoint_forward only.
template <class T>
using ConvSynthesisLanesFn = void (*)(const ConvFilters<T>& f, const T* const* s, const T* const* d, T* const* x,
                                      std::size_t lanes, std::uint64_t n, BoundaryCondition bc);

// A form given its filters: called as the operation it is, with the form's
// own arguments; false where the family has no such form.
template <class T, class Fn>
struct ConvForm;
template <class T, class... A>
struct ConvForm<T, void (*)(const ConvFilters<T>&, A...)> {
    void (*fn)(const ConvFilters<T>&, A...) = nullptr;
    ConvFilters<T> f{};

    explicit operator bool() const { return fn != nullptr; }
    void operator()(A... a) const { fn(f, a...); }
};

// The bodies of the forms, one per kind of operation and body: the
// non-periodic analysis (whose transpose of synthesis runs it with the
// synthesis pair reversed and zero_extension), synthesis and transpose of
// analysis, and the periodic analysis and synthesis (whose adjoints run them
// with the pairs reversed), in their block, strided and lanes forms.
template <class T>
struct ConvFormFns {
    ConvBlockFn<T> forward, inverse, adjoint_forward, per_forward, per_inverse;
    ConvStridedAnalysisFn<T> forward_strided, per_forward_strided;
    ConvStridedSynthesisFn<T> inverse_strided, adjoint_forward_strided, per_inverse_strided;
    ConvLanesFn<T> forward_lanes, per_forward_lanes;
    ConvSynthesisLanesFn<T> per_inverse_lanes, adjoint_forward_lanes;
};

// Defined for the four element types, each in the unit of its forms.
template <class T>
const ConvFormFns<T>& conv_forms(Body body);

template <class T>
struct ConvBlockOps {
    ConvForm<T, ConvBlockFn<T>> adjoint_forward;
    ConvForm<T, ConvBlockFn<T>> adjoint_inverse;
    ConvForm<T, ConvBlockFn<T>> forward;
    ConvForm<T, ConvBlockFn<T>> inverse;
    // The lanes forms of the two analysis operations.
    ConvForm<T, ConvLanesFn<T>> adjoint_inverse_lanes;
    ConvForm<T, ConvLanesFn<T>> forward_lanes;
    // The lanes forms of the two synthesis operations (the non-periodic
    // family has only adjoint_forward's).
    ConvForm<T, ConvSynthesisLanesFn<T>> adjoint_forward_lanes;
    ConvForm<T, ConvSynthesisLanesFn<T>> inverse_lanes;
    // The strided forms of the four operations (the periodic family's stage
    // every row they read, and need the buffers for it).
    ConvForm<T, ConvStridedSynthesisFn<T>> adjoint_forward_strided;
    ConvForm<T, ConvStridedSynthesisFn<T>> inverse_strided;
    ConvForm<T, ConvStridedAnalysisFn<T>> adjoint_inverse_strided;
    ConvForm<T, ConvStridedAnalysisFn<T>> forward_strided;

    // The forms of direction D: its block form, its lanes form and its
    // strided form.
    template <Direction D>
    const auto& block_of() const {
        return by_direction<D>(forward, inverse, adjoint_forward, adjoint_inverse);
    }
    template <Direction D>
    const auto& lanes_of() const {
        return by_direction<D>(forward_lanes, inverse_lanes, adjoint_forward_lanes, adjoint_inverse_lanes);
    }
    template <Direction D>
    const auto& strided_of() const {
        return by_direction<D>(forward_strided, inverse_strided, adjoint_forward_strided, adjoint_inverse_strided);
    }
};

// Each family's table also holds the block forms of its four operations, one
// table per body indexed by Body; the Avx2 one runs only when process_body()
// is Avx2.
template <class T>
struct DwtDispatch {
    std::array<SynthesisBcFn<T>, WAVELET_COUNT> adjoint_forward;
    std::array<AnalysisFn<T>, WAVELET_COUNT> adjoint_inverse;
    std::array<AnalysisBcFn<T>, WAVELET_COUNT> forward;
    std::array<SynthesisFn<T>, WAVELET_COUNT> inverse;
    std::array<std::array<ConvBlockOps<T>, WAVELET_COUNT>, 2> block;  // [Body]
};

template <class T>
struct DwtPerDispatch {
    std::array<SynthesisFn<T>, WAVELET_COUNT> adjoint_forward;  // adjoint_forward_per
    std::array<AnalysisFn<T>, WAVELET_COUNT> adjoint_inverse;   // adjoint_inverse_per
    std::array<AnalysisFn<T>, WAVELET_COUNT> forward;           // forward_per
    std::array<SynthesisFn<T>, WAVELET_COUNT> inverse;          // inverse_per
    std::array<std::array<ConvBlockOps<T>, WAVELET_COUNT>, 2> block;  // [Body]
};

// Defined for float, double, std::complex<float> and std::complex<double>.
template <class T>
const DwtDispatch<T>& dwt_dispatch();
template <class T>
const DwtPerDispatch<T>& dwt_per_dispatch();

// Both families' tables, made on first use from every wavelet family's
// entries, each family's made in the unit of its tables (dwt/tables.cpp.in),
// which sets its filler in DWT_FAMILIES as the module loads (as
// WIDTH_PARTS, dwt/width_table.hpp).
template <class T>
struct DwtTables {
    DwtDispatch<T> dwt{};
    DwtPerDispatch<T> per{};
};
template <class T>
inline std::array<void (*)(DwtTables<T>&), WAVELET_FAMILY_COUNT> DWT_FAMILIES{};

}  // namespace vorl::dwt
