// The module `_vorl_ext`: its definition and exec step, the classes Wavelet
// and BoundaryCondition, and the level and shape functions.
#include "entry.hpp"
#include "functions.hpp"

#include <array>

namespace vorl::py {

// ---------------------------------------------------------------------------
// Classes Wavelet and BoundaryCondition

namespace {

// Instance layout of both classes: the member's discriminant.
struct Member {
    // The header has to stay the first field: the casts from PyObject* to Member* in member_value
    // and create_class rely on it sitting at offset zero.
    PyObject_HEAD
    std::uint8_t value;
};

// Makes no type check, so `self` must already be known to be a member. The slots and `width` get
// that from the interpreter's method lookup, member_of from its own type test.
std::uint8_t member_value(PyObject* self) { return reinterpret_cast<Member*>(self)->value; }

const char WAVELET_DOC[] =
    "Wavelets supported for transformations.\n"
    "\n"
    "Members\n"
    "-------\n"
    "Daubechies[1-10]\n"
    "    Daubechies family wavelets. Daubechies1 is equivalent to the Haar wavelet.\n"
    "Symlet[4-6]\n"
    "    Near-symmetric wavelets, least-asymmetric modifications of Daubechies wavelets.\n"
    "    Symlets[1-3] are equivalent to the corresponding Daubechies wavelet.\n"
    "Coiflet[2-3]\n"
    "    Wavelets with vanishing moments for both analysis and synthethesis filters.\n"
    "Bior[A_B]\n"
    "    Biorthogonal wavelets use separate analysis and synthesis filters. The naming\n"
    "    convention `BiorA_B` refers to the order of the synthesis/analysis filter pair.\n"
    "    A is in the range 1-6, and B is between 1 and 9, but only certain combinations\n"
    "    of the two are supported. Generally, they must both either be even or odd.\n"
    "CDF5_3, CDF9_7\n"
    "    The Cohen\u2013Daubechies\u2013Feauveau wavelets variants (also biorthogonal).";

const char BOUNDARY_DOC[] =
    "Boundary extension mode used by non-periodic wavelet transforms.\n"
    "\n"
    "Determines how the signal is extended beyond its edges before\n"
    "convolution with the wavelet filter.\n"
    "\n"
    "Members\n"
    "-------\n"
    "Zero\n"
    "    Extend with zeros (zero-padding).\n"
    "Periodic\n"
    "    Treat the signal as periodic (circular extension).\n"
    "Constant\n"
    "    Repeat the boundary sample value.\n"
    "Symmetric\n"
    "    Even (mirror) reflection about the boundary sample.\n"
    "Reflect\n"
    "    Odd reflection about a virtual point just outside the boundary.\n"
    "Antisymmetric\n"
    "    Even reflection with sign flip.\n"
    "Smooth\n"
    "    Linear extrapolation from the two outermost samples.\n"
    "Antireflect\n"
    "    Odd-symmetric extension that preserves the first derivative.\n"
    "\n"
    "Notes\n"
    "-----\n"
    "In the LWT transform, these extension modes are seperately applied to\n"
    "the even and odd elements, and applied at each lifting step independently so\n"
    "that each update step remains upper (or lower) triangular and trivially invertible.";

// CPython cuts the part up to the "--" line off the doc and serves it as __text_signature__;
// `$self` marks the bound parameter. The first word must equal the method's name for this to work.
const char WIDTH_DOC[] =
    "width($self)\n"
    "--\n"
    "\n"
    "Number of filter coefficients for this wavelet.\n"
    "\n"
    "Returns\n"
    "-------\n"
    "int\n"
    "    Filter width (number of taps).";

// Member texts of repr: "<Class>.<member>", one per discriminant.
template <std::size_t N>
struct ReprTable {
    std::array<std::string, N> text;
    // Position k must be discriminant k, as in create_class. For the class "BoundaryCondition" and
    // the name "Symmetric" the stored text is "BoundaryCondition.Symmetric".
    ReprTable(std::string_view cls, const std::array<std::string_view, N>& names) {
        for (std::size_t k = 0; k < N; ++k) text[k] = std::string(cls) + "." + std::string(names[k]);
    }
};

// The table is built by the first repr. Initialisation of a local static is thread-safe, and if a
// string allocation throws, the static stays unbuilt and the next call tries again. The
// constructor makes no Python call, so a thread waiting here cannot hold up the one building.
const ReprTable<WAVELET_COUNT>& wavelet_reprs() {
    static const ReprTable<WAVELET_COUNT> t("Wavelet", WAVELET_NAMES);
    return t;
}
const ReprTable<BOUNDARY_COUNT>& boundary_reprs() {
    static const ReprTable<BOUNDARY_COUNT> t("BoundaryCondition", BOUNDARY_NAMES);
    return t;
}

// A member's value is always below its class's count: members are made only
// by create_class, and neither class can be instantiated or subclassed. The
// modulo keeps each table read in bounds on its face, without a branch.
PyObject* wavelet_repr(PyObject* self) {
    // The first call may throw std::bad_alloc while it builds the table, so the body runs inside
    // `guarded` and not directly in the C slot.
    return guarded([&] {
        const std::string& s = wavelet_reprs().text[member_value(self) % WAVELET_COUNT];
        return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
    });
}
PyObject* boundary_repr(PyObject* self) {
    return guarded([&] {
        const std::string& s = boundary_reprs().text[member_value(self) % BOUNDARY_COUNT];
        return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
    });
}
// Gives the discriminant, which fits a long as it is at most 255. Nothing here throws a C++
// exception, hence no `guarded`.
PyObject* member_int(PyObject* self) { return PyLong_FromLong(member_value(self)); }
// The second parameter is the unused argument of a METH_NOARGS method. WIDTH is indexed by
// discriminant, like the repr table.
PyObject* wavelet_width(PyObject* self, PyObject*) {
    return PyLong_FromUnsignedLongLong(WIDTH[member_value(self) % WAVELET_COUNT]);
}

// The method descriptors of the class keep pointers to these entries, so the array needs static
// storage. The null entry ends it.
PyMethodDef WAVELET_METHODS[] = {
    {"width", wavelet_width, METH_NOARGS, WIDTH_DOC},
    {nullptr, nullptr, 0, nullptr},
};

// One class: its object and its member singletons, published together.
template <std::size_t N>
struct ClassCell {
    // Stays null until the class and its members are complete; once set it is not changed again.
    std::atomic<PyObject*> cls{nullptr};
    // Filled before `cls` is stored with release order, so a thread that has loaded a non-null
    // `cls` with acquire order may read the entries without the lock. Each entry owns a reference.
    std::array<PyObject*, N> members{};
    std::mutex m;
};

// Both cells are constant-initialised, so they are usable whatever the order in which translation
// units start up.
ClassCell<WAVELET_COUNT> wavelet_cell;
ClassCell<BOUNDARY_COUNT> boundary_cell;

// Builds the class and its N members inside once_object and returns a borrowed reference: the cell
// keeps the owned one, so callers must not release it. On failure it returns null with a Python
// error set and the cell unchanged, and a later call starts afresh.
template <std::size_t N>
PyObject* create_class(ClassCell<N>& cell, const char* spec_name, const char* doc, PyMethodDef* methods,
                       reprfunc repr, const std::array<std::string_view, N>& names) {
    return once_object(cell.cls, cell.m, [&]() -> PyObject* {
        // Room for four slots and the terminator. Without methods n ends at 3, so the terminator
        // goes to index 3 and the last element is unused.
        std::array<PyType_Slot, 5> slots{};
        std::size_t n = 0;
        slots[n++] = {Py_tp_repr, reinterpret_cast<void*>(repr)};
        slots[n++] = {Py_nb_int, reinterpret_cast<void*>(member_int)};
        slots[n++] = {Py_tp_doc, const_cast<char*>(doc)};
        if (methods) slots[n++] = {Py_tp_methods, methods};
        slots[n] = {0, nullptr};
        // Leaving out Py_TPFLAGS_BASETYPE forbids subclasses, and DISALLOW_INSTANTIATION makes
        // calling the class a TypeError. The text before the last dot of the spec name becomes
        // __module__, the rest the class name.
        PyType_Spec sig{spec_name, static_cast<int>(sizeof(Member)), 0,
                         Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, slots.data()};
        Ref type = Ref::steal(PyType_FromSpec(&sig));
        if (!type) return nullptr;
        auto* tp = reinterpret_cast<PyTypeObject*>(type.get());
        // Owns the members until all steps that can fail are over, so each early return drops what
        // has been created so far.
        std::array<Ref, N> members;
        for (std::size_t k = 0; k < N; ++k) {
            // Allocates directly because the class has no tp_new to call.
            members[k] = Ref::steal(PyType_GenericAlloc(tp, 0));
            if (!members[k]) return nullptr;
            // The discriminant is the position in `names`, so that array must follow the
            // enumerators' order and N may not exceed 256.
            reinterpret_cast<Member*>(members[k].get())->value = static_cast<std::uint8_t>(k);
        }
        for (std::size_t k = 0; k < N; ++k) {
            // The copy supplies the terminating NUL that PyObject_SetAttrString needs and a
            // string_view does not promise.
            const std::string name(names[k]);
            if (PyObject_SetAttrString(type.get(), name.c_str(), members[k].get()) < 0) return nullptr;
        }
        // Nothing can fail from here on, so the cell receives either the full set of members or
        // none.
        for (std::size_t k = 0; k < N; ++k) cell.members[k] = members[k].release();  // kept for the process
        return type.release();
    });
}

// Reads an argument as a member of `cls` (TypeError with the type-test
// message naming the class).
std::uint8_t member_of(PyObject* obj, PyObject* cls, const char* class_name) {
    // A null class means its creation failed and left a Python error set; leaving here keeps the
    // type test from being given a null type.
    if (!cls) throw_py();
    // The test must come before member_value, which would read any other object as if it had the
    // layout of Member.
    if (!PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(cls)))
        throw_error(PyExc_TypeError, type_test_message(obj, class_name));
    return member_value(obj);
}

}  // namespace

