// Explicit instantiations of the four multilevel entry points of a family
// (par_forward_, par_inverse_, par_adj_forward_, par_adj_inverse_ndarray_multilevel)
// on its transform record, for the four element types; used inside the
// family's namespace.
#pragma once

#include <complex>
#include <cstdint>
#include <span>

#include "ndview.hpp"

#define VORL_ENTRY_POINT(name, Record, T)                                                                \
    template void name<T>(const Record<T>&, const ::vorl::ArrayView<const T>&, const ::vorl::ArrayView<T>&, \
                          std::span<const std::uint64_t>, std::uint64_t);
#define VORL_ENTRY_POINTS_OF(Record, T)                             \
    VORL_ENTRY_POINT(par_forward_ndarray_multilevel, Record, T)     \
    VORL_ENTRY_POINT(par_inverse_ndarray_multilevel, Record, T)     \
    VORL_ENTRY_POINT(par_adj_forward_ndarray_multilevel, Record, T) \
    VORL_ENTRY_POINT(par_adj_inverse_ndarray_multilevel, Record, T)
#define VORL_ENTRY_POINTS(Record)                        \
    VORL_ENTRY_POINTS_OF(Record, float)                  \
    VORL_ENTRY_POINTS_OF(Record, double)                 \
    VORL_ENTRY_POINTS_OF(Record, std::complex<float>)    \
    VORL_ENTRY_POINTS_OF(Record, std::complex<double>)
