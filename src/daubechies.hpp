// The daubechies wavelet types: empty tags that filter banks and lifting schemes
// attach their constant data to through specialisations.
#pragma once

#include "lib.hpp"

namespace vorl {

struct Daubechies1 {
    static constexpr Wavelet id = Wavelet::Daubechies1;
};
struct Daubechies2 {
    static constexpr Wavelet id = Wavelet::Daubechies2;
};
struct Daubechies3 {
    static constexpr Wavelet id = Wavelet::Daubechies3;
};
struct Daubechies4 {
    static constexpr Wavelet id = Wavelet::Daubechies4;
};
struct Daubechies5 {
    static constexpr Wavelet id = Wavelet::Daubechies5;
};
struct Daubechies6 {
    static constexpr Wavelet id = Wavelet::Daubechies6;
};
struct Daubechies7 {
    static constexpr Wavelet id = Wavelet::Daubechies7;
};
struct Daubechies8 {
    static constexpr Wavelet id = Wavelet::Daubechies8;
};
struct Daubechies9 {
    static constexpr Wavelet id = Wavelet::Daubechies9;
};
struct Daubechies10 {
    static constexpr Wavelet id = Wavelet::Daubechies10;
};

}  // namespace vorl