// Borrowed reference, or null with an error set. After the first success a call costs one atomic
// load.
PyObject* wavelet_class() {
    return create_class(wavelet_cell, "builtins.Wavelet", WAVELET_DOC, WAVELET_METHODS, wavelet_repr, WAVELET_NAMES);
}

// The null method table makes create_class leave out the Py_tp_methods slot.
PyObject* boundary_class() {
    return create_class(boundary_cell, "builtins.BoundaryCondition", BOUNDARY_DOC, nullptr, boundary_repr,
                        BOUNDARY_NAMES);
}

// The cast holds because create_class numbers the members by position in WAVELET_NAMES. An object
// of another type, or a failed class creation, leaves by exception, so this must be called under a
// handler such as `guarded`.
Wavelet to_wavelet(PyObject* obj) { return static_cast<Wavelet>(member_of(obj, wavelet_class(), "Wavelet")); }

BoundaryCondition to_boundary(PyObject* obj) {
    return static_cast<BoundaryCondition>(member_of(obj, boundary_class(), "BoundaryCondition"));
}

// ---------------------------------------------------------------------------
// Level functions

namespace {

// Array order is the positional order of the Python signature: wavelet first, then n.
constexpr Param MAX_LEVEL_POS[] = {param::WAVELET, param::N};
constexpr FnSpec MAX_LEVEL_SPEC{"max_level", MAX_LEVEL_POS, {}};

// Shared by max_level_nd and get_dwt_shape; a change here alters both signatures, and both docs
// have to follow.
constexpr Param SHAPE_POS[] = {param::WAVELET, param::SHAPE};
constexpr Param MAX_LEVEL_ND_KW[] = {param::AXES};
constexpr FnSpec MAX_LEVEL_ND_SPEC{"max_level_nd", SHAPE_POS, MAX_LEVEL_ND_KW};

constexpr Param GET_DWT_SHAPE_KW[] = {param::AXES, param::LEVEL};
constexpr FnSpec GET_DWT_SHAPE_SPEC{"get_dwt_shape", SHAPE_POS, GET_DWT_SHAPE_KW};

PyObject* max_level_fn(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded([&]() -> PyObject* {
        const CallArgs a = parse_args(MAX_LEVEL_SPEC, args, nargs, kwnames);
        return checked(PyLong_FromUnsignedLongLong(max_level(a.wavelet, a.n))).release();
    });
}

// Each step feeds the next: the axes are checked against the rank, the level is resolved over
// those axes, and only then can the expanded lengths be computed. Python objects are made last.
PyObject* get_dwt_shape_fn(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded([&]() -> PyObject* {
        const CallArgs a = parse_args(GET_DWT_SHAPE_SPEC, args, nargs, kwnames);
        const std::vector<std::uint64_t> list = normalize_axes(a.axes, a.shape.size());
        // The requested level may be 0, meaning the maximum, so the shape has to be computed from
        // the resolved value and not from a.level.
        const std::uint64_t level = resolve_level(a.level, width_of(a.wavelet), a.shape, list);
        const std::vector<std::uint64_t> expanded = dwt_expanded_shape(a.shape, list, level, a.wavelet);
        // Held by a Ref so that a failing element conversion drops the half-filled tuple;
        // CPython's tuple deallocation accepts slots that are still null.
        Ref tuple = checked(PyTuple_New(static_cast<Py_ssize_t>(expanded.size())));
        // PyTuple_SET_ITEM takes over the reference and neither checks bounds nor drops an old
        // item, which suits only a fresh tuple filled once per index.
        for (std::size_t k = 0; k < expanded.size(); ++k)
            PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(k),
                             checked(PyLong_FromUnsignedLongLong(expanded[k])).release());
        return tuple.release();
    });
}

