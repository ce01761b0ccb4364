// The convolution functions dwt, idwt, dwt_adj, idwt_adj (expanded
// coefficient layout, with a boundary mode) and dwt_per, idwt_per,
// dwt_per_adj, idwt_per_adj (periodic, output of the input's shape):
// argument wrappers, typed entries per element type and the bodies that run
// the drivers with the interpreter released.
#include "entry.hpp"
#include "functions.hpp"

#include "dwt/dispatch.hpp"
#include "dwt/driver.hpp"
#include "simd.hpp"

namespace vorl::py {

namespace {

// The records of one call: the wavelet's four one-level operations for T and
// their block forms in the process's body, its width and (non-periodic
// family) the call's boundary mode.
template <class T>
dwt::WaveletTransform<T> dwt_record(Wavelet w, BoundaryCondition bc) {
    // record_from fills the four one-level operations and the filter width from the tables and
    // leaves the other fields at their initial values, so the boundary mode and the block forms
    // have to be set here before a driver may use the record.
    auto t = record_from<dwt::WaveletTransform<T>>(dwt::dwt_dispatch<T>(), w);
    t.bc = bc;
    // The block table is indexed by the process's body first and by the wavelet second. The
    // wavelet index is the one record_from uses, which keeps the block forms and the one-level
    // operations on the same filter.
    t.forms = dwt::dwt_dispatch<T>().block[static_cast<int>(process_body())][index_of(w)];
    return t;
}

// Periodic counterpart of dwt_record. It takes no boundary mode because the extension is always
// circular; otherwise the same two steps apply, with the periodic tables.
template <class T>
dwt::WaveletTransformPer<T> dwt_per_record(Wavelet w) {
    auto t = record_from<dwt::WaveletTransformPer<T>>(dwt::dwt_per_dispatch<T>(), w);
    t.forms = dwt::dwt_per_dispatch<T>().block[static_cast<int>(process_body())][index_of(w)];
    return t;
}

// A new zero-filled C-order output of a computed or requested shape (of
// unspecified contents when `overwritten`: the transform that follows writes
// every element, as it must for an output array the caller gives). An extent
// that NumPy cannot hold (above its largest index) gets NumPy's own error for
// it; every other failure is NumPy's, unchanged.
ArrayBorrow new_output_of_shape(Elem elem, std::span<const std::uint64_t> shape, bool overwritten) {
    // Extents arrive as unsigned 64-bit values while NumPy's index type is signed, so a value
    // above NPY_MAX_INTP would turn negative when converted. NPY_MAX_INTP itself and 0 pass, and
    // an empty shape skips the loop. Only single extents are tested here; a product that is too
    // large is left to the allocation.
    for (std::uint64_t n : shape)
        if (n > static_cast<std::uint64_t>(NPY_MAX_INTP)) throw_error(PyExc_ValueError, "Maximum allowed dimension exceeded");
    // Pass `overwritten` as true only if each element is sure to be written before the array
    // reaches Python, since its contents are unspecified until then.
    return new_output_array(elem, shape, overwritten);
}

// Writes zeros into every element of an output array, whatever its strides.
void zero_fill(const ArrayBorrow& out) {
    // NumPy converts this Python integer to the array's own dtype, so one fill serves all four
    // element types. Both failure paths leave a Python error set, which is what throw_py requires.
    Ref zero = checked(PyLong_FromLong(0));
    if (PyArray_FillWithScalar(out.array(), zero.get()) < 0) throw_py();
}

// Typed entry of dwt and idwt_adj: `x` holds the signal, the output the
// expanded coefficients. Owns the borrows of `x` and `out` and releases them
// (output first) on every path.
template <class T, Direction Op>
PyObject* forward_shaped_entry(Wavelet w, ArrayBorrow x, std::optional<ArrayBorrow> out, BoundaryCondition bc,
                               const std::optional<ValOrVec>& axes, std::uint64_t level) {
    // The order of the steps matters: the axes are settled first, the level needs the axes, and
    // the expected shape needs both. All of it is computed from the signal shape, which in this
    // direction is the shape of `x`.
    const std::vector<std::uint64_t> shape = x.shape();
    CallPlan plan{plan_axes(axes, shape.size())};
    // The resolved level replaces the caller's value in the plan, so the shape check and the
    // transform work with the same number of levels.
    plan.level = resolve_level(level, width_of(w), shape, plan.axes);
    const std::vector<std::uint64_t> expected = dwt_expanded_shape(shape, plan.axes, plan.level, w);
    // The whole shape vectors are compared, so an output with a different number of dimensions is
    // refused as well, for example (8, 1) where (8) is expected. The check comes before any write,
    // which leaves the caller's array untouched on failure.
    if (out) {
        const std::vector<std::uint64_t> out_shape = out->shape();
        if (out_shape != expected)
            throw_error(PyExc_ValueError,
                        format("Expected an output shape: {}, from transformed input shape: {}, got {}",
                               format_shape(expected), format_shape(shape), format_shape(out_shape)));
        check_output_layout(*out);
    }
    // Noted before the move below, because `out` still reports a value after its content has been
    // moved away. Whether the caller supplied the array decides if zeros have to be written for an
    // empty input.
    const bool given = out.has_value();
    // For a non-empty `x` the transform writes each element, so a new array may start with
    // unspecified contents. For an empty `x` no transform runs, and the new array must therefore
    // arrive zero-filled.
    ArrayBorrow output = given ? std::move(*out) : new_output_of_shape(elem_of<T>::value, expected, !x.empty());
    // The expected shape is computed, not copied from `x`, so the output may have elements even
    // when `x` has none. A caller's array can hold old values and needs the fill; an output
    // without elements needs nothing.
    if (x.empty()) {
        // The transform of an empty signal: every coefficient is zero (a new
        // array already is).
        if (given && !output.empty()) zero_fill(output);
        // new_ref adds a reference and release hands it to the interpreter, while `output` drops
        // its own one together with the borrow on return. When the caller gave `out`, the very
        // same object comes back.
        return output.new_ref().release();
    }
    // The record is built inside the detached section, so this lambda must not touch any Python
    // object. Capturing `w` and `bc` by reference is fine because the transform finishes before
    // this frame ends.
    transform_into<T, Op>(x, output, plan, [&] { return dwt_record<T>(w, bc); });
    return output.new_ref().release();
}

// Typed entry of idwt and dwt_adj: `x` holds the expanded coefficients, the
// output (given as an array or as the signal shape) the signal. The driver
// synthesises in a private workspace of its own and only reads `x`.
template <class T, Direction Op>
PyObject* inverse_shaped_entry(Wavelet w, ArrayBorrow x, ShapeOrOutArray out, BoundaryCondition bc,
                               const std::optional<ValOrVec>& axes, std::uint64_t level) {
    // Here `x` has the coefficient shape, so the axes are first resolved against its number of
    // dimensions; the output shape is examined separately below.
    const std::vector<std::uint64_t> x_shape = x.shape();
    CallPlan plan{plan_axes(axes, x_shape.size())};
    // Non-null when the caller passed a shape, null when an array was passed. The pointer looks
    // into `out`, so `out` must stay in place while it is used; the move below happens only in the
    // array case.
    const auto* requested = std::get_if<std::vector<std::uint64_t>>(&out);
    // Every axis must exist in the output too (it is the signal that fixes
    // the expanded shape).
    const std::size_t out_ndim =
        requested ? requested->size() : static_cast<std::size_t>(std::get<ArrayBorrow>(out).ndim());
    // The axes are known to fit `x` but not yet the output. With a 3-d `x`, axes 0, 1 and 2, and a
    // requested shape (8, 8), axis 2 is not below 2 and is refused. This has to precede the level
    // and shape computations, which apply these axes to the output shape. An output with more
    // dimensions than `x` passes here and is left to the shape comparison.
    for (std::uint64_t a : plan.axes)
        if (a >= out_ndim) throw_error(PyExc_ValueError, AXIS_ERROR);
    // Allocating with unspecified contents is allowed because the transform runs for each
    // non-empty output further down. If a later check throws, the new array is simply released
    // with `output`.
    ArrayBorrow output =
        requested ? new_output_of_shape(elem_of<T>::value, *requested, true) : std::move(std::get<ArrayBorrow>(out));
    const std::vector<std::uint64_t> out_shape = output.shape();
    // Level and expected shape come from the output, the reverse of forward_shaped_entry: the
    // signal fixes the coefficient shape, so the signal shape is expanded and then compared with
    // that of `x`.
    plan.level = resolve_level(level, width_of(w), out_shape, plan.axes);
    const std::vector<std::uint64_t> expected = dwt_expanded_shape(out_shape, plan.axes, plan.level, w);
    // This must hold before the transform starts, since the driver reads `x` according to the
    // expanded shape of the output.
    if (x_shape != expected)
        throw_error(PyExc_ValueError,
                    format("Expected an input shape: {}, from transformed output shape: {}, got {}",
                           format_shape(expected), format_shape(out_shape), format_shape(x_shape)));
    // Only a caller's array can have unusual strides or overlapping elements; one allocated here
    // is in C order and needs no such check.
    if (!requested) check_output_layout(output);
    // The test is on the output, which is the signal in this direction, whereas
    // forward_shaped_entry tests `x`. An output without elements is returned as it is.
    if (!output.empty()) transform_into<T, Op>(x, output, plan, [&] { return dwt_record<T>(w, bc); });
    return output.new_ref().release();
}

// Typed entry of the four periodic functions: the output has the input's
// shape.
template <class T, Direction Op>
PyObject* periodic_entry(Wavelet w, ArrayBorrow x, std::optional<ArrayBorrow> out,
                         const std::optional<ValOrVec>& axes, std::uint64_t level) {
    // Moving `x` and `out` hands their borrows to same_shape_entry, which releases them on each
    // path, so neither may be used here afterwards.
    return same_shape_entry<T, Op>(w, std::move(x), std::move(out), axes, level,
                                   [&] { return dwt_per_record<T>(w); });
}

// ---------------------------------------------------------------------------
// Wrappers

constexpr Param DWT_POS[] = {param::WAVELET, param::X};
// Keyword-only parameters are optional, and bind_args leaves NULL for those not given. Their order
// here should agree with the part after the star in the docstring signatures.
constexpr Param DWT_KW[] = {param::BC, param::AXES, param::LEVEL, param::OUT};
// `out` is required and positional here because the caller has to supply the signal shape, either
// through an array or as a list of extents. It therefore does not appear again among the keywords.
constexpr Param IDWT_POS[] = {param::WAVELET, param::X, param::SHAPE_OR_OUT};
constexpr Param IDWT_KW[] = {param::BC, param::AXES, param::LEVEL};
// No boundary mode is listed, so passing `bc` to a periodic function is a binding error and is not
// silently ignored.
constexpr Param PER_KW[] = {param::AXES, param::LEVEL, param::OUT};

// name_of uses the Direction value as an index, so the entries must stay in the order of that
// enumeration: index 2, for example, gives "dwt_adj". Reordering them would put the wrong function
// name into binding errors.
constexpr DirectionNames DWT_NAMES = {"dwt", "idwt", "dwt_adj", "idwt_adj"};
constexpr DirectionNames PER_NAMES = {"dwt_per", "idwt_per", "dwt_per_adj", "idwt_per_adj"};

// One template serves four Python functions. The direction is a compile-time constant, so each
// instantiation keeps just one branch: dwt and idwt_adj go from signal to coefficients, idwt and
// dwt_adj from coefficients to signal.
template <Direction Op>
PyObject* dwt_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // Argument parsing lies inside guarded too, so a failed conversion or a refused borrow becomes
    // NULL with a Python error set instead of a C++ exception crossing into the interpreter's C
    // code.
    return guarded([&]() -> PyObject* {
        if constexpr (is_analysis(Op)) {
            // The spec is built at compile time and shared by all calls. Its spans only point at
            // the parameter arrays, which is why those need static storage.
            static constexpr FnSpec sig{name_of(DWT_NAMES, Op), DWT_POS, DWT_KW};
            // `a` owns the borrows until they are moved into the typed entry; if anything throws
            // before that, its destructor releases them.
            CallArgs a = parse_transform_args(sig, args, nargs, kwnames);
            // The element type of `x` selects T, so the output has to match it. The type is read
            // before the lambda runs, and only then is `a.x` moved from.
            return dispatch_elem(a.x.elem(), [&]<class T>() {
                return forward_shaped_entry<T, Op>(a.wavelet, std::move(a.x), std::move(a.out), a.bc, a.axes,
                                                   a.level);
            });
        } else {
            static constexpr FnSpec sig{name_of(DWT_NAMES, Op), IDWT_POS, IDWT_KW};
            CallArgs a = parse_transform_args(sig, args, nargs, kwnames);
            // Same dispatch as above, but `shape_or_out` is dereferenced without a test. This
            // relies on the parser having filled it, which follows from SHAPE_OR_OUT being a
            // required parameter in IDWT_POS.
            return dispatch_elem(a.x.elem(), [&]<class T>() {
                return inverse_shaped_entry<T, Op>(a.wavelet, std::move(a.x), std::move(*a.shape_or_out), a.bc,
                                                   a.axes, a.level);
            });
        }
    });
}

// All four periodic directions share one signature and one typed entry, since their output always
// has the shape of `x`. That is why no branch on the direction is needed here.
template <Direction Op>
PyObject* per_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded([&]() -> PyObject* {
        static constexpr FnSpec sig{name_of(PER_NAMES, Op), DWT_POS, PER_KW};
        CallArgs a = parse_transform_args(sig, args, nargs, kwnames);
        // The lambda runs exactly once, for the one matching type, so moving out of `a` inside it
        // is sound.
        return dispatch_elem(a.x.elem(), [&]<class T>() {
            return periodic_entry<T, Op>(a.wavelet, std::move(a.x), std::move(a.out), a.axes, a.level);
        });
    });
}

