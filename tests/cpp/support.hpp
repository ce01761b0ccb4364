// Helpers shared by the tests of both transform families: the bodies this
// processor runs and random arrays.
#pragma once

#include <cstddef>
#include <random>
#include <type_traits>
#include <vector>

#include "simd.hpp"

namespace test_support {

using vorl::Body;

// The bodies this processor runs, the portable one first.
inline std::vector<Body> bodies() {
    if (vorl::process_body() == Body::Avx2) return {Body::Portable, Body::Avx2};
    return {Body::Portable};
}

inline const char* body_name(Body b) { return b == Body::Avx2 ? "avx2" : "portable"; }

// n standard normal samples from g (complex: both parts).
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

// The same from a fresh generator seeded with seed.
template <class T>
std::vector<T> random_vec(std::size_t n, unsigned seed) {
    std::mt19937 g(seed);
    return random_vec<T>(n, g);
}

}  // namespace test_support
