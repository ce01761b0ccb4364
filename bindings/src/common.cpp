// Shared machinery of the Python module (see common.hpp).
#define VORL_NUMPY_DEFINE_API
#include "common.hpp"

#include "dwt/driver.hpp"
#include "scratch.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace vorl::py {

// ---------------------------------------------------------------------------
// Errors

void throw_error(PyObject* type, const std::string& message) {
    // The Python error is set before the C++ throw, so a catch of PyErrorAlreadySet can fetch it
    // with take_error.
    PyErr_SetString(type, message.c_str());
    throw_py();
}

// Takes the pending Python error out of the interpreter, leaving none set, and returns the
// exception object with its traceback. The result is empty when no error was pending, so callers
// test it.
Ref take_error() {
#if PY_VERSION_HEX >= 0x030C0000
    return Ref::steal(PyErr_GetRaisedException());
#else
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    if (!type) return Ref();
    // Before 3.12 the fetched value may still be a bare message or null. Normalizing turns it into
    // an exception instance, and the traceback is attached because only the value outlives this
    // function.
    PyErr_NormalizeException(&type, &value, &tb);
    if (tb && value) PyException_SetTraceback(value, tb);
    Py_XDECREF(type);
    Py_XDECREF(tb);
    return Ref::steal(value);
#endif
}

// Counterpart of take_error: makes the exception pending again and consumes the reference. An
// empty Ref leaves the error state as it is.
void restore_error(Ref exc) {
    if (!exc) return;
#if PY_VERSION_HEX >= 0x030C0000
    PyErr_SetRaisedException(exc.release());
#else
    PyObject* value = exc.release();
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(value));
    // PyErr_Restore steals all three references. Py_TYPE gives only a borrowed one, hence the
    // increment, while PyException_GetTraceback already returns a new one.
    Py_INCREF(type);
    PyErr_Restore(type, value, PyException_GetTraceback(value));
#endif
}

std::string type_qualname(PyTypeObject* type) {
    Ref name = Ref::steal(PyType_GetQualName(type));
    if (name) {
        Py_ssize_t n = 0;
        if (const char* s = PyUnicode_AsUTF8AndSize(name.get(), &n)) return std::string(s, n);
    }
    // A failed lookup leaves its own Python error pending. It is cleared so that it can't replace
    // the error being described, and tp_name serves instead.
    PyErr_Clear();
    return type->tp_name;
}

// The text of str(obj). An object whose __str__ raises gives a placeholder, so building an error
// message doesn't raise a second error.
static std::string str_of(PyObject* obj) {
    Ref s = Ref::steal(PyObject_Str(obj));
    if (s) {
        Py_ssize_t n = 0;
        if (const char* p = PyUnicode_AsUTF8AndSize(s.get(), &n)) return std::string(p, n);
    }
    PyErr_Clear();
    return "<unprintable>";
}

// Formats an exception with its explicit causes, for example "ValueError: bad, caused by
// TypeError: worse". It follows __cause__ only, not __context__.
std::string error_text(PyObject* exc) {
    std::string text = type_qualname(Py_TYPE(exc)) + ": " + str_of(exc);
    Ref cause = Ref::steal(PyException_GetCause(exc));
    // Python code can set causes that form a cycle, so the walk stops after 64 of them.
    for (int depth = 0; cause && depth < 64; ++depth) {
        text += ", caused by " + type_qualname(Py_TYPE(cause.get())) + ": " + str_of(cause.get());
        cause = Ref::steal(PyException_GetCause(cause.get()));
    }
    return text;
}

// For None the text is "'None' is not an instance of 'Sequence'"; for the number 5 it is "'int'
// object is not an instance of 'Sequence'".
std::string type_test_message(PyObject* obj, std::string_view expected) {
    std::string s = "'";
    if (obj == Py_None) {
        s.append("None' is not an instance of '");
    } else {
        s.append(type_qualname(Py_TYPE(obj)));
        s.append("' object is not an instance of '");
    }
    s.append(expected);
    s.push_back('\'');
    return s;
}

// Returns null with a Python error set when the type can't be created; raise_internal checks for
// that.
PyObject* internal_error_type() {
    static std::atomic<PyObject*> slot{nullptr};
    static std::mutex m;
    return once_object(slot, m, [] {
        return PyErr_NewExceptionWithDoc(
            "_vorl_ext.InternalError",
            "Raised when a call aborts on a violated internal precondition or a refused array borrow.\n\n"
            "Derived from BaseException: ``except Exception`` does not catch it.",
            PyExc_BaseException, nullptr);
    });
}

