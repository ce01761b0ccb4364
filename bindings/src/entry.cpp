// The frame of a transform function (see entry.hpp).
#include "entry.hpp"

#include "dwt/driver.hpp"

namespace vorl::py {

std::vector<std::uint64_t> dwt_expanded_shape(std::span<const std::uint64_t> shape,
                                              std::span<const std::uint64_t> axes, std::uint64_t level, Wavelet w) {
    try {
        return dwt::get_transform_shape(shape, axes, level, width_of(w));
    } catch (const ShapeOverflow& e) {
        throw_error(PyExc_OverflowError, e.what());
    }
}

}  // namespace vorl::py
