// Builds the dispatch tables of one element type from DiscreteTransform over
// all wavelet types. Included by one .cpp per element type, so that the
// instantiations compile in parallel.
#pragma once

#include "dwt/dispatch.hpp"
#include "dwt/transform.hpp"
#include "wavelets.hpp"

namespace vorl::dwt {

// The block forms of every wavelet in the body of vector width B.
template <class T, std::size_t B>
std::array<ConvBlockOps<T>, WAVELET_COUNT> dwt_block_table() {
    return per_wavelet_table<ConvBlockOps<T>>([]<class W>() -> ConvBlockOps<T> {
        using D = DiscreteTransform<W>;
        // The entries are matched to the members of ConvBlockOps by position, so their order must
        // follow its declaration. The null entry stands where the periodic table has its inverse
        // lanes form; the Inverse pass in driver.cpp sets no synthesis_lanes and so never reads
        // it.
        return {&D::template adjoint_forward_block<T, B>, &D::template adjoint_inverse_block<T, B>,
                &D::template forward_block<T, B>,         &D::template inverse_block<T, B>,
                &D::template adjoint_inverse_lanes<T, B>, &D::template forward_lanes<T, B>,
                &D::template adjoint_forward_lanes<T, B>,   nullptr,
                &D::template adjoint_forward_strided<T, B>, &D::template inverse_strided<T, B>,
                &D::template adjoint_inverse_strided<T, B>, &D::template forward_strided<T, B>};
    });
}
template <class T, std::size_t B>
std::array<ConvBlockOps<T>, WAVELET_COUNT> dwt_per_block_table() {
    return per_wavelet_table<ConvBlockOps<T>>([]<class W>() -> ConvBlockOps<T> {
        using D = DiscreteTransform<W>;
        // Eight entries against twelve in dwt_block_table: the strided members are not listed and
        // keep their defaults. periodic_pass tests strided_synthesis before it turns staging on.
        return {&D::template adjoint_forward_per_block<T, B>, &D::template adjoint_inverse_per_block<T, B>,
                &D::template forward_per_block<T, B>,         &D::template inverse_per_block<T, B>,
                &D::template adjoint_inverse_per_lanes<T, B>, &D::template forward_per_lanes<T, B>,
                &D::template adjoint_forward_per_lanes<T, B>, &D::template inverse_per_lanes<T, B>};
    });
}

// An adjoint swaps the shape of its operation: adjoint_forward turns two bands into a signal and
// so has a synthesis type, while adjoint_inverse has an analysis type. Only forward and
// adjoint_forward use the Bc types, since the driver hands the boundary mode to these two alone.
template <class T>
DwtDispatch<T> make_dwt_dispatch() {
    DwtDispatch<T> t{};
    t.adjoint_forward = per_wavelet_table<SynthesisBcFn<T>>(
        []<class W>() -> SynthesisBcFn<T> { return &DiscreteTransform<W>::template adjoint_forward<T>; });
    t.adjoint_inverse = per_wavelet_table<AnalysisFn<T>>(
        []<class W>() -> AnalysisFn<T> { return &DiscreteTransform<W>::template adjoint_inverse<T>; });
    t.forward = per_wavelet_table<AnalysisBcFn<T>>(
        []<class W>() -> AnalysisBcFn<T> { return &DiscreteTransform<W>::template forward<T>; });
    t.inverse = per_wavelet_table<SynthesisFn<T>>(
        []<class W>() -> SynthesisFn<T> { return &DiscreteTransform<W>::template inverse<T>; });
    // Index 0 holds the forms for B = 16 and index 1 those for B = 32; code that picks a table by
    // index relies on this order.
    t.block = {dwt_block_table<T, 16>(), dwt_block_table<T, 32>()};
    return t;
}

// Same pairing of operations and shapes as make_dwt_dispatch, but no entry takes a boundary mode,
// so forward and adjoint_inverse share one function type, as do inverse and adjoint_forward.
template <class T>
DwtPerDispatch<T> make_dwt_per_dispatch() {
    DwtPerDispatch<T> t{};
    t.adjoint_forward = per_wavelet_table<SynthesisFn<T>>(
        []<class W>() -> SynthesisFn<T> { return &DiscreteTransform<W>::template adjoint_forward_per<T>; });
    t.adjoint_inverse = per_wavelet_table<AnalysisFn<T>>(
        []<class W>() -> AnalysisFn<T> { return &DiscreteTransform<W>::template adjoint_inverse_per<T>; });
    t.forward = per_wavelet_table<AnalysisFn<T>>(
        []<class W>() -> AnalysisFn<T> { return &DiscreteTransform<W>::template forward_per<T>; });
    t.inverse = per_wavelet_table<SynthesisFn<T>>(
        []<class W>() -> SynthesisFn<T> { return &DiscreteTransform<W>::template inverse_per<T>; });
    // Same width order as in make_dwt_dispatch: 16, then 32.
    t.block = {dwt_per_block_table<T, 16>(), dwt_per_block_table<T, 32>()};
    return t;
}

}  // namespace vorl::dwt
