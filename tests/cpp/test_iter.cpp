#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <complex>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numeric>
#include <vector>
#include <random>

#include "iter.hpp"
#include "iter/parallel.hpp"
#include "pool.hpp"
#include "scratch.hpp"
#include "utils.hpp"

using namespace vorl;

namespace {

// Every pass of the C++ tests goes through the pool, however small (the
// library runs small passes on the calling thread by default).
struct PoolForEveryPass : ::testing::Environment {
    void SetUp() override { pool::set_serial_pass_samples(0); }
};
[[maybe_unused]] const auto* const pool_for_every_pass = ::testing::AddGlobalTestEnvironment(new PoolForEveryPass);

std::string abort_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const AbortError& e) {
        return e.what();
    }
    return "<no abort>";
}
std::vector<std::int64_t> lane_offsets(const ArrayInfo& info) {
    std::vector<std::int64_t> out;
    LaneCursor c(info, 0, info.lanes());
    while (c.remaining()) out.push_back(c.next());
    return out;
}
}  // namespace

TEST(Lanes, ArrayInfoAndOffsets) {
    const ArrayInfo info = ArrayInfo::make({2, 3, 4}, {12, 4, 1}, 1);
    EXPECT_EQ(info.lane_shape, (std::vector<std::uint64_t>{2, 4}));
    EXPECT_EQ(info.lane_strides, (std::vector<std::int64_t>{12, 1}));
    EXPECT_EQ(info.lane_len, 3u);
    EXPECT_EQ(info.lane_stride, 4);
    EXPECT_EQ(lane_offsets(info), (std::vector<std::int64_t>{0, 1, 2, 3, 12, 13, 14, 15}));
    // A cursor started in the middle agrees with the full walk.
    LaneCursor c(info, 5, 8);
    EXPECT_EQ(c.next(), 13);
    EXPECT_EQ(c.next(), 14);
    // One-dimensional block: one lane at offset 0.
    EXPECT_EQ(lane_offsets(ArrayInfo::make({7}, {1}, 0)), (std::vector<std::int64_t>{0}));
    // Negative strides give negative offsets, still in lane order.
    EXPECT_EQ(lane_offsets(ArrayInfo::make({3, 2}, {-2, 1}, 1)), (std::vector<std::int64_t>{0, -2, -4}));
    EXPECT_EQ(abort_text([] { ArrayInfo::make({2}, {1}, 1); }), "Specified axis exceeds shape dimensions");
    EXPECT_EQ(abort_text([] { ArrayInfo::make({2, 2}, {1}, 1); }),
              "assertion `left == right` failed: Shape and stride should have the same length.\n  left: 2\n right: 1");
}

