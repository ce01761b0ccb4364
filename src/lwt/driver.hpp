// Multilevel N-dimensional lifting transform: the transform record and the
// four parallel entry points.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "lwt.hpp"
#include "multilevel.hpp"
#include "ndview.hpp"

namespace vorl::lwt {

// The forms of a wavelet's four lifting operations for many lanes, each in
// Direction order.
template <class T>
struct LiftingForms {
    // The block forms; an empty form makes the passes transform lanes one by
    // one.
    std::array<LiftingBlock<T>, 4> block{};
    // The operations without their scaling; the passes then scale the bands
    // as they move them. Empty forms: the passes run the whole operations.
    std::array<UnscaledOp<T>, 4> steps{};
};

// One wavelet's four lifting operations for one element type, its filter
// width, the boundary mode of the call and the forms above.
template <class T>
using WaveletTransform = TransformRecord<LiftingFn<T>, LiftingFn<T>, LiftingFn<T>, LiftingFn<T>, LiftingForms<T>>;

// `axes` are normalised (each < ndim), repeats allowed (the entry point drops
// them); level 0 means the maximum level of the signal's shape over `axes`.
// Input and output have the same shape and must not overlap.
template <class T>
void par_forward_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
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
template <class T>
void par_adj_inverse_ndarray_multilevel(const WaveletTransform<T>& t, const ArrayView<const T>& input,
                                        const ArrayView<T>& output, std::span<const std::uint64_t> axes,
                                        std::uint64_t level);

}  // namespace vorl::lwt