// Same start as get_dwt_shape_fn, but there is no level argument: the result is the limit itself,
// over the normalised axes.
PyObject* max_level_nd_fn(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded([&]() -> PyObject* {
        const CallArgs a = parse_args(MAX_LEVEL_ND_SPEC, args, nargs, kwnames);
        const std::vector<std::uint64_t> list = normalize_axes(a.axes, a.shape.size());
        return checked(PyLong_FromUnsignedLongLong(max_level_for_axes(width_of(a.wavelet), a.shape, list))).release();
    });
}

const char MAX_LEVEL_DOC[] =
    "max_level(wavelet, n)\n"
    "--\n"
    "\n"
    "Maximum decomposition levels for a 1-D signal.\n"
    "\n"
    "Parameters\n"
    "----------\n"
    "wavelet : Wavelet\n"
    "    The wavelet whose filter width bounds the level.\n"
    "n : int\n"
    "    Length of the signal.\n"
    "\n"
    "Returns\n"
    "-------\n"
    "int\n"
    "    The largest level that a signal of length `n` admits (0 when it is\n"
    "    shorter than the filter).";

const char MAX_LEVEL_ND_DOC[] =
    "max_level_nd(wavelet, shape, *, axes=None)\n"
    "--\n"
    "\n"
    "Maximum decomposition levels for an N-D signal.\n"
    "\n"
    "The result is the minimum of `max_level` over the transformed axes: the\n"
    "largest level that every transformed axis admits.\n"
    "\n"
    "Parameters\n"
    "----------\n"
    "wavelet : Wavelet\n"
    "    The wavelet whose filter width bounds the level.\n"
    "shape : sequence of int\n"
    "    Shape of the signal.\n"
    "axes : int | sequence of int, optional\n"
    "    Axes to be transformed; None means all axes.\n"
    "\n"
    "Returns\n"
    "-------\n"
    "int\n"
    "    The largest level that every transformed axis admits (0 when no axis\n"
    "    is transformed).";

