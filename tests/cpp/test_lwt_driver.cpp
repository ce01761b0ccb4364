// The multilevel lifting driver against a plain sequential reference, with a
// small exactly invertible test operation (integer data stay integers).
#include <gtest/gtest.h>

#include <complex>
#include <random>

#include "iter/parallel.hpp"
#include "lwt/driver.hpp"
#include "pool.hpp"
#include "support.hpp"

using namespace vorl;
using namespace vorl::lwt;

namespace {

// d[i] -= s[i+1] (s[i] at the end); s[i] += d[i] (for i < no); evens *= 2 when
// n_s > n_d, to make band roles visible.
template <class T>
void op_forward(std::span<T> s, std::span<T> d, const BoundaryCondition&) {
    // When both bands have the same length, the last d has no s to its right and uses its own
    // partner. For the lane 1 2 3 4 5, s = {1, 3, 5} and d = {2, 4} become d = {-1, -1}, then s =
    // {0, 2, 10}.
    for (std::size_t i = 0; i < d.size(); ++i) d[i] -= s[i + 1 < s.size() ? i + 1 : i];
    for (std::size_t i = 0; i < d.size(); ++i) s[i] += d[i];
    if (s.size() > d.size()) s.back() *= T(2);
}
template <class T>
void op_inverse(std::span<T> s, std::span<T> d, const BoundaryCondition&) {
    // Undoes the steps of op_forward in reverse order. The halving must come first because the
    // last d reads s.back(), and both loops need the values op_forward saw: {0, 2, 10} returns to
    // {1, 3, 5} before d is rebuilt as {2, 4}.
    if (s.size() > d.size()) s.back() /= T(2);
    for (std::size_t i = 0; i < d.size(); ++i) s[i] -= d[i];
    for (std::size_t i = 0; i < d.size(); ++i) d[i] += s[i + 1 < s.size() ? i + 1 : i];
}

// The operations stand in the order adjoint forward, adjoint inverse, forward, inverse. The
// adjoint inverse is therefore the analysis here and the adjoint forward undoes it, which lets the
// same reference check all four entry points.
template <class T>
WaveletTransform<T> test_transform() {
    return {op_inverse<T>, op_forward<T>, op_forward<T>, op_inverse<T>, 4, BoundaryCondition::Symmetric};
}

// Reference: multilevel analysis on a C-order copy, lane by lane.
template <class T>
std::vector<T> reference_forward(std::vector<T> x, const std::vector<std::uint64_t>& shape,
                                 const std::vector<std::uint64_t>& axes_list, std::uint64_t level) {
    std::vector<std::uint64_t> axes;  // each axis once, first occurrence first
    for (auto a : axes_list)
        if (std::find(axes.begin(), axes.end(), a) == axes.end()) axes.push_back(a);
    std::vector<std::int64_t> strides(shape.size());
    std::int64_t st = 1;
    for (std::size_t k = shape.size(); k-- > 0;) {
        strides[k] = st;
        st *= std::int64_t(shape[k]);
    }
    // The corner of the array still being split. It shrinks after each level, while the strides
    // stay those of the full array.
    std::vector<std::uint64_t> block = shape;
    for (std::uint64_t j = 0; j < level; ++j) {
        for (auto a : axes) {
            const std::uint64_t n = block[a];
            // Lanes of one or two samples are left as they are, so a large level count stops
            // changing data once the block is small.
            if (n <= 2) continue;
            // every multi-index of block with index[a] == 0
            std::vector<std::uint64_t> idx(shape.size(), 0);
            std::uint64_t count = 1;
            for (std::size_t d = 0; d < shape.size(); ++d)
                if (d != a) count *= block[d];
            for (std::uint64_t c = 0; c < count; ++c) {
                std::uint64_t r = c;
                // Reads the lane number c as mixed-radix digits over the other axes, last axis
                // fastest. With block {4, 6, 10} and a = 1, lane 23 gives index 3 on axis 2 and
                // index 2 on axis 0.
                for (std::size_t d = shape.size(); d-- > 0;) {
                    if (d == a) { idx[d] = 0; continue; }
                    idx[d] = r % block[d];
                    r /= block[d];
                }
                std::int64_t base = 0;
                for (std::size_t d = 0; d < shape.size(); ++d) base += std::int64_t(idx[d]) * strides[d];
                // The lane is copied out before anything is written back, since packing the evens
                // at the front would overwrite samples not yet read.
                std::vector<T> e, o;
                for (std::uint64_t i = 0; i < n; ++i) (i % 2 ? o : e).push_back(x[base + std::int64_t(i) * strides[a]]);
                op_forward<T>(e, o, BoundaryCondition::Symmetric);
                for (std::uint64_t i = 0; i < e.size(); ++i) x[base + std::int64_t(i) * strides[a]] = e[i];
                for (std::uint64_t i = 0; i < o.size(); ++i) x[base + std::int64_t(e.size() + i) * strides[a]] = o[i];
            }
        }
        // Shrinks only after all axes of the level are done, so each axis pass covers the same
        // block. An axis of length 2 still drops to 1 although it was not transformed: {2, 13}
        // becomes {1, 7}, and the next level works on the first row alone.
        for (auto a : axes)
            if (block[a] > 1) block[a] -= block[a] / 2;
    }
    return x;
}

// The small range keeps float results exact. One pass grows a magnitude at most sixfold, and the
// deepest case below makes six passes, so values stay within 50 * 6^6 = 2332800, under 2^24.
template <class T>
std::vector<T> random_ints(std::size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_int_distribution<int> u(-50, 50);
    std::vector<T> v(n);
    for (auto& x : v) {
        if constexpr (std::is_arithmetic_v<T>) x = T(u(g));
        else x = T(u(g), u(g));
    }
    return v;
}

// Layouts of the same logical C-order array: C order, F order, reversed first axis.
enum class Layout { C, F, Reversed };

// The view points into mem, so the two must stay together. Moving the struct keeps the vector's
// buffer and the pointer valid; a copy's view would still point into the source's buffer.
template <class T>
struct Stored {
    std::vector<T> mem;
    ArrayView<T> view;
};

template <class T>
Stored<T> store(const std::vector<T>& logical, const std::vector<std::uint64_t>& shape, Layout layout) {
    Stored<T> s;
    s.mem.assign(logical.size(), T{});
    std::vector<std::int64_t> strides(shape.size());
    std::int64_t st = 1;
    if (layout == Layout::F) {
        for (std::size_t k = 0; k < shape.size(); ++k) { strides[k] = st; st *= std::int64_t(shape[k]); }
    } else {
        for (std::size_t k = shape.size(); k-- > 0;) { strides[k] = st; st *= std::int64_t(shape[k]); }
    }
    T* data = s.mem.data();
    // Logical index 0 sits on the last stored row and the stride runs backwards. For shape {5, 9}
    // the data pointer moves by 4 * 9 = 36 and the first stride becomes -9.
    if (layout == Layout::Reversed && !shape.empty()) {
        data += (std::int64_t(shape[0]) - 1) * strides[0];
        strides[0] = -strides[0];
    }
    s.view = ArrayView<T>{data, shape, strides};
    // fill from logical C-order
    const ArrayView<const T> src{logical.data(), shape, c_order_view(const_cast<T*>(logical.data()), shape).strides};
    copy_over(src, s.view, shape);
    return s;
}

// Reads the array back through its own strides into C order, so results in different layouts
// compare directly with the reference.
template <class T>
std::vector<T> load(const ArrayView<T>& v) {
    std::vector<T> out(v.size());
    copy_over(v.as_const(), c_order_view(out.data(), v.shape), v.shape);
    return out;
}

}  // namespace

