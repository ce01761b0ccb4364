// The arguments of the module's functions (see arguments.hpp).
#include "arguments.hpp"

#include <algorithm>
#include <string>

namespace vorl::py {

// ---------------------------------------------------------------------------
// Binder

static std::string quoted_list(const std::vector<const char*>& names) {
    // One name gives 'x', two give 'x' and 'n', three give 'x', 'n', and 'bc', with a comma before
    // the last "and" only from three names on.
    std::string s;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0) {
            if (names.size() == 2) s += " and ";
            else if (k + 1 == names.size()) s += ", and ";
            else s += ", ";
        }
        s += "'";
        s += names[k];
        s += "'";
    }
    return s;
}

// Fills the slots from the positional arguments, then from the keywords, and last looks for
// required slots still empty. Nothing is converted here, and the slots hold borrowed pointers that
// are good only while the caller's arguments live.
BoundArgs bind_args(const FnSpec& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    BoundArgs bound;
    // The slot array has a fixed size, so this bound keeps each index used below inside it.
    VORL_CHECK(sig.count() <= MAX_PARAMS, "{}() has {} parameters, more than the {} the binder holds", sig.name,
               sig.count(), MAX_PARAMS);
    const std::size_t npos = sig.positional.size();
    // Keyword-only parameters are not counted in npos, so passing one by position ends here too.
    if (static_cast<std::size_t>(nargs) > npos) {
        PyErr_Format(PyExc_TypeError, "%s() takes %zu positional arguments but %zd %s given", sig.name, npos, nargs,
                     nargs == 1 ? "was" : "were");
        throw_py();
    }
    for (Py_ssize_t k = 0; k < nargs; ++k) bound.slot[k] = args[k];
    const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t i = 0; i < nkw; ++i) {
        PyObject* key = PyTuple_GET_ITEM(kwnames, i);
        // The parameter count serves as "not found", being one past the last valid index. Both
        // searches stop as soon as `index` differs from it.
        std::size_t index = sig.count();
        for (std::size_t j = 0; j < sig.kwonly.size() && index == sig.count(); ++j)
            if (PyUnicode_CompareWithASCIIString(key, sig.kwonly[j].name) == 0) index = npos + j;
        for (std::size_t j = 0; j < npos && index == sig.count(); ++j)
            if (PyUnicode_CompareWithASCIIString(key, sig.positional[j].name) == 0) index = j;
        if (index == sig.count()) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", sig.name, key);
            throw_py();
        }
        // The slot is already filled when a positional argument is named again: with two
        // positional arguments given, a keyword naming either of the first two parameters fails
        // here.
        if (bound.slot[index]) {
            const char* pname = sig[index].name;
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", sig.name, pname);
            throw_py();
        }
        // The fast-call convention puts keyword values right after the positional ones: with nargs
        // = 2, the second keyword's value is args[3].
        bound.slot[index] = args[nargs + i];
    }
    // Only the positional parameters are required. An empty keyword-only slot stays NULL, and
    // parse_args then keeps the field's default. Names are gathered first so that one error lists
    // them all.
    std::vector<const char*> missing;
    for (std::size_t j = 0; j < npos; ++j)
        if (!bound.slot[j]) missing.push_back(sig.positional[j].name);
    if (!missing.empty()) {
        const std::string msg = std::string(sig.name) + "() missing " + std::to_string(missing.size()) +
                                " required positional " + (missing.size() == 1 ? "argument" : "arguments") + ": " +
                                quoted_list(missing);
        throw_error(PyExc_TypeError, msg);
    }
    return bound;
}

// convert_arg rethrows after this call, so a Python error has to be set on return. Where building
// the new error fails, the early returns leave the error of that failure in place.
void prefix_argument_error(const char* name) {
    Ref exc = take_error();
    if (!exc) return;
    // Compares the type itself, so a subclass of TypeError is put back unchanged, like any other
    // error.
    if (Py_TYPE(exc.get()) != reinterpret_cast<PyTypeObject*>(PyExc_TypeError)) {
        restore_error(std::move(exc));
        return;
    }
    const std::string text = "argument '" + std::string(name) + "': " + str_of(exc.get());
    Ref msg = Ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
    if (!msg) return;
    Ref replaced = Ref::steal(PyObject_CallOneArg(PyExc_TypeError, msg.get()));
    if (!replaced) return;
    // PyException_GetCause returns a new reference and PyException_SetCause steals it, so `cause`
    // needs no release here.
    if (PyObject* cause = PyException_GetCause(exc.get())) PyException_SetCause(replaced.get(), cause);
    restore_error(std::move(replaced));
}

// ---------------------------------------------------------------------------
// Scalars and lists

std::int64_t to_i64(PyObject* obj) {
    const long v = PyLong_AsLong(obj);
    // -1 is both a valid value and the error mark, so only a pending error tells them apart. An
    // integer too large for `long` arrives here as an OverflowError.
    if (v == -1 && PyErr_Occurred()) throw_py();
    return static_cast<std::int64_t>(v);
}

