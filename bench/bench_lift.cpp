// Throughput of the lifting forward operation: one lane of 1M samples through
// each body, float32 and float64, CDF5_3 and Bior2_2.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "wavelets.hpp"
#include "lwt/bior.hpp"
#include "lwt/engine.hpp"
#include "simd.hpp"

using namespace vorl;
using namespace vorl::lwt;

namespace {

// B fixes the body at compile time and nothing here tests the processor, so the caller must know
// that it can run B.
template <class W, class T, Body B>
void bench(const char* wavelet, const char* type) {
    constexpr std::size_t n = 1 << 20;
    // The lane is held already split into its two halves of 524,288 values each.
    std::vector<T> s(n / 2), d(n / 2);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-1, 1);
    for (auto& x : s) x = T(u(rng));
    for (auto& x : d) x = T(u(rng));
    const BoundaryCondition bc = BoundaryCondition::Symmetric;
    // Not undone, so the timed runs start from data transformed once. Each forward and inverse
    // pair below returns to that state, up to rounding.
    Engine<W, T>::template forward_body<B>(s, d, bc);  // warm up
    double best = 1e300;
    for (int rep = 0; rep < 20; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        Engine<W, T>::template forward_body<B>(s, d, bc);
        // The clock is read before the inverse runs, which keeps the inverse out of the measured
        // time.
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
        // Keep the values bounded across repetitions.
        Engine<W, T>::template inverse_body<B>(s, d, bc);
    }
    std::printf("%-8s %-8s %-9s %8.3f ns/sample\n", wavelet, type, B == Body::Avx2 ? "avx2" : "portable",
                best / double(n));
}

}  // namespace

int main() {
    const bool avx2 = process_body() == Body::Avx2;
    std::printf("SIMD level: %s\n", avx2 ? "Avx2Fma" : "Portable");
    bench<CDF5_3, float, Body::Portable>("CDF5_3", "float32");
    bench<CDF5_3, double, Body::Portable>("CDF5_3", "float64");
    bench<Bior2_2, float, Body::Portable>("Bior2_2", "float32");
    bench<Bior2_2, double, Body::Portable>("Bior2_2", "float64");
    // The instantiations are compiled in either case but called only at this level, because a
    // processor without these instructions would stop with an illegal instruction.
    if (avx2) {
        bench<CDF5_3, float, Body::Avx2>("CDF5_3", "float32");
        bench<CDF5_3, double, Body::Avx2>("CDF5_3", "float64");
        bench<Bior2_2, float, Body::Avx2>("Bior2_2", "float32");
        bench<Bior2_2, double, Body::Avx2>("Bior2_2", "float64");
    }
    return 0;
}