const char GET_DWT_SHAPE_DOC[] =
    "get_dwt_shape(wavelet, shape, *, axes=None, level=0)\n"
    "--\n"
    "\n"
    "Output shape of a forward (or adjoint-inverse) multi-level DWT.\n"
    "\n"
    "The non-periodic transforms pack the coefficients of all levels into one\n"
    "expanded array, never shorter than the signal along a transformed axis. This\n"
    "function gives its shape: the shape of the output of `dwt` and `idwt_adj`\n"
    "(to be used before calling them) and of the input of `idwt` and `dwt_adj`.\n"
    "\n"
    "Parameters\n"
    "----------\n"
    "wavelet : Wavelet\n"
    "    The wavelet whose filter width sets the band lengths.\n"
    "shape : sequence of int\n"
    "    Shape of the signal.\n"
    "axes : int | sequence of int, optional\n"
    "    Axes to be transformed; None means all axes.\n"
    "level : int, optional\n"
    "    Number of decomposition levels; 0 (the default) selects the maximum\n"
    "    possible level.\n"
    "\n"
    "Returns\n"
    "-------\n"
    "tuple of int\n"
    "    The expanded shape, one length per dimension of `shape`.";

}  // namespace

// There is no null terminator, because the entries are used one by one through FUNCTIONS and not
// as a module's method table. The cast through void (*)() is the form GCC's function-cast warning
// exempts; the flags make CPython call with the real four-parameter signature.
PyMethodDef LEVEL_METHODS[3] = {
    {"max_level", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(max_level_fn)),
     METH_FASTCALL | METH_KEYWORDS, MAX_LEVEL_DOC},
    {"max_level_nd", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(max_level_nd_fn)),
     METH_FASTCALL | METH_KEYWORDS, MAX_LEVEL_ND_DOC},
    {"get_dwt_shape", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(get_dwt_shape_fn)),
     METH_FASTCALL | METH_KEYWORDS, GET_DWT_SHAPE_DOC},
};

// ---------------------------------------------------------------------------
// Module definition and exec step

