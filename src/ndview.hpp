// A strided N-dimensional view of array memory: shape in elements, strides in
// elements (signed), the data pointer at the view's first element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorl {

template <class T>
struct ArrayView {
    T* data = nullptr;
    std::vector<std::uint64_t> shape;
    std::vector<std::int64_t> strides;

    std::size_t ndim() const { return shape.size(); }
    std::uint64_t size() const {
        std::uint64_t p = 1;
        for (auto s : shape) p *= s;
        return p;
    }
    ArrayView<const T> as_const() const { return {data, shape, strides}; }
};

// The box of `v` with corner `start` and extents `extent` (inside `v`).
template <class T>
ArrayView<T> sub_view(const ArrayView<T>& v, const std::vector<std::uint64_t>& start,
                      std::vector<std::uint64_t> extent) {
    T* data = v.data;
    for (std::size_t d = 0; d < start.size(); ++d) data += static_cast<std::int64_t>(start[d]) * v.strides[d];
    return {data, std::move(extent), v.strides};
}

// A C-order view over `data` of the given shape, whose rows along the last
// axis start `pitch` elements apart (at least the last extent; 0: exactly
// that, no gaps).
template <class T>
ArrayView<T> c_order_view(T* data, std::vector<std::uint64_t> shape, std::uint64_t pitch = 0) {
    std::vector<std::int64_t> strides(shape.size());
    std::int64_t s = 1;
    for (std::size_t k = shape.size(); k-- > 0;) {
        strides[k] = s;
        s *= static_cast<std::int64_t>(k + 1 == shape.size() && pitch != 0 ? pitch : shape[k]);
    }
    return {data, std::move(shape), std::move(strides)};
}

// One lane of a position-major block of lanes (sample i of lane k at
// p[i * lanes + k]), from its first sample p: its sample i is p[i * lanes].
template <class T>
struct LaneOfBlock {
    T* p;
    std::ptrdiff_t lanes;
    T& operator[](std::int64_t i) const { return p[i * lanes]; }
};

}  // namespace vorl
