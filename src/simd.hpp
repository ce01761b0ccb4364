// Process-wide SIMD level and the one choice of a body made from it. The level
// is detected once, on the first call that needs it, from CPUID and XCR0, and
// never changes after; every vectorised operation (lifting engine, convolution
// interiors, lane splits) picks its body through `process_body`/`with_body`.
#pragma once

#include <cstdint>
#include <utility>

// Marks a function compiled for AVX2 and FMA; such functions run only in the
// Avx2 body (simd_level() is Avx2Fma), the rest of the build stays at the
// baseline. The build never contracts products and sums, so adding FMA to a
// target changes no result; only explicit fused operations fuse.
#define VORL_AVX2_FN __attribute__((target("avx2,fma")))
// Marks a function compiled for AVX-512F besides: the convolution kernels'
// vector runs on 64-byte vectors, which the Avx2 body calls in place of its
// 32-byte ones when the processor and OS have them (wide_runs()). Those runs
// form every output with the same operations at either width, so a result
// has the same bits whichever runs.
#define VORL_AVX512_FN __attribute__((target("avx512f,avx2,fma")))

namespace vorl {

enum class SimdLevel : std::uint8_t { Portable = 0, Avx2Fma = 1 };

// The raw processor words the decision reads. Words of leaves above the
// reported maximum leaf are ignored, and so is xcr0 unless CPUID reports
// OSXSAVE, whatever values they hold.
struct CpuidWords {
    std::uint32_t max_leaf = 0;           // CPUID leaf 0, EAX
    std::uint32_t leaf1_ecx = 0;          // CPUID leaf 1, ECX
    std::uint32_t leaf7_ebx = 0;          // CPUID leaf 7 sub-leaf 0, EBX
    std::uint32_t max_ext_leaf = 0;       // CPUID leaf 0x80000000, EAX
    std::uint32_t ext1_ecx = 0;           // CPUID leaf 0x80000001, ECX
    std::uint64_t xcr0 = 0;               // XGETBV(0)
};

namespace cpu_bits {
// Leaf 1, ECX.
inline constexpr std::uint32_t SSE3 = 1u << 0, SSSE3 = 1u << 9, FMA = 1u << 12, SSE41 = 1u << 19,
                               SSE42 = 1u << 20, POPCNT = 1u << 23, XSAVE = 1u << 26, OSXSAVE = 1u << 27,
                               AVX = 1u << 28;
// Leaf 7 sub-leaf 0, EBX.
inline constexpr std::uint32_t BMI1 = 1u << 3, AVX2 = 1u << 5, BMI2 = 1u << 8, AVX512F = 1u << 16;
// Leaf 0x80000001, ECX.
inline constexpr std::uint32_t LZCNT = 1u << 5;
// XCR0: SSE and AVX register state enabled by the operating system.
inline constexpr std::uint64_t XCR0_SSE = 1u << 1, XCR0_AVX = 1u << 2;
// XCR0: the AVX-512 state (opmask registers, upper halves of ZMM0-15, ZMM16-31).
inline constexpr std::uint64_t XCR0_OPMASK = 1u << 5, XCR0_ZMM_HI256 = 1u << 6, XCR0_HI16_ZMM = 1u << 7;
}  // namespace cpu_bits

// The decision as a pure function of the words: Avx2Fma when SSE3, SSSE3,
// SSE4.1, SSE4.2, POPCNT, AVX, AVX2, BMI1, BMI2, FMA and LZCNT are present and
// the OS has enabled the AVX state (AVX, AVX2 and FMA count only then).
SimdLevel decide_simd_level(const CpuidWords& w) noexcept;

// Reads the words of the running processor (leaf limits and OSXSAVE checked
// before the dependent leaves and XGETBV are read).
CpuidWords read_cpuid_words() noexcept;

// The process-wide level; the first call runs the detection, concurrent first
// callers wait for it.
SimdLevel simd_level() noexcept;

// Whether the Avx2 body runs the convolution kernels' vector runs on 64-byte
// vectors: the level is Avx2Fma, AVX-512F is present and the OS has enabled
// its state as well as the AVX state.
bool decide_wide_runs(const CpuidWords& w) noexcept;

// The decision for the running processor, made once like simd_level().
bool wide_runs() noexcept;

// Whether the Avx2 body's block kernels (many adjacent lanes at once) form
// their rows with 64-byte vectors: wide_runs(), unless narrowed. Either
// width forms every row with the same operations, so the same bits; tests
// narrow the rows to check the 32-byte ones on processors that have the
// wider. Process-wide: narrow them only while no transform runs.
bool wide_rows() noexcept;
void narrow_rows(bool narrow) noexcept;

// The two bodies of a vectorised operation: baseline code, or functions marked
// VORL_AVX2_FN.
enum class Body : unsigned char { Portable, Avx2 };

// The body this process runs: Avx2 when the SIMD level is Avx2Fma.
inline Body process_body() noexcept {
    return simd_level() == SimdLevel::Avx2Fma ? Body::Avx2 : Body::Portable;
}

// Calls f.template operator()<B>() with B = body: a body chosen at run time
// becomes the template argument of the code that runs it.
template <class F>
inline void with_body(Body body, F&& f) {
    if (body == Body::Avx2) std::forward<F>(f).template operator()<Body::Avx2>();
    else std::forward<F>(f).template operator()<Body::Portable>();
}

// The same with the body of the process.
template <class F>
inline void with_body(F&& f) {
    with_body(process_body(), std::forward<F>(f));
}

}  // namespace vorl
