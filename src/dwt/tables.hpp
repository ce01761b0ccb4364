// The convolution dispatch tables' entries of a set of wavelets: each
// wavelet's eight one-lane operations (DiscreteTransform) and its forms for
// many lanes, the bodies of its width (conv_forms, width_kernels) given its
// filter pairs. The unit of each wavelet family's tables includes this with
// the family's filter banks (dwt/tables.cpp.in); nothing else does.
#pragma once

#include <array>
#include <cstddef>
#include <tuple>
#include <utility>

#include "dwt/dispatch.hpp"
#include "dwt/transform.hpp"
#include "dwt/zero_taps.hpp"
#include "lib.hpp"
#include "simd.hpp"

namespace vorl::dwt {

namespace tables_detail {

// The masks of W's filter pairs of analysis runs (its analysis pair, its
// synthesis pair reversed) are those the lanes runs are compiled for.
template <class W>
constexpr bool masks_listed() {
    using D = DiscreteTransform<W>;
    constexpr std::size_t N = D::width;
    auto listed = [](const std::array<double, N>& lo, const std::array<double, N>& hi) {
        const TapMask m = tap_mask<N>(lo.data(), hi.data());
        if (m == ALL_TAPS<N>) return true;
        for (const TapMask& s : SPARSE_MASKS<N>)
            if (s == m) return true;
        return false;
    };
    return listed(D::Bank::analysis_lowpass, D::Bank::analysis_highpass) &&
           listed(D::synthesis_lowpass_reversed, D::synthesis_highpass_reversed);
}

}  // namespace tables_detail

// A wavelet's filter pairs as its forms take them (`width` taps each, tap 0
// first): the analysis and synthesis pairs and both reversed.
struct WaveletPairs {
    std::size_t width;
    const double *analysis_lo, *analysis_hi, *synthesis_lo, *synthesis_hi;
    const double *analysis_lo_reversed, *analysis_hi_reversed, *synthesis_lo_reversed, *synthesis_hi_reversed;
};
template <class W>
constexpr WaveletPairs wavelet_pairs() {
    using D = DiscreteTransform<W>;
    using Bank = typename D::Bank;
    static_assert(tables_detail::masks_listed<W>(),
                  "a filter pair has zero taps that SPARSE_MASKS (dwt/zero_taps.hpp) does not list");
    return {D::width,
            Bank::analysis_lowpass.data(),
            Bank::analysis_highpass.data(),
            Bank::synthesis_lowpass.data(),
            Bank::synthesis_highpass.data(),
            D::analysis_lowpass_reversed.data(),
            D::analysis_highpass_reversed.data(),
            D::synthesis_lowpass_reversed.data(),
            D::synthesis_highpass_reversed.data()};
}

// A wavelet's forms for many lanes of the non-periodic family (periodic
// false) or the periodic one in the given body: the bodies of the forms
// given the wavelet's filter pairs.
template <class T>
ConvBlockOps<T> conv_block_ops(Body body, bool periodic, const WaveletPairs& w) {
    const ConvFormFns<T>& forms = conv_forms<T>(body);
    const WidthKernels<T>& k = kernels_of_width<T>(w.width);
    const BodyKernels<T>* b = &k.body[static_cast<int>(body)];
    const ConvFilters<T> analysis{&k, b, w.analysis_lo, w.analysis_hi};
    const ConvFilters<T> synthesis{&k, b, w.synthesis_lo, w.synthesis_hi};
    const ConvFilters<T> analysis_reversed{&k, b, w.analysis_lo_reversed, w.analysis_hi_reversed};
    // The transpose of the non-periodic synthesis is the analysis with the
    // synthesis pair reversed under zero extension.
    const ConvFilters<T> synthesis_reversed{&k, b, w.synthesis_lo_reversed, w.synthesis_hi_reversed, !periodic};
    if (periodic)
        return {.adjoint_forward = {forms.per_inverse, analysis_reversed},
                .adjoint_inverse = {forms.per_forward, synthesis_reversed},
                .forward = {forms.per_forward, analysis},
                .inverse = {forms.per_inverse, synthesis},
                .adjoint_inverse_lanes = {forms.per_forward_lanes, synthesis_reversed},
                .forward_lanes = {forms.per_forward_lanes, analysis},
                .adjoint_forward_lanes = {forms.per_inverse_lanes, analysis_reversed},
                .inverse_lanes = {forms.per_inverse_lanes, synthesis},
                .adjoint_forward_strided = {forms.per_inverse_strided, analysis_reversed},
                .inverse_strided = {forms.per_inverse_strided, synthesis},
                .adjoint_inverse_strided = {forms.per_forward_strided, synthesis_reversed},
                .forward_strided = {forms.per_forward_strided, analysis}};
    return {.adjoint_forward = {forms.adjoint_forward, analysis},
            .adjoint_inverse = {forms.forward, synthesis_reversed},
            .forward = {forms.forward, analysis},
            .inverse = {forms.inverse, synthesis},
            .adjoint_inverse_lanes = {forms.forward_lanes, synthesis_reversed},
            .forward_lanes = {forms.forward_lanes, analysis},
            .adjoint_forward_lanes = {forms.adjoint_forward_lanes, analysis},
            .inverse_lanes = {},
            .adjoint_forward_strided = {forms.adjoint_forward_strided, analysis},
            .inverse_strided = {forms.inverse_strided, synthesis},
            .adjoint_inverse_strided = {forms.forward_strided, synthesis_reversed},
            .forward_strided = {forms.forward_strided, analysis}};
}

// The entries of the wavelets of the tuple Wavelets in both families' tables.
template <class T, class Wavelets>
void fill_dwt_tables(DwtDispatch<T>& t, DwtPerDispatch<T>& p) {
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        ([&]<class W>() {
            using D = DiscreteTransform<W>;
            const std::size_t k = index_of(W::id);
            t.adjoint_forward[k] = &D::template adjoint_forward<T>;
            t.adjoint_inverse[k] = &D::template adjoint_inverse<T>;
            t.forward[k] = &D::template forward<T>;
            t.inverse[k] = &D::template inverse<T>;
            p.adjoint_forward[k] = &D::template adjoint_forward_per<T>;
            p.adjoint_inverse[k] = &D::template adjoint_inverse_per<T>;
            p.forward[k] = &D::template forward_per<T>;
            p.inverse[k] = &D::template inverse_per<T>;
            static constexpr WaveletPairs pairs = wavelet_pairs<W>();
            for (Body body : {Body::Portable, Body::Avx2}) {
                t.block[static_cast<int>(body)][k] = conv_block_ops<T>(body, false, pairs);
                p.block[static_cast<int>(body)][k] = conv_block_ops<T>(body, true, pairs);
            }
        }.template operator()<std::tuple_element_t<K, Wavelets>>(), ...);
    }(std::make_index_sequence<std::tuple_size_v<Wavelets>>{});
}

}  // namespace vorl::dwt
