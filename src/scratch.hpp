// Per-task scratch: buffers whose first elements lie on 128-byte boundaries,
// all carved from one block of memory, zero-filled unless the user writes
// every element before reading it.
//
// The block is the calling thread's own reusable one while no other set of
// that thread holds it: a pass makes a set per parallel piece, and a fresh
// allocation each time would cost page faults and a full clear per piece.
// Blocks above a few megabytes are not kept past their set.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include <sys/mman.h>
#include <unistd.h>
#include <span>
#include <vector>

#include "pool.hpp"

namespace vorl {

inline constexpr std::size_t SCRATCH_ALIGN = 128;

namespace scratch_detail {

inline constexpr std::size_t KEPT_BYTES = std::size_t(4) << 20;

inline unsigned char* allocate(std::size_t bytes) {
    return static_cast<unsigned char*>(::operator new(bytes, std::align_val_t(SCRATCH_ALIGN)));
}
inline void release(unsigned char* p) {
    if (p != nullptr) ::operator delete(p, std::align_val_t(SCRATCH_ALIGN));
}

// The calling thread's reusable block.
struct ThreadBlock {
    unsigned char* memory = nullptr;
    std::size_t bytes = 0;
    bool lent = false;
    ~ThreadBlock() { release(memory); }
};

inline ThreadBlock& thread_block() {
    thread_local ThreadBlock block;
    return block;
}

}  // namespace scratch_detail

enum class ScratchFill : unsigned char { Zeroed, Unset };

template <class T>
class ScratchSet {
public:
    // One buffer per entry of `lengths` (in elements).
    explicit ScratchSet(const std::vector<std::uint64_t>& lengths, ScratchFill fill = ScratchFill::Zeroed)
        : lengths_(lengths), starts_(lengths.size()) {
        std::size_t bytes = 0;
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            starts_[k] = bytes;
            bytes += round_up(lengths[k] * sizeof(T));
        }
        if (bytes == 0) return;
        scratch_detail::ThreadBlock& tb = scratch_detail::thread_block();
        if (!tb.lent && bytes <= scratch_detail::KEPT_BYTES) {
            if (tb.bytes < bytes) {
                scratch_detail::release(tb.memory);
                tb.memory = nullptr;
                tb.bytes = 0;
                tb.memory = scratch_detail::allocate(bytes);
                tb.bytes = bytes;
            }
            tb.lent = true;
            block_ = &tb;
            memory_ = tb.memory;
        } else {
            memory_ = scratch_detail::allocate(bytes);
        }
        if (fill == ScratchFill::Zeroed) std::memset(memory_, 0, bytes);
    }
    ScratchSet(const ScratchSet&) = delete;
    ScratchSet& operator=(const ScratchSet&) = delete;
    ~ScratchSet() {
        if (block_ != nullptr) block_->lent = false;
        else scratch_detail::release(memory_);
    }

    std::span<T> operator[](std::size_t k) const {
        if (lengths_[k] == 0) return {};
        return {reinterpret_cast<T*>(memory_ + starts_[k]), static_cast<std::size_t>(lengths_[k])};
    }

private:
    static std::size_t round_up(std::size_t b) { return (b + SCRATCH_ALIGN - 1) / SCRATCH_ALIGN * SCRATCH_ALIGN; }

    std::vector<std::uint64_t> lengths_;
    std::vector<std::size_t> starts_;
    unsigned char* memory_ = nullptr;
    scratch_detail::ThreadBlock* block_ = nullptr;
};

// Memory of large buffers and new arrays: aligned to 2 MiB and offered to the
// kernel for transparent huge pages, so that first touch costs one page fault
// per 2 MiB instead of one per 4 KiB (faults of a buffer that many workers
// write at once serialise in the kernel). The size is rounded up to whole
// huge pages.
inline constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;

