// Builds a dispatch table over all wavelet types: the engine's operation where
// the wavelet has a lifting scheme, null otherwise. Included by one .cpp per
// element type so the instantiations compile in parallel.
#pragma once

#include <complex>

// wavelets.hpp first: it declares the wavelet types the scheme headers name.
#include "wavelets.hpp"
#include "lwt/bior.hpp"
#include "lwt/coiflet.hpp"
#include "lwt/daubechies.hpp"
#include "lwt/dispatch.hpp"
#include "lwt/engine.hpp"
#include "lwt/symlet.hpp"

namespace vorl::lwt {

template <class T>
LwtDispatch<T> make_lwt_dispatch() {
    LwtDispatch<T> d{};
    d.forward = per_wavelet_table<LiftingFn<T>>([]<class W>() -> LiftingFn<T> {
        if constexpr (HasLiftingScheme<W>) return &Engine<W, T>::forward; else return nullptr;
    });
    d.inverse = per_wavelet_table<LiftingFn<T>>([]<class W>() -> LiftingFn<T> {
        if constexpr (HasLiftingScheme<W>) return &Engine<W, T>::inverse; else return nullptr;
    });
    d.adjoint_forward = per_wavelet_table<LiftingFn<T>>([]<class W>() -> LiftingFn<T> {
        if constexpr (HasLiftingScheme<W>) return &Engine<W, T>::adjoint_forward; else return nullptr;
    });
    d.adjoint_inverse = per_wavelet_table<LiftingFn<T>>([]<class W>() -> LiftingFn<T> {
        if constexpr (HasLiftingScheme<W>) return &Engine<W, T>::adjoint_inverse; else return nullptr;
    });
    [&]<std::size_t... D>(std::index_sequence<D...>) {
        ((d.block[D] = per_wavelet_table<LiftingBlockFn<T>>([]<class W>() -> LiftingBlockFn<T> {
              if constexpr (HasLiftingScheme<W>) return &Engine<W, T>::template block_op<Direction(D)>;
              else return nullptr;
          })),
         ...);
    }(std::make_index_sequence<4>{});
    return d;
}

}  // namespace vorl::lwt
