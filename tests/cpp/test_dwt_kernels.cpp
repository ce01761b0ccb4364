// One-level convolution kernels and the per-wavelet operations.
//
// Oracles: a plain reference analysis written from the definition (explicitly
// extended signal, sequential sums) for every width, mode, element type and
// short length, bit for bit; transposes compared as full matrices with small
// integer filters and data (all arithmetic exact); perfect reconstruction and
// inner-product identities for all 33 wavelets through the dispatch tables;
// impulses returning the filter taps; and worked cases.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "dwt.hpp"
#include "wavelets.hpp"

using namespace vorl;
using namespace vorl::dwt;

namespace {

// The looping tests cover a mode only if it is listed here, and a new mode also needs its own case
// in extend, which otherwise returns no sample for it. The order is free, because failure messages
// look names up by int(bc) and not by position in this array.
constexpr BoundaryCondition MODES[] = {
    BoundaryCondition::Zero,      BoundaryCondition::Periodic,      BoundaryCondition::Constant,
    BoundaryCondition::Symmetric, BoundaryCondition::Reflect,       BoundaryCondition::Antisymmetric,
    BoundaryCondition::Smooth,    BoundaryCondition::Antireflect,
};

// Tells make whether the element type can take an imaginary part. The specialization below matches
// std::complex of any real type, and everything else falls back to false.
template <class T> struct is_complex : std::false_type {};
template <class R> struct is_complex<std::complex<R>> : std::true_type {};

// Builds a test value for either kind of element from the same two doubles. A real type drops im,
// so one call such as make<T>(-0.0, -0.0) serves all four element types.
template <class T>
T make(double re, double im) {
    // The choice has to be made at compile time, because T(re, im) does not compile when T is
    // float or double.
    if constexpr (is_complex<T>::value)
        return T(static_cast<real_t<T>>(re), static_cast<real_t<T>>(im));
    else
        return static_cast<T>(re);
}

// Stricter and looser than operator== at once: 0.0 and -0.0 differ here, while two NaNs with the
// same payload and sign are equal. The exact tests need this to notice a lost or gained sign of
// zero.
template <class T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
double sq(const T& v) {
    return static_cast<double>(std::norm(std::complex<double>(v)));
}

// Real inner product over all parts.
template <class T>
long double dot(const std::vector<T>& a, const std::vector<T>& b) {
    // A complex vector counts as a real one of twice the length, with no conjugation to track.
    // That suits the adjoint identities, since the filters are real and act on the two parts
    // separately. Accumulating in long double keeps the error of the check itself small next to
    // the tolerances. The loop runs over a.size(), so b must be at least as long.
    long double r = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const std::complex<long double> u(a[k]), v(b[k]);
        r += u.real() * v.real() + u.imag() * v.imag();
    }
    return r;
}

// Calls f once for each even width from 2 to 22, passing the width as a template argument because
// the kernels take it at compile time. K runs from 0 to 10, giving 2 * K + 2. A failing ASSERT
// inside f returns from that call only, so the remaining widths still run.
template <class F>
void for_each_width(F f) {
    [&]<std::size_t... K>(std::index_sequence<K...>) { (f.template operator()<2 * K + 2>(), ...); }(
        std::make_index_sequence<11>{});
}

// The sample at index j of x extended under mode bc, from the definition of
// each mode as an explicit extension (no sample under Zero outside the lane).
template <class T>
std::optional<T> extend(BoundaryCondition bc, const std::vector<T>& x, long j) {
    using R = real_t<T>;
    // The lane must not be empty: for n = 0 the modes below would take a remainder by zero or read
    // x[0]. reference_analysis checks this before calling. Signed lengths keep the arithmetic with
    // negative j correct.
    const long n = static_cast<long>(x.size());
    if (j >= 0 && j < n) return x[j];
    // C++ remainders take the sign of the dividend, so a second step brings the result into
    // 0..m-1. For j = -1 and m = 6 the first remainder is -1 and the result is 5.
    auto mod = [](long a, long m) { return ((a % m) + m) % m; };
    switch (bc) {
        case BoundaryCondition::Zero: return std::nullopt;
        case BoundaryCondition::Periodic: return x[mod(j, n)];
        case BoundaryCondition::Constant: return j < 0 ? x[0] : x[n - 1];
        case BoundaryCondition::Symmetric: {  // period 2n: x, then x reversed
            // With n = 3 the period is 6. Index -1 maps to r = 5 and reads x[6 - 1 - 5] = x[0],
            // and index 3 maps to r = 3 and reads x[2], so the edge sample appears twice in a row.
            const long r = mod(j, 2 * n);
            return r < n ? x[r] : x[2 * n - 1 - r];
        }
        case BoundaryCondition::Antisymmetric: {  // period 2n: x, then -x reversed
            const long r = mod(j, 2 * n);
            return r < n ? x[r] : -x[2 * n - 1 - r];
        }
        case BoundaryCondition::Reflect: {  // period 2n - 2: x, then x[n-2..1]
            // A single sample would make the period 2n - 2 zero, and mod would divide by it.
            if (n == 1) return x[0];
            // The edge sample is not repeated. With n = 3 the period is 4, and both j = -1 and j =
            // 3 give r = 3, which reads x[6 - 2 - 3] = x[1].
            const long r = mod(j, 2 * n - 2);
            return r < n ? x[r] : x[2 * n - 2 - r];
        }
        case BoundaryCondition::Smooth: {
            // The slopes below need two samples, so a lane of one extends as a constant.
            if (n == 1) return x[0];
            // Continues the line through the two edge samples. For the lane 1, 10, 100, index -5
            // gives 9 * -5 + 1 = -44, and on the other side index 7 gives 90 * 5 + 100 = 550.
            if (j < 0) return (x[1] - x[0]) * static_cast<R>(j) + x[0];
            return (x[n - 1] - x[n - 2]) * static_cast<R>(j - n + 1) + x[n - 1];
        }
        case BoundaryCondition::Antireflect: {
            // Without this exit a lane of one would recurse for ever, since both reflections would
            // keep swapping j and -j.
            if (n == 1) return x[0];
            // Point reflection about x[0] below the lane and about x[n-1] above it.
            if (j < 0) return static_cast<R>(2) * x[0] - *extend(bc, x, -j);
            // The reflected index may fall outside the lane on the other side, so the two branches
            // call each other until it lands inside. Two reflections move the index 2(n - 1)
            // closer, which ends the recursion for n >= 2. With n = 3, index -5 goes to 5, then
            // -1, then 1, and yields 4 * x[0] - 2 * x[2] - x[1].
            return static_cast<R>(2) * x[n - 1] - *extend(bc, x, 2 * (n - 1) - j);
        }
    }
    return std::nullopt;
}

