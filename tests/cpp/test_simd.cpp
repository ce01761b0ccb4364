/*
 * Checks how CPUID and XCR0 words are turned into a SIMD level and into the choice of wide runs.
 * The decision functions take the words as an argument, so the tables start from a fully capable
 * synthetic processor, change one thing per row and compare the result, whatever machine runs the
 * test. The process-wide answers are then compared with the same decisions applied to the words
 * read from the real processor. The last test also switches row narrowing on and off, which is
 * shared state that it has to put back.
 */
#include <gtest/gtest.h>

#include "simd.hpp"

using namespace vorl;
using namespace vorl::cpu_bits;

namespace {
// A processor and OS with everything the AVX2+FMA body needs.
CpuidWords full() {
    CpuidWords w;
    w.max_leaf = 0xD;
    w.leaf1_ecx = SSE3 | SSSE3 | FMA | SSE41 | SSE42 | POPCNT | XSAVE | OSXSAVE | AVX;
    w.leaf7_ebx = BMI1 | AVX2 | BMI2;
    w.max_ext_leaf = 0x80000008u;
    w.ext1_ecx = LZCNT;
    // Bits 0 to 2 set: clearing bit 2 gives the 0x3 row below (no YMM), clearing bit 1 the 0x5 row
    // (no XMM).
    w.xcr0 = 0x7;
    return w;
}
}  // namespace

TEST(SimdLevel, DecisionFromWords) {
    struct Case { const char* what; void (*edit)(CpuidWords&); SimdLevel want; };
    // Rows marked "ignored" leave the feature bits set and withdraw only what makes them valid, so
    // a decision that skips the leaf limit or OSXSAVE check fails. 0xE7 & 0x6 is still 0x6, so
    // extra state bits must not lower the level; an equality test against 0x7 would.
    const Case cases[] = {
        {"all present", [](CpuidWords&) {}, SimdLevel::Avx2Fma},
        {"no SSE3", [](CpuidWords& w) { w.leaf1_ecx &= ~SSE3; }, SimdLevel::Portable},
        {"no SSSE3", [](CpuidWords& w) { w.leaf1_ecx &= ~SSSE3; }, SimdLevel::Portable},
        {"no SSE4.1", [](CpuidWords& w) { w.leaf1_ecx &= ~SSE41; }, SimdLevel::Portable},
        {"no SSE4.2", [](CpuidWords& w) { w.leaf1_ecx &= ~SSE42; }, SimdLevel::Portable},
        {"no POPCNT", [](CpuidWords& w) { w.leaf1_ecx &= ~POPCNT; }, SimdLevel::Portable},
        {"no AVX", [](CpuidWords& w) { w.leaf1_ecx &= ~AVX; }, SimdLevel::Portable},
        {"no FMA", [](CpuidWords& w) { w.leaf1_ecx &= ~FMA; }, SimdLevel::Portable},
        {"no AVX2", [](CpuidWords& w) { w.leaf7_ebx &= ~AVX2; }, SimdLevel::Portable},
        {"no BMI1", [](CpuidWords& w) { w.leaf7_ebx &= ~BMI1; }, SimdLevel::Portable},
        {"no BMI2", [](CpuidWords& w) { w.leaf7_ebx &= ~BMI2; }, SimdLevel::Portable},
        {"no LZCNT", [](CpuidWords& w) { w.ext1_ecx &= ~LZCNT; }, SimdLevel::Portable},
        {"no XSAVE", [](CpuidWords& w) { w.leaf1_ecx &= ~XSAVE; }, SimdLevel::Portable},
        {"no OSXSAVE (xcr0 ignored)", [](CpuidWords& w) { w.leaf1_ecx &= ~OSXSAVE; }, SimdLevel::Portable},
        {"XCR0 without YMM", [](CpuidWords& w) { w.xcr0 = 0x3; }, SimdLevel::Portable},
        {"XCR0 without XMM", [](CpuidWords& w) { w.xcr0 = 0x5; }, SimdLevel::Portable},
        {"XCR0 with extra state", [](CpuidWords& w) { w.xcr0 = 0xE7; }, SimdLevel::Avx2Fma},
        {"max leaf 6 (leaf 7 ignored)", [](CpuidWords& w) { w.max_leaf = 6; }, SimdLevel::Portable},
        {"max leaf 0 (leaf 1 ignored)", [](CpuidWords& w) { w.max_leaf = 0; }, SimdLevel::Portable},
        {"max leaf 7 exactly", [](CpuidWords& w) { w.max_leaf = 7; }, SimdLevel::Avx2Fma},
        {"no extended leaf 0x80000001", [](CpuidWords& w) { w.max_ext_leaf = 0x80000000u; }, SimdLevel::Portable},
        {"extended leaf max exactly 0x80000001", [](CpuidWords& w) { w.max_ext_leaf = 0x80000001u; },
         SimdLevel::Avx2Fma},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps edits from accumulating.
        CpuidWords w = full();
        c.edit(w);
        EXPECT_EQ(decide_simd_level(w), c.want) << c.what;
    }
    // Pins the numeric values too, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(SimdLevel::Portable), 0);
    EXPECT_EQ(static_cast<int>(SimdLevel::Avx2Fma), 1);
}