// ---------------------------------------------------------------------------
// Docstrings

#define VORL_DWT_WAVELET_X                                                           \
    "Parameters\n"                                                                   \
    "----------\n"                                                                   \
    "wavelet : Wavelet\n"                                                            \
    "    The wavelet whose filter bank is applied.\n"                                \
    "x : numpy.ndarray\n"                                                            \
    "    Input array of dtype float32, float64, complex64 or complex128, with any\n" \
    "    number of dimensions and any memory layout.\n"

// `twin` must be a string literal: it is joined to its neighbours just before the full stop. An
// empty one ends the sentence there; a longer one brings its own line break and four-space indent
// to stay inside the parameter's description.
#define VORL_DWT_BC(twin)                                                     \
    "bc : BoundaryCondition, optional\n"                                      \
    "    Boundary extension mode; defaults to `BoundaryCondition.Symmetric`" \
    twin ".\n"

// `header` is the line with the parameter's name and type, passed without a newline because the
// macro adds it.
#define VORL_DWT_AXES(header)                                  \
    header "\n"                                                \
    "    Axes to transform; None (the default) means all axes.\n"

#define VORL_DWT_LEVEL                                                              \
    "level : int, optional\n"                                                       \
    "    Number of decomposition levels; 0 (the default) selects the maximum\n"    \
    "    possible level.\n"

