// The block forms of the convolution operations (many adjacent lanes at once,
// bands position-major, or read where they lie for the strided forms)
// against the one-lane operations, bit for bit: every wavelet, operation,
// body (and the Avx2 body's two row widths), element type and mode, lengths
// from empty to past every filter's edges in both parities, and block widths
// that leave every kind of row remainder. Then the drivers with and without
// the block forms on strided arrays, for both families.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "dwt/block.hpp"
#include "dwt/dispatch.hpp"
#include "dwt/driver.hpp"
#include "lib.hpp"
#include "simd.hpp"
#include "support.hpp"

using namespace vorl;
using namespace vorl::dwt;
using namespace test_support;

namespace {

// A position-major band of `rows` rows of `lanes` samples, each row `pitch`
// elements apart, with BLOCK_PAD rows of NaN on both sides and NaN in the
// columns past `lanes` (a kernel that read them unwritten would spread the
// NaN; one that wrote them would leave a number there).
// Row 0 starts on a 64-byte boundary.
template <class T>
struct PaddedBand {
    static constexpr std::size_t slack = 64 / sizeof(T);
    std::vector<T> mem;
    std::size_t rows, lanes, pitch, start = 0;
    PaddedBand(std::size_t r, std::size_t l, std::size_t p)
        : mem((r + 2 * BLOCK_PAD) * p + slack, make<T>(std::numeric_limits<double>::quiet_NaN(), 0.0)), rows(r),
          lanes(l), pitch(p) {
        while (reinterpret_cast<std::uintptr_t>(mem.data() + start + BLOCK_PAD * pitch) % 64 != 0) ++start;
    }
    T* data() { return mem.data() + start + BLOCK_PAD * pitch; }
    T& at(std::size_t i, std::size_t k) { return data()[i * pitch + k]; }
    // The samples, rows of `lanes`.
    std::vector<T> samples() {
        std::vector<T> v(rows * lanes);
        for (std::size_t i = 0; i < rows; ++i)
            for (std::size_t k = 0; k < lanes; ++k) v[i * lanes + k] = at(i, k);
        return v;
    }
    // Whether everything outside the samples still holds the NaN fill: an
    // output band must not be written outside its samples.
    bool outside_untouched() const {
        for (std::size_t e = 0; e < mem.size(); ++e) {
            const auto rel = std::ptrdiff_t(e) - std::ptrdiff_t(start);
            const std::ptrdiff_t i = (rel >= 0 ? rel / std::ptrdiff_t(pitch) : -1) - std::ptrdiff_t(BLOCK_PAD);
            const std::size_t k = rel >= 0 ? std::size_t(rel) % pitch : 0;
            if (rel >= 0 && i >= 0 && std::size_t(i) < rows && k < lanes) continue;
            const double re = std::real(std::complex<double>(mem[e]));
            if (re == re) return false;
        }
        return true;
    }
};

// One operation in its two forms: the one-lane call (mode bound) on a lane
// x and its bands s, d, and the block form.
template <class T>
struct Op {
    std::string name;
    bool analysis;
    bool periodic;
    std::function<void(std::span<T> x, std::span<T> s, std::span<T> d)> lane;
    ConvForm<T, ConvBlockFn<T>> block;
    BC bc;
    ConvForm<T, ConvStridedSynthesisFn<T>> strided{};  // the block form reading its bands where they lie
    ConvForm<T, ConvStridedAnalysisFn<T>> strided_analysis{};  // the block form reading its signal where it lies
};

// The block form against the one-lane form, lane by lane; the bands the
// operation writes have rows out_pitch apart (lanes + 3 unless given), of a
// large destination or not; the arrays the strided forms read have rows
// strided_pitch apart (a few more than `lanes` unless given).
template <class T>
void check_op(std::mt19937& rng, const Op<T>& op, std::size_t n, std::size_t lanes, std::size_t width,
              std::size_t out_pitch = 0, bool large = false, std::size_t strided_pitch = 0) {
    const std::size_t ns = op.periodic ? n - n / 2 : coeff_len(n, width);
    const std::size_t nd = op.periodic ? n / 2 : ns;
    const bool few = (n + lanes) % 3 == 0;
    if (out_pitch == 0) out_pitch = lanes + 3;
    PaddedBand<T> x(n, lanes, op.analysis ? lanes : out_pitch), s(ns, lanes, op.analysis ? out_pitch : lanes),
        d(nd, lanes, op.analysis ? out_pitch : lanes);
    std::vector<T> want_x(n * lanes), want_s(ns * lanes), want_d(nd * lanes);
    if (op.analysis) {
        const auto v = random_band<T>(rng, n * lanes, few);
        std::copy(v.begin(), v.end(), x.data());
    } else {
        const auto vs = random_band<T>(rng, ns * lanes, few), vd = random_band<T>(rng, nd * lanes, few);
        std::copy(vs.begin(), vs.end(), s.data());
        std::copy(vd.begin(), vd.end(), d.data());
    }
    for (std::size_t k = 0; k < lanes; ++k) {
        std::vector<T> lx(n), ls(ns), ld(nd);
        for (std::size_t i = 0; i < n; ++i) lx[i] = x.at(i, k);
        for (std::size_t i = 0; i < ns; ++i) ls[i] = s.at(i, k);
        for (std::size_t i = 0; i < nd; ++i) ld[i] = d.at(i, k);
        op.lane(lx, ls, ld);
        for (std::size_t i = 0; i < n; ++i) want_x[i * lanes + k] = lx[i];
        for (std::size_t i = 0; i < ns; ++i) want_s[i * lanes + k] = ls[i];
        for (std::size_t i = 0; i < nd; ++i) want_d[i * lanes + k] = ld[i];
    }
    // The block form may write over an odd periodic lane's last sample once
    // read (its wrap rows): the strided forms read the samples as they were.
    const std::vector<T> x0 = x.samples(), s0 = s.samples(), d0 = d.samples();
    const BlockRows out{lanes, std::ptrdiff_t(out_pitch), large};
    op.block(BlockBands<T>{x.data(), n, s.data(), ns, d.data(), nd}, out, op.bc);
    const bool ok = op.analysis ? bits_equal(s.samples(), want_s) && bits_equal(d.samples(), want_d) &&
                                      s.outside_untouched() && d.outside_untouched()
                                : bits_equal(x.samples(), want_x) && x.outside_untouched();
    ASSERT_TRUE(ok) << op.name << " n=" << n << " lanes=" << lanes << (few ? " few values" : "");
    // The periodic strided forms stage every row, through buffers that the
    // passes give them only for lanes long enough.
    if (op.periodic && !stage_fits<T>(n, lanes)) return;
    if (op.strided_analysis) {
        // The strided form on the same signal as rows of a wider array in
        // reverse order (a negative step), with a row buffer of NaN (a read
        // of a row it did not copy there would show).
        PaddedBand<T> wx(n, lanes, strided_pitch ? strided_pitch : lanes + 5), rows(n, lanes, lanes),
            ws(ns, lanes, out_pitch),
            wd(nd, lanes, out_pitch);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t k = 0; k < lanes; ++k) wx.at(n - 1 - i, k) = x0[i * lanes + k];
        const auto x_pitch = static_cast<std::ptrdiff_t>(wx.pitch);
        const T* x_first = wx.data() + (n == 0 ? 0 : static_cast<std::ptrdiff_t>(n - 1) * x_pitch);
        op.strided_analysis(StridedBand<T>{x_first, -x_pitch}, BlockBands<T>{rows.data(), n, ws.data(), ns, wd.data(), nd},
                            out, op.bc);
        ASSERT_TRUE(bits_equal(ws.samples(), want_s) && bits_equal(wd.samples(), want_d) && ws.outside_untouched() &&
                    wd.outside_untouched())
            << op.name << " strided n=" << n << " lanes=" << lanes << (few ? " few values" : "");
    }
    if (!op.strided) return;
    // The strided form on the same bands as rows of wider arrays (NaN around
    // them: a read outside a band would show), the details in reverse order
    // (a negative step).
    PaddedBand<T> ws(ns, lanes, strided_pitch ? strided_pitch : lanes + 5),
        wd(nd, lanes, strided_pitch ? strided_pitch : lanes + 2), wx(n, lanes, out_pitch);
    for (std::size_t i = 0; i < ns; ++i)
        for (std::size_t k = 0; k < lanes; ++k) ws.at(i, k) = s0[i * lanes + k];
    for (std::size_t i = 0; i < nd; ++i)
        for (std::size_t k = 0; k < lanes; ++k) wd.at(nd - 1 - i, k) = d0[i * lanes + k];
    const auto d_pitch = static_cast<std::ptrdiff_t>(wd.pitch);
    const T* d_first = wd.data() + (nd == 0 ? 0 : static_cast<std::ptrdiff_t>(nd - 1) * d_pitch);
    // A buffer of NaN for the rows it stages.
    std::vector<T> stage(stage_rows<real_t<T>>(lanes * components_v<T>) * lanes,
                         make<T>(std::numeric_limits<double>::quiet_NaN(), 0.0));
    op.strided(StridedBand<T>{ws.data(), static_cast<std::ptrdiff_t>(ws.pitch)}, StridedBand<T>{d_first, -d_pitch},
               BlockBands<T>{wx.data(), n, nullptr, ns, nullptr, nd}, out, op.bc, stage.data());
    ASSERT_TRUE(bits_equal(wx.samples(), want_x) && wx.outside_untouched())
        << op.name << " strided n=" << n << " lanes=" << lanes << (few ? " few values" : "");
}

