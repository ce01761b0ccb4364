// Throughput of the one-lane convolution kernels on a contiguous lane in the
// first-level cache: analysis, synthesis, the transpose of analysis and both
// periodic kernels, filter widths 8, 10 and 12, float32 and float64, through the
// body of the process SIMD level. Prints ns per lane sample.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <source_location>
#include <vector>

#include "dwt/kernels.hpp"
#include "simd.hpp"

using namespace vorl;
using namespace vorl::dwt;

namespace {

// Makes one untimed call so code and data are warm, then takes the smallest mean of 200 batches,
// since interruptions can only lengthen a batch. `samples` is the divisor and must not be zero.
template <class F>
double best_ns(std::size_t samples, const F& f) {
    f();
    double best = 1e300;
    for (int rep = 0; rep < 200; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        // Sixteen calls share one pair of clock reads, which spreads the cost of reading the clock
        // and lifts short lanes well above its resolution.
        for (int k = 0; k < 16; ++k) f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / 16);
    }
    return best / double(samples);
}

template <std::size_t N, class T>
void bench(const char* type, std::size_t n) {
    // The fixed seed gives each run of the program the same filters and data.
    std::mt19937 rng(1);
    std::normal_distribution<double> g;
    std::array<double, N> lo, hi;
    for (std::size_t k = 0; k < N; ++k) {
        // The taps are random rather than those of a wavelet. Dividing by N keeps the sum over a
        // filter small.
        lo[k] = g(rng) / N;
        hi[k] = g(rng) / N;
    }
    const auto loc = std::source_location::current();
    const std::size_t m = coeff_len(n, N);
    // `s` and `d` take the band length of the non-periodic kernels, `sp` and `dp` that of the
    // periodic ones. The periodic bands together hold exactly n values: 128 and 128 for n = 256.
    std::vector<T> x(n), y(n), s(m), d(m), sp(n - n / 2), dp(n / 2);
    for (auto& v : x) v = T(g(rng));
    for (auto& v : s) v = T(g(rng));
    for (auto& v : d) v = T(g(rng));
    for (auto& v : sp) v = T(g(rng));
    for (auto& v : dp) v = T(g(rng));
    const BoundaryCondition bc = BoundaryCondition::Symmetric;
    // All five timings are divided by the lane length n, not by the band length, so the columns
    // can be compared directly.
    const double fwd = best_ns(n, [&] { dwt_forward<N, T>(lo, hi, x, s, d, bc, loc); });
    const double inv = best_ns(n, [&] { dwt_inverse<N, T>(lo, hi, s, d, y, loc); });
    const double adj = best_ns(n, [&] { dwt_adjoint_forward<N, T>(lo, hi, s, d, y, bc, loc); });
    const double pf = best_ns(n, [&] { dwt_per_forward<N, T>(lo, hi, x, sp, dp, loc); });
    const double pi = best_ns(n, [&] { dwt_per_inverse<N, T>(lo, hi, sp, dp, y, loc); });
    std::printf("N=%-2zu %-8s n=%-5zu  forward %6.3f  inverse %6.3f  adjoint %6.3f  per_forward %6.3f  "
                "per_inverse %6.3f ns/sample\n",
                N, type, n, fwd, inv, adj, pf, pi);
}

}  // namespace

int main() {
    std::printf("SIMD level: %s\n", process_body() == Body::Avx2 ? "Avx2Fma" : "Portable");
    for (std::size_t n : {256u, 4096u}) {
        bench<8, float>("float32", n);
        bench<10, float>("float32", n);
        bench<12, float>("float32", n);
        bench<8, double>("float64", n);
        bench<10, double>("float64", n);
        bench<12, double>("float64", n);
    }
    return 0;
}
