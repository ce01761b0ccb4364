// Lifting schemes of the daubechies wavelets.
#pragma once

#include "daubechies.hpp"
#include "lwt/scheme.hpp"

namespace vorl::lwt {}  // namespace vorl::lwt