// The source path from the project's top directory on.
static const char* short_path(const char* file) {
    // The order of the keys matters: "/w/bindings/src/a.cpp" matches "/bindings/" first and gives
    // "bindings/src/a.cpp", where "/src/" would give only "src/a.cpp". The + 1 drops the leading
    // slash.
    for (const char* key : {"/bindings/", "/src/", "/tests/"}) {
        if (const char* p = std::strstr(file, key)) return p + 1;
    }
    return file;
}

// Writes the failure to stderr with the thread's name and kernel id. It makes no Python calls, so
// it doesn't depend on the interpreter's error state.
static void report_failure(const std::string& message, const char* file, int line) {
    char name[64] = "<unnamed>";
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) std::strcpy(name, "<unnamed>");
    const long tid = static_cast<long>(syscall(SYS_gettid));
    std::fprintf(stderr, "thread '%s' (%ld) failed at %s:%d:\n%s\n", name, tid, short_path(file), line,
                 message.c_str());
    std::fflush(stderr);
}

// Reports to stderr first, so the message is seen even if the exception type can't be created.
// This sets the Python error but throws no C++ exception.
void raise_internal(const std::string& message, const char* file, int line) {
    report_failure(message, file, line);
    PyObject* type = internal_error_type();
    if (!type) return;  // the creation error (MemoryError) stands
    PyErr_SetString(type, message.c_str());
}

// ---------------------------------------------------------------------------
// Process-wide objects

AttachedLock::AttachedLock(std::mutex& m) : m_(m) {
    // The uncontended case keeps the thread attached. Otherwise the thread detaches before it
    // blocks: the holder of the mutex may itself be waiting to attach, and neither could then go
    // on. It attaches again only once it owns the mutex.
    if (!m_.try_lock()) {
        PyThreadState* state = PyEval_SaveThread();
        m_.lock();
        PyEval_RestoreThread(state);
    }
}

// Loads NumPy's C API table, which the PyArray calls go through, so the array converters call this
// before they touch an object. A failed import leaves `ready` false, and the next call tries
// again.
void ensure_numpy() {
    static std::atomic<bool> ready{false};
    static std::mutex m;
    if (ready.load(std::memory_order_acquire)) return;
    AttachedLock lock(m);
    // Another thread may have finished the import while this one waited for the lock. The mutex
    // already orders the two, so a relaxed load is enough here, while the unlocked load above
    // needs acquire to pair with the release store.
    if (ready.load(std::memory_order_relaxed)) return;
    if (_import_array() < 0) throw_py();
    ready.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Binder

static std::string quoted_list(const std::vector<const char*>& names) {
    std::string s;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0) {
            if (names.size() == 2) s += " and ";
            else if (k + 1 == names.size()) s += ", and ";
            else s += ", ";
        }
        s += "'";
        s += names[k];
        s += "'";
    }
    return s;
}