TEST(SimdLevel, ProcessLevelIsTheDecisionOnThisMachine) {
    EXPECT_EQ(simd_level(), decide_simd_level(read_cpuid_words()));
    EXPECT_EQ(simd_level(), simd_level());
}

TEST(SimdLevel, WideRunsFromWords) {
    auto wide = [] {
        CpuidWords w = full();
        // OR keeps the AVX2 and BMI bits of full(), which the level still needs; xcr0 is replaced
        // outright, so its low bits are listed again.
        w.leaf7_ebx |= AVX512F;
        w.xcr0 = XCR0_SSE | XCR0_AVX | XCR0_OPMASK | XCR0_ZMM_HI256 | XCR0_HI16_ZMM | 1u;
        return w;
    };
    struct Case { const char* what; void (*edit)(CpuidWords&); bool want; };
    const Case cases[] = {
        {"AVX-512F with its state", [](CpuidWords&) {}, true},
        {"no AVX-512F", [](CpuidWords& w) { w.leaf7_ebx &= ~AVX512F; }, false},
        {"XCR0 without opmask state", [](CpuidWords& w) { w.xcr0 &= ~XCR0_OPMASK; }, false},
        {"XCR0 without upper ZMM halves", [](CpuidWords& w) { w.xcr0 &= ~XCR0_ZMM_HI256; }, false},
        {"XCR0 without ZMM16-31", [](CpuidWords& w) { w.xcr0 &= ~XCR0_HI16_ZMM; }, false},
        {"XCR0 without YMM", [](CpuidWords& w) { w.xcr0 &= ~XCR0_AVX; }, false},
        {"level Portable (no AVX2)", [](CpuidWords& w) { w.leaf7_ebx &= ~AVX2; }, false},
        {"max leaf 6 (leaf 7 ignored)", [](CpuidWords& w) { w.max_leaf = 6; }, false},
        {"no OSXSAVE (xcr0 ignored)", [](CpuidWords& w) { w.leaf1_ecx &= ~OSXSAVE; }, false},
    };
    for (const Case& c : cases) {
        CpuidWords w = wide();
        c.edit(w);
        EXPECT_EQ(decide_wide_runs(w), c.want) << c.what;
    }
    EXPECT_FALSE(decide_wide_runs(full())) << "AVX2 alone";
    EXPECT_EQ(wide_runs(), decide_wide_runs(read_cpuid_words()));
    // The block kernels' rows are as wide as the runs unless narrowed.
    EXPECT_EQ(wide_rows(), wide_runs());
    // Narrowing outlives this call, so it must be undone before the test ends. EXPECT rather than
    // ASSERT lets the restore run even if the check between fails. Where wide runs are
    // unavailable, that check holds with or without narrowing.
    narrow_rows(true);
    EXPECT_FALSE(wide_rows());
    narrow_rows(false);
    EXPECT_EQ(wide_rows(), wide_runs());
}
