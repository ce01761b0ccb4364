// The vectorised kernel interiors, in every body this processor runs (and at
// both widths of the Avx2 body where it has 64-byte runs), against the plain
// sequential sums they must reproduce bit for bit, one lane at a time and in
// the lanes form that runs several. The runs the kernels' table holds are
// taken from it, as the kernels take them.
#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <random>
#include <utility>

#include "dwt/vec.hpp"
#include "dwt/width_table.hpp"
#include "support.hpp"

using namespace vorl;
using namespace vorl::dwt;
using namespace test_support;

namespace {

// A filter pair of N random taps each.
template <std::size_t N, class C>
std::pair<std::array<C, N>, std::array<C, N>> random_taps(std::mt19937& g) {
    std::array<C, N> lo, hi;
    for (std::size_t k = 0; k < N; ++k) {
        lo[k] = C(std::normal_distribution<double>()(g));
        hi[k] = C(std::normal_distribution<double>()(g));
    }
    return {lo, hi};
}

// The runs of width N in body B.
template <std::size_t N, class T>
const LaneRuns<T>& runs(Body b) {
    return kernels_of_width<T>(N).body[static_cast<int>(b)].runs;
}

template <std::size_t N, class T>
void check_width(std::mt19937& g) {
    const auto taps = random_taps<N, real_t<T>>(g);
    const auto* lo = taps.first.data();
    const auto* hi = taps.second.data();
    // 2100 outputs: runs that read more than a lane prefetched whole, which
    // prefetch ahead of themselves, for every element type; 1100 and 2100
    // span several blocks of deinterleaved samples, the last of them ending
    // on an odd and an even number of vectors.
    for (std::size_t count : {0u, 1u, 2u, 3u, 5u, 8u, 9u, 17u, 33u, 40u, 47u, 70u, 131u, 1100u, 2100u}) {
        // Analysis: windows of N samples at step 2, nothing beyond them (a
        // sanitised build catches a read past the last window).
        const auto w = random_vec<T>(count > 0 ? 2 * count + N - 2 : 0, g);
        std::vector<T> s0(count), d0(count);
        sequential_analysis<N>(lo, hi, w.data(), count, s0.data(), d0.data());
        for (Body body : bodies())
            with_body(body, [&]<Body B>() {
                std::vector<T> s1(count), d1(count);
                runs<N, T>(B).analysis(lo, hi, w.data(), s1.data(), d1.data(), count);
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
                runs<N, T>(B).synthesis(lo, hi, s.data(), d.data(), x1.data(), count);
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

// The lanes form of the analysis runs: three lanes of one count at once, each
// its own array, read from an offset and written at another.
template <std::size_t N, class T>
void check_lanes_width(std::mt19937& g) {
    const auto taps = random_taps<N, real_t<T>>(g);
    const auto* lo = taps.first.data();
    const auto* hi = taps.second.data();
    constexpr std::size_t LANES = 3, W_AT = 3, AT = 2;
    // From the fewest outputs every body takes (a 32-byte vector's) to the
    // most the split buffers hold; odd counts end on overlapping vectors.
    for (std::size_t count : {8u, 9u, 15u, 16u, 17u, 33u, 40u, 47u, 70u, 131u,
                              unsigned(vec::SPLIT_LANE_PAIRS<T> - N / 2 + 1)}) {
        std::vector<std::vector<T>> w(LANES), s0(LANES), d0(LANES);
        for (std::size_t k = 0; k < LANES; ++k) {
            w[k] = random_vec<T>(W_AT + 2 * count + N - 2, g);
            s0[k].assign(AT + count, T{});
            d0[k].assign(AT + count, T{});
            sequential_analysis<N>(lo, hi, w[k].data() + W_AT, count, s0[k].data() + AT, d0[k].data() + AT);
        }
        auto check = [&](const char* what, const auto& run) {
            std::vector<std::vector<T>> s1(LANES, std::vector<T>(AT + count)), d1 = s1;
            std::array<const T*, LANES> wp;
            std::array<T*, LANES> sp, dp;
            for (std::size_t k = 0; k < LANES; ++k) {
                wp[k] = w[k].data();
                sp[k] = s1[k].data();
                dp[k] = d1[k].data();
            }
            run(wp.data(), sp.data(), dp.data());
            ASSERT_EQ(s1, s0) << what << " count " << count;
            ASSERT_EQ(d1, d0) << what << " count " << count;
        };
        const std::size_t n = W_AT + 2 * count + N - 2, m = AT + count;
        for (Body body : bodies())
            with_body(body, [&]<Body B>() {
                check(body_name(B), [&](const T* const* wp, T* const* sp, T* const* dp) {
                    runs<N, T>(B).lanes(lo, hi, wp, W_AT, sp, dp, AT, LANES, count, n, m);
                });
            });
        if (wide_runs())
            check("32-byte runs", [&](const T* const* wp, T* const* sp, T* const* dp) {
                vec::analysis_lanes_avx2<N>(lo, hi, wp, W_AT, sp, dp, AT, LANES, count, n, m);
            });
    }
}

template <class T>
void check_all_widths() {
    std::mt19937 g(7);
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        (check_width<2 * (K + 1), T>(g), ...);
        (check_lanes_width<2 * (K + 1), T>(g), ...);
    }(std::make_index_sequence<11>{});
}

}  // namespace

TEST(DwtVectorInteriors, BitIdenticalToSequentialSums) {
    check_all_widths<float>();
    check_all_widths<double>();
    check_all_widths<std::complex<float>>();
    check_all_widths<std::complex<double>>();
}