// Reference non-periodic analysis: s[i] = sum over k = N-1..0 of lo[k] xe[2i+p-k],
// sequential from +0 in the element precision, taps without a sample skipped.
template <class T>
void reference_analysis(const std::vector<double>& lo, const std::vector<double>& hi, const std::vector<T>& x,
                        std::optional<BoundaryCondition> bc, std::vector<T>& s, std::vector<T>& d) {
    using R = real_t<T>;
    const long w = static_cast<long>(lo.size());
    // The phase is 1 when half the width is odd and 0 otherwise. Width 2 has p = 1, so output 0
    // reads samples 0 and 1; width 4 has p = 0, so output 0 reads samples -3 to 0.
    const long p = (w / 2) % 2;
    const std::size_t m = coeff_len(x.size(), lo.size());
    s.assign(m, T{});
    d.assign(m, T{});
    for (long i = 0; i < static_cast<long>(m); ++i) {
        T as{}, ad{};
        // Taps run downwards so that samples are added in increasing index. Floating-point
        // addition is not associative, so the bitwise comparison ties the kernels to this order.
        for (long k = w - 1; k >= 0; --k) {
            const long j = 2 * i + p - k;
            std::optional<T> v;
            if (j >= 0 && j < static_cast<long>(x.size()))
                v = x[j];
            else if (bc && !x.empty())
                v = extend(*bc, x, j);
            // Reached with no value when bc is absent, when the mode is Zero, or when the lane is
            // empty. An empty lane therefore leaves both bands at +0.
            if (!v) continue;
            as = as + static_cast<R>(lo[k]) * *v;
            ad = ad + static_cast<R>(hi[k]) * *v;
        }
        s[i] = as;
        d[i] = ad;
    }
}

// Reference transpose of the boundary analysis: from +0, every tap of every
// band index in increasing index and decreasing tap, each term (its two
// products summed) added into the samples its extended index names.
template <class T, std::size_t N>
void reference_adjoint(const std::array<double, N>& lo, const std::array<double, N>& hi, const std::vector<T>& s,
                       const std::vector<T>& d, BoundaryCondition bc, std::vector<T>& x) {
    using R = real_t<T>;
    const long w = N, p = (w / 2) % 2;
    // Only clears x and does not size it: the caller sets the lane length, and that length also
    // decides where the extension folds back.
    std::fill(x.begin(), x.end(), T{});
    for (long i = 0; i < long(s.size()); ++i)
        for (long k = w - 1; k >= 0; --k) {
            // The two products are added to each other before anything touches x. Adding them to x
            // one after the other could round differently and break the bitwise match.
            const T t = static_cast<R>(lo[k]) * s[i] + static_cast<R>(hi[k]) * d[i];
            // The parts come from the library's own BoundaryExtension, so this reference checks
            // summation order and grouping, not the extension rule. ExactMatrices covers the rule
            // by comparing the adjoint with the forward matrix, and AnalysisMatchesReference
            // compares forward with extend.
            for (const Part<R>& part : BoundaryExtension::get_parts<R>(bc, x.size(), 2 * i + p - k))
                x[part.index] = x[part.index] + (part.kind == Part<R>::Index ? t : part.coefficient * t);
        }
}

// Both bounds are inclusive. Small whole numbers stored as doubles keep products and sums free of
// rounding, so matrices can be compared with ==.
std::vector<double> random_ints(std::mt19937& rng, std::size_t n, int lo, int hi) {
    std::uniform_int_distribution<int> dist(lo, hi);
    std::vector<double> v(n);
    for (double& e : v) e = dist(rng);
    return v;
}

// Integer lanes hold whole numbers from -8 to 8 for the exact tests, and real lanes hold values
// between -1 and 1 for the rounding-sensitive ones. Both parts are drawn for real element types
// too, where make drops the second.
template <class T>
std::vector<T> random_lane(std::mt19937& rng, std::size_t n, bool integers) {
    std::uniform_real_distribution<double> real(-1.0, 1.0);
    std::uniform_int_distribution<int> ints(-8, 8);
    std::vector<T> v(n);
    for (T& e : v) e = integers ? make<T>(ints(rng), ints(rng)) : make<T>(real(rng), real(rng));
    return v;
}

// The vector must not be longer than N, since the copy has no bound of its own. A shorter one
// would leave zero taps at the end.
template <std::size_t N>
std::array<double, N> to_array(const std::vector<double>& v) {
    std::array<double, N> a{};
    std::copy(v.begin(), v.end(), a.begin());
    return a;
}

// The kernels take the caller's location as an argument when called directly. The dispatch table
// entries are called without one.
const std::source_location HERE = std::source_location::current();

template <class T>
class DwtKernels : public ::testing::Test {};
using ElementTypes = ::testing::Types<float, double, std::complex<float>, std::complex<double>>;
// Each TYPED_TEST on this fixture runs once per element type, so a body must hold for real and
// complex values in both precisions.
TYPED_TEST_SUITE(DwtKernels, ElementTypes);

}  // namespace

// Analysis against the reference, bit for bit: random data under the index
// modes, integer data (exact arithmetic) under every mode, and ZeroExtension
// equal to Zero.
TYPED_TEST(DwtKernels, AnalysisMatchesReference) {
    using T = TypeParam;
    std::mt19937 rng(7);
    for_each_width([&]<std::size_t N>() {
        for (bool integers : {false, true}) {
            // For real data these are only placeholders of the right length; flo and fhi are
            // filled with random taps below.
            const auto lo = integers ? random_ints(rng, N, -4, 4) : std::vector<double>(N);
            const auto hi = integers ? random_ints(rng, N, -4, 4) : std::vector<double>(N);
            std::vector<double> flo = lo, fhi = hi;
            if (!integers) {
                std::uniform_real_distribution<double> u(-1, 1);
                for (std::size_t k = 0; k < N; ++k) flo[k] = u(rng), fhi[k] = u(rng);
            }
            // Starts at the empty lane and passes through lengths shorter than the filter, where
            // one output can run past both ends, up to lengths with an interior that needs no
            // extension.
            for (std::size_t n = 0; n <= 3 * N + 1; ++n) {
                const auto x = random_lane<T>(rng, n, integers);
                const std::size_t m = coeff_len(n, N);
                // The value 99 marks outputs that have not been written, so a kernel that skips
                // one leaves it visible to the comparison.
                std::vector<T> s(m, make<T>(99, 99)), d(m, make<T>(99, 99)), rs, rd;
                for (BoundaryCondition bc : MODES) {
                    const bool arithmetic = bc == BoundaryCondition::Smooth || bc == BoundaryCondition::Antireflect;
                    // These two modes compute their extended samples, so with rounding the result
                    // would depend on how the kernel groups that arithmetic. Integers remove the
                    // question even in float: with width 22 a Smooth sample is at most 16 * 21 + 8
                    // = 344 in size, and 22 taps of size 4 sum to at most 30272, well under 2^24.
                    // The other modes only copy, negate or drop samples.
                    if (arithmetic && !integers) continue;
                    dwt_forward<N, T>(to_array<N>(flo), to_array<N>(fhi), x, s, d, bc, HERE);
                    reference_analysis(flo, fhi, x, std::optional(bc), rs, rd);
                    for (std::size_t i = 0; i < m; ++i) {
                        ASSERT_TRUE(same_bits(s[i], rs[i]) && same_bits(d[i], rd[i]))
                            << "N=" << N << " n=" << n << " mode=" << BOUNDARY_NAMES[int(bc)] << " i=" << i;
                    }
                }
                // The extension is a type here and not a mode value, so this is a separate call.
                // The reference gets no mode at all, which skips the same taps as Zero.
                dwt_forward<N, T>(to_array<N>(flo), to_array<N>(fhi), x, s, d, ZeroExtension{}, HERE);
                reference_analysis(flo, fhi, x, std::nullopt, rs, rd);
                for (std::size_t i = 0; i < m; ++i)
                    ASSERT_TRUE(same_bits(s[i], rs[i]) && same_bits(d[i], rd[i])) << "N=" << N << " n=" << n;
            }
        }
    });
}