template <class T>
class LwtDriver : public ::testing::Test {};
using DriverTypes = ::testing::Types<float, double, std::complex<float>, std::complex<double>>;
TYPED_TEST_SUITE(LwtDriver, DriverTypes);

TYPED_TEST(LwtDriver, MatchesReferenceInEveryLayoutAndInverts) {
    using T = TypeParam;
    struct Case { std::vector<std::uint64_t> shape; std::vector<std::uint64_t> axes; std::uint64_t level; };
    // Among these are a repeated axis, which must count once, an empty axis list, which must give
    // a plain copy, axes of length 1 and 2, and level counts beyond what the lengths allow.
    const Case cases[] = {
        {{37}, {0}, 3},           {{5, 9}, {0, 1}, 2},     {{9, 5}, {1}, 4},
        {{11, 3, 7}, {2, 0}, 3},  {{4, 6, 10}, {0, 1, 2, 1}, 9}, {{2, 13}, {0, 1}, 5},
        {{3, 17, 2}, {1}, 1},     {{6, 1, 5}, {0, 1, 2}, 2}, {{8, 8}, {}, 3},
    };
    const auto t = test_transform<T>();
    // One worker, many, and small passes on the calling thread.
    for (unsigned threads : {1u, 0u, 2u}) {
        // The value 2 is a marker for the third setup, not a worker count. It uses the same count
        // as 0 but sets the serial limit to 2^14 samples, far above the largest case here, 4 * 6 *
        // 10 = 240.
        pool::set_thread_count(threads == 2 ? 0 : threads);
        pool::set_serial_pass_samples(threads == 2 ? std::uint64_t(1) << 14 : 0);
        for (const Case& c : cases) {
            std::uint64_t size = 1;
            for (auto s : c.shape) size *= s;
            const std::vector<T> x = random_ints<T>(size, unsigned(size));
            const std::vector<T> want = reference_forward(x, c.shape, c.axes, c.level);
            for (Layout li : {Layout::C, Layout::F, Layout::Reversed}) {
                for (Layout lo : {Layout::C, Layout::F, Layout::Reversed}) {
                    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases) << " layouts " << int(li) << int(lo) << " threads " << threads);
                    auto in = store(x, c.shape, li);
                    // The output starts filled with 99 so that an element the driver fails to
                    // write shows up as a mismatch.
                    auto out = store(std::vector<T>(size, T(99)), c.shape, lo);
                    par_forward_ndarray_multilevel<T>(t, in.view.as_const(), out.view, c.axes, c.level);
                    ASSERT_EQ(load(out.view), want);
                    ASSERT_EQ(load(in.view), x);  // input untouched
                    auto back = store(std::vector<T>(size, T(7)), c.shape, li);
                    par_inverse_ndarray_multilevel<T>(t, out.view.as_const(), back.view, c.axes, c.level);
                    ASSERT_EQ(load(back.view), x);
                    // The adjoint entries run the same drivers with the other operations.
                    par_adj_inverse_ndarray_multilevel<T>(t, in.view.as_const(), out.view, c.axes, c.level);
                    // The adjoint inverse slot holds op_forward, so the same expected array
                    // applies.
                    ASSERT_EQ(load(out.view), want);
                    par_adj_forward_ndarray_multilevel<T>(t, out.view.as_const(), back.view, c.axes, c.level);
                    ASSERT_EQ(load(back.view), x);
                }
            }
        }
    }
    // The pool settings outlive the loop, so they are put back to 0 for the tests that run
    // afterwards.
    pool::set_thread_count(0);
    pool::set_serial_pass_samples(0);
}

