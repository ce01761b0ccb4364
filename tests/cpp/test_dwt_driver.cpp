// The multilevel convolution and periodic drivers: expanded shapes, round
// trips and the adjoint identities over shapes, axes and levels, including
// width-2 axes on which levels are not applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>

#include "dwt/driver.hpp"
#include "dwt/kernels.hpp"
#include "iter/parallel.hpp"
#include "pool.hpp"
#include "support.hpp"

using namespace vorl;
using namespace vorl::dwt;
using namespace test_support;

TEST(TransformShape, WorkedValues) {
    struct Case { std::vector<std::uint64_t> shape, axes; std::uint64_t level, width; std::vector<std::uint64_t> want; };
    const Case cases[] = {
        {{8}, {0}, 4, 2, {9}},         {{8}, {0}, 5, 2, {10}},        {{8}, {0}, 3, 2, {8}},
        {{16}, {0}, 5, 2, {17}},       {{8}, {0}, 3, 4, {19}},        {{16}, {0}, 5, 6, {38}},
        {{100}, {0}, 3, 10, {125}},    {{512}, {0}, 5, 22, {614}},    {{13}, {0}, 3, 6, {28}},
        {{5, 9}, {0, 1}, 2, 4, {12, 16}}, {{5, 8, 3}, {1}, 1, 4, {5, 12, 3}}, {{4}, {0}, 4, 4, {20}},
        {{0}, {0}, 1, 4, {4}},         {{0}, {0}, 1, 2, {0}},         {{1}, {0}, 1, 10, {10}},
        {{1}, {0}, 1, 2, {2}},         {{2}, {0}, 1, 2, {2}},         {{8, 8}, {1, 1, 0}, 2, 4, {16, 16}},
        {{7, 3}, {}, 9, 4, {7, 3}},    {{7, 3}, {0}, 0, 4, {7, 3}},   {{}, {}, 3, 4, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(get_transform_shape(c.shape, c.axes, c.level, c.width), c.want);
    // Huge levels are answered at once, or refused when they overflow.
    EXPECT_EQ(get_transform_shape(std::vector<std::uint64_t>{4}, std::vector<std::uint64_t>{0}, 1000000, 4),
              (std::vector<std::uint64_t>{4000004}));
    EXPECT_THROW(get_transform_shape(std::vector<std::uint64_t>{4}, std::vector<std::uint64_t>{0}, std::uint64_t(1) << 62, 4),
                 ShapeOverflow);
}

namespace {

template <class T>
double dot(const std::vector<T>& a, const std::vector<T>& b) {
    std::complex<double> s = 0;
    for (std::size_t k = 0; k < a.size(); ++k) s += std::complex<double>(a[k]) * std::conj(std::complex<double>(b[k]));
    return s.real();
}

std::uint64_t prod(const std::vector<std::uint64_t>& s) {
    std::uint64_t p = 1;
    for (auto v : s) p *= v;
    return p;
}

template <class T>
WaveletTransform<T> record(Wavelet w, BoundaryCondition bc) {
    const auto& d = dwt_dispatch<T>();
    const std::size_t k = index_of(w);
    return {d.adjoint_forward[k], d.adjoint_inverse[k], d.forward[k], d.inverse[k], width_of(w), bc};
}
template <class T>
WaveletTransformPer<T> record_per(Wavelet w) {
    const auto& d = dwt_per_dispatch<T>();
    const std::size_t k = index_of(w);
    return {d.adjoint_forward[k], d.adjoint_inverse[k], d.forward[k], d.inverse[k], width_of(w)};
}

struct Case {
    std::vector<std::uint64_t> shape, axes;
    std::uint64_t level;
};
const Case kCases[] = {
    {{37}, {0}, 0},     {{8}, {0}, 3},        {{4}, {0}, 3},        {{2}, {0}, 2},        {{1}, {0}, 1},
    {{5, 9}, {0, 1}, 2}, {{2, 8}, {0, 1}, 1}, {{9, 6}, {1}, 4},     {{6, 1, 5}, {0, 1, 2}, 2},
    {{10, 3, 7}, {2, 0, 2}, 0}, {{12, 11}, {}, 2}, {{7, 5, 9}, {0, 1, 2}, 2},
};
// Rows long enough that the inverse-shaped driver pads its workspace's rows
// to whole cache lines (601 samples give expanded rows of 602 to 622).
const Case kWideRows[] = {{{4, 601}, {0, 1}, 2}, {{3, 2, 601}, {0, 2}, 1}};

}  // namespace

// <dwt x, y> = <x, dwt_adj y>, <idwt c, z> = <c, idwt_adj z>, idwt(dwt(x)) = x.
TEST(DwtDriver, AdjointsAndRoundTrip) {
    using T = double;
    for (Wavelet w : {Wavelet::Daubechies1, Wavelet::Daubechies2, Wavelet::Bior3_1, Wavelet::CDF9_7, Wavelet::Bior6_8}) {
        for (BoundaryCondition bc : {BoundaryCondition::Zero, BoundaryCondition::Symmetric, BoundaryCondition::Smooth,
                                     BoundaryCondition::Periodic, BoundaryCondition::Antireflect}) {
            const auto t = record<T>(w, bc);
            for (const Case& c : kCases) {
                SCOPED_TRACE(::testing::Message() << name_of(w) << " bc " << int(bc) << " shape " << c.shape.size()
                                                  << " level " << c.level);
                std::uint64_t level = c.level;
                if (level == 0) {
                    std::vector<std::uint64_t> set;
                    for (auto a : c.axes) set.push_back(a);
                    level = max_level_for_axes(width_of(w), c.shape, set);
                }
                const auto ex = get_transform_shape(c.shape, c.axes, level, width_of(w));
                const auto x = random_vec<T>(prod(c.shape), 1);
                const auto y = random_vec<T>(prod(ex), 2);
                std::vector<T> fx(prod(ex), T(5)), ay(prod(c.shape), T(5)), rx(prod(c.shape)), iy(prod(ex), T(5));
                par_forward_ndarray_multilevel<T>(t, c_order_view(const_cast<T*>(x.data()), c.shape).as_const(),
                                                  c_order_view(fx.data(), ex), c.axes, c.level);
                par_adj_forward_ndarray_multilevel<T>(t, c_order_view(const_cast<T*>(y.data()), ex).as_const(),
                                                      c_order_view(ay.data(), c.shape), c.axes, c.level);
                const double lhs = dot(fx, y), rhs = dot(x, ay);
                EXPECT_NEAR(lhs, rhs, 1e-10 * (1 + std::abs(lhs)));
                // idwt and idwt_adj
                par_inverse_ndarray_multilevel<T>(t, c_order_view(fx.data(), ex).as_const(),
                                                  c_order_view(rx.data(), c.shape), c.axes, c.level);
                for (std::size_t k = 0; k < x.size(); ++k) ASSERT_NEAR(rx[k], x[k], 1e-9);
                const auto z = random_vec<T>(prod(c.shape), 3);
                par_adj_inverse_ndarray_multilevel<T>(t, c_order_view(const_cast<T*>(z.data()), c.shape).as_const(),
                                                      c_order_view(iy.data(), ex), c.axes, c.level);
                par_inverse_ndarray_multilevel<T>(t, c_order_view(const_cast<T*>(y.data()), ex).as_const(),
                                                  c_order_view(rx.data(), c.shape), c.axes, c.level);
                EXPECT_NEAR(dot(rx, z), dot(y, iy), 1e-10 * (1 + std::abs(dot(rx, z))));
            }
        }
    }
}

TEST(DwtDriver, ThreadCountAndLayoutDoNotMatter) {
    using T = std::complex<float>;
    const auto t = record<T>(Wavelet::Daubechies4, BoundaryCondition::Reflect);
    const std::vector<std::uint64_t> shape{19, 13, 6}, axes{0, 1, 2};
    const auto ex = get_transform_shape(shape, axes, 2, 8);
    const auto x = random_vec<T>(prod(shape), 4);
    std::vector<T> a(prod(ex)), b(prod(ex)), f(prod(ex));
    pool::set_thread_count(1);
    par_forward_ndarray_multilevel<T>(t, c_order_view(const_cast<T*>(x.data()), shape).as_const(), c_order_view(a.data(), ex), axes, 2);
    pool::set_thread_count(0);
    par_forward_ndarray_multilevel<T>(t, c_order_view(const_cast<T*>(x.data()), shape).as_const(), c_order_view(b.data(), ex), axes, 2);
    EXPECT_EQ(a, b);
    // Fortran-order output: same values at the same multi-indices.
    const ArrayView<T> fv{f.data(), ex, {1, std::int64_t(ex[0]), std::int64_t(ex[0] * ex[1])}};
    par_forward_ndarray_multilevel<T>(t, c_order_view(const_cast<T*>(x.data()), shape).as_const(), fv, axes, 2);
    std::vector<T> back(prod(ex));
    copy_over(fv.as_const(), c_order_view(back.data(), ex), ex);
    EXPECT_EQ(back, a);
}

TEST(DwtDriver, WorkedLayouts) {
    // Daubechies1 on 8 samples at level 3: levels 1 and 2 run, level 3 is not applied.
    const auto t = record<double>(Wavelet::Daubechies1, BoundaryCondition::Symmetric);
    std::vector<double> x{1, 2, 3, 4, 5, 6, 7, 8}, y(8, 9.0);
    par_forward_ndarray_multilevel<double>(t, c_order_view(x.data(), {8}).as_const(), c_order_view(y.data(), {8}),
                                           std::vector<std::uint64_t>{0}, 3);
    std::vector<double> y2(8);
    par_forward_ndarray_multilevel<double>(t, c_order_view(x.data(), {8}).as_const(), c_order_view(y2.data(), {8}),
                                           std::vector<std::uint64_t>{0}, 2);
    EXPECT_EQ(y, y2);
    // Daubechies1, length 2, level 2: no level applies, the expanded length is
    // 3; the signal stays at the start and the rest is zero, even over stale values.
    std::vector<double> s{1.5, -2.0}, o{7, 7, 7};
    par_forward_ndarray_multilevel<double>(t, c_order_view(s.data(), {2}).as_const(), c_order_view(o.data(), {3}),
                                           std::vector<std::uint64_t>{0}, 2);
    EXPECT_EQ(o, (std::vector<double>{1.5, -2.0, 0.0}));
    std::vector<double> back{9, 9};
    par_adj_forward_ndarray_multilevel<double>(t, c_order_view(o.data(), {3}).as_const(), c_order_view(back.data(), {2}),
                                               std::vector<std::uint64_t>{0}, 2);
    EXPECT_EQ(back, s);
    // A wrong output shape is refused before anything is written.
    std::vector<double> bad(14 * 9, 3.0);
    try {
        par_forward_ndarray_multilevel<double>(record<double>(Wavelet::Daubechies2, BoundaryCondition::Zero),
                                               c_order_view(bad.data(), {10, 8}).as_const(), c_order_view(bad.data(), {14, 9}),
                                               std::vector<std::uint64_t>{0}, 1);
        FAIL();
    } catch (const AbortError& e) {
        EXPECT_STREQ(e.what(),
                     "assertion `left == right` failed: output shape is not consistent with transformed shape of the "
                     "input shape.\n  left: [14, 8]\n right: [14, 9]");
    }
}

// The four periodic entry points assert their arguments before they touch an
// element: equal shapes, then every axis below the number of dimensions (the
// module checks both first, so its calls never fail them).
TEST(DwtPerDriver, EntryChecksTheShapesThenTheAxes) {
    const std::string axes = "assertion failed: axes.iter().all(|i| *i < shape.len())";
    const std::string shapes =
        "assertion `left == right` failed: input and output shapes must be the same.\n  left: [4, 6]\n right: [6, 4]";
    const auto t = record_per<double>(Wavelet::Daubechies2);
    EXPECT_EQ(entry_aborts(t, {6, 4}, {0}), std::vector<std::string>(4, shapes));
    EXPECT_EQ(entry_aborts(t, {4, 6}, {0, 2}), std::vector<std::string>(4, axes));
    EXPECT_EQ(entry_aborts(t, {6, 4}, {2}), std::vector<std::string>(4, shapes));
}

TEST(DwtPerDriver, AdjointsAndRoundTrip) {
    using T = std::complex<double>;
    for (Wavelet w : {Wavelet::Daubechies1, Wavelet::Symlet4, Wavelet::Coiflet3, Wavelet::Bior2_4, Wavelet::CDF5_3}) {
        const auto t = record_per<T>(w);
        for (const Case& c : kCases) {
            const auto n = prod(c.shape);
            const auto x = random_vec<T>(n, 1), y = random_vec<T>(n, 2);
            std::vector<T> fx(n), ay(n), rx(n), iy(n), ry(n);
            const auto v = [&](const std::vector<T>& d) { return c_order_view(const_cast<T*>(d.data()), c.shape).as_const(); };
            par_forward_ndarray_multilevel<T>(t, v(x), c_order_view(fx.data(), c.shape), c.axes, c.level);
            par_adj_forward_ndarray_multilevel<T>(t, v(y), c_order_view(ay.data(), c.shape), c.axes, c.level);
            EXPECT_NEAR(dot(fx, y), dot(x, ay), 1e-10 * n);
            par_inverse_ndarray_multilevel<T>(t, v(fx), c_order_view(rx.data(), c.shape), c.axes, c.level);
            for (std::size_t k = 0; k < n; ++k) ASSERT_NEAR(std::abs(rx[k] - x[k]), 0.0, 1e-9) << name_of(w);
            par_adj_inverse_ndarray_multilevel<T>(t, v(x), c_order_view(iy.data(), c.shape), c.axes, c.level);
            par_inverse_ndarray_multilevel<T>(t, v(y), c_order_view(ry.data(), c.shape), c.axes, c.level);
            EXPECT_NEAR(dot(ry, x), dot(y, iy), 1e-10 * n);
        }
    }
}

namespace {

// The inverse-shaped transform as a plain sequential reference: the levels
// synthesised coarsest first in place in a C-order copy of the coefficients,
// lane by lane, each lane rewritten as [signal | zeros]; the signal is the
// leading block at the end.
template <class T, class Op>
std::vector<T> reference_inverse(std::vector<T> ws, const std::vector<std::uint64_t>& ex,
                                 const std::vector<std::uint64_t>& shape, const std::vector<std::uint64_t>& axes_list,
                                 std::uint64_t level, std::uint64_t w, const Op& op) {
    std::vector<std::uint64_t> axes;
    for (auto a : axes_list)
        if (std::find(axes.begin(), axes.end(), a) == axes.end()) axes.push_back(a);
    struct Level { std::vector<std::uint64_t> n, m, region; std::vector<bool> applied; };
    std::vector<Level> levels;
    std::vector<std::uint64_t> n = shape, region = ex;
    for (std::uint64_t j = 0; j < level; ++j) {
        Level l{n, n, region, std::vector<bool>(shape.size(), false)};
        bool any = false;
        for (auto a : axes)
            if (coeff_len(n[a], w) > 1) l.m[a] = coeff_len(n[a], w), l.applied[a] = any = true;
        if (!any) break;
        for (auto a : axes)
            if (l.applied[a]) region[a] -= l.m[a], n[a] = l.m[a];
        levels.push_back(l);
    }
    const ArrayView<T> v = c_order_view(ws.data(), ex);
    for (std::size_t j = levels.size(); j-- > 0;) {
        const Level& l = levels[j];
        std::vector<std::uint64_t> block = l.n;
        for (auto a : axes)
            if (l.applied[a]) block[a] = l.region[a];
        for (auto a : axes) {
            if (!l.applied[a]) continue;
            const std::uint64_t len = block[a], m = l.m[a], nn = l.n[a];
            auto [p, info] = lane_parts_from_ndarray(v, block, a);
            for (LaneCursor cur(info, 0, info.lanes()); cur.remaining() > 0;) {
                const Lane<T> lane{p + cur.next(), len, info.lane_stride};
                std::vector<T> s(m), d(m), x(nn);
                for (std::uint64_t i = 0; i < m; ++i) s[i] = lane[i], d[i] = lane[len - m + i];
                op(std::span<const T>(s), std::span<const T>(d), std::span<T>(x));
                for (std::uint64_t i = 0; i < len; ++i) lane[i] = i < nn ? x[i] : T{};
            }
            block[a] = nn;
        }
    }
    std::vector<T> out(prod(shape));
    if (!out.empty()) copy_over(v.as_const(), c_order_view(out.data(), shape), shape);
    return out;
}

// A view of C-order data `logical` stored reversed along axis 0, and an
// F-order view of `mem`.
template <class T>
ArrayView<const T> reversed_copy(const std::vector<T>& logical, std::vector<T>& mem, const std::vector<std::uint64_t>& shape) {
    mem.assign(logical.rbegin(), logical.rend());  // reversed along every axis ...
    ArrayView<T> all{mem.data() + mem.size() - 1, shape, c_order_view(mem.data(), shape).strides};
    for (auto& s : all.strides) s = -s;  // ... read back through negative strides
    return all.as_const();
}
template <class T>
ArrayView<T> f_order_view(std::vector<T>& mem, const std::vector<std::uint64_t>& shape) {
    std::vector<std::int64_t> strides(shape.size());
    std::int64_t st = 1;
    for (std::size_t k = 0; k < shape.size(); ++k) strides[k] = st, st *= std::int64_t(shape[k]);
    return {mem.data(), shape, strides};
}

}  // namespace

// idwt and dwt_adj read the coefficients where no level has written yet and
// never copy them whole: the same bits as synthesising in place in a copy,
// from any layout into any layout, on one worker or many.
TEST(DwtDriver, InverseShapedMatchesInPlaceReference) {
    using T = float;
    std::vector<Case> cases(std::begin(kCases), std::end(kCases));
    cases.insert(cases.end(), std::begin(kWideRows), std::end(kWideRows));
    for (unsigned threads : {1u, 0u}) {
        pool::set_thread_count(threads);
        pool::set_serial_pass_samples(0);
        for (Wavelet w : {Wavelet::Daubechies1, Wavelet::Daubechies3, Wavelet::Bior6_8}) {
            const auto t = record<T>(w, BoundaryCondition::Smooth);
            const auto adj = [&t](std::span<const T> s, std::span<const T> d, std::span<T> x) { t.adjoint_forward(s, d, x, t.bc); };
            for (const Case& c : cases) {
                for (std::uint64_t level : {std::uint64_t(1), std::uint64_t(2), std::uint64_t(3), c.level}) {
                    SCOPED_TRACE(::testing::Message() << name_of(w) << " case " << (&c - cases.data()) << " level " << level
                                                      << " threads " << threads);
                    const std::uint64_t lv = level != 0 ? level : max_level_for_axes(width_of(w), c.shape, std::vector<std::uint64_t>(c.axes));
                    const auto ex = get_transform_shape(c.shape, c.axes, lv, width_of(w));
                    const auto y = random_vec<T>(prod(ex), unsigned(prod(ex)));
                    std::vector<T> mem, got(prod(c.shape), T(7)), got_f(prod(c.shape), T(7));
                    const ArrayView<const T> in = reversed_copy(y, mem, ex);
                    par_inverse_ndarray_multilevel<T>(t, in, c_order_view(got.data(), c.shape), c.axes, level);
                    EXPECT_EQ(got, reference_inverse(y, ex, c.shape, c.axes, lv, width_of(w), t.inverse));
                    par_adj_forward_ndarray_multilevel<T>(t, in, f_order_view(got_f, c.shape), c.axes, level);
                    copy_over(f_order_view(got_f, c.shape).as_const(), c_order_view(got.data(), c.shape), c.shape);
                    EXPECT_EQ(got, reference_inverse(y, ex, c.shape, c.axes, lv, width_of(w), adj));
                }
            }
        }
    }
    pool::set_thread_count(0);
    pool::set_serial_pass_samples(std::uint64_t(1) << 14);
}

// check(T{}) for every element type, on one worker and then on many with
// every pass split among them however small.
template <class F>
void for_each_type_on_one_and_many_workers(const F& check) {
    for (unsigned threads : {1u, 0u}) {
        pool::set_thread_count(threads);
        pool::set_serial_pass_samples(0);
        check(float{});
        check(double{});
        check(std::complex<float>{});
        check(std::complex<double>{});
    }
    pool::set_thread_count(0);
    pool::set_serial_pass_samples(std::uint64_t(1) << 14);
}

// With its block forms, dwt_adj moves chunks of short contiguous lanes
// through them, transposed, and longer ones through its lanes form: the same
// bits as lane by lane, for every element type, mode and body, filters of 4
// to 22 taps, chunks of every width (remainders included) and lengths on
// both sides of the switch, on one worker or many.
TEST(DwtDriver, AdjointOfContiguousLanesMatchesLaneByLane) {
    auto check = [&]<class T>(T) {
        const Case cases[] = {
            {{2, 31}, {1}, 0},    {{5, 8}, {1}, 1},     {{17, 64}, {1}, 0},  {{33, 200}, {1}, 1},
            {{40, 300}, {1}, 1},  {{3, 1}, {1}, 1},     {{6, 9, 70}, {0, 1, 2}, 2},
        };
        for (Wavelet w : {Wavelet::Daubechies2, Wavelet::Bior4_4, Wavelet::Bior6_8})
            for (std::size_t b = 0; b < BOUNDARY_COUNT; ++b)
                for (Body body : bodies()) {
                    auto t = record<T>(w, static_cast<BoundaryCondition>(b));
                    t.forms = dwt_dispatch<T>().block[static_cast<std::size_t>(body)][index_of(w)];
                    const auto adj = [&t](std::span<const T> s, std::span<const T> d, std::span<T> x) {
                        t.adjoint_forward(s, d, x, t.bc);
                    };
                    for (const Case& c : cases) {
                        SCOPED_TRACE(::testing::Message() << name_of(w) << " " << BOUNDARY_NAMES[b] << " " << body_name(body)
                                                          << " case " << (&c - cases) << " size " << sizeof(T));
                        const std::uint64_t lv = c.level != 0 ? c.level : max_level_for_axes(width_of(w), c.shape, c.axes);
                        const auto ex = get_transform_shape(c.shape, c.axes, lv, width_of(w));
                        const auto y = random_vec<T>(prod(ex), unsigned(prod(ex) + b));
                        const auto want = reference_inverse(y, ex, c.shape, c.axes, lv, width_of(w), adj);
                        std::vector<T> got(prod(c.shape), T(7));
                        par_adj_forward_ndarray_multilevel<T>(t, c_order_view(y.data(), ex).as_const(),
                                                              c_order_view(got.data(), c.shape), c.axes, lv);
                        ASSERT_TRUE(bits_equal(got, want));
                    }
                }
    };
    for_each_type_on_one_and_many_workers(check);
}

// With their lanes forms, dwt, idwt_adj, dwt_adj and the four periodic
// operations run chunks of contiguous lanes together, the edges as rows across
// the lanes: the same bits as lane by lane, for every element type, mode and
// body, filters of 2 to 22 taps of both edge parities, lanes from 1 sample to
// past both edges (odd and even), interiors with and without outputs beyond
// their whole vectors, edges of more rows than one row block holds (22 taps,
// lanes of 50 and 300), chunks of every width (remainders included) and levels
// that shorten the lanes, on one worker or many.
TEST(DwtDriver, LanesFormsMatchLaneByLane) {
    auto check = [&]<class T>(T) {
        const Case cases[] = {
            {{2, 31}, {1}, 0},   {{5, 8}, {1}, 1},    {{33, 1}, {1}, 1},   {{7, 2}, {1}, 1},   {{9, 3}, {1}, 1},
            {{17, 23}, {1}, 1},  {{40, 64}, {1}, 3},  {{3, 300}, {1}, 2},  {{6, 9, 70}, {0, 1, 2}, 2},
            {{11, 50}, {1}, 1},  {{4, 5, 400}, {0, 1, 2}, 2},
        };
        for (Wavelet w : {Wavelet::Daubechies1, Wavelet::Daubechies2, Wavelet::Daubechies3, Wavelet::Bior4_4,
                          Wavelet::Bior6_8})
            for (std::size_t b = 0; b < BOUNDARY_COUNT; ++b)
                for (Body body : bodies()) {
                    const auto lanewise = record<T>(w, static_cast<BoundaryCondition>(b));
                    auto t = lanewise;
                    t.forms = dwt_dispatch<T>().block[static_cast<std::size_t>(body)][index_of(w)];
                    for (const Case& c : cases) {
                        SCOPED_TRACE(::testing::Message() << name_of(w) << " " << BOUNDARY_NAMES[b] << " " << body_name(body)
                                                          << " case " << (&c - cases) << " size " << sizeof(T));
                        const std::uint64_t lv = c.level != 0 ? c.level : max_level_for_axes(width_of(w), c.shape, c.axes);
                        const auto ex = get_transform_shape(c.shape, c.axes, lv, width_of(w));
                        const auto x = random_vec<T>(prod(c.shape), unsigned(prod(c.shape) + b));
                        const auto in = c_order_view(const_cast<T*>(x.data()), c.shape).as_const();
                        // run(record, output) with the lanes forms and lane by
                        // lane, into outputs of `shape`: the same bits.
                        auto same = [&](const auto& with, const auto& without, const auto& shape, const auto& run,
                                        const char* what) {
                            std::vector<T> got(prod(shape), T(7)), want(prod(shape), T(7));
                            run(with, c_order_view(got.data(), shape));
                            run(without, c_order_view(want.data(), shape));
                            EXPECT_TRUE(bits_equal(got, want)) << what;
                        };
                        using V = ArrayView<T>;
                        same(t, lanewise, ex, [&](const auto& r, const V& o) {
                            par_forward_ndarray_multilevel<T>(r, in, o, c.axes, lv);
                        }, "dwt");
                        same(t, lanewise, ex, [&](const auto& r, const V& o) {
                            par_adj_inverse_ndarray_multilevel<T>(r, in, o, c.axes, lv);
                        }, "idwt_adj");
                        const auto y = random_vec<T>(prod(ex), unsigned(prod(ex) + b));
                        same(t, lanewise, c.shape, [&](const auto& r, const V& o) {
                            par_adj_forward_ndarray_multilevel<T>(r, c_order_view(y.data(), ex).as_const(), o, c.axes,
                                                                  lv);
                        }, "dwt_adj");
                        if (b != 0) continue;  // the periodic family has no mode
                        const auto per_lanewise = record_per<T>(w);
                        auto per = per_lanewise;
                        per.forms = dwt_per_dispatch<T>().block[static_cast<std::size_t>(body)][index_of(w)];
                        using PerFn = void (*)(const WaveletTransformPer<T>&, const ArrayView<const T>&,
                                               const ArrayView<T>&, std::span<const std::uint64_t>, std::uint64_t);
                        const std::pair<PerFn, const char*> per_ops[] = {
                            {&par_forward_ndarray_multilevel<T>, "dwt_per"},
                            {&par_adj_inverse_ndarray_multilevel<T>, "idwt_per_adj"},
                            {&par_inverse_ndarray_multilevel<T>, "idwt_per"},
                            {&par_adj_forward_ndarray_multilevel<T>, "dwt_per_adj"},
                        };
                        for (const auto& [op, what] : per_ops)
                            same(per, per_lanewise, c.shape, [&](const auto& r, const V& o) {
                                op(r, in, o, c.axes, c.level);
                            }, what);
                    }
                }
    };
    for_each_type_on_one_and_many_workers(check);
}

// The lanes forms take the edges of finite lanes whose extension overflows
// (Smooth and Antireflect extrapolate from samples near the largest finite
// value) through every tap, as lane by lane does: a wavelet with zero taps
// gets the same results, NaN where the products of its zero taps make them,
// for lanes long enough for a vector run along them and lanes formed as rows
// alone, the overflow at either end or at none, on one worker or many.
TEST(DwtDriver, LanesFormsKeepEveryTapWhereTheExtensionOverflows) {
    auto check = [&]<class T>(T) {
        using C = real_t<T>;
        const C big = std::numeric_limits<C>::max() / 2;
        for (BoundaryCondition bc : {BoundaryCondition::Smooth, BoundaryCondition::Antireflect})
            for (Body body : bodies())
                for (const std::vector<std::uint64_t>& shape :
                     {std::vector<std::uint64_t>{6, 64}, {5, 300}, {7, 9}}) {
                    const auto lanewise = record<T>(Wavelet::Bior4_4, bc);
                    auto t = lanewise;
                    t.forms = dwt_dispatch<T>().block[static_cast<std::size_t>(body)][index_of(Wavelet::Bior4_4)];
                    const std::vector<std::uint64_t> axes{1};
                    const auto ex = get_transform_shape(shape, axes, 1, width_of(Wavelet::Bior4_4));
                    auto x = random_vec<T>(prod(shape), unsigned(prod(shape)));
                    const std::size_t n = shape[1];
                    // Row r: its first two samples (r % 3 == 0), its last two
                    // (1), or none (2) big and of opposite signs.
                    for (std::size_t r = 0; r < shape[0]; ++r) {
                        if (r % 3 == 2) continue;
                        const std::size_t at = r % 3 == 0 ? 0 : n - 2;
                        x[r * n + at] = T(big);
                        x[r * n + at + 1] = T(-big);
                    }
                    const auto in = c_order_view(x.data(), shape).as_const();
                    std::vector<T> got(prod(ex), T(7)), want(prod(ex), T(7));
                    par_forward_ndarray_multilevel<T>(t, in, c_order_view(got.data(), ex), axes, 1);
                    par_forward_ndarray_multilevel<T>(lanewise, in, c_order_view(want.data(), ex), axes, 1);
                    std::size_t nans = 0;
                    for (std::size_t i = 0; i < got.size(); ++i) {
                        const auto* w = reinterpret_cast<const C*>(&want[i]);
                        for (std::size_t c = 0; c < components_v<T>; ++c) nans += std::isnan(w[c]);
                        ASSERT_TRUE(same_or_nan(got[i], want[i]))
                            << BOUNDARY_NAMES[static_cast<int>(bc)] << " " << body_name(body) << " n " << n
                            << " size " << sizeof(T) << " at " << i;
                    }
                    EXPECT_GT(nans, 0u) << "the overflow makes no NaN";
                }
    };
    for_each_type_on_one_and_many_workers(check);
}

// idwt_per and dwt_per_adj from a separate input give the same bits as in
// place, with the output holding the input.
TEST(DwtPerDriver, InverseMatchesInPlace) {
    using T = double;
    for (unsigned threads : {1u, 0u}) {
        pool::set_thread_count(threads);
        pool::set_serial_pass_samples(0);
        for (Wavelet w : {Wavelet::Daubechies2, Wavelet::Coiflet3}) {
            const auto t = record_per<T>(w);
            for (const Case& c : kCases) {
                for (std::uint64_t level : {std::uint64_t(1), std::uint64_t(2), std::uint64_t(3), c.level}) {
                    SCOPED_TRACE(::testing::Message() << name_of(w) << " case " << (&c - kCases) << " level " << level);
                    const auto y = random_vec<T>(prod(c.shape), 5);
                    std::vector<T> mem, got(prod(c.shape), T(7)), want = y, got_f(prod(c.shape), T(7));
                    const ArrayView<const T> in = reversed_copy(y, mem, c.shape);
                    const ArrayView<T> inplace = c_order_view(want.data(), c.shape);
                    par_inverse_ndarray_multilevel<T>(t, inplace.as_const(), inplace, c.axes, level);
                    par_inverse_ndarray_multilevel<T>(t, in, f_order_view(got_f, c.shape), c.axes, level);
                    copy_over(f_order_view(got_f, c.shape).as_const(), c_order_view(got.data(), c.shape), c.shape);
                    EXPECT_EQ(got, want);
                    want = y;
                    par_adj_forward_ndarray_multilevel<T>(t, inplace.as_const(), inplace, c.axes, level);
                    par_adj_forward_ndarray_multilevel<T>(t, in, c_order_view(got.data(), c.shape), c.axes, level);
                    EXPECT_EQ(got, want);
                }
            }
        }
    }
    pool::set_thread_count(0);
    pool::set_serial_pass_samples(std::uint64_t(1) << 14);
}
