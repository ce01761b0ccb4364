// Tests of the lifting scheme tables of Daubechies4 to Daubechies7: both typed
// suites of lifting_harness.hpp against the library's filter banks, the
// filters the schemes' documentation states, and worked values that pin the
// fused and unfused single targets of short lanes and the last-bit difference
// of the two bodies.
// scripts/check_lifting_schemes.py checks the same tables without the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <vector>

#include "wavelets.hpp"  // first: declares the wavelet types the scheme headers name
#include "filter_bank.hpp"
#include "lwt/daubechies.hpp"
#include "lwt/engine.hpp"
#include "simd.hpp"
#include "lifting_harness.hpp"

using namespace vorl;
using namespace vorl::lwt;
using namespace lifting_support;

// s[i] = lowpass reversed on x[2i..2i+w-1], d[i] = -highpass reversed on
// x[2i-w+2..2i+1] (w the filter width); order w/2.
namespace lifting_support {
template <> Bank bank<Daubechies4>() { return library_bank<Daubechies4>(7, 1, -1, 4); }
template <> Bank bank<Daubechies5>() { return library_bank<Daubechies5>(9, 1, -1, 5); }
template <> Bank bank<Daubechies6>() { return library_bank<Daubechies6>(11, 1, -1, 6); }
template <> Bank bank<Daubechies7>() { return library_bank<Daubechies7>(13, 1, -1, 7); }
}  // namespace lifting_support

using Daubechies4to7Schemes = ::testing::Types<Daubechies4, Daubechies5, Daubechies6, Daubechies7>;
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies4to7, LiftingSchemeTest, Daubechies4to7Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies4to7, LiftingBlockTest, Daubechies4to7Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies4to7, ShippedSchemeTest, Daubechies4to7Schemes);

// The analysis lowpass filters as the schemes' documentation states them,
// typed again: the library's banks (which the suites compare the schemes with)
// hold them digit for digit.
TEST(Daubechies4to7Filters, StatedLowpassIsTheLibraryBank) {
    const std::vector<double> d4 = {-0.010597401785069032, 0.0328830116668852,  0.030841381835560764,
                                    -0.18703481171909309,  -0.027983769416859854, 0.6308807679298589,
                                    0.7148465705529157,    0.2303778133088965};
    EXPECT_EQ(library_bank<Daubechies4>(7, 1, -1, 4).lp, d4);
    // Daubechies5: stated time-reversed, s[k] = sum_n h[n] x[2k + n].
    const std::vector<double> d5_reversed = {0.16010239797419293,   0.6038292697971896,   0.7243085284377729,
                                             0.13842814590132074,   -0.24229488706638203, -0.032244869584638375,
                                             0.07757149384004572,   -0.006241490212798274, -0.012580751999081999,
                                             0.0033357252854737712};
    const std::vector<double> d5 = library_bank<Daubechies5>(9, 1, -1, 5).lp;
    EXPECT_EQ(std::vector<double>(d5.rbegin(), d5.rend()), d5_reversed);
}

// ---------------------------------------------------------------------------
// Worked values on short lanes (float64 or complex128), each bit for bit in
// the stated body. A one-target interior is fused in the portable body and is
// the unfused scalar tail of the AVX2 body; a target in a boundary pass is
// unfused in both.

