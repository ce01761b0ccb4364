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

// W's forms for many lanes of the non-periodic family (Periodic false) or the
// periodic one in the given body: the bodies of the forms given W's filter
// pairs.
template <class T, class W>
ConvBlockOps<T> conv_block_ops(Body body, bool periodic) {
    using D = DiscreteTransform<W>;
    using Bank = typename D::Bank;
    static_assert(tables_detail::masks_listed<W>(),
                  "a filter pair has zero taps that SPARSE_MASKS (dwt/zero_taps.hpp) does not list");
    const ConvFormFns<T>& forms = conv_forms<T>(body);
    const WidthKernels<T>& k = width_kernels<T>()[D::width / 2 - 1];
    const BodyKernels<T>* b = &k.body[static_cast<int>(body)];
    const ConvFilters<T> analysis{&k, b, Bank::analysis_lowpass.data(), Bank::analysis_highpass.data()};
    const ConvFilters<T> synthesis{&k, b, Bank::synthesis_lowpass.data(), Bank::synthesis_highpass.data()};
    const ConvFilters<T> analysis_reversed{&k, b, D::analysis_lowpass_reversed.data(),
                                           D::analysis_highpass_reversed.data()};
    // The transpose of the non-periodic synthesis is the analysis with the
    // synthesis pair reversed under zero extension.
    const ConvFilters<T> synthesis_reversed{&k, b, D::synthesis_lowpass_reversed.data(),
                                            D::synthesis_highpass_reversed.data(), !periodic};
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
            for (Body body : {Body::Portable, Body::Avx2}) {
                t.block[static_cast<int>(body)][k] = conv_block_ops<T, W>(body, false);
                p.block[static_cast<int>(body)][k] = conv_block_ops<T, W>(body, true);
            }
        }.template operator()<std::tuple_element_t<K, Wavelets>>(), ...);
    }(std::make_index_sequence<std::tuple_size_v<Wavelets>>{});
}

}  // namespace vorl::dwt
