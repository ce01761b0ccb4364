// The lifting dispatch tables' entries of a set of wavelets: each wavelet's
// four operations on one lane and its block forms, whole and without their
// scaling, from the plans of its scheme. The unit of each wavelet family's
// tables includes this with the family's schemes (lwt/tables.cpp.in);
// nothing else does.
#pragma once

#include <tuple>
#include <utility>

#include "lib.hpp"
#include "lwt/dispatch.hpp"
#include "lwt/plan.hpp"

namespace vorl::lwt {

template <class T, class W>
void fill_lwt_entries(LwtDispatch<T>& d) {
    static_assert(engine_detail::shapes_listed<W>(),
                  "a step of the scheme has a shape that STEP_SHAPES (lwt/plan.hpp) does not list");
    using E = Engine<W, T>;
    constexpr std::size_t k = index_of(W::id);
    d.forward[k] = &E::forward;
    d.inverse[k] = &E::inverse;
    d.adjoint_forward[k] = &E::adjoint_forward;
    d.adjoint_inverse[k] = &E::adjoint_inverse;
    [&]<std::size_t... D>(std::index_sequence<D...>) {
        ((d.block[D][k] = E::template block_form<Direction(D)>()), ...);
        ((d.steps[D][k] = E::template unscaled_op<Direction(D)>()), ...);
    }(std::make_index_sequence<4>{});
}

// The entries of the wavelets of Wavelets, a std::tuple of wavelet types.
template <class T, class Wavelets>
void fill_lwt_tables(LwtDispatch<T>& d) {
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        (fill_lwt_entries<T, std::tuple_element_t<K, Wavelets>>(d), ...);
    }(std::make_index_sequence<std::tuple_size_v<Wavelets>>{});
}

}  // namespace vorl::lwt
