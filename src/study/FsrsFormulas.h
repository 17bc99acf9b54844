#pragma once

// The memory model's formulas once, over any number type: plain doubles for
// scheduling and replay, and numbers that carry their derivatives with
// respect to the weights for fitting the weights to a candidate's log. The
// weights are anything indexable by 0–20 that yields the number type.
//
// Internal to study/: callers use Fsrs.h.

#include "study/Fsrs.h"

#include <algorithm>
#include <cmath>

namespace study::fsrs::formulas {

inline double valueOf(double x)
{
    return x;
}

// Bounded to [lo, hi]; outside them the result no longer moves with the
// weights, so its derivatives are dropped with the value.
template <typename T>
T clamped(const T &x, double lo, double hi)
{
    if (valueOf(x) < lo)
        return T(lo);
    if (valueOf(x) > hi)
        return T(hi);
    return x;
}

template <typename T>
T clampDifficulty(const T &d)
{
    return clamped(d, 1.0, 10.0);
}

template <typename T>
T clampStability(const T &s)
{
    return clamped(s, kMinStability, kMaxStability);
}

template <typename T, typename W>
T decayOf(const W &w)
{
    return -w[20];
}

// Chosen so that R(S, S) = 0.9 whatever the decay.
template <typename T>
T factorOf(const T &decay)
{
    using std::pow;
    return pow(T(0.9), T(1.0) / decay) - 1.0;
}

template <typename T>
T retrievability(double elapsedDays, const T &stability, const T &factor, const T &decay)
{
    using std::pow;
    return pow(T(1.0) + factor * std::max(elapsedDays, 0.0) / clampStability(stability), decay);
}

// Unclamped: the mean the difficulty reverts to is the easy first
// difficulty as the formula gives it, below 1 with the default weights.
template <typename T, typename W>
T initialDifficulty(int grade, const W &w)
{
    using std::exp;
    return w[4] - exp(w[5] * double(grade - 1)) + 1.0;
}

template <typename T, typename W>
T initialStability(int grade, const W &w)
{
    return clampStability(T(w[grade - 1]));
}

template <typename T, typename W>
T nextDifficulty(const T &d, int grade, const W &w)
{
    const T delta = -w[6] * double(grade - 3);
    const T damped = d + delta * (T(10.0) - d) / 9.0;
    return clampDifficulty(T(w[7] * initialDifficulty<T>(4, w) + (T(1.0) - w[7]) * damped));
}

template <typename T, typename W>
T recallStability(const T &d, const T &s, const T &r, int grade, const W &w)
{
    using std::exp;
    using std::pow;
    T growth = exp(w[8]) * (T(11.0) - d) * pow(s, -w[9]) * (exp(w[10] * (T(1.0) - r)) - 1.0);
    if (grade == 2)
        growth = growth * w[15];
    if (grade == 4)
        growth = growth * w[16];
    return s * (T(1.0) + growth);
}

template <typename T, typename W>
T forgetStability(const T &d, const T &s, const T &r, const W &w)
{
    using std::exp;
    using std::pow;
    const T longTerm = w[11] * pow(d, -w[12]) * (pow(s + 1.0, w[13]) - 1.0) * exp(w[14] * (T(1.0) - r));
    // A lapse never leaves the item more stable than a same-day Again would.
    const T sameDayAgain = s / exp(w[17] * w[18]);
    return valueOf(longTerm) < valueOf(sameDayAgain) ? longTerm : sameDayAgain;
}

// A same-day review: only Again may lower stability; from Hard up the
// increase is at least 1, so a second look the same day never makes the
// item less stable than the first left it.
template <typename T, typename W>
T shortTermStability(const T &s, int grade, const W &w)
{
    using std::exp;
    using std::pow;
    const T increase = exp(w[17] * (w[18] + double(grade - 3))) * pow(s, -w[19]);
    if (grade >= 2 && valueOf(increase) < 1.0)
        return s;
    return s * increase;
}

// The state after a review `elapsedDays` after the one that left (s, d);
// `factor` and `decay` are factorOf/decayOf of the same weights.
template <typename T, typename W>
void step(T &s, T &d, int elapsedDays, int grade, const W &w, const T &factor, const T &decay)
{
    const T s0 = clampStability(s);
    const T d0 = clampDifficulty(d);
    T next;
    if (elapsedDays <= 0) {
        next = shortTermStability(s0, grade, w);
    } else {
        const T r = retrievability(double(elapsedDays), s0, factor, decay);
        next = grade == 1 ? forgetStability(d0, s0, r, w) : recallStability(d0, s0, r, grade, w);
    }
    s = clampStability(next);
    d = nextDifficulty(d0, grade, w);
}

} // namespace study::fsrs::formulas
