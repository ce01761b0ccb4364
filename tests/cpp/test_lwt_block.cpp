// The block form of the lifting engine (many adjacent lanes at once, bands
// stored position-major) against the one-lane form, bit for bit: every scheme
// the wavelet list has a lifting table for (so new schemes are covered as soon
// as they exist) and an extreme test-only scheme, every direction, body,
// element type and mode, odd and even lengths, and block widths that leave
// every kind of row remainder. Then the lifting driver with and without the
// block forms on strided arrays whose chunks are whole, split and partial.
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <random>
#include <string_view>
#include <tuple>
#include <vector>

#include "wavelets.hpp"
#include "lwt/bior.hpp"
#include "lwt/coiflet.hpp"
#include "lwt/daubechies.hpp"
#include "lwt/dispatch.hpp"
#include "lwt/driver.hpp"
#include "lwt/engine.hpp"
#include "lwt/symlet.hpp"
#include "pool.hpp"
#include "lifting_support.hpp"

using namespace vorl;
using namespace vorl::lwt;
using namespace lifting_support;

// Taps at both offset limits, nine taps, unit taps mixed with others.
struct BlockTestExtreme {};

namespace vorl::lwt {
template <>
struct LiftingScheme<BlockTestExtreme> {
    static constexpr auto steps = std::to_array<LiftingStep>({
        update({{-9, 0.01}, {-7, -0.03}, {-4, 0.07}, {-1, 0.11}, {0, 1.0}, {1, 0.17}, {3, -0.05}, {6, 0.1}, {9, -1.0}}),
        predict({{-9, 0.3}, {9, -0.7}}),
        predict({{0, -1.0}}),
        update({{-3, 0.15}, {2, 0.15}}),
    });
    static constexpr LiftingScale scale{1.3, 0.6};
};
}  // namespace vorl::lwt

namespace {

constexpr Direction ALL_DIRECTIONS[] = {Direction::Forward, Direction::Inverse, Direction::AdjointForward,
                                        Direction::AdjointInverse};

// Every wavelet of the list that has a lifting scheme, then the test scheme.
template <class F>
void for_each_scheme(F&& f) {
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        (
            [&] {
                using W = std::tuple_element_t<K, WaveletTypes>;
                if constexpr (HasLiftingScheme<W>) f.template operator()<W>(WAVELET_NAMES[K]);
            }(),
            ...);
    }(std::make_index_sequence<WAVELET_COUNT>{});
    f.template operator()<BlockTestExtreme>(std::string_view("BlockTestExtreme"));
}

template <class T>
std::vector<T> random_values(std::mt19937& rng, std::size_t n, bool signed_zeros) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 5);
    const double few[] = {0.0, -0.0, 0.0, -0.0, 0.5, -1.0};
    std::vector<T> v(n);
    for (auto& x : v) x = make<T>(signed_zeros ? few[pick(rng)] : u(rng), signed_zeros ? few[pick(rng)] : u(rng));
    return v;
}

template <class T>
bool same_bits(const T* a, const T* b, std::size_t n) {
    return n == 0 || std::memcmp(a, b, n * sizeof(T)) == 0;
}

template <class W, class T, Direction D, Body B>
void check_block(std::mt19937& rng, std::size_t n_s, std::size_t n_d, std::size_t lanes, BC bc, bool zeros,
                 std::string_view name) {
    using E = Engine<W, T>;
    std::vector<T> evens = random_values<T>(rng, n_s * lanes, zeros), odds = random_values<T>(rng, n_d * lanes, zeros);
    std::vector<T> want_e = evens, want_o = odds;
    for (std::size_t k = 0; k < lanes; ++k) {
        std::vector<T> s(n_s), d(n_d);
        for (std::size_t i = 0; i < n_s; ++i) s[i] = evens[i * lanes + k];
        for (std::size_t i = 0; i < n_d; ++i) d[i] = odds[i * lanes + k];
        E::template lane<D, B>(s, d, bc);
        for (std::size_t i = 0; i < n_s; ++i) want_e[i * lanes + k] = s[i];
        for (std::size_t i = 0; i < n_d; ++i) want_o[i * lanes + k] = d[i];
    }
    E::template block<D, B>(evens.data(), n_s, odds.data(), n_d, lanes, bc);
    ASSERT_TRUE(same_bits(evens.data(), want_e.data(), evens.size()) &&
                same_bits(odds.data(), want_o.data(), odds.size()))
        << name << " direction " << int(D) << (B == Body::Avx2 ? " avx2" : " portable") << " "
        << BOUNDARY_NAMES[int(bc)] << " n_s=" << n_s << " n_d=" << n_d << " lanes=" << lanes
        << (zeros ? " zeros" : "");
}

}  // namespace

