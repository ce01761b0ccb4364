// Builds a dispatch table over all wavelet types: the engine's operations of
// each wavelet's lifting scheme. Every wavelet has one, so no entry is null.
// Included by one .cpp per element type so the instantiations compile in
// parallel.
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

static_assert(std::apply([](auto... w) { return (HasLiftingScheme<decltype(w)> && ...); }, WaveletTypes{}),
              "every wavelet has a lifting scheme");

template <class T>
LwtDispatch<T> make_lwt_dispatch() {
    LwtDispatch<T> d{};
    d.forward = per_wavelet_table<LiftingFn<T>>([]<class W>() -> LiftingFn<T> { return &Engine<W, T>::forward; });
    d.inverse = per_wavelet_table<LiftingFn<T>>([]<class W>() -> LiftingFn<T> { return &Engine<W, T>::inverse; });
    d.adjoint_forward = per_wavelet_table<LiftingFn<T>>([]<class W>() -> LiftingFn<T> { return &Engine<W, T>::adjoint_forward; });
    d.adjoint_inverse = per_wavelet_table<LiftingFn<T>>([]<class W>() -> LiftingFn<T> { return &Engine<W, T>::adjoint_inverse; });
    [&]<std::size_t... D>(std::index_sequence<D...>) {
        ((d.block[D] = per_wavelet_table<LiftingBlockFn<T>>(
              []<class W>() -> LiftingBlockFn<T> { return &Engine<W, T>::template block_op<Direction(D)>; })),
         ...);
        ((d.steps[D] = per_wavelet_table<UnscaledOp<T>>(
              []<class W>() -> UnscaledOp<T> { return Engine<W, T>::template unscaled_op<Direction(D)>(); })),
         ...);
    }(std::make_index_sequence<4>{});
    return d;
}

}  // namespace vorl::lwt
