// Lifting schemes of the symlet wavelets.
#pragma once

#include "symlet.hpp"
#include "lwt/scheme.hpp"

namespace vorl::lwt {}  // namespace vorl::lwt
