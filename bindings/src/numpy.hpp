// The one way the binding includes NumPy's C API. Every translation unit of the
// module shares one API table (`vorl_numpy_api`, hidden from other extensions);
// interpreter.cpp defines it (VORL_NUMPY_DEFINE_API), all others only refer to it.
// The table is filled lazily and thread-safely by `vorl::py::ensure_numpy()`.
#pragma once

#ifndef PY_SSIZE_T_CLEAN
#define PY_SSIZE_T_CLEAN
#endif
#include <Python.h>

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#define PY_ARRAY_UNIQUE_SYMBOL vorl_numpy_api
#ifndef VORL_NUMPY_DEFINE_API
#define NO_IMPORT_ARRAY
#endif
#include <numpy/arrayobject.h>
