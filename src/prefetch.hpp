// How far ahead the lane loops and the vector runs prefetch contiguous lanes.
#pragma once

#include <algorithm>
#include <cstddef>

namespace vorl {

inline constexpr std::size_t CACHE_LINE = 64;  // bytes

// Lanes of a one-lane pass are read out of order (a convolution kernel reads
// the edges before the interior, the lifting moves split evens from odds),
// which the hardware's stream prefetchers follow poorly from one short lane
// to the next: a contiguous lane of up to PREFETCH_LANE_BYTES is prefetched
// whole while lanes before it run (prefetch_lanes_ahead). A whole longer
// lane would crowd the first-level cache: the loops that read such a lane
// front to back (the convolution kernels' vector runs, the lifting moves)
// prefetch it RUN_PREFETCH_AHEAD bytes ahead of what they read instead. The
// hardware's stream prefetchers alone fall behind when every core streams at
// once: contiguous passes of 4096-sample lanes on all cores ran 5-25% slower
// without it. So far ahead, the last part of a lane prefetches the start of
// the next, which the next lane of a C-order block is: analysis passes of
// 4096-sample float32 lanes ran 8-20% faster on all cores (and on one) than
// 2 KiB ahead. The synthesis runs read two bands side by side, the second
// often right after the first, and prefetch each BANDS_PREFETCH_AHEAD ahead:
// 8 KiB ahead of the first band is where the second is being read, and they
// ran no faster, on one core up to 8% slower.
inline constexpr std::size_t PREFETCH_LANE_BYTES = 8192;
inline constexpr std::size_t RUN_PREFETCH_AHEAD = 8192;
inline constexpr std::size_t BANDS_PREFETCH_AHEAD = 2048;

// Whether a loop reading `bytes` bytes front to back, of one contiguous lane
// or of the bands it reads side by side, prefetches them itself.
inline constexpr bool prefetches_run(std::size_t bytes) { return bytes > PREFETCH_LANE_BYTES; }

// Whether a lane of `count` elements of `size` bytes is prefetched whole. A
// kernel's vector run reads up to a filter's width fewer samples than its
// lane holds (the edges apart), so a lane up to PREFETCH_LANE_SLACK elements
// (at least the widest filter; the kernels check it) over
// PREFETCH_LANE_BYTES, whose run may not prefetch itself, is prefetched
// whole too: a 2050-sample float32 lane analysed with 12 taps has a vector
// run that reads 2048 of its samples. Without the slack such lanes were
// prefetched by neither; the 2054-sample bands of 4096-sample float32
// synthesis lanes were one such case (before the synthesis run judged by
// both its bands), and their passes ran a fifth slower on one thread and on
// all cores.
inline constexpr std::size_t PREFETCH_LANE_SLACK = 32;
inline constexpr bool prefetches_lane(std::size_t count, std::size_t size) {
    return count * size <= PREFETCH_LANE_BYTES + PREFETCH_LANE_SLACK * size;
}

// How far ahead the lane loops prefetch the contiguous lanes they prefetch
// whole: LANE_PREFETCH_BYTES of lanes on from the one running, rounded up to
// whole lanes. A lane or two ahead of short lanes (a 256-sample float32 lane
// takes a quarter of a microsecond) leaves the lines little more than a
// memory latency to arrive: one-core analysis passes of such lanes ran 10-15%
// faster four lanes ahead than two; eight ahead, those on all cores ran no
// faster. Nor did 256-sample float32 Bior4_4 analysis passes on all cores run
// measurably faster with the lanes prefetched into the second-level cache
// instead (four or eight lanes ahead), or with a chunk's first two lanes,
// which its lanes run reads on demand, prefetched by the chunk before it as
// that streams its results out: a third of the lanes run's samples stayed on
// the loads that split each lane.
inline constexpr std::size_t LANE_PREFETCH_BYTES = 4096;

// The lanes j whose lines a loop over `lanes` lanes prefetches before it
// runs lane k, handed to prefetch(j): lane k + ahead, ahead being enough
// lanes of `lane_bytes` for LANE_PREFETCH_BYTES and at least `least`, and
// before the first lane all of [least, ahead) too. (A loop that reads lane
// k + 1 while lane k runs prefetches from least = 2 on.)
template <class F>
inline __attribute__((always_inline)) void prefetch_lanes_ahead(std::size_t k, std::size_t lanes,
                                                               std::size_t lane_bytes, std::size_t least,
                                                               const F& prefetch) {
    const std::size_t ahead =
        std::max(least, (LANE_PREFETCH_BYTES + lane_bytes - 1) / std::max<std::size_t>(lane_bytes, 1));
    if (k == 0)
        for (std::size_t j = least; j < ahead && j < lanes; ++j) prefetch(j);
    if (k + ahead < lanes) prefetch(k + ahead);
}

// Prefetches every cache line of the `count` elements at p: a row that does
// not start on a line boundary spans one line more than its size in lines
// (128 bytes at an odd element offset touch three), and prefetching only its
// first and last elements would leave the middle line to a demand miss.
// A prefetch has no effect the language can see, so GCC takes a function of
// nothing but prefetches for one without side effects and deletes calls to
// it that it has not inlined yet (a call under a condition in a template, for
// one): the empty volatile asm is a side effect that keeps every call.
template <int Write, int Locality, class T, class W>
inline __attribute__((always_inline)) void prefetch_lines(const T* p, W count) {
    const char* c = reinterpret_cast<const char*>(p);
    const std::size_t bytes = std::size_t(count) * sizeof(T);
    for (std::size_t at = 0; at < bytes; at += CACHE_LINE) __builtin_prefetch(c + at, Write, Locality);
    __builtin_prefetch(c + bytes - 1, Write, Locality);
    asm volatile("");
}

// Before lane k of a loop over `lanes` lanes, each held as `count` elements
// at arrays[j] of every one of the arrays (a lane's samples, or its bands),
// prefetches the lanes prefetch_lanes_ahead picks (from `Least` on), when
// they are short enough to be prefetched whole (prefetches_lane).
template <std::size_t Least = 1, class T, class... A>
inline __attribute__((always_inline)) void prefetch_whole_lanes_ahead(std::size_t k, std::size_t lanes,
                                                                     std::size_t count, T* const* first,
                                                                     A* const*... rest) {
    if (!prefetches_lane(count, sizeof(T))) return;
    prefetch_lanes_ahead(k, lanes, (1 + sizeof...(A)) * count * sizeof(T), Least, [&](std::size_t j) {
        prefetch_lines<0, 3>(first[j], count);
        (prefetch_lines<0, 3>(rest[j], count), ...);
    });
}

// Prefetches the line Ahead bytes past p (only ever prefetched: it may lie
// past the lane, or outside the array).
template <std::size_t Ahead = RUN_PREFETCH_AHEAD, class T>
inline __attribute__((always_inline)) void prefetch_ahead(const T* p) {
    __builtin_prefetch(reinterpret_cast<const char*>(p) + Ahead, 0, 3);
}

}  // namespace vorl
