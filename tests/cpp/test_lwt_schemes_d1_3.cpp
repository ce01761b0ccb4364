// The typed suites of lifting_harness.hpp on Daubechies1, Daubechies2 and Daubechies3: the
// engine against the one-tap reference, round trips, exact transposes, the
// block forms, equivalent filters against the banks typed from the published
// taps, vanishing moments, Periodic as the circular filter bank. Their worked
// values are in test_lwt_schemes.cpp.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "wavelets.hpp"  // first: declares the wavelet types the scheme headers name
#include "lwt/daubechies.hpp"
#include "lwt/engine.hpp"
#include "lifting_harness.hpp"

using namespace vorl;
using namespace vorl::lwt;
using namespace lifting_support;

// Filter banks as typed from the wavelets' published taps (a second
// transcription, beside the library's own).
namespace lifting_support {

template <> Bank bank<Daubechies1>() { return orthogonal({0.7071067811865476, 0.7071067811865476}, 1, 1, 1); }
template <> Bank bank<Daubechies2>() {
    return orthogonal({-0.12940952255126037, 0.2241438680420134, 0.8365163037378079, 0.48296291314453416}, 3, 1, 2);
}
template <> Bank bank<Daubechies3>() {
    return orthogonal({0.03522629188570953, -0.08544127388202666, -0.13501102001025458, 0.45987750211849154,
                       0.8068915093110925, 0.33267055295008263},
                      5, 1, 3);
}

}  // namespace lifting_support

using Daubechies1to3Schemes = ::testing::Types<Daubechies1, Daubechies2, Daubechies3>;
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies1to3, LiftingSchemeTest, Daubechies1to3Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies1to3, LiftingBlockTest, Daubechies1to3Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies1to3, ShippedSchemeTest, Daubechies1to3Schemes);
