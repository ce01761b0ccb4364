// The convolution discrete wavelet transform, one level: kernels, filter
// banks, the per-wavelet operations and their dispatch tables.
#pragma once

#include "dwt/dispatch.hpp"
#include "dwt/filter_bank.hpp"
#include "dwt/kernels.hpp"
#include "dwt/transform.hpp"
#include "wavelets.hpp"