// Used where `x` holds coefficients: inverse_shaped_entry resolves the level from the output
// shape, so the maximum refers to the signal and not to `x`.
#define VORL_DWT_LEVEL_OF_SIGNAL                                                    \
    "level : int, optional\n"                                                       \
    "    Number of decomposition levels; 0 (the default) selects the maximum\n"    \
    "    possible level of the output (signal) shape.\n"

// This text also contains the Returns section, so it has to come after all parameter descriptions
// in a docstring.
#define VORL_DWT_OUT_EXPANDED                                                        \
    "out : numpy.ndarray, optional\n"                                                \
    "    Output array of shape `get_dwt_shape(wavelet, x.shape, axes=axes,\n"       \
    "    level=level)` and of the dtype of `x`, written through its strides;\n"    \
    "    None (the default) means that a new array is allocated.\n"                  \
    "\n"                                                                             \
    "Returns\n"                                                                      \
    "-------\n"                                                                      \
    "numpy.ndarray\n"                                                                \
    "    The coefficients of all levels in the expanded shape (`out` itself when\n" \
    "    it is given).\n"

// Placed directly after `x` in the docstrings that use it, matching the position of the parameter
// in IDWT_POS.
#define VORL_DWT_OUT_SIGNAL                                                              \
    "out : numpy.ndarray | sequence of int\n"                                            \
    "    Either the output array, of the signal shape and the dtype of `x`, or a\n"     \
    "    sequence of ints giving the signal shape, in which case a new array is\n"      \
    "    allocated.\n"

