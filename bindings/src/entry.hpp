// The frame of a transform function: the convolution DWT's expanded shape,
// the input view, the call's plan, the transform record, and running a
// family's entry point with the interpreter released.
#pragma once

#include "numpy.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "arguments.hpp"
#include "arrays.hpp"
#include "errors.hpp"
#include "interpreter.hpp"
#include "iter/levels.hpp"
#include "lib.hpp"
#include "ndview.hpp"

namespace vorl::py {

// ---------------------------------------------------------------------------
// The convolution DWT's expanded shape

// The expanded coefficient shape of a signal shape along `axes` (below the
// number of dimensions; repeats count once) at `level` (used as given) for
// the wavelet's filter width. An extent beyond 64 bits raises OverflowError
// "transformed shape does not fit in 64 bits"; any level is answered at once.
std::vector<std::uint64_t> dwt_expanded_shape(std::span<const std::uint64_t> shape,
                                              std::span<const std::uint64_t> axes, std::uint64_t level, Wavelet w);

// ---------------------------------------------------------------------------
// Running a transform

// The input's data as an element-aligned view: the array itself, or an
// aligned C-order copy (held in `keep`) when its data or strides are not
// aligned for T.
template <class T>
ArrayView<const T> input_view(const ArrayBorrow& x, Ref& keep) {
    PyArrayObject* source = x.array();
    if (!is_element_aligned(source, sizeof(T), alignof(T))) {
        keep = aligned_copy(source);
        source = reinterpret_cast<PyArrayObject*>(keep.get());
    }
    return view_of<const T>(source);
}

// The plan of one call, made once from its arguments with the shape of its
// output: the axes to transform (each below the number of dimensions,
// without repeats) and the level (0 resolved to the largest the signal's
// shape admits). The library's entry points assert them again for their
// other callers.
struct CallPlan {
    std::vector<std::uint64_t> axes;
    std::uint64_t level = 0;
};

// The axes of a call on an array of `ndim` dimensions, without repeats.
inline std::vector<std::uint64_t> plan_axes(const std::optional<ValOrVec>& axes, std::size_t ndim) {
    return axis_set(normalize_axes(axes, ndim));
}

// The transform record of one call: wavelet w's four operations from a
// family's dispatch tables and its filter width (a family with a boundary
// mode sets it on the result).
template <class Record, class Dispatch>
Record record_from(const Dispatch& d, Wavelet w) {
    const std::size_t k = index_of(w);
    Record r{};
    r.adjoint_forward = d.adjoint_forward[k];
    r.adjoint_inverse = d.adjoint_inverse[k];
    r.forward = d.forward[k];
    r.inverse = d.inverse[k];
    r.filter_width = WIDTH[k];
    return r;
}

// A family's four function names, in Direction order.
using DirectionNames = std::array<const char*, 4>;
constexpr const char* name_of(const DirectionNames& names, Direction d) { return names[static_cast<int>(d)]; }

// The METH_FASTCALL | METH_KEYWORDS function F as a method-table entry.
template <auto F>
PyCFunction fastcall_entry() {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(F));
}

// With the calling thread detached from the interpreter (re-attached on every
// path), builds the family's transform record with `make_record` and runs
// the family's multilevel entry point of direction Op on it (found in the
// record's namespace).
template <Direction Op, class MakeRecord, class T>
void run_with_lock_released(const MakeRecord& make_record, const ArrayView<const T>& input,
                            const ArrayView<T>& output, std::span<const std::uint64_t> axes, std::uint64_t level) {
    run_detached([&] {
        const auto t = make_record();
        if constexpr (Op == Direction::Forward) par_forward_ndarray_multilevel(t, input, output, axes, level);
        else if constexpr (Op == Direction::Inverse) par_inverse_ndarray_multilevel(t, input, output, axes, level);
        else if constexpr (Op == Direction::AdjointForward) par_adj_forward_ndarray_multilevel(t, input, output, axes, level);
        else par_adj_inverse_ndarray_multilevel(t, input, output, axes, level);
    });
}

// Transforms `x` into `output` (both validated, non-empty) by the call's
// plan: a 0-d output receives x's single element (no axis to transform, the
// level-0 result); otherwise the family's entry point of direction Op runs on
// the record that make_record builds, with the interpreter released.
template <class T, Direction Op, class MakeRecord>
void transform_into(const ArrayBorrow& x, const ArrayBorrow& output, const CallPlan& plan,
                    const MakeRecord& make_record) {
    Ref copy;
    const ArrayView<const T> in = input_view<T>(x, copy);
    const ArrayView<T> result = view_of<T>(output.array());
    if (result.shape.empty()) {
        *result.data = *in.data;
        return;
    }
    run_with_lock_released<Op>(make_record, in, result, plan.axes, plan.level);
}

// The frame of the same-shape functions (lifting and periodic DWT) of
// wavelet w: the plan (the output of x's shape), the output (the caller's,
// checked, or a new one), then the transform.
template <class T, Direction Op, class MakeRecord>
PyObject* same_shape_entry(Wavelet w, ArrayBorrow x, std::optional<ArrayBorrow> out,
                           const std::optional<ValOrVec>& axes, std::uint64_t level, const MakeRecord& make_record) {
    const std::vector<std::uint64_t> shape = x.shape();
    CallPlan plan{plan_axes(axes, shape.size())};
    plan.level = resolve_level(level, width_of(w), shape, plan.axes);
    if (out) {
        const std::vector<std::uint64_t> out_shape = out->shape();
        if (out_shape != shape)
            throw_error(PyExc_ValueError, format("Output shape: {}, is not equal to input shape: {}",
                                                 format_shape(out_shape), format_shape(shape)));
        check_output_layout(*out);
    }
    // The transform writes every element of a non-empty output, as it must
    // for an output array the caller gives.
    ArrayBorrow output = out ? std::move(*out) : new_output_array(elem_of<T>::value, shape, !x.empty());
    if (!x.empty()) transform_into<T, Op>(x, output, plan, make_record);
    return output.new_ref().release();
}

}  // namespace vorl::py
