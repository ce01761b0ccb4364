// The module's function definitions, one array per family, in the order in
// which the exec step adds them (see FUNCTIONS in lib.cpp).
#pragma once

#include "common.hpp"

namespace vorl::py {

// lib.cpp: max_level, max_level_nd (get_dwt_shape joins them as the third).
extern PyMethodDef LEVEL_METHODS[2];
// lwt.cpp: lwt, ilwt, lwt_adj, ilwt_adj.
extern PyMethodDef LWT_METHODS[4];

}  // namespace vorl::py
