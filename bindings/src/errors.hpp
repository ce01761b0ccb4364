// Owned references and the error plumbing: Python errors carried through C++
// as exceptions, the internal-error exception and the wrapper that turns
// every C++ exception of a function into its Python error.
#pragma once

#include "numpy.hpp"

#include <cxxabi.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "error.hpp"
#include "interpreter.hpp"

namespace vorl::py {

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
// str(obj) as UTF-8, or "<unprintable>".
std::string str_of(PyObject* obj);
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

}  // namespace vorl::py
