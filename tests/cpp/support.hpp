// Helpers shared by the tests of both transform families: the bodies this
// processor runs, the modes, the element-type loop, random arrays and
// bit-for-bit comparison.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <string>
#include <random>
#include <type_traits>
#include <vector>

#include "boundarys.hpp"
#include "error.hpp"
#include "ndview.hpp"
#include "real.hpp"
#include "simd.hpp"

namespace test_support {

using vorl::Body;
using vorl::BoundaryCondition;
using BC = BoundaryCondition;

inline constexpr BC ALL_MODES[] = {BC::Zero,    BC::Periodic,      BC::Constant, BC::Symmetric,
                                   BC::Reflect, BC::Antisymmetric, BC::Smooth,   BC::Antireflect};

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

template <class F>
void for_each_type(F&& f) {
    f.template operator()<float>();
    f.template operator()<double>();
    f.template operator()<std::complex<float>>();
    f.template operator()<std::complex<double>>();
}

template <class T>
T make(double re, double im = 0) {
    if constexpr (std::is_same_v<T, vorl::real_t<T>>) return T(re);
    else return T(vorl::real_t<T>(re), vorl::real_t<T>(im));
}

// Uniform samples in [-1, 1], or (signed_zeros) samples drawn from
// {+0, -0, +-0.5, +-1}, which exercise the signs of zero results.
template <class T>
std::vector<T> random_band(std::mt19937& rng, std::size_t n, bool signed_zeros = false) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 5);
    const double few[] = {0.0, -0.0, 0.0, -0.0, 0.5, -1.0};
    std::vector<T> v(n);
    for (auto& x : v) {
        const double re = signed_zeros ? few[pick(rng)] : u(rng), im = signed_zeros ? few[pick(rng)] : u(rng);
        x = make<T>(re, im);
    }
    return v;
}

template <class T>
bool bits_equal(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Equal bits, or NaN on both sides (which operand's NaN a sum keeps is the
// processor's choice), component by component.
template <class T>
bool same_or_nan(const T& a, const T& b) {
    using C = vorl::real_t<T>;
    const auto* x = reinterpret_cast<const C*>(&a);
    const auto* y = reinterpret_cast<const C*>(&b);
    for (std::size_t c = 0; c < vorl::components_v<T>; ++c)
        if (std::memcmp(&x[c], &y[c], sizeof(C)) != 0 && !(std::isnan(x[c]) && std::isnan(y[c]))) return false;
    return true;
}

// A view of `mem` with `shape` in C order, or in F order.
template <class T>
vorl::ArrayView<T> ordered_view(T* mem, const std::vector<std::uint64_t>& shape, bool fortran) {
    std::vector<std::int64_t> strides(shape.size());
    std::int64_t st = 1;
    for (std::size_t a = 0; a < shape.size(); ++a) {
        const std::size_t ax = fortran ? a : shape.size() - 1 - a;
        strides[ax] = st;
        st *= std::int64_t(shape[ax]);
    }
    return {mem, shape, strides};
}

// Analysis outputs q = 0 .. count-1 of the N-tap pair lo, hi from the
// windows w + 2q: each the sum from +0.0 of every tap's product in window
// order, one term at a time, which the vectorised runs must reproduce.
template <std::size_t N, class T, class C>
void sequential_analysis(const C* lo, const C* hi, const T* w, std::size_t count, T* s, T* d) {
    for (std::size_t q = 0; q < count; ++q) {
        T as{}, ad{};
        for (std::size_t t = 0; t < N; ++t) {
            as = as + w[2 * q + t] * lo[N - 1 - t];
            ad = ad + w[2 * q + t] * hi[N - 1 - t];
        }
        s[q] = as;
        d[q] = ad;
    }
}

// What each of a family's four multilevel entry points (found by the
// record's type) aborts with on an input of shape {4, 6} (of ones), an
// output of `out_shape` (of twos, which it must leave so) and the axes: one
// text per entry, "no abort" for one that returns, "written" for one that
// wrote its output.
template <class Record>
std::vector<std::string> entry_aborts(const Record& t, std::vector<std::uint64_t> out_shape,
                                      std::vector<std::uint64_t> axes) {
    std::vector<std::string> texts;
    for (int entry = 0; entry < 4; ++entry) {
        std::vector<double> a(24, 1.0), b(24, 2.0);
        const auto in = vorl::c_order_view(a.data(), {4, 6}).as_const();
        const auto out = vorl::c_order_view(b.data(), out_shape);
        std::string text = "no abort";
        try {
            if (entry == 0) par_forward_ndarray_multilevel(t, in, out, axes, 1);
            else if (entry == 1) par_inverse_ndarray_multilevel(t, in, out, axes, 1);
            else if (entry == 2) par_adj_forward_ndarray_multilevel(t, in, out, axes, 1);
            else par_adj_inverse_ndarray_multilevel(t, in, out, axes, 1);
        } catch (const vorl::AbortError& e) {
            text = e.what();
        }
        texts.push_back(b == std::vector<double>(24, 2.0) ? text : "written");
    }
    return texts;
}

}  // namespace test_support
