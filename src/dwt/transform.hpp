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
// Each operation makes exactly one kernel call and passes its own call site,
// which a failed length check reports. The reversed filter pairs are exact
// copies prepared at compile time.
//
// The `*_block<T, B>` forms are the same eight operations on a block of lanes
// (dwt/block.hpp) in the body of vector width B, all with the signature of
// ConvBlockFn (dwt/dispatch.hpp); the periodic ones and adjoint_inverse ignore
// bc. The `*_lanes<T, B>` forms are the four analysis operations, the two
// periodic synthesis ones and adjoint_forward on several contiguous lanes at
// once (ConvLanesFn, ConvSynthesisLanesFn).
#pragma once

#include <array>
#include <source_location>
#include <span>

#include "boundarys.hpp"
#include "dwt/block.hpp"
#include "dwt/filter_bank.hpp"
#include "dwt/kernels.hpp"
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

    template <class T>
    static void forward(std::span<const T> x, std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        dwt_forward<width, T>(Bank::analysis_lowpass, Bank::analysis_highpass, x, s, d, bc,
                              std::source_location::current());
    }

    template <class T>
    static void inverse(std::span<const T> s, std::span<const T> d, std::span<T> x) {
        dwt_inverse<width, T>(Bank::synthesis_lowpass, Bank::synthesis_highpass, s, d, x,
                              std::source_location::current());
    }

    template <class T>
    static void adjoint_forward(std::span<const T> s, std::span<const T> d, std::span<T> x,
                                const BoundaryCondition& bc) {
        dwt_adjoint_forward<width, T>(Bank::analysis_lowpass, Bank::analysis_highpass, s, d, x, bc,
                                      std::source_location::current());
    }

    template <class T>
    static void adjoint_inverse(std::span<const T> x, std::span<T> s, std::span<T> d) {
        static constexpr ZeroExtension zero{};
        dwt_forward<width, T>(synthesis_lowpass_reversed, synthesis_highpass_reversed, x, s, d, zero,
                              std::source_location::current());
    }

    template <class T>
    static void forward_per(std::span<const T> x, std::span<T> s, std::span<T> d) {
        dwt_per_forward<width, T>(Bank::analysis_lowpass, Bank::analysis_highpass, x, s, d,
                                  std::source_location::current());
    }

    template <class T>
    static void adjoint_forward_per(std::span<const T> s, std::span<const T> d, std::span<T> x) {
        dwt_per_inverse<width, T>(analysis_lowpass_reversed, analysis_highpass_reversed, s, d, x,
                                  std::source_location::current());
    }

    template <class T>
    static void inverse_per(std::span<const T> s, std::span<const T> d, std::span<T> x) {
        dwt_per_inverse<width, T>(Bank::synthesis_lowpass, Bank::synthesis_highpass, s, d, x,
                                  std::source_location::current());
    }

    template <class T>
    static void adjoint_inverse_per(std::span<const T> x, std::span<T> s, std::span<T> d) {
        dwt_per_forward<width, T>(synthesis_lowpass_reversed, synthesis_highpass_reversed, x, s, d,
                                  std::source_location::current());
    }

    // Block forms.
    template <class T, std::size_t B>
    static void forward_block(T* x, std::uint64_t n, T* s, std::uint64_t ns, T* d, std::uint64_t nd,
                              std::size_t lanes, std::ptrdiff_t pitch, bool large, BoundaryCondition bc) {
        dwt_forward_block<B, width, T>(Bank::analysis_lowpass, Bank::analysis_highpass, x, n, s, ns, d, nd, lanes,
                                       pitch, large, bc, std::source_location::current());
    }

    template <class T, std::size_t B>
    static void inverse_block(T* x, std::uint64_t n, T* s, std::uint64_t ns, T* d, std::uint64_t nd,
                              std::size_t lanes, std::ptrdiff_t pitch, bool large, BoundaryCondition) {
        dwt_inverse_block<B, width, T>(Bank::synthesis_lowpass, Bank::synthesis_highpass, s, ns, d, nd, x, n, lanes,
                                       pitch, large, std::source_location::current());
    }

    template <class T, std::size_t B>
    static void adjoint_forward_block(T* x, std::uint64_t n, T* s, std::uint64_t ns, T* d, std::uint64_t nd,
                                      std::size_t lanes, std::ptrdiff_t pitch, bool large, BoundaryCondition bc) {
        dwt_adjoint_forward_block<B, width, T>(Bank::analysis_lowpass, Bank::analysis_highpass, s, ns, d, nd, x, n,
                                               lanes, pitch, large, bc, std::source_location::current());
    }

    // Strided forms (ConvStridedSynthesisFn).
    template <class T, std::size_t B>
    static void inverse_strided(const T* s, std::ptrdiff_t s_step, std::uint64_t ns, const T* d, std::ptrdiff_t d_step,
                                std::uint64_t nd, T* x, std::uint64_t n, std::size_t lanes, std::ptrdiff_t pitch,
                                bool large, BoundaryCondition, T* stage) {
        dwt_inverse_strided<B, width, T>(Bank::synthesis_lowpass, Bank::synthesis_highpass, s, s_step, ns, d, d_step,
                                         nd, x, n, lanes, pitch, large, stage, std::source_location::current());
    }

    template <class T, std::size_t B>
    static void adjoint_forward_strided(const T* s, std::ptrdiff_t s_step, std::uint64_t ns, const T* d,
                                        std::ptrdiff_t d_step, std::uint64_t nd, T* x, std::uint64_t n,
                                        std::size_t lanes, std::ptrdiff_t pitch, bool large, BoundaryCondition bc,
                                        T*) {
        dwt_adjoint_forward_strided<B, width, T>(Bank::analysis_lowpass, Bank::analysis_highpass, s, s_step, ns, d,
                                                 d_step, nd, x, n, lanes, pitch, large, bc,
                                                 std::source_location::current());
    }

    template <class T, std::size_t B>
    static void forward_strided(const T* x, std::ptrdiff_t x_step, T* rows, std::uint64_t n, T* s, std::uint64_t ns,
                                T* d, std::uint64_t nd, std::size_t lanes, std::ptrdiff_t pitch, bool large,
                                BoundaryCondition bc) {
        dwt_forward_strided<B, width, T>(Bank::analysis_lowpass, Bank::analysis_highpass, x, x_step, rows, n, s, ns, d,
                                         nd, lanes, pitch, large, bc, std::source_location::current());
    }

    template <class T, std::size_t B>
    static void adjoint_inverse_block(T* x, std::uint64_t n, T* s, std::uint64_t ns, T* d, std::uint64_t nd,
                                      std::size_t lanes, std::ptrdiff_t pitch, bool large, BoundaryCondition) {
        static constexpr ZeroExtension zero{};
        dwt_forward_block<B, width, T>(synthesis_lowpass_reversed, synthesis_highpass_reversed, x, n, s, ns, d, nd,
                                       lanes, pitch, large, zero, std::source_location::current());
    }

    template <class T, std::size_t B>
    static void adjoint_inverse_strided(const T* x, std::ptrdiff_t x_step, T* rows, std::uint64_t n, T* s,
                                        std::uint64_t ns, T* d, std::uint64_t nd, std::size_t lanes,
                                        std::ptrdiff_t pitch, bool large, BoundaryCondition) {
        static constexpr ZeroExtension zero{};
        dwt_forward_strided<B, width, T>(synthesis_lowpass_reversed, synthesis_highpass_reversed, x, x_step, rows, n,
                                         s, ns, d, nd, lanes, pitch, large, zero, std::source_location::current());
    }

    // Lanes forms (ConvLanesFn).
    template <class T, std::size_t B>
    static void forward_lanes(const T* const* x, T* const* s, T* const* d, std::size_t lanes, std::uint64_t n,
                              BoundaryCondition bc, const std::array<T*, 3>& rows) {
        dwt_forward_lanes<B, width, T>(Bank::analysis_lowpass, Bank::analysis_highpass, x, s, d, lanes, n, bc, rows);
    }

    template <class T, std::size_t B>
    static void adjoint_inverse_lanes(const T* const* x, T* const* s, T* const* d, std::size_t lanes,
                                      std::uint64_t n, BoundaryCondition, const std::array<T*, 3>& rows) {
        static constexpr ZeroExtension zero{};
        dwt_forward_lanes<B, width, T>(synthesis_lowpass_reversed, synthesis_highpass_reversed, x, s, d, lanes, n,
                                       zero, rows);
    }

    template <class T, std::size_t B>
    static void forward_per_lanes(const T* const* x, T* const* s, T* const* d, std::size_t lanes, std::uint64_t n,
                                  BoundaryCondition, const std::array<T*, 3>& rows) {
        dwt_per_forward_lanes<B, width, T>(Bank::analysis_lowpass, Bank::analysis_highpass, x, s, d, lanes, n, rows);
    }

    template <class T, std::size_t B>
    static void adjoint_inverse_per_lanes(const T* const* x, T* const* s, T* const* d, std::size_t lanes,
                                          std::uint64_t n, BoundaryCondition, const std::array<T*, 3>& rows) {
        dwt_per_forward_lanes<B, width, T>(synthesis_lowpass_reversed, synthesis_highpass_reversed, x, s, d, lanes,
                                           n, rows);
    }

    // Lanes forms (ConvSynthesisLanesFn).
    template <class T, std::size_t B>
    static void adjoint_forward_lanes(const T* const* s, const T* const* d, T* const* x, std::size_t lanes,
                                      std::uint64_t n, BoundaryCondition bc) {
        dwt_adjoint_forward_lanes<B, width, T>(Bank::analysis_lowpass, Bank::analysis_highpass, s, d, x, lanes, n,
                                               bc);
    }

    template <class T, std::size_t B>
    static void adjoint_forward_per_lanes(const T* const* s, const T* const* d, T* const* x, std::size_t lanes,
                                          std::uint64_t n, BoundaryCondition) {
        dwt_per_inverse_lanes<B, width, T>(analysis_lowpass_reversed, analysis_highpass_reversed, s, d, x, lanes, n);
    }

    template <class T, std::size_t B>
    static void inverse_per_lanes(const T* const* s, const T* const* d, T* const* x, std::size_t lanes,
                                  std::uint64_t n, BoundaryCondition) {
        dwt_per_inverse_lanes<B, width, T>(Bank::synthesis_lowpass, Bank::synthesis_highpass, s, d, x, lanes, n);
    }

    template <class T, std::size_t B>
    static void forward_per_block(T* x, std::uint64_t n, T* s, std::uint64_t ns, T* d, std::uint64_t nd,
                                  std::size_t lanes, std::ptrdiff_t pitch, bool large, BoundaryCondition) {
        dwt_per_forward_block<B, width, T>(Bank::analysis_lowpass, Bank::analysis_highpass, x, n, s, ns, d, nd, lanes,
                                           pitch, large, std::source_location::current());
    }

    template <class T, std::size_t B>
    static void adjoint_forward_per_block(T* x, std::uint64_t n, T* s, std::uint64_t ns, T* d, std::uint64_t nd,
                                          std::size_t lanes, std::ptrdiff_t pitch, bool large, BoundaryCondition) {
        dwt_per_inverse_block<B, width, T>(analysis_lowpass_reversed, analysis_highpass_reversed, s, ns, d, nd, x, n,
                                           lanes, pitch, large, std::source_location::current());
    }

    template <class T, std::size_t B>
    static void inverse_per_block(T* x, std::uint64_t n, T* s, std::uint64_t ns, T* d, std::uint64_t nd,
                                  std::size_t lanes, std::ptrdiff_t pitch, bool large, BoundaryCondition) {
        dwt_per_inverse_block<B, width, T>(Bank::synthesis_lowpass, Bank::synthesis_highpass, s, ns, d, nd, x, n,
                                           lanes, pitch, large, std::source_location::current());
    }

    template <class T, std::size_t B>
    static void adjoint_inverse_per_block(T* x, std::uint64_t n, T* s, std::uint64_t ns, T* d, std::uint64_t nd,
                                          std::size_t lanes, std::ptrdiff_t pitch, bool large, BoundaryCondition) {
        dwt_per_forward_block<B, width, T>(synthesis_lowpass_reversed, synthesis_highpass_reversed, x, n, s, ns, d, nd,
                                           lanes, pitch, large, std::source_location::current());
    }

    // Strided forms of the periodic operations (ConvStridedSynthesisFn,
    // ConvStridedAnalysisFn), staging every row they read.
    template <class T, std::size_t B>
    static void forward_per_strided(const T* x, std::ptrdiff_t x_step, T* rows, std::uint64_t n, T* s,
                                    std::uint64_t ns, T* d, std::uint64_t nd, std::size_t lanes, std::ptrdiff_t pitch,
                                    bool large, BoundaryCondition) {
        dwt_per_forward_strided<B, width, T>(Bank::analysis_lowpass, Bank::analysis_highpass, x, x_step, rows, n, s,
                                             ns, d, nd, lanes, pitch, large, std::source_location::current());
    }

    template <class T, std::size_t B>
    static void adjoint_inverse_per_strided(const T* x, std::ptrdiff_t x_step, T* rows, std::uint64_t n, T* s,
                                            std::uint64_t ns, T* d, std::uint64_t nd, std::size_t lanes,
                                            std::ptrdiff_t pitch, bool large, BoundaryCondition) {
        dwt_per_forward_strided<B, width, T>(synthesis_lowpass_reversed, synthesis_highpass_reversed, x, x_step, rows,
                                             n, s, ns, d, nd, lanes, pitch, large, std::source_location::current());
    }

    template <class T, std::size_t B>
    static void inverse_per_strided(const T* s, std::ptrdiff_t s_step, std::uint64_t ns, const T* d,
                                    std::ptrdiff_t d_step, std::uint64_t nd, T* x, std::uint64_t n, std::size_t lanes,
                                    std::ptrdiff_t pitch, bool large, BoundaryCondition, T* stage) {
        dwt_per_inverse_strided<B, width, T>(Bank::synthesis_lowpass, Bank::synthesis_highpass, s, s_step, ns, d,
                                             d_step, nd, x, n, lanes, pitch, large, stage,
                                             std::source_location::current());
    }

    template <class T, std::size_t B>
    static void adjoint_forward_per_strided(const T* s, std::ptrdiff_t s_step, std::uint64_t ns, const T* d,
                                            std::ptrdiff_t d_step, std::uint64_t nd, T* x, std::uint64_t n,
                                            std::size_t lanes, std::ptrdiff_t pitch, bool large, BoundaryCondition,
                                            T* stage) {
        dwt_per_inverse_strided<B, width, T>(analysis_lowpass_reversed, analysis_highpass_reversed, s, s_step, ns, d,
                                             d_step, nd, x, n, lanes, pitch, large, stage,
                                             std::source_location::current());
    }
};

}  // namespace vorl::dwt
