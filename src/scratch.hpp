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
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include <sys/mman.h>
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

// A zero-filled block of `bytes` for a new array or a large buffer: fresh
// pages from the kernel (zero by definition), aligned to 2 MiB and offered
// for huge pages, first touched by the pool's workers in parallel, one write
// per 4 KiB page (the first write into a huge page faults in the whole of
// it). The page faults
// are then few and spread over the workers instead of landing inside the
// first pass's strided writes. Released with free_zeroed_huge(p, bytes).
inline void* allocate_zeroed_huge(std::size_t bytes) {
    if (bytes > SIZE_MAX / 2) throw std::bad_alloc();
    const std::size_t size = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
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
    ::munmap(p, (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE);
}

// An uninitialised, 128-byte-aligned heap array of trivially copyable elements
// (std::complex included), for buffers whose every element is written before
// it is read. Buffers of several megabytes take huge-page memory whose pages
// are faulted in by the workers up front (zeroed, which costs less than the
// same faults taken one worker at a time inside a strided pass).
template <class T>
class RawBuffer {
public:
    explicit RawBuffer(std::uint64_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = count * sizeof(T);
        if (bytes == 0) return;
        bytes_ = bytes;
        data_ = static_cast<T*>(huge() ? allocate_zeroed_huge(bytes)
                                       : ::operator new(bytes, std::align_val_t(SCRATCH_ALIGN)));
    }
    RawBuffer(const RawBuffer&) = delete;
    RawBuffer& operator=(const RawBuffer&) = delete;
    ~RawBuffer() {
        if (data_ == nullptr) return;
        if (huge()) free_zeroed_huge(data_, bytes_);
        else ::operator delete(data_, std::align_val_t(SCRATCH_ALIGN));
    }
    T* get() const { return data_; }

private:
    static constexpr std::size_t HUGE_BUFFER = std::size_t(8) << 20;
    bool huge() const { return bytes_ >= HUGE_BUFFER; }

    T* data_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace vorl
