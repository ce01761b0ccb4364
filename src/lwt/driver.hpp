// Multilevel N-dimensional lifting transform: the transform record and the
// four parallel entry points.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "lwt.hpp"
#include "ndview.hpp"

namespace vorl::lwt {

// One wavelet's four lifting operations for one element type, its filter
// width and the boundary mode of the call.
template <class T>
struct WaveletTransform {
    LiftingFn<T> adjoint_forward;
    LiftingFn<T> adjoint_inverse;
    LiftingFn<T> forward;
    LiftingFn<T> inverse;
    std::uint64_t filter_width;
    BoundaryCondition bc;
    // The block forms of the four operations in Direction order (forward,
    // inverse, adjoint_forward, adjoint_inverse); an empty form makes the
    // passes transform lanes one by one.
    std::array<LiftingBlock<T>, 4> block{};
    // The four operations without their scaling, in Direction order; the
    // passes then scale the bands as they move them. Empty forms: the
    // passes run the whole operations above.
    std::array<UnscaledOp<T>, 4> steps{};
};

// `axes` are normalised (each < ndim) and deduplicated by the caller; level 0
// means the maximum level of the signal's shape over `axes`. Input and output
// have the same shape and must not overlap.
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
