// Lifting schemes of the coiflet wavelets.
#pragma once

#include "coiflet.hpp"
#include "lwt/scheme.hpp"

namespace vorl::lwt {}  // namespace vorl::lwt
