// The lane moves of a one-lane pass along a contiguous axis, one thread, over
// a 64 MiB array (out of the cache): each lane is read into two bands of
// scratch (split into evens and odds, or copied as two halves) and written
// back out as a lane of a large pass (stacked with streaming stores, or
// interleaved with streaming stores), with the next lane prefetched as the
// passes do. No transform runs between the moves, so this is what the moves
// cost where the array's memory is: the two directions should cost the same,
// and about what a streaming copy of the array does. Prints ns per lane.
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <span>
#include <vector>

#include "lanes_avx2.hpp"
#include "prefetch.hpp"
#include "scratch.hpp"
#include "utils.hpp"

using namespace vorl;

namespace {

constexpr std::size_t ARRAY_BYTES = 64u << 20;

template <class F>
double best_ns_per_lane(std::size_t lanes, const F& pass) {
    double best = 1e300;
    for (int rep = 0; rep < 7; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        pass();
        _mm_sfence();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    return best / double(lanes);
}

template <class T>
void bench(const char* type, std::size_t n) {
    const std::size_t total = ARRAY_BYTES / sizeof(T), lanes = total / n, h = n / 2;
    // Buffers as the module allocates large arrays (huge pages where it can).
    RawBuffer<T> xb(total), yb(total);
    T* const x = xb.get();
    T* const y = yb.get();
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-1, 1);
    for (std::size_t i = 0; i < total; ++i) {
        x[i] = T(u(rng));
        y[i] = T{};
    }
    std::vector<T> e(h), o(h);
    auto next = [&](std::size_t k) {
        if (k + 1 < lanes && prefetches_lane(n, sizeof(T))) prefetch_lines<0, 3>(x + (k + 1) * n, n);
    };
    const double stack = best_ns_per_lane(lanes, [&] {
        for (std::size_t k = 0; k < lanes; ++k) {
            next(k);
            split_pairs(x + k * n, e.data(), o.data(), h);
            slice_stack<T>(std::span<const T>(e), std::span<const T>(o), Lane<T>{y + k * n, n, 1, true});
        }
    });
    const double interleave = best_ns_per_lane(lanes, [&] {
        for (std::size_t k = 0; k < lanes; ++k) {
            next(k);
            copy_run(x + k * n, h, e.data());
            copy_run(x + k * n + h, h, o.data());
            merge_pairs(e.data(), o.data(), y + k * n, h, true);
        }
    });
    const double copy = best_ns_per_lane(lanes, [&] {
        for (std::size_t k = 0; k < lanes; ++k) {
            next(k);
            stream_row(y + k * n, x + k * n, n * sizeof(T));
        }
    });
    std::printf("%-8s n=%-5zu  split+stack %7.1f  copy+interleave %7.1f  streaming copy %7.1f ns/lane\n", type, n,
                stack, interleave, copy);
}

}  // namespace

int main() {
    for (std::size_t n : {256u, 4096u}) {
        bench<float>("float32", n);
        bench<double>("float64", n);
    }
    return 0;
}
