// Per-task scratch: zero-filled buffers whose first elements lie on 128-byte
// boundaries, all carved from one allocation.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include <sys/mman.h>
#include <span>
#include <vector>

namespace vorl {

inline constexpr std::size_t SCRATCH_ALIGN = 128;

template <class T>
class ScratchSet {
public:
    // One buffer per entry of `lengths` (in elements).
    explicit ScratchSet(const std::vector<std::uint64_t>& lengths) : lengths_(lengths), starts_(lengths.size()) {
        std::size_t bytes = 0;
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            starts_[k] = bytes;
            bytes += round_up(lengths[k] * sizeof(T));
        }
        bytes_ = bytes;
        if (bytes_ != 0) {
            memory_ = static_cast<unsigned char*>(::operator new(bytes_, std::align_val_t(SCRATCH_ALIGN)));
            std::memset(memory_, 0, bytes_);
        }
    }
    ScratchSet(const ScratchSet&) = delete;
    ScratchSet& operator=(const ScratchSet&) = delete;
    ~ScratchSet() {
        if (memory_ != nullptr) ::operator delete(memory_, std::align_val_t(SCRATCH_ALIGN));
    }

    std::size_t count() const { return lengths_.size(); }
    std::span<T> operator[](std::size_t k) const {
        if (lengths_[k] == 0) return {};
        return {reinterpret_cast<T*>(memory_ + starts_[k]), static_cast<std::size_t>(lengths_[k])};
    }

private:
    static std::size_t round_up(std::size_t b) { return (b + SCRATCH_ALIGN - 1) / SCRATCH_ALIGN * SCRATCH_ALIGN; }

    std::vector<std::uint64_t> lengths_;
    std::vector<std::size_t> starts_;
    std::size_t bytes_ = 0;
    unsigned char* memory_ = nullptr;
};

// `count` buffers of length a followed by `count` buffers of length b.
template <class T>
ScratchSet<T> make_band_scratch(std::size_t count, std::uint64_t a, std::uint64_t b) {
    std::vector<std::uint64_t> lengths(2 * count);
    for (std::size_t k = 0; k < count; ++k) {
        lengths[k] = a;
        lengths[count + k] = b;
    }
    return ScratchSet<T>(lengths);
}

// An uninitialised, 128-byte-aligned heap array of trivially copyable elements
// (std::complex included), for buffers whose every element is written before
// it is read.
// Buffers of several megabytes are aligned to 2 MiB and offered to the kernel
// for transparent huge pages: a fresh buffer then costs one page fault per
// 2 MiB instead of one per 4 KiB, which matters because the faults of a buffer
// written by many workers at once serialise in the kernel.
template <class T>
class RawBuffer {
public:
    explicit RawBuffer(std::uint64_t count) {
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        bytes_ = count * sizeof(T);
        if (bytes_ == 0) return;
        align_ = bytes_ >= HUGE_BUFFER ? HUGE_PAGE : SCRATCH_ALIGN;
        data_ = static_cast<T*>(::operator new(bytes_, std::align_val_t(align_)));
        if (align_ == HUGE_PAGE) ::madvise(data_, bytes_, MADV_HUGEPAGE);  // a hint; failure is harmless
    }
    RawBuffer(const RawBuffer&) = delete;
    RawBuffer& operator=(const RawBuffer&) = delete;
    ~RawBuffer() {
        if (data_ != nullptr) ::operator delete(data_, std::align_val_t(align_));
    }
    T* get() const { return data_; }

private:
    static constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
    static constexpr std::size_t HUGE_BUFFER = std::size_t(8) << 20;
    T* data_ = nullptr;
    std::size_t bytes_ = 0;
    std::size_t align_ = SCRATCH_ALIGN;
};

}  // namespace vorl
