// The calling thread and the interpreter (see interpreter.hpp). This unit
// defines NumPy's C API table of the module.
#define VORL_NUMPY_DEFINE_API
#include "interpreter.hpp"

#include "errors.hpp"

namespace vorl::py {

// ---------------------------------------------------------------------------
// Process-wide objects

void reattach(PyThreadState* state) {
    try {
        PyEval_RestoreThread(state);
    } catch (const abi::__forced_unwind&) {
        t_ended_by_interpreter = true;
        throw;
    }
}

AttachedLock::AttachedLock(std::mutex& m) : m_(m) {
    if (!m_.try_lock()) {
        PyThreadState* state = PyEval_SaveThread();
        m_.lock();
        try {
            reattach(state);
        } catch (const abi::__forced_unwind&) {
            m_.unlock();
            throw;
        }
    }
}

void ensure_numpy() {
    static std::atomic<bool> ready{false};
    static std::mutex m;
    if (ready.load(std::memory_order_acquire)) return;
    AttachedLock lock(m);
    if (ready.load(std::memory_order_relaxed)) return;
    if (_import_array() < 0) throw_py();
    ready.store(true, std::memory_order_release);
}

}  // namespace vorl::py
