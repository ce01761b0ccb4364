// The process-wide worker pool: a oneTBB arena started on first use and sized
// to the CPUs this process may run on (affinity mask and cgroup CPU quota).
#pragma once

#include <cstdint>

namespace vorl::pool {

// Number of worker threads: the CPUs in the affinity mask, capped by the
// cgroup quota (cpu.max) when one is set; at least 1.
unsigned default_thread_count();

// CPUs allowed by a cgroup v2 "cpu.max" text ("max 100000" or "150000 100000"):
// ceil(quota / period), or 0 when there is no quota or the text is malformed.
unsigned cpus_from_cgroup_quota(const char* text);

// Overrides the thread count of the arena (used by tests and benchmarks to
// compare one worker with many); 0 restores the default.
void set_thread_count(unsigned threads);
unsigned thread_count();

// Lane passes over fewer samples than this run on the calling thread (waking
// the workers would cost more than the work). Tests lower it to 0 to run
// small passes through the pool.
std::uint64_t serial_pass_samples();
void set_serial_pass_samples(std::uint64_t samples);

// True in a process forked from one whose pool had started: the workers were
// not copied into it and the scheduler state it inherited is unusable, so
// every run there takes the calling thread alone.
bool forked_from_started_pool();

// While one is alive on a thread, every run started on that thread runs
// there alone: for the runs inside a piece of an outer run, whose work has
// already been shared among the workers and should stay in this thread's
// caches.
class InlineScope {
public:
    InlineScope();
    ~InlineScope();
    InlineScope(const InlineScope&) = delete;
    InlineScope& operator=(const InlineScope&) = delete;

private:
    bool was_;
};
bool inline_runs();

// The run of parallel_for_units through the arena every parallel pass runs
// in (created on first use): body(begin, end) through `call`, for any body,
// so that the scheduler's templates are compiled once, not once per pass.
using PieceCall = void (*)(const void* body, std::uint64_t begin, std::uint64_t end);
void run_pieces(std::uint64_t units, PieceCall call, const void* body);

// Runs body(begin, end) over disjoint pieces covering [0, units), each piece
// a contiguous range, and returns when every piece has finished. A run of
// fewer than two units runs on the calling thread. An exception thrown by a
// piece is rethrown here after the run has stopped.
// `serial` runs the whole range as one piece on the calling thread: for work
// too small to be worth waking the workers.
template <class Body>
void parallel_for_units(std::uint64_t units, const Body& body, bool serial = false) {
    if (units == 0) return;
    if (units < 2 || serial || inline_runs() || forked_from_started_pool()) {
        body(std::uint64_t{0}, units);
        return;
    }
    run_pieces(
        units,
        [](const void* b, std::uint64_t begin, std::uint64_t end) { (*static_cast<const Body*>(b))(begin, end); },
        &body);
}

}  // namespace vorl::pool
