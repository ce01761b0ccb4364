// Builds the dispatch tables of one element type from DiscreteTransform over
// all wavelet types. Included by one .cpp per element type, so that the
// instantiations compile in parallel.
#pragma once

#include "dwt/dispatch.hpp"
#include "dwt/transform.hpp"
#include "wavelets.hpp"

namespace vorl::dwt {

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
    return t;
}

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
    return t;
}

}  // namespace vorl::dwt
