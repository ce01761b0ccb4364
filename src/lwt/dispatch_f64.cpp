// Lifting dispatch table for element type double.
#include "lwt/dispatch_impl.hpp"

namespace vorl::lwt {

template <>
const LwtDispatch<double>& lwt_dispatch<double>() {
    static const LwtDispatch<double> table = make_lwt_dispatch<double>();
    return table;
}

}  // namespace vorl::lwt
