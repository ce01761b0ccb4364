"""The module object, its classes, docstrings and text signatures."""
import operator

import pytest

import _vorl_ext as m

W = m.Wavelet
B = m.BoundaryCondition

WAVELETS = [
    "Daubechies1", "Daubechies2", "Daubechies3", "Daubechies4", "Daubechies5",
    "Daubechies6", "Daubechies7", "Daubechies8", "Daubechies9", "Daubechies10",
    "Symlet4", "Symlet5", "Symlet6", "Coiflet2", "Coiflet3",
    "Bior1_3", "Bior1_5", "Bior2_2", "Bior2_4", "Bior2_6", "Bior2_8",
    "Bior3_1", "Bior3_3", "Bior3_5", "Bior3_7", "Bior3_9",
    "Bior4_2", "Bior4_4", "Bior4_6", "Bior5_5", "Bior6_8", "CDF5_3", "CDF9_7",
]
WIDTHS = [2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 8, 10, 12, 12, 18,
          6, 10, 6, 10, 14, 18, 4, 8, 12, 16, 20, 8, 12, 16, 14, 22, 6, 10]
MODES = ["Zero", "Periodic", "Constant", "Symmetric", "Reflect", "Antisymmetric", "Smooth", "Antireflect"]

# The functions present so far, in the order the module adds them.
FUNCTIONS = ["max_level", "max_level_nd", "get_dwt_shape", "lwt", "ilwt", "lwt_adj", "ilwt_adj",
             "dwt", "idwt", "dwt_adj", "idwt_adj", "dwt_per", "idwt_per", "dwt_per_adj", "idwt_per_adj"]

SIGNATURES = {
    "max_level": ("(wavelet, n)", "Maximum decomposition levels for a 1-D signal."),
    "max_level_nd": ("(wavelet, shape, *, axes=None)", "Maximum decomposition levels for an N-D signal."),
    "get_dwt_shape": ("(wavelet, shape, *, axes=None, level=0)",
                      "Output shape of a forward (or adjoint-inverse) multi-level DWT."),
    "lwt": ("(wavelet, x, *, bc=BoundaryCondition.Symmetric, axes=None, level=0, out=None)",
            "Forward multi-level Lifting Wavelet Transform (LWT)."),
    "ilwt": ("(wavelet, x, *, bc=BoundaryCondition.Symmetric, axes=None, level=0, out=None)",
             "Inverse multi-level Lifting Wavelet Transform (LWT)."),
    "lwt_adj": ("(wavelet, x, *, bc=BoundaryCondition.Symmetric, axes=None, level=0, out=None)",
                "Adjoint of the forward Lifting Wavelet Transform."),
    "ilwt_adj": ("(wavelet, x, *, bc=BoundaryCondition.Symmetric, axes=None, level=0, out=None)",
                 "Adjoint of the inverse Lifting Wavelet Transform."),
    "dwt": ("(wavelet, x, *, bc=BoundaryCondition.Symmetric, axes=None, level=0, out=None)",
            "Forward multi-level Discrete Wavelet Transform (DWT)."),
    "idwt": ("(wavelet, x, out, *, bc=BoundaryCondition.Symmetric, axes=None, level=0)",
             "Inverse multi-level Discrete Wavelet Transform (DWT)."),
    "dwt_adj": ("(wavelet, x, out, *, bc=BoundaryCondition.Symmetric, axes=None, level=0)",
                "Adjoint of the forward Discrete Wavelet Transform."),
    "idwt_adj": ("(wavelet, x, *, bc=BoundaryCondition.Symmetric, axes=None, level=0, out=None)",
                 "Adjoint of the inverse Discrete Wavelet Transform."),
    "dwt_per": ("(wavelet, x, *, axes=None, level=0, out=None)",
                "Forward multi-level periodic Discrete Wavelet Transform (DWT)."),
    "idwt_per": ("(wavelet, x, *, axes=None, level=0, out=None)",
                 "Inverse multi-level periodic Discrete Wavelet Transform (DWT)."),
    "dwt_per_adj": ("(wavelet, x, *, axes=None, level=0, out=None)",
                    "Adjoint of the forward periodic Discrete Wavelet Transform."),
    "idwt_per_adj": ("(wavelet, x, *, axes=None, level=0, out=None)",
                     "Adjoint of the inverse periodic Discrete Wavelet Transform."),
}

