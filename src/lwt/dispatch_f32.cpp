// Lifting dispatch table for element type float.
#include "lwt/dispatch_impl.hpp"

namespace vorl::lwt {

template <>
const LwtDispatch<float>& lwt_dispatch<float>() {
    static const LwtDispatch<float> table = make_lwt_dispatch<float>();
    return table;
}

}  // namespace vorl::lwt
