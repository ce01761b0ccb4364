// Helpers shared by the lifting engine and scheme tests: the four operations
// called through either body (the modes, element types, random bands and bit
// comparison come from support.hpp).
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

using Op = vorl::Direction;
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

}  // namespace lifting_support
