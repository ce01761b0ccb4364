// Lane passes of the convolution transforms, shared by the non-periodic and
// the periodic drivers. An analysis step reads the first n samples of a lane,
// lets the one-level operation split them into an approximation band and a
// detail band, and rewrites the destination lane as
// [approximation | zeros | detail]. A synthesis step takes the approximation
// from the start of one lane and the detail from the end of another (or the
// same), lets the operation synthesise n samples, and writes the destination
// lane as [signal | zeros].
// Scratch per lane: a signal buffer of n samples and the two band buffers.
// Chunks of adjacent lanes along a strided axis move the rows they read whole
// into position-major buffers and run the operation's block form on them,
// which writes its result rows straight into the array; where the operation
// has a strided form, rows the chunk does not write and that spread over
// the cache's sets are read where they lie instead. A pass can also ask
// for chunks of short contiguous lanes to go through the block form, their
// bands transposed into such buffers and the result transposed back. Chunks
// of contiguous lanes go through an operation's lanes form where it has one:
// each lane along itself, the edges of all of them as rows.
#pragma once

#include <array>
#include <span>

#include "dwt/dispatch.hpp"
#include "dwt/staging.hpp"
#include "iter.hpp"
#include "iter/parallel.hpp"
#include "pool.hpp"
#include "prefetch.hpp"
#include "scratch.hpp"
#include "utils.hpp"

namespace vorl::dwt {

// The forms of a pass's operation for many lanes (dwt/dispatch.hpp) and how
// it takes them. `block`, when set, is the operation on a block of adjacent
// lanes (dwt/block.hpp); chunks whose lanes sit side by side along a strided
// axis go through it, row by row.
template <class T>
struct ConvPassForms {
    ConvForm<T, ConvBlockFn<T>> block{};  // unset: every lane on its own
    BoundaryCondition bc = BoundaryCondition::Zero;
    // Synthesis chunks of several contiguous lanes of at most this many bytes
    // go through `block` too, before the lanes form: their bands are
    // transposed into position-major rows and the result rows back into the
    // lanes. Worth it where the block form saves more than the two
    // transposes cost, which grows with the filter (a lane's edges take
    // more of it). 0: never.
    std::uint64_t transposed_lane_bytes = 0;
    // When set, the same analysis on several contiguous lanes at once, their
    // edges as rows across the lanes: chunks of such lanes written with
    // ordinary stores go through it (from copies when they are written over
    // their sources).
    ConvForm<T, ConvLanesFn<T>> lanes{};
    // The same for synthesis. A chunk of streamed lanes whose results take
    // at most `staged_synthesis_bytes` goes through it into the scratch and
    // is streamed out from there; longer ones stay lane by lane, each
    // streamed out as it is made. (The one-lane forms' edges are sums a
    // sample or a few at a time: along the 256-sample lanes of
    // 256x256x256 on all cores, the passes of the transpose of analysis
    // took a fifth (float32 Daubechies4) to a third (float32 Bior4_4) less
    // time through the lanes form, and periodic synthesis up to a third
    // less, float64 0-15% less; 512- to 2048-sample lanes 0-25% less, and
    // 4096-sample lanes the same either way.)
    ConvForm<T, ConvSynthesisLanesFn<T>> synthesis_lanes{};
    // When set, `block` reading the bands where they lie: in synthesis
    // chunks of the block form, a band whose rows the chunk does not write
    // and whose rows spread over the cache's sets is read in place instead
    // of gathered into the scratch first. Each band row then comes from
    // memory as the sums need it, which the arithmetic overlaps: level-1
    // idwt and dwt_adj over all axes of 4096x4096 Bior4_4 8-12% faster on
    // one core and on all (1-2% for 256x256x256 float64).
    ConvForm<T, ConvStridedSynthesisFn<T>> strided_synthesis{};
    // The same for analysis: a chunk's signal rows are read in place (but
    // those near either end, which the edges read) when the chunk does not
    // write them and they spread over the cache's sets. Either form copies
    // the rows of long lanes that fall into few sets through a small buffer
    // a segment at a time instead (stages_rows), which the whole copy into
    // the scratch crowded out of the second-level cache: level-1 passes
    // along axis 0 of 4096x4096 5-12% faster on 16 threads.
    ConvForm<T, ConvStridedAnalysisFn<T>> strided_analysis{};
    // Whether strided_synthesis stages band rows given a buffer for them.
    bool strided_synthesis_stages = false;
    // Whether the strided forms read rows only by staging them (the periodic
    // ones): they take only rows that fall into few of the cache's sets.
    bool strided_stages_only = false;
};

// Analyse: op(x, s, d). Synthesise: op(s, d, x), each on one lane; the forms
// for many lanes as ConvPassForms.
template <class T, class Analyse, class Synthesise>
struct ConvPass : ConvPassForms<T> {
    using ConvPassForms<T>::block;
    using ConvPassForms<T>::bc;
    using ConvPassForms<T>::transposed_lane_bytes;
    using ConvPassForms<T>::lanes;
    using ConvPassForms<T>::synthesis_lanes;
    using ConvPassForms<T>::strided_synthesis;
    using ConvPassForms<T>::strided_analysis;
    using ConvPassForms<T>::strided_synthesis_stages;
    using ConvPassForms<T>::strided_stages_only;

