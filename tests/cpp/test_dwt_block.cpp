// The block forms of the convolution operations (many adjacent lanes at once,
// bands position-major) against the one-lane operations, bit for bit: every
// wavelet, operation, body, element type and mode, lengths from empty to past
// every filter's edges in both parities, and block widths that leave every
// kind of row remainder. Then the drivers with and without the block forms
// on strided arrays.
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "dwt/block.hpp"
#include "dwt/dispatch.hpp"
#include "dwt/driver.hpp"
#include "lib.hpp"
#include "pool.hpp"
#include "simd.hpp"

using namespace vorl;
using namespace vorl::dwt;

namespace {

using BC = BoundaryCondition;
constexpr BC ALL_MODES[] = {BC::Zero,    BC::Periodic,      BC::Constant, BC::Symmetric,
                            BC::Reflect, BC::Antisymmetric, BC::Smooth,   BC::Antireflect};

template <class T>
T make(double re, double im) {
    if constexpr (std::is_arithmetic_v<T>) return T(re);
    else return T(typename T::value_type(re), typename T::value_type(im));
}

// Values in (-1, 1), or only signed zeros, 0.5 and -1.
template <class T>
std::vector<T> random_values(std::mt19937& rng, std::size_t n, bool few) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 5);
    const double some[] = {0.0, -0.0, 0.0, -0.0, 0.5, -1.0};
    std::vector<T> v(n);
    for (auto& x : v) x = make<T>(few ? some[pick(rng)] : u(rng), few ? some[pick(rng)] : u(rng));
    return v;
}

template <class T>
bool same_bits(const T* a, const T* b, std::size_t n) {
    return n == 0 || std::memcmp(a, b, n * sizeof(T)) == 0;
}

// A position-major band of `rows` rows of `lanes` with BLOCK_PAD rows of NaN
// on both sides (a kernel that read them unwritten would spread the NaN).
template <class T>
struct PaddedBand {
    std::vector<T> mem;
    std::size_t lanes;
    PaddedBand(std::size_t rows, std::size_t l)
        : mem((rows + 2 * BLOCK_PAD) * l, make<T>(std::numeric_limits<double>::quiet_NaN(), 0.0)), lanes(l) {}
    T* data() { return mem.data() + BLOCK_PAD * lanes; }
    T& at(std::size_t i, std::size_t k) { return data()[i * lanes + k]; }
};

// One operation in its two forms: the one-lane call (mode bound) on a lane
// x and its bands s, d, and the block form.
template <class T>
struct Op {
    std::string name;
    bool analysis;
    bool periodic;
    std::function<void(std::span<T> x, std::span<T> s, std::span<T> d)> lane;
    ConvBlockFn<T> block;
    BC bc;
};

template <class T>
void check_op(std::mt19937& rng, const Op<T>& op, std::size_t n, std::size_t lanes, std::size_t width) {
    const std::size_t ns = op.periodic ? n - n / 2 : coeff_len(n, width);
    const std::size_t nd = op.periodic ? n / 2 : ns;
    const bool few = (n + lanes) % 3 == 0;
    PaddedBand<T> x(n, lanes), s(ns, lanes), d(nd, lanes);
    std::vector<T> want_x(n * lanes), want_s(ns * lanes), want_d(nd * lanes);
    if (op.analysis) {
        const auto v = random_values<T>(rng, n * lanes, few);
        std::copy(v.begin(), v.end(), x.data());
    } else {
        const auto vs = random_values<T>(rng, ns * lanes, few), vd = random_values<T>(rng, nd * lanes, few);
        std::copy(vs.begin(), vs.end(), s.data());
        std::copy(vd.begin(), vd.end(), d.data());
    }
    for (std::size_t k = 0; k < lanes; ++k) {
        std::vector<T> lx(n), ls(ns), ld(nd);
        for (std::size_t i = 0; i < n; ++i) lx[i] = x.at(i, k);
        for (std::size_t i = 0; i < ns; ++i) ls[i] = s.at(i, k);
        for (std::size_t i = 0; i < nd; ++i) ld[i] = d.at(i, k);
        op.lane(lx, ls, ld);
        for (std::size_t i = 0; i < n; ++i) want_x[i * lanes + k] = lx[i];
        for (std::size_t i = 0; i < ns; ++i) want_s[i * lanes + k] = ls[i];
        for (std::size_t i = 0; i < nd; ++i) want_d[i * lanes + k] = ld[i];
    }
    op.block(x.data(), n, s.data(), ns, d.data(), nd, lanes, op.bc);
    const bool ok = op.analysis ? same_bits(s.data(), want_s.data(), ns * lanes) &&
                                      same_bits(d.data(), want_d.data(), nd * lanes)
                                : same_bits(x.data(), want_x.data(), n * lanes);
    ASSERT_TRUE(ok) << op.name << " n=" << n << " lanes=" << lanes << (few ? " few values" : "");
}