// Maps a vectorcall argument list to slots: positional parameters come first, keyword-only ones
// after them. With two positional and one keyword-only parameter, the latter has slot 2. Missing
// positional arguments raise TypeError; missing keyword-only ones stay null for the caller to
// handle.
BoundArgs bind_args(const FnSpec& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    BoundArgs bound;
    // The writes below index the slots by parameter number, so the count must fit before the first
    // of them.
    VORL_CHECK(sig.count() <= MAX_PARAMS, "{}() has more parameters than the binder holds", sig.name);
    const std::size_t npos = sig.positional.size();
    if (static_cast<std::size_t>(nargs) > npos) {
        PyErr_Format(PyExc_TypeError, "%s() takes %zu positional arguments but %zd %s given", sig.name, npos, nargs,
                     nargs == 1 ? "was" : "were");
        throw_py();
    }
    for (Py_ssize_t k = 0; k < nargs; ++k) bound.slot[k] = args[k];
    const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t i = 0; i < nkw; ++i) {
        PyObject* key = PyTuple_GET_ITEM(kwnames, i);
        // sig.count() is one past the last parameter and stands for "not found"; both searches
        // stop as soon as the index differs from it.
        std::size_t index = sig.count();
        for (std::size_t j = 0; j < sig.kwonly.size() && index == sig.count(); ++j)
            if (PyUnicode_CompareWithASCIIString(key, sig.kwonly[j]) == 0) index = npos + j;
        for (std::size_t j = 0; j < npos && index == sig.count(); ++j)
            if (PyUnicode_CompareWithASCIIString(key, sig.positional[j]) == 0) index = j;
        if (index == sig.count()) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", sig.name, key);
            throw_py();
        }
        // The slot may have been filled by a positional argument or by an earlier keyword.
        if (bound.slot[index]) {
            const char* pname = index < npos ? sig.positional[index] : sig.kwonly[index - npos];
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", sig.name, pname);
            throw_py();
        }
        // Keyword values follow the positional ones in `args`, in the order of kwnames.
        bound.slot[index] = args[nargs + i];
    }
    std::vector<const char*> missing;
    for (std::size_t j = 0; j < npos; ++j)
        if (!bound.slot[j]) missing.push_back(sig.positional[j]);
    if (!missing.empty()) {
        const std::string msg = std::string(sig.name) + "() missing " + std::to_string(missing.size()) +
                                " required positional " + (missing.size() == 1 ? "argument" : "arguments") + ": " +
                                quoted_list(missing);
        throw_error(PyExc_TypeError, msg);
    }
    return bound;
}

// Rewrites a pending TypeError as "argument 'x': ..." so that the user sees which argument failed.
// Only the exact type is rewritten; subclasses and other exceptions are restored unchanged.
void prefix_argument_error(const char* name) {
    Ref exc = take_error();
    if (!exc) return;
    if (Py_TYPE(exc.get()) != reinterpret_cast<PyTypeObject*>(PyExc_TypeError)) {
        restore_error(std::move(exc));
        return;
    }
    const std::string text = "argument '" + std::string(name) + "': " + str_of(exc.get());
    Ref msg = Ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
    // When the new message or exception can't be built, the error from that failure is left
    // pending in place of the old one.
    if (!msg) return;
    Ref replaced = Ref::steal(PyObject_CallOneArg(PyExc_TypeError, msg.get()));
    if (!replaced) return;
    // The replacement is a new object, so the explicit cause is carried over by hand. GetCause
    // returns a new reference and SetCause steals it, which leaves the count balanced.
    if (PyObject* cause = PyException_GetCause(exc.get())) PyException_SetCause(replaced.get(), cause);
    restore_error(std::move(replaced));
}

// ---------------------------------------------------------------------------
// Scalars and lists

std::int64_t to_i64(PyObject* obj) {
    const long v = PyLong_AsLong(obj);
    // -1 is both a valid result and the failure marker, so only a pending error tells them apart.
    if (v == -1 && PyErr_Occurred()) throw_py();
    return static_cast<std::int64_t>(v);
}

std::uint64_t to_u64(PyObject* obj) {
    Ref index;
    // PyLong_AsUnsignedLongLong takes only real ints, so other objects, such as NumPy integers, go
    // through __index__ first. `index` keeps that result alive during the conversion. Negative
    // values and values from 2^64 on raise OverflowError.
    if (!PyLong_Check(obj)) {
        index = checked(PyNumber_Index(obj));
        obj = index.get();
    }
    const unsigned long long v = PyLong_AsUnsignedLongLong(obj);
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw_py();
    return static_cast<std::uint64_t>(v);
}

// Room reserved up front at most: a sequence may report any length.
static constexpr Py_ssize_t MAX_RESERVE = 64;

// Iterates over a sequence and converts each item with `conv`. If `conv` throws, the Refs drop the
// item and the iterator on the way out.
template <class I, class Conv>
static std::vector<I> to_list(PyObject* obj, Conv conv) {
    // A str is a sequence too and would otherwise be iterated character by character, so it gets
    // its own message.
    if (PyUnicode_Check(obj)) throw_error(PyExc_TypeError, "a 'str' cannot be taken as a sequence of integers");
    if (!PySequence_Check(obj)) throw_error(PyExc_TypeError, type_test_message(obj, "Sequence"));
    std::vector<I> out;
    Py_ssize_t n = PySequence_Size(obj);
    if (n < 0) {
        // The length only guides the reservation. An object that fails to report one is still
        // iterated, and the iteration decides whether it is accepted.
        PyErr_Clear();
        n = 0;
    }
    out.reserve(static_cast<std::size_t>(std::min(n, MAX_RESERVE)));
    Ref it = checked(PyObject_GetIter(obj));
    while (PyObject* raw = PyIter_Next(it.get())) {
        Ref item = Ref::steal(raw);
        out.push_back(conv(item.get()));
    }
    // PyIter_Next returns null both at the end and on an error, so the error state must be checked
    // after the loop.
    if (PyErr_Occurred()) throw_py();
    return out;
}