std::uint64_t to_u64(PyObject* obj) {
    // PyLong_AsUnsignedLongLong takes only int objects, so others go through __index__ first.
    // `index` owns the resulting int and must outlive the use of `obj` below.
    Ref index;
    if (!PyLong_Check(obj)) {
        index = checked(PyNumber_Index(obj));
        obj = index.get();
    }
    const unsigned long long v = PyLong_AsUnsignedLongLong(obj);
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw_py();
    return static_cast<std::uint64_t>(v);
}

// Room reserved up front at most: a sequence may report any length.
static constexpr Py_ssize_t MAX_RESERVE = 64;

template <class I, class Conv>
static std::vector<I> to_list(PyObject* obj, Conv conv) {
    // A str passes the sequence test, and an empty one would give an empty list, so it is refused
    // by name first.
    if (PyUnicode_Check(obj)) throw_error(PyExc_TypeError, "a 'str' cannot be taken as a sequence of integers");
    if (!PySequence_Check(obj)) throw_error(PyExc_TypeError, type_test_message(obj, "Sequence"));
    std::vector<I> out;
    // The length is only a hint for the reservation. If asking for it fails, the error is cleared
    // and iteration decides what the list holds.
    Py_ssize_t n = PySequence_Size(obj);
    if (n < 0) {
        PyErr_Clear();
        n = 0;
    }
    out.reserve(static_cast<std::size_t>(std::min(n, MAX_RESERVE)));
    Ref it = checked(PyObject_GetIter(obj));
    while (PyObject* raw = PyIter_Next(it.get())) {
        Ref item = Ref::steal(raw);
        out.push_back(conv(item.get()));
    }
    // PyIter_Next returns NULL both at the end and on an error, so a failed iteration would
    // otherwise pass for a shorter list.
    if (PyErr_Occurred()) throw_py();
    return out;
}

std::vector<std::uint64_t> to_u64_list(PyObject* obj) { return to_list<std::uint64_t>(obj, to_u64); }
std::vector<std::int64_t> to_i64_list(PyObject* obj) { return to_list<std::int64_t>(obj, to_i64); }

// Collects the failures of an enumeration's variants and raises the
// enumeration TypeError.
class EnumFailure {
public:
    // The variants are `variants` followed by the element types of `arrays`.
    EnumFailure(const char* type, std::initializer_list<const char*> variants,
                std::span<const ElemRow> arrays = {})
        : type_(type) {
        // For ValOrVec with its two variants the text starts as: failed to extract enum ValOrVec
        // ('Val | Vector').
        message_ = "failed to extract enum " + type_ + " ('";
        bool first = true;
        auto add = [&](const char* v) {
            if (!first) message_ += " | ";
            message_ += v;
            first = false;
        };
        for (const char* v : variants) add(v);
        for (const ElemRow& row : arrays) add(row.name);
        message_ += "')";
    }
    // The variant failed with the text of its error (cause chain included).
    void failed(const char* variant, const std::string& error) {
        message_ += "\n- variant ";
        message_ += variant;
        message_ += " (";
        message_ += variant;
        message_ += "): TypeError: failed to extract field " + type_ + "::" + variant + ".0, caused by " + error;
    }
    // The variant failed with the currently raised Python error.
    void failed_with_raised(const char* variant) {
        // Taking the error clears it, so the next variant's conversion starts with none pending.
        Ref exc = take_error();
        failed(variant, exc ? error_text(exc.get()) : std::string("SystemError: no error set"));
    }
    [[noreturn]] void raise() { throw_error(PyExc_TypeError, message_); }

private:
    std::string type_;
    std::string message_;
};

ValOrVec to_val_or_vec(PyObject* obj) {
    // The integer form goes first. Whatever Python error an attempt raises counts as a failed
    // variant, so an integer too large for to_i64 also ends in the TypeError that lists both
    // attempts.
    EnumFailure f("ValOrVec", {"Val", "Vector"});
    try {
        return to_i64(obj);
    } catch (const PyErrorAlreadySet&) {
        f.failed_with_raised("Val");
    }
    try {
        return to_i64_list(obj);
    } catch (const PyErrorAlreadySet&) {
        f.failed_with_raised("Vector");
    }
    f.raise();
}

// ---------------------------------------------------------------------------
// Array conversions

namespace {

// Tries the four array variants; returns nothing when none matched (the
// failures are recorded in `f`). A refused borrow aborts.
std::optional<ArrayBorrow> try_array_variants(PyObject* obj, bool writable, EnumFailure& f) {
    // The first row whose type matches decides the element type. Each row passed over leaves a
    // line in `f`, also when the object is an array of some other type.
    for (const ElemRow& row : ELEM_TABLE) {
        if (array_of_type(obj, row.npy))
            return ArrayBorrow::acquire(Ref::borrow(obj), row.elem, writable, __FILE__, __LINE__);
        f.failed(row.name, "TypeError: " + type_test_message(obj, "ndarray"));
    }
    return std::nullopt;
}

}  // namespace

