// The table of every filter width's kernels for an element type, gathered
// on first use from the groups of widths compiled in units of their own
// (dwt/width_kernels.hpp, dwt/kernels_part.cpp.in).
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "dwt/dispatch.hpp"
#include "real.hpp"
#include "units.hpp"

namespace vorl::dwt {

// The widths of group `Part` (N/2 % DWT_KERNEL_PARTS == Part) into the
// table; each group is compiled in a unit of its own for each element type,
// which sets its entry of WIDTH_PARTS as the module loads (the library is
// linked whole, every unit of it): a group missing from the build leaves
// its widths' entries unset, which the tables' test reports.
template <class T, std::size_t Part>
void fill_width_kernels(WidthTable<T>& table);
template <class T>
inline std::array<void (*)(WidthTable<T>&), DWT_KERNEL_PARTS> WIDTH_PARTS{};

// The table of all widths: every group's, and for a complex type the runs of
// rows of its real type's.
template <class T>
const WidthTable<T>& width_kernels() {
    return filled_table(WIDTH_PARTS<T>, [](WidthTable<T>& table) {
        if constexpr (!std::is_same_v<T, real_t<T>>) {
            const WidthTable<real_t<T>>& real = width_kernels<real_t<T>>();
            for (std::size_t i = 0; i < WIDTH_COUNT; ++i)
                for (std::size_t b = 0; b < 2; ++b) {
                    table[i].body[b].rows = real[i].body[b].rows;
                    table[i].body[b].wide = real[i].body[b].wide;
                }
        }
    });
}

}  // namespace vorl::dwt
