// The lifting functions lwt, ilwt, lwt_adj and ilwt_adj: argument wrappers,
// typed entries per element type and the bodies that run the lifting driver
// with the interpreter released.
#include "entry.hpp"
#include "functions.hpp"

#include "lwt/dispatch.hpp"
#include "lwt/driver.hpp"

namespace vorl::py {

namespace {

// The record of one call: the wavelet's four lifting operations for T, its
// width and the call's boundary mode.
template <class T>
lwt::WaveletTransform<T> lifting_record(Wavelet w, BoundaryCondition bc) {
    // Starts from the wavelet's entry in the dispatch table for T; the boundary mode and the
    // `forms` pointers are filled in below for this call.
    auto t = record_from<lwt::WaveletTransform<T>>(lwt::lwt_dispatch<T>(), w);
    // The mode belongs to the call and not to the wavelet, so it cannot come from the table.
    t.bc = bc;
    // Direction is the first index of the tables and the wavelet the second. The size of `block`
    // bounds both copies, so `steps` must have as many entries.
    for (std::size_t d = 0; d < t.forms.block.size(); ++d) {
        t.forms.block[d] = lwt::lwt_dispatch<T>().block[d][index_of(w)];
        t.forms.steps[d] = lwt::lwt_dispatch<T>().steps[d][index_of(w)];
    }
    return t;
}

// The typed entry of `Op` for element type T. Owns the borrows of `x` and
// `out` and releases them (output first) on every path.
template <class T, Direction Op>
PyObject* lwt_entry(Wavelet w, ArrayBorrow x, std::optional<ArrayBorrow> out, BoundaryCondition bc,
                    const std::optional<ValOrVec>& axes, std::uint64_t level) {
    // Both borrows are moved on, so this frame no longer owns them. The lambda captures `w` and
    // `bc` by reference, which is enough as long as it is called before same_shape_entry returns;
    // it must not be stored.
    return same_shape_entry<T, Op>(w, std::move(x), std::move(out), axes, level,
                                   [&] { return lifting_record<T>(w, bc); });
}

// Positional parameters in call order; those in LWT_KW follow the `*` of the documented signature.
constexpr Param LWT_POS[] = {param::WAVELET, param::X};
constexpr Param LWT_KW[] = {param::BC, param::AXES, param::LEVEL, param::OUT};

// name_of picks from this by direction, so the order has to agree with the pairing in LWT_METHODS:
// Forward, Inverse, AdjointForward, AdjointInverse.
constexpr DirectionNames LWT_NAMES = {"lwt", "ilwt", "lwt_adj", "ilwt_adj"};

// One instantiation per direction. It parses the arguments, turns the run-time element type into
// the template parameter T and hands over to lwt_entry; the direction is already fixed at compile
// time.
template <Direction Op>
PyObject* lwt_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded([&]() -> PyObject* {
        // Being static constexpr, the spec exists once per direction and costs nothing per call.
        // Its name comes from `Op`, so all four functions share this body.
        static constexpr FnSpec sig{name_of(LWT_NAMES, Op), LWT_POS, LWT_KW};
        // Not const, unlike in the level functions, because the arrays are moved out of it below.
        CallArgs a = parse_transform_args(sig, args, nargs, kwnames);
        // The element type is read before the lambda runs, so `x` is still in place at that point.
        return dispatch_elem(a.x.elem(), [&]<class T>() {
            // Moves only `x` and `out`; the other fields stay valid in `a`, which outlives the
            // call, so `axes` can go by reference. Neither array may be used through `a`
            // afterwards.
            return lwt_entry<T, Op>(a.wavelet, std::move(a.x), std::move(a.out), a.bc, a.axes, a.level);
        });
    });
}

// Shared by the four docs through joining of adjacent literals. Each macro ends its text with a
// newline so that the next piece starts on its own line. The `bc` entry stands between the two
// macros because its wording differs between the functions.
#define VORL_LWT_PARAMS                                                              \
    "Parameters\n"                                                                   \
    "----------\n"                                                                   \
    "wavelet : Wavelet\n"                                                            \
    "    The wavelet whose lifting scheme is applied.\n"                             \
    "x : numpy.ndarray\n"                                                            \
    "    Input array of dtype float32, float64, complex64 or complex128, with any\n" \
    "    number of dimensions and any memory layout.\n"

#define VORL_LWT_AXES_LEVEL_OUT                                                       \
    "axes : int | sequence of int, optional\n"                                        \
    "    Axes to transform; None (the default) means all axes.\n"                     \
    "level : int, optional\n"                                                         \
    "    Number of decomposition levels; 0 (the default) selects the maximum\n"      \
    "    possible level.\n"                                                           \
    "out : numpy.ndarray, optional\n"                                                 \
    "    Output array with the shape and dtype of `x`, written through its\n"        \
    "    strides; None (the default) means that a new array is allocated.\n"          \
    "\n"                                                                              \
    "Returns\n"                                                                       \
    "-------\n"                                                                       \
    "numpy.ndarray\n"                                                                 \
    "    The result, with the shape of `x` (`out` itself when it is given).\n"

// The first line up to "--" is what CPython serves as __text_signature__. It is typed by hand, so
// it must be kept in step with LWT_POS and LWT_KW, as in the three docs below.
const char LWT_DOC[] =
    "lwt(wavelet, x, *, bc=BoundaryCondition.Symmetric, axes=None, level=0, out=None)\n"
    "--\n"
    "\n"
    "Forward multi-level Lifting Wavelet Transform (LWT).\n"
    "\n"
    "The output has the shape of the input: the coefficients of every level are\n"
    "stored in place in it. Along each transformed axis a level leaves the\n"
    "approximation band first and the detail band after it; the next level\n"
    "works on the approximation bands.\n"
    "\n" VORL_LWT_PARAMS
    "bc : BoundaryCondition, optional\n"
    "    Boundary extension mode; defaults to `BoundaryCondition.Symmetric`.\n" VORL_LWT_AXES_LEVEL_OUT;

const char ILWT_DOC[] =
    "ilwt(wavelet, x, *, bc=BoundaryCondition.Symmetric, axes=None, level=0, out=None)\n"
    "--\n"
    "\n"
    "Inverse multi-level Lifting Wavelet Transform (LWT).\n"
    "\n"
    "Reconstructs the signal from coefficients laid out as `lwt` stores them in\n"
    "place; the output has the shape of the input.\n"
    "\n" VORL_LWT_PARAMS
    "bc : BoundaryCondition, optional\n"
    "    Boundary extension mode; defaults to `BoundaryCondition.Symmetric` and\n"
    "    must match the one of the forward transform.\n" VORL_LWT_AXES_LEVEL_OUT;

const char LWT_ADJ_DOC[] =
    "lwt_adj(wavelet, x, *, bc=BoundaryCondition.Symmetric, axes=None, level=0, out=None)\n"
    "--\n"
    "\n"
    "Adjoint of the forward Lifting Wavelet Transform.\n"
    "\n"
    "Computes the adjoint (transpose) of `lwt`: with `lwt` it forms the adjoint\n"
    "pair used by iterative solvers. The output has the shape of the input, with\n"
    "the coefficients of every level stored in place.\n"
    "\n" VORL_LWT_PARAMS
    "bc : BoundaryCondition, optional\n"
    "    Boundary extension mode; defaults to `BoundaryCondition.Symmetric`.\n" VORL_LWT_AXES_LEVEL_OUT;

const char ILWT_ADJ_DOC[] =
    "ilwt_adj(wavelet, x, *, bc=BoundaryCondition.Symmetric, axes=None, level=0, out=None)\n"
    "--\n"
    "\n"
    "Adjoint of the inverse Lifting Wavelet Transform.\n"
    "\n"
    "Computes the adjoint (transpose) of `ilwt`: with `ilwt` it forms the adjoint\n"
    "pair used by iterative solvers. The output has the shape of the input, with\n"
    "the coefficients of every level stored in place.\n"
    "\n" VORL_LWT_PARAMS
    "bc : BoundaryCondition, optional\n"
    "    Boundary extension mode; defaults to `BoundaryCondition.Symmetric` and\n"
    "    must match the one of the inverse transform.\n" VORL_LWT_AXES_LEVEL_OUT;

}  // namespace

// As with LEVEL_METHODS there is no null terminator: lib.cpp takes the entries by index. The order
// here therefore decides the order in __all__, and a new entry needs both the array size and
// FUNCTIONS to change. Each name must match the one LWT_NAMES gives for the same direction.
PyMethodDef LWT_METHODS[4] = {
    {"lwt", fastcall_entry<lwt_function<Direction::Forward>>(), METH_FASTCALL | METH_KEYWORDS, LWT_DOC},
    {"ilwt", fastcall_entry<lwt_function<Direction::Inverse>>(), METH_FASTCALL | METH_KEYWORDS, ILWT_DOC},
    {"lwt_adj", fastcall_entry<lwt_function<Direction::AdjointForward>>(), METH_FASTCALL | METH_KEYWORDS, LWT_ADJ_DOC},
    {"ilwt_adj", fastcall_entry<lwt_function<Direction::AdjointInverse>>(), METH_FASTCALL | METH_KEYWORDS, ILWT_ADJ_DOC},
};

}  // namespace vorl::py