std::vector<std::uint64_t> to_u64_list(PyObject* obj) { return to_list<std::uint64_t>(obj, to_u64); }
std::vector<std::int64_t> to_i64_list(PyObject* obj) { return to_list<std::int64_t>(obj, to_i64); }

// Collects the failures of an enumeration's variants and raises the
// enumeration TypeError.
class EnumFailure {
public:
    // Starts the message with the list of variants, for example "failed to extract enum ValOrVec
    // ('Val | Vector')"; each failure then adds a line to it.
    EnumFailure(const char* type, std::initializer_list<const char*> variants) : type_(type) {
        message_ = "failed to extract enum " + type_ + " ('";
        bool first = true;
        for (const char* v : variants) {
            if (!first) message_ += " | ";
            message_ += v;
            first = false;
        }
        message_ += "')";
    }
    // The variant failed with the text of its error (cause chain included).
    void failed(const char* variant, const std::string& error) {
        message_ += "\n- variant ";
        message_ += variant;
        message_ += " (";
        message_ += variant;
        message_ += "): TypeError: failed to extract field " + type_ + "::" + variant + ".0, caused by " + error;
    }
    // The variant failed with the currently raised Python error.
    void failed_with_raised(const char* variant) {
        // Taking the error also clears it, so the next variant is tried with no error pending.
        Ref exc = take_error();
        failed(variant, exc ? error_text(exc.get()) : std::string("SystemError: no error set"));
    }
    [[noreturn]] void raise() { throw_error(PyExc_TypeError, message_); }

private:
    std::string type_;
    std::string message_;
};

// Tries a single integer first, then a list: 3 gives the value 3, and [0, -1] gives a vector. If
// both fail, the TypeError raised names both reasons.
ValOrVec to_val_or_vec(PyObject* obj) {
    EnumFailure f("ValOrVec", {"Val", "Vector"});
    try {
        return to_i64(obj);
    } catch (const PyErrorAlreadySet&) {
        f.failed_with_raised("Val");
    }
    try {
        return to_i64_list(obj);
    } catch (const PyErrorAlreadySet&) {
        f.failed_with_raised("Vector");
    }
    f.raise();
}

// ---------------------------------------------------------------------------
// The borrow registry: byte ranges held by running calls.

