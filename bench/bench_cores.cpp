// Arithmetic per core when every core computes at once: eight independent
// chains of vector multiply-adds on 1, 2, 4, ... threads together, no memory
// traffic. The passes bound by their arithmetic (contiguous lanes, one lane
// at a time) can scale no better across cores than this does.
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "simd.hpp"

namespace {

constexpr long ITERS = 100'000'000;

// Eight chains of a*m + c, 32-byte vectors, fused.
__attribute__((target("avx2,fma"))) float chains_avx2(long iters) {
    __m256 a[8];
    for (int i = 0; i < 8; ++i) a[i] = _mm256_set1_ps(1.0f + float(i) * 1e-7f);
    const __m256 m = _mm256_set1_ps(0.9999999f), c = _mm256_set1_ps(1e-7f);
    for (long k = 0; k < iters; ++k)
        for (int i = 0; i < 8; ++i) a[i] = _mm256_fmadd_ps(a[i], m, c);
    float s = 0;
    for (int i = 0; i < 8; ++i) s += _mm256_cvtss_f32(a[i]);
    return s;
}

// The same with 16-byte vectors, a multiply and an add.
float chains_base(long iters) {
    __m128 a[8];
    for (int i = 0; i < 8; ++i) a[i] = _mm_set1_ps(1.0f + float(i) * 1e-7f);
    const __m128 m = _mm_set1_ps(0.9999999f), c = _mm_set1_ps(1e-7f);
    for (long k = 0; k < iters; ++k)
        for (int i = 0; i < 8; ++i) a[i] = _mm_add_ps(_mm_mul_ps(a[i], m), c);
    float s = 0;
    for (int i = 0; i < 8; ++i) s += _mm_cvtss_f32(a[i]);
    return s;
}

// Vector operations per second per thread with `threads` threads at once.
double per_thread(unsigned threads) {
    const bool avx2 = vorl::process_body() == vorl::Body::Avx2;
    std::vector<std::thread> pool;
    std::vector<float> sink(threads);
    const auto t0 = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back([&, i] { sink[i] = avx2 ? chains_avx2(ITERS) : chains_base(ITERS); });
    for (auto& t : pool) t.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    volatile float keep = sink[0];
    (void)keep;
    return double(ITERS) * 8 / s;
}

}  // namespace

int main() {
    const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
    std::printf("%s vector operations per thread, all threads at once\n",
                vorl::process_body() == vorl::Body::Avx2 ? "32-byte fused multiply-add" : "16-byte multiply and add");
    double one = 0;
    for (unsigned n = 1;; n = std::min(2 * n, cpus)) {
        const double r = per_thread(n);
        if (n == 1) one = r;
        std::printf("%3u threads: %.2f G/s per thread, %.0f%% of one thread's\n", n, r / 1e9, 100 * r / one);
        if (n == cpus) break;
    }
}