// Synthesis, adjoint and periodic kernels against plain references written
// from their definitions, bit for bit, with random data: the order of the
// additions and the grouping of each term's two products are part of the
// result.
TYPED_TEST(DwtKernels, OtherKernelsMatchReference) {
    using T = TypeParam;
    using R = real_t<T>;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-1, 1);
    for_each_width([&]<std::size_t N>() {
        std::array<double, N> lo, hi;
        for (std::size_t k = 0; k < N; ++k) lo[k] = u(rng), hi[k] = u(rng);
        // One term of the synthesis sums, with both products added first, as the kernels are
        // expected to group them.
        auto term = [&](std::size_t k, const T& a, const T& b) {
            return static_cast<R>(lo[k]) * a + static_cast<R>(hi[k]) * b;
        };
        // Offsets linking tap, band index and sample. Synthesis pairs them by j = 2i + k - o,
        // periodic synthesis by t = 2i + k - q before wrapping. Width 4 gives p = 0, o = 3, q = 1;
        // width 6 gives p = 1, o = 4, q = 2.
        const long w = N, p = (w / 2) % 2, o = w - 1 - p, q = w / 2 - 1;
        for (std::size_t n = 1; n <= 3 * N + 1; ++n) {
            const std::size_t m = coeff_len(n, N);
            const auto s = random_lane<T>(rng, m, false), d = random_lane<T>(rng, m, false);
            std::vector<T> x(n), ref(n);
            // Synthesis: every (i, k) with 2i + k - o = j, in increasing i.
            dwt_inverse<N, T>(lo, hi, s, d, x, HERE);
            for (long j = 0; j < long(n); ++j) {
                // Searching all pairs needs no special case at the ends. For width 4, sample 0
                // takes tap 3 of band index 0 and tap 1 of band index 1, since 0 + 3 - 3 and 2 + 1
                // - 3 are both 0.
                T acc{};
                for (long i = 0; i < long(m); ++i)
                    for (long k = 0; k < w; ++k)
                        if (2 * i + k - o == j) acc = acc + term(k, s[i], d[i]);
                ref[j] = acc;
            }
            for (std::size_t j = 0; j < n; ++j) ASSERT_TRUE(same_bits(x[j], ref[j])) << "N=" << N << " n=" << n;
            // Adjoint of analysis: every tap of every band index through the term list.
            for (BoundaryCondition bc : MODES) {
                dwt_adjoint_forward<N, T>(lo, hi, s, d, x, bc, HERE);
                reference_adjoint(lo, hi, s, d, bc, ref);
                for (std::size_t j = 0; j < n; ++j)
                    ASSERT_TRUE(same_bits(x[j], ref[j])) << "N=" << N << " n=" << n << " " << BOUNDARY_NAMES[int(bc)];
            }
            // Periodic synthesis and analysis.
            const std::size_t pm = n / 2, ps = n - pm;
            // A lane of one has no detail sample, and the wrapping below would take a remainder by
            // pm = 0.
            if (pm == 0) continue;
            const auto bs = random_lane<T>(rng, ps, false), bd = random_lane<T>(rng, pm, false);
            dwt_per_inverse<N, T>(lo, hi, bs, bd, x, HERE);
            // Covers the periodic part only. For odd n the last sample is carried across
            // unchanged, which ExactMatrices and SignedZerosAndDegenerateLanes look at.
            for (long t = 0; t < 2 * long(pm); ++t) {
                T acc{};
                for (long k = w - 1; k >= 0; --k) {
                    // Band samples sit at even positions, so an odd distance has no matching i.
                    // Past this line the division by 2 is exact, also for negative values.
                    if ((t + q - k) % 2 != 0) continue;
                    // Wraps the band index into 0..pm-1. With width 4, pm = 2 and t = 0, tap 3
                    // gives -2 / 2 = -1 and wraps to index 1, while tap 1 gives index 0.
                    const long i = (((t + q - k) / 2) % long(pm) + long(pm)) % long(pm);
                    acc = acc + term(k, bs[i], bd[i]);
                }
                ASSERT_TRUE(same_bits(x[t], acc)) << "N=" << N << " n=" << n << " t=" << t;
            }
            const auto xl = random_lane<T>(rng, n, false);
            std::vector<T> os(ps), od(pm);
            dwt_per_forward<N, T>(lo, hi, xl, os, od, HERE);
            for (long i = 0; i < long(pm); ++i) {
                T as{}, ad{};
                for (long k = w - 1; k >= 0; --k) {
                    // The period is 2 * pm and not n, so the last sample of an odd lane is left
                    // out. With width 4, pm = 2 and i = 0, tap 3 lands on -1 and wraps to sample
                    // 3.
                    const long j = ((2 * i + w / 2 - k) % (2 * long(pm)) + 2 * long(pm)) % (2 * long(pm));
                    as = as + static_cast<R>(lo[k]) * xl[j];
                    ad = ad + static_cast<R>(hi[k]) * xl[j];
                }
                ASSERT_TRUE(same_bits(os[i], as) && same_bits(od[i], ad)) << "N=" << N << " n=" << n;
            }
        }
    });
}

// The transpose of analysis against the reference under special values: -0.0,
// infinities of both signs and NaN scattered through the bands, and bands of
// -0.0 only, for every width and mode and lengths around the edges' reach.
// Equal means the same bits, or NaN on both sides (a NaN's sign depends on
// which operand carried it).
TYPED_TEST(DwtKernels, AdjointSpecialValuesMatchReference) {
    using T = TypeParam;
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(-1, 1);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double specials[] = {-0.0, inf, -inf, nan};
    auto is_nan = [](const T& v) {
        // Widening to complex lets one test serve every element type. A complex value counts as
        // NaN when either part is.
        const std::complex<double> c(v);
        return std::isnan(c.real()) || std::isnan(c.imag());
    };
    for_each_width([&]<std::size_t N>() {
        std::array<double, N> lo, hi;
        for (std::size_t k = 0; k < N; ++k) lo[k] = u(rng), hi[k] = u(rng);
        // Takes in lengths below, at and just above the width, and two longer ones with room for
        // an interior between the edges.
        for (std::size_t n : {std::size_t{1}, std::size_t{2}, N - 1, N, N + 1, 2 * N + 3, 4 * N + 2}) {
            if (n == 0) continue;
            const std::size_t m = coeff_len(n, N);
            // Fill 0 sets both bands to -0.0, fill 1 scatters special values through s, and fill 2
            // through d, at about one index in four.
            for (int fill = 0; fill < 3; ++fill) {
                std::vector<T> s = random_lane<T>(rng, m, false), d = random_lane<T>(rng, m, false);
                std::uniform_int_distribution<std::size_t> pick(0, 3);
                for (std::size_t i = 0; i < m; ++i) {
                    if (fill == 0) {
                        // Separates a sum that starts from +0 from one that starts with its first
                        // term: +0 + -0.0 is +0, while a lone first term could leave -0.0 behind.
                        s[i] = d[i] = make<T>(-0.0, -0.0);
                    } else if (pick(rng) == 0) {
                        const double a = specials[pick(rng)], b = specials[pick(rng)];
                        (fill == 1 ? s[i] : d[i]) = make<T>(a, b);
                    }
                }
                std::vector<T> x(n), ref(n);
                for (BoundaryCondition bc : MODES) {
                    dwt_adjoint_forward<N, T>(lo, hi, s, d, x, bc, HERE);
                    reference_adjoint(lo, hi, s, d, bc, ref);
                    for (std::size_t j = 0; j < n; ++j)
                        ASSERT_TRUE(same_bits(x[j], ref[j]) || (is_nan(x[j]) && is_nan(ref[j])))
                            << "N=" << N << " n=" << n << " fill=" << fill << " " << BOUNDARY_NAMES[int(bc)]
                            << " j=" << j;
                }
            }
        }
    });
}

