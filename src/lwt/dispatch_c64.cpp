// Lifting dispatch table for element type std::complex<float>.
#include "lwt/dispatch_impl.hpp"

namespace vorl::lwt {

template <>
const LwtDispatch<std::complex<float>>& lwt_dispatch<std::complex<float>>() {
    static const LwtDispatch<std::complex<float>> table = make_lwt_dispatch<std::complex<float>>();
    return table;
}

}  // namespace vorl::lwt
