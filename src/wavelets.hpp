// All 33 wavelet types in discriminant order, the families' (daubechies.hpp
// ... bior.hpp) one after another, and tables made from them: for the tests,
// the benchmarks and the checks, which see every wavelet at once (the
// library's units see one family each).
#pragma once

#include <array>
#include <cstddef>
#include <tuple>
#include <utility>

#include "bior.hpp"
#include "coiflet.hpp"
#include "daubechies.hpp"
#include "symlet.hpp"

namespace vorl {

using WaveletTypes = decltype(std::tuple_cat(std::declval<DaubechiesWavelets>(), std::declval<SymletWavelets>(),
                                            std::declval<CoifletWavelets>(), std::declval<BiorWavelets>()));

static_assert(std::tuple_size_v<WaveletTypes> == WAVELET_COUNT);
static_assert([]<std::size_t... K>(std::index_sequence<K...>) {
    return ((index_of(std::tuple_element_t<K, WaveletTypes>::id) == K) && ...);
}(std::make_index_sequence<WAVELET_COUNT>{}), "the wavelet types in discriminant order");

// Builds a table of WAVELET_COUNT entries, entry k = make.template operator()<W_k>().
template <class Entry, class Make>
constexpr std::array<Entry, WAVELET_COUNT> per_wavelet_table(Make make) {
    return [&]<std::size_t... K>(std::index_sequence<K...>) {
        return std::array<Entry, WAVELET_COUNT>{
            make.template operator()<std::tuple_element_t<K, WaveletTypes>>()...};
    }(std::make_index_sequence<WAVELET_COUNT>{});
}

}  // namespace vorl