    Analyse analyse;
    Synthesise synthesise;

    // A chunk of streamed lanes whose synthesis results take at most
    // `staged_synthesis_bytes` goes through the synthesis lanes form into
    // the scratch and is streamed out from there (see synthesis_lanes).
    static constexpr std::uint64_t staged_synthesis_bytes = 256 * 1024;

    // A streamed destination lane (a large pass) of at least this many bytes
    // is written through the scratch and copied out with streaming stores
    // when the pass has several workers, whose kernels together wait on
    // memory. A single worker's kernels are bound by their arithmetic, which
    // ordinary stores in place overlap (a burst of streaming stores after
    // the lane would not): its lanes are written in place, as are shorter
    // ones. The limits were measured on all cores: an analysis lane is
    // streamed from 4096 bytes (from 512, 256-sample float32 Bior4_4 lanes
    // got slower: 1.8 to 2.1 ms a pass over 64 MiB), a synthesis lane from
    // 512 (the same lanes got 15-25% faster than written in place, and the
    // transpose of analysis on 256-sample float32 Daubechies4 lanes faster
    // than through its transposed block form).
    static constexpr std::uint64_t stream_analysis_bytes = 4096;
    // Analysis chunks of streamed lanes of at least
    // `stream_staged_analysis_bytes` lying one after another, whose results
    // take at most `staged_analysis_bytes`, are made in the scratch by the
    // lanes form and streamed out together (see analysis). On all cores,
    // level-1 passes along the last axis: 256-sample lanes of 256x256x256
    // 10-20% faster (float32 Bior4_4 dwt 1.67 to 1.33 ms), 64-sample lanes
    // 3-20% faster from 128 bytes than from 512; 16-sample lanes no faster,
    // 8-sample lanes (32 bytes) 11% slower. Made and streamed out eight lanes
    // at a time instead, so that the streaming stores would overlap the next
    // lanes' reads, the 256-sample Bior4_4 passes took 1.07-1.22 times as
    // long.
    static constexpr std::uint64_t stream_staged_analysis_bytes = 128;
    static constexpr std::uint64_t staged_analysis_bytes = 256 * 1024;
    static constexpr std::uint64_t stream_synthesis_bytes = 512;

    // Lanes written over what they read (in place) go through the lanes
    // forms from copies of what they read when they are at most
    // `copied_lane_bytes` long, and lane by lane when longer: a copy costs
    // one more read of the lanes, cheap when they are in the cache. Measured
    // on one core and on all, level-3 calls. A pass over a whole block reads
    // its lanes from memory: copies made the 2048-byte lanes of 16384x256
    // float64 up to 5% slower, and 1024- to 4096-sample lanes of 4096x4096
    // 5-15% slower. A pass run on the slabs of a block (in_slabs) finds them
    // in the cache, left there by the group's earlier pass: copies made the
    // 1024-byte lanes of 256x256x256 float32 4-15% faster, and the 2048-byte
    // lanes of 256x256x256 float64 7% faster on one core (dwt; 3% for
    // dwt_adj, whose coarser levels' lanes are 1064 bytes) and 0-6% on all.
    static constexpr std::uint64_t copied_whole_lane_bytes = 1024;
    static constexpr std::uint64_t copied_slab_lane_bytes = 2048;
    std::uint64_t copied_lane_bytes = copied_whole_lane_bytes;

