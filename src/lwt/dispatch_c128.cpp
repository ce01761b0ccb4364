// Lifting dispatch table for element type std::complex<double>.
#include "lwt/dispatch_impl.hpp"

namespace vorl::lwt {

template <>
const LwtDispatch<std::complex<double>>& lwt_dispatch<std::complex<double>>() {
    static const LwtDispatch<std::complex<double>> table = make_lwt_dispatch<std::complex<double>>();
    return table;
}

}  // namespace vorl::lwt
