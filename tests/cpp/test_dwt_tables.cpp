// The convolution tables are whole: every wavelet's operations and forms for
// many lanes in both bodies, and every filter width's kernels, are set (a
// table part or family that the build lost leaves its entries null), each
// form with its own wavelet's width and filters.
#include <gtest/gtest.h>

#include <complex>
#include <cstddef>
#include <string>

#include "dwt/dispatch.hpp"
#include "dwt/width_table.hpp"
#include "lib.hpp"
#include "simd.hpp"
#include "support.hpp"

using namespace vorl;
using namespace vorl::dwt;
using namespace test_support;

namespace {

// The ASSERT returns from this helper alone, so an unset form is reported without its fields being
// read and the caller goes on to the next form. The later checks are EXPECTs, so one bad form can
// report several faults.
template <class T, class Fn>
void expect_form(const ConvForm<T, Fn>& form, std::size_t k, const std::string& what) {
    ASSERT_TRUE(form) << WAVELET_NAMES[k] << " " << what;
    EXPECT_TRUE(form.f.kernels != nullptr && form.f.body != nullptr && form.f.lo != nullptr && form.f.hi != nullptr)
        << WAVELET_NAMES[k] << " " << what;
    // A form filed under the index of a wavelet with another width is caught here, even though all
    // its pointers are set.
    EXPECT_EQ(form.f.width(), WIDTH[k]) << WAVELET_NAMES[k] << " " << what;
}

// The periodic flag changes two things only: the label in the messages, and whether inverse_lanes
// must be set or must be empty.
template <class T>
void expect_block_ops(const ConvBlockOps<T>& b, std::size_t k, bool periodic, const std::string& body) {
    // With periodic true and body "avx2", a failure reads "periodic avx2 forward" after the
    // wavelet's name.
    const std::string family = (periodic ? "periodic " : "") + body + " ";
    expect_form(b.adjoint_forward, k, family + "adjoint_forward");
    expect_form(b.adjoint_inverse, k, family + "adjoint_inverse");
    expect_form(b.forward, k, family + "forward");
    expect_form(b.inverse, k, family + "inverse");
    expect_form(b.adjoint_inverse_lanes, k, family + "adjoint_inverse_lanes");
    expect_form(b.forward_lanes, k, family + "forward_lanes");
    expect_form(b.adjoint_forward_lanes, k, family + "adjoint_forward_lanes");
    // The non-periodic synthesis has no lanes form.
    if (periodic) expect_form(b.inverse_lanes, k, family + "inverse_lanes");
    else EXPECT_FALSE(b.inverse_lanes) << WAVELET_NAMES[k];
    expect_form(b.adjoint_forward_strided, k, family + "adjoint_forward_strided");
    expect_form(b.inverse_strided, k, family + "inverse_strided");
    expect_form(b.adjoint_inverse_strided, k, family + "adjoint_inverse_strided");
    expect_form(b.forward_strided, k, family + "forward_strided");
}

// Checks null and set entries alike: a kernel present where none is expected fails just as a
// missing one does. The flag any governs the RowWidth::Any row, chunks governs the other rows.
// With any false and chunks true, the Any row must be null and the rest set.
template <class C>
void expect_rows(const RowKernels<C>& rows, bool any, bool chunks, const std::string& what) {
    for (std::size_t r = 0; r < ROW_WIDTHS; ++r) {
        const bool want = r == static_cast<std::size_t>(RowWidth::Any) ? any : chunks;
        for (std::size_t s = 0; s < 2; ++s) {
            EXPECT_EQ(rows.analysis[r][s] != nullptr, want) << what << " analysis " << r << " " << s;
            EXPECT_EQ(rows.synthesis[r][s] != nullptr, want) << what << " synthesis " << r << " " << s;
            EXPECT_EQ(rows.copies[r][s] != nullptr, want) << what << " copies " << r << " " << s;
        }
    }
}

}  // namespace

TEST(DwtTables, EveryEntryIsSet) {
    for_each_type([&]<class T>() {
        const auto& dt = dwt_dispatch<T>();
        const auto& pt = dwt_per_dispatch<T>();
        for (std::size_t k = 0; k < WAVELET_COUNT; ++k) {
            EXPECT_TRUE(dt.forward[k] && dt.inverse[k] && dt.adjoint_forward[k] && dt.adjoint_inverse[k])
                << WAVELET_NAMES[k];
            EXPECT_TRUE(pt.forward[k] && pt.inverse[k] && pt.adjoint_forward[k] && pt.adjoint_inverse[k])
                << WAVELET_NAMES[k];
            // The index order is part of the tables' layout: 0 is the portable body and 1 the AVX2
            // one, in block as well as in WidthKernels::body.
            for (std::size_t body = 0; body < 2; ++body) {
                const std::string name = body == 0 ? "portable" : "avx2";
                expect_block_ops(dt.block[body][k], k, false, name);
                expect_block_ops(pt.block[body][k], k, true, name);
                // Non-null pointers could still be crossed between bodies, so this compares
                // addresses: the form's body must be the element of its own kernels' array at this
                // same index. A portable entry that pointed at body[1] would fail here.
                EXPECT_EQ(dt.block[body][k].forward.f.body, &dt.block[body][k].forward.f.kernels->body[body]);
            }
        }
        const WidthTable<T>& widths = width_kernels<T>();
        for (std::size_t i = 0; i < WIDTH_COUNT; ++i) {
            const WidthKernels<T>& w = widths[i];
            const std::string at = "width " + std::to_string(2 * (i + 1));
            // Widths are even and start at 2, so entry i holds width 2 * (i + 1): entry 0 is width
            // 2, entry 3 is width 8.
            EXPECT_EQ(w.width, 2 * (i + 1)) << at;
            EXPECT_TRUE(w.lane.forward && w.lane.inverse && w.lane.adjoint_forward && w.lane.per_forward &&
                        w.lane.per_inverse)
                << at;
            for (std::size_t body = 0; body < 2; ++body) {
                const BodyKernels<T>& b = w.body[body];
                EXPECT_TRUE(b.runs.analysis && b.runs.lanes && b.runs.synthesis) << at << " body " << body;
                // Every body's rows of every width (the baseline's one run
                // for all), and the AVX2 body's 64-byte rows of whole and
                // half chunks.
                expect_rows(b.rows, true, true, at + " rows");
                // For body 0 both flags are false, so each wide entry must be null. For body 1 the
                // Any row must still be null.
                expect_rows(b.wide, false, body == 1, at + " wide rows");
            }
        }
    });
}
