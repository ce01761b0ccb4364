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
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>

#include "boundarys.hpp"
#include "lib.hpp"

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

// One operation on a block of `lanes` lanes, bands position-major (sample i
// of lane k at [i * pitch + k]): x of n rows, s of ns, d of nd. The bands the
// operation reads have rows of `lanes` elements and BLOCK_PAD spare rows
// before and after (dwt/block.hpp); the bands it writes have rows of `pitch`
// elements (pitch may be negative: rows of a reversed array) and only their
// first `lanes` elements of each row are written; `large` says that they are
// rows of a destination too large to stay in the cache, apart from what the
// operation reads (LaneChunk::stream), whose rows of whole cache lines are
// then written with streaming stores. Analysis operations read x and write s
// and d, synthesis operations the other way round; bc is used by forward and
// adjoint_forward of the non-periodic family only.
template <class T>
using ConvBlockFn = void (*)(T* x, std::uint64_t n, T* s, std::uint64_t ns, T* d, std::uint64_t nd,
                             std::size_t lanes, std::ptrdiff_t pitch, bool large, BoundaryCondition bc);

// One analysis operation on `lanes` contiguous lanes of n >= 1 samples at
// once: lane k at x[k], its bands at s[k] and d[k] (of the family's lengths,
// only written, none shared with a lane), with three scratch buffers `rows`
// of at least 2 MAX_FILTER_WIDTH rows of `lanes` samples each (dwt/block.hpp,
// analysis_lanes). bc is used by the non-periodic forward only.
template <class T>
using ConvLanesFn = void (*)(const T* const* x, T* const* s, T* const* d, std::size_t lanes, std::uint64_t n,
                             BoundaryCondition bc, const std::array<T*, 3>& rows);

// One synthesis operation on `lanes` contiguous lanes of n >= 1 samples at
// once, at most 128 bytes of samples wide: lane k at x[k] (only written)
// from its bands at s[k] and d[k] (of the family's lengths, none shared with
// a lane). bc is used by the non-periodic adjoint_forward only.
template <class T>
using ConvSynthesisLanesFn = void (*)(const T* const* s, const T* const* d, T* const* x, std::size_t lanes,
                                      std::uint64_t n, BoundaryCondition bc);

// A synthesis operation on a block of `lanes` lanes as ConvBlockFn, reading
// its bands where they lie: row i of s at s + i s_step, of d at d + i d_step
// (elements, either sign), none of them written by it. `stage`, when not
// null, is a buffer of stage_rows rows of `lanes` (see dwt/block.hpp)
// through which the synthesis may copy band rows that fall into few of the
// cache's sets, a segment at a time; the periodic family's copy every row
// so, and need it.
template <class T>
using ConvStridedSynthesisFn = void (*)(const T* s, std::ptrdiff_t s_step, std::uint64_t ns, const T* d,
                                        std::ptrdiff_t d_step, std::uint64_t nd, T* x, std::uint64_t n,
                                        std::size_t lanes, std::ptrdiff_t pitch, bool large, BoundaryCondition bc,
                                        T* stage);

// An analysis operation on a block of `lanes` lanes as ConvBlockFn, reading
// x where it lies: row i at x + i x_step (elements, either sign), none of it
// written by it; `rows` is a buffer as ConvBlockFn's x (BLOCK_PAD spare rows
// on both sides) for the rows it reads there (the periodic family's copy
// every row through it a segment at a time, so n + 2 BLOCK_PAD rows of it
// must make stage_rows).
template <class T>
using ConvStridedAnalysisFn = void (*)(const T* x, std::ptrdiff_t x_step, T* rows, std::uint64_t n, T* s,
                                       std::uint64_t ns, T* d, std::uint64_t nd, std::size_t lanes,
                                       std::ptrdiff_t pitch, bool large, BoundaryCondition bc);

template <class T>
struct ConvBlockOps {
    ConvBlockFn<T> adjoint_forward = nullptr;
    ConvBlockFn<T> adjoint_inverse = nullptr;
    ConvBlockFn<T> forward = nullptr;
    ConvBlockFn<T> inverse = nullptr;
    // The lanes forms of the two analysis operations.
    ConvLanesFn<T> adjoint_inverse_lanes = nullptr;
    ConvLanesFn<T> forward_lanes = nullptr;
    // The lanes forms of the two synthesis operations (the non-periodic
    // family has only adjoint_forward's).
    ConvSynthesisLanesFn<T> adjoint_forward_lanes = nullptr;
    ConvSynthesisLanesFn<T> inverse_lanes = nullptr;
    // The strided forms of the four operations (the periodic family's stage
    // every row they read, and need the buffers for it).
    ConvStridedSynthesisFn<T> adjoint_forward_strided = nullptr;
    ConvStridedSynthesisFn<T> inverse_strided = nullptr;
    ConvStridedAnalysisFn<T> adjoint_inverse_strided = nullptr;
    ConvStridedAnalysisFn<T> forward_strided = nullptr;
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

// Defined for float, double, std::complex<float> and std::complex<double>,
// each in its own translation unit.
template <class T>
const DwtDispatch<T>& dwt_dispatch();
template <class T>
const DwtPerDispatch<T>& dwt_per_dispatch();

template <>
const DwtDispatch<float>& dwt_dispatch<float>();
template <>
const DwtDispatch<double>& dwt_dispatch<double>();
template <>
const DwtDispatch<std::complex<float>>& dwt_dispatch<std::complex<float>>();
template <>
const DwtDispatch<std::complex<double>>& dwt_dispatch<std::complex<double>>();
template <>
const DwtPerDispatch<float>& dwt_per_dispatch<float>();
template <>
const DwtPerDispatch<double>& dwt_per_dispatch<double>();
template <>
const DwtPerDispatch<std::complex<float>>& dwt_per_dispatch<std::complex<float>>();
template <>
const DwtPerDispatch<std::complex<double>>& dwt_per_dispatch<std::complex<double>>();

}  // namespace vorl::dwt