TEST(LwtDriverLevels, LevelZeroIsMaximumAndHugeLevelsStop) {
    const auto t = test_transform<double>();  // width 4: max level of 37 is 3
    const std::vector<std::uint64_t> shape{37, 20};
    const std::vector<double> x = random_ints<double>(37 * 20, 1);
    std::vector<double> a(x.size()), b(x.size()), c(x.size());
    const ArrayView<const double> in{x.data(), shape, {20, 1}};
    const std::vector<std::uint64_t> axes{0, 1};
    // Level 0 takes the smaller maximum of the two axes: 37 allows three levels and 20 allows two,
    // so it must match an explicit 2.
    par_forward_ndarray_multilevel<double>(t, in, c_order_view(a.data(), shape), axes, 0);
    par_forward_ndarray_multilevel<double>(t, in, c_order_view(b.data(), shape), axes, 2);  // min(3, 2) levels
    EXPECT_EQ(a, b);
    // An explicit level may exceed that maximum. The lengths run 37, 19, 10, 5, 3, 2 and 20, 10,
    // 5, 3, 2, so nothing is left to transform after five levels, and 6 and 2^62 must give the
    // same array without counting through the surplus.
    par_forward_ndarray_multilevel<double>(t, in, c_order_view(a.data(), shape), axes, std::uint64_t(1) << 62);
    par_forward_ndarray_multilevel<double>(t, in, c_order_view(b.data(), shape), axes, 6);
    EXPECT_EQ(a, b);
    par_inverse_ndarray_multilevel<double>(t, ArrayView<const double>{a.data(), shape, {20, 1}},
                                           c_order_view(c.data(), shape), axes, std::uint64_t(1) << 62);
    EXPECT_EQ(c, x);
    // Every transformed axis of length <= 2: an exact copy.
    const std::vector<std::uint64_t> small{2, 1};
    std::vector<double> s{1.5, -0.0}, so(2);
    par_forward_ndarray_multilevel<double>(t, ArrayView<const double>{s.data(), small, {1, 1}},
                                           c_order_view(so.data(), small), std::vector<std::uint64_t>{0, 1}, 5);
    EXPECT_EQ(so, s);
    // Equality treats -0.0 and 0.0 as the same, so the sign bit is checked separately to show that
    // the value was copied and not computed.
    EXPECT_TRUE(std::signbit(so[1]));
}

// The four entry points assert their arguments before they touch an element:
// every axis below the number of dimensions, then equal shapes (the module
// checks both first, so its calls never fail them).
TEST(LwtDriverLevels, EntryChecksTheAxesThenTheShapes) {
    const std::string axes = "assertion failed: axes.iter().all(|i| *i < shape.len())";
    const std::string shapes =
        "assertion `left == right` failed: input shape and output shape must be equal.\n  left: [4, 6]\n right: [6, 4]";
    // The first call has valid axes and unequal shapes, the second only a bad axis. The third has
    // both faults and expects the axis message, which fixes the order of the checks. Each expected
    // list has four entries, one per entry point.
    const auto t = test_transform<double>();
    EXPECT_EQ(test_support::entry_aborts(t, {6, 4}, {0}), std::vector<std::string>(4, shapes));
    EXPECT_EQ(test_support::entry_aborts(t, {4, 6}, {0, 2}), std::vector<std::string>(4, axes));
    EXPECT_EQ(test_support::entry_aborts(t, {6, 4}, {2}), std::vector<std::string>(4, axes));
}