// Lengths up to well past every scheme's boundary passes, both parities;
// block widths of one lane, a few lanes, and a width that leaves four-vector
// groups, single vectors and scalars in a row for every element type.
TEST(LiftingBlock, MatchesOneLaneFormBitForBit) {
    std::mt19937 rng(29);
    const std::size_t odds_lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 19, 20, 31, 36, 37};
    const std::size_t widths[] = {1, 3, 45};
    for_each_scheme([&]<class W>(std::string_view name) {
        for_each_type([&]<class T>() {
            for (std::size_t n_d : odds_lengths)
                for (std::size_t p : {0, 1})
                    for (std::size_t lanes : widths)
                        for (BC bc : ALL_MODES) {
                            const bool zeros = (n_d + lanes) % 3 == 0;
                            [&]<std::size_t... I>(std::index_sequence<I...>) {
                                (check_block<W, T, ALL_DIRECTIONS[I], Body::Portable>(rng, n_d + p, n_d, lanes, bc,
                                                                                       zeros, name),
                                 ...);
                                if (simd_level() == SimdLevel::Avx2Fma)
                                    (check_block<W, T, ALL_DIRECTIONS[I], Body::Avx2>(rng, n_d + p, n_d, lanes, bc,
                                                                                       zeros, name),
                                     ...);
                            }(std::make_index_sequence<4>{});
                            if (HasFailure()) return;
                        }
        });
    });
}

namespace {

template <class T>
std::vector<T> run_driver(const WaveletTransform<T>& t, Direction d, const ArrayView<const T>& in, std::vector<T>& mem, const ArrayView<T>& out,
                          std::span<const std::uint64_t> axes, std::uint64_t level) {
    std::fill(mem.begin(), mem.end(), T{});
    switch (d) {
        case Direction::Forward: par_forward_ndarray_multilevel(t, in, out, axes, level); break;
        case Direction::Inverse: par_inverse_ndarray_multilevel(t, in, out, axes, level); break;
        case Direction::AdjointForward: par_adj_forward_ndarray_multilevel(t, in, out, axes, level); break;
        case Direction::AdjointInverse: par_adj_inverse_ndarray_multilevel(t, in, out, axes, level); break;
    }
    return mem;
}

}  // namespace

// The driver gives the same bits with the block forms as lane by lane, on
// arrays whose strided axes have whole chunks of adjacent lanes, chunks that
// straddle a row of the array (not adjacent) and remainder lanes; C and F
// order, every direction, all levels.
TEST(LiftingBlock, DriverMatchesLaneByLane) {
    const std::uint64_t saved = pool::serial_pass_samples();
    pool::set_serial_pass_samples(0);
    std::mt19937 rng(31);
    for_each_type([&]<class T>() {
        const auto& dispatch = lwt_dispatch<T>();
        const std::size_t k = index_of(Wavelet::CDF9_7);
        WaveletTransform<T> lanewise{dispatch.adjoint_forward[k], dispatch.adjoint_inverse[k], dispatch.forward[k],
                                     dispatch.inverse[k], 4, BC::Smooth};
        WaveletTransform<T> blocks = lanewise;
        for (std::size_t d = 0; d < 4; ++d) blocks.block[d] = dispatch.block[d][k];
        const std::vector<std::vector<std::uint64_t>> shapes = {{37, 64}, {19, 45, 70}, {70, 9}, {5, 3, 130}};
        for (const auto& shape : shapes) {
            std::size_t size = 1;
            for (auto s : shape) size *= s;
            const std::vector<T> x = random_values<T>(rng, size, false);
            std::vector<std::uint64_t> axes(shape.size());
            for (std::size_t a = 0; a < axes.size(); ++a) axes[a] = a;
            for (bool fortran : {false, true}) {
                // The output in C or F order; the input always C order.
                std::vector<std::int64_t> strides(shape.size());
                std::int64_t st = 1;
                for (std::size_t a = 0; a < shape.size(); ++a) {
                    const std::size_t ax = fortran ? a : shape.size() - 1 - a;
                    strides[ax] = st;
                    st *= std::int64_t(shape[ax]);
                }
                std::vector<T> mem(size);
                const ArrayView<T> out{mem.data(), shape, strides};
                const ArrayView<const T> in = c_order_view(x.data(), shape).as_const();
                for (Direction d : ALL_DIRECTIONS)
                    for (std::uint64_t level : {1, 2, 0}) {
                        const auto want = run_driver(lanewise, d, in, mem, out, axes, level);
                        const auto got = run_driver(blocks, d, in, mem, out, axes, level);
                        ASSERT_TRUE(same_bits(got.data(), want.data(), size))
                            << "shape " << shape.size() << "-d " << shape[0] << " direction " << int(d) << " level "
                            << level << (fortran ? " F" : " C");
                    }
            }
        }
    });
    pool::set_serial_pass_samples(saved);
}
