// The arguments of the module's functions: the fast-call argument binder,
// the conversions of scalars, lists, axes and arrays, the converted arguments
// of a transform function and the axis rule.
#pragma once

#include "numpy.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "arrays.hpp"
#include "boundarys.hpp"
#include "errors.hpp"
#include "lib.hpp"

namespace vorl::py {

// ---------------------------------------------------------------------------
// The fast-call argument binder

// A function's parameters: required positional-or-keyword parameters followed
// by optional keyword-only ones.
struct FnSpec {
    const char* name;
    std::span<const char* const> positional;
    std::span<const char* const> kwonly;
    std::size_t count() const { return positional.size() + kwonly.size(); }
};

inline constexpr std::size_t MAX_PARAMS = 8;

// The bound arguments (borrowed), positional parameters first, then the
// keyword-only ones; NULL where not given.
struct BoundArgs {
    std::array<PyObject*, MAX_PARAMS> slot{};
    PyObject* operator[](std::size_t k) const { return slot[k]; }
};

// Binds a METH_FASTCALL | METH_KEYWORDS call; throws PyErrorAlreadySet with
// the binding TypeError set.
BoundArgs bind_args(const FnSpec& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

// Runs the conversion `f` of argument `name`; an exact TypeError it raises is
// replaced by TypeError "argument '<name>': <text>" (keeping its __cause__),
// other errors pass unchanged. Aborts pass through.
void prefix_argument_error(const char* name);
template <class F>
auto convert_arg(const char* name, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const PyErrorAlreadySet&) {
        prefix_argument_error(name);
        throw;
    }
}

// ---------------------------------------------------------------------------
// Scalar and list conversions (throw PyErrorAlreadySet)

Wavelet to_wavelet(PyObject* obj);
BoundaryCondition to_boundary(PyObject* obj);
std::uint64_t to_u64(PyObject* obj);
std::int64_t to_i64(PyObject* obj);
std::vector<std::uint64_t> to_u64_list(PyObject* obj);
std::vector<std::int64_t> to_i64_list(PyObject* obj);

// `axes`: one axis or a list of axes.
using ValOrVec = std::variant<std::int64_t, std::vector<std::int64_t>>;
ValOrVec to_val_or_vec(PyObject* obj);

// The class objects and member singletons of Wavelet and BoundaryCondition
// (created once per process; NULL with an error set on failure).
PyObject* wavelet_class();
PyObject* boundary_class();

// Conversions of `x` and `out` (throw PyErrorAlreadySet with the enumeration
// TypeError; a refused borrow aborts the call).
ArrayBorrow to_read_array(PyObject* obj);
ArrayBorrow to_read_write_array(PyObject* obj);
using ShapeOrOutArray = std::variant<std::vector<std::uint64_t>, ArrayBorrow>;
ShapeOrOutArray to_shape_or_out_array(PyObject* obj);

// The same-type test of input and output arrays (ValueError).
void check_same_type(const ArrayBorrow& x, const ArrayBorrow* out);

// ---------------------------------------------------------------------------
// The arguments of a transform function

// How a transform function takes `out`: an optional keyword-only array, or a
// required positional shape-or-array (idwt, dwt_adj).
enum class OutKind : std::uint8_t { OptionalArray, ShapeOrArray };

// The converted arguments of one transform call; owns the borrows.
struct TransformArgs {
    Wavelet wavelet = Wavelet::Daubechies1;
    ArrayBorrow x;
    BoundaryCondition bc = BoundaryCondition::Symmetric;  // default when absent or not a parameter
    std::optional<ValOrVec> axes;
    std::uint64_t level = 0;
    std::optional<ArrayBorrow> out;                // OutKind::OptionalArray
    std::optional<ShapeOrOutArray> shape_or_out;   // OutKind::ShapeOrArray
};

// Binds and converts the arguments of a transform function whose parameters
// are named in `sig` (wavelet, x, [out], [bc], axes, level, [out]): the
// conversions run in parameter order (wavelet, x, out of ShapeOrArray, bc,
// axes, level, optional out), then the same-type test of `x` and an output
// array. Throws PyErrorAlreadySet on the first failure; borrows taken so far
// are released.
TransformArgs parse_transform_args(const FnSpec& sig, OutKind out_kind, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames);

// ---------------------------------------------------------------------------
// Axes, shapes and views

// The axis rule of every function: none means all axes; a negative axis is
// taken modulo ndim; every axis must then be below ndim (ValueError "request
// axis is beyond the dimensionality of shape."), which fails any explicit
// axis when ndim is 0. Order and repeats are kept.
std::vector<std::uint64_t> normalize_axes(const std::optional<ValOrVec>& axes, std::size_t ndim);
// The axes without repeats, in order of first appearance.
std::vector<std::uint64_t> unique_axes(std::span<const std::uint64_t> axes);

}  // namespace vorl::py
