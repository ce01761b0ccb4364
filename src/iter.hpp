// Lanes of an N-dimensional block: the one-dimensional runs along one axis,
// numbered row-major over the block's shape without that axis. A pass
// describes its block's lanes once (`ArrayInfo`) and enumerates them from any
// lane number with an odometer that keeps the lane offset incrementally.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

#include "error.hpp"
#include "ndview.hpp"

namespace vorl {

// Bytes of samples across the lanes of a whole chunk of adjacent lanes along
// a strided axis, as the passes cut them: four cache lines, as the memory
// streams runs of a row that long nearly as fast as sequential reads. The one
// chunk size: every other lane count and byte width of a chunk is reckoned
// from it, so that they cannot drift apart.
inline constexpr std::size_t CHUNK_BYTES = 256;

// Lanes of T in a pass's chunk: every row a chunk moves is whole cache lines
// of an aligned array.
template <class T>
inline constexpr std::size_t CHUNK_LANES = CHUNK_BYTES / sizeof(T);

// Lanes per chunk of the loops that cut no chunks of their own (the array
// copy and fill): as many elements as fill one 32-byte vector, an eighth of
// a pass's chunk.
template <class T>
inline constexpr std::size_t CHUNK = CHUNK_BYTES / 8 / sizeof(T);

static_assert(CHUNK_LANES<float> == 64 && CHUNK_LANES<double> == 32 && CHUNK_LANES<std::complex<float>> == 32 &&
                  CHUNK_LANES<std::complex<double>> == 16,
              "a pass's chunk holds 256 bytes of lanes");
static_assert(CHUNK<float> == 8 && CHUNK<double> == 4 && CHUNK<std::complex<float>> == 4 &&
                  CHUNK<std::complex<double>> == 2,
              "the lane iterators' chunk holds 32 bytes of lanes");

// |stride|, exact for every stride.
inline std::uint64_t stride_magnitude(std::int64_t s) {
    return s < 0 ? -static_cast<std::uint64_t>(s) : static_cast<std::uint64_t>(s);
}

struct ArrayInfo {
    std::vector<std::uint64_t> lane_shape;
    std::vector<std::int64_t> lane_strides;
    std::uint64_t lane_len = 0;
    std::int64_t lane_stride = 0;

    static ArrayInfo make(const std::vector<std::uint64_t>& shape, const std::vector<std::int64_t>& strides,
                          std::uint64_t axis) {
        if (axis >= shape.size()) VORL_ABORT("Specified axis exceeds shape dimensions");
        VORL_ASSERT_EQ(shape.size(), strides.size(), "Shape and stride should have the same length.");
        ArrayInfo info;
        info.lane_shape = shape;
        info.lane_strides = strides;
        info.lane_len = shape[axis];
        info.lane_stride = strides[axis];
        info.lane_shape.erase(info.lane_shape.begin() + static_cast<std::ptrdiff_t>(axis));
        info.lane_strides.erase(info.lane_strides.begin() + static_cast<std::ptrdiff_t>(axis));
        return info;
    }

