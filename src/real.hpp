// The real type underlying an element type: float for float and
// complex<float>, double for double and complex<double>.
#pragma once

#include <complex>

namespace vorl {

template <class T> struct real_of { using type = T; };
template <class R> struct real_of<std::complex<R>> { using type = R; };
template <class T> using real_t = typename real_of<T>::type;

}  // namespace vorl