// `bytes` rounded up to whole huge pages: what a huge-page block of them maps.
constexpr std::size_t whole_huge_pages(std::size_t bytes) { return (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE; }

// A zero-filled block of `bytes` for a new array or a large buffer: fresh
// pages from the kernel (zero by definition), aligned to 2 MiB and offered
// for huge pages, first touched by the pool's workers in parallel, one write
// per 4 KiB page (the first write into a huge page faults in the whole of
// it). The page faults
// are then few and spread over the workers instead of landing inside the
// first pass's strided writes. Released with free_zeroed_huge(p, bytes).
inline void* allocate_zeroed_huge(std::size_t bytes) {
    if (bytes > SIZE_MAX / 2) throw std::bad_alloc();
    const std::size_t size = whole_huge_pages(bytes);
    const std::size_t span = size + HUGE_PAGE;
    void* m = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t aligned = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    if (aligned > start) ::munmap(m, aligned - start);
    if (start + span > aligned + size)
        ::munmap(reinterpret_cast<void*>(aligned + size), start + span - (aligned + size));
    auto* p = reinterpret_cast<unsigned char*>(aligned);
    ::madvise(p, size, MADV_HUGEPAGE);  // a hint; failure is harmless
    constexpr std::size_t PAGE = 4096;
    pool::parallel_for_units(size / HUGE_PAGE, [&](std::uint64_t b, std::uint64_t e) {
        for (std::size_t at = b * HUGE_PAGE; at < e * HUGE_PAGE; at += PAGE) static_cast<volatile unsigned char*>(p)[at] = 0;
    });
    return p;
}
inline void free_zeroed_huge(void* p, std::size_t bytes) {
    ::munmap(p, whole_huge_pages(bytes));
}

// Released large blocks (buffers and new arrays) are kept for the next
// calls that need no more: iterative callers run the same transforms again
// and again, and a fresh block each time costs the kernel's page faults and
// the zeroing of its whole size on every call (and an unmapping that stops
// every worker that touched it). Up to KEPT_BLOCKS blocks are kept, together
// at most a quarter of the machine's memory. Blocks are kept resident while
// the resident ones stay within most_resident_bytes() (at most 256 MiB, a
// sixteenth of the memory on small machines); the pages of the others are
// offered back to the kernel (MADV_FREE): under memory pressure it reclaims
// them (they come back as zero pages, faulted in again on use), otherwise
// they stay as they were. (Offering them costs a flush of every core's TLB
// per huge page, signalled to every worker: 0.3-0.4 ms per call on 16
// cores, which was half of an allocating level-3 dwt of 1024x1024 float64
// and a third of one of 128x128x128.) A call that needs a block none of them
// covers unmaps them all.
namespace huge_keep_detail {

// A kept block as one word, so that taking and keeping are single atomic
// operations (no lock, which a fork could leave held): its address (a
// multiple of HUGE_PAGE) plus its size in huge pages, and RESIDENT when its
// pages were not offered back; 0 for none.
inline constexpr std::size_t KEPT_BLOCKS = 4;
inline std::atomic<std::uintptr_t> kept[KEPT_BLOCKS];
inline constexpr std::uintptr_t RESIDENT = HUGE_PAGE >> 1;
inline constexpr std::uintptr_t PAGES_MASK = RESIDENT - 1;

inline void* block_of(std::uintptr_t w) { return reinterpret_cast<void*>(w & ~(HUGE_PAGE - 1)); }
inline std::size_t size_of(std::uintptr_t w) { return (w & PAGES_MASK) * HUGE_PAGE; }
inline std::size_t resident_size_of(std::uintptr_t w) { return (w & RESIDENT) != 0 ? size_of(w) : 0; }

// The machine's memory in bytes (0 when unknown).
inline std::size_t machine_memory() {
    static const std::size_t bytes = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
        return pages > 0 && page > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(page)
                                     : std::size_t(0);
    }();
    return bytes;
}

inline std::size_t most_kept_bytes() { return machine_memory() / 4; }

}  // namespace huge_keep_detail

// The most bytes of kept blocks held resident together.
inline std::size_t most_resident_bytes() {
    return std::min(std::size_t(256) << 20, huge_keep_detail::machine_memory() / 16);
}

// A huge-page block: its memory, its size (whole huge pages) and whether it
// is fresh zero pages.
struct HugeBlock {
    void* data = nullptr;
    std::size_t size = 0;
    bool fresh = false;
};

// A block of at least `bytes`: the smallest kept block that is large enough,
// whose contents are then unspecified, or else fresh zero pages
// (allocate_zeroed_huge), for which every kept block is unmapped first, so
// that kept memory never adds to what a call maps anew. Released with
// give_back_huge(data, size).
inline HugeBlock take_huge(std::size_t bytes) {
    using namespace huge_keep_detail;
    const std::size_t want = whole_huge_pages(bytes);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::size_t best = KEPT_BLOCKS;
        std::uintptr_t best_w = 0;
        for (std::size_t i = 0; i < KEPT_BLOCKS; ++i) {
            const std::uintptr_t w = kept[i].load();
            if (w != 0 && size_of(w) >= want && (best_w == 0 || size_of(w) < size_of(best_w))) {
                best = i;
                best_w = w;
            }
        }
        if (best_w == 0) break;
        if (kept[best].compare_exchange_strong(best_w, 0)) return {block_of(best_w), size_of(best_w), false};
    }
    for (auto& k : kept)
        if (const std::uintptr_t w = k.exchange(0)) free_zeroed_huge(block_of(w), size_of(w));
    return {allocate_zeroed_huge(bytes), want, true};
}

