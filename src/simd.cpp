/*
 * Reads CPUID and XCR0 into plain words and reduces them to two answers, the SIMD level and
 * whether 64-byte runs may be used, each cached on first use. The decide functions touch no
 * hardware, so they can be given any combination of words. A separate atomic flag can narrow the
 * block rows at run time without disturbing either cached answer.
 */
#include "simd.hpp"

#include <cpuid.h>

#include <atomic>

namespace vorl {

SimdLevel decide_simd_level(const CpuidWords& w) noexcept {
    using namespace cpu_bits;
    const std::uint32_t ecx1 = w.max_leaf >= 1 ? w.leaf1_ecx : 0;
    const std::uint32_t ebx7 = w.max_leaf >= 7 ? w.leaf7_ebx : 0;
    const std::uint32_t ecx_ext = w.max_ext_leaf >= 0x80000001u ? w.ext1_ecx : 0;
    // Both state bits must be set, hence the comparison with the whole mask: xcr0 = 0x2 gives 0x2,
    // not 0x6, and fails.
    const bool os_avx = (ecx1 & XSAVE) && (ecx1 & OSXSAVE) &&
                        (w.xcr0 & (XCR0_SSE | XCR0_AVX)) == (XCR0_SSE | XCR0_AVX);
    const bool present[] = {
        (ecx1 & SSE3) != 0,           (ecx1 & SSSE3) != 0,         (ecx1 & SSE41) != 0,
        (ecx1 & SSE42) != 0,          (ecx1 & POPCNT) != 0,        (ecx1 & AVX) != 0 && os_avx,
        (ebx7 & AVX2) != 0 && os_avx, (ebx7 & BMI1) != 0,          (ebx7 & BMI2) != 0,
        (ecx1 & FMA) != 0 && os_avx,  (ecx_ext & LZCNT) != 0,
    };
    for (bool p : present)
        if (!p) return SimdLevel::Portable;
    return SimdLevel::Avx2Fma;
}

bool decide_wide_runs(const CpuidWords& w) noexcept {
    using namespace cpu_bits;
    // The mask is 0xE6, so xcr0 = 0x7 still allows Avx2Fma but not the wide runs.
    constexpr std::uint64_t state = XCR0_SSE | XCR0_AVX | XCR0_OPMASK | XCR0_ZMM_HI256 | XCR0_HI16_ZMM;
    // decide_simd_level has checked the leaf limit and OSXSAVE.
    return decide_simd_level(w) == SimdLevel::Avx2Fma && (w.leaf7_ebx & AVX512F) != 0 && (w.xcr0 & state) == state;
}

CpuidWords read_cpuid_words() noexcept {
    CpuidWords w;
    unsigned a = 0, b = 0, c = 0, d = 0;
    w.max_leaf = __get_cpuid_max(0, nullptr);
    if (w.max_leaf >= 1) {
        __cpuid(1, a, b, c, d);
        w.leaf1_ecx = c;
    }
    if (w.max_leaf >= 7) {
        // Leaf 7 takes its sub-leaf from ECX, which plain __cpuid would leave unset.
        __cpuid_count(7, 0, a, b, c, d);
        w.leaf7_ebx = b;
    }
    // Extended leaves have a maximum of their own, which max_leaf does not bound.
    w.max_ext_leaf = __get_cpuid_max(0x80000000u, nullptr);
    if (w.max_ext_leaf >= 0x80000001u) {
        __cpuid(0x80000001u, a, b, c, d);
        w.ext1_ecx = c;
    }
    // XGETBV faults unless the OS has set CR4.OSXSAVE, which CPUID reports.
    if (w.leaf1_ecx & cpu_bits::OSXSAVE) {
        unsigned lo = 0, hi = 0;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        w.xcr0 = (std::uint64_t(hi) << 32) | lo;
    }
    return w;
}

SimdLevel simd_level() noexcept {
    // A function-local static: one detection, concurrent first callers wait.
    static const SimdLevel level = decide_simd_level(read_cpuid_words());
    return level;
}

bool wide_runs() noexcept {
    static const bool wide = decide_wide_runs(read_cpuid_words());
    return wide;
}

namespace {
std::atomic<bool> rows_narrowed{false};
}

bool wide_rows() noexcept {
    // Narrowing can only turn a true answer false. Relaxed order suffices because the flag
    // publishes no other data.
    return wide_runs() && !rows_narrowed.load(std::memory_order_relaxed);
}

void narrow_rows(bool narrow) noexcept {
    rows_narrowed.store(narrow, std::memory_order_relaxed);
}

}  // namespace vorl
