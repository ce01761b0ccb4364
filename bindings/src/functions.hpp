// The module's function definitions, one array per family, in the order in
// which the exec step adds them (see FUNCTIONS in lib.cpp).
#pragma once

#include "numpy.hpp"

namespace vorl::py {

// lib.cpp: max_level, max_level_nd, get_dwt_shape.
extern PyMethodDef LEVEL_METHODS[3];
// lwt.cpp: lwt, ilwt, lwt_adj, ilwt_adj.
extern PyMethodDef LWT_METHODS[4];
// dwt.cpp: dwt, idwt, dwt_adj, idwt_adj, dwt_per, idwt_per, dwt_per_adj,
// idwt_per_adj.
extern PyMethodDef DWT_METHODS[8];

}  // namespace vorl::py