// The eight operations of wavelet k, block forms of table index `body`.
template <class T>
std::vector<Op<T>> operations(std::size_t k, std::size_t body) {
    const auto& dt = dwt_dispatch<T>();
    const auto& pt = dwt_per_dispatch<T>();
    const ConvBlockOps<T>& db = dt.block[body][k];
    const ConvBlockOps<T>& pb = pt.block[body][k];
    using S = std::span<T>;
    using CS = std::span<const T>;
    std::vector<Op<T>> ops;
    for (BC bc : ALL_MODES) {
        const std::string mode(BOUNDARY_NAMES[static_cast<int>(bc)]);
        ops.push_back({"forward " + mode, true, false,
                       [f = dt.forward[k], bc](S x, S s, S d) { f(CS(x), s, d, bc); }, db.forward, bc, {},
                       db.forward_strided});
        ops.push_back({"adjoint_forward " + mode, false, false,
                       [f = dt.adjoint_forward[k], bc](S x, S s, S d) { f(CS(s), CS(d), x, bc); },
                       db.adjoint_forward, bc, db.adjoint_forward_strided});
    }
    ops.push_back({"inverse", false, false, [f = dt.inverse[k]](S x, S s, S d) { f(CS(s), CS(d), x); }, db.inverse,
                   BC::Zero, db.inverse_strided});
    ops.push_back({"adjoint_inverse", true, false, [f = dt.adjoint_inverse[k]](S x, S s, S d) { f(CS(x), s, d); },
                   db.adjoint_inverse, BC::Zero, {}, db.adjoint_inverse_strided});
    ops.push_back({"forward_per", true, true, [f = pt.forward[k]](S x, S s, S d) { f(CS(x), s, d); }, pb.forward,
                   BC::Zero, {}, pb.forward_strided});
    ops.push_back({"inverse_per", false, true, [f = pt.inverse[k]](S x, S s, S d) { f(CS(s), CS(d), x); },
                   pb.inverse, BC::Zero, pb.inverse_strided});
    ops.push_back({"adjoint_forward_per", false, true,
                   [f = pt.adjoint_forward[k]](S x, S s, S d) { f(CS(s), CS(d), x); }, pb.adjoint_forward,
                   BC::Zero, pb.adjoint_forward_strided});
    ops.push_back({"adjoint_inverse_per", true, true,
                   [f = pt.adjoint_inverse[k]](S x, S s, S d) { f(CS(x), s, d); }, pb.adjoint_inverse, BC::Zero,
                   {}, pb.adjoint_inverse_strided});
    return ops;
}