    // Tells the pass that it runs on slabs still in the cache.
    void in_slabs() { copied_lane_bytes = copied_slab_lane_bytes; }

    // Chunks of contiguous lanes are cut narrower (parallel.hpp), no wider
    // than the lanes forms take.
    static_assert(parallel_detail::NARROW_PIECE_BYTES <= LANES_BYTES,
                  "a chunk of contiguous lanes fits the lanes forms");
    static_assert(CHUNK_LANES<T> * sizeof(T) == CHUNK_ROW<real_t<T>> * sizeof(real_t<T>),
                  "the block kernels' constant row width is a whole chunk's");

    // The lane lengths of a pass: the signal and its two bands.
    struct Lengths {
        std::uint64_t n, ns, nd;
    };

    // One task's scratch and the lane lengths it was made for.
    struct Scratch {
        ScratchSet<T> set;
        Lengths l;
        bool many_workers;
    };

    // For up to `lanes` lanes: the signal (n samples each), the approximations
    // (ns) and the details (nd). A block keeps what it reads as position-major
    // rows with BLOCK_PAD spare rows on both sides (the signal for analysis,
    // the bands for synthesis; it writes the other straight into the array);
    // lanes on their own use the front of each buffer, one after the other.
    // The first also holds a chunk's analysis results, made there to be
    // streamed out, and a row buffer behind them.
    // Every element is written before it is read, and only what a direction
    // uses is ever touched.
    static Scratch scratch(std::size_t lanes, std::uint64_t n, std::uint64_t ns, std::uint64_t nd) {
        return {ScratchSet<T>({lanes * (std::max(n, ns + nd) + 2 * BLOCK_PAD), lanes * (ns + 2 * BLOCK_PAD),
                               lanes * (nd + 2 * BLOCK_PAD)},
                              ScratchFill::Unset),
                {n, ns, nd},
                pool::thread_count() > 1};
    }

    static void stack_check(std::uint64_t nf, std::uint64_t ns, std::uint64_t len) {
        if (len < nf + ns) VORL_ABORT("invalid lengths for slice stack, first: {}, second: {}, third: {}", nf, ns, len);
    }

    // The lane lengths a step needs, checked once per chunk or lane (the lanes
    // of a chunk share their lengths).
    static void check_analysis(const Lengths& l, std::uint64_t src_len, std::uint64_t dst_len) {
        if (src_len < l.n)
            VORL_ABORT("Output slice with length {} too long for strided slice with length {}.", l.n, src_len);
        stack_check(l.ns, l.nd, dst_len);
    }
    static void check_synthesis(const Lengths& l, std::uint64_t lead_len, std::uint64_t trail_len,
                                std::uint64_t dst_len) {
        stack_check(l.ns, 0, lead_len);
        stack_check(0, l.nd, trail_len);
        if (dst_len < l.n)
            VORL_ABORT("Output slice with length {} too long for strided slice with length {}.", l.n, dst_len);
    }

