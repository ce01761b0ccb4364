// Convolution-DWT dispatch tables for element type std::complex<double>.
#include "dwt/dispatch_impl.hpp"

namespace vorl::dwt {

// The table is built by make_dwt_dispatch on the first call and lives in a function-local static,
// so every later call returns a reference to the same object.
template <>
const DwtDispatch<std::complex<double>>& dwt_dispatch<std::complex<double>>() {
    static const DwtDispatch<std::complex<double>> table = make_dwt_dispatch<std::complex<double>>();
    return table;
}

template <>
const DwtPerDispatch<std::complex<double>>& dwt_per_dispatch<std::complex<double>>() {
    // Concurrent first callers wait for this one initialisation.
    static const DwtPerDispatch<std::complex<double>> table = make_dwt_per_dispatch<std::complex<double>>();
    return table;
}

}  // namespace vorl::dwt
