// How the build cuts the library's generated units. CMakeLists.txt reads the
// element types, the wavelet families and the kernel part count from these
// lines and generates one unit of each template for each element type (and
// part) or family.
#pragma once

#include <complex>
#include <cstddef>
#include <iterator>

// The element types: the name of their units and the type, X(name, type).
#define VORL_ELEMENT_TYPES(X) X(f32, float) X(f64, double) X(c64, std::complex<float>) X(c128, std::complex<double>)

// The wavelet families: the header of each (src/<name>.hpp, which holds its
// types and filter banks, and the list of them; src/lwt/<name>.hpp, its
// lifting schemes) and the list's name; the dispatch tables' entries of a
// family are made in units of their own, which alone include its filter
// banks and schemes. X(name, list).
#define VORL_WAVELET_FAMILIES(X) \
    X(daubechies, DaubechiesWavelets) X(symlet, SymletWavelets) X(coiflet, CoifletWavelets) X(bior, BiorWavelets)

#include <array>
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

// A table the generated units fill: each sets its filler in `fillers` as the
// module loads; on first use the table is filled in place once by every
// filler set (one missing from the build leaves its entries empty, which
// the tests of the tables report), then by finish(table). Zero-initialised
// before any code runs, it is never made and copied (code that stored every
// empty entry of a table, a few dozen KiB of them).
template <class Table, std::size_t K, class Finish>
const Table& filled_table(const std::array<void (*)(Table&), K>& fillers, const Finish& finish) {
    static Table table;
    static const bool filled = [&] {
        for (const auto fill : fillers)
            if (fill != nullptr) fill(table);
        finish(table);
        return true;
    }();
    static_cast<void>(filled);
    return table;
}
template <class Table, std::size_t K>
const Table& filled_table(const std::array<void (*)(Table&), K>& fillers) {
    return filled_table(fillers, [](Table&) {});
}

}  // namespace vorl