    std::uint64_t lanes() const {
        std::uint64_t p = 1;
        for (auto s : lane_shape) p *= s;
        return p;
    }
};

// Row-major multi-index of a flat index; the end position (index == product)
// maps to [shape[0]-1, ..., shape[k-2]-1, shape[k-1]].
inline std::vector<std::uint64_t> unravel(std::uint64_t index, const std::vector<std::uint64_t>& shape) {
    std::uint64_t p = 1;
    for (auto s : shape) p *= s;
    if (index > p) VORL_ABORT("Flat index is beyond the end of the array.");
    std::vector<std::uint64_t> m(shape.size(), 0);
    if (shape.empty()) return m;
    if (index == p) {
        for (std::size_t d = 0; d + 1 < shape.size(); ++d) m[d] = shape[d] - 1;
        m.back() = shape.back();
        return m;
    }
    for (std::size_t d = shape.size(); d-- > 0;) {
        m[d] = index % shape[d];
        index /= shape[d];
    }
    return m;
}

// The lanes of `block` (a leading corner of `array`) along `axis`: the view's
// data pointer and the lane description. Refuses empty and 0-d arrays.
template <class T>
std::pair<T*, ArrayInfo> lane_parts_from_ndarray(const ArrayView<T>& array, const std::vector<std::uint64_t>& block,
                                                 std::uint64_t axis) {
    const std::uint64_t count = array.size();
    VORL_ASSERT_NE(count, std::uint64_t{0}, "Cannot create a lane iterator from an empty ndarray.");
    if (axis >= array.ndim())
        VORL_ABORT("axis: {} is out of bounds for dimension size of {}", axis, array.ndim());
    VORL_ASSERT_EQ(block.size(), array.ndim(), "shape.len(), {}, is not equal to arr.ndim(), {}", block.size(),
                   array.ndim());
    for (std::size_t d = 0; d < block.size(); ++d)
        if (block[d] > array.shape[d])
            VORL_ABORT("requested shape, {} must all be <= arr.shape(), {}.", block, array.shape);
    return {array.data, ArrayInfo::make(block, array.strides, axis)};
}

// Sequential walk over lanes [first, end) of an ArrayInfo, yielding each
// lane's element offset from the data pointer.
class LaneCursor {
public:
    LaneCursor(const ArrayInfo& info, std::uint64_t first, std::uint64_t end)
        : info_(&info), index_(unravel(first, info.lane_shape)), remaining_(end - first) {
        for (std::size_t d = 0; d < index_.size(); ++d)
            offset_ += static_cast<std::int64_t>(index_[d]) * info.lane_strides[d];
    }

    std::uint64_t remaining() const { return remaining_; }

    // Offset of the current lane; advances to the next one.
    std::int64_t next() {
        const std::int64_t o = offset_;
        step();
        --remaining_;
        return o;
    }

    template <std::size_t N>
    std::array<std::int64_t, N> next_chunk() {
        std::array<std::int64_t, N> o;
        for (std::size_t k = 0; k < N; ++k) o[k] = next();
        return o;
    }

private:
    void step() {
        const auto& shape = info_->lane_shape;
        const auto& strides = info_->lane_strides;
        for (std::size_t d = index_.size(); d-- > 0;) {
            if (++index_[d] < shape[d]) {
                offset_ += strides[d];
                return;
            }
            index_[d] = 0;
            offset_ -= strides[d] * static_cast<std::int64_t>(shape[d] - 1);
        }
    }

    const ArrayInfo* info_;
    std::vector<std::uint64_t> index_;
    std::int64_t offset_ = 0;
    std::uint64_t remaining_;
};

// One lane: its first element, length and stride (in elements). `stream`:
// the pass writing it writes too much to stay in the cache, so a contiguous
// lane is written with streaming stores where it fills whole cache lines
// (the same bits; the pass fences them before it ends).
template <class T>
struct Lane {
    T* ptr;
    std::uint64_t len;
    std::int64_t stride;
    bool stream = false;

    T& operator[](std::uint64_t i) const { return ptr[static_cast<std::int64_t>(i) * stride]; }
};

// Up to N lanes of equal length and stride, given by their start offsets:
// the first `width` entries of `offsets` are the chunk's lanes.
template <class T, std::size_t N>
struct LaneChunk {
    T* base;
    std::array<std::int64_t, N> offsets;
    std::uint64_t len;
    std::int64_t stride;
    std::size_t width = N;
    bool stream = false;  // as for Lane, and for the chunk's rows: set on the destination of a large pass

    // Whether lane k starts k * step elements after the first, for every k:
    // adjacent lanes (step 1), or contiguous lanes one after another (step
    // len).
    bool spaced(std::int64_t step) const {
        for (std::size_t k = 1; k < width; ++k)
            if (offsets[k] != offsets[0] + static_cast<std::int64_t>(k) * step) return false;
        return true;
    }
    bool adjacent() const { return spaced(1); }
    Lane<T> lane(std::size_t k) const { return {base + offsets[k], len, stride, stream}; }
};

}  // namespace vorl