// Begins with the blank line that closes the parameter list and ends without a newline, so it must
// be the last piece of a docstring.
#define VORL_DWT_RETURNS_SIGNAL                                                          \
    "\n"                                                                                 \
    "Returns\n"                                                                          \
    "-------\n"                                                                          \
    "numpy.ndarray\n"                                                                    \
    "    The result in the signal shape (`out` itself when it is an array).\n"          \
    "\n"                                                                                 \
    "Notes\n"                                                                            \
    "-----\n"                                                                            \
    "This function will always allocate an internal copy of the `x` array for its workspace."

// Covers everything after `x` for the periodic functions. It expands VORL_DWT_LEVEL inside, so
// that macro must be defined wherever this one is used.
#define VORL_PER_TAIL                                                                 \
    "axes : int | sequence of int, optional\n"                                        \
    "    Axes to transform; None (the default) means all axes.\n" VORL_DWT_LEVEL      \
    "out : numpy.ndarray, optional\n"                                                 \
    "    Output array with the shape and dtype of `x`, written through its\n"        \
    "    strides; None (the default) means that a new array is allocated.\n"          \
    "\n"                                                                              \
    "Returns\n"                                                                       \
    "-------\n"                                                                       \
    "numpy.ndarray\n"                                                                 \
    "    The result, with the shape of `x` (`out` itself when it is given).\n"