namespace {

// One held range of addresses. The end is exclusive, so [0, 8) and [8, 16) touch without
// overlapping.
struct BorrowEntry {
    std::uint64_t id;
    std::uintptr_t lo, hi;  // [lo, hi)
    bool writable;
};

// Holds the live borrows of all calls in the process. Any number of readers may share bytes, but a
// writer shares them with nobody. The mutex is taken without detaching from Python, which works
// because no Python call is made while it is held.
class Registry {
public:
    // 0 when refused (the range overlaps a conflicting borrow).
    std::uint64_t acquire(std::uintptr_t lo, std::uintptr_t hi, bool writable) {
        std::lock_guard<std::mutex> lock(m_);
        for (const BorrowEntry& e : entries_) {
            const bool overlap = lo < e.hi && e.lo < hi;
            if (overlap && (writable || e.writable)) return 0;
        }
        // Ids start at 1, which keeps 0 free for "refused" here and for "nothing registered" in
        // BorrowToken.
        const std::uint64_t id = next_++;
        entries_.push_back({id, lo, hi, writable});
        return id;
    }
    void release(std::uint64_t id) noexcept {
        std::lock_guard<std::mutex> lock(m_);
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            if (entries_[k].id == id) {
                // The order of the entries has no meaning, so the last one fills the gap instead
                // of shifting the rest. An unknown id is ignored.
                entries_[k] = entries_.back();
                entries_.pop_back();
                return;
            }
        }
    }
    std::size_t size() {
        std::lock_guard<std::mutex> lock(m_);
        return entries_.size();
    }

private:
    std::mutex m_;
    std::vector<BorrowEntry> entries_;
    std::uint64_t next_ = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void BorrowToken::release() noexcept {
    // The id is zeroed as it is handed over, so a second release, as when the destructor follows
    // an explicit one, does nothing.
    if (id_ != 0) registry().release(std::exchange(id_, 0));
}

// Counts registered ranges only; arrays without elements register none and don't appear.
std::size_t live_borrow_count() { return registry().size(); }

std::vector<std::uint64_t> ArrayBorrow::shape() const {
    std::vector<std::uint64_t> s(static_cast<std::size_t>(ndim()));
    for (std::size_t k = 0; k < s.size(); ++k) s[k] = static_cast<std::uint64_t>(PyArray_DIM(array(), int(k)));
    return s;
}

// Registers the span of bytes the array can reach, then takes over the reference. The span
// includes the gaps between elements, so a writable a[::2] conflicts with a[1::2] although they
// share no element.
ArrayBorrow ArrayBorrow::acquire(Ref arr, Elem elem, bool writable, const char* file, int line) {
    PyArrayObject* a = reinterpret_cast<PyArrayObject*>(arr.get());
    if (writable && !PyArray_ISWRITEABLE(a))
        abort_call("array borrow refused: the array is not writeable", file, line);
    ArrayBorrow b;
    b.elem_ = elem;
    b.writable_ = writable;
    // An empty array has no bytes to protect, and the reach formula below would use a length of -1
    // for an axis of length 0.
    if (PyArray_SIZE(a) > 0) {
        std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(PyArray_DATA(a));
        std::uintptr_t hi = lo + static_cast<std::uintptr_t>(PyArray_ITEMSIZE(a));
        for (int k = 0; k < PyArray_NDIM(a); ++k) {
            // The distance from the first to the last index of the axis. A reversed array of five
            // float64 has its data pointer at base + 32 and stride -8, so the reach is -32 and the
            // range becomes [base, base + 40).
            const npy_intp reach = (PyArray_DIM(a, k) - 1) * PyArray_STRIDE(a, k);
            if (reach < 0) lo -= static_cast<std::uintptr_t>(-reach);
            else hi += static_cast<std::uintptr_t>(reach);
        }
        const std::uint64_t id = registry().acquire(lo, hi, writable);
        if (id == 0) abort_call("array borrow refused: the array is already borrowed", file, line);
        b.token_ = BorrowToken(id);
    }
    b.obj_ = std::move(arr);
    return b;
}

// ---------------------------------------------------------------------------
// Array conversions

namespace {

// These four tables are parallel: index k means the same element type in each, so an entry must be
// added or moved in all of them together.
constexpr std::array<Elem, 4> ELEMS = {Elem::Float32, Elem::Float64, Elem::Complex32, Elem::Complex64};
constexpr std::array<const char*, 4> ELEM_NAMES = {"Float32", "Float64", "Complex32", "Complex64"};
constexpr std::array<int, 4> ELEM_NPY = {NPY_FLOAT32, NPY_FLOAT64, NPY_COMPLEX64, NPY_COMPLEX128};
constexpr std::array<std::size_t, 4> ELEM_BYTES = {4, 8, 8, 16};
// New arrays of at least this many bytes take huge-page memory.
constexpr std::size_t HUGE_ARRAY_BYTES = std::size_t(4) << 20;

// Equivalence also covers byte order, so an array in non-native order doesn't match.
// PyArray_DescrFromType returns a new reference, which is dropped after the comparison.
bool array_of_type(PyObject* obj, int typenum) {
    if (!PyArray_Check(obj)) return false;
    PyArray_Descr* d = PyArray_DescrFromType(typenum);
    if (!d) {
        PyErr_Clear();
        return false;
    }
    const bool eq = PyArray_EquivTypes(PyArray_DESCR(reinterpret_cast<PyArrayObject*>(obj)), d);
    Py_DECREF(d);
    return eq;
}

// Tries the four array variants; returns nothing when none matched (the
// failures are recorded in `f`). A refused borrow aborts.
std::optional<ArrayBorrow> try_array_variants(PyObject* obj, bool writable, EnumFailure& f) {
    for (std::size_t k = 0; k < ELEMS.size(); ++k) {
        if (array_of_type(obj, ELEM_NPY[k]))
            return ArrayBorrow::acquire(Ref::borrow(obj), ELEMS[k], writable, __FILE__, __LINE__);
        f.failed(ELEM_NAMES[k], "TypeError: " + type_test_message(obj, "ndarray"));
    }
    return std::nullopt;
}

}  // namespace

ArrayBorrow to_read_array(PyObject* obj) {
    ensure_numpy();
    EnumFailure f("ReadArray", {"Float32", "Float64", "Complex32", "Complex64"});
    if (auto b = try_array_variants(obj, false, f)) return std::move(*b);
    f.raise();
}

ArrayBorrow to_read_write_array(PyObject* obj) {
    ensure_numpy();
    EnumFailure f("ReadWriteArray", {"Float32", "Float64", "Complex32", "Complex64"});
    if (auto b = try_array_variants(obj, true, f)) return std::move(*b);
    f.raise();
}

// The shape is tried first, so a list such as [4, 6] becomes a shape. A non-empty floating-point
// array fails there because its items are not integers, and then goes on to the array variants,
// where it is borrowed for writing.
ShapeOrOutArray to_shape_or_out_array(PyObject* obj) {
    ensure_numpy();
    EnumFailure f("ShapeOrOutArray", {"Shape", "Float32", "Float64", "Complex32", "Complex64"});
    try {
        return to_u64_list(obj);
    } catch (const PyErrorAlreadySet&) {
        f.failed_with_raised("Shape");
    }
    if (auto b = try_array_variants(obj, true, f)) return std::move(*b);
    f.raise();
}

void check_same_type(const ArrayBorrow& x, const ArrayBorrow* out) {
    if (out && out->elem() != x.elem())
        throw_error(PyExc_ValueError, "`input` and `output` arrays must be the same type");
}

// ---------------------------------------------------------------------------
// Transform arguments

TransformArgs parse_transform_args(const FnSpec& sig, OutKind out_kind, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
    // Converts the bound arguments in a fixed order, which decides whose error is seen when
    // several are wrong. `x` is borrowed for reading before `out` is borrowed for writing, so an
    // `out` whose byte range overlaps `x` is refused.
    const BoundArgs a = bind_args(sig, args, nargs, kwnames);
    // Gives null both for a name the signature lacks and for an argument that was not passed.
    // `wavelet` and `x` are converted without a null check, so signatures must list them as
    // positional, which bind_args requires to be present.
    auto find = [&](std::string_view name) -> PyObject* {
        for (std::size_t k = 0; k < sig.positional.size(); ++k)
            if (name == sig.positional[k]) return a[k];
        for (std::size_t k = 0; k < sig.kwonly.size(); ++k)
            if (name == sig.kwonly[k]) return a[sig.positional.size() + k];
        return nullptr;
    };
    TransformArgs t;
    t.wavelet = convert_arg("wavelet", [&] { return to_wavelet(find("wavelet")); });
    t.x = convert_arg("x", [&] { return to_read_array(find("x")); });
    if (out_kind == OutKind::ShapeOrArray)
        t.shape_or_out = convert_arg("out", [&] { return to_shape_or_out_array(find("out")); });
    if (PyObject* bc = find("bc")) t.bc = convert_arg("bc", [&] { return to_boundary(bc); });
    // For `axes`, and for an optional `out` below, None means the same as leaving the argument
    // out.
    if (PyObject* axes = find("axes"); axes && axes != Py_None)
        t.axes = convert_arg("axes", [&] { return to_val_or_vec(axes); });
    if (PyObject* level = find("level")) t.level = convert_arg("level", [&] { return to_u64(level); });
    if (out_kind == OutKind::OptionalArray) {
        if (PyObject* out = find("out"); out && out != Py_None)
            t.out = convert_arg("out", [&] { return to_read_write_array(out); });
    }
    const ArrayBorrow* out_array = t.out ? &*t.out : nullptr;
    // get_if gives null when the caller passed a shape, and check_same_type then has nothing to
    // compare.
    if (t.shape_or_out) out_array = std::get_if<ArrayBorrow>(&*t.shape_or_out);
    check_same_type(t.x, out_array);
    return t;
}

// ---------------------------------------------------------------------------
// Axes, shapes, outputs

std::vector<std::uint64_t> normalize_axes(const std::optional<ValOrVec>& axes, std::size_t ndim) {
    std::vector<std::uint64_t> out;
    if (!axes) {
        out.resize(ndim);
        for (std::size_t k = 0; k < ndim; ++k) out[k] = k;
        return out;
    }
    auto put = [&](std::int64_t a) {
        // Tested before the modulo below, which would divide by zero.
        if (ndim == 0)
            throw_error(PyExc_ValueError, "request axis is beyond the dimensionality of shape.");
        const auto n = static_cast<std::int64_t>(ndim);
        if (a < 0) {
            // Negative axes wrap any number of times, while positive ones must be in range. C++
            // keeps the sign of the dividend: for ndim 3, -4 % 3 is -1, and adding 3 gives axis 2.
            // Axis 3 itself is refused.
            a %= n;
            if (a < 0) a += n;
        }
        if (static_cast<std::uint64_t>(a) >= ndim)
            throw_error(PyExc_ValueError, "request axis is beyond the dimensionality of shape.");
        out.push_back(static_cast<std::uint64_t>(a));
    };
    if (const auto* v = std::get_if<std::int64_t>(&*axes)) {
        put(*v);
    } else {
        const auto& list = std::get<std::vector<std::int64_t>>(*axes);
        out.reserve(list.size());
        for (std::int64_t a : list) put(a);
    }
    return out;
}

// Keeps the first occurrence of each axis in its place: [2, 0, 2] becomes [2, 0].
std::vector<std::uint64_t> unique_axes(std::span<const std::uint64_t> axes) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t a : axes)
        if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    return out;
}

