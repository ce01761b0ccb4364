// Helpers shared by the lifting engine and scheme tests: the modes, the four
// operations called through either body, the element-type loop, random bands
// and bit-for-bit comparison.
#pragma once

#include <complex>
#include <cstring>
#include <random>
#include <span>
#include <type_traits>
#include <vector>

#include "boundarys.hpp"
#include "lwt/engine.hpp"
#include "simd.hpp"
#include "support.hpp"

namespace lifting_support {

using namespace test_support;
using vorl::BoundaryCondition;
using BC = BoundaryCondition;

inline constexpr BC ALL_MODES[] = {BC::Zero,    BC::Periodic,      BC::Constant, BC::Symmetric,
                                   BC::Reflect, BC::Antisymmetric, BC::Smooth,   BC::Antireflect};

enum class Op { Forward, Inverse, AdjointForward, AdjointInverse };
inline constexpr Op ALL_OPS[] = {Op::Forward, Op::Inverse, Op::AdjointForward, Op::AdjointInverse};

inline const char* op_name(Op op) {
    static const char* names[] = {"forward", "inverse", "adjoint_forward", "adjoint_inverse"};
    return names[int(op)];
}

// Operation `op` of scheme W through the chosen body.
template <class W, class T>
void run(Op op, vorl::Body body, std::vector<T>& s, std::vector<T>& d, BC bc) {
    using E = vorl::lwt::Engine<W, T>;
    std::span<T> ss(s), dd(d);
    vorl::with_body(body, [&]<vorl::Body B>() {
        switch (op) {
            case Op::Forward: E::template forward_body<B>(ss, dd, bc); break;
            case Op::Inverse: E::template inverse_body<B>(ss, dd, bc); break;
            case Op::AdjointForward: E::template adjoint_forward_body<B>(ss, dd, bc); break;
            case Op::AdjointInverse: E::template adjoint_inverse_body<B>(ss, dd, bc); break;
        }
    });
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

}  // namespace lifting_support