// CPython takes the first line, up to the "--" line and the blank line after it, as the function's
// text signature and leaves it out of `__doc__`. This works only if the line starts with the name
// in the method table, and its parameters must be kept in step with the arrays above by hand.
const char DWT_DOC[] =
    "dwt(wavelet, x, *, bc=BoundaryCondition.Symmetric, axes=None, level=0, out=None)\n"
    "--\n"
    "\n"
    "Forward multi-level Discrete Wavelet Transform (DWT).\n"
    "\n"
    "Convolution with the analysis filters and downsampling, with the signal\n"
    "extended at its edges by the boundary mode. The coefficients of all levels\n"
    "are packed into one expanded array, in general longer than the input along\n"
    "every transformed axis: its shape equals `get_dwt_shape` of the input shape.\n"
    "\n" VORL_DWT_WAVELET_X VORL_DWT_BC("") VORL_DWT_AXES("axes : int | sequence of int, optional")
        VORL_DWT_LEVEL VORL_DWT_OUT_EXPANDED;

// `out` stands before the star and has no default, as IDWT_POS requires.
const char IDWT_DOC[] =
    "idwt(wavelet, x, out, *, bc=BoundaryCondition.Symmetric, axes=None, level=0)\n"
    "--\n"
    "\n"
    "Inverse multi-level Discrete Wavelet Transform (DWT).\n"
    "\n"
    "Reconstructs the signal from coefficients in the expanded shape that `dwt`\n"
    "writes. The input has the expanded shape, the output the signal shape;\n"
    "`out` is either the output array or a sequence of ints giving the signal\n"
    "shape, in which case a new array is allocated.\n"
    "\n" VORL_DWT_WAVELET_X VORL_DWT_OUT_SIGNAL
        VORL_DWT_BC(" and\n    must match the one of the forward transform")
            VORL_DWT_AXES("axes : int | sequence of int, optional") VORL_DWT_LEVEL_OF_SIGNAL VORL_DWT_RETURNS_SIGNAL;

// Shares the signature of idwt, since both take expanded coefficients and need the signal shape
// from the caller.
const char DWT_ADJ_DOC[] =
    "dwt_adj(wavelet, x, out, *, bc=BoundaryCondition.Symmetric, axes=None, level=0)\n"
    "--\n"
    "\n"
    "Adjoint of the forward Discrete Wavelet Transform.\n"
    "\n"
    "Computes the adjoint (transpose) of `dwt`: with `dwt` it forms the adjoint\n"
    "pair used by iterative solvers. The input has the expanded shape, the\n"
    "output the signal shape; `out` is either the output array or a sequence of\n"
    "ints giving the signal shape, in which case a new array is allocated.\n"
    "\n" VORL_DWT_WAVELET_X VORL_DWT_OUT_SIGNAL VORL_DWT_BC("")
        VORL_DWT_AXES("axes : int | sequence of int, optional") VORL_DWT_LEVEL_OF_SIGNAL VORL_DWT_RETURNS_SIGNAL;

// Shares the signature of dwt, since the output shape can be computed from `x` and `out` may be
// left out.
const char IDWT_ADJ_DOC[] =
    "idwt_adj(wavelet, x, *, bc=BoundaryCondition.Symmetric, axes=None, level=0, out=None)\n"
    "--\n"
    "\n"
    "Adjoint of the inverse Discrete Wavelet Transform.\n"
    "\n"
    "Computes the adjoint (transpose) of `idwt`: with `idwt` it forms the adjoint\n"
    "pair used by iterative solvers. The output is in general larger than the\n"
    "input: its shape equals `get_dwt_shape` of the input shape.\n"
    "\n" VORL_DWT_WAVELET_X VORL_DWT_BC(" and\n    must match the one of the inverse transform")
        VORL_DWT_AXES("axes : int or sequence of int, optional") VORL_DWT_LEVEL VORL_DWT_OUT_EXPANDED;

