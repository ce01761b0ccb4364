// The block form of the lifting engine (many adjacent lanes at once, bands
// stored position-major) against the one-lane form, bit for bit, as a typed
// suite `LiftingBlockTest` that every scheme's test file instantiates: every
// direction, body, element type and mode, odd and even lengths, and block
// widths that leave every kind of row remainder.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "lwt.hpp"
#include "lwt/engine.hpp"
#include "simd.hpp"
#include "lifting_support.hpp"

namespace lifting_support {

using namespace vorl;
using namespace vorl::lwt;

inline constexpr Direction ALL_DIRECTIONS[] = {Direction::Forward, Direction::Inverse, Direction::AdjointForward,
                                        Direction::AdjointInverse};

template <class W, class T, Direction D, Body B>
void check_block(std::mt19937& rng, std::size_t n_s, std::size_t n_d, std::size_t lanes, BC bc, bool zeros,
                 std::string_view name = {}) {
    using E = Engine<W, T>;
    std::vector<T> evens = random_band<T>(rng, n_s * lanes, zeros), odds = random_band<T>(rng, n_d * lanes, zeros);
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
    ASSERT_TRUE(bits_equal(evens, want_e) && bits_equal(odds, want_o))
        << name << " direction " << int(D) << " " << body_name(B) << " "
        << BOUNDARY_NAMES[int(bc)] << " n_s=" << n_s << " n_d=" << n_d << " lanes=" << lanes
        << (zeros ? " zeros" : "");
}

}  // namespace lifting_support

using namespace lifting_support;

template <class W>
class LiftingBlockTest : public ::testing::Test {};
TYPED_TEST_SUITE_P(LiftingBlockTest);

// Lengths up to well past every scheme's boundary passes, both parities;
// block widths of one lane, a few lanes, and a width that leaves four-vector
// groups, single vectors and scalars in a row for every element type.
TYPED_TEST_P(LiftingBlockTest, MatchesOneLaneFormBitForBit) {
    using W = TypeParam;
    std::mt19937 rng(29);
    const std::size_t odds_lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 19, 20, 31, 36, 37};
    const std::size_t widths[] = {1, 3, 45};
    for_each_type([&]<class T>() {
        for (std::size_t n_d : odds_lengths)
            for (std::size_t p : {0, 1})
                for (std::size_t lanes : widths)
                    for (BC bc : ALL_MODES) {
                        const bool zeros = (n_d + lanes) % 3 == 0;
                        [&]<std::size_t... I>(std::index_sequence<I...>) {
                            for (Body body : bodies())
                                with_body(body, [&]<Body B>() {
                                    (check_block<W, T, ALL_DIRECTIONS[I], B>(rng, n_d + p, n_d, lanes, bc, zeros), ...);
                                });
                        }(std::make_index_sequence<4>{});
                        if (this->HasFailure()) return;
                    }
    });
}

REGISTER_TYPED_TEST_SUITE_P(LiftingBlockTest, MatchesOneLaneFormBitForBit);
