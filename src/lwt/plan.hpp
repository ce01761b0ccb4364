// The lifting engine's constant data: each direction of a scheme as a plan,
// the records of its steps in the order it runs them (offsets, coefficients
// in the working precision, the band each writes, whether the direction
// negates and transposes it), each beside the runner of its step's shape,
// and its scaling. Plans are built when a unit compiles, so that a scheme
// adds data, not code.
//
// The runners and the functions that run a plan are defined in
// lwt/engine.hpp. The units of the wavelet families' tables include only
// this header: they reference the runners of the shapes STEP_SHAPES lists,
// which the units of the runners compile once per element type
// (lwt/runners.cpp.in); a unit that includes lwt/engine.hpp compiles those
// of any other shape it uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

#include "boundarys.hpp"
#include "lwt.hpp"
#include "lwt/scheme.hpp"
#include "real.hpp"
#include "simd.hpp"

namespace vorl::lwt {

// A step reaches forward when some tap reads a sample that follows its target
// in the interleaved lane.
constexpr bool reaches_forward(StepKind kind, int o_max) {
    return kind == StepKind::Predict ? o_max >= 1 : o_max >= 0;
}

// The part of a step's ranges that the band lengths do not change: the
// targets before `lo` read before the band's start; the interior ends
// `less` before the odds length (`forward`: the step reaches forward) or
// else before the target band's length.
struct RangeRule {
    StepKind kind;
    bool forward;
    int lo;
    int less;
};

constexpr RangeRule range_rule(StepKind kind, int o_min, int o_max) {
    const int lo = o_min < 0 ? -o_min : 0;
    const bool forward = reaches_forward(kind, o_max);
    return {kind, forward, lo, forward ? o_max + 1 + lo : lo};
}

// The directions of a scheme (Direction), each given by whether its steps are negated
// and/or transposed. The rest follows: the inverse and the adjoint of the
// forward run the steps in reverse order and scale before them, the other two
// run them in stored order and scale after them; the directions that negate
// exchange the two scale factors.
struct DirectionRule {
    bool negate;
    bool transpose;
    constexpr bool reversed() const { return negate != transpose; }
};

inline constexpr DirectionRule DIRECTION_RULES[] = {
    {false, false},  // Forward
    {true, false},   // Inverse
    {false, true},   // AdjointForward
    {true, true},    // AdjointInverse
};

namespace engine_detail {

// The step as evaluated: its kind is that of the band it writes and its taps
// are listed in evaluation order. Negation flips every coefficient;
// transposition exchanges the bands, negates the offsets and reverses the
// order (increasing transposed offset).
constexpr LiftingStep evaluated_step(const LiftingStep& s, bool negate, bool transpose) {
    LiftingStep e{s.kind, s.ntaps, {}};
    if (transpose) e.kind = s.kind == StepKind::Predict ? StepKind::Update : StepKind::Predict;
    for (std::size_t k = 0; k < s.ntaps; ++k) {
        const Tap& t = transpose ? s.taps[s.ntaps - 1 - k] : s.taps[k];
        e.taps[k] = {transpose ? -t.offset : t.offset, negate ? -t.coeff : t.coeff};
    }
    return e;
}

// An evaluated step in component type R, as the runner takes it at run time.
// The stored step of a transposed one, whose taps its edge terms sum, is
// recovered exactly: offset -offsets[k] and coefficient coeffs[k] negated when
// the direction negates (rounding to R commutes with negation).
template <class R>
struct StepRecord {
    RangeRule range;  // its kind is the band the step writes
    bool negate;      // the direction negates: edge terms subtract
    bool transpose;   // out-of-band taps are skipped and folded back as edge terms
    std::uint8_t ntaps;
    std::array<int, MAX_TAPS> offsets;  // increasing
    std::array<R, MAX_TAPS> coeffs;
};

template <class R>
constexpr StepRecord<R> step_record(const LiftingStep& s, bool negate, bool transpose) {
    const LiftingStep e = evaluated_step(s, negate, transpose);
    StepRecord<R> r{range_rule(e.kind, e.min_offset(), e.max_offset()), negate, transpose,
                    static_cast<std::uint8_t>(e.ntaps), {}, {}};
    for (std::size_t k = 0; k < e.ntaps; ++k) {
        r.offsets[k] = e.taps[k].offset;
        r.coeffs[k] = static_cast<R>(e.taps[k].coeff);
    }
    return r;
}

// How an inner loop applies a tap: a product and a sum, or for an evaluated
// coefficient of exactly +1 or -1 a plain addition or subtraction.
enum class TapForm : unsigned char { Multiply, Add, Subtract };

// What the runner is compiled for: the number of taps and the form of each,
// in evaluation order.
struct StepShape {
    std::size_t ntaps;
    std::array<TapForm, MAX_TAPS> forms;
    friend constexpr bool operator==(const StepShape&, const StepShape&) = default;
};

template <class R>
constexpr StepShape step_shape(const StepRecord<R>& e) {
    StepShape p{e.ntaps, {}};
    for (std::size_t k = 0; k < e.ntaps; ++k)
        p.forms[k] = e.coeffs[k] == R(1) ? TapForm::Add : e.coeffs[k] == R(-1) ? TapForm::Subtract : TapForm::Multiply;
    return p;
}

// The shapes the shipped schemes' steps have, in either working precision:
// one to MAX_TAPS products, and one or two taps of +1 or of -1. The units
// of the runners compile these; a scheme with a step of another shape fails
// the check of its family's unit (`shapes_listed`).
inline constexpr StepShape STEP_SHAPES[] = {
    {1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}, {6, {}}, {7, {}}, {8, {}}, {9, {}},
    {1, {TapForm::Add}}, {1, {TapForm::Subtract}},
    {2, {TapForm::Add, TapForm::Add}}, {2, {TapForm::Subtract, TapForm::Subtract}},
};
// Its indices, for the explicit instantiations of the runners: X(a, k) for
// every index k.
#define VORL_STEP_SHAPE_INDICES(X, a) \
    X(a, 0) X(a, 1) X(a, 2) X(a, 3) X(a, 4) X(a, 5) X(a, 6) X(a, 7) X(a, 8) X(a, 9) X(a, 10) X(a, 11) X(a, 12)
#define VORL_STEP_SHAPE_ONE(a, k) +1
static_assert(0 VORL_STEP_SHAPE_INDICES(VORL_STEP_SHAPE_ONE, ) == std::size(STEP_SHAPES));
#undef VORL_STEP_SHAPE_ONE

// The bands a direction runs its steps on: evens n_s rows and odds n_d rows
// of `lanes` samples each, and the boundary rule.
template <class T>
struct StepBands {
    T* s;
    std::uint64_t n_s;
    T* d;
    std::uint64_t n_d;
    std::size_t lanes;
    BoundaryCondition bc;
};

// One step of shape P through body B (lwt/engine.hpp).
template <class T, Body B, StepShape P>
void run_step(const StepRecord<real_t<T>>& e, const StepBands<T>& x);

// A step of a direction: its record and the runner of its shape in each body.
template <class T>
struct StepCall {
    using Run = void (*)(const StepRecord<real_t<T>>&, const StepBands<T>&);
    std::array<Run, 2> run;  // by Body
    const StepRecord<real_t<T>>* step;
};

}  // namespace engine_detail

// A direction of a scheme for element type T: its steps in the order it runs
// them, the factors it scales the evens and the odds by, and whether it
// scales before its steps (else after them).
template <class T>
struct DirectionPlan {
    const engine_detail::StepCall<T>* calls;
    std::size_t nsteps;
    real_t<T> evens;
    real_t<T> odds;
    bool scales_first;
};

// The functions that run a plan, one set per element type for every scheme
// (lwt/engine.hpp; compiled in the units of the runners): a direction's
// steps and scaling on a block of `lanes` lanes through the given body
// (`whole`), and through the body of the process SIMD level its steps and
// scaling or its steps alone (`whole_any`, `steps_any`, the block forms'
// functions).
template <class T>
struct PlanRuns {
    static void whole(Body body, const DirectionPlan<T>& p, T* evens, std::uint64_t n_s, T* odds,
                      std::uint64_t n_d, std::size_t lanes, const BoundaryCondition& bc);
    static void whole_any(const DirectionPlan<T>& p, T* evens, std::uint64_t n_s, T* odds, std::uint64_t n_d,
                          std::size_t lanes, const BoundaryCondition& bc);
    static void steps_any(const DirectionPlan<T>& p, T* evens, std::uint64_t n_s, T* odds, std::uint64_t n_d,
                          std::size_t lanes, const BoundaryCondition& bc);
};

namespace engine_detail {

// Whether every step of every direction of W has a shape STEP_SHAPES lists,
// in both working precisions.
template <class W>
constexpr bool shapes_listed() {
    auto listed = [](const StepShape& s) {
        for (const StepShape& l : STEP_SHAPES)
            if (l == s) return true;
        return false;
    };
    auto direction = [&]<class R>(bool negate, bool transpose) {
        for (const LiftingStep& s : LiftingScheme<W>::steps)
            if (!listed(step_shape(step_record<R>(s, negate, transpose)))) return false;
        return true;
    };
    for (const DirectionRule& d : DIRECTION_RULES)
        if (!direction.template operator()<float>(d.negate, d.transpose) ||
            !direction.template operator()<double>(d.negate, d.transpose))
            return false;
    return true;
}

// The evaluated steps of direction D of scheme W in component type R, in the
// order the direction runs them.
template <class W, class R, Direction D>
inline constexpr auto step_records = [] {
    constexpr auto& steps = LiftingScheme<W>::steps;
    constexpr DirectionRule rule = DIRECTION_RULES[static_cast<int>(D)];
    constexpr std::size_t n = steps.size();
    std::array<StepRecord<R>, n> out{};
    for (std::size_t k = 0; k < n; ++k)
        out[k] = step_record<R>(steps[rule.reversed() ? n - 1 - k : k], rule.negate, rule.transpose);
    return out;
}();

// The same steps with their runners for element type T.
template <class W, class T, Direction D>
inline constexpr auto step_calls = []<std::size_t... K>(std::index_sequence<K...>) {
    constexpr auto& records = step_records<W, real_t<T>, D>;
    return std::array<StepCall<T>, sizeof...(K)>{
        StepCall<T>{{&run_step<T, Body::Portable, step_shape(records[K])>,
                     &run_step<T, Body::Avx2, step_shape(records[K])>},
                    &records[K]}...};
}(std::make_index_sequence<LiftingScheme<W>::steps.size()>{});

}  // namespace engine_detail

// The four lifting operations of wavelet W for element type T, on one lane
// (two spans) or on a block of lanes (position-major bands, see
// lwt/engine.hpp). The plain operations read the process SIMD level and run
// the matching body; the `*_body<B>`, `lane<D, B>` and `block<D, B>` forms
// run one body. Each is a thin forward to the functions that run a plan,
// with the scheme's plan of its direction.
template <class W, class T>
    requires HasLiftingScheme<W>
struct Engine {
    using R = real_t<T>;
    using Scheme = LiftingScheme<W>;
    static_assert(scheme_is_well_formed<W>(), "malformed lifting scheme table");
    static constexpr std::size_t NSTEPS = Scheme::steps.size();
    static_assert(NSTEPS >= 1);
    static constexpr R K_s = static_cast<R>(Scheme::scale.K_s);
    static constexpr R K_d = static_cast<R>(Scheme::scale.K_d);

