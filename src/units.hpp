// How the build cuts the library's generated units. CMakeLists.txt reads the
// element types and the part counts from these lines and generates one unit
// of each template for each element type and part.
#pragma once

#include <complex>
#include <cstddef>

// The element types: the name of their units and the type, X(name, type).
#define VORL_ELEMENT_TYPES(X) X(f32, float) X(f64, double) X(c64, std::complex<float>) X(c128, std::complex<double>)

// The wavelet families: the header of each (src/<name>.hpp, which holds its
// types and filter banks, and the list of them) and the list's name; the
// dispatch tables' entries of a family are made in units of their own, which
// alone include its tables. X(name, list).
#define VORL_WAVELET_FAMILIES(X) \
    X(daubechies, DaubechiesWavelets) X(symlet, SymletWavelets) X(coiflet, CoifletWavelets) X(bior, BiorWavelets)

namespace vorl {

// The convolution kernels of every filter width are compiled in this many
// groups of widths per element type (dwt/width_kernels.hpp).
inline constexpr std::size_t DWT_KERNEL_PARTS = 4;

}  // namespace vorl
