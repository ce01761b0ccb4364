// The block form of the lifting engine on an extreme test-only scheme (the
// shipped schemes run the same suite from their own test files), and the
// lifting driver with and without the block forms on strided arrays whose
// chunks are whole, split and partial.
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
#include "lifting_block_suite.hpp"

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

// The first shipped schemes (the other schemes' files instantiate the suite for
// theirs) and the extreme test scheme.
using FirstBlockSchemes = ::testing::Types<CDF5_3, Bior2_2, CDF9_7, Bior1_3, Bior3_1, Bior1_5, BlockTestExtreme>;
INSTANTIATE_TYPED_TEST_SUITE_P(First, LiftingBlockTest, FirstBlockSchemes);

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

// The driver gives the same bits with the block forms as lane by lane, and
// with lanes that scale their bands as they move them as with the whole
// operations, on
// arrays whose strided axes have whole chunks of adjacent lanes, narrower
// first pieces that bring the rest to a cache line, rows of lanes narrower
// than a chunk and remainder lanes; C and F order, every direction, all
// levels.
TEST(LiftingBlock, DriverMatchesLaneByLane) {
    std::mt19937 rng(31);
    for_each_type([&]<class T>() {
        const auto& dispatch = lwt_dispatch<T>();
        const std::size_t k = index_of(Wavelet::CDF9_7);
        WaveletTransform<T> lanewise{dispatch.adjoint_forward[k], dispatch.adjoint_inverse[k], dispatch.forward[k],
                                     dispatch.inverse[k], 4, BC::Smooth};
        WaveletTransform<T> blocks = lanewise;
        for (std::size_t d = 0; d < 4; ++d) blocks.forms.block[d] = dispatch.block[d][k];
        // Lanes moved one by one scale their bands as they move them.
        WaveletTransform<T> scaled = lanewise;
        for (std::size_t d = 0; d < 4; ++d) scaled.forms.steps[d] = dispatch.steps[d][k];
        WaveletTransform<T> both = blocks;
        both.forms.steps = scaled.forms.steps;
        const std::vector<std::vector<std::uint64_t>> shapes = {{37, 64}, {19, 45, 70}, {70, 9}, {5, 3, 130}};
        for (const auto& shape : shapes) {
            std::size_t size = 1;
            for (auto s : shape) size *= s;
            const std::vector<T> x = random_band<T>(rng, size);
            std::vector<std::uint64_t> axes(shape.size());
            for (std::size_t a = 0; a < axes.size(); ++a) axes[a] = a;
            // The output in C or F order, starting on a cache line or `shift`
            // elements past one (pieces of lanes then start with a narrower
            // one, moved as rows or lane by lane); the input always C order.
            for (bool fortran : {false, true})
                for (std::size_t shift : {0, 3, 12}) {
                    std::vector<T> mem(size + 64 / sizeof(T) + shift);
                    const std::size_t to_line =
                        (64 - reinterpret_cast<std::uintptr_t>(mem.data()) % 64) % 64 / sizeof(T);
                    const ArrayView<T> out = ordered_view(mem.data() + to_line + shift, shape, fortran);
                    const ArrayView<const T> in = c_order_view(x.data(), shape).as_const();
                    for (Direction d : ALL_DIRECTIONS)
                        for (std::uint64_t level : {1, 2, 0}) {
                            const auto want = run_driver(lanewise, d, in, mem, out, axes, level);
                            for (const auto* t : {&blocks, &scaled, &both}) {
                                const auto got = run_driver(*t, d, in, mem, out, axes, level);
                                ASSERT_TRUE(bits_equal(got, want))
                                    << "shape " << shape.size() << "-d " << shape[0] << " direction " << int(d)
                                    << " level " << level << (fortran ? " F" : " C") << " shift " << shift
                                    << " record " << (t == &blocks ? "blocks" : t == &scaled ? "scaled" : "both");
                            }
                        }
                }
        }
    });
}
