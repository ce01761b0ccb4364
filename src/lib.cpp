/*
 * Emits no code: compilation stops unless each WIDTH is even, in range and one above its WIDTH_M1.
 */
#include "lib.hpp"
#include "wavelets.hpp"

namespace vorl {
static_assert([] {
    for (std::size_t k = 0; k < WAVELET_COUNT; ++k)
        if (WIDTH[k] % 2 != 0 || WIDTH[k] < 2 || WIDTH[k] > MAX_FILTER_WIDTH || WIDTH_M1[k] + 1 != WIDTH[k]) return false;
    return true;
}());
}  // namespace vorl
