// The symlet wavelet types: empty tags that filter banks and lifting schemes
// attach their constant data to through specialisations.
#pragma once

#include "lib.hpp"

namespace vorl {

struct Symlet4 {
    static constexpr Wavelet id = Wavelet::Symlet4;
};
struct Symlet5 {
    static constexpr Wavelet id = Wavelet::Symlet5;
};
struct Symlet6 {
    static constexpr Wavelet id = Wavelet::Symlet6;
};

}  // namespace vorl