std::string format_shape(std::span<const std::uint64_t> shape) {
    std::string s = "[";
    for (std::size_t k = 0; k < shape.size(); ++k) {
        if (k) s += ", ";
        s += std::to_string(shape[k]);
    }
    return s + "]";
}

bool is_element_aligned(PyArrayObject* arr, std::size_t item_size, std::size_t alignment) {
    if (reinterpret_cast<std::uintptr_t>(PyArray_DATA(arr)) % alignment != 0) return false;
    // An axis of length 0 or 1 never takes a step, so its stride may have any value.
    for (int k = 0; k < PyArray_NDIM(arr); ++k)
        if (PyArray_DIM(arr, k) > 1 && PyArray_STRIDE(arr, k) % static_cast<npy_intp>(item_size) != 0) return false;
    return true;
}

// True when two distinct indices of the array address the same element.
static bool has_overlapping_elements(PyArrayObject* arr, npy_intp item) {
    struct Dim {
        npy_intp stride, n;
    };
    if (PyArray_SIZE(arr) == 0) return false;
    std::vector<Dim> dims;
    for (int k = 0; k < PyArray_NDIM(arr); ++k) {
        const npy_intp n = PyArray_DIM(arr, k);
        if (n == 1) continue;
        const npy_intp s = PyArray_STRIDE(arr, k);
        // The axis has more than one index here, so a zero stride, as in a broadcast array, puts
        // them all on one element.
        if (s == 0) return true;
        // The sign is dropped because reversing an axis only shifts all offsets by a constant and
        // doesn't change which of them coincide.
        dims.push_back({(s < 0 ? -s : s) / item, n});
    }
    std::sort(dims.begin(), dims.end(), [](const Dim& a, const Dim& b) { return a.stride < b.stride; });
    // Nested layout: each stride clears the span of the smaller ones.
    npy_intp span = 1;
    bool nested = true;
    for (const Dim& d : dims) {
        if (d.stride < span) {
            nested = false;
            break;
        }
        span += d.stride * (d.n - 1);
    }
    if (nested) return false;
    // Interleaved layout: compare every element's offset.
    std::vector<npy_intp> offsets{0};
    for (const Dim& d : dims) {
        const std::size_t m = offsets.size();
        offsets.reserve(m * static_cast<std::size_t>(d.n));
        for (npy_intp i = 1; i < d.n; ++i)
            for (std::size_t j = 0; j < m; ++j) offsets.push_back(offsets[j] + i * d.stride);
    }
    // Sorting brings equal offsets together, which adjacent_find needs.
    std::sort(offsets.begin(), offsets.end());
    return std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end();
}