// As an example of the layout, an axis of 5 samples gives 3 approximation samples followed by 2
// details. A second level splits those 3 into 2 and 1, so the axis ends up as 2, 1 and 2 samples,
// still 5 in total.
const char DWT_PER_DOC[] =
    "dwt_per(wavelet, x, *, axes=None, level=0, out=None)\n"
    "--\n"
    "\n"
    "Forward multi-level periodic Discrete Wavelet Transform (DWT).\n"
    "\n"
    "Convolution with the analysis filters under circular (periodic) extension\n"
    "of the signal; the output shape equals the input shape. Along each\n"
    "transformed axis a level leaves the approximation band (ceil(n/2) samples)\n"
    "first and the detail band after it; the next level works on the\n"
    "approximation bands.\n"
    "\n" VORL_DWT_WAVELET_X VORL_PER_TAIL;

const char IDWT_PER_DOC[] =
    "idwt_per(wavelet, x, *, axes=None, level=0, out=None)\n"
    "--\n"
    "\n"
    "Inverse multi-level periodic Discrete Wavelet Transform (DWT).\n"
    "\n"
    "Reconstructs the signal from coefficients laid out as `dwt_per` writes\n"
    "them, under circular (periodic) extension; the output shape equals the\n"
    "input shape.\n"
    "\n" VORL_DWT_WAVELET_X VORL_PER_TAIL;

const char DWT_PER_ADJ_DOC[] =
    "dwt_per_adj(wavelet, x, *, axes=None, level=0, out=None)\n"
    "--\n"
    "\n"
    "Adjoint of the forward periodic Discrete Wavelet Transform.\n"
    "\n"
    "Computes the adjoint (transpose) of `dwt_per`: with `dwt_per` it forms the\n"
    "adjoint pair used by iterative solvers. Circular (periodic) extension; the\n"
    "output shape equals the input shape.\n"
    "\n" VORL_DWT_WAVELET_X VORL_PER_TAIL;

const char IDWT_PER_ADJ_DOC[] =
    "idwt_per_adj(wavelet, x, *, axes=None, level=0, out=None)\n"
    "--\n"
    "\n"
    "Adjoint of the inverse periodic Discrete Wavelet Transform.\n"
    "\n"
    "Computes the adjoint (transpose) of `idwt_per`: with `idwt_per` it forms\n"
    "the adjoint pair used by iterative solvers. Circular (periodic) extension;\n"
    "the output shape equals the input shape.\n"
    "\n" VORL_DWT_WAVELET_X VORL_PER_TAIL;

}  // namespace

// The array has eight entries and no terminating null entry, so code that walks it must go by its
// size. fastcall_entry hides the real function signature behind a cast, and the interpreter picks
// the calling convention from the flags alone, so both flags must stay on each row. The table and
// its docstrings need static storage, because function objects keep pointing at them.
PyMethodDef DWT_METHODS[8] = {
    {"dwt", fastcall_entry<dwt_function<Direction::Forward>>(), METH_FASTCALL | METH_KEYWORDS, DWT_DOC},
    {"idwt", fastcall_entry<dwt_function<Direction::Inverse>>(), METH_FASTCALL | METH_KEYWORDS, IDWT_DOC},
    {"dwt_adj", fastcall_entry<dwt_function<Direction::AdjointForward>>(), METH_FASTCALL | METH_KEYWORDS, DWT_ADJ_DOC},
    {"idwt_adj", fastcall_entry<dwt_function<Direction::AdjointInverse>>(), METH_FASTCALL | METH_KEYWORDS, IDWT_ADJ_DOC},
    {"dwt_per", fastcall_entry<per_function<Direction::Forward>>(), METH_FASTCALL | METH_KEYWORDS, DWT_PER_DOC},
    {"idwt_per", fastcall_entry<per_function<Direction::Inverse>>(), METH_FASTCALL | METH_KEYWORDS, IDWT_PER_DOC},
    {"dwt_per_adj", fastcall_entry<per_function<Direction::AdjointForward>>(), METH_FASTCALL | METH_KEYWORDS, DWT_PER_ADJ_DOC},
    {"idwt_per_adj", fastcall_entry<per_function<Direction::AdjointInverse>>(), METH_FASTCALL | METH_KEYWORDS, IDWT_PER_ADJ_DOC},
};

}  // namespace vorl::py
