// Helpers shared by the lifting engine and scheme tests: the modes, the four
// operations called through either body, and the element-type loop.
#pragma once

#include <complex>
#include <span>
#include <type_traits>
#include <vector>

#include "boundarys.hpp"
#include "lwt/engine.hpp"
#include "simd.hpp"

namespace lifting_support {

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
void run(Op op, vorl::lwt::Body body, std::vector<T>& s, std::vector<T>& d, BC bc) {
    using E = vorl::lwt::Engine<W, T>;
    std::span<T> ss(s), dd(d);
    const bool v = body == vorl::lwt::Body::Avx2;
    switch (op) {
        case Op::Forward: v ? E::forward_avx2(ss, dd, bc) : E::forward_portable(ss, dd, bc); break;
        case Op::Inverse: v ? E::inverse_avx2(ss, dd, bc) : E::inverse_portable(ss, dd, bc); break;
        case Op::AdjointForward: v ? E::adjoint_forward_avx2(ss, dd, bc) : E::adjoint_forward_portable(ss, dd, bc); break;
        case Op::AdjointInverse: v ? E::adjoint_inverse_avx2(ss, dd, bc) : E::adjoint_inverse_portable(ss, dd, bc); break;
    }
}

// The bodies this processor runs.
inline std::vector<vorl::lwt::Body> bodies() {
    using vorl::lwt::Body;
    if (vorl::simd_level() == vorl::SimdLevel::Avx2Fma) return {Body::Portable, Body::Avx2};
    return {Body::Portable};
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

}  // namespace lifting_support
