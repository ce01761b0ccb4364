// The bodies of the forms for many lanes (dwt/block.hpp, dwt/lanes.hpp), one
// per kind of operation and body, for element type T: what every wavelet's
// table entries run, given their filters. Included by the unit of each
// element type that defines conv_forms<T>.
#pragma once

#include "dwt/block.hpp"
#include "dwt/dispatch.hpp"
#include "dwt/lanes.hpp"
#include "simd.hpp"

namespace vorl::dwt {

namespace block_detail {

// Form K with the table signature Fn, in each body: K::run<B> compiled for
// the body's instruction set.
template <class K, class Fn>
struct FormEntry;
template <class K, class T, class... A>
struct FormEntry<K, void (*)(const ConvFilters<T>&, A...)> {
    static void base(const ConvFilters<T>& f, A... a) { K::template run<16>(f, a...); }
    VORL_AVX2_FN static void avx2(const ConvFilters<T>& f, A... a) { K::template run<32>(f, a...); }
};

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
const ConvFormFns<T>& conv_forms(Body body) {
    static const std::array<ConvFormFns<T>, 2> forms{make_conv_forms<T>(Body::Portable),
                                                     make_conv_forms<T>(Body::Avx2)};
    return forms[static_cast<int>(body)];
}

}  // namespace vorl::dwt