// Dense matrix of a linear map given as a function filling `out` from `in`.
template <class F>
std::vector<std::vector<double>> matrix(std::size_t rows, std::size_t cols, F apply) {
    // Column c is the image of the c-th unit vector, so a[r][c] is the weight of input c in output
    // r. That describes the whole map only if apply is linear.
    std::vector<std::vector<double>> a(rows, std::vector<double>(cols));
    for (std::size_t c = 0; c < cols; ++c) {
        // Outputs start at 7.0, so apply has to overwrite all of them; an entry left alone or
        // added to would show up in the matrix.
        std::vector<double> in(cols, 0.0), out(rows, 7.0);
        in[c] = 1.0;
        apply(in, out);
        for (std::size_t r = 0; r < rows; ++r) a[r][c] = out[r];
    }
    return a;
}

// The three transposes, as exact matrices with integer filters: the adjoint
// of the boundary analysis for every mode, synthesis against zero-extension
// analysis with reversed filters, periodic synthesis against periodic
// analysis with reversed filters.
TEST(DwtKernelTransposes, ExactMatrices) {
    std::mt19937 rng(11);
    for_each_width([&]<std::size_t N>() {
        const auto lo = to_array<N>(random_ints(rng, N, -5, 5));
        const auto hi = to_array<N>(random_ints(rng, N, -5, 5));
        // Reversal is what makes synthesis the transpose of analysis. Analysis uses tap 2i + p - j
        // between band index i and sample j, and synthesis uses tap j + w - 1 - p - 2i. The two
        // add up to w - 1, so one is the mirror of the other. The periodic pair mirrors in the
        // same way.
        const auto rlo = filter_bank::reversed(lo), rhi = filter_bank::reversed(hi);
        for (std::size_t n = 1; n <= 2 * N + 3; ++n) {
            const std::size_t m = coeff_len(n, N);
            // Lays both bands end to end in one vector, s first, so that the pair of bands becomes
            // a single side of the matrix. The spans refer to v and write through to it.
            auto split = [m](std::vector<double>& v) {
                return std::pair{std::span<double>(v.data(), m), std::span<double>(v.data() + m, m)};
            };
            for (BoundaryCondition bc : MODES) {
                const auto a = matrix(2 * m, n, [&](std::vector<double>& x, std::vector<double>& sd) {
                    auto [s, d] = split(sd);
                    dwt_forward<N, double>(lo, hi, x, s, d, bc, HERE);
                });
                const auto b = matrix(n, 2 * m, [&](std::vector<double>& sd, std::vector<double>& x) {
                    auto [s, d] = split(sd);
                    dwt_adjoint_forward<N, double>(lo, hi, s, d, x, bc, HERE);
                });
                // The adjoint has to equal the transpose entry by entry, hence the swapped
                // indices. No tolerance is needed, as the integer arithmetic is exact in double.
                for (std::size_t r = 0; r < 2 * m; ++r)
                    for (std::size_t c = 0; c < n; ++c)
                        ASSERT_EQ(a[r][c], b[c][r]) << "N=" << N << " n=" << n << " " << BOUNDARY_NAMES[int(bc)];
            }
            const auto za = matrix(2 * m, n, [&](std::vector<double>& x, std::vector<double>& sd) {
                auto [s, d] = split(sd);
                dwt_forward<N, double>(rlo, rhi, x, s, d, ZeroExtension{}, HERE);
            });
            const auto zb = matrix(n, 2 * m, [&](std::vector<double>& sd, std::vector<double>& x) {
                auto [s, d] = split(sd);
                dwt_inverse<N, double>(lo, hi, s, d, x, HERE);
            });
            for (std::size_t r = 0; r < 2 * m; ++r)
                for (std::size_t c = 0; c < n; ++c) ASSERT_EQ(za[r][c], zb[c][r]) << "N=" << N << " n=" << n;

            // For odd n the approximation band is one longer than the detail band, and the two
            // together have exactly n entries, which makes the periodic matrices square.
            const std::size_t ps = n - n / 2;
            auto psplit = [ps, n](std::vector<double>& v) {
                return std::pair{std::span<double>(v.data(), ps), std::span<double>(v.data() + ps, n - ps)};
            };
            const auto pa = matrix(n, n, [&](std::vector<double>& x, std::vector<double>& sd) {
                auto [s, d] = psplit(sd);
                dwt_per_forward<N, double>(lo, hi, x, s, d, HERE);
            });
            const auto pb = matrix(n, n, [&](std::vector<double>& sd, std::vector<double>& x) {
                auto [s, d] = psplit(sd);
                dwt_per_inverse<N, double>(rlo, rhi, s, d, x, HERE);
            });
            for (std::size_t r = 0; r < n; ++r)
                for (std::size_t c = 0; c < n; ++c) ASSERT_EQ(pa[r][c], pb[c][r]) << "N=" << N << " n=" << n;
            // Periodic analysis from its definition: taps at (2i + N/2 - k) mod 2(n/2).
            const std::size_t period = 2 * (n / 2);
            for (std::size_t i = 0; i < n / 2; ++i) {
                std::vector<double> row_s(n, 0.0), row_d(n, 0.0);
                for (std::size_t k = 0; k < N; ++k) {
                    const long j = static_cast<long>(2 * i + N / 2) - static_cast<long>(k);
                    const long r = ((j % long(period)) + long(period)) % long(period);
                    // Taps are added, not assigned, because a lane shorter than the filter wraps
                    // several onto one sample. With N = 4 and n = 2, output 0 gets lo[0] + lo[2]
                    // on sample 0 and lo[1] + lo[3] on sample 1.
                    row_s[r] += lo[k];
                    row_d[r] += hi[k];
                }
                // Goes over all n columns, so for odd n it also requires these rows to ignore the
                // last sample.
                for (std::size_t c = 0; c < n; ++c) {
                    ASSERT_EQ(pa[i][c], row_s[c]) << "N=" << N << " n=" << n;
                    ASSERT_EQ(pa[ps + i][c], row_d[c]) << "N=" << N << " n=" << n;
                }
            }
            if (n % 2) {
                // The extra approximation entry of an odd lane is its last sample with weight 1.
                // For n = 3 that is row 1, column 2.
                ASSERT_EQ(pa[ps - 1][n - 1], 1.0);
            }
        }
    });
}

