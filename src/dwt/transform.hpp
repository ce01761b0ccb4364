// The eight one-level convolution operations of a wavelet, on one lane:
//
//   forward(x, s, d, bc)            dwt_forward, analysis pair, bc
//   inverse(s, d, x)                dwt_inverse, synthesis pair
//   adjoint_forward(s, d, x, bc)    dwt_adjoint_forward, analysis pair, bc
//   adjoint_inverse(x, s, d)        dwt_forward, synthesis pair reversed, ZeroExtension
//   forward_per(x, s, d)            dwt_per_forward, analysis pair
//   adjoint_forward_per(s, d, x)    dwt_per_inverse, analysis pair reversed
//   inverse_per(s, d, x)            dwt_per_inverse, synthesis pair
//   adjoint_inverse_per(x, s, d)    dwt_per_forward, synthesis pair reversed
//
// x is the lane, s and d the approximation and detail bands, all contiguous
// and disjoint. Inputs are only read, outputs only written (every element of
// them, whatever they held before). Non-periodic bands hold coeff_len(n, W)
// samples each; periodic ones ceil(n/2) and floor(n/2).
//
// Each operation makes exactly one call of its width's kernel (dwt/kernels.hpp,
// through the width's table) and passes its own call site, which a failed
// length check reports. The reversed filter pairs are exact copies prepared
// at compile time.
//
// The forms of the same operations for many lanes at once are the same
// bodies for every wavelet of a width, given the wavelet's filter pairs
// (dwt/tables.hpp).
#pragma once

#include <array>
#include <source_location>
#include <span>

#include "boundarys.hpp"
#include "dwt/dispatch.hpp"
#include "filter_bank.hpp"
#include "lib.hpp"

namespace vorl::dwt {

template <class W>
    requires HasFilterBank<W>
struct DiscreteTransform {
    using Bank = FilterBank<W>;
    static constexpr std::size_t width = Bank::width;
    static_assert(width == WIDTH[index_of(W::id)], "filter bank width differs from the wavelet's WIDTH");

    static constexpr std::array<double, width> analysis_lowpass_reversed =
        filter_bank::reversed(Bank::analysis_lowpass);
    static constexpr std::array<double, width> analysis_highpass_reversed =
        filter_bank::reversed(Bank::analysis_highpass);
    static constexpr std::array<double, width> synthesis_lowpass_reversed =
        filter_bank::reversed(Bank::synthesis_lowpass);
    static constexpr std::array<double, width> synthesis_highpass_reversed =
        filter_bank::reversed(Bank::synthesis_highpass);

    // The kernels of the wavelet's width for element type T.
    template <class T>
    static const LaneKernels<T>& kernels() {
        return kernels_of_width<T>(width).lane;
    }

    template <class T>
    static void forward(std::span<const T> x, std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        kernels<T>().forward(Bank::analysis_lowpass.data(), Bank::analysis_highpass.data(), x, s, d, bc,
                             std::source_location::current());
    }

    template <class T>
    static void inverse(std::span<const T> s, std::span<const T> d, std::span<T> x) {
        kernels<T>().inverse(Bank::synthesis_lowpass.data(), Bank::synthesis_highpass.data(), s, d, x,
                             std::source_location::current());
    }

    template <class T>
    static void adjoint_forward(std::span<const T> s, std::span<const T> d, std::span<T> x,
                                const BoundaryCondition& bc) {
        kernels<T>().adjoint_forward(Bank::analysis_lowpass.data(), Bank::analysis_highpass.data(), s, d, x, bc,
                                     std::source_location::current());
    }

    // The transpose of inverse: analysis with the synthesis pair reversed,
    // under ZeroExtension (Zero mode).
    template <class T>
    static void adjoint_inverse(std::span<const T> x, std::span<T> s, std::span<T> d) {
        kernels<T>().forward(synthesis_lowpass_reversed.data(), synthesis_highpass_reversed.data(), x, s, d,
                             BoundaryCondition::Zero, std::source_location::current());
    }

    template <class T>
    static void forward_per(std::span<const T> x, std::span<T> s, std::span<T> d) {
        kernels<T>().per_forward(Bank::analysis_lowpass.data(), Bank::analysis_highpass.data(), x, s, d,
                                 std::source_location::current());
    }

    template <class T>
    static void adjoint_forward_per(std::span<const T> s, std::span<const T> d, std::span<T> x) {
        kernels<T>().per_inverse(analysis_lowpass_reversed.data(), analysis_highpass_reversed.data(), s, d, x,
                                 std::source_location::current());
    }

    template <class T>
    static void inverse_per(std::span<const T> s, std::span<const T> d, std::span<T> x) {
        kernels<T>().per_inverse(Bank::synthesis_lowpass.data(), Bank::synthesis_highpass.data(), s, d, x,
                                 std::source_location::current());
    }

    template <class T>
    static void adjoint_inverse_per(std::span<const T> x, std::span<T> s, std::span<T> d) {
        kernels<T>().per_forward(synthesis_lowpass_reversed.data(), synthesis_highpass_reversed.data(), x, s, d,
                                 std::source_location::current());
    }
};

}  // namespace vorl::dwt
