// The coiflet wavelet types: empty tags that filter banks and lifting schemes
// attach their constant data to through specialisations.
#pragma once

#include "lib.hpp"

namespace vorl {

struct Coiflet2 {
    static constexpr Wavelet id = Wavelet::Coiflet2;
};
struct Coiflet3 {
    static constexpr Wavelet id = Wavelet::Coiflet3;
};

}  // namespace vorl
