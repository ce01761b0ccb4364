// The kernels of one filter width and element type (WidthKernels): the
// one-lane kernels, the runs along a lane of both bodies and the runs of
// rows across lanes, compiled in the units of their width's group
// (dwt/kernels_part.cpp.in), which alone include this.
#pragma once

#include <cstddef>
#include <source_location>
#include <span>
#include <type_traits>
#include <utility>

#include "dwt/dispatch.hpp"
#include "dwt/width_table.hpp"
#include "dwt/kernels.hpp"
#include "dwt/row_kernels.hpp"
#include "dwt/vec.hpp"
#include "units.hpp"

namespace vorl::dwt {

namespace width_detail {

template <std::size_t N>
std::span<const double, N> taps(const double* p) {
    return std::span<const double, N>(p, N);
}

template <std::size_t N, class T>
void forward(const double* lo, const double* hi, std::span<const T> x, std::span<T> s, std::span<T> d,
             BoundaryCondition bc, const std::source_location& loc) {
    dwt_forward<N, T>(taps<N>(lo), taps<N>(hi), x, s, d, bc, loc);
}
template <std::size_t N, class T>
void inverse(const double* lo, const double* hi, std::span<const T> s, std::span<const T> d, std::span<T> x,
             const std::source_location& loc) {
    dwt_inverse<N, T>(taps<N>(lo), taps<N>(hi), s, d, x, loc);
}
template <std::size_t N, class T>
void adjoint_forward(const double* lo, const double* hi, std::span<const T> s, std::span<const T> d,
                     std::span<T> x, BoundaryCondition bc, const std::source_location& loc) {
    dwt_adjoint_forward<N, T>(taps<N>(lo), taps<N>(hi), s, d, x, bc, loc);
}
template <std::size_t N, class T>
void per_forward(const double* lo, const double* hi, std::span<const T> x, std::span<T> s, std::span<T> d,
                 const std::source_location& loc) {
    dwt_per_forward<N, T>(taps<N>(lo), taps<N>(hi), x, s, d, loc);
}
template <std::size_t N, class T>
void per_inverse(const double* lo, const double* hi, std::span<const T> s, std::span<const T> d, std::span<T> x,
                 const std::source_location& loc) {
    dwt_per_inverse<N, T>(taps<N>(lo), taps<N>(hi), s, d, x, loc);
}

template <Body B, std::size_t N, class T>
constexpr LaneRuns<T> lane_runs() {
    using C = real_t<T>;
    return {.analysis = &vec::analysis_body<B, N, T, C>,
            .lanes = &vec::analysis_lanes_body<B, N, T, C>,
            .synthesis = &vec::synthesis_body<B, N, false, T, C>};
}

}  // namespace width_detail

// The kernels of width N for element type T. The runs of rows are the same
// for a complex type as for its components' real type, whose units compile
// them (width_kernels(), dwt/width_table.hpp, copies them from there).
template <class T, std::size_t N>
WidthKernels<T> make_width_kernels() {
    using namespace width_detail;
    using C = real_t<T>;
    WidthKernels<T> k;
    k.width = N;
    k.lane = {.forward = &forward<N, T>,
              .inverse = &inverse<N, T>,
              .adjoint_forward = &adjoint_forward<N, T>,
              .per_forward = &per_forward<N, T>,
              .per_inverse = &per_inverse<N, T>};
    BodyKernels<T>& portable = k.body[static_cast<int>(Body::Portable)];
    BodyKernels<T>& avx2 = k.body[static_cast<int>(Body::Avx2)];
    portable.runs = lane_runs<Body::Portable, N, T>();
    avx2.runs = lane_runs<Body::Avx2, N, T>();
    if constexpr (std::is_same_v<T, C>) {
        portable.rows = row_kernels<16, N, C>();
        avx2.rows = row_kernels<32, N, C>();
        avx2.wide = row_kernels<64, N, C>();
    }
    return k;
}

template <class T, std::size_t Part>
void fill_width_kernels(WidthTable<T>& table) {
    static_assert(Part < DWT_KERNEL_PARTS);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ([&] {
            if constexpr ((I + 1) % DWT_KERNEL_PARTS == Part) table[I] = make_width_kernels<T, 2 * (I + 1)>();
        }(), ...);
    }(std::make_index_sequence<WIDTH_COUNT>{});
}

}  // namespace vorl::dwt
