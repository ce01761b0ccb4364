// The real type underlying an element type (float for float and
// complex<float>, double for double and complex<double>), and an element
// array read as its real components.
#pragma once

#include <complex>
#include <cstddef>

namespace vorl {

template <class T> struct real_of { using type = T; };
template <class R> struct real_of<std::complex<R>> { using type = R; };
template <class T> using real_t = typename real_of<T>::type;

// The real components of one element: 2 for a complex type, else 1.
template <class T>
inline constexpr std::size_t components_v = sizeof(T) / sizeof(real_t<T>);

// Elements as their components, in memory order (a complex element is its
// real part, then its imaginary part).
template <class T>
inline real_t<T>* comps(T* p) {
    return reinterpret_cast<real_t<T>*>(p);
}
template <class T>
inline const real_t<T>* comps(const T* p) {
    return reinterpret_cast<const real_t<T>*>(p);
}

}  // namespace vorl