// A body's block forms to check, the Avx2 body's rows narrowed to 32-byte
// vectors or not (where they are wider: wide_runs()).
struct Rows {
    std::size_t body;
    bool narrowed;
    const char* name;
};
std::vector<Rows> row_forms() {
    std::vector<Rows> forms{{0, false, "portable"}};
    if (simd_level() == SimdLevel::Avx2Fma) forms.push_back({1, false, wide_runs() ? "avx2 wide rows" : "avx2"});
    if (wide_runs()) forms.push_back({1, true, "avx2 32-byte rows"});
    return forms;
}

// Narrows the Avx2 body's rows while in scope, when asked.
class NarrowedRows {
public:
    explicit NarrowedRows(bool on) : on_(on) {
        if (on_) narrow_rows(true);
    }
    NarrowedRows(const NarrowedRows&) = delete;
    NarrowedRows& operator=(const NarrowedRows&) = delete;
    ~NarrowedRows() {
        if (on_) narrow_rows(false);
    }

private:
    bool on_;
};

template <class T>
void check_all_wavelets() {
    std::mt19937 rng(41);
    const std::size_t chunk = CHUNK_ROW<real_t<T>> * sizeof(real_t<T>) / sizeof(T);  // lanes of a whole chunk
    for (std::size_t k = 0; k < WAVELET_COUNT; ++k) {
        const std::size_t w = WIDTH[k];
        // Empty and tiny lanes, both parities around the filter width and its
        // double, and longer lanes with a real interior (the last two long
        // enough that the strided forms of analysis copy only their ends);
        // blocks of one lane, of a few, of a whole and a half chunk (rows of
        // constant width, which the 64-byte rows take) and wider.
        const std::size_t lengths[] = {0,  1,  2, 3, 4, 5, w - 1, w, w + 1, 2 * w - 1, 2 * w, 2 * w + 1,
                                       37, 64, 4 * BLOCK_PAD + 1, 4 * BLOCK_PAD + 6};
        for (const Rows& form : row_forms()) {
            const NarrowedRows narrowed(form.narrowed);
            for (const Op<T>& op : operations<T>(k, form.body))
                for (std::size_t n : lengths)
                    for (std::size_t lanes : {std::size_t(1), std::size_t(3), chunk, chunk / 2, std::size_t(45)}) {
                        check_op<T>(rng, op, n, lanes, w);
                        if (::testing::Test::HasFatalFailure()) {
                            ADD_FAILURE() << WAVELET_NAMES[k] << " " << form.name;
                            return;
                        }
                    }
        }
    }
}

}  // namespace

