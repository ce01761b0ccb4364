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
#include "dwt/filter_bank.hpp"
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
}  // namespace lifting_support

using Daubechies4to7Schemes = ::testing::Types<Daubechies4>;
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies4to7, LiftingSchemeTest, Daubechies4to7Schemes);
INSTANTIATE_TYPED_TEST_SUITE_P(Daubechies4to7, ShippedSchemeTest, Daubechies4to7Schemes);

// The analysis lowpass filters as the schemes' documentation states them,
// typed again: the library's banks (which the suites compare the schemes with)
// hold them digit for digit.
TEST(Daubechies4to7Filters, StatedLowpassIsTheLibraryBank) {
    const std::vector<double> d4 = {-0.010597401785069032, 0.0328830116668852,  0.030841381835560764,
                                    -0.18703481171909309,  -0.027983769416859854, 0.6308807679298589,
                                    0.7148465705529157,    0.2303778133088965};
    EXPECT_EQ(library_bank<Daubechies4>(7, 1, -1, 4).lp, d4);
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
