// Arrays: the element types, the borrow registry and the arrays a call
// holds, layout checks, new output arrays and views of an array's data.
#pragma once

#include "numpy.hpp"

#include <array>
#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "errors.hpp"
#include "ndview.hpp"

namespace vorl::py {

// ---------------------------------------------------------------------------
// Arrays and the borrow registry

// Element types; the names follow the width of one part (Complex32 is
// NumPy's complex64).
enum class Elem : std::uint8_t { Float32, Float64, Complex32, Complex64 };

// The element types, one row per Elem in its order: the C++ type (in
// ElemTypes), the variant name of the argument errors, NumPy's type number
// and the item size in bytes.
using ElemTypes = std::tuple<float, double, std::complex<float>, std::complex<double>>;
struct ElemRow {
    Elem elem;
    const char* name;
    int npy;
    std::size_t bytes;
};
inline constexpr std::array<ElemRow, 4> ELEM_TABLE = {{
    {Elem::Float32, "Float32", NPY_FLOAT32, 4},
    {Elem::Float64, "Float64", NPY_FLOAT64, 8},
    {Elem::Complex32, "Complex32", NPY_COMPLEX64, 8},
    {Elem::Complex64, "Complex64", NPY_COMPLEX128, 16},
}};
static_assert(std::tuple_size_v<ElemTypes> == ELEM_TABLE.size());
static_assert(ELEM_TABLE[0].bytes == sizeof(float) && ELEM_TABLE[1].bytes == sizeof(double) &&
              ELEM_TABLE[2].bytes == sizeof(std::complex<float>) && ELEM_TABLE[3].bytes == sizeof(std::complex<double>));

// The row of an element type.
constexpr const ElemRow& elem_row(Elem e) { return ELEM_TABLE[static_cast<std::size_t>(e)]; }

namespace detail {
template <class T, std::size_t K = 0>
constexpr Elem elem_index() {
    static_assert(K < std::tuple_size_v<ElemTypes>, "not an element type");
    if constexpr (std::is_same_v<T, std::tuple_element_t<K, ElemTypes>>) return ELEM_TABLE[K].elem;
    else return elem_index<T, K + 1>();
}
}  // namespace detail

// The Elem of the C++ type T.
template <class T>
struct elem_of {
    static constexpr Elem value = detail::elem_index<T>();
};

// Calls f.template operator()<T>() for the element type.
template <class F, std::size_t K = 0>
decltype(auto) dispatch_elem(Elem e, F&& f) {
    if constexpr (K + 1 < ELEM_TABLE.size()) {
        if (e != ELEM_TABLE[K].elem) return dispatch_elem<F, K + 1>(e, std::forward<F>(f));
    }
    return f.template operator()<std::tuple_element_t<K, ElemTypes>>();
}

// One registered byte range of a running call. Release is idempotent.
class BorrowToken {
public:
    BorrowToken() = default;
    explicit BorrowToken(std::uint64_t id) : id_(id) {}
    BorrowToken(const BorrowToken&) = delete;
    BorrowToken& operator=(const BorrowToken&) = delete;
    BorrowToken(BorrowToken&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
    BorrowToken& operator=(BorrowToken&& o) noexcept {
        if (this != &o) {
            release();
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    ~BorrowToken() { release(); }
    void release() noexcept;

private:
    std::uint64_t id_ = 0;  // 0: nothing registered
};

// A NumPy array of one of the four element types held by this call, with its
// read-only or writable borrow. Moving keeps the borrow; destruction releases
// the borrow, then the reference (the thread must be attached).
class ArrayBorrow {
public:
    ArrayBorrow() = default;
    ArrayBorrow(ArrayBorrow&&) noexcept = default;
    ArrayBorrow& operator=(ArrayBorrow&&) noexcept = default;
    ~ArrayBorrow() { token_.release(); }

    // Borrows `arr` (a NumPy array of element type `elem`); a refused borrow
    // aborts the call (AbortError).
    static ArrayBorrow acquire(Ref arr, Elem elem, bool writable, const char* file, int line);

    PyArrayObject* array() const { return reinterpret_cast<PyArrayObject*>(obj_.get()); }
    PyObject* object() const { return obj_.get(); }
    Elem elem() const { return elem_; }
    bool writable() const { return writable_; }
    int ndim() const { return PyArray_NDIM(array()); }
    std::vector<std::uint64_t> shape() const;
    bool empty() const { return PyArray_SIZE(array()) == 0; }
    // A new reference to the array.
    Ref new_ref() const { return Ref::borrow(obj_.get()); }

private:
    Ref obj_;
    BorrowToken token_;
    Elem elem_ = Elem::Float64;
    bool writable_ = false;
};

// "[4, 6]"
std::string format_shape(std::span<const std::uint64_t> shape);

// Refuses an output array whose data is not aligned for its element type or
// whose byte strides are not multiples of its item size, and one whose
// elements overlap one another (ValueError).
void check_output_layout(const ArrayBorrow& out);

// True when the array's data pointer is aligned for T and each byte stride
// (of an axis longer than one) is a multiple of sizeof(T).
bool is_element_aligned(PyArrayObject* arr, std::size_t item_size, std::size_t alignment);

// A new zero-filled C-order array of the element type (NumPy's error passes
// unchanged), borrowed for writing. With `overwritten` (the caller writes
// every element before anyone reads one) a large array's contents may be
// left unspecified instead.
ArrayBorrow new_output_array(Elem elem, std::span<const std::uint64_t> shape, bool overwritten = false);

// An aligned C-order copy of `arr` (a new reference).
Ref aligned_copy(PyArrayObject* arr);

// The view of an array whose layout is element-aligned.
template <class T>
ArrayView<T> view_of(PyArrayObject* arr) {
    ArrayView<T> v;
    v.data = reinterpret_cast<T*>(PyArray_DATA(arr));
    const int nd = PyArray_NDIM(arr);
    v.shape.resize(nd);
    v.strides.resize(nd);
    for (int k = 0; k < nd; ++k) {
        v.shape[k] = static_cast<std::uint64_t>(PyArray_DIM(arr, k));
        const npy_intp s = PyArray_STRIDE(arr, k);
        v.strides[k] = (s % static_cast<npy_intp>(sizeof(T)) == 0) ? s / static_cast<npy_intp>(sizeof(T)) : 0;
    }
    return v;
}

// True when `obj` is a NumPy array of NumPy type number `typenum`.
bool array_of_type(PyObject* obj, int typenum);

}  // namespace vorl::py
