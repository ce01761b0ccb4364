// The vectorised kernel interiors, in every body this processor runs (and at
// both widths of the Avx2 body where it has 64-byte runs), against the plain
// sequential sums they must reproduce bit for bit.
#include <gtest/gtest.h>

#include <complex>
#include <random>

#include "dwt/vec.hpp"
#include "support.hpp"

using namespace vorl;
using namespace vorl::dwt;
using namespace test_support;

namespace {

template <std::size_t N, class T>
void check_width(std::mt19937& g) {
    using C = real_t<T>;
    C lo[N], hi[N];
    for (std::size_t k = 0; k < N; ++k) {
        lo[k] = C(std::normal_distribution<double>()(g));
        hi[k] = C(std::normal_distribution<double>()(g));
    }
    // 2100 outputs: runs that read more than a lane prefetched whole, which
    // prefetch ahead of themselves, for every element type; 1100 and 2100
    // span several blocks of deinterleaved samples, the last of them ending
    // on an odd and an even number of vectors.
    for (std::size_t count : {0u, 1u, 2u, 3u, 5u, 8u, 9u, 17u, 33u, 40u, 47u, 70u, 131u, 1100u, 2100u}) {
        // Analysis: windows of N samples at step 2, nothing beyond them (a
        // sanitised build catches a read past the last window).
        const auto w = random_vec<T>(count > 0 ? 2 * count + N - 2 : 0, g);
        std::vector<T> s0(count), d0(count);
        for (std::size_t q = 0; q < count; ++q) {
            T as{}, ad{};
            for (std::size_t t = 0; t < N; ++t) {
                as = as + w[2 * q + t] * lo[N - 1 - t];
                ad = ad + w[2 * q + t] * hi[N - 1 - t];
            }
            s0[q] = as;
            d0[q] = ad;
        }
        for (Body body : bodies())
            with_body(body, [&]<Body B>() {
                std::vector<T> s1(count), d1(count);
                vec::analysis_body<B, N>(lo, hi, w.data(), s1.data(), d1.data(), count);
                ASSERT_EQ(s1, s0) << body_name(B);
                ASSERT_EQ(d1, d0) << body_name(B);
            });
        // Where the Avx2 body runs 64-byte vectors, its 32-byte runs too.
        if (wide_runs()) {
            std::vector<T> s1(count), d1(count);
            vec::analysis_run_avx2<N>(lo, hi, w.data(), s1.data(), d1.data(), count);
            ASSERT_EQ(s1, s0) << "32-byte runs";
            ASSERT_EQ(d1, d0) << "32-byte runs";
        }
        // Synthesis pairs: H band samples each.
        const auto s = random_vec<T>(count + N / 2, g), d = random_vec<T>(count + N / 2, g);
        std::vector<T> x0(2 * count);
        for (std::size_t q = 0; q < count; ++q)
            for (std::size_t par : {0u, 1u}) {
                T acc{};
                for (std::size_t r = 0; r < N / 2; ++r)
                    acc = acc + (s[q + r] * lo[N - 2 + par - 2 * r] + d[q + r] * hi[N - 2 + par - 2 * r]);
                x0[2 * q + par] = acc;
            }
        for (Body body : bodies())
            with_body(body, [&]<Body B>() {
                std::vector<T> x1(2 * count);
                vec::synthesis_body<B, N>(lo, hi, s.data(), d.data(), x1.data(), count);
                ASSERT_EQ(x1, x0) << body_name(B);
            });
        if (wide_runs()) {
            std::vector<T> x1(2 * count);
            vec::synthesis_pairs_avx2<N>(lo, hi, s.data(), d.data(), x1.data(), count);
            ASSERT_EQ(x1, x0) << "32-byte runs";
        }
        // Continuing sums already in x.
        const auto start = random_vec<T>(2 * count, g);
        std::vector<T> y0 = start;
        for (std::size_t q = 0; q < count; ++q)
            for (std::size_t par : {0u, 1u}) {
                T acc = start[2 * q + par];
                for (std::size_t r = 0; r < N / 2; ++r)
                    acc = acc + (s[q + r] * lo[N - 2 + par - 2 * r] + d[q + r] * hi[N - 2 + par - 2 * r]);
                y0[2 * q + par] = acc;
            }
        for (Body body : bodies())
            with_body(body, [&]<Body B>() {
                std::vector<T> y1 = start;
                vec::synthesis_body<B, N, true>(lo, hi, s.data(), d.data(), y1.data(), count);
                ASSERT_EQ(y1, y0) << body_name(B);
            });
        if (wide_runs()) {
            std::vector<T> y1 = start;
            vec::synthesis_pairs_avx2<N, true>(lo, hi, s.data(), d.data(), y1.data(), count);
            ASSERT_EQ(y1, y0) << "32-byte runs";
        }
    }
}

template <class T>
void check_all_widths() {
    std::mt19937 g(7);
    [&]<std::size_t... K>(std::index_sequence<K...>) { (check_width<2 * (K + 1), T>(g), ...); }(
        std::make_index_sequence<11>{});
}

}  // namespace

TEST(DwtVectorInteriors, BitIdenticalToSequentialSums) {
    check_all_widths<float>();
    check_all_widths<double>();
    check_all_widths<std::complex<float>>();
    check_all_widths<std::complex<double>>();
}
