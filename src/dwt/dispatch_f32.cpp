// Convolution-DWT dispatch tables for element type float.
#include "dwt/dispatch_impl.hpp"

namespace vorl::dwt {

template <>
const DwtDispatch<float>& dwt_dispatch<float>() {
    static const DwtDispatch<float> table = make_dwt_dispatch<float>();
    return table;
}

template <>
const DwtPerDispatch<float>& dwt_per_dispatch<float>() {
    static const DwtPerDispatch<float> table = make_dwt_per_dispatch<float>();
    return table;
}

}  // namespace vorl::dwt
