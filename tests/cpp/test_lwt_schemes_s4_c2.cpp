// The typed suites of lifting_harness.hpp on Symlet4, Symlet5 and Coiflet2: the
// engine against the one-tap reference, round trips, exact transposes, the
// block forms, equivalent filters against the banks typed from the published
// taps, vanishing moments, Periodic as the circular filter bank. Their worked
// values are in test_lwt_schemes.cpp.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "wavelets.hpp"  // first: declares the wavelet types the scheme headers name
#include "lwt/coiflet.hpp"
#include "lwt/symlet.hpp"
#include "lwt/engine.hpp"
#include "lifting_harness.hpp"

using namespace vorl;
using namespace vorl::lwt;
using namespace lifting_support;

// Filter banks as typed from the wavelets' published taps (a second
// transcription, beside the library's own).
namespace lifting_support {

template <> Bank bank<Symlet4>() {
    return orthogonal({0.032223100604051466, -0.012603967262031304, -0.09921954357663353, 0.29785779560530606,
                       0.8037387518051321, 0.497618667632775, -0.029635527646002493, -0.07576571478950221},
                      7, 1, 4);
}
template <> Bank bank<Symlet5>() {
    return orthogonal({0.027333068344998768, 0.02951949092570626, -0.039134249302313844, 0.19939753397685558,
                       0.7234076904040407, 0.633978963456792, 0.01660210576451085, -0.17532808990805623,
                       -0.021101834024689042, 0.019538882735249827},
                      9, 1, 5);
}
template <> Bank bank<Coiflet2>() {
    return orthogonal({-0.000720549445520347, -0.001823208870911032, 0.005611434819368834, 0.02368017194684777,
                       -0.059434418646431085, -0.07648859907828076, 0.41700518442323903, 0.8127236354494135,
                       0.38611006682276283, -0.0673725547237256, -0.04146493678687178, 0.01638733646320364},
                      7, 5, 4);
}

}  // namespace lifting_support

using Symlet4to5Coiflet2Schemes = ::testing::Types<Symlet4, Symlet5, Coiflet2>;
INSTANTIATE_TYPED_TEST_SUITE_P(Symlet4to5Coiflet2, LiftingSchemeTest, Symlet4to5Coiflet2Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Symlet4to5Coiflet2, LiftingBlockTest, Symlet4to5Coiflet2Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Symlet4to5Coiflet2, ShippedSchemeTest, Symlet4to5Coiflet2Schemes);
