// The bodies of the forms for many lanes (dwt/block.hpp, dwt/lanes.hpp), one
// per kind of operation and body, for element type T: what every wavelet's
// table entries run, given their filters; and the dispatch tables of T,
// gathered from the families' entries. Included by the unit of each element
// type that defines them (dwt/forms.cpp.in).
#pragma once

#include "dwt/block.hpp"
#include "dwt/dispatch.hpp"
#include "dwt/lanes.hpp"
#include "simd.hpp"

namespace vorl::dwt {

namespace block_detail {

template <class K, class Fn>
constexpr Fn form_entry(Body body) {
    return body == Body::Avx2 ? &FormEntry<K, Fn>::avx2 : &FormEntry<K, Fn>::base;
}

}  // namespace block_detail

template <class T>
ConvFormFns<T> make_conv_forms(Body body) {
    using namespace block_detail;
    return {
        .forward = form_entry<ForwardBlock, ConvBlockFn<T>>(body),
        .inverse = form_entry<InverseBlock, ConvBlockFn<T>>(body),
        .adjoint_forward = form_entry<AdjointForwardBlock, ConvBlockFn<T>>(body),
        .per_forward = form_entry<PerForwardBlock, ConvBlockFn<T>>(body),
        .per_inverse = form_entry<PerInverseBlock, ConvBlockFn<T>>(body),
        .forward_strided = form_entry<ForwardStrided, ConvStridedAnalysisFn<T>>(body),
        .per_forward_strided = form_entry<PerForwardStrided, ConvStridedAnalysisFn<T>>(body),
        .inverse_strided = form_entry<InverseStrided, ConvStridedSynthesisFn<T>>(body),
        .adjoint_forward_strided = form_entry<AdjointForwardStrided, ConvStridedSynthesisFn<T>>(body),
        .per_inverse_strided = form_entry<PerInverseStrided, ConvStridedSynthesisFn<T>>(body),
        .forward_lanes = form_entry<ForwardLanes, ConvLanesFn<T>>(body),
        .per_forward_lanes = form_entry<PerForwardLanes, ConvLanesFn<T>>(body),
        .per_inverse_lanes = form_entry<PerInverseLanes, ConvSynthesisLanesFn<T>>(body),
        .adjoint_forward_lanes = form_entry<AdjointForwardLanes, ConvSynthesisLanesFn<T>>(body),
    };
}

template <class T>
const DwtTables<T>& dwt_tables() {
    return filled_table(DWT_FAMILIES<T>);
}
template <class T>
const DwtDispatch<T>& dwt_dispatch() {
    return dwt_tables<T>().dwt;
}
template <class T>
const DwtPerDispatch<T>& dwt_per_dispatch() {
    return dwt_tables<T>().per;
}

template <class T>
const ConvFormFns<T>& conv_forms(Body body) {
    static const std::array<ConvFormFns<T>, 2> forms{make_conv_forms<T>(Body::Portable),
                                                     make_conv_forms<T>(Body::Avx2)};
    return forms[static_cast<int>(body)];
}

}  // namespace vorl::dwt