TEST(Lanes, Unravel) {
    EXPECT_EQ(unravel(6, {2, 3}), (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(unravel(5, {2, 3}), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(unravel(0, {}), (std::vector<std::uint64_t>{}));
    EXPECT_EQ(unravel(1, {}), (std::vector<std::uint64_t>{}));
    EXPECT_EQ(abort_text([] { unravel(7, {2, 3}); }), "Flat index is beyond the end of the array.");
}

TEST(Lanes, LanePartsChecks) {
    std::vector<double> buf(20);
    const ArrayView<double> a = c_order_view(buf.data(), {4, 5});
    auto [p, info] = lane_parts_from_ndarray(a, {2, 2}, 0);
    EXPECT_EQ(lane_offsets(info), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(info.lane_stride, 5);
    EXPECT_EQ(abort_text([&] { lane_parts_from_ndarray(a, {2, 6}, 0); }),
              "requested shape, [2, 6] must all be <= arr.shape(), [4, 5].");
    EXPECT_EQ(abort_text([&] { lane_parts_from_ndarray(a, {2}, 0); }),
              "assertion `left == right` failed: shape.len(), 1, is not equal to arr.ndim(), 2\n  left: 1\n right: 2");
    const ArrayView<double> empty = c_order_view(buf.data(), {0, 5});
    EXPECT_EQ(abort_text([&] { lane_parts_from_ndarray(empty, {0, 5}, 0); }),
              "assertion `left != right` failed: Cannot create a lane iterator from an empty ndarray.\n  left: 0\n right: 0");
    const ArrayView<double> scalar = c_order_view(buf.data(), {});
    EXPECT_EQ(abort_text([&] { lane_parts_from_ndarray(scalar, {}, 0); }),
              "axis: 0 is out of bounds for dimension size of 0");
}

TEST(Slices, StackDeinterleave) {
    std::vector<int> lane(7, -1);
    const std::vector<int> f{1, 2}, s{8, 9};
    slice_stack<int>(f, s, Lane<int>{lane.data(), 7, 1});
    EXPECT_EQ(lane, (std::vector<int>{1, 2, 0, 0, 0, 8, 9}));
    std::vector<int> g(3), h(2);
    slice_unstack<int, int>(Lane<int>{lane.data(), 7, 1}, std::span<int>(g.data(), 2), std::span<int>(h));
    EXPECT_EQ(g[1], 2);
    EXPECT_EQ(h, s);
    EXPECT_EQ(abort_text([&] { slice_stack<int>(std::span<const int>(lane.data(), 3), std::span<const int>(lane.data(), 3), Lane<int>{g.data(), 5, 1}); }),
              "invalid lengths for slice stack, first: 3, second: 3, third: 5");
    // Reversed lane of length 5.
    std::vector<int> x{0, 1, 2, 3, 4};
    const Lane<int> rev{x.data() + 4, 5, -1};
    std::vector<int> e(3), o(2);
    slice_deinterleave<int, int>(rev, e, o);
    EXPECT_EQ(e, (std::vector<int>{4, 2, 0}));
    EXPECT_EQ(o, (std::vector<int>{3, 1}));
    std::vector<int> y(5);
    slice_interleave<int>(e, o, Lane<int>{y.data(), 5, 1});
    EXPECT_EQ(y, (std::vector<int>{4, 3, 2, 1, 0}));
    std::vector<int> bad(3);
    EXPECT_EQ(abort_text([&] { slice_deinterleave<int, int>(rev, std::span<int>(e), std::span<int>(bad)); }),
              "assertion `left == right` failed: incorrect odd length, 3, for slice deinterleave\n  left: 2\n right: 3");
}

// The pass runner: chunks of N, then single lanes; each lane exactly once,
// and input lane k always meets output lane k.
TEST(Pass, CoversEveryLaneOnceInPairs) {
    for (unsigned threads : {1u, 0u}) {
        pool::set_thread_count(threads);
        for (std::uint64_t rows : {1u, 3u, 10u, 11u, 64u}) {
            std::vector<double> in(rows * 6), out(rows * 6, -1.0);
            std::iota(in.begin(), in.end(), 0.0);
            // Input C-order (rows, 6) transposed view vs output C-order (6, rows): lanes along different strides.
            const ArrayView<const double> iv{in.data(), {rows, 6}, {6, 1}};
            const ArrayView<double> ov{out.data(), {rows, 6}, {1, static_cast<std::int64_t>(rows)}};
            copy_over(iv, ov, {rows, 6});
            for (std::uint64_t r = 0; r < rows; ++r)
                for (std::uint64_t c = 0; c < 6; ++c) EXPECT_EQ(out[c * rows + r], in[r * 6 + c]);
        }
    }
    pool::set_thread_count(0);
}

namespace {

// The pieces one pass over an input block and an output block of `shape`
// (lanes along `axis`) hands out: each lane of the output exactly once, with
// its lane of the input, and no piece wider than the widest one the scratch
// was made for. Returns the pieces' (output offset of the first lane, width,
// adjacent) in offset order.
struct Piece {
    std::int64_t first;
    std::size_t width;
    bool adjacent;
    bool operator<(const Piece& o) const { return first < o.first; }
};

template <std::size_t N>
std::vector<Piece> pieces(const ArrayView<const float>& in, const ArrayView<float>& out, std::uint64_t axis) {
    auto [ip, iinfo] = lane_parts_from_ndarray(in, in.shape, axis);
    auto [op, oinfo] = lane_parts_from_ndarray(out, out.shape, axis);
    std::mutex m;
    std::vector<Piece> seen;
    std::vector<std::pair<std::int64_t, std::int64_t>> lanes;  // (input offset, output offset)
    std::atomic<std::size_t> widest{0};
    run_lane_pass<N>(
        [&](std::size_t w) {
            widest = w;
            return w;
        },
        [&](std::size_t w, const LaneChunk<const float, N>& i, const LaneChunk<float, N>& o) {
            EXPECT_EQ(i.width, o.width);
            EXPECT_LE(o.width, w);
            EXPECT_GE(o.width, 1u);
            EXPECT_EQ(o.len, out.shape[axis]);
            std::lock_guard lock(m);
            seen.push_back({o.offsets[0], o.width, o.adjacent()});
            for (std::size_t k = 0; k < o.width; ++k) lanes.emplace_back(i.offsets[k], o.offsets[k]);
        },
        lane_side(ip, iinfo), lane_side(op, oinfo));
    // Every lane once, paired as the cursors over both blocks pair them.
    std::vector<std::int64_t> want_in = lane_offsets(iinfo), want_out = lane_offsets(oinfo);
    std::vector<std::pair<std::int64_t, std::int64_t>> want;
    for (std::size_t k = 0; k < want_in.size(); ++k) want.emplace_back(want_in[k], want_out[k]);
    std::sort(want.begin(), want.end());
    std::sort(lanes.begin(), lanes.end());
    EXPECT_EQ(lanes, want);
    std::sort(seen.begin(), seen.end());
    return seen;
}

}  // namespace

// Pieces of a pass: rows of lanes merged across the lane dimensions where
// both blocks allow it, a narrower first piece that brings the later pieces
// of side-by-side lanes to a cache line of the output, N lanes a piece after
// that; lanes that are not side by side come in pieces of N in lane order.
TEST(Pass, PiecesAlignToTheOutput) {
    std::vector<float> a(64 * 1024 + 64), b(64 * 1024 + 64);
    // 64-byte aligned starts in both buffers.
    auto aligned = [](std::vector<float>& v, std::size_t shift) {
        const auto at = reinterpret_cast<std::uintptr_t>(v.data());
        return v.data() + ((64 - at % 64) % 64) / sizeof(float) + shift;
    };
    // Axis 0 of a C-order (5, 100) block whose output starts 16 bytes past a
    // line: a head of 12 lanes, then pieces of 16 on line boundaries, then 8.
    {
        float* o = aligned(b, 4);
        const auto p = pieces<16>(c_order_view<const float>(aligned(a, 0), {5, 100}), c_order_view(o, {5, 100}), 0);
        ASSERT_EQ(p.size(), 7u);
        EXPECT_EQ(p[0].width, 12u);
        for (std::size_t k = 1; k < 6; ++k) {
            EXPECT_EQ(p[k].width, 16u);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(o + p[k].first) % 64, 0u);
        }
        EXPECT_EQ(p[6].width, 8u);
        for (const auto& q : p) EXPECT_TRUE(q.adjacent);
    }
    // Axis 0 of C-order (3, 4, 10): the lanes of both blocks are one row of
    // 40; axis 0 of a (3, 4, 10) window of a (3, 4, 16) output: rows of 10.
    {
        const auto merged =
            pieces<16>(c_order_view<const float>(aligned(a, 0), {3, 4, 10}), c_order_view(aligned(b, 0), {3, 4, 10}), 0);
        EXPECT_EQ(merged.size(), 3u);
        const ArrayView<float> window{aligned(b, 0), {3, 4, 10}, {64, 16, 1}};
        const auto rows = pieces<16>(c_order_view<const float>(aligned(a, 0), {3, 4, 10}), window, 0);
        ASSERT_EQ(rows.size(), 4u);
        for (const auto& q : rows) EXPECT_EQ(q.width, 10u);
    }
    // Axis 1 of C-order (10, 3): lanes 3 apart, pieces of 4, 4 and 2, none
    // of adjacent lanes; a one-dimensional block is a single lane.
    {
        const auto p =
            pieces<4>(c_order_view<const float>(aligned(a, 0), {10, 3}), c_order_view(aligned(b, 1), {10, 3}), 1);
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[0].width, 4u);
        EXPECT_EQ(p[2].width, 2u);
        EXPECT_FALSE(p[0].adjacent);
        EXPECT_EQ(pieces<4>(c_order_view<const float>(a.data(), {50}), c_order_view(b.data(), {50}), 0).size(), 1u);
    }
    // A transposed input keeps the output's rows from merging where its own
    // strides do not follow: lanes of F-order (6, 8) along axis 0 against a
    // C-order output come in rows of 8 lanes, paired lane for lane.
    {
        const ArrayView<const float> fin{aligned(a, 0), {5, 6, 8}, {1, 5, 30}};
        const auto p = pieces<16>(fin, c_order_view(aligned(b, 0), {5, 6, 8}), 0);
        EXPECT_EQ(p.size(), 6u);
    }
}

TEST(Pool, CgroupQuota) {
    EXPECT_EQ(pool::cpus_from_cgroup_quota("max 100000\n"), 0u);
    EXPECT_EQ(pool::cpus_from_cgroup_quota("150000 100000\n"), 2u);
    EXPECT_EQ(pool::cpus_from_cgroup_quota("400000 100000"), 4u);
    EXPECT_EQ(pool::cpus_from_cgroup_quota("garbage"), 0u);
    EXPECT_GE(pool::default_thread_count(), 1u);
}

// The count the workers read while a pass runs (without the pool's lock) is
// the count the arena was made for, and follows set_thread_count.
TEST(Pool, ThreadCountFollowsTheArena) {
    for (unsigned threads : {3u, 1u, 5u, 0u}) {
        pool::set_thread_count(threads);
        const unsigned expected = threads == 0 ? pool::default_thread_count() : threads;
        EXPECT_EQ(pool::thread_count(), expected);
        std::atomic<unsigned> mismatches{0};
        pool::parallel_for_units(256, [&](std::uint64_t, std::uint64_t) {
            if (pool::thread_count() != expected) ++mismatches;
        });
        EXPECT_EQ(mismatches.load(), 0u) << threads;
    }
    pool::set_thread_count(0);
}

TEST(Pool, ExceptionReachesCaller) {
    EXPECT_THROW(pool::parallel_for_units(1000,
                                          [](std::uint64_t b, std::uint64_t) {
                                              if (b <= 500) VORL_ABORT("boom");
                                          }),
                 AbortError);
}

// Splitting a contiguous lane into evens and odds and merging them back move
// every element whole, whatever the element size and the number of pairs
// (vector blocks and scalar remainders, and lanes long enough that the split
// prefetches ahead of itself).
// A loop over lanes prefetches each lane from `least` on exactly once, before
// it runs it and no more than the prefetch distance ahead, and never a lane
// past the last: the lanes are reached through their pointers, so one past
// the end would read outside the array of them.
TEST(Prefetch, LanesAheadEachOnceWithinTheLoop) {
    for (std::size_t lane_bytes : {1, 256, 1024, 4096, 8192, 100000})
        for (std::size_t least : {1, 2})
            for (std::size_t lanes : {0, 1, 2, 3, 5, 17, 64}) {
                std::vector<int> times(lanes, 0);
                const std::size_t ahead = std::max(least, (LANE_PREFETCH_BYTES + lane_bytes - 1) / lane_bytes);
                for (std::size_t k = 0; k < lanes; ++k)
                    prefetch_lanes_ahead(k, lanes, lane_bytes, least, [&](std::size_t j) {
                        ASSERT_LT(j, lanes);
                        ASSERT_GT(j, k);
                        ASSERT_LE(j, k + ahead);
                        ++times[j];
                    });
                for (std::size_t j = 0; j < lanes; ++j)
                    EXPECT_EQ(times[j], j < least ? 0 : 1) << lane_bytes << " " << least << " " << lanes << " " << j;
            }
}

TEST(Slices, SplitAndMergePairsEveryElementSize) {
    std::vector<std::size_t> counts(41);
    std::iota(counts.begin(), counts.end(), std::size_t{0});
    counts.insert(counts.end(), {1100, 2053});
    auto check = [&]<class T>(T) {
        for (std::size_t pairs : counts) {
            std::vector<T> lane(2 * pairs), e(pairs), o(pairs), back(2 * pairs);
            for (std::size_t i = 0; i < lane.size(); ++i) lane[i] = T(i + 1);
            split_pairs<T>(lane.data(), e.data(), o.data(), pairs);
            for (std::size_t i = 0; i < pairs; ++i) {
                ASSERT_EQ(e[i], lane[2 * i]) << sizeof(T) << " " << pairs;
                ASSERT_EQ(o[i], lane[2 * i + 1]) << sizeof(T) << " " << pairs;
            }
            merge_pairs<T>(e.data(), o.data(), back.data(), pairs);
            ASSERT_EQ(back, lane) << sizeof(T) << " " << pairs;
        }
    };
    check(float{});
    check(double{});
    check(std::complex<float>{});
    check(std::complex<double>{});
    check(short{});
}

// Lane copies move every element whole, whatever the length (whole 64-byte
// pieces and the rest) and the offsets, and write nothing past the run; a
// run copied onto itself or to an earlier overlapping place stays right.
TEST(Slices, CopyRunEveryLengthAndOffset) {
    std::vector<std::uint16_t> src(300), dst(320);
    std::iota(src.begin(), src.end(), std::uint16_t{1});
    for (std::size_t n = 0; n <= 140; ++n)
        for (std::size_t shift = 0; shift < 5; ++shift) {
            std::fill(dst.begin(), dst.end(), std::uint16_t{0});
            copy_run(src.data() + shift, n, dst.data() + 2 * shift);
            for (std::size_t i = 0; i < dst.size(); ++i)
                ASSERT_EQ(dst[i], i >= 2 * shift && i < 2 * shift + n ? src[shift + i - 2 * shift] : 0) << n << " " << shift;
        }
    std::vector<std::uint16_t> x = src;
    copy_run(x.data(), x.size(), x.data());
    EXPECT_EQ(x, src);
    copy_run(x.data() + 7, 200, x.data());
    EXPECT_TRUE(std::equal(x.begin(), x.begin() + 200, src.begin() + 7));
    // A run longer than a lane prefetched whole, which prefetches ahead.
    std::vector<std::uint16_t> long_src(9001), long_dst(9010, 0);
    std::iota(long_src.begin(), long_src.end(), std::uint16_t{3});
    copy_run(long_src.data() + 1, 9000, long_dst.data() + 5);
    EXPECT_TRUE(std::equal(long_src.begin() + 1, long_src.end(), long_dst.begin() + 5));
    EXPECT_TRUE(std::all_of(long_dst.begin(), long_dst.begin() + 5, [](std::uint16_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(long_dst.begin() + 9005, long_dst.end(), [](std::uint16_t v) { return v == 0; }));
}

// Lanes of a large pass go out with streaming stores where they fill whole
// cache lines, the partial lines with ordinary ones: every writer of a
// contiguous lane (a stack scaling its bands too) leaves the same bits, and touches nothing else, whatever
// the lane's offset from a cache line and its length.
TEST(Slices, StreamedLanesMatchOrdinaryStores) {
    auto check = [&]<class T>(T) {
        constexpr std::size_t cap = 400;
        std::vector<T> a(cap + 64), b(cap + 64), e(cap), o(cap);
        for (std::size_t i = 0; i < cap; ++i) {
            e[i] = T(i + 1);
            o[i] = T(-double(i) - 1);
        }
        auto at = [](std::vector<T>& v, std::size_t shift) {
            auto p = reinterpret_cast<std::uintptr_t>(v.data());
            return reinterpret_cast<T*>(p + (64 - p % 64) % 64) + shift;
        };
        auto same = [&](auto write, const char* what, std::size_t shift, std::size_t n) {
            std::fill(a.begin(), a.end(), T(7));
            std::fill(b.begin(), b.end(), T(7));
            write(Lane<T>{at(a, shift), n, 1, true});
            write(Lane<T>{at(b, shift), n, 1, false});
            ASSERT_TRUE(std::equal(at(a, 0), at(a, 0) + cap, at(b, 0))) << what << " " << sizeof(T) << " " << shift << " " << n;
        };
        for (std::size_t shift = 0; shift < 20; ++shift)
            for (std::size_t n : {0u, 1u, 5u, 16u, 33u, 64u, 129u, 300u}) {
                const std::size_t nf = n / 3, ns = n / 4;
                same([&](const Lane<T>& l) { slice_stack<T>(std::span(e).first(nf), std::span(o).first(ns), l); },
                     "stack", shift, n);
                same([&](const Lane<T>& l) {
                    slice_stack<T>(std::span(e).first(nf), std::span(o).first(ns), l, BandFactors<T>{0.7f, -1.3f});
                }, "scaled stack", shift, n);
                for (std::size_t m = 0; m < nf; ++m) ASSERT_EQ(at(b, shift)[m], times(e[m], real_t<T>(0.7f)));
                for (std::size_t m = 0; m < ns; ++m)
                    ASSERT_EQ(at(b, shift)[n - ns + m], times(o[m], real_t<T>(-1.3f)));
                same([&](const Lane<T>& l) { slice_interleave<T>(std::span(e).first(n - n / 2), std::span(o).first(n / 2), l); },
                     "interleave", shift, n);
                same([&](const Lane<T>& l) { write_lane<T>(std::span(e).first(nf), l); }, "write", shift, n);
            }
        _mm_sfence();
    };
    check(float{});
    check(double{});
    check(std::complex<float>{});
    check(std::complex<double>{});
}

// Bands taken from a lane and scaled on the way (the vector body's whole
// pieces and the rest; contiguous and strided lanes) hold each component's
// product with its band's factor.
TEST(Slices, ScaledUnstackHoldsTheProducts) {
    auto check = [&]<class T>(T) {
        using R = real_t<T>;
        std::vector<T> mem(2 * 90);
        for (std::size_t i = 0; i < mem.size(); ++i) {
            const R x = R(0.1) * R(i) - R(3);
            if constexpr (std::is_same_v<T, R>) mem[i] = x;
            else mem[i] = T(x, R(1) - x);
        }
        for (std::int64_t stride : {1, 2, -1})
            for (std::uint64_t n : {1u, 17u, 40u, 89u}) {
                T* start = stride < 0 ? mem.data() + n - 1 : mem.data();
                const Lane<T> lane{start, n, stride};
                const std::uint64_t nf = n - n / 2, ns = n / 2;
                std::vector<T> f(nf), g(ns);
                slice_unstack<T, T, T>(lane, lane, f, g, BandFactors<T>{R(0.7), R(-1.3)});
                for (std::uint64_t m = 0; m < nf; ++m) ASSERT_EQ(f[m], times(lane[m], R(0.7))) << stride << " " << n;
                for (std::uint64_t m = 0; m < ns; ++m) ASSERT_EQ(g[m], times(lane[n - ns + m], R(-1.3)));
            }
    };
    check(float{});
    check(double{});
    check(std::complex<float>{});
    check(std::complex<double>{});
}

// Contiguous lanes to position-major rows and back move every element whole,
// whatever the element size (whole vector tiles and the ragged rest, both
// ways), the number of lanes in the chunk, their spacing and the count; the
// scatter clears each lane behind the count and touches nothing else.
TEST(Slices, LaneTransposesEveryElementSizeAndShape) {
    auto check = [&]<class T>(T) {
        constexpr std::size_t N = 32;
        for (std::size_t width : {1u, 2u, 3u, 4u, 7u, 8u, 9u, 16u, 17u, 32u})
            for (std::uint64_t count : {0u, 1u, 3u, 4u, 8u, 13u, 35u}) {
                const std::uint64_t first = 3, len = count + 5;
                const std::int64_t step = static_cast<std::int64_t>(len + 2);  // a gap between lanes
                std::vector<T> mem(static_cast<std::size_t>(step) * width + 8);
                for (std::size_t i = 0; i < mem.size(); ++i) mem[i] = T(double(i) + 1);
                LaneChunk<T, N> chunk{mem.data() + 1, {}, len, 1, width};
                for (std::size_t k = 0; k < width; ++k) chunk.offsets[k] = static_cast<std::int64_t>(k) * step;
                std::vector<T> rows(count * width + 1, T(-1));
                gather_lanes(LaneChunk<const T, N>{chunk.base, chunk.offsets, len, 1, width}, first, count, rows.data());
                for (std::uint64_t i = 0; i < count; ++i)
                    for (std::size_t k = 0; k < width; ++k)
                        ASSERT_EQ(rows[i * width + k], chunk.lane(k)[first + i]) << sizeof(T) << " " << width << " " << count;
                ASSERT_EQ(rows.back(), T(-1));
                for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = T(-double(i) - 1);
                std::vector<T> want = mem;
                for (std::size_t k = 0; k < width; ++k)
                    for (std::uint64_t i = 0; i < len; ++i)
                        want[1 + static_cast<std::size_t>(chunk.offsets[k]) + i] = i < count ? rows[i * width + k] : T{};
                scatter_lanes(rows.data(), chunk, count);
                ASSERT_TRUE(mem == want) << sizeof(T) << " " << width << " " << count;
            }
    };
    check(float{});
    check(double{});
    check(std::complex<float>{});
    check(std::complex<double>{});
    check(short{});
}

namespace {

// Rows [first, first + count) of N adjacent lanes starting `shift` elements
// into a buffer of rows of `stride` elements, scattered from and gathered
// into Ways buffers, against the plain element loop; every other element of
// the buffer keeps its value. Spans above the streaming threshold and chunks
// of a large destination take the streaming stores, with partial cache lines
// at both ends of a row when `shift` is not a whole line. Given a factor, the
// moves scale every element by it.
template <class T, std::size_t N, std::size_t Ways>
void check_row_moves(std::int64_t stride, std::uint64_t rows, std::uint64_t first, std::uint64_t count,
                     std::int64_t shift, bool large = false, std::optional<real_t<T>> factor = {}) {
    auto moved = [&](const T& x) { return factor ? times(x, *factor) : x; };
    std::vector<T> mem(static_cast<std::size_t>(stride) * rows + 64), want;
    for (std::size_t i = 0; i < mem.size(); ++i) mem[i] = T(-double(i));
    std::vector<std::vector<T>> bufs(Ways, std::vector<T>((count / Ways + 1) * N));
    for (std::size_t w = 0; w < Ways; ++w)
        for (std::size_t i = 0; i < bufs[w].size(); ++i) bufs[w][i] = T(double(1 + i + w * 1000000));
    want = mem;
    for (std::uint64_t i = 0; i < count; ++i)
        for (std::size_t k = 0; k < N; ++k)
            want[static_cast<std::size_t>(shift + static_cast<std::int64_t>((first + i)) * stride) + k] =
                moved(bufs[i % Ways][(i / Ways) * N + k]);
    LaneChunk<T, N> chunk{mem.data(), {}, rows, stride, N, large};
    for (std::size_t k = 0; k < N; ++k) chunk.offsets[k] = shift + static_cast<std::int64_t>(k);
    std::array<const T*, Ways> from;
    for (std::size_t w = 0; w < Ways; ++w) from[w] = bufs[w].data();
    scatter_rows<Ways>(from, chunk, first, count, factor);
    ASSERT_TRUE(mem == want) << "scatter stride " << stride << " shift " << shift << " ways " << Ways;
    std::vector<std::vector<T>> back(Ways, std::vector<T>(bufs[0].size()));
    std::array<T*, Ways> to;
    for (std::size_t w = 0; w < Ways; ++w) to[w] = back[w].data();
    gather_rows<Ways>(LaneChunk<const T, N>{mem.data(), chunk.offsets, rows, stride}, first, count, to, factor);
    for (std::uint64_t i = 0; i < count; ++i)
        for (std::size_t k = 0; k < N; ++k)
            ASSERT_EQ(back[i % Ways][(i / Ways) * N + k], moved(moved(bufs[i % Ways][(i / Ways) * N + k])));
}

}  // namespace

TEST(Slices, RowMovesSmallAndStreamingSpans) {
    for (std::int64_t shift : {0, 1, 4, 13}) {
        check_row_moves<float, 32, 1>(1040, 40, 3, 30, shift);      // cached stores
        check_row_moves<float, 32, 2>(1040, 40, 3, 31, shift);
        check_row_moves<float, 32, 1>(1040, 40, 3, 30, shift, true);  // a large destination: streaming
        check_row_moves<float, 32, 2>(1040, 40, 3, 31, shift, true);
        check_row_moves<float, 32, 1>(4100, 1100, 5, 1090, shift);  // 17.6 MB: streaming
        check_row_moves<float, 32, 2>(4100, 1100, 0, 1099, shift);
        check_row_moves<std::complex<double>, 8, 2>(1030, 1100, 2, 1097, shift);
        check_row_moves<double, 2, 1>(1 << 17, 130, 1, 128, shift);  // rows narrower than a cache line
        // Rows scaled as they move, cached and streamed.
        check_row_moves<float, 32, 1>(1040, 40, 3, 30, shift, false, 0.7f);
        check_row_moves<float, 32, 1>(1040, 40, 3, 30, shift, true, -1.3f);
        check_row_moves<std::complex<double>, 8, 1>(1030, 1100, 2, 1097, shift, false, 0.3);
    }
}

// Kept large blocks: a request takes the smallest that covers it, or fresh
// pages; a block given back takes a free place, else that of a smaller kept
// block, else it is unmapped.
TEST(Scratch, KeptHugeBlocks) {
    constexpr std::size_t MiB = std::size_t(1) << 20;
    std::size_t size = 0;
    bool fresh = false;
    // take_huge(bytes), its size and freshness into `size` and `fresh`.
    auto take = [&](std::size_t bytes) {
        const HugeBlock b = take_huge(bytes);
        size = b.size;
        fresh = b.fresh;
        return b.data;
    };
    // Takes every kept block, returning their sizes, smallest first.
    auto drain = [&] {
        std::vector<std::size_t> sizes;
        for (;;) {
            void* p = take(HUGE_PAGE);
            free_zeroed_huge(p, size);
            if (fresh) return sizes;
            sizes.push_back(size);
        }
    };
    drain();  // whatever earlier tests left

    void* a = take(16 * MiB);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(size, 16 * MiB);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(a) % HUGE_PAGE, 0u);
    static_cast<unsigned char*>(a)[size - 1] = 1;  // writable to its end
    give_back_huge(a, size);
    void* b = take(9 * MiB);
    EXPECT_EQ(b, a);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(size, 16 * MiB);

    void* c = take(40 * MiB - 5);  // nothing kept: fresh
    ASSERT_TRUE(fresh);
    ASSERT_EQ(size, 40 * MiB);
    give_back_huge(b, 16 * MiB);
    give_back_huge(c, 40 * MiB);
    EXPECT_EQ(take(20 * MiB), c);  // the only one large enough
    EXPECT_EQ(take(10 * MiB), b);
    EXPECT_EQ(size, 16 * MiB);
    give_back_huge(b, 16 * MiB);
    give_back_huge(c, 40 * MiB);
    EXPECT_EQ(take(10 * MiB), b);  // the smallest that covers it
    give_back_huge(b, 16 * MiB);

    // All places full: a smaller block is unmapped, a larger one replaces the smallest.
    drain();
    std::vector<std::pair<void*, std::size_t>> blocks;
    for (std::size_t mib : {16, 4, 40, 6, 2, 64}) {
        void* p = take(mib * MiB);
        ASSERT_TRUE(fresh);
        blocks.push_back({p, size});
    }
    for (const auto& [p, bytes] : blocks) give_back_huge(p, bytes);  // 2 MiB: unmapped; 64 MiB: for the 4
    EXPECT_EQ(drain(), (std::vector<std::size_t>{6 * MiB, 16 * MiB, 40 * MiB, 64 * MiB}));

    // A request no kept block covers unmaps them all before taking fresh pages.
    void* f = take(16 * MiB);
    void* g = take(4 * MiB);
    give_back_huge(f, 16 * MiB);
    give_back_huge(g, 4 * MiB);
    void* h = take(32 * MiB);
    EXPECT_TRUE(fresh);
    void* i = take(2 * MiB);
    EXPECT_TRUE(fresh);
    free_zeroed_huge(h, 32 * MiB);
    free_zeroed_huge(i, 2 * MiB);
}

// Bytes of [p, p + bytes) the kernel may reclaim (offered back with
// MADV_FREE): the LazyFree figures of the mappings that overlap it.
static std::size_t lazy_free_bytes(const void* p, std::size_t bytes) {
    const auto lo = reinterpret_cast<std::uintptr_t>(p), hi = lo + bytes;
    std::FILE* f = std::fopen("/proc/self/smaps", "r");
    if (f == nullptr) return 0;
    std::size_t total = 0;
    bool inside = false;
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        unsigned long a = 0, b = 0, kib = 0;
        if (std::sscanf(line, "%lx-%lx ", &a, &b) == 2 && std::strchr(line, ':') != nullptr &&
            std::strchr(line, '-') < std::strchr(line, ' '))
            inside = a < hi && lo < b;
        else if (inside && std::sscanf(line, "LazyFree: %lu kB", &kib) == 1)
            total += kib << 10;
    }
    std::fclose(f);
    return total;
}

// Kept blocks stay resident while the resident ones stay within their bound;
// the others are offered back to the kernel. Either way the next take finds
// them, with their contents as they were.
TEST(Scratch, KeptHugeBlocksResidentWithinBound) {
    constexpr std::size_t MiB = std::size_t(1) << 20;
    for (;;) {  // drop whatever earlier tests kept
        const HugeBlock b = take_huge(HUGE_PAGE);
        free_zeroed_huge(b.data, b.size);
        if (b.fresh) break;
    }
    const std::size_t big_size = whole_huge_pages(most_resident_bytes()) + 2 * MiB;
    auto touched = [](std::size_t bytes) {
        const HugeBlock b = take_huge(bytes);
        EXPECT_TRUE(b.fresh);
        std::memset(b.data, 0x5a, b.size);
        return b;
    };
    const HugeBlock small = touched(8 * MiB), big = touched(big_size);
    give_back_huge(small.data, small.size);
    EXPECT_EQ(lazy_free_bytes(small.data, small.size), 0u);
    give_back_huge(big.data, big.size);  // past the bound: offered back
    EXPECT_GT(lazy_free_bytes(big.data, big.size), big.size / 2);
    const HugeBlock again = take_huge(8 * MiB);
    ASSERT_EQ(again.data, small.data);
    EXPECT_FALSE(again.fresh);
    EXPECT_EQ(static_cast<unsigned char*>(again.data)[again.size - 1], 0x5a);
    free_zeroed_huge(again.data, again.size);
    const HugeBlock big_again = take_huge(big_size);
    ASSERT_EQ(big_again.data, big.data);
    EXPECT_FALSE(big_again.fresh);
    free_zeroed_huge(big_again.data, big_again.size);
}