    // The first n samples of `src`'s lanes, analysed, written as
    // [approximation | zeros | detail] into `dst`'s lanes (n, ns, nd from the
    // scratch the chunk was given).
    template <class S, std::size_t N>
    void analysis(const Scratch& scratch, const LaneChunk<S, N>& src, const LaneChunk<T, N>& dst) const {
        const Lengths& l = scratch.l;
        check_analysis(l, src.len, dst.len);
        if (as_block(src) && as_block(dst)) {
            const std::size_t w = dst.width;
            T* x = rows(scratch, 0, w);
            const S* x_in = row(src, 0);
            // Rows that fall into few of the cache's sets are staged when the
            // lanes are long enough.
            const bool staged = !rows_spread_over_sets(src.stride, sizeof(T)) && stages_rows<T>(l.n, w);
            const BlockBands<T> bands{x, l.n, row(dst, 0), l.ns, row(dst, dst.len - l.nd), l.nd};
            const BlockRows out{w, dst.stride, dst.stream};
            if (strided_analysis && reads_where_they_lie(x_in, src.stride, l.n, dst, staged)) {
                strided_analysis(StridedBand<T>{x_in, src.stride}, bands, out, bc);
            } else {
                // The signal rows are gathered whole first, so the bands can
                // be written straight into the destination's rows, even in
                // place.
                gather_rows<1>(src, 0, l.n, std::array{x});
                block(bands, out, bc);
            }
            clear_rows(dst, l.ns, dst.len - l.nd);
            return;
        }
        // Chunks of contiguous lanes go through the lanes form: streamed
        // lanes that lie one after another are made into the front of the
        // first scratch buffer, laid out as in the destination, and streamed
        // out from there in one run (their lines are written once, never
        // fetched for writing); lanes not streamed take ordinary stores, in
        // place, their lines fetched for writing ahead, and those written
        // over their sources read copies of them in the front of that buffer.
        // Behind either, the buffer holds the form's first row buffer.
        const bool contiguous_lanes = lanes && dst.width > 1 && l.n > 0 && src.stride == 1 &&
                                      dst.stride == 1;
        const bool staged = contiguous_lanes && streamed(scratch, dst.lane(0), stream_staged_analysis_bytes) &&
                            dst.spaced(static_cast<std::int64_t>(dst.len)) &&
                            dst.width * dst.len * sizeof(T) <= staged_analysis_bytes &&
                            dst.width * (dst.len + 2 * BLOCK_PAD) <= scratch.set[0].size();
        const bool ordinary_stores = !streamed(scratch, dst.lane(0), stream_analysis_bytes);
        const bool apart = staged || !chunks_overlap(src, l.n, dst, dst.len);
        if (staged || (ordinary_stores && contiguous_lanes && (apart || l.n * sizeof(T) <= copied_lane_bytes))) {
            T* front = scratch.set[0].data();
            std::array<const T*, N> xs;
            std::array<T*, N> ss, ds;
            for (std::size_t k = 0; k < dst.width; ++k) {
                xs[k] = read_from(src.base + src.offsets[k], l.n, apart ? nullptr : front + k * l.n);
                ss[k] = staged ? front + k * dst.len : dst.base + dst.offsets[k];
                ds[k] = ss[k] + (dst.len - l.nd);
            }
            const std::size_t front_used = staged ? dst.width * dst.len : apart ? 0 : dst.width * l.n;
            lanes(xs.data(), ss.data(), ds.data(), dst.width, l.n, bc,
                  {front + front_used, scratch.set[1].data(), scratch.set[2].data()});
            for (std::size_t k = 0; k < dst.width; ++k) std::fill(ss[k] + l.ns, ds[k], T{});
            if (staged) stream_row(dst.base + dst.offsets[0], front, dst.width * dst.len * sizeof(T));
            return;
        }
        for (std::size_t k = 0; k < dst.width; ++k) {
            prefetch_lane_ahead(src, k, 0, l.n);
            if (ordinary_stores) prefetch_lane_ahead<1>(dst, k, 0, dst.len);
            analysis_lane(scratch, l, src.lane(k), dst.lane(k));
        }
    }

