// Shared machinery of the Python module: references, error plumbing, the
// fast-call argument binder, argument conversions, the array-borrow registry,
// element-type dispatch, axes, output arrays and interpreter detaching. Both
// transform families (lifting and convolution) build their functions from it.
#pragma once

#include "numpy.hpp"

#include <cxxabi.h>

#include <atomic>
#include <complex>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "boundarys.hpp"
#include "error.hpp"
#include "lib.hpp"
#include "ndview.hpp"

namespace vorl::py {

// ---------------------------------------------------------------------------
// Threads the interpreter ends

// While the interpreter finalizes, CPython (before 3.14) ends a thread that
// tries to re-attach with pthread_exit. Its forced unwinding must pass through
// every frame of ours up to the C entry point, as it passes through the
// interpreter's own frames for a pure-Python thread: no frame on that path is
// noexcept, no catch-all swallows it, and no destructor re-attaches. This
// flag is set on such a thread once its re-attach has failed: it holds no
// interpreter, so the references dropped on the way out are left alone.
inline thread_local bool t_ended_by_interpreter = false;

// Re-attaches the calling thread (PyEval_RestoreThread); marks the thread when
// the interpreter ends it instead.
void reattach(PyThreadState* state);

// ---------------------------------------------------------------------------
// Owned references

class Ref {
public:
    Ref() = default;
    static Ref steal(PyObject* p) { return Ref(p); }
    static Ref borrow(PyObject* p) {
        Py_XINCREF(p);
        return Ref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            Py_XDECREF(p_);
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    ~Ref() {
        if (!t_ended_by_interpreter) Py_XDECREF(p_);
    }

    PyObject* get() const { return p_; }
    PyObject* release() { return std::exchange(p_, nullptr); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    explicit Ref(PyObject* p) : p_(p) {}
    PyObject* p_ = nullptr;
};

// ---------------------------------------------------------------------------
// Errors

// Thrown after a Python exception has been set; the trampoline returns NULL.
struct PyErrorAlreadySet {};

[[noreturn]] inline void throw_py() { throw PyErrorAlreadySet{}; }
// Throws PyErrorAlreadySet when `p` is NULL (a Python error is set), else
// returns the new reference.
inline Ref checked(PyObject* p) {
    if (!p) throw_py();
    return Ref::steal(p);
}
[[noreturn]] void throw_error(PyObject* type, const std::string& message);

// Takes the raised exception (normalised) out of the thread state.
Ref take_error();
// Raises `exc` again (consumes the reference).
void restore_error(Ref exc);

// "<qualname of type>: <str>" followed by ", caused by <...>" along __cause__.
std::string error_text(PyObject* exc);
// __qualname__ of a type as UTF-8.
std::string type_qualname(PyTypeObject* type);
// The type-test message: "'{}' object is not an instance of '{}'", or
// "'None' is not an instance of '{}'" for None.
std::string type_test_message(PyObject* obj, std::string_view expected);

// The exception for internal errors: a class derived directly from
// BaseException, created once per process on first use (NULL with an error
// set if it cannot be created).
PyObject* internal_error_type();
// Writes the failure report (thread, source location, message) to standard
// error and raises the internal-error exception with `message`.
void raise_internal(const std::string& message, const char* file, int line);

// Runs `f` (returning a new reference or NULL with an error set) and converts
// every C++ exception: a set Python error is returned as NULL, an aborted
// call raises the internal-error exception, std::bad_alloc MemoryError. The
// forced unwinding of a thread the interpreter ends passes through.
template <class F>
PyObject* guarded(F&& f) {
    try {
        return f();
    } catch (const abi::__forced_unwind&) {
        throw;
    } catch (const PyErrorAlreadySet&) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "error return without exception set");
        return nullptr;
    } catch (const AbortError& e) {
        raise_internal(e.what(), e.file(), e.line());
        return nullptr;
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return nullptr;
    } catch (const std::exception& e) {
        raise_internal(e.what(), __FILE__, __LINE__);
        return nullptr;
    } catch (...) {
        raise_internal("unknown C++ exception", __FILE__, __LINE__);
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Process-wide objects created on first use

// Locks a std::mutex from an attached thread without blocking the interpreter:
// if the mutex is busy the thread detaches while it waits.
class AttachedLock {
public:
    explicit AttachedLock(std::mutex& m);
    ~AttachedLock() { m_.unlock(); }
    AttachedLock(const AttachedLock&) = delete;
    AttachedLock& operator=(const AttachedLock&) = delete;

private:
    std::mutex& m_;
};

// Returns the object in `slot`, creating it with `create` (a new reference or
// NULL with an error set) exactly once per process. The object is never
// released. Returns NULL with an error set when creation fails (a later call
// tries again).
template <class F>
PyObject* once_object(std::atomic<PyObject*>& slot, std::mutex& m, F&& create) {
    if (PyObject* p = slot.load(std::memory_order_acquire)) return p;
    AttachedLock lock(m);
    if (PyObject* p = slot.load(std::memory_order_relaxed)) return p;
    PyObject* p = create();
    if (p) slot.store(p, std::memory_order_release);
    return p;
}

// Imports NumPy's C API table on first use; throws PyErrorAlreadySet if that
// fails.
void ensure_numpy();

// ---------------------------------------------------------------------------
// Detaching the calling thread from the interpreter

// Runs `f` with the calling thread detached from the interpreter and
// re-attaches on every path, exceptions included; no Python object may be
// touched inside `f`. An exception of `f` is held until the thread has
// re-attached and then rethrown, so the re-attach never runs inside a
// destructor, where the interpreter ending the thread could not unwind.
template <class F>
void run_detached(const F& f) {
    PyThreadState* state = PyEval_SaveThread();
    std::exception_ptr failure;
    try {
        f();
    } catch (const abi::__forced_unwind&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    reattach(state);
    if (failure) std::rethrow_exception(failure);
}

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

// ---------------------------------------------------------------------------
// Arrays and the borrow registry

// Element types; the names follow the width of one part (Complex32 is
// NumPy's complex64).
enum class Elem : std::uint8_t { Float32, Float64, Complex32, Complex64 };

template <class T> struct elem_of;
template <> struct elem_of<float> { static constexpr Elem value = Elem::Float32; static constexpr int npy = NPY_FLOAT32; };
template <> struct elem_of<double> { static constexpr Elem value = Elem::Float64; static constexpr int npy = NPY_FLOAT64; };
template <> struct elem_of<std::complex<float>> { static constexpr Elem value = Elem::Complex32; static constexpr int npy = NPY_COMPLEX64; };
template <> struct elem_of<std::complex<double>> { static constexpr Elem value = Elem::Complex64; static constexpr int npy = NPY_COMPLEX128; };

// Calls f.template operator()<T>() for the element type.
template <class F>
decltype(auto) dispatch_elem(Elem e, F&& f) {
    switch (e) {
        case Elem::Float32: return f.template operator()<float>();
        case Elem::Float64: return f.template operator()<double>();
        case Elem::Complex32: return f.template operator()<std::complex<float>>();
        case Elem::Complex64: break;
    }
    return f.template operator()<std::complex<double>>();
}

// One registered byte range of a running call. Release is idempotent.
class BorrowToken {
public:
    BorrowToken() = default;
    explicit BorrowToken(std::uint64_t id) : id_(id) {}
    BorrowToken(const BorrowToken&) = delete;
    BorrowToken& operator=(const BorrowToken&) = delete;
    BorrowToken(BorrowToken&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
    BorrowToken& operator=(BorrowToken&& o) noexcept {
        if (this != &o) {
            release();
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    ~BorrowToken() { release(); }
    void release() noexcept;

private:
    std::uint64_t id_ = 0;  // 0: nothing registered
};

// Number of live borrows in the registry (for diagnostics).
std::size_t live_borrow_count();

// A NumPy array of one of the four element types held by this call, with its
// read-only or writable borrow. Moving keeps the borrow; destruction releases
// the borrow, then the reference (the thread must be attached).
class ArrayBorrow {
public:
    ArrayBorrow() = default;
    ArrayBorrow(ArrayBorrow&&) noexcept = default;
    ArrayBorrow& operator=(ArrayBorrow&&) noexcept = default;
    ~ArrayBorrow() { token_.release(); }

    // Borrows `arr` (a NumPy array of element type `elem`); a refused borrow
    // aborts the call (AbortError).
    static ArrayBorrow acquire(Ref arr, Elem elem, bool writable, const char* file, int line);

    PyArrayObject* array() const { return reinterpret_cast<PyArrayObject*>(obj_.get()); }
    PyObject* object() const { return obj_.get(); }
    Elem elem() const { return elem_; }
    bool writable() const { return writable_; }
    int ndim() const { return PyArray_NDIM(array()); }
    std::vector<std::uint64_t> shape() const;
    bool empty() const { return PyArray_SIZE(array()) == 0; }
    // A new reference to the array.
    Ref new_ref() const { return Ref::borrow(obj_.get()); }

private:
    Ref obj_;
    BorrowToken token_;
    Elem elem_ = Elem::Float64;
    bool writable_ = false;
};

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

// "[4, 6]"
std::string format_shape(std::span<const std::uint64_t> shape);

// Refuses an output array whose data is not aligned for its element type or
// whose byte strides are not multiples of its item size, and one whose
// elements overlap one another (ValueError).
void check_output_layout(const ArrayBorrow& out);

// True when the array's data pointer is aligned for T and each byte stride
// (of an axis longer than one) is a multiple of sizeof(T).
bool is_element_aligned(PyArrayObject* arr, std::size_t item_size, std::size_t alignment);

// A new zero-filled C-order array of the element type (NumPy's error passes
// unchanged), borrowed for writing.
ArrayBorrow new_output_array(Elem elem, std::span<const std::uint64_t> shape);

// ---------------------------------------------------------------------------
// The convolution DWT's expanded shape

// The expanded coefficient shape of a signal shape along `axes` (below the
// number of dimensions; repeats count once) at `level` (used as given) for
// the wavelet's filter width. An extent beyond 64 bits raises OverflowError
// "transformed shape does not fit in 64 bits"; any level is answered at once.
std::vector<std::uint64_t> dwt_expanded_shape(std::span<const std::uint64_t> shape,
                                              std::span<const std::uint64_t> axes, std::uint64_t level, Wavelet w);

// An aligned C-order copy of `arr` (a new reference).
Ref aligned_copy(PyArrayObject* arr);

// The view of an array whose layout is element-aligned.
template <class T>
ArrayView<T> view_of(PyArrayObject* arr) {
    ArrayView<T> v;
    v.data = reinterpret_cast<T*>(PyArray_DATA(arr));
    const int nd = PyArray_NDIM(arr);
    v.shape.resize(nd);
    v.strides.resize(nd);
    for (int k = 0; k < nd; ++k) {
        v.shape[k] = static_cast<std::uint64_t>(PyArray_DIM(arr, k));
        const npy_intp s = PyArray_STRIDE(arr, k);
        v.strides[k] = (s % static_cast<npy_intp>(sizeof(T)) == 0) ? s / static_cast<npy_intp>(sizeof(T)) : 0;
    }
    return v;
}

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

// The four directions of every transform family.
enum class Direction { Forward, Inverse, AdjForward, AdjInverse };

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
        else if constexpr (Op == Direction::AdjForward) par_adj_forward_ndarray_multilevel(t, input, output, axes, level);
        else par_adj_inverse_ndarray_multilevel(t, input, output, axes, level);
    });
}

// Transforms `x` into `output` (both validated, non-empty): a 0-d output
// receives x's single element (no axis to transform, the level-0 result);
// otherwise the family's entry point of direction Op runs on the record that
// make_record builds, with the interpreter released.
template <class T, Direction Op, class MakeRecord>
void transform_into(const ArrayBorrow& x, const ArrayBorrow& output, const std::vector<std::uint64_t>& axis_list,
                    std::uint64_t level, const MakeRecord& make_record) {
    Ref copy;
    const ArrayView<const T> in = input_view<T>(x, copy);
    const ArrayView<T> result = view_of<T>(output.array());
    if (result.shape.empty()) {
        *result.data = *in.data;
        return;
    }
    run_with_lock_released<Op>(make_record, in, result, unique_axes(axis_list), level);
}

// The frame of the same-shape functions (lifting and periodic DWT): axes,
// the output of x's shape (the caller's, checked, or a new one), then the
// transform. `before_output` runs once the arguments are checked and before
// any output exists.
template <class T, Direction Op, class BeforeOutput, class MakeRecord>
PyObject* same_shape_entry(ArrayBorrow x, std::optional<ArrayBorrow> out, const std::optional<ValOrVec>& axes,
                           std::uint64_t level, const BeforeOutput& before_output, const MakeRecord& make_record) {
    const std::vector<std::uint64_t> shape = x.shape();
    const std::vector<std::uint64_t> axis_list = normalize_axes(axes, shape.size());
    if (out) {
        const std::vector<std::uint64_t> out_shape = out->shape();
        if (out_shape != shape)
            throw_error(PyExc_ValueError, format("Output shape: {}, is not equal to input shape: {}",
                                                 format_shape(out_shape), format_shape(shape)));
        check_output_layout(*out);
    }
    before_output();
    ArrayBorrow output = out ? std::move(*out) : new_output_array(elem_of<T>::value, shape);
    if (!x.empty()) transform_into<T, Op>(x, output, axis_list, level, make_record);
    return output.new_ref().release();
}

}  // namespace vorl::py
