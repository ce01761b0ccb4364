// The parts of the lifting dispatch tables (declared in lwt/dispatch_impl.hpp):
// the engine's operations of each wavelet's lifting scheme. Every wavelet has
// one, so no entry is null. Included only by the units that instantiate them,
// one part each (CMakeLists.txt generates them from lwt/dispatch_part.cpp.in).
#pragma once

#include <complex>

// wavelets.hpp first: it declares the wavelet types the scheme headers name.
#include "wavelets.hpp"
#include "lwt/bior.hpp"
#include "lwt/coiflet.hpp"
#include "lwt/daubechies.hpp"
#include "lwt/dispatch_impl.hpp"
#include "lwt/engine.hpp"
#include "lwt/symlet.hpp"

namespace vorl::lwt {

static_assert(std::apply([](auto... w) { return (HasLiftingScheme<decltype(w)> && ...); }, WaveletTypes{}),
              "every wavelet has a lifting scheme");

template <class T, std::size_t Part>
void lwt_dispatch_part(LwtDispatch<T>& d) {
    static_assert(Part < LWT_PARTS);
    constexpr auto in = lwt_part_wavelets(Part);
    fill_per_wavelet<in>(d.forward, []<class W>() -> LiftingFn<T> { return &Engine<W, T>::forward; });
    fill_per_wavelet<in>(d.inverse, []<class W>() -> LiftingFn<T> { return &Engine<W, T>::inverse; });
    fill_per_wavelet<in>(d.adjoint_forward, []<class W>() -> LiftingFn<T> { return &Engine<W, T>::adjoint_forward; });
    fill_per_wavelet<in>(d.adjoint_inverse, []<class W>() -> LiftingFn<T> { return &Engine<W, T>::adjoint_inverse; });
    [&]<std::size_t... D>(std::index_sequence<D...>) {
        (fill_per_wavelet<in>(d.block[D], []<class W>() -> LiftingBlockFn<T> {
             return &Engine<W, T>::template block_op<Direction(D)>;
         }), ...);
        (fill_per_wavelet<in>(d.steps[D], []<class W>() -> UnscaledOp<T> {
             return Engine<W, T>::template unscaled_op<Direction(D)>();
         }), ...);
    }(std::make_index_sequence<4>{});
}

}  // namespace vorl::lwt