    // The approximations from the start of `lead`'s lanes, the details from
    // the end of `trail`'s, synthesised and written as [signal | zeros] into
    // `dst`'s lanes.
    template <class L, class H, std::size_t N>
    void synthesis(const Scratch& scratch, const LaneChunk<L, N>& lead, const LaneChunk<H, N>& trail,
                   const LaneChunk<T, N>& dst) const {
        const Lengths& l = scratch.l;
        check_synthesis(l, lead.len, trail.len, dst.len);
        if (as_block(lead) && as_block(trail) && as_block(dst)) {
            const std::size_t w = dst.width;
            const L* s_in = row(lead, 0);
            const H* d_in = row(trail, trail.len - l.nd);
            // A band is read where it lies (reads_where_they_lie), the other
            // gathered; long enough lanes of a form that stages band rows
            // have those of bands that fall into few of the cache's sets
            // staged through the first buffer.
            const bool staged = strided_synthesis_stages && stages_rows<T>(l.n, w) &&
                                !(rows_spread_over_sets(lead.stride, sizeof(T)) &&
                                  rows_spread_over_sets(trail.stride, sizeof(T)));
            const bool s_there = strided_synthesis && reads_where_they_lie(s_in, lead.stride, l.ns, dst, staged);
            const bool d_there = strided_synthesis && reads_where_they_lie(d_in, trail.stride, l.nd, dst, staged);
            // A gathered band is gathered whole first, so the signal can be
            // written straight into the destination's rows, even in place.
            T* s = rows(scratch, 1, w);
            T* d = rows(scratch, 2, w);
            if (!s_there) gather_rows<1>(lead, 0, l.ns, std::array{s});
            if (!d_there) gather_rows<1>(trail, trail.len - l.nd, l.nd, std::array{d});
            const BlockRows out{w, dst.stride, dst.stream};
            if (s_there || d_there) {
                const auto gathered = static_cast<std::ptrdiff_t>(w);  // a gathered band's row step
                strided_synthesis(StridedBand<T>{s_there ? s_in : s, s_there ? lead.stride : gathered},
                                  StridedBand<T>{d_there ? d_in : d, d_there ? trail.stride : gathered},
                                  BlockBands<T>{row(dst, 0), l.n, nullptr, l.ns, nullptr, l.nd}, out, bc,
                                  staged ? rows(scratch, 0, w) : nullptr);
            } else {
                block(BlockBands<T>{row(dst, 0), l.n, s, l.ns, d, l.nd}, out, bc);
            }
            clear_rows(dst, l.n, dst.len);
            return;
        }
        if (transposes(scratch, lead, trail, dst)) {
            const std::size_t w = dst.width;
            T* s = rows(scratch, 1, w);
            T* d = rows(scratch, 2, w);
            T* x = rows(scratch, 0, w);
            gather_lanes(lead, 0, l.ns, s);
            gather_lanes(trail, trail.len - l.nd, l.nd, d);
            // While the block runs: the lanes it is to write, and those the
            // next chunk is to read.
            for (std::size_t k = 0; k < w; ++k) prefetch_lines<1, 3>(dst.base + dst.offsets[k], l.n);
            prefetch_lanes_after(lead, 0, l.ns);
            prefetch_lanes_after(trail, trail.len - l.nd, l.nd);
            block(BlockBands<T>{x, l.n, s, l.ns, d, l.nd}, BlockRows{w, static_cast<std::ptrdiff_t>(w), false}, bc);
            scatter_lanes(x, dst, l.n);
            return;
        }
        const bool lead_apart = !chunks_overlap(lead, lead.len, dst, dst.len);
        const bool trail_apart = !chunks_overlap(trail, trail.len, dst, dst.len);
        const bool stream_out = streamed(scratch, dst.lane(0), stream_synthesis_bytes);
        // Lanes streamed out are staged in the front of the first scratch
        // buffer, every lane made before any is written (so they may be
        // written over their bands); lanes written in place read the bands
        // under them from copies in the scratch.
        const bool staged = stream_out && dst.width * l.n * sizeof(T) <= staged_synthesis_bytes;
        if (synthesis_lanes && dst.width > 1 && l.n > 0 && lead.stride == 1 && trail.stride == 1 &&
            dst.stride == 1 &&
            (staged || (!stream_out && ((lead_apart && trail_apart) || l.n * sizeof(T) <= copied_lane_bytes)))) {
            std::array<const T*, N> ss, ds;
            std::array<T*, N> xs;
            for (std::size_t k = 0; k < dst.width; ++k) {
                ss[k] = read_from(lead.base + lead.offsets[k], l.ns,
                                  staged || lead_apart ? nullptr : scratch.set[1].data() + k * l.ns);
                ds[k] = read_from(trail.base + trail.offsets[k] + (trail.len - l.nd), l.nd,
                                  staged || trail_apart ? nullptr : scratch.set[2].data() + k * l.nd);
                xs[k] = staged ? scratch.set[0].data() + k * l.n : dst.base + dst.offsets[k];
            }
            synthesis_lanes(ss.data(), ds.data(), xs.data(), dst.width, l.n, bc);
            for (std::size_t k = 0; k < dst.width; ++k) {
                if (staged) write_lane<T>(std::span<const T>(xs[k], l.n), dst.lane(k));
                else std::fill(xs[k] + l.n, xs[k] + dst.len, T{});
            }
            return;
        }
        for (std::size_t k = 0; k < dst.width; ++k) {
            prefetch_lane_ahead(lead, k, 0, l.ns, (l.ns + l.nd) * sizeof(T));
            prefetch_lane_ahead(trail, k, trail.len - l.nd, l.nd, (l.ns + l.nd) * sizeof(T));
            synthesis_lane(scratch, l, lead.lane(k), trail.lane(k), dst.lane(k));
        }
    }

private:
    // The `count` samples at p for a lanes form to read: p itself, or, when
    // `copy` is set (p lies under what the form writes), their copy there.
    static const T* read_from(const T* p, std::uint64_t count, T* copy) {
        if (copy == nullptr) return p;
        copy_run<T>(p, count, copy);
        return copy;
    }

