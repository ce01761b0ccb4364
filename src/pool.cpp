#include "pool.hpp"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace vorl::pool {

unsigned cpus_from_cgroup_quota(const char* text) {
    if (text == nullptr) return 0;
    char quota[64] = {0};
    unsigned long long period = 0;
    if (std::sscanf(text, "%63s %llu", quota, &period) != 2) return 0;
    if (std::strcmp(quota, "max") == 0 || period == 0) return 0;
    char* end = nullptr;
    const unsigned long long q = std::strtoull(quota, &end, 10);
    if (end == quota || *end != '\0' || q == 0) return 0;
    const unsigned long long cpus = (q + period - 1) / period;
    return cpus > 0xFFFFu ? 0xFFFFu : static_cast<unsigned>(cpus);
}

unsigned default_thread_count() {
    unsigned cpus = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) cpus = static_cast<unsigned>(CPU_COUNT(&set));
    if (cpus == 0) cpus = tbb::info::default_concurrency();
    if (std::FILE* f = std::fopen("/sys/fs/cgroup/cpu.max", "r")) {
        char buf[128] = {0};
        if (std::fgets(buf, sizeof(buf), f) != nullptr) {
            const unsigned quota = cpus_from_cgroup_quota(buf);
            if (quota != 0 && quota < cpus) cpus = quota;
        }
        std::fclose(f);
    }
    return cpus == 0 ? 1 : cpus;
}

namespace {

// The pool's state lives as long as the process and is never destroyed: at
// interpreter exit, daemon threads may still be inside transforms, asking for
// the arena while the static destructors run.
std::mutex& g_mutex = *new std::mutex;
std::shared_ptr<tbb::task_arena>& g_arena = *new std::shared_ptr<tbb::task_arena>;
unsigned g_threads = 0;
// g_threads while an arena made for it is current, else 0: read without the
// mutex by thread_count, which every parallel piece of a pass may ask.
std::atomic<unsigned> g_current_threads{0};
// Set when an arena is first handed out to run work (its workers may start
// from then on); the flag after it is set in a forked child of such a
// process.
std::atomic<bool> g_started{false};
std::atomic<bool> g_forked_from_started{false};

// The fork handlers: no other thread holds the pool's mutex across fork, and
// the child marks itself when the parent's pool had started. The child never
// destroys the parent's arenas, whose workers it does not have.
void before_fork() { g_mutex.lock(); }
void parent_after_fork() { g_mutex.unlock(); }
void child_after_fork() {
    if (g_started.load(std::memory_order_relaxed)) g_forked_from_started.store(true, std::memory_order_relaxed);
    if (g_arena) new std::shared_ptr<tbb::task_arena>(std::move(g_arena));  // left to the process
    g_current_threads.store(0, std::memory_order_relaxed);
    g_mutex.unlock();
}

const int g_fork_handlers = pthread_atfork(before_fork, parent_after_fork, child_after_fork);

std::shared_ptr<tbb::task_arena> current_arena() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_arena) {
        if (g_threads == 0) g_threads = default_thread_count();
        g_arena = std::make_shared<tbb::task_arena>(static_cast<int>(g_threads));
        g_current_threads.store(g_threads, std::memory_order_release);
    }
    return g_arena;
}

// Arenas replaced by set_thread_count stay alive until the process ends, so
// that a run still executing in one is never cut short.
std::vector<std::shared_ptr<tbb::task_arena>>& retired() {
    static auto* r = new std::vector<std::shared_ptr<tbb::task_arena>>();
    return *r;
}

// The arena every parallel pass runs in, created on first use.
tbb::task_arena& arena() {
    tbb::task_arena& a = *current_arena();
    g_started.store(true, std::memory_order_relaxed);
    return a;
}

}  // namespace

void run_pieces(std::uint64_t units, PieceCall call, const void* body) {
    arena().execute([&] {
        tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, units, 1),
                          [&](const tbb::blocked_range<std::uint64_t>& r) { call(body, r.begin(), r.end()); });
    });
}

bool forked_from_started_pool() { return g_forked_from_started.load(std::memory_order_relaxed); }

namespace {
thread_local bool t_inline = false;
}

InlineScope::InlineScope() : was_(t_inline) { t_inline = true; }
InlineScope::~InlineScope() { t_inline = was_; }
bool inline_runs() { return t_inline; }

namespace {
std::atomic<std::uint64_t> g_serial_samples{std::uint64_t(1) << 14};
}

std::uint64_t serial_pass_samples() { return g_serial_samples.load(std::memory_order_relaxed); }
void set_serial_pass_samples(std::uint64_t samples) { g_serial_samples.store(samples, std::memory_order_relaxed); }

void set_thread_count(unsigned threads) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_arena) retired().push_back(std::move(g_arena));
    g_arena.reset();
    g_current_threads.store(0, std::memory_order_release);
    g_threads = threads;
}

unsigned thread_count() {
    if (const unsigned threads = g_current_threads.load(std::memory_order_acquire)) return threads;
    current_arena();
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_threads;
}

}  // namespace vorl::pool