template <class T>
class DwtBlock : public ::testing::Test {};
using BlockElementTypes = ::testing::Types<float, double, std::complex<float>, std::complex<double>>;
TYPED_TEST_SUITE(DwtBlock, BlockElementTypes);

TYPED_TEST(DwtBlock, MatchesOneLaneFormBitForBit) { check_all_wavelets<TypeParam>(); }

// Rows of a strided array 4 KiB apart fall into one set of the first-level
// cache: the strided forms stage them through their buffer a segment at a
// time. Lanes just long enough for a segment, one more, and several segments
// and a part; a whole chunk of lanes, a half chunk (the pieces long strided
// lanes are cut into) and a block of a different width.
TYPED_TEST(DwtBlock, StagedStridedFormsMatchOneLaneForm) {
    using T = TypeParam;
    std::mt19937 rng(43);
    const std::size_t chunk = CHUNK_ROW<real_t<T>> * sizeof(real_t<T>) / sizeof(T);
    const std::size_t pitch = 4096 / sizeof(T);
    for (std::size_t k = 0; k < WAVELET_COUNT; ++k)
        for (const Rows& form : row_forms()) {
            const NarrowedRows narrowed(form.narrowed);
            for (const Op<T>& op : operations<T>(k, form.body)) {
                if (!op.strided && !op.strided_analysis) continue;
                for (std::size_t lanes : {chunk, chunk / 2, std::size_t(45)}) {
                    const std::size_t seg = stage_rows<real_t<T>>(lanes * components_v<T>);
                    const std::size_t fits = 4 * BLOCK_PAD + seg + MAX_FILTER_WIDTH;
                    ASSERT_TRUE(stage_fits<T>(fits, lanes) && !stage_fits<T>(fits - 1, lanes));
                    for (std::size_t n : {fits, fits + 1, fits + 2 * seg + 7}) {
                        check_op<T>(rng, op, n, lanes, WIDTH[k], 0, false, pitch);
                        if (::testing::Test::HasFatalFailure()) {
                            ADD_FAILURE() << WAVELET_NAMES[k] << " " << form.name;
                            return;
                        }
                    }
                }
            }
        }
}