// The eight operations of wavelet k, block forms of table index `body`.
template <class T>
std::vector<Op<T>> operations(std::size_t k, std::size_t body) {
    const auto& dt = dwt_dispatch<T>();
    const auto& pt = dwt_per_dispatch<T>();
    const ConvBlockOps<T>& db = dt.block[body][k];
    const ConvBlockOps<T>& pb = pt.block[body][k];
    using S = std::span<T>;
    using CS = std::span<const T>;
    std::vector<Op<T>> ops;
    for (BC bc : ALL_MODES) {
        const std::string mode(BOUNDARY_NAMES[static_cast<int>(bc)]);
        ops.push_back({"forward " + mode, true, false,
                       [f = dt.forward[k], bc](S x, S s, S d) { f(CS(x), s, d, bc); }, db.forward, bc});
        ops.push_back({"adjoint_forward " + mode, false, false,
                       [f = dt.adjoint_forward[k], bc](S x, S s, S d) { f(CS(s), CS(d), x, bc); },
                       db.adjoint_forward, bc});
    }
    ops.push_back({"inverse", false, false, [f = dt.inverse[k]](S x, S s, S d) { f(CS(s), CS(d), x); }, db.inverse,
                   BC::Zero});
    ops.push_back({"adjoint_inverse", true, false, [f = dt.adjoint_inverse[k]](S x, S s, S d) { f(CS(x), s, d); },
                   db.adjoint_inverse, BC::Zero});
    ops.push_back({"forward_per", true, true, [f = pt.forward[k]](S x, S s, S d) { f(CS(x), s, d); }, pb.forward,
                   BC::Zero});
    ops.push_back({"inverse_per", false, true, [f = pt.inverse[k]](S x, S s, S d) { f(CS(s), CS(d), x); },
                   pb.inverse, BC::Zero});
    ops.push_back({"adjoint_forward_per", false, true,
                   [f = pt.adjoint_forward[k]](S x, S s, S d) { f(CS(s), CS(d), x); }, pb.adjoint_forward,
                   BC::Zero});
    ops.push_back({"adjoint_inverse_per", true, true,
                   [f = pt.adjoint_inverse[k]](S x, S s, S d) { f(CS(x), s, d); }, pb.adjoint_inverse, BC::Zero});
    return ops;
}

template <class T>
void check_all_wavelets() {
    std::mt19937 rng(41);
    const std::size_t bodies = simd_level() == SimdLevel::Avx2Fma ? 2 : 1;
    for (std::size_t k = 0; k < WAVELET_COUNT; ++k) {
        const std::size_t w = WIDTH[k];
        // Empty and tiny lanes, both parities around the filter width and its
        // double, and longer lanes with a real interior.
        const std::size_t lengths[] = {0, 1, 2, 3, 4, 5, w - 1, w, w + 1, 2 * w - 1, 2 * w, 2 * w + 1, 37, 64};
        for (std::size_t body = 0; body < bodies; ++body)
            for (const Op<T>& op : operations<T>(k, body))
                for (std::size_t n : lengths)
                    for (std::size_t lanes : {1, 3, 45}) {
                        check_op<T>(rng, op, n, lanes, w);
                        if (::testing::Test::HasFatalFailure()) {
                            ADD_FAILURE() << WAVELET_NAMES[k] << (body ? " avx2" : " portable");
                            return;
                        }
                    }
    }
}

}  // namespace

template <class T>
class DwtBlock : public ::testing::Test {};
using BlockElementTypes = ::testing::Types<float, double, std::complex<float>, std::complex<double>>;
TYPED_TEST_SUITE(DwtBlock, BlockElementTypes);

TYPED_TEST(DwtBlock, MatchesOneLaneFormBitForBit) { check_all_wavelets<TypeParam>(); }