    // Whether the chunk's lanes go through the block form: adjacent lanes
    // along a strided axis, moved row by row.
    template <class P, std::size_t N>
    bool as_block(const LaneChunk<P, N>& lanes) const {
        return block && moves_as_rows(lanes);
    }

    // Whether a synthesis chunk of contiguous lanes goes through the block
    // form transposed: two lanes or more, short enough, not streamed (the
    // lanes are written with ordinary stores).
    template <class L, class H, std::size_t N>
    bool transposes(const Scratch& scratch, const LaneChunk<L, N>& lead, const LaneChunk<H, N>& trail,
                    const LaneChunk<T, N>& dst) const {
        return block && dst.width > 1 && scratch.l.n * sizeof(T) <= transposed_lane_bytes &&
               lead.stride == 1 && trail.stride == 1 && dst.stride == 1 &&
               !streamed(scratch, dst.lane(0), stream_synthesis_bytes);
    }

    // Row 0 of buffer `which` laid out as rows of `lanes`.
    static T* rows(const Scratch& scratch, std::size_t which, std::size_t lanes) {
        return scratch.set[which].data() + BLOCK_PAD * lanes;
    }

    // The front `len` samples of buffer `which`: a lane on its own is read,
    // transformed and written before the next one, so all share it.
    static std::span<T> front(const Scratch& scratch, std::size_t which, std::uint64_t len) {
        return scratch.set[which].first(len);
    }

    // Row i of a chunk of adjacent lanes (its first element).
    template <class P, std::size_t N>
    static P* row(const LaneChunk<P, N>& lanes, std::uint64_t i) {
        return lanes.base + lanes.offsets[0] + static_cast<std::int64_t>(i) * lanes.stride;
    }

    template <std::size_t N>
    static void clear_rows(const LaneChunk<T, N>& lanes, std::uint64_t from, std::uint64_t to) {
        T* row = lanes.base + lanes.offsets[0] + static_cast<std::int64_t>(from) * lanes.stride;
        for (std::uint64_t i = from; i < to; ++i, row += lanes.stride) std::fill(row, row + lanes.width, T{});
    }

    // Whether a destination lane leaves the scratch with streaming stores,
    // for the limit of its direction.
    static bool streamed(const Scratch& scratch, const Lane<T>& lane, std::uint64_t min_bytes) {
        return lane.stream && scratch.many_workers && lane.len * sizeof(T) >= min_bytes;
    }

    // Whether a strided form reads the `count` rows from `first`, `stride`
    // elements apart, of a chunk as wide as `dst` where they lie (else they
    // are copied whole into the scratch first): the chunk does not write
    // them, and they spread over the cache's sets (read in place, but by a
    // form that reads rows only by staging them) or the form stages them
    // (`staged`).
    template <std::size_t N>
    bool reads_where_they_lie(const T* first, std::int64_t stride, std::uint64_t count,
                              const LaneChunk<T, N>& dst, bool staged) const {
        const bool in_place = !strided_stages_only && rows_spread_over_sets(stride, sizeof(T));
        return (in_place || staged) && !rows_overlap(first, stride, count, dst);
    }

    // Whether `count` rows from `first`, `stride` elements apart, of a chunk
    // as wide as `dst` share memory with dst's rows.
    template <std::size_t N>
    static bool rows_overlap(const T* first, std::int64_t stride, std::uint64_t count, const LaneChunk<T, N>& dst) {
        if (count == 0 || dst.len == 0) return false;
        auto span = [&](const T* p, std::int64_t st, std::uint64_t rows) {
            const T* last = p + static_cast<std::int64_t>(rows - 1) * st;
            return std::pair{std::min(p, last), static_cast<std::uint64_t>(std::max(p, last) - std::min(p, last)) +
                                                    dst.width};
        };
        const auto [pa, na] = span(first, stride, count);
        const auto [pb, nb] = span(row(dst, 0), dst.stride, dst.len);
        return overlap(pa, na, pb, nb);
    }

