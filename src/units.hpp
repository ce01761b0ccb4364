// How the build cuts the library's generated units. CMakeLists.txt reads the
// element types and the part counts from these lines and generates one unit
// of each template for each element type and part.
#pragma once

#include <complex>
#include <cstddef>
#include <iterator>

// The element types: the name of their units and the type, X(name, type).
#define VORL_ELEMENT_TYPES(X) X(f32, float) X(f64, double) X(c64, std::complex<float>) X(c128, std::complex<double>)

// The wavelet families: the header of each (src/<name>.hpp, which holds its
// types and filter banks, and the list of them) and the list's name; the
// dispatch tables' entries of a family are made in units of their own, which
// alone include its tables. X(name, list).
#define VORL_WAVELET_FAMILIES(X) \
    X(daubechies, DaubechiesWavelets) X(symlet, SymletWavelets) X(coiflet, CoifletWavelets) X(bior, BiorWavelets)

#include <string_view>

namespace vorl {

// The families in that order, by name.
#define VORL_FAMILY_NAME(name, wavelets) #name,
inline constexpr std::string_view WAVELET_FAMILY_NAMES[] = {VORL_WAVELET_FAMILIES(VORL_FAMILY_NAME)};
#undef VORL_FAMILY_NAME
inline constexpr std::size_t WAVELET_FAMILY_COUNT = std::size(WAVELET_FAMILY_NAMES);
consteval std::size_t family_index(std::string_view name) {
    for (std::size_t k = 0; k < WAVELET_FAMILY_COUNT; ++k)
        if (WAVELET_FAMILY_NAMES[k] == name) return k;
    return WAVELET_FAMILY_COUNT;
}

// The convolution kernels of every filter width are compiled in this many
// groups of widths per element type (dwt/width_kernels.hpp).
inline constexpr std::size_t DWT_KERNEL_PARTS = 4;

}  // namespace vorl