# Parameter header lines each function's docstring lists, in order.
PARAMETERS = {
    "max_level": ["wavelet : Wavelet", "n : int"],
    "max_level_nd": ["wavelet : Wavelet", "shape : sequence of int", "axes : int | sequence of int, optional"],
    "get_dwt_shape": ["wavelet : Wavelet", "shape : sequence of int", "axes : int | sequence of int, optional",
                      "level : int, optional"],
}
for _name in ("lwt", "ilwt", "lwt_adj", "ilwt_adj"):
    PARAMETERS[_name] = ["wavelet : Wavelet", "x : numpy.ndarray", "bc : BoundaryCondition, optional",
                         "axes : int | sequence of int, optional", "level : int, optional",
                         "out : numpy.ndarray, optional"]
for _name in ("dwt", "idwt_adj"):
    PARAMETERS[_name] = ["wavelet : Wavelet", "x : numpy.ndarray", "bc : BoundaryCondition, optional",
                         "axes : int | sequence of int, optional", "level : int, optional",
                         "out : numpy.ndarray, optional"]
PARAMETERS["idwt_adj"][3] = "axes : int or sequence of int, optional"
for _name in ("idwt", "dwt_adj"):
    PARAMETERS[_name] = ["wavelet : Wavelet", "x : numpy.ndarray", "out : numpy.ndarray | sequence of int",
                         "bc : BoundaryCondition, optional", "axes : int | sequence of int, optional",
                         "level : int, optional"]
for _name in ("dwt_per", "idwt_per", "dwt_per_adj", "idwt_per_adj"):
    PARAMETERS[_name] = ["wavelet : Wavelet", "x : numpy.ndarray", "axes : int | sequence of int, optional",
                         "level : int, optional", "out : numpy.ndarray, optional"]
RETURNS = {"max_level": "int", "max_level_nd": "int", "get_dwt_shape": "tuple of int"}
# Functions whose docstring ends with a Notes section after Returns.
NOTES = {"idwt": "This function will always allocate an internal copy of the `x` array for its workspace.",
         "dwt_adj": "This function will always allocate an internal copy of the `x` array for its workspace."}

WAVELET_DOC = """Wavelets supported for transformations.

Members
-------
Daubechies[1-10]
    Daubechies family wavelets. Daubechies1 is equivalent to the Haar wavelet.
Symlet[4-6]
    Near-symmetric wavelets, least-asymmetric modifications of Daubechies wavelets.
    Symlets[1-3] are equivalent to the corresponding Daubechies wavelet.
Coiflet[2-3]
    Wavelets with vanishing moments for both analysis and synthethesis filters.
Bior[A_B]
    Biorthogonal wavelets use separate analysis and synthesis filters. The naming
    convention `BiorA_B` refers to the order of the synthesis/analysis filter pair.
    A is in the range 1-6, and B is between 1 and 9, but only certain combinations
    of the two are supported. Generally, they must both either be even or odd.
CDF5_3, CDF9_7
    The Cohen\u2013Daubechies\u2013Feauveau wavelets variants (also biorthogonal)."""

BOUNDARY_DOC = """Boundary extension mode used by non-periodic wavelet transforms.

Determines how the signal is extended beyond its edges before
convolution with the wavelet filter.

Members
-------
Zero
    Extend with zeros (zero-padding).
Periodic
    Treat the signal as periodic (circular extension).
Constant
    Repeat the boundary sample value.
Symmetric
    Even (mirror) reflection about the boundary sample.
Reflect
    Odd reflection about a virtual point just outside the boundary.
Antisymmetric
    Even reflection with sign flip.
Smooth
    Linear extrapolation from the two outermost samples.
Antireflect
    Odd-symmetric extension that preserves the first derivative.

Notes
-----
In the LWT transform, these extension modes are seperately applied to
the even and odd elements, and applied at each lifting step independently so
that each update step remains upper (or lower) triangular and trivially invertible."""


def test_module_doc_and_all():
    assert m.__doc__ == ("N-dimensional wavelet transforms for NumPy arrays.\n\n"
                         "See the ``vorl`` package docstring for a full overview.")
    assert len(m.__doc__) == 107
    assert m.__all__ == ["Wavelet", "BoundaryCondition"] + FUNCTIONS
    assert not hasattr(m, "InternalError")


@pytest.mark.parametrize("name", FUNCTIONS)
def test_function_definition(name):
    f = getattr(m, name)
    sig, summary = SIGNATURES[name]
    assert f.__name__ == name
    assert f.__self__ is m
    assert f.__module__ == m.__name__
    assert f.__text_signature__ == sig
    doc = f.__doc__
    assert doc.startswith(summary + "\n\n")
    lines = doc.split("\n")
    assert "Parameters" in lines and lines[lines.index("Parameters") + 1] == "----------"
    headers = [ln for ln in lines[lines.index("Parameters") + 2:lines.index("Returns")]
               if ln and not ln.startswith(" ")]
    assert headers == PARAMETERS[name]
    assert lines[lines.index("Returns") + 1] == "-------"
    assert lines[lines.index("Returns") + 2] == RETURNS.get(name, "numpy.ndarray")
    assert lines[lines.index("Returns") + 3].startswith("    ")
    # max_level alone has no description paragraph between summary and parameters.
    assert (lines[2] == "Parameters") == (name == "max_level")
    if name in NOTES:
        assert lines[-3:] == ["Notes", "-----", NOTES[name]]
    else:
        assert "Notes" not in lines


