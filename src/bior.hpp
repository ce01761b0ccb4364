// The bior wavelet types: empty tags that filter banks and lifting schemes
// attach their constant data to through specialisations.
#pragma once

#include "lib.hpp"

namespace vorl {

struct Bior1_3 {
    static constexpr Wavelet id = Wavelet::Bior1_3;
};
struct Bior1_5 {
    static constexpr Wavelet id = Wavelet::Bior1_5;
};
struct Bior2_2 {
    static constexpr Wavelet id = Wavelet::Bior2_2;
};
struct Bior2_4 {
    static constexpr Wavelet id = Wavelet::Bior2_4;
};
struct Bior2_6 {
    static constexpr Wavelet id = Wavelet::Bior2_6;
};
struct Bior2_8 {
    static constexpr Wavelet id = Wavelet::Bior2_8;
};
struct Bior3_1 {
    static constexpr Wavelet id = Wavelet::Bior3_1;
};
struct Bior3_3 {
    static constexpr Wavelet id = Wavelet::Bior3_3;
};
struct Bior3_5 {
    static constexpr Wavelet id = Wavelet::Bior3_5;
};
struct Bior3_7 {
    static constexpr Wavelet id = Wavelet::Bior3_7;
};
struct Bior3_9 {
    static constexpr Wavelet id = Wavelet::Bior3_9;
};
struct Bior4_2 {
    static constexpr Wavelet id = Wavelet::Bior4_2;
};
struct Bior4_4 {
    static constexpr Wavelet id = Wavelet::Bior4_4;
};
struct Bior4_6 {
    static constexpr Wavelet id = Wavelet::Bior4_6;
};
struct Bior5_5 {
    static constexpr Wavelet id = Wavelet::Bior5_5;
};
struct Bior6_8 {
    static constexpr Wavelet id = Wavelet::Bior6_8;
};
struct CDF5_3 {
    static constexpr Wavelet id = Wavelet::CDF5_3;
};
struct CDF9_7 {
    static constexpr Wavelet id = Wavelet::CDF9_7;
};

}  // namespace vorl
