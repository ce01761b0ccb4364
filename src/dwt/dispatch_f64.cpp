// Convolution-DWT dispatch tables for element type double.
#include "dwt/dispatch_impl.hpp"

namespace vorl::dwt {

template <>
const DwtDispatch<double>& dwt_dispatch<double>() {
    static const DwtDispatch<double> table = make_dwt_dispatch<double>();
    return table;
}

template <>
const DwtPerDispatch<double>& dwt_per_dispatch<double>() {
    static const DwtPerDispatch<double> table = make_dwt_per_dispatch<double>();
    return table;
}

}  // namespace vorl::dwt
