// Owned references and the error plumbing (see errors.hpp).
#include "errors.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace vorl::py {

// ---------------------------------------------------------------------------
// Errors

void throw_error(PyObject* type, const std::string& message) {
    // The Python error must be in place before the C++ throw, because `guarded` turns the throw
    // into a plain NULL return and substitutes a SystemError if it finds no error set.
    PyErr_SetString(type, message.c_str());
    throw_py();
}

// Leaves the thread state without an error; the result is empty if none was set.
Ref take_error() {
#if PY_VERSION_HEX >= 0x030C0000
    return Ref::steal(PyErr_GetRaisedException());
#else
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    if (!type) return Ref();
    // A fetched value may be NULL or not yet an exception instance. Normalising makes it one, so
    // the traceback can be attached to it and the value alone carries the whole error.
    PyErr_NormalizeException(&type, &value, &tb);
    if (tb && value) PyException_SetTraceback(value, tb);
    Py_XDECREF(type);
    Py_XDECREF(tb);
    return Ref::steal(value);
#endif
}

void restore_error(Ref exc) {
    if (!exc) return;
#if PY_VERSION_HEX >= 0x030C0000
    PyErr_SetRaisedException(exc.release());
#else
    PyObject* value = exc.release();
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(value));
    // `PyErr_Restore` steals all three references. `Py_TYPE` only lends the type, so it needs one
    // of its own, while the value's comes from `release` and the traceback getter returns a new
    // one or NULL.
    Py_INCREF(type);
    PyErr_Restore(type, value, PyException_GetTraceback(value));
#endif
}

// The UTF-8 text of `text` (a str, or NULL with an error set), else `fallback`
// with the error cleared.
static std::string utf8_or(Ref text, const char* fallback) {
    if (text) {
        Py_ssize_t n = 0;
        // The buffer belongs to the str object, so it is copied while `text` still holds it.
        // Encoding fails for a str with lone surrogates, which leads to the fallback.
        if (const char* p = PyUnicode_AsUTF8AndSize(text.get(), &n)) return std::string(p, n);
    }
    PyErr_Clear();
    return fallback;
}

std::string type_qualname(PyTypeObject* type) {
    return utf8_or(Ref::steal(PyType_GetQualName(type)), type->tp_name);
}

std::string str_of(PyObject* obj) { return utf8_or(Ref::steal(PyObject_Str(obj)), "<unprintable>"); }

// Follows only explicit causes, not `__context__`. A ValueError("a") raised from a TypeError("b")
// gives "ValueError: a, caused by TypeError: b".
std::string error_text(PyObject* exc) {
    std::string text = type_qualname(Py_TYPE(exc)) + ": " + str_of(exc);
    Ref cause = Ref::steal(PyException_GetCause(exc));
    // Python lets a __cause__ chain loop back on itself (a.__cause__ = b,
    // b.__cause__ = a), so the walk stops after 64 links; the chains the
    // conversions raise are one or two long.
    for (int depth = 0; cause && depth < 64; ++depth) {
        text += ", caused by " + type_qualname(Py_TYPE(cause.get())) + ": " + str_of(cause.get());
        cause = Ref::steal(PyException_GetCause(cause.get()));
    }
    return text;
}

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
    // The order of the keys matters: "/w/bindings/src/errors.cpp" matches "/bindings/" first and
    // gives "bindings/src/errors.cpp", where "/src/" would give only "src/errors.cpp".
    for (const char* key : {"/bindings/", "/src/", "/tests/"}) {
        if (const char* p = std::strstr(file, key)) return p + 1;
    }
    return file;
}

static void report_failure(const std::string& message, const char* file, int line) {
    char name[64] = "<unnamed>";
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) std::strcpy(name, "<unnamed>");
    const long tid = static_cast<long>(syscall(SYS_gettid));
    std::fprintf(stderr, "thread '%s' (%ld) failed at %s:%d:\n%s\n", name, tid, short_path(file), line,
                 message.c_str());
    std::fflush(stderr);
}

void raise_internal(const std::string& message, const char* file, int line) {
    // Reporting first needs no Python object, so the failure reaches standard error even when the
    // exception type cannot be created.
    report_failure(message, file, line);
    PyObject* type = internal_error_type();
    if (!type) return;  // the creation error (MemoryError) stands
    PyErr_SetString(type, message.c_str());
}

}  // namespace vorl::py
