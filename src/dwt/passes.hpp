// Lane passes of the convolution transforms, shared by the non-periodic and
// the periodic drivers. An analysis step reads the first n samples of a lane,
// lets the one-level operation split them into an approximation band and a
// detail band, and rewrites the destination lane as
// [approximation | zeros | detail]. A synthesis step takes the approximation
// from the start of one lane and the detail from the end of another (or the
// same), lets the operation synthesise n samples, and writes the destination
// lane as [signal | zeros].
// Scratch per lane: a signal buffer of n samples and the two band buffers.
#pragma once

#include <array>
#include <span>

#include "iter.hpp"
#include "scratch.hpp"
#include "utils.hpp"

namespace vorl::dwt {

// Analyse: op(x, s, d). Synthesise: op(s, d, x).
template <class T, class Analyse, class Synthesise>
struct ConvPass {
    Analyse analyse;
    Synthesise synthesise;

    // `lanes` signal buffers of n, then `lanes` approximation buffers of ns,
    // then `lanes` detail buffers of nd.
    static ScratchSet<T> scratch(std::size_t lanes, std::uint64_t n, std::uint64_t ns, std::uint64_t nd) {
        std::vector<std::uint64_t> lengths(3 * lanes);
        for (std::size_t k = 0; k < lanes; ++k) {
            lengths[k] = n;
            lengths[lanes + k] = ns;
            lengths[2 * lanes + k] = nd;
        }
        return ScratchSet<T>(lengths);
    }

    template <std::size_t N>
    struct Bufs {
        std::array<std::span<T>, N> x, s, d;
        explicit Bufs(const ScratchSet<T>& sc) {
            for (std::size_t k = 0; k < N; ++k) {
                x[k] = sc[k];
                s[k] = sc[N + k];
                d[k] = sc[2 * N + k];
            }
        }
    };

    static void stack_check(std::uint64_t nf, std::uint64_t ns, std::uint64_t len) {
        if (len < nf + ns) VORL_ABORT("invalid lengths for slice stack, first: {}, second: {}, third: {}", nf, ns, len);
    }

    template <class S, std::size_t N>
    void analysis(const ScratchSet<T>& scratch, const LaneChunk<S, N>& src, const LaneChunk<T, N>& dst) const {
        const Bufs<N> b(scratch);
        const std::uint64_t n = b.x[0].size(), m_s = b.s[0].size(), m_d = b.d[0].size();
        if (src.len < n)
            VORL_ABORT("Output slice with length {} too long for strided slice with length {}.", n, src.len);
        stack_check(m_s, m_d, dst.len);
        gather_lane_batch(src, 0, b.x, n);
        for (std::size_t k = 0; k < N; ++k) analyse(std::span<const T>(b.x[k]), b.s[k], b.d[k]);
        scatter_lane_batch(b.s, dst, 0, m_s);
        if (dst.len > m_s + m_d) {
            for (std::size_t k = 0; k < N; ++k) {
                const Lane<T> lane = dst.lane(k);
                for (std::uint64_t i = m_s; i < dst.len - m_d; ++i) lane[i] = T{};
            }
        }
        scatter_lane_batch(b.d, dst, dst.len - m_d, m_d);
    }

    template <class S>
    void analysis(const ScratchSet<T>& scratch, const Lane<S>& src, const Lane<T>& dst) const {
        const std::span<T> x = scratch[0], s = scratch[1], d = scratch[2];
        stack_check(s.size(), d.size(), dst.len);
        read_lane(src, x);
        analyse(std::span<const T>(x), s, d);
        slice_stack<T>(s, d, dst);
    }

    template <class L, class H, std::size_t N>
    void synthesis(const ScratchSet<T>& scratch, const LaneChunk<L, N>& lead, const LaneChunk<H, N>& trail,
                   const LaneChunk<T, N>& lanes) const {
        const Bufs<N> b(scratch);
        const std::uint64_t n = b.x[0].size(), m_s = b.s[0].size(), m_d = b.d[0].size(), len = lanes.len;
        stack_check(m_s, 0, lead.len);
        stack_check(0, m_d, trail.len);
        if (len < n) VORL_ABORT("Output slice with length {} too long for strided slice with length {}.", n, len);
        gather_lane_batch(lead, 0, b.s, m_s);
        gather_lane_batch(trail, trail.len - m_d, b.d, m_d);
        for (std::size_t k = 0; k < N; ++k) synthesise(std::span<const T>(b.s[k]), std::span<const T>(b.d[k]), b.x[k]);
        scatter_lane_batch(b.x, lanes, 0, n);
        if (len > n) {
            for (std::size_t k = 0; k < N; ++k) {
                const Lane<T> lane = lanes.lane(k);
                for (std::uint64_t i = n; i < len; ++i) lane[i] = T{};
            }
        }
    }

    template <class L, class H>
    void synthesis(const ScratchSet<T>& scratch, const Lane<L>& lead, const Lane<H>& trail, const Lane<T>& lane) const {
        const std::span<T> x = scratch[0], s = scratch[1], d = scratch[2];
        slice_unstack(lead, trail, s, d);
        synthesise(std::span<const T>(s), std::span<const T>(d), x);
        write_lane<T>(x, lane);
    }
};

template <class T, class A, class S>
ConvPass<T, A, S> conv_pass(A a, S s) {
    return {a, s};
}

// A pass that is only ever used in one direction.
struct NoOp {
    template <class... A>
    void operator()(A&&...) const {}
};

}  // namespace vorl::dwt