    // Whether n1 elements at p1 and n2 elements at p2 share memory.
    static bool overlap(const T* p1, std::uint64_t n1, const T* p2, std::uint64_t n2) {
        const auto a = reinterpret_cast<std::uintptr_t>(p1), b = reinterpret_cast<std::uintptr_t>(p2);
        return a < b + n2 * sizeof(T) && b < a + n1 * sizeof(T);
    }

    // Whether the spans of two chunks of contiguous lanes (n1 and n2 elements
    // a lane) share memory: a lanes form runs every lane's interior before
    // any lane's edges, so no lane may write what another reads.
    template <class S, std::size_t N>
    static bool chunks_overlap(const LaneChunk<S, N>& a, std::uint64_t n1, const LaneChunk<T, N>& b,
                               std::uint64_t n2) {
        auto span = [](const auto& c, std::uint64_t len) {
            const auto [lo, hi] = std::minmax_element(c.offsets.begin(), c.offsets.begin() + c.width);
            return std::pair{c.base + *lo, static_cast<std::uint64_t>(*hi - *lo) + len};
        };
        const auto [pa, na] = span(a, n1);
        const auto [pb, nb] = span(b, n2);
        return overlap(pa, na, pb, nb);
    }

    // A lane on its own: the operation reads a contiguous source lane where it
    // lies and writes a contiguous destination lane in place when that does
    // not overwrite what it reads and is not streamed; other lanes go through
    // the scratch, and a lane of a large pass leaves it with streaming stores.
    template <class S>
    void analysis_lane(const Scratch& scratch, const Lengths& l, const Lane<S>& src, const Lane<T>& dst) const {
        std::span<const T> x(src.ptr, l.n);
        if (src.stride != 1) {
            read_lane(src, front(scratch, 0, l.n));
            x = front(scratch, 0, l.n);
        }
        if (dst.stride == 1 && !streamed(scratch, dst, stream_analysis_bytes) &&
            (src.stride != 1 || !overlap(src.ptr, l.n, dst.ptr, dst.len))) {
            analyse(x, std::span<T>(dst.ptr, l.ns), std::span<T>(dst.ptr + (dst.len - l.nd), l.nd));
            std::fill(dst.ptr + l.ns, dst.ptr + (dst.len - l.nd), T{});
            return;
        }
        const std::span<T> s = front(scratch, 1, l.ns), d = front(scratch, 2, l.nd);
        analyse(x, s, d);
        slice_stack<T>(s, d, dst);
    }

    template <class L, class H>
    void synthesis_lane(const Scratch& scratch, const Lengths& l, const Lane<L>& lead, const Lane<H>& trail,
                        const Lane<T>& lane) const {
        std::span<const T> s(lead.ptr, l.ns), d(trail.ptr + (trail.len - l.nd), l.nd);
        if (lead.stride != 1) {
            const std::span<T> buf = front(scratch, 1, l.ns);
            for (std::uint64_t i = 0; i < l.ns; ++i) buf[i] = lead[i];
            s = buf;
        }
        if (trail.stride != 1) {
            const std::span<T> buf = front(scratch, 2, l.nd);
            for (std::uint64_t i = 0; i < l.nd; ++i) buf[i] = trail[trail.len - l.nd + i];
            d = buf;
        }
        if (lane.stride == 1 && !streamed(scratch, lane, stream_synthesis_bytes) &&
            !overlap(s.data(), l.ns, lane.ptr, l.n) && !overlap(d.data(), l.nd, lane.ptr, l.n)) {
            synthesise(s, d, std::span<T>(lane.ptr, l.n));
            std::fill(lane.ptr + l.n, lane.ptr + lane.len, T{});
            return;
        }
        const std::span<T> x = front(scratch, 0, l.n);
        synthesise(s, d, x);
        write_lane<T>(x, lane);
    }
};

// The pass of the one-lane operations a (analysis) and s (synthesis) with
// the forms for many lanes `forms`.
template <class T, class A, class S>
ConvPass<T, A, S> conv_pass(A a, S s, const ConvPassForms<T>& forms) {
    return {forms, a, s};
}

// A pass that is only ever used in one direction.
struct NoOp {
    template <class... A>
    void operator()(A&&...) const {}
};

}  // namespace vorl::dwt