void check_output_layout(const ArrayBorrow& out) {
    PyArrayObject* a = out.array();
    if (PyArray_SIZE(a) == 0) return;  // no element to write
    const std::size_t item = static_cast<std::size_t>(PyArray_ITEMSIZE(a));
    const bool complex = out.elem() == Elem::Complex32 || out.elem() == Elem::Complex64;
    // A complex number needs only the alignment of one of its parts: a Complex32 item has 8 bytes
    // and is checked for 4.
    if (!is_element_aligned(a, item, complex ? item / 2 : item))
        throw_error(PyExc_ValueError,
                    "output array must be aligned and its strides must be multiples of its item size");
    if (has_overlapping_elements(a, static_cast<npy_intp>(item)))
        throw_error(PyExc_ValueError, "output array must not have overlapping elements");
}

ArrayBorrow new_output_array(Elem elem, std::span<const std::uint64_t> shape) {
    std::vector<npy_intp> dims(shape.size());
    for (std::size_t k = 0; k < shape.size(); ++k) dims[k] = static_cast<npy_intp>(shape[k]);
    int typenum = NPY_FLOAT64;
    for (std::size_t k = 0; k < ELEMS.size(); ++k)
        if (ELEMS[k] == elem) typenum = ELEM_NPY[k];
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < ELEMS.size(); ++k)
        if (ELEMS[k] == elem) bytes = ELEM_BYTES[k];
    // An empty shape leaves the size of one item, and an axis of length 0 gives 0 bytes, which
    // takes the NumPy path below.
    for (auto s : shape) bytes *= static_cast<std::size_t>(s);
    // The limit is 4 MiB: 512 by 1024 float64 values are exactly 4194304 bytes and take the
    // huge-page path.
    if (bytes < HUGE_ARRAY_BYTES) {
        Ref arr = checked(PyArray_ZEROS(static_cast<int>(dims.size()), dims.data(), typenum, 0));
        return ArrayBorrow::acquire(std::move(arr), elem, true, __FILE__, __LINE__);
    }
    // A large array: zero-filled huge-page memory, owned by a capsule that
    // becomes the array's base.
    void* data = nullptr;
    {
        // Other Python threads can run during the allocation. The inner block ends the detachment
        // before the next Python call.
        Detached detached;
        data = allocate_zeroed_huge(bytes);
    }
    // The capsule's context holds the size.
    PyObject* capsule = PyCapsule_New(data, nullptr, [](PyObject* c) {
        free_zeroed_huge(PyCapsule_GetPointer(c, nullptr), reinterpret_cast<std::uintptr_t>(PyCapsule_GetContext(c)));
    });
    if (capsule == nullptr) {
        // No capsule exists to free the memory, so it is freed by hand. From the next step on, the
        // capsule's owner does it on every way out.
        free_zeroed_huge(data, bytes);
        throw_py();
    }
    Ref owner = Ref::steal(capsule);
    PyCapsule_SetContext(capsule, reinterpret_cast<void*>(static_cast<std::uintptr_t>(bytes)));
    // Null strides let NumPy compute C-order ones. The array doesn't own `data`, and the CARRAY
    // flags mark it writeable, which the borrow below requires.
    Ref arr = checked(PyArray_New(&PyArray_Type, static_cast<int>(dims.size()), dims.data(), typenum, nullptr, data,
                                  0, NPY_ARRAY_CARRAY, nullptr));
    // PyArray_SetBaseObject steals the capsule reference even when it fails, hence the release.
    // The memory then lives as long as the array.
    if (PyArray_SetBaseObject(reinterpret_cast<PyArrayObject*>(arr.get()), owner.release()) != 0) throw_py();
    return ArrayBorrow::acquire(std::move(arr), elem, true, __FILE__, __LINE__);
}

std::vector<std::uint64_t> dwt_expanded_shape(std::span<const std::uint64_t> shape,
                                              std::span<const std::uint64_t> axes, std::uint64_t level, Wavelet w) {
    try {
        // The size calculation reports overflow as a C++ exception, which is turned into Python's
        // OverflowError here.
        return dwt::get_transform_shape(shape, axes, level, width_of(w));
    } catch (const ShapeOverflow& e) {
        throw_error(PyExc_OverflowError, e.what());
    }
}

// The copy has newly allocated, contiguous data, so its strides are whole multiples of the item
// size, as view_of needs.
Ref aligned_copy(PyArrayObject* arr) { return checked(PyArray_NewCopy(arr, NPY_CORDER)); }

}  // namespace vorl::py