ArrayBorrow to_read_array(PyObject* obj) {
    ensure_numpy();
    EnumFailure f("ReadArray", {}, ELEM_TABLE);
    if (auto b = try_array_variants(obj, false, f)) return std::move(*b);
    f.raise();
}

ArrayBorrow to_read_write_array(PyObject* obj) {
    ensure_numpy();
    EnumFailure f("ReadWriteArray", {}, ELEM_TABLE);
    // A writable borrow conflicts with any overlapping one, so passing the same non-empty array as
    // `x` and `out` is refused while `x` is held.
    if (auto b = try_array_variants(obj, true, f)) return std::move(*b);
    f.raise();
}

ShapeOrOutArray to_shape_or_out_array(PyObject* obj) {
    ensure_numpy();
    EnumFailure f("ShapeOrOutArray", {"Shape"}, ELEM_TABLE);
    // The shape form is tried first, but an array of one of the four element
    // types is always the output array: its items are not integers, and an
    // empty one, having no items, would otherwise read as the empty shape.
    const bool output_typed = std::any_of(ELEM_TABLE.begin(), ELEM_TABLE.end(),
                                          [&](const ElemRow& row) { return array_of_type(obj, row.npy); });
    // Arrays of other types still get the shape attempt, so a one-dimensional integer array can
    // serve as a shape.
    if (!output_typed) {
        try {
            return to_u64_list(obj);
        } catch (const PyErrorAlreadySet&) {
            f.failed_with_raised("Shape");
        }
    }
    // After a failed shape attempt no row can match any more, and the call only adds the array
    // variants to the message.
    if (auto b = try_array_variants(obj, true, f)) return std::move(*b);
    f.raise();
}

void check_same_type(const ArrayBorrow& x, const ArrayBorrow* out) {
    // A null `out` means that the call has no output array, and there is nothing to compare.
    if (out && out->elem() != x.elem())
        throw_error(PyExc_ValueError, "`input` and `output` arrays must be the same type");
}

// ---------------------------------------------------------------------------
// Parsing the arguments

CallArgs parse_args(const FnSpec& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    const BoundArgs a = bind_args(sig, args, nargs, kwnames);
    CallArgs c;
    for (std::size_t k = 0; k < sig.count(); ++k) {
        const Param& p = sig[k];
        PyObject* obj = a[k];
        // None is skipped only for parameters that accept it. For the others it goes to the
        // conversion like any given value, and is not read as the default.
        if (!obj || (obj == Py_None && p.omitted == Omitted::DefaultWhenAbsentOrNone)) continue;
        convert_arg(p.name, [&] { p.store(obj, c); });
    }
    return c;
}

CallArgs parse_transform_args(const FnSpec& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    CallArgs c = parse_args(sig, args, nargs, kwnames);
    const ArrayBorrow* out_array = c.out ? &*c.out : nullptr;
    // Yields null when the argument was given as a shape, which makes the type test below pass.
    if (c.shape_or_out) out_array = std::get_if<ArrayBorrow>(&*c.shape_or_out);
    check_same_type(c.x, out_array);
    return c;
}

// ---------------------------------------------------------------------------
// Axes, shapes, outputs

std::vector<std::uint64_t> normalize_axes(const std::optional<ValOrVec>& axes, std::size_t ndim) {
    std::vector<std::uint64_t> out;
    if (!axes) {
        out.resize(ndim);
        for (std::size_t k = 0; k < ndim; ++k) out[k] = k;
        return out;
    }
    auto put = [&](std::int64_t a) {
        // Must come before the remainder below, which would divide by zero.
        if (ndim == 0) throw_error(PyExc_ValueError, AXIS_ERROR);
        const auto n = static_cast<std::int64_t>(ndim);
        if (a < 0) {
            // With ndim = 3, -1 stays -1 and becomes 2, and -7 leaves -1 and also becomes 2.
            // Negative axes therefore always land in range, while 3 is not wrapped and fails the
            // test below.
            a %= n;
            if (a < 0) a += n;
        }
        if (static_cast<std::uint64_t>(a) >= ndim) throw_error(PyExc_ValueError, AXIS_ERROR);
        out.push_back(static_cast<std::uint64_t>(a));
    };
    if (const auto* v = std::get_if<std::int64_t>(&*axes)) {
        put(*v);
    } else {
        const auto& list = std::get<std::vector<std::int64_t>>(*axes);
        out.reserve(list.size());
        for (std::int64_t a : list) put(a);
    }
    return out;
}

}  // namespace vorl::py
