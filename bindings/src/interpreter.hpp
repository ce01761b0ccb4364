// The calling thread and the interpreter: the threads the interpreter ends,
// process-wide objects created on first use (NumPy's C API table among them)
// and running work with the calling thread detached.
#pragma once

#include "numpy.hpp"

#include <cxxabi.h>

#include <atomic>
#include <exception>
#include <mutex>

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

}  // namespace vorl::py