namespace {

using C = std::complex<double>;

struct WorkedCase {
    const char* what;
    void (*run)(Op, Body, std::vector<C>&, std::vector<C>&, BC, bool);
    Op op;
    BC bc;
    bool complex;  // complex128, else float64 on the real parts
    std::vector<Body> in;  // the bodies the expected values hold for
    std::vector<C> s, d, s_out, d_out;
};

template <class W>
void run_case(Op op, Body body, std::vector<C>& s, std::vector<C>& d, BC bc, bool complex) {
    if (complex) {
        run<W, C>(op, body, s, d, bc);
        return;
    }
    std::vector<double> rs, rd;
    for (const C& x : s) rs.push_back(x.real());
    for (const C& x : d) rd.push_back(x.real());
    run<W, double>(op, body, rs, rd, bc);
    for (std::size_t k = 0; k < s.size(); ++k) s[k] = rs[k];
    for (std::size_t k = 0; k < d.size(); ++k) d[k] = rd[k];
}

const Body P = Body::Portable, V = Body::Avx2;

const WorkedCase WORKED[] = {
    // Daubechies4 inverse of evens (1), odds (i) under Zero: the scaling gives
    // (K_d, i K_s); the second inverse step adds -0.29195312600347534 i K_s
    // to the evens in a boundary pass; the first inverse step's single
    // interior target then forms the odds' imaginary part as
    // fma(3.102931485830326, Im evens, K_s) in the portable body and with a
    // rounded product in the AVX2 body: the two differ in the last bit.
    {"Daubechies4 inverse complex128", run_case<Daubechies4>, Op::Inverse, BC::Zero, true, {P},
     {C(1, 0)}, {C(0, 1)}, {C(0.3826845395011083, -0.762908076673502)}, {C(1.1874439067584681, 0.2458668778725391)}},
    {"Daubechies4 inverse complex128", run_case<Daubechies4>, Op::Inverse, BC::Zero, true, {V},
     {C(1, 0)}, {C(0, 1)}, {C(0.3826845395011083, -0.762908076673502)}, {C(1.1874439067584681, 0.24586687787253902)}},
    // Daubechies7 adjoint_inverse of (0.7, -1.3) under Zero: the first
    // transposed step is the one-target interior d += -5.093498484303615 s,
    // the second a boundary pass s += 0.18904209207199213 d; then s * K_d,
    // d * K_s. Both bodies give the same bits here.
    {"Daubechies7 adjoint_inverse", run_case<Daubechies7>, Op::AdjointInverse, BC::Zero, false, {P, V},
     {0.7}, {-1.3}, {-0.7350059403397423}, {-1.4548213299742714}},
    // Daubechies5 adjoint_inverse of (0.1, -1.8) under Zero: the one-target
    // interior d += -3.771519211689269 s (fused or not), then the boundary
    // pass s += 0.24772929136032967 d; then s * K_d, d * K_s.
    {"Daubechies5 adjoint_inverse", run_case<Daubechies5>, Op::AdjointInverse, BC::Zero, false, {P},
     {0.1}, {-1.8}, {-1.264703982516501}, {-0.756318716249713}},
    {"Daubechies5 adjoint_inverse", run_case<Daubechies5>, Op::AdjointInverse, BC::Zero, false, {V},
     {0.1}, {-1.8}, {-1.2647039825165012}, {-0.7563187162497131}},
    // Daubechies6 adjoint_inverse of (0.1, -1.7) under Zero: the transposed
    // offset-0 predict is an update that reaches forward, so its only target
    // is in the high boundary pass, unfused in both bodies
    // (s += 4.434468298690675 d); then d += -0.2145934500030082 s, unfused;
    // then s * K_d, d * K_s.
    {"Daubechies6 adjoint_inverse", run_case<Daubechies6>, Op::AdjointInverse, BC::Zero, false, {P, V},
     {0.1}, {-1.7}, {-2.383046669558155}, {-0.32377704358640297}},
    // Daubechies6 forward of (1, 0) under Zero: d = -4.434468298690675,
    // s = 1 + 0.2145934500030082 d, then s * K_s, d * K_d; the inverse of the
    // result is (1, 0) again, exactly, in both bodies.
    {"Daubechies6 forward", run_case<Daubechies6>, Op::Forward, BC::Zero, false, {P, V},
     {1.0}, {0.0}, {0.1510543854293701}, {-1.4206370069497105}},
    {"Daubechies6 inverse", run_case<Daubechies6>, Op::Inverse, BC::Zero, false, {P, V},
     {0.1510543854293701}, {-1.4206370069497105}, {1.0}, {0.0}},
};

}  // namespace

TEST(Daubechies4to7WorkedValues, ShortLanesBitForBit) {
    for (const WorkedCase& c : WORKED)
        for (Body body : bodies()) {
            if (std::find(c.in.begin(), c.in.end(), body) == c.in.end()) continue;
            std::vector<C> s = c.s, d = c.d;
            c.run(c.op, body, s, d, c.bc, c.complex);
            EXPECT_TRUE(bits_equal(s, c.s_out) && bits_equal(d, c.d_out))
                << c.what << " " << mode_name(c.bc) << " " << body_name(body) << ": s[0] = " << s[0]
                << ", d[0] = " << (d.empty() ? C() : d[0]);
        }
}
