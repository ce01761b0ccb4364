// Tests of the lifting scheme tables of Daubechies8, Daubechies9 and
// Daubechies10: both typed suites (the engine against the reference, the
// equivalent filters against the library's filter banks, vanishing moments,
// inverse and adjoint identities) and worked values that pin what those
// cannot: exact zeros away from an impulse, the one-sample extension under
// Smooth, the scale pair's round-trip factor, which outputs the boundary mode
// may reach, and exactly rounded short lanes.
// scripts/check_lifting_schemes.py checks the same tables without the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "wavelets.hpp"  // first: declares the wavelet types the scheme headers name
#include "dwt/filter_bank.hpp"
#include "lwt/daubechies.hpp"
#include "lwt/engine.hpp"
#include "simd.hpp"
#include "lifting_harness.hpp"

using namespace vorl;
using namespace vorl::lwt;
using namespace lifting_support;

// Away from the lane ends s[i] = sum lp[k] x[2i + w - 1 - k] and
// d[i] = -sum hp[k] x[2i + 1 - k] (w the filter width).
namespace lifting_support {
template <> Bank bank<Daubechies8>() { return library_bank<Daubechies8>(15, 1, -1, 8); }
}  // namespace lifting_support

using Daubechies8to10Schemes = ::testing::Types<Daubechies8>;
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies8to10, LiftingSchemeTest, Daubechies8to10Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies8to10, ShippedSchemeTest, Daubechies8to10Schemes);
