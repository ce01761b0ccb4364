// The convolution discrete wavelet transform, one level: kernels, the shape
// of a filter bank, the per-wavelet operations and their dispatch tables. The
// banks themselves are the wavelet families' (wavelets.hpp).
#pragma once

#include "dwt/dispatch.hpp"
#include "dwt/kernels.hpp"
#include "dwt/transform.hpp"
#include "filter_bank.hpp"
