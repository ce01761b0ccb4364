// Convolution-DWT dispatch tables for element type std::complex<float>.
#include "dwt/dispatch_impl.hpp"

namespace vorl::dwt {

// The table is built by make_dwt_dispatch on the first call and lives in a function-local static,
// so every later call returns a reference to the same object.
template <>
const DwtDispatch<std::complex<float>>& dwt_dispatch<std::complex<float>>() {
    static const DwtDispatch<std::complex<float>> table = make_dwt_dispatch<std::complex<float>>();
    return table;
}

template <>
const DwtPerDispatch<std::complex<float>>& dwt_per_dispatch<std::complex<float>>() {
    // Concurrent first callers wait for this one initialisation.
    static const DwtPerDispatch<std::complex<float>> table = make_dwt_per_dispatch<std::complex<float>>();
    return table;
}

}  // namespace vorl::dwt