// All 33 wavelets through the dispatch tables: reconstruction and the
// inner-product identities of the four adjoints, every mode and short length.
TYPED_TEST(DwtKernels, WaveletsReconstructAndAdjointsHold) {
    using T = TypeParam;
    using R = real_t<T>;
    // Random filters cannot reconstruct, so this test runs the real wavelets and has to allow for
    // rounding. The bound follows the precision of the element type.
    const double tol = std::is_same_v<R, float> ? 2e-5 : 1e-13;
    const auto& dt = dwt_dispatch<T>();
    const auto& pt = dwt_per_dispatch<T>();
    std::mt19937 rng(3);
    for (std::size_t w = 0; w < WAVELET_COUNT; ++w) {
        const std::size_t width = WIDTH[w];
        for (std::size_t n = 1; n <= 3 * width; ++n) {
            const auto x = random_lane<T>(rng, n, false);
            const std::size_t m = coeff_len(n, width);
            std::vector<T> s(m), d(m), y(n), s2(m), d2(m);
            const auto bs = random_lane<T>(rng, m, false), bd = random_lane<T>(rng, m, false);
            const auto xr = random_lane<T>(rng, n, false);
            const std::string where = std::string(WAVELET_NAMES[w]) + " n=" + std::to_string(n);
            for (BoundaryCondition bc : MODES) {
                dt.forward[w](x, s, d, bc);
                // The inverse takes no mode: the bands are long enough to recover the lane
                // whichever extension produced them.
                dt.inverse[w](s, d, y);
                for (std::size_t j = 0; j < n; ++j)
                    ASSERT_LT(std::abs(std::complex<double>(y[j]) - std::complex<double>(x[j])), tol)
                        << where << " " << BOUNDARY_NAMES[int(bc)];
                // <forward x, (bs, bd)> = <x, adjoint_forward (bs, bd)>
                dt.adjoint_forward[w](bs, bd, y, bc);
                const long double lhs = dot(s, bs) + dot(d, bd), rhs = dot(x, y);
                // The allowance has a fixed and a relative part, so it works both when the inner
                // product is near zero and when it is large.
                ASSERT_NEAR(double(lhs), double(rhs), tol * 10 * (1 + std::fabs(double(lhs))))
                    << where << " " << BOUNDARY_NAMES[int(bc)];
            }
            // <inverse (bs, bd), xr> = <(bs, bd), adjoint_inverse xr>
            dt.inverse[w](bs, bd, y);
            dt.adjoint_inverse[w](xr, s2, d2);
            ASSERT_NEAR(double(dot(y, xr)), double(dot(bs, s2) + dot(bd, d2)), tol * 10 * (1 + std::fabs(double(dot(y, xr)))))
                << where;

            const std::size_t ps = n - n / 2, pd = n / 2;
            std::vector<T> p_s(ps), p_d(pd), py(n);
            pt.forward[w](x, p_s, p_d);
            pt.inverse[w](p_s, p_d, py);
            for (std::size_t j = 0; j < n; ++j)
                ASSERT_LT(std::abs(std::complex<double>(py[j]) - std::complex<double>(x[j])), tol) << where << " per";
            const auto qs = random_lane<T>(rng, ps, false), qd = random_lane<T>(rng, pd, false);
            // Reuses py as output after its reconstruction check, and compares against p_s and p_d
            // from the periodic forward call above.
            pt.adjoint_forward[w](qs, qd, py);
            ASSERT_NEAR(double(dot(p_s, qs) + dot(p_d, qd)), double(dot(x, py)), tol * 10 * n) << where << " per";
            pt.inverse[w](qs, qd, py);
            std::vector<T> a_s(ps), a_d(pd);
            pt.adjoint_inverse[w](xr, a_s, a_d);
            ASSERT_NEAR(double(dot(py, xr)), double(dot(qs, a_s) + dot(qd, a_d)), tol * 10 * n) << where << " per";
        }
    }
}

// Orthogonal wavelets: the periodic adjoints compute exactly what the
// periodic forward and inverse compute, and adjoint_inverse exactly what
// forward under Zero computes.
TYPED_TEST(DwtKernels, OrthogonalAdjointsAreBitIdentical) {
    using T = TypeParam;
    const auto& dt = dwt_dispatch<T>();
    const auto& pt = dwt_per_dispatch<T>();
    std::mt19937 rng(5);
    // Relies on the orthogonal wavelets filling the table slots from 0 through Coiflet3. A wavelet
    // added in that range without this property would fail here.
    for (std::size_t w = 0; w <= index_of(Wavelet::Coiflet3); ++w) {
        // Mixes odd and even lanes, including a single sample, whose periodic detail band is
        // empty.
        for (std::size_t n : {1u, 2u, 5u, 12u, 37u}) {
            const auto x = random_lane<T>(rng, n, false);
            const std::size_t m = coeff_len(n, WIDTH[w]), ps = n - n / 2, pd = n / 2;
            std::vector<T> s1(m), d1(m), s2(m), d2(m), p1(ps), q1(pd), p2(ps), q2(pd), y1(n), y2(n);
            dt.forward[w](x, s1, d1, BoundaryCondition::Zero);
            dt.adjoint_inverse[w](x, s2, d2);
            pt.forward[w](x, p1, q1);
            pt.adjoint_inverse[w](x, p2, q2);
            for (std::size_t i = 0; i < m; ++i) ASSERT_TRUE(same_bits(s1[i], s2[i]) && same_bits(d1[i], d2[i]));
            for (std::size_t i = 0; i < pd; ++i) ASSERT_TRUE(same_bits(q1[i], q2[i]));
            for (std::size_t i = 0; i < ps; ++i) ASSERT_TRUE(same_bits(p1[i], p2[i]));
            pt.inverse[w](p1, q1, y1);
            pt.adjoint_forward[w](p1, q1, y2);
            for (std::size_t j = 0; j < n; ++j) ASSERT_TRUE(same_bits(y1[j], y2[j])) << WAVELET_NAMES[w];
        }
    }
}

// A unit impulse through analysis gives the analysis taps, and one band
// sample through synthesis the synthesis taps, exactly.
TEST(DwtCases, ImpulsesReturnTheTaps) {
    const auto& dt = dwt_dispatch<double>();
    // One entry per wavelet, in table order, holding analysis lowpass and highpass and then
    // synthesis lowpass and highpass at positions 0 to 3. Copying into vectors gives filters of
    // different widths one common type.
    const auto banks = per_wavelet_table<std::array<std::vector<double>, 4>>([]<class W>() {
        using F = FilterBank<W>;
        auto v = [](const auto& a) { return std::vector<double>(a.begin(), a.end()); };
        return std::array{v(F::analysis_lowpass), v(F::analysis_highpass), v(F::synthesis_lowpass),
                          v(F::synthesis_highpass)};
    });
    for (std::size_t w = 0; w < WAVELET_COUNT; ++w) {
        const long width = static_cast<long>(WIDTH[w]), p = (width / 2) % 2, o = width - 1 - p;
        const std::size_t n = 4 * width;
        const std::size_t m = coeff_len(n, width);
        // Far enough from both ends that the periodic copies of the impulse, at j0 - n and j0 + n,
        // are out of reach. Each output therefore sees one tap or nothing.
        const long j0 = 2 * width + 1;
        std::vector<double> x(n, 0.0), s(m), d(m), y(n);
        x[j0] = 1.0;
        dt.forward[w](x, s, d, BoundaryCondition::Periodic);
        for (long i = 0; i < static_cast<long>(m); ++i) {
            // Solves 2i + p - k = j0 for the tap. For width 4, j0 is 9 and p is 0, so output 5
            // holds tap 1, output 6 holds tap 3, and the others are 0.
            const long k = 2 * i + p - j0;
            const bool tap = k >= 0 && k < width;
            EXPECT_EQ(s[i], tap ? banks[w][0][k] : 0.0) << WAVELET_NAMES[w] << " i=" << i;
            EXPECT_EQ(d[i], tap ? banks[w][1][k] : 0.0) << WAVELET_NAMES[w] << " i=" << i;
        }
        const long i0 = width;
        std::vector<double> bs(m, 0.0), bd(m, 0.0);
        bs[i0] = 1.0;
        dt.inverse[w](bs, bd, y);
        for (long j = 0; j < static_cast<long>(n); ++j) {
            // The synthesis relation solved for the tap. For width 4, i0 = 4 and o = 3 give k = j
            // - 5, so taps 0 to 3 appear at samples 5 to 8.
            const long k = j + o - 2 * i0;
            EXPECT_EQ(y[j], k >= 0 && k < width ? banks[w][2][k] : 0.0) << WAVELET_NAMES[w] << " j=" << j;
        }
        // The lowpass impulse must go before the highpass one is set, otherwise y would hold the
        // sum of both responses.
        bs[i0] = 0.0;
        bd[i0] = 1.0;
        dt.inverse[w](bs, bd, y);
        for (long j = 0; j < static_cast<long>(n); ++j) {
            const long k = j + o - 2 * i0;
            EXPECT_EQ(y[j], k >= 0 && k < width ? banks[w][3][k] : 0.0) << WAVELET_NAMES[w] << " j=" << j;
        }
    }
}