namespace {

// The edge moves of the lanes forms, in body B's vector width: samples
// [j0, j1) of the lanes into rows, then those rows into samples at `at` of
// other lanes.
template <std::size_t B, class T>
VORL_VEC_INLINE void edge_moves(const T* const* lanes, std::int64_t L, std::int64_t j0, std::int64_t j1, T* rows,
                                T* const* out, std::int64_t at) {
    auto none = [](T*, std::int64_t, const auto&) {};
    block_detail::lanes_to_rows<B>(lanes, L, j1, j0, j1, rows, static_cast<std::size_t>(j1 - j0), none);
    block_detail::rows_to_lanes<B>(rows, j1 - j0, out, L, at);
}
template <class T>
VORL_AVX2_FN void edge_moves_avx2(const T* const* lanes, std::int64_t L, std::int64_t j0, std::int64_t j1, T* rows,
                                  T* const* out, std::int64_t at) {
    edge_moves<32>(lanes, L, j0, j1, rows, out, at);
}
template <class T>
void edge_moves_base(const T* const* lanes, std::int64_t L, std::int64_t j0, std::int64_t j1, T* rows,
                     T* const* out, std::int64_t at) {
    edge_moves<16>(lanes, L, j0, j1, rows, out, at);
}

template <class T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

// The lanes forms move their edges between lanes and rows a square tile of
// a vector's width at a time, in registers, the rest one by one: for every
// element size and both bodies, lane counts around the tiles' and ranges
// leaving every remainder (and half a tile), each row holds its sample of
// every lane and each lane gets its row samples back, every bit (the samples
// are random bit patterns, signalling NaNs among them), nothing else written.
TEST(DwtBlock, EdgeMovesTransposeEveryBit) {
    auto check = [&]<class T>(T) {
        std::mt19937_64 rng(61);
        constexpr std::int64_t LEN = 48, AT = 5;
        for (Body body : bodies())
            for (std::int64_t L : {1, 2, 3, 4, 5, 8, 9, 12, 16, 17, 31, 32})
                for (std::int64_t j0 : {0, 1, 7})
                    for (std::int64_t count = 0; count <= 21; ++count) {
                        const std::int64_t j1 = j0 + count;
                        std::vector<T> lanes(L * LEN), out(L * LEN), rows(count * L + 1);
                        auto random_bits = [&rng](T& v) {
                            for (std::size_t b = 0; b < sizeof(T); b += 8) {
                                const std::uint64_t bits = rng();
                                const std::size_t size = std::min<std::size_t>(8, sizeof(T));
                                std::memcpy(reinterpret_cast<char*>(&v) + b, &bits, size);
                            }
                        };
                        for (T& v : lanes) random_bits(v);
                        T guard;
                        random_bits(guard);
                        std::fill(out.begin(), out.end(), guard);
                        std::fill(rows.begin(), rows.end(), guard);
                        std::vector<const T*> from(L);
                        std::vector<T*> to(L);
                        for (std::int64_t k = 0; k < L; ++k) {
                            from[k] = lanes.data() + k * LEN;
                            to[k] = out.data() + k * LEN;
                        }
                        (body == Body::Avx2 ? edge_moves_avx2<T> : edge_moves_base<T>)(from.data(), L, j0, j1,
                                                                                       rows.data(), to.data(), AT);
                        bool ok = same_bits(rows[count * L], guard);
                        for (std::int64_t k = 0; k < L; ++k)
                            for (std::int64_t j = 0; j < LEN; ++j) {
                                const bool moved = j >= AT && j < AT + count;
                                ok = ok && same_bits(out[k * LEN + j], moved ? lanes[k * LEN + j0 + j - AT] : guard);
                                if (j >= j0 && j < j1) ok = ok && same_bits(rows[(j - j0) * L + k], lanes[k * LEN + j]);
                            }
                        ASSERT_TRUE(ok) << body_name(body) << " size " << sizeof(T) << " lanes " << L << " from " << j0
                                        << " count " << count;
                    }
    };
    check(float{});
    check(double{});
    check(std::complex<float>{});
    check(std::complex<double>{});
}

// Result rows of whole cache lines, aligned, spanning more than STREAM_SPAN
// bytes or rows of a large destination are written with streaming stores:
// the same bits, nothing outside the samples touched. Odd and even lengths,
// every operation, every body and row width.
TEST(DwtBlock, StreamedRowsMatchOneLaneForm) {
    std::mt19937 rng(47);
    const std::size_t k = index_of(Wavelet::Daubechies4);
    constexpr std::size_t line = 64 / sizeof(float), chunk = CHUNK_ROW<float>, pitch = 1024;
    static_assert(pitch * sizeof(float) * 4096 >= STREAM_SPAN);
    for (const Rows& form : row_forms()) {
        const NarrowedRows narrowed(form.narrowed);
        for (const Op<float>& op : operations<float>(k, form.body)) {
            // Zero drops taps; Smooth, Antireflect and Periodic add edge terms
            // into streamed rows (two, three, and wrapped round the lane).
            if (op.bc != BC::Zero && op.bc != BC::Smooth && op.bc != BC::Antireflect && op.bc != BC::Periodic)
                continue;
            // Rows of a cache line, then of a whole and a half chunk
            // (constant widths, and the only ones the 64-byte rows take), one
            // length each.
            const std::pair<std::size_t, std::size_t> cases[] = {
                {8195, line},  {8200, line}, {37, line},        {40, line},
                {8195, chunk}, {40, chunk},  {8195, chunk / 2}, {40, chunk / 2}};
            for (const auto& [n, lanes] : cases) {
                if (n > 1000) check_op<float>(rng, op, n, lanes, WIDTH[k], pitch);
                else check_op<float>(rng, op, n, lanes, WIDTH[k], lanes, true);
                if (::testing::Test::HasFatalFailure()) {
                    ADD_FAILURE() << form.name;
                    return;
                }
            }
        }
    }
}

namespace {

std::uint64_t prod(const std::vector<std::uint64_t>& s) {
    std::uint64_t p = 1;
    for (auto v : s) p *= v;
    return p;
}

// Direction d of a family's record from `in` (C order) into a fresh output of
// `out_shape` in C or F order; the output's memory.
// The output starts `shift` elements past a cache line; the memory returned
// is the output's alone.
template <class Record, class T>
std::vector<T> run_direction(const Record& t, int d, const std::vector<T>& in,
                             const std::vector<std::uint64_t>& in_shape, const std::vector<std::uint64_t>& out_shape,
                             bool fortran, std::span<const std::uint64_t> axes, std::uint64_t level,
                             std::size_t shift) {
    std::vector<T> buf(prod(out_shape) + 64 / sizeof(T) + shift);
    const std::size_t at = (64 - reinterpret_cast<std::uintptr_t>(buf.data()) % 64) % 64 / sizeof(T) + shift;
    const ArrayView<const T> iv = c_order_view(in.data(), in_shape).as_const();
    const ArrayView<T> ov = ordered_view(buf.data() + at, out_shape, fortran);
    switch (d) {
        case 0: par_forward_ndarray_multilevel(t, iv, ov, axes, level); break;
        case 1: par_inverse_ndarray_multilevel(t, iv, ov, axes, level); break;
        case 2: par_adj_forward_ndarray_multilevel(t, iv, ov, axes, level); break;
        default: par_adj_inverse_ndarray_multilevel(t, iv, ov, axes, level); break;
    }
    return std::vector<T>(buf.begin() + static_cast<std::ptrdiff_t>(at),
                          buf.begin() + static_cast<std::ptrdiff_t>(at + prod(out_shape)));
}

}  // namespace

// Both drivers give the same bits with the block forms as lane by lane, on
// arrays whose strided axes have whole chunks of adjacent lanes, narrower
// first pieces that bring the rest to a cache line, rows of lanes narrower
// than a chunk and remainder lanes; C and F order outputs, every direction,
// several levels.
TEST(DwtBlock, DriversMatchLaneByLane) {
    std::mt19937 rng(43);
    const int body = static_cast<int>(process_body());
    for_each_type([&]<class T>() {
        const auto& dt = dwt_dispatch<T>();
        const auto& pt = dwt_per_dispatch<T>();
        // The last shape's axis-0 passes span more than STREAM_SPAN bytes, so
        // their rows are written with streaming stores (float only, to keep
        // the test short).
        std::vector<std::vector<std::uint64_t>> shapes = {{37, 64}, {19, 45, 70}, {70, 9}, {5, 3, 130}};
        if (std::is_same_v<T, float>) shapes.push_back({4099, 1037});
        for (const auto& [w, bc] : {std::pair{Wavelet::Daubechies4, BC::Reflect}, {Wavelet::Coiflet3, BC::Zero},
                                    {Wavelet::Bior3_1, BC::Smooth}}) {
            const std::size_t k = index_of(w);
            const dwt::WaveletTransform<T> lanewise{dt.adjoint_forward[k], dt.adjoint_inverse[k], dt.forward[k],
                                                    dt.inverse[k], WIDTH[k], bc};
            dwt::WaveletTransform<T> blocks = lanewise;
            blocks.forms = dt.block[body][k];
            const dwt::WaveletTransformPer<T> per_lanewise{pt.adjoint_forward[k], pt.adjoint_inverse[k],
                                                           pt.forward[k], pt.inverse[k], WIDTH[k]};
            dwt::WaveletTransformPer<T> per_blocks = per_lanewise;
            per_blocks.forms = pt.block[body][k];
            for (const auto& shape : shapes) {
                std::vector<std::uint64_t> axes(shape.size());
                for (std::size_t a = 0; a < axes.size(); ++a) axes[a] = a;
                for (std::uint64_t level : {1, 2}) {
                    const std::vector<std::uint64_t> expanded = get_transform_shape(shape, axes, level, WIDTH[k]);
                    for (int d = 0; d < 4; ++d) {
                        // Forward and adjoint-inverse take the signal shape to
                        // the expanded one, the other two the way back.
                        const bool to_expanded = d == 0 || d == 3;
                        const auto& in_shape = to_expanded ? shape : expanded;
                        const auto& out_shape = to_expanded ? expanded : shape;
                        const std::vector<T> x = random_band<T>(rng, prod(in_shape));
                        const std::vector<T> xs = random_band<T>(rng, prod(shape));
                        // C order on a cache line and 3 elements past one
                        // (a narrower first piece of lanes; not for the
                        // streaming shape, to keep the test short), F order.
                        for (const auto& [fortran, shift] : {std::pair{false, 0}, {false, 3}, {true, 0}}) {
                            if (shift != 0 && shape[0] > 1000) continue;
                            const std::string where = std::string(WAVELET_NAMES[k]) + " " +
                                                      std::to_string(shape.size()) + "-d " +
                                                      std::to_string(shape[0]) + " direction " + std::to_string(d) +
                                                      " level " + std::to_string(level) + (fortran ? " F" : " C") +
                                                      " shift " + std::to_string(shift);
                            const std::size_t sh = static_cast<std::size_t>(shift);
                            ASSERT_TRUE(bits_equal(
                                run_direction(blocks, d, x, in_shape, out_shape, fortran, axes, level, sh),
                                run_direction(lanewise, d, x, in_shape, out_shape, fortran, axes, level, sh)))
                                << where;
                            ASSERT_TRUE(bits_equal(
                                run_direction(per_blocks, d, xs, shape, shape, fortran, axes, level, sh),
                                run_direction(per_lanewise, d, xs, shape, shape, fortran, axes, level, sh)))
                                << "periodic " << where;
                        }
                    }
                }
            }
        }
    });
}