def test_signature_kinds_of_transforms():
    # The defaults of bc are class members, which inspect of older Pythons
    # cannot rebuild from a text signature: the kinds are read with ast.
    import ast

    def kinds(f):
        args = ast.parse("def f" + f.__text_signature__ + ": pass").body[0].args
        return [a.arg for a in args.args], [a.arg for a in args.kwonlyargs], len(args.defaults)

    assert kinds(m.dwt) == (["wavelet", "x"], ["bc", "axes", "level", "out"], 0)
    assert kinds(m.idwt) == (["wavelet", "x", "out"], ["bc", "axes", "level"], 0)
    assert kinds(m.dwt_adj) == kinds(m.idwt)
    assert kinds(m.idwt_adj) == kinds(m.dwt)
    for f in (m.dwt_per, m.idwt_per, m.dwt_per_adj, m.idwt_per_adj):
        assert kinds(f) == (["wavelet", "x"], ["axes", "level", "out"], 0)
    assert kinds(m.get_dwt_shape) == (["wavelet", "shape"], ["axes", "level"], 0)


def test_inspect_signature_of_level_functions():
    import inspect
    p = inspect.signature(m.max_level_nd).parameters
    assert list(p) == ["wavelet", "shape", "axes"]
    assert p["axes"].kind is inspect.Parameter.KEYWORD_ONLY and p["axes"].default is None


def test_class_docs():
    assert W.__doc__ == WAVELET_DOC
    assert B.__doc__ == BOUNDARY_DOC
    assert W.width.__text_signature__ == "($self)"
    assert W.width.__doc__ == ("Number of filter coefficients for this wavelet.\n\n"
                               "Returns\n-------\nint\n    Filter width (number of taps).")


def test_class_properties():
    for cls, names in ((W, WAVELETS), (B, MODES)):
        assert cls.__module__ == "builtins"
        assert cls.__qualname__ == cls.__name__
        assert cls.__bases__ == (object,)
        assert [k for k in cls.__dict__ if k in names] == names
        with pytest.raises(TypeError):
            cls()
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})
    assert not hasattr(B, "width")


@pytest.mark.parametrize("k", range(33))
def test_wavelet_members(k):
    name = WAVELETS[k]
    w = getattr(W, name)
    assert w is getattr(W, name)
    assert type(w) is W
    assert int(w) == k
    assert w.width() == WIDTHS[k]
    assert repr(w) == str(w) == "Wavelet." + name


def test_member_examples():
    assert W.CDF9_7.width() == 10
    assert W.Bior6_8.width() == 22 and W.Daubechies1.width() == 2 and W.Coiflet3.width() == 18
    assert int(W.Daubechies10) == 9 and int(W.Daubechies1) == 0 and int(W.CDF9_7) == 32
    assert repr(B.Symmetric) == "BoundaryCondition.Symmetric"
    assert repr(B.Zero) == "BoundaryCondition.Zero" and repr(B.Antireflect) == "BoundaryCondition.Antireflect"
    assert [int(getattr(B, n)) for n in MODES] == list(range(8))


def test_members_compare_by_identity():
    assert W.CDF5_3 != 31 and W.CDF5_3 == W.CDF5_3 and W.CDF5_3 != W.CDF9_7
    d = {W.CDF5_3: 1, B.Zero: 2}
    assert d[W.CDF5_3] == 1 and d[B.Zero] == 2
    assert hash(W.CDF5_3) == object.__hash__(W.CDF5_3)
    with pytest.raises(TypeError):
        operator.index(W.CDF5_3)  # int() only, no __index__
    with pytest.raises(AttributeError):
        W.CDF5_3.extra = 1


def test_numpy_is_imported_on_first_use_only():
    import os
    import subprocess
    import sys
    code = ("import sys, _vorl_ext as m\n"
            "a = 'numpy' in sys.modules\n"
            "m.max_level_nd(m.Wavelet.CDF5_3, [8, 8])\n"
            "b = 'numpy' in sys.modules\n"
            "import numpy\n"
            "m.lwt(m.Wavelet.CDF5_3, numpy.zeros(0))\n"
            "print(a, b)\n")
    env = dict(os.environ, PYTHONPATH=os.path.dirname(m.__file__))
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=True)
    assert out.stdout.split() == ["False", "False"]