// The extended sample at index j of a lane, read through the width-22
// analysis kernel with a lowpass that has a single tap of 1.
template <class T>
T sample_through_kernel(BoundaryCondition bc, const std::vector<T>& x, long j) {
    // Picks an output i and tap k with 2i + 1 - k = j, the phase of width 22 being 1. From j = -1
    // upwards k is 1 or 2; index 7 gives i = 4 and k = 2. Below that i stays 0 and k = 1 - j
    // grows, so j must be at least -20 to stay within the 22 taps. Upwards, (j + 1) / 2 must stay
    // below the band length.
    const long i = j >= -1 ? (j + 1) / 2 : 0;
    const long k = 2 * i + 1 - j;
    std::array<double, 22> lo{}, hi{};
    lo[k] = 1.0;
    const std::size_t m = coeff_len(x.size(), 22);
    std::vector<T> s(m), d(m);
    dwt_forward<22, T>(lo, hi, x, s, d, bc, HERE);
    return s[i];
}

TEST(DwtCases, BoundarySamplesInsideTheKernel) {
    // Powers of ten make each expected value show which samples went into it and with what weight.
    const double x0 = 1, x1 = 10, x2 = 100;
    const std::vector<double> x3 = {x0, x1, x2};
    struct Case { BoundaryCondition bc; long j; double expect; };
    using B = BoundaryCondition;
    // Indices far outside the lane test repeated wrapping. Antireflect at 7 is reflected to -3,
    // then 3, then 1, giving 4 * 100 - 2 * 1 - 10 = 388. Periodic at -19 has remainder 2 and reads
    // x2.
    const Case cases[] = {
        {B::Periodic, -1, x2},       {B::Periodic, -19, x2},      {B::Constant, -5, x0},     {B::Constant, 7, x2},
        {B::Symmetric, -1, x0},      {B::Symmetric, -4, x2},      {B::Symmetric, 3, x2},     {B::Symmetric, 6, x0},
        {B::Reflect, -1, x1},        {B::Reflect, -3, x1},        {B::Reflect, 3, x1},       {B::Reflect, 4, x0},
        {B::Antisymmetric, -1, -x0}, {B::Antisymmetric, -4, x2},  {B::Antisymmetric, 3, -x2},
        {B::Smooth, -5, (x1 - x0) * -5 + x0}, {B::Smooth, 7, (x2 - x1) * 5 + x2},
        {B::Antireflect, 7, -2 * x0 + 4 * x2 - x1}, {B::Antireflect, -1, 2 * x0 - x1},
        {B::Antireflect, 3, 2 * x2 - x1},           {B::Antireflect, -5, 4 * x0 - 2 * x2 - x1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sample_through_kernel(c.bc, x3, c.j), c.expect) << BOUNDARY_NAMES[int(c.bc)] << " j=" << c.j;
    const std::vector<double> one = {3.0};
    for (long j : {-20L, -2L, -1L, 1L, 2L, 17L}) {
        for (B bc : {B::Periodic, B::Constant, B::Symmetric, B::Reflect, B::Smooth, B::Antireflect})
            EXPECT_EQ(sample_through_kernel(bc, one, j), 3.0) << BOUNDARY_NAMES[int(bc)] << " j=" << j;
        // Antisymmetric has period 2 for a single sample, alternating between the sample and its
        // negative, so it is the one mode here that is not constant.
        EXPECT_EQ(sample_through_kernel(B::Antisymmetric, one, j), j % 2 ? -3.0 : 3.0) << j;
    }
    // Both extrapolating modes agree on two samples (width 22, far out).
    const std::vector<double> two = {2.0, 5.0};
    // Two samples define one line, and repeated point reflection stays on it. At index -3 the line
    // through 2 and 5 gives 2 - 3 * 3 = -7.
    EXPECT_EQ(sample_through_kernel(B::Smooth, two, -3), 4 * 2.0 - 3 * 5.0);
    EXPECT_EQ(sample_through_kernel(B::Antireflect, two, -3), 4 * 2.0 - 3 * 5.0);
    // complex128 Smooth, part by part.
    const std::vector<std::complex<double>> c = {{1, 2}, {3, 5}};
    EXPECT_EQ(sample_through_kernel(B::Smooth, c, -2), std::complex<double>(-3, -4));
}

// Edge rules of the narrowest filter on an odd lane, per mode.
TEST(DwtCases, WidthTwoOddLaneLastOutput) {
    const std::array<double, 2> lo = {0.5, 0.25}, hi = {1.0, -2.0};
    const std::vector<double> x = {3, 5, 11};
    struct Case { BoundaryCondition bc; double ext; };
    using B = BoundaryCondition;
    const Case cases[] = {{B::Periodic, 3}, {B::Constant, 11}, {B::Symmetric, 11}, {B::Reflect, 5},
                          {B::Antisymmetric, -11}, {B::Smooth, 17}, {B::Antireflect, 17}};
    std::vector<double> s(2), d(2);
    for (const Case& c : cases) {
        dwt_forward<2, double>(lo, hi, x, s, d, c.bc, HERE);
        EXPECT_EQ(s[0], 0.25 * 3 + 0.5 * 5);
        EXPECT_EQ(s[1], 0.25 * 11 + 0.5 * c.ext) << BOUNDARY_NAMES[int(c.bc)];
        EXPECT_EQ(d[1], -2.0 * 11 + 1.0 * c.ext) << BOUNDARY_NAMES[int(c.bc)];
    }
    dwt_forward<2, double>(lo, hi, x, s, d, B::Zero, HERE);
    // Under Zero the outside tap adds nothing, leaving the in-lane product alone.
    EXPECT_EQ(s[1], 0.25 * 11);
}

// The adjoint of width-2 analysis on five samples: the last tap folds back
// differently in every mode.
TEST(DwtCases, AdjointWorkedExample) {
    const std::array<double, 2> lo = {0.5, 0.25}, hi = {1.0, -2.0};
    const std::vector<double> s = {1, 2, 3}, d = {10, 20, 30};
    using B = BoundaryCondition;
    struct Case { B bc; std::vector<double> x; };
    // Tap 1 of the three band pairs gives -19.75, -39.5 and -59.25 at samples 0, 2 and 4, and tap
    // 0 gives 10.5 and 21 at samples 1 and 3. The last term, 0.5 * 3 + 30 = 31.5, belongs to index
    // 5 outside the lane. Periodic adds it to sample 0 and Reflect to sample 3. Smooth adds 63 to
    // sample 4 and subtracts 31.5 from sample 3, because x5 = 2 * x4 - x3.
    const Case cases[] = {
        {B::Zero, {-19.75, 10.5, -39.5, 21, -59.25}},      {B::Periodic, {11.75, 10.5, -39.5, 21, -59.25}},
        {B::Constant, {-19.75, 10.5, -39.5, 21, -27.75}},  {B::Symmetric, {-19.75, 10.5, -39.5, 21, -27.75}},
        {B::Reflect, {-19.75, 10.5, -39.5, 52.5, -59.25}}, {B::Antisymmetric, {-19.75, 10.5, -39.5, 21, -90.75}},
        {B::Smooth, {-19.75, 10.5, -39.5, -10.5, 3.75}},   {B::Antireflect, {-19.75, 10.5, -39.5, -10.5, 3.75}},
    };
    for (const Case& c : cases) {
        // The old contents must vanish: the adjoint overwrites x and does not add to it.
        std::vector<double> x(5, 123.0);
        dwt_adjoint_forward<2, double>(lo, hi, s, d, x, c.bc, HERE);
        EXPECT_EQ(x, c.x) << BOUNDARY_NAMES[int(c.bc)];
    }
}

TEST(DwtCases, PeriodicSynthesisWorkedExamples) {
    const auto& syn = FilterBank<Daubechies1>::synthesis_lowpass;
    const auto& syh = FilterBank<Daubechies1>::synthesis_highpass;
    std::vector<double> x(2);
    dwt_per_inverse<2, double>(syn, syh, std::vector<double>{1.0}, std::vector<double>{3.0}, x, HERE);
    // With h = 1/sqrt(2) the two outputs are h + 3h = 4h and h - 3h = -2h, compared exactly down
    // to the last bit.
    EXPECT_EQ(x, (std::vector<double>{2.8284271247461903, -1.4142135623730954}));
    std::vector<float> xf(2);
    dwt_per_inverse<2, float>(syn, syh, std::vector<float>{1.0f}, std::vector<float>{0.0f}, xf, HERE);
    EXPECT_EQ(xf, (std::vector<float>{0.70710677f, 0.70710677f}));
    dwt_per_inverse<2, float>(syn, syh, std::vector<float>{1.0f}, std::vector<float>{3.0f}, xf, HERE);
    EXPECT_EQ(xf, (std::vector<float>{2.828427f, -1.4142134f}));
    // Zero taps are not skipped: 0 * inf gives NaN.
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> y(8);
    // The infinite detail sample reaches outputs 0 to 5. Nonzero taps carry it to outputs 2, 3 and
    // 4 with their own sign, zero taps turn it into NaN at 0, 1 and 5, and outputs 6 and 7 are out
    // of its reach.
    DiscreteTransform<CDF5_3>::inverse_per<double>(std::vector<double>(4, 0.0), std::vector<double>{0, inf, 0, 0}, y);
    EXPECT_TRUE(std::isnan(y[0]) && std::isnan(y[1]) && std::isnan(y[5]));
    EXPECT_EQ(y[2], inf);
    EXPECT_EQ(y[3], -inf);
    EXPECT_EQ(y[4], inf);
    EXPECT_TRUE(y[6] == 0.0 && !std::signbit(y[6]) && y[7] == 0.0 && !std::signbit(y[7]));
}

// Lanes of -0.0 give +0.0 everywhere; an odd periodic lane copies its last
// sample bit for bit; empty lanes fill or skip as documented.
TYPED_TEST(DwtKernels, SignedZerosAndDegenerateLanes) {
    using T = TypeParam;
    const auto& dt = dwt_dispatch<T>();
    const auto& pt = dwt_per_dispatch<T>();
    // The comparison with 0.0 also accepts -0.0, so the sign bits are checked separately, for both
    // parts.
    auto positive_zero = [](const T& v) {
        const std::complex<double> c(v);
        return c == 0.0 && !std::signbit(c.real()) && !std::signbit(c.imag());
    };
    for (std::size_t w = 0; w < WAVELET_COUNT; ++w) {
        for (std::size_t n : {1u, 2u, 7u, 30u}) {
            const std::vector<T> x(n, make<T>(-0.0, -0.0));
            const std::size_t m = coeff_len(n, WIDTH[w]);
            std::vector<T> s(m), d(m), y(n);
            for (BoundaryCondition bc : MODES) {
                dt.forward[w](x, s, d, bc);
                for (std::size_t i = 0; i < m; ++i) ASSERT_TRUE(positive_zero(s[i]) && positive_zero(d[i]));
            }
            dt.inverse[w](std::vector<T>(m, make<T>(-0.0, -0.0)), std::vector<T>(m, make<T>(-0.0, -0.0)), y);
            for (std::size_t j = 0; j < n; ++j) ASSERT_TRUE(positive_zero(y[j]));
            std::vector<T> ps(n - n / 2), pd(n / 2);
            pt.forward[w](x, ps, pd);
            // Leaves out the last approximation entry of an odd lane. It is a copy and not a sum,
            // so it keeps the -0.0 that the summed entries lose.
            for (std::size_t i = 0; i + (n % 2) < ps.size(); ++i) ASSERT_TRUE(positive_zero(ps[i]));
            if (n % 2) {
                ASSERT_TRUE(same_bits(ps.back(), x.back()));
            }
        }
        // Empty lane: bands of N/2 - p zeros.
        const std::size_t m0 = coeff_len(0, WIDTH[w]);
        std::vector<T> s(m0, make<T>(5, 5)), d(m0, make<T>(5, 5)), none;
        dt.forward[w](none, s, d, BoundaryCondition::Symmetric);
        for (std::size_t i = 0; i < m0; ++i) ASSERT_TRUE(positive_zero(s[i]) && positive_zero(d[i]));
        // With nothing to write, these calls only have to accept the lengths and return without
        // aborting.
        dt.inverse[w](s, d, none);
        dt.adjoint_forward[w](s, d, none, BoundaryCondition::Antireflect);
        pt.forward[w](none, none, none);
        pt.inverse[w](none, none, none);
    }
}

// Rotating an even lane by two samples rotates both periodic bands by one.
TEST(DwtCases, PeriodicRotationIsBitExact) {
    const auto& pt = dwt_per_dispatch<double>();
    std::mt19937 rng(9);
    for (std::size_t w = 0; w < WAVELET_COUNT; ++w) {
        // Only even lengths, because the last sample of an odd lane stands outside the period and
        // would not rotate with the rest.
        for (std::size_t n : {2u, 4u, 10u, 46u}) {
            const auto x = random_lane<double>(rng, n, false);
            std::vector<double> xr(n), s(n / 2), d(n / 2), sr(n / 2), dr(n / 2);
            for (std::size_t j = 0; j < n; ++j) xr[j] = x[(j + 2) % n];
            pt.forward[w](x, s, d);
            pt.forward[w](xr, sr, dr);
            for (std::size_t i = 0; i < n / 2; ++i) {
                // Shifting by two samples turns output i into output i + 1 with the same taps on
                // the same samples in the same order. Identical bits thus require the wrapped
                // edges to add in the same order as the interior.
                ASSERT_TRUE(same_bits(sr[i], s[(i + 1) % (n / 2)])) << WAVELET_NAMES[w] << " n=" << n;
                ASSERT_TRUE(same_bits(dr[i], d[(i + 1) % (n / 2)])) << WAVELET_NAMES[w] << " n=" << n;
            }
        }
    }
}

// Length checks: messages, values, the operation's location, nothing written.
TEST(DwtCases, LengthChecks) {
    const auto& dt = dwt_dispatch<double>();
    const auto& pt = dwt_per_dispatch<double>();
    const std::size_t w = index_of(Wavelet::Daubechies2);  // width 4
    // Passes only if the call throws AbortError with exactly this text and a location in
    // dwt/transform.hpp. A normal return is recorded as a failure, and any other exception leaves
    // the helper.
    auto expect_abort = [](auto call, const std::string& text) {
        try {
            call();
            ADD_FAILURE() << "no abort: " << text;
        } catch (const AbortError& e) {
            EXPECT_EQ(std::string(e.what()), text);
            EXPECT_NE(std::string(e.file()).find("dwt/transform.hpp"), std::string::npos) << e.file();
        }
    };
    const std::string eq = "assertion `left == right` failed: ";
    std::vector<double> x(10, 1.0), s7(7, 9.0), d8(8, 9.0), s8(8, 9.0);
    expect_abort([&] { dt.forward[w](x, s7, d8, BoundaryCondition::Zero); },
                 eq + "'d.len()' must be equal to 's.len()'\n  left: 7\n right: 8");
    const std::size_t m = coeff_len(10, 4);  // 7
    std::vector<double> s_long(m + 1, 9.0), d_long(m + 1, 9.0);
    expect_abort([&] { dt.forward[w](x, s_long, d_long, BoundaryCondition::Zero); },
                 eq + "'s.len()` and `d.len()' are inconsistent with 'x.len()'\n  left: 7\n right: 8");
    expect_abort([&] { dt.inverse[w](s_long, d_long, x); },
                 eq + "'s.len()` and `d.len()' are inconsistent with 'x.len()'\n  left: 7\n right: 8");
    expect_abort([&] { dt.adjoint_forward[w](s7, d8, x, BoundaryCondition::Zero); },
                 eq + "'d.len()' must be equal to 's.len()'\n  left: 7\n right: 8");
    expect_abort([&] { dt.adjoint_inverse[w](x, s_long, d_long); },
                 eq + "'s.len()` and `d.len()' are inconsistent with 'x.len()'\n  left: 7\n right: 8");
    // The lengths are checked before any output is touched, so the lane and the bands handed to
    // the failing calls keep their values.
    EXPECT_EQ(x, std::vector<double>(10, 1.0));
    EXPECT_EQ(s_long, std::vector<double>(m + 1, 9.0));

    const std::string first = "'d.len()' must be equal to or 1 less than 's.len()'";
    std::vector<double> s3(3), d3(3), s5(5), d5(5), s2(2), d2(2), d1(1), x9(9), x3(3), x99(99), x0;
    // Here 7 + 3 matches the ten samples, so only the rule between the two bands can object.
    expect_abort([&] { pt.forward[w](x, s7, d3); }, first);
    expect_abort([&] { pt.forward[w](x0, x0, d1); }, first);
    // Both rules are broken, since 7 + 3 is not 99 either. The expected message shows that the
    // bands are compared with each other first.
    expect_abort([&] { pt.forward[w](x99, s7, d3); }, first);
    expect_abort([&] { pt.forward[w](x9, s5, d5); },
                 eq + "'s.len()` + `d.len()' must be equal to `x.len()'\n  left: 9\n right: 10");
    expect_abort([&] { pt.inverse[w](s2, d2, x3); },
                 eq + "'s.len()` + `d.len()' must be equal to `x.len()'\n  left: 3\n right: 4");
    expect_abort([&] { pt.adjoint_forward[w](s3, d1, x3); }, first);
    // The total of 3 is right, but the detail band is the longer one, which is not allowed.
    expect_abort([&] { pt.adjoint_inverse[w](x3, d1, s2); }, first);
}

TEST(DwtCases, BandLength) {
    for (std::size_t n = 0; n < 200; ++n)
        for (std::size_t w = 2; w <= 22; w += 2) {
            ASSERT_EQ(coeff_len(n, w), (n + w / 2) / 2 + (w / 2) / 2);
            // The same length split by phase. When half the width is odd, n / 2 is rounded up and
            // one is taken off, otherwise it is rounded down. For n = 5 and width 6 both forms
            // give 5: (5 + 3) / 2 + 1 and 3 + 3 - 1.
            ASSERT_EQ(coeff_len(n, w), w % 4 == 2 ? (n - n / 2) + w / 2 - 1 : n / 2 + w / 2);
        }
    // Adding w / 2 to this n would wrap around, so coeff_len has to reach the result without
    // forming that sum.
    EXPECT_EQ(coeff_len(SIZE_MAX, 22), SIZE_MAX / 2 + 1 + 10);
}

// Daubechies1 on two samples, whatever the mode.
TEST(DwtCases, HaarPairEveryMode) {
    const auto& dt = dwt_dispatch<double>();
    const double a = 3.0, b = -7.5, h = 0.7071067811865476;
    std::vector<double> s(1), d(1);
    for (BoundaryCondition bc : MODES) {
        // Width 2 and two samples give a single output that reads samples 0 and 1 only. No
        // extended sample is involved, so the mode cannot matter.
        dt.forward[0](std::vector<double>{a, b}, s, d, bc);
        EXPECT_EQ(s[0], h * a + h * b);
        EXPECT_EQ(d[0], h * a - h * b);
    }
}

// Single precision is the float computation with float coefficients, not the
// double result rounded.
TEST(DwtCases, SinglePrecisionRoundsCoefficientsOnce) {
    std::mt19937 rng(1);
    const auto& lo = FilterBank<Daubechies6>::analysis_lowpass;
    const auto& hi = FilterBank<Daubechies6>::analysis_highpass;
    const auto xd = random_lane<double>(rng, 40, false);
    std::vector<float> xf(xd.begin(), xd.end());
    const std::size_t m = coeff_len(40, 12);
    std::vector<float> s(m), d(m);
    dwt_forward<12, float>(lo, hi, xf, s, d, BoundaryCondition::Symmetric, HERE);
    std::size_t differs_from_rounded_double = 0;
    // These outputs need no extension: width 12 has phase 0, so output 6 reads samples 1 to 12 and
    // output 19 reads samples 27 to 38 of the 40.
    for (std::size_t i = 6; i < 20; ++i) {
        float acc = 0.0f;
        double accd = 0.0;
        for (long k = 11; k >= 0; --k) {
            acc = acc + static_cast<float>(lo[k]) * xf[2 * i - k];
            // Uses the float samples too, so the two sums differ only in the precision of the taps
            // and the arithmetic, not in their input.
            accd = accd + lo[k] * static_cast<double>(xf[2 * i - k]);
        }
        EXPECT_TRUE(same_bits(s[i], acc)) << i;
        differs_from_rounded_double += s[i] != static_cast<float>(accd);
    }
    // Makes sure the bitwise check above can tell the two computations apart: at least one output
    // must differ from the rounded double sum.
    EXPECT_GT(differs_from_rounded_double, 0u);
}