// Keeps the block p of `size` bytes (from take_huge) for later calls: in a
// free place, else in place of a smaller kept block (which is unmapped);
// unmapped itself when all kept blocks are at least as large or it would
// take the kept memory past its bound. Resident while the resident kept
// blocks stay within their bound, else offered back. (Blocks given back at
// once by several threads may pass that bound by all but one of them.)
inline void give_back_huge(void* p, std::size_t size) {
    using namespace huge_keep_detail;
    const std::size_t pages = size / HUGE_PAGE;
    // The place of the smallest kept block (a free place counts as empty).
    std::size_t total = size, resident = size, smallest = 0;
    std::uintptr_t smallest_w = kept[0].load();
    for (std::size_t i = 0; i < KEPT_BLOCKS; ++i) {
        const std::uintptr_t w = i == 0 ? smallest_w : kept[i].load();
        total += size_of(w);
        resident += resident_size_of(w);
        if (size_of(w) < size_of(smallest_w)) {
            smallest = i;
            smallest_w = w;
        }
    }
    if (pages > PAGES_MASK || total - size_of(smallest_w) > most_kept_bytes() || size_of(smallest_w) >= size) {
        free_zeroed_huge(p, size);
        return;
    }
    std::uintptr_t word = reinterpret_cast<std::uintptr_t>(p) | pages;
    if (resident - resident_size_of(smallest_w) <= most_resident_bytes())
        word |= RESIDENT;
    else
        ::madvise(p, size, MADV_FREE);  // a hint; failure only keeps the pages
    if (kept[smallest].compare_exchange_strong(smallest_w, word)) {
        if (smallest_w != 0) free_zeroed_huge(block_of(smallest_w), size_of(smallest_w));
        return;
    }
    free_zeroed_huge(p, size);  // another thread changed the place meanwhile
}

// A block of at least `bytes` whose first `bytes` are zero: take_huge, with
// a kept block cleared by the workers in parallel (fresh pages are zero
// already).
inline HugeBlock take_zeroed_huge(std::size_t bytes) {
    const HugeBlock b = take_huge(bytes);
    if (!b.fresh) {
        auto* c = static_cast<unsigned char*>(b.data);
        pool::parallel_for_units(whole_huge_pages(bytes) / HUGE_PAGE, [&](std::uint64_t first, std::uint64_t last) {
            const std::size_t from = first * HUGE_PAGE, to = std::min(bytes, last * HUGE_PAGE);
            std::memset(c + from, 0, to - from);
        });
    }
    return b;
}

// An uninitialised, 128-byte-aligned heap array of trivially copyable elements
// (std::complex included), for buffers whose every element is written before
// it is read. Buffers of several megabytes take huge-page memory: a kept
// block of an earlier call when one is large enough (take_huge), else fresh
// pages faulted in by the workers up front (zeroed, which costs less than
// the same faults taken one worker at a time inside a strided pass).
template <class T>
class RawBuffer {
public:
    explicit RawBuffer(std::uint64_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = count * sizeof(T);
        if (bytes == 0) return;
        if (bytes >= HUGE_BUFFER) {
            const HugeBlock b = take_huge(bytes);
            data_ = static_cast<T*>(b.data);
            huge_size_ = b.size;
        } else {
            data_ = static_cast<T*>(::operator new(bytes, std::align_val_t(SCRATCH_ALIGN)));
        }
    }
    RawBuffer(const RawBuffer&) = delete;
    RawBuffer& operator=(const RawBuffer&) = delete;
    ~RawBuffer() {
        if (data_ == nullptr) return;
        if (huge_size_ > 0) give_back_huge(data_, huge_size_);
        else ::operator delete(data_, std::align_val_t(SCRATCH_ALIGN));
    }
    T* get() const { return data_; }

private:
    static constexpr std::size_t HUGE_BUFFER = std::size_t(8) << 20;

    T* data_ = nullptr;
    std::size_t huge_size_ = 0;  // the block's size when it is a huge one
};

}  // namespace vorl