namespace {

// The functions in the order the exec step adds them.
PyMethodDef* const FUNCTIONS[] = {
    &LEVEL_METHODS[0],  // max_level
    &LEVEL_METHODS[1],  // max_level_nd
    &LEVEL_METHODS[2],  // get_dwt_shape
    &LWT_METHODS[0],  // lwt
    &LWT_METHODS[1],  // ilwt
    &LWT_METHODS[2],  // lwt_adj
    &LWT_METHODS[3],  // ilwt_adj
    &DWT_METHODS[0],  // dwt
    &DWT_METHODS[1],  // idwt
    &DWT_METHODS[2],  // dwt_adj
    &DWT_METHODS[3],  // idwt_adj
    &DWT_METHODS[4],  // dwt_per
    &DWT_METHODS[5],  // idwt_per
    &DWT_METHODS[6],  // dwt_per_adj
    &DWT_METHODS[7],  // idwt_per_adj
};

// Appends `name` to the module's __all__ (creating the list) and sets the
// attribute. Returns -1 with an error set on failure.
int add_to_module(PyObject* module, PyObject* name, PyObject* value) {
    // Returns a new reference, as PyList_New does below, so either way `all` is owned once when it
    // reaches all_ref.
    PyObject* all = PyObject_GetAttrString(module, "__all__");
    if (!all) {
        // Only a missing attribute leads to a new list; another error is passed on.
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
        PyErr_Clear();
        all = PyList_New(0);
        if (!all) return -1;
        // The module takes its own reference, so ours remains and has to be dropped by hand on
        // this path, where no Ref holds it yet.
        if (PyObject_SetAttrString(module, "__all__", all) < 0) {
            Py_DECREF(all);
            return -1;
        }
    }
    Ref all_ref = Ref::steal(all);
    // An existing __all__ may be of another type, and PyList_Append needs a list.
    if (!PyList_Check(all)) {
        PyErr_SetString(PyExc_TypeError, type_test_message(all, "list").c_str());
        return -1;
    }
    // The append does not look for duplicates, so a name should pass through here once per module.
    if (PyList_Append(all, name) < 0) return -1;
    return PyObject_SetAttr(module, name, value);
}

// Takes the class as a borrowed reference, null included: a failed creation then becomes -1 with
// its error still set.
int add_class(PyObject* module, const char* name, PyObject* cls) {
    if (!cls) return -1;
    Ref n = Ref::steal(PyUnicode_FromString(name));
    if (!n) return -1;
    return add_to_module(module, n.get(), cls);
}

// Runs once for each module object made from MODULE_DEF. The function objects are new each time,
// while the two classes come from the process-wide cells and are shared. Returns 0, or -1 with an
// error set.
int module_exec(PyObject* module) {
    try {
        if (!PyModule_Check(module)) {
            PyErr_SetString(PyExc_TypeError, type_test_message(module, "module").c_str());
            return -1;
        }
        if (add_class(module, "Wavelet", wavelet_class()) < 0) return -1;
        if (add_class(module, "BoundaryCondition", boundary_class()) < 0) return -1;
        // Becomes the __module__ of each function below.
        Ref modname = Ref::steal(PyModule_GetNameObject(module));
        if (!modname) return -1;
        for (PyMethodDef* def : FUNCTIONS) {
            // The module is passed as `self`, which the functions receive as their unnamed first
            // parameter. The function object keeps the pointer to `def`, so the tables must have
            // static storage.
            Ref fn = Ref::steal(PyCMethod_New(def, module, modname.get(), nullptr));
            if (!fn) return -1;
            Ref name = Ref::steal(PyObject_GetAttrString(fn.get(), "__name__"));
            if (!name) return -1;
            if (add_to_module(module, name.get(), fn.get()) < 0) return -1;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return -1;
    } catch (...) {
        // Import expects an error along with -1: a pending Python error is kept, and a C++
        // exception that brought none becomes a SystemError.
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "module initialisation failed");
        return -1;
    }
}

// Py_mod_gil exists only in newer Python headers, hence the #ifdef. Without that slot a
// free-threaded interpreter turns the GIL back on when it imports the module.
PyModuleDef_Slot MODULE_SLOTS[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
#ifdef Py_mod_gil
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
#endif
    {0, nullptr},
};

// A state size of 0 says there is no per-module state; multi-phase initialisation requires a
// non-negative size. The method table is null because module_exec adds the functions, which also
// fills __all__.
PyModuleDef MODULE_DEF = {
    PyModuleDef_HEAD_INIT,
    "_vorl_ext",
    "N-dimensional wavelet transforms for NumPy arrays.\n\nSee the ``vorl`` package docstring for a full overview.",
    0,
    nullptr,
    MODULE_SLOTS,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

}  // namespace vorl::py

// Returns the definition, not a module: the interpreter creates the module and then runs the exec
// slot. The name must be PyInit_ followed by the module name, hence the double underscore.
PyMODINIT_FUNC PyInit__vorl_ext(void) { return PyModuleDef_Init(&vorl::py::MODULE_DEF); }
