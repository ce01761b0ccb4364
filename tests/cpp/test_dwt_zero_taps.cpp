// The vectorised analysis interiors of the wavelets whose filter pairs have
// zero taps (whose lanes form leaves out those taps' products where its
// samples are all finite): against the plain sequential sums of every tap,
// bit for bit, under finite samples that make signed zeros, underflows and
// overflows and under samples with infinities and NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>

#include "dwt/vec.hpp"
#include "dwt/width_table.hpp"
#include "support.hpp"
#include "wavelets.hpp"

using namespace vorl;
using namespace vorl::dwt;
using namespace test_support;

namespace {

template <class T>
void expect_same(const std::vector<T>& got, const std::vector<T>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(same_or_nan(got[i], want[i])) << what << " at " << i;
}

// n samples: normal ones mixed with -0.0, +-1e-300 (whose products underflow
// to zeros of either sign) and +-1e300 (whose products and sums overflow),
// and with Specials, infinities of both signs and NaN besides.
template <class T>
std::vector<T> edgy_samples(std::size_t n, bool specials, std::mt19937& g) {
    using C = real_t<T>;
    const C big = std::numeric_limits<C>::max() / 4, tiny = std::numeric_limits<C>::denorm_min();
    const C inf = std::numeric_limits<C>::infinity(), nan = std::numeric_limits<C>::quiet_NaN();
    const C odd[] = {C(-0.0), tiny, -tiny, big, -big, inf, -inf, nan};
    std::normal_distribution<double> u;
    std::uniform_int_distribution<int> pick(0, specials ? 39 : 24);
    auto one = [&]() -> C {
        const int k = pick(g);
        return k < 5 ? odd[k] : k >= 37 ? odd[k - 32] : C(u(g));
    };
    std::vector<T> v(n);
    for (auto& x : v) {
        if constexpr (std::is_same_v<T, C>) x = one();
        else x = T(one(), one());
    }
    return v;
}

// The analysis runs of one wavelet's filter pairs (its analysis pair and its
// synthesis pair reversed): against the sums of every tap, under finite
// samples and under samples with infinities and NaN, one lane at a time (and
// in 32-byte runs where the Avx2 body's are 64 bytes), and in the lanes form,
// which leaves out the products of zero taps, its lanes finite or not at
// random.
template <class T, class W>
void check_sparse_wavelet(std::mt19937& g) {
    using Bank = FilterBank<W>;
    constexpr std::size_t N = Bank::width;
    using C = real_t<T>;
    using Pair = std::pair<std::array<C, N>, std::array<C, N>>;
    auto cast = [](const std::array<double, N>& lo, const std::array<double, N>& hi) {
        Pair p;
        for (std::size_t k = 0; k < N; ++k) p.first[k] = C(lo[k]), p.second[k] = C(hi[k]);
        return p;
    };
    using filter_bank::reversed;
    const Pair analysis[] = {cast(Bank::analysis_lowpass, Bank::analysis_highpass),
                             cast(reversed(Bank::synthesis_lowpass), reversed(Bank::synthesis_highpass))};
    auto listed = [](const Pair& p, const auto& masks) {
        const TapMask m = tap_mask<N>(p.first.data(), p.second.data());
        return m == ALL_TAPS<N> || std::find(masks.begin(), masks.end(), m) != masks.end();
    };
    const std::string name = std::string(name_of(W::id)) + " " + typeid(T).name();
    // The runs of the kernels' table, as the kernels take them.
    auto runs = [](Body b) -> const LaneRuns<T>& { return kernels_of_width<T>(N).body[static_cast<int>(b)].runs; };
    for (const Pair& p : analysis) {
        ASSERT_TRUE(listed(p, SPARSE_MASKS<N>)) << name;
        const C* lo = p.first.data();
        const C* hi = p.second.data();
        for (bool specials : {false, true})
            for (std::size_t count : {8u, 17u, 33u, 70u, 131u, 1100u}) {
                const auto w = edgy_samples<T>(2 * count + N - 2, specials, g);
                std::vector<T> s0(count), d0(count);
                sequential_analysis<N>(lo, hi, w.data(), count, s0.data(), d0.data());
                auto check = [&](const std::string& what, const auto& run) {
                    std::vector<T> s1(count), d1(count);
                    run(s1.data(), d1.data());
                    const std::string at = name + " analysis " + what + " count " + std::to_string(count);
                    expect_same(s1, s0, at);
                    expect_same(d1, d0, at);
                };
                for (Body body : bodies())
                    check(body_name(body), [&](T* s, T* d) { runs(body).analysis(lo, hi, w.data(), s, d, count); });
                if (wide_runs())
                    check("32-byte runs",
                          [&](T* s, T* d) { vec::analysis_run_avx2<N>(lo, hi, w.data(), s, d, count); });
            }
        // The lanes form: four lanes, so that both split buffers serve a
        // finite lane and one that is not, in some order.
        constexpr std::size_t LANES = 4;
        std::bernoulli_distribution coin;
        for (std::size_t count : {16u, 17u, 33u, 131u}) {
            const std::size_t n = 2 * count + N - 2;
            std::vector<std::vector<T>> w(LANES), s0(LANES, std::vector<T>(count)), d0 = s0;
            std::array<const T*, LANES> wp;
            for (std::size_t k = 0; k < LANES; ++k) {
                w[k] = edgy_samples<T>(n, coin(g), g);
                wp[k] = w[k].data();
                sequential_analysis<N>(lo, hi, w[k].data(), count, s0[k].data(), d0[k].data());
            }
            auto check = [&](const std::string& what, const auto& run) {
                std::vector<std::vector<T>> s1(LANES, std::vector<T>(count)), d1 = s1;
                std::array<T*, LANES> sp, dp;
                for (std::size_t k = 0; k < LANES; ++k) sp[k] = s1[k].data(), dp[k] = d1[k].data();
                run(sp.data(), dp.data());
                for (std::size_t k = 0; k < LANES; ++k) {
                    const std::string at = name + " lanes " + what + " count " + std::to_string(count) + " lane " +
                                           std::to_string(k);
                    expect_same(s1[k], s0[k], at);
                    expect_same(d1[k], d0[k], at);
                }
            };
            for (Body body : bodies())
                check(body_name(body), [&](T* const* sp, T* const* dp) {
                    runs(body).lanes(lo, hi, wp.data(), 0, sp, dp, 0, LANES, count, n, count);
                });
            if (wide_runs())
                check("32-byte runs", [&](T* const* sp, T* const* dp) {
                    with_tap_mask<N>(lo, hi, [&]<TapMask M>() {
                        vec::analysis_lanes_avx2<N, M>(lo, hi, wp.data(), 0, sp, dp, 0, LANES, count, n, count);
                    });
                });
        }
    }
}

}  // namespace

TEST(DwtVectorInteriors, ZeroTapsLeftOutWithTheSameBits) {
    std::mt19937 g(11);
    // One real and one complex type of each precision's components: the runs
    // are the same templates for all four, and every type's instantiations
    // of every width's masks in one unit would take too much memory to build.
    auto each = [&]<class T>() {
        [&]<std::size_t... K>(std::index_sequence<K...>) {
            (
                [&]<class W>() {
                    if constexpr (HasFilterBank<W>) check_sparse_wavelet<T, W>(g);
                }.template operator()<std::tuple_element_t<K, WaveletTypes>>(),
                ...);
        }(std::make_index_sequence<WAVELET_COUNT>{});
    };
    each.template operator()<float>();
    each.template operator()<std::complex<double>>();
}
