// The vectorised kernel interiors, both widths, against the plain sequential
// sums they must reproduce bit for bit.
#include <gtest/gtest.h>

#include <complex>
#include <random>

#include "dwt/vec.hpp"

using namespace vorl;
using namespace vorl::dwt;

namespace {

template <class T>
std::vector<T> random_vec(std::size_t n, std::mt19937& g) {
    std::normal_distribution<double> u;
    std::vector<T> v(n);
    for (auto& x : v) {
        if constexpr (std::is_arithmetic_v<T>) x = T(u(g));
        else x = T(u(g), u(g));
    }
    return v;
}

template <std::size_t N, class T>
void check_width(std::mt19937& g) {
    using C = real_t<T>;
    C lo[N], hi[N];
    for (std::size_t k = 0; k < N; ++k) {
        lo[k] = C(std::normal_distribution<double>()(g));
        hi[k] = C(std::normal_distribution<double>()(g));
    }
    for (std::size_t count : {0u, 1u, 2u, 3u, 5u, 8u, 9u, 17u, 33u}) {
        // Analysis: windows of N samples at step 2, one spare sample at the end.
        const auto w = random_vec<T>(2 * count + N + 1, g);
        std::vector<T> s0(count), d0(count), s1(count), d1(count), s2(count), d2(count);
        for (std::size_t q = 0; q < count; ++q) {
            T as{}, ad{};
            for (std::size_t t = 0; t < N; ++t) {
                as = as + w[2 * q + t] * lo[N - 1 - t];
                ad = ad + w[2 * q + t] * hi[N - 1 - t];
            }
            s0[q] = as;
            d0[q] = ad;
        }
        vec::analysis_run_base<N>(lo, hi, w.data(), s1.data(), d1.data(), count);
        vec::analysis_run_avx2<N>(lo, hi, w.data(), s2.data(), d2.data(), count);
        ASSERT_EQ(s1, s0);
        ASSERT_EQ(d1, d0);
        ASSERT_EQ(s2, s0);
        ASSERT_EQ(d2, d0);
        // Synthesis pairs: H band samples each.
        const auto s = random_vec<T>(count + N / 2, g), d = random_vec<T>(count + N / 2, g);
        std::vector<T> x0(2 * count), x1(2 * count), x2(2 * count);
        for (std::size_t q = 0; q < count; ++q)
            for (std::size_t par : {0u, 1u}) {
                T acc{};
                for (std::size_t r = 0; r < N / 2; ++r)
                    acc = acc + (s[q + r] * lo[N - 2 + par - 2 * r] + d[q + r] * hi[N - 2 + par - 2 * r]);
                x0[2 * q + par] = acc;
            }
        vec::synthesis_pairs_base<N>(lo, hi, s.data(), d.data(), x1.data(), count);
        vec::synthesis_pairs_avx2<N>(lo, hi, s.data(), d.data(), x2.data(), count);
        ASSERT_EQ(x1, x0);
        ASSERT_EQ(x2, x0);
        // Continuing sums already in x.
        const auto start = random_vec<T>(2 * count, g);
        std::vector<T> y0 = start, y1 = start, y2 = start;
        for (std::size_t q = 0; q < count; ++q)
            for (std::size_t par : {0u, 1u}) {
                T acc = start[2 * q + par];
                for (std::size_t r = 0; r < N / 2; ++r)
                    acc = acc + (s[q + r] * lo[N - 2 + par - 2 * r] + d[q + r] * hi[N - 2 + par - 2 * r]);
                y0[2 * q + par] = acc;
            }
        vec::synthesis_pairs_base<N, true>(lo, hi, s.data(), d.data(), y1.data(), count);
        vec::synthesis_pairs_avx2<N, true>(lo, hi, s.data(), d.data(), y2.data(), count);
        ASSERT_EQ(y1, y0);
        ASSERT_EQ(y2, y0);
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
    if (simd_level() != SimdLevel::Avx2Fma) GTEST_SKIP() << "no AVX2 on this processor";
    check_all_widths<float>();
    check_all_widths<double>();
    check_all_widths<std::complex<float>>();
    check_all_widths<std::complex<double>>();
}
