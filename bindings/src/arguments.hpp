// The arguments of the module's functions: the fast-call argument binder,
// the conversions of scalars, lists, axes and arrays, the converted arguments
// of every function, driven by one table of parameters, and the axis rule.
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

struct CallArgs;

// How a parameter takes an omitted argument: a required one must be given; an
// optional one keeps the default of its CallArgs field when absent, or when
// absent or None.
enum class Omitted : std::uint8_t { Required, DefaultWhenAbsent, DefaultWhenAbsentOrNone };

// One parameter: its name, how it takes an omitted argument, and the
// conversion that stores a given argument in its CallArgs field (throws
// PyErrorAlreadySet).
struct Param {
    const char* name;
    Omitted omitted;
    void (*store)(PyObject* obj, CallArgs& args);
};

// A function's parameters: required positional-or-keyword parameters followed
// by optional keyword-only ones.
struct FnSpec {
    const char* name;
    std::span<const Param> positional;
    std::span<const Param> kwonly;
    std::size_t count() const { return positional.size() + kwonly.size(); }
    const Param& operator[](std::size_t k) const {
        return k < positional.size() ? positional[k] : kwonly[k - positional.size()];
    }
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
// The parameters of the module's functions

// The converted arguments of one call, one field per parameter, each holding
// its default until the argument is converted; owns the borrows.
struct CallArgs {
    Wavelet wavelet = Wavelet::Daubechies1;
    ArrayBorrow x;
    std::uint64_t n = 0;
    std::vector<std::uint64_t> shape;
    BoundaryCondition bc = BoundaryCondition::Symmetric;
    std::optional<ValOrVec> axes;                 // None: all axes
    std::uint64_t level = 0;                      // 0: the largest level
    std::optional<ArrayBorrow> out;               // None: a new array
    std::optional<ShapeOrOutArray> shape_or_out;  // required `out` of idwt, dwt_adj
};

// The parameters, one row each (a function lists the rows it takes).
namespace param {
inline constexpr Param WAVELET{"wavelet", Omitted::Required,
                               [](PyObject* o, CallArgs& a) { a.wavelet = to_wavelet(o); }};
inline constexpr Param X{"x", Omitted::Required, [](PyObject* o, CallArgs& a) { a.x = to_read_array(o); }};
inline constexpr Param N{"n", Omitted::Required, [](PyObject* o, CallArgs& a) { a.n = to_u64(o); }};
inline constexpr Param SHAPE{"shape", Omitted::Required, [](PyObject* o, CallArgs& a) { a.shape = to_u64_list(o); }};
inline constexpr Param SHAPE_OR_OUT{"out", Omitted::Required,
                                    [](PyObject* o, CallArgs& a) { a.shape_or_out = to_shape_or_out_array(o); }};
inline constexpr Param BC{"bc", Omitted::DefaultWhenAbsent, [](PyObject* o, CallArgs& a) { a.bc = to_boundary(o); }};
inline constexpr Param AXES{"axes", Omitted::DefaultWhenAbsentOrNone,
                            [](PyObject* o, CallArgs& a) { a.axes = to_val_or_vec(o); }};
inline constexpr Param LEVEL{"level", Omitted::DefaultWhenAbsent, [](PyObject* o, CallArgs& a) { a.level = to_u64(o); }};
inline constexpr Param OUT{"out", Omitted::DefaultWhenAbsentOrNone,
                           [](PyObject* o, CallArgs& a) { a.out = to_read_write_array(o); }};
}  // namespace param

// Binds the arguments of a call to the parameters of `sig` and converts them
// in parameter order, each conversion's TypeError prefixed with its
// parameter's name. Throws PyErrorAlreadySet on the first failure; borrows
// taken so far are released.
CallArgs parse_args(const FnSpec& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

// parse_args of a transform function, then the same-type test of `x` and an
// output array.
CallArgs parse_transform_args(const FnSpec& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

// ---------------------------------------------------------------------------
// Axes, shapes and views

// The axis rule of every function: none means all axes; a negative axis is
// taken modulo ndim; every axis must then be below ndim (ValueError "request
// axis is beyond the dimensionality of shape."), which fails any explicit
// axis when ndim is 0. Order and repeats are kept.
std::vector<std::uint64_t> normalize_axes(const std::optional<ValOrVec>& axes, std::size_t ndim);
// The ValueError text of an axis beyond the number of dimensions.
inline constexpr const char* AXIS_ERROR = "request axis is beyond the dimensionality of shape.";

}  // namespace vorl::py
