// All 33 wavelet types in discriminant order, for building per-wavelet tables.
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

using WaveletTypes = std::tuple<
    Daubechies1, Daubechies2, Daubechies3, Daubechies4, Daubechies5,
    Daubechies6, Daubechies7, Daubechies8, Daubechies9, Daubechies10,
    Symlet4, Symlet5, Symlet6, Coiflet2, Coiflet3,
    Bior1_3, Bior1_5, Bior2_2, Bior2_4, Bior2_6, Bior2_8,
    Bior3_1, Bior3_3, Bior3_5, Bior3_7, Bior3_9,
    Bior4_2, Bior4_4, Bior4_6, Bior5_5, Bior6_8,
    CDF5_3, CDF9_7>;

static_assert(std::tuple_size_v<WaveletTypes> == WAVELET_COUNT);

// Builds a table of WAVELET_COUNT entries, entry k = make.template operator()<W_k>().
template <class Entry, class Make>
constexpr std::array<Entry, WAVELET_COUNT> per_wavelet_table(Make make) {
    return [&]<std::size_t... K>(std::index_sequence<K...>) {
        return std::array<Entry, WAVELET_COUNT>{
            make.template operator()<std::tuple_element_t<K, WaveletTypes>>()...};
    }(std::make_index_sequence<WAVELET_COUNT>{});
}

// Sets table[k] = make.template operator()<W_k>() for the wavelets k with
// In[k], and instantiates make for those only: a table built in parts, each
// compiled in a unit of its own.
template <std::array<bool, WAVELET_COUNT> In, class Entry, class Make>
void fill_per_wavelet(std::array<Entry, WAVELET_COUNT>& table, Make make) {
    [&]<std::size_t... K>(std::index_sequence<K...>) {
        ([&] {
            if constexpr (In[K]) table[K] = make.template operator()<std::tuple_element_t<K, WaveletTypes>>();
        }(), ...);
    }(std::make_index_sequence<WAVELET_COUNT>{});
}

}  // namespace vorl
