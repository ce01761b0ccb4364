// Multilevel N-dimensional convolution DWT (expanded coefficient layout) and
// periodic DWT (same-shape layout): transform records, the expanded shape and
// the four entry points of each family.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dwt/dispatch.hpp"
#include "multilevel.hpp"
#include "ndview.hpp"

namespace vorl::dwt {

// The expanded shape: every axis in `axes` of signal length n takes
// D_1 + ... + D_(J-1) + 2 D_J with D_j = coeff_len(D_(j-1), width), D_0 = n.
// Computed in closed form past the band length's fixed point, so any level is
// answered at once; throws ShapeOverflow when an extent exceeds 64 bits.
std::vector<std::uint64_t> get_transform_shape(std::span<const std::uint64_t> shape,
                                               std::span<const std::uint64_t> axes, std::uint64_t level,
                                               std::uint64_t width);

// One wavelet's four one-level operations for one element type, its filter
// width, the boundary mode of the call and the forms of the operations for
// many lanes: non-periodic, and periodic (without a boundary mode).
template <class T>
using WaveletTransform = TransformRecord<SynthesisBcFn<T>, AnalysisFn<T>, AnalysisBcFn<T>, SynthesisFn<T>, ConvBlockOps<T>>;
template <class T>
using WaveletTransformPer =
    TransformRecord<SynthesisFn<T>, AnalysisFn<T>, AnalysisFn<T>, SynthesisFn<T>, ConvBlockOps<T>, NoBoundaryMode>;

// Non-periodic. Forward-shaped (dwt, idwt_adj): input of the signal shape,
// output of the expanded shape. Inverse-shaped (idwt, dwt_adj): input of the
// expanded shape, output of the signal shape; the input is only read (the
// levels are synthesised in a private workspace). Axes below ndim, repeats
// allowed; level 0 is the maximum level of the signal shape.
template <class T>
void par_forward_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
                                    const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                    std::uint64_t level);
template <class T>
void par_adj_inverse_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
                                        const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                        std::uint64_t level);
template <class T>
void par_inverse_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
                                    const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                    std::uint64_t level);
template <class T>
void par_adj_forward_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
                                        const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                        std::uint64_t level);

// Periodic: input and output of the same shape.
template <class T>
void par_forward_ndarray_multilevel(const WaveletTransformPer<T>& t, const ArrayView<const T>& input,
                                    const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                    std::uint64_t level);
template <class T>
void par_adj_inverse_ndarray_multilevel(const WaveletTransformPer<T>& t, const ArrayView<const T>& input,
                                        const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                        std::uint64_t level);
template <class T>
void par_inverse_ndarray_multilevel(const WaveletTransformPer<T>& t, const ArrayView<const T>& input,
                                    const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                    std::uint64_t level);
template <class T>
void par_adj_forward_ndarray_multilevel(const WaveletTransformPer<T>& t, const ArrayView<const T>& input,
                                        const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                        std::uint64_t level);

}  // namespace vorl::dwt