    // Direction D: its steps, and its scaling, which scales the evens by K_s
    // and the odds by K_d, exchanged when it negates.
    template <Direction D>
    static constexpr DirectionPlan<T> plan{
        engine_detail::step_calls<W, T, D>.data(), NSTEPS, DIRECTION_RULES[static_cast<int>(D)].negate ? K_d : K_s,
        DIRECTION_RULES[static_cast<int>(D)].negate ? K_s : K_d, DIRECTION_RULES[static_cast<int>(D)].reversed()};

    // Direction D through body B on `lanes` lanes: evens holds n_s rows,
    // odds n_d rows, of `lanes` samples each.
    template <Direction D, Body B>
    static void block(T* evens, std::uint64_t n_s, T* odds, std::uint64_t n_d, std::size_t lanes,
                      const BoundaryCondition& bc) {
        PlanRuns<T>::whole(B, plan<D>, evens, n_s, odds, n_d, lanes, bc);
    }
    template <Direction D, Body B>
    static void lane(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        PlanRuns<T>::whole(B, plan<D>, s.data(), s.size(), d.data(), d.size(), 1, bc);
    }
    template <Body B>
    static void forward_body(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { lane<Direction::Forward, B>(s, d, bc); }
    template <Body B>
    static void inverse_body(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { lane<Direction::Inverse, B>(s, d, bc); }
    template <Body B>
    static void adjoint_forward_body(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { lane<Direction::AdjointForward, B>(s, d, bc); }
    template <Body B>
    static void adjoint_inverse_body(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) { lane<Direction::AdjointInverse, B>(s, d, bc); }

    // The operations on one lane, the dispatch tables' entries.
    template <Direction D>
    static void lane_any(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        PlanRuns<T>::whole_any(plan<D>, s.data(), s.size(), d.data(), d.size(), 1, bc);
    }
    static void forward(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        lane_any<Direction::Forward>(s, d, bc);
    }
    static void inverse(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        lane_any<Direction::Inverse>(s, d, bc);
    }
    static void adjoint_forward(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        lane_any<Direction::AdjointForward>(s, d, bc);
    }
    static void adjoint_inverse(std::span<T> s, std::span<T> d, const BoundaryCondition& bc) {
        lane_any<Direction::AdjointInverse>(s, d, bc);
    }

    // Direction D on a block through the body of the process SIMD level,
    // whole and without its scaling: the plan with the functions that run
    // every scheme's.
    template <Direction D>
    static constexpr LiftingBlock<T> block_form() {
        return {&PlanRuns<T>::whole_any, &plan<D>};
    }
    template <Direction D>
    static constexpr UnscaledOp<T> unscaled_op() {
        return {{&PlanRuns<T>::steps_any, &plan<D>}, plan<D>.evens, plan<D>.odds, plan<D>.scales_first};
    }
};

}  // namespace vorl::lwt
