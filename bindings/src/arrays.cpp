// Arrays (see arrays.hpp).
#include "arrays.hpp"

#include "interpreter.hpp"
#include "scratch.hpp"

#include <algorithm>
#include <mutex>
#include <numeric>

namespace vorl::py {

// ---------------------------------------------------------------------------
// The borrow registry: byte ranges held by running calls.

namespace {

struct BorrowEntry {
    std::uint64_t id;
    std::uintptr_t lo, hi;  // [lo, hi)
    bool writable;
};

class Registry {
public:
    // 0 when refused (the range overlaps a conflicting borrow).
    std::uint64_t acquire(std::uintptr_t lo, std::uintptr_t hi, bool writable) {
        std::lock_guard<std::mutex> lock(m_);
        for (const BorrowEntry& e : entries_) {
            const bool overlap = lo < e.hi && e.lo < hi;
            if (overlap && (writable || e.writable)) return 0;
        }
        const std::uint64_t id = next_++;
        entries_.push_back({id, lo, hi, writable});
        return id;
    }
    void release(std::uint64_t id) noexcept {
        std::lock_guard<std::mutex> lock(m_);
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            if (entries_[k].id == id) {
                entries_[k] = entries_.back();
                entries_.pop_back();
                return;
            }
        }
    }

private:
    std::mutex m_;
    std::vector<BorrowEntry> entries_;
    std::uint64_t next_ = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void BorrowToken::release() noexcept {
    if (id_ != 0) registry().release(std::exchange(id_, 0));
}

std::vector<std::uint64_t> ArrayBorrow::shape() const {
    std::vector<std::uint64_t> s(static_cast<std::size_t>(ndim()));
    for (std::size_t k = 0; k < s.size(); ++k) s[k] = static_cast<std::uint64_t>(PyArray_DIM(array(), int(k)));
    return s;
}

ArrayBorrow ArrayBorrow::acquire(Ref arr, Elem elem, bool writable, const char* file, int line) {
    PyArrayObject* a = reinterpret_cast<PyArrayObject*>(arr.get());
    if (writable && !PyArray_ISWRITEABLE(a))
        abort_call("array borrow refused: the array is not writeable", file, line);
    ArrayBorrow b;
    b.elem_ = elem;
    b.writable_ = writable;
    if (PyArray_SIZE(a) > 0) {
        std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(PyArray_DATA(a));
        std::uintptr_t hi = lo + static_cast<std::uintptr_t>(PyArray_ITEMSIZE(a));
        for (int k = 0; k < PyArray_NDIM(a); ++k) {
            const npy_intp reach = (PyArray_DIM(a, k) - 1) * PyArray_STRIDE(a, k);
            if (reach < 0) lo -= static_cast<std::uintptr_t>(-reach);
            else hi += static_cast<std::uintptr_t>(reach);
        }
        const std::uint64_t id = registry().acquire(lo, hi, writable);
        if (id == 0) abort_call("array borrow refused: the array is already borrowed", file, line);
        b.token_ = BorrowToken(id);
    }
    b.obj_ = std::move(arr);
    return b;
}

bool array_of_type(PyObject* obj, int typenum) {
    if (!PyArray_Check(obj)) return false;
    PyArray_Descr* d = PyArray_DescrFromType(typenum);
    if (!d) {
        PyErr_Clear();
        return false;
    }
    const bool eq = PyArray_EquivTypes(PyArray_DESCR(reinterpret_cast<PyArrayObject*>(obj)), d);
    Py_DECREF(d);
    return eq;
}

std::string format_shape(std::span<const std::uint64_t> shape) {
    std::string s = "[";
    for (std::size_t k = 0; k < shape.size(); ++k) {
        if (k) s += ", ";
        s += std::to_string(shape[k]);
    }
    return s + "]";
}

bool is_element_aligned(PyArrayObject* arr, std::size_t item_size, std::size_t alignment) {
    if (reinterpret_cast<std::uintptr_t>(PyArray_DATA(arr)) % alignment != 0) return false;
    for (int k = 0; k < PyArray_NDIM(arr); ++k)
        if (PyArray_DIM(arr, k) > 1 && PyArray_STRIDE(arr, k) % static_cast<npy_intp>(item_size) != 0) return false;
    return true;
}

// True when two distinct indices of the array address the same element, or
// when that cannot be settled within a bounded search. With the strides s_k
// (in elements, made positive) and lengths n_k of the axes longer than one,
// the elements overlap when some nonzero integer vector x with |x_k| < n_k
// has sum s_k x_k = 0.
static bool has_overlapping_elements(PyArrayObject* arr, npy_intp item) {
    struct Dim {
        npy_intp stride, n;
    };
    if (PyArray_SIZE(arr) == 0) return false;
    std::vector<Dim> dims;
    for (int k = 0; k < PyArray_NDIM(arr); ++k) {
        const npy_intp n = PyArray_DIM(arr, k);
        if (n == 1) continue;
        const npy_intp s = PyArray_STRIDE(arr, k);
        if (s == 0) return true;
        dims.push_back({(s < 0 ? -s : s) / item, n});
    }
    std::sort(dims.begin(), dims.end(), [](const Dim& a, const Dim& b) { return a.stride < b.stride; });
    // Nested layout (the common case): each stride clears the extent of the
    // smaller ones, so no two indices meet.
    npy_intp span = 1;
    bool nested = true;
    for (const Dim& d : dims) {
        if (d.stride < span) {
            nested = false;
            break;
        }
        span += d.stride * (d.n - 1);
    }
    if (nested) return false;
    // Interleaved layout: search for such an x, largest stride first. After
    // choosing x for the axes before k, the partial sum r must stay within the
    // extent reach[k] of the axes after k, and be a multiple of the gcd of
    // their strides; the first nonzero entry is taken positive (x and -x are
    // both solutions). The search gives up after a fixed amount of work.
    std::reverse(dims.begin(), dims.end());
    const std::size_t m = dims.size();
    std::vector<npy_intp> reach(m + 1, 0), divisor(m + 1, 0);
    for (std::size_t k = m; k-- > 0;) {
        reach[k] = reach[k + 1] + (k + 1 < m ? dims[k + 1].stride * (dims[k + 1].n - 1) : 0);
        divisor[k] = std::gcd(divisor[k + 1], dims[k].stride);
    }
    std::uint64_t work = 0;
    constexpr std::uint64_t MAX_WORK = std::uint64_t(1) << 18;
    bool gave_up = false;
    auto search = [&](auto& self, std::size_t k, npy_intp r, bool nonzero) -> bool {
        if (k == m) return nonzero && r == 0;
        const npy_intp s = dims[k].stride;
        // |r + s x| <= reach[k], |x| < n, x >= 0 while all before were 0
        npy_intp lo = -reach[k] - r, hi = reach[k] - r;
        lo = lo >= 0 ? (lo + s - 1) / s : -((-lo) / s);
        hi = hi >= 0 ? hi / s : -((-hi + s - 1) / s);
        lo = std::max(lo, nonzero ? 1 - dims[k].n : npy_intp{0});
        hi = std::min(hi, dims[k].n - 1);
        for (npy_intp x = lo; x <= hi; ++x) {
            if (++work > MAX_WORK) {
                gave_up = true;
                return true;
            }
            const npy_intp next = r + s * x;
            if (divisor[k + 1] != 0 && next % divisor[k + 1] != 0) continue;
            if (self(self, k + 1, next, nonzero || x != 0)) return true;
        }
        return false;
    };
    const bool found = search(search, 0, 0, false);
    return found || gave_up;
}

void check_output_layout(const ArrayBorrow& out) {
    PyArrayObject* a = out.array();
    if (PyArray_SIZE(a) == 0) return;  // no element to write
    const std::size_t item = static_cast<std::size_t>(PyArray_ITEMSIZE(a));
    const bool complex = out.elem() == Elem::Complex32 || out.elem() == Elem::Complex64;
    if (!is_element_aligned(a, item, complex ? item / 2 : item))
        throw_error(PyExc_ValueError,
                    "output array must be aligned and its strides must be multiples of its item size");
    if (has_overlapping_elements(a, static_cast<npy_intp>(item)))
        throw_error(PyExc_ValueError, "output array must not have overlapping elements");
}

namespace {
// New arrays of at least this many bytes take huge-page memory.
constexpr std::size_t HUGE_ARRAY_BYTES = std::size_t(4) << 20;
}  // namespace

ArrayBorrow new_output_array(Elem elem, std::span<const std::uint64_t> shape, bool overwritten) {
    std::vector<npy_intp> dims(shape.size());
    for (std::size_t k = 0; k < shape.size(); ++k) dims[k] = static_cast<npy_intp>(shape[k]);
    const int typenum = elem_row(elem).npy;
    // The byte size, or 0 when it does not fit (NumPy then reports the error).
    std::size_t bytes = elem_row(elem).bytes;
    for (auto s : shape)
        if (__builtin_mul_overflow(bytes, static_cast<std::size_t>(s), &bytes)) bytes = 0;
    if (bytes < HUGE_ARRAY_BYTES) {
        // An array the transform overwrites whole is left uncleared: clearing
        // it first cost a serial pass over its memory.
        Ref arr = checked(overwritten ? PyArray_EMPTY(static_cast<int>(dims.size()), dims.data(), typenum, 0)
                                      : PyArray_ZEROS(static_cast<int>(dims.size()), dims.data(), typenum, 0));
        return ArrayBorrow::acquire(std::move(arr), elem, true, __FILE__, __LINE__);
    }
    // A large array: a huge-page block (one kept from an earlier array or
    // buffer, cleared in parallel unless the caller overwrites it whole, or
    // fresh zero pages first touched in parallel), owned by a capsule that
    // becomes the array's base and gives the block back when the array goes.
    HugeBlock block;
    run_detached([&] { block = overwritten ? take_huge(bytes) : take_zeroed_huge(bytes); });
    void* const data = block.data;
    const std::size_t size = block.size;
    // The capsule's context holds the block's size.
    PyObject* capsule = PyCapsule_New(data, nullptr, [](PyObject* c) {
        give_back_huge(PyCapsule_GetPointer(c, nullptr), reinterpret_cast<std::uintptr_t>(PyCapsule_GetContext(c)));
    });
    if (capsule == nullptr) {
        give_back_huge(data, size);
        throw_py();
    }
    Ref owner = Ref::steal(capsule);
    PyCapsule_SetContext(capsule, reinterpret_cast<void*>(static_cast<std::uintptr_t>(size)));
    Ref arr = checked(PyArray_New(&PyArray_Type, static_cast<int>(dims.size()), dims.data(), typenum, nullptr, data,
                                  0, NPY_ARRAY_CARRAY, nullptr));
    if (PyArray_SetBaseObject(reinterpret_cast<PyArrayObject*>(arr.get()), owner.release()) != 0) throw_py();
    return ArrayBorrow::acquire(std::move(arr), elem, true, __FILE__, __LINE__);
}

Ref aligned_copy(PyArrayObject* arr) { return checked(PyArray_NewCopy(arr, NPY_CORDER)); }

}  // namespace vorl::py
