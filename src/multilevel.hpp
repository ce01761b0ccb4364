// The frame of the multilevel transforms of all families: the transform
// record, the one runner, and the four entry points of a family
// (par_forward_, par_inverse_, par_adj_forward_ and
// par_adj_inverse_ndarray_multilevel on its record) as forwards to it,
// instantiated for the four element types by VORL_ENTRY_POINTS, which is
// used inside the family's namespace after the family's description.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

#include "boundarys.hpp"
#include "lib.hpp"
#include "ndview.hpp"

namespace vorl {

// The record of a family without a boundary mode.
struct NoBoundaryMode {};

// The transform record: one wavelet's four one-level operations for one
// element type (of the family's types AF, AI, F and I), its filter width, the
// call's boundary mode (Mode: BoundaryCondition, or NoBoundaryMode) and the
// family's forms of the operations for many lanes (Forms; empty entries:
// every lane on its own).
template <class AF, class AI, class F, class I, class Forms, class Mode = BoundaryCondition>
struct TransformRecord {
    AF adjoint_forward;
    AI adjoint_inverse;
    F forward;
    I inverse;
    std::uint64_t filter_width;
    [[no_unique_address]] Mode bc{};
    Forms forms{};

    // The operation of direction D.
    template <Direction D>
    const auto& op() const {
        return by_direction<D>(forward, inverse, adjoint_forward, adjoint_inverse);
    }
};

// The analysis directions read a signal and write its coefficients: the
// transform and the adjoint of its inverse. The other two read coefficients.
constexpr bool is_analysis(Direction d) { return d == Direction::Forward || d == Direction::AdjointInverse; }

// The multilevel transform of direction D with a family's record t. The
// family F gives the lane pass of each direction, F::pass<D>(t), and its
// drivers of the two shapes of call, F::analysis and F::synthesis
// (pass, t, input, output, axes, level), which check the call's shapes and
// axes, resolve level 0 and run the levels.
// The drivers take the axes without repeats (the runner drops them once;
// the module's calls have none).
template <class F, Direction D, class Record, class T>
void run_multilevel(const Record& t, const ArrayView<const T>& input, const ArrayView<T>& output,
                    std::span<const std::uint64_t> axes, std::uint64_t level) {
    const std::vector<std::uint64_t> unique = axis_set(axes);
    const auto pass = F::template pass<D>(t);
    if constexpr (is_analysis(D)) F::analysis(pass, t, input, output, unique, level);
    else F::synthesis(pass, t, input, output, unique, level);
}

}  // namespace vorl

#define VORL_ENTRY_POINT(name, D, Family, Record)                                                         \
    template <class T>                                                                                    \
    void name(const Record<T>& t, const ::vorl::ArrayView<const T>& input, const ::vorl::ArrayView<T>& output, \
              std::span<const std::uint64_t> axes, std::uint64_t level) {                                 \
        ::vorl::run_multilevel<Family, ::vorl::Direction::D>(t, input, output, axes, level);              \
    }
#define VORL_ENTRY_POINT_OF(name, Record, T)                                                              \
    template void name<T>(const Record<T>&, const ::vorl::ArrayView<const T>&, const ::vorl::ArrayView<T>&, \
                          std::span<const std::uint64_t>, std::uint64_t);
#define VORL_ENTRY_POINTS_OF(Record, T)                                \
    VORL_ENTRY_POINT_OF(par_forward_ndarray_multilevel, Record, T)     \
    VORL_ENTRY_POINT_OF(par_inverse_ndarray_multilevel, Record, T)     \
    VORL_ENTRY_POINT_OF(par_adj_forward_ndarray_multilevel, Record, T) \
    VORL_ENTRY_POINT_OF(par_adj_inverse_ndarray_multilevel, Record, T)
#define VORL_ENTRY_POINTS(Family, Record)                                                  \
    VORL_ENTRY_POINT(par_forward_ndarray_multilevel, Forward, Family, Record)              \
    VORL_ENTRY_POINT(par_inverse_ndarray_multilevel, Inverse, Family, Record)              \
    VORL_ENTRY_POINT(par_adj_forward_ndarray_multilevel, AdjointForward, Family, Record)   \
    VORL_ENTRY_POINT(par_adj_inverse_ndarray_multilevel, AdjointInverse, Family, Record)   \
    VORL_ENTRY_POINTS_OF(Record, float)                                                    \
    VORL_ENTRY_POINTS_OF(Record, double)                                                   \
    VORL_ENTRY_POINTS_OF(Record, std::complex<float>)                                      \
    VORL_ENTRY_POINTS_OF(Record, std::complex<double>)
