/*
 * Wraps the shared formulas in double precision for scheduling. Each public function works out the
 * decay and the curve factor from the weights, then passes plain numbers to the formulas.
 * RecallCurve keeps those two constants so that scoring many items costs one exponential per item.
 */
#include "study/Fsrs.h"

#include "study/FsrsFormulas.h"

#include <algorithm>
#include <cmath>

namespace study::fsrs {

namespace {

namespace f = formulas;

double decayOf(const Parameters &p)
{
    return f::decayOf<double>(p.w);
}

double factorOf(const Parameters &p)
{
    return f::factorOf(decayOf(p));
}

} // namespace

std::optional<Grade> gradeOf(int number)
{
    if (number < 1 || number > 4)
        return std::nullopt;
    return static_cast<Grade>(number);
}

double retrievability(double elapsedDays, double stability, const Parameters &p)
{
    return f::retrievability(elapsedDays, stability, factorOf(p), decayOf(p));
}

RecallCurve::RecallCurve(const Parameters &p) : m_factor(factorOf(p)), m_decay(decayOf(p)) {}

double RecallCurve::operator()(double elapsedDays, double stability) const
{
    // Gives the same value as pow(1 + factor·t/S, decay), written as exp(decay·log1p(…)). A
    // negative elapsed time counts as zero, and the clamped stability can never be zero in the
    // division.
    return std::exp(m_decay * std::log1p(m_factor * std::max(elapsedDays, 0.0) / f::clampStability(stability)));
}

MemoryState initialState(Grade grade, const Parameters &p)
{
    const int g = static_cast<int>(grade);
    // Only difficulty is clamped here, because initialStability clamps its own result.
    return {f::initialStability<double>(g, p.w), f::clampDifficulty(f::initialDifficulty<double>(g, p.w))};
}

MemoryState nextState(const MemoryState &state, int elapsedDays, Grade grade, const Parameters &p)
{
    double s = state.stability;
    double d = state.difficulty;
    f::step(s, d, elapsedDays, static_cast<int>(grade), p.w, factorOf(p), decayOf(p));
    return {s, d};
}

MemoryState review(const std::optional<MemoryState> &previous, int elapsedDays, Grade grade, const Parameters &p)
{
    return previous ? nextState(*previous, elapsedDays, grade, p) : initialState(grade, p);
}

int nextInterval(double stability, const Parameters &p, int maxInterval)
{
    const double decay = decayOf(p);
    // Solves R = (1 + factor·t/S)^decay for t at R = desiredRetention. At 0.9 this gives t = S
    // exactly, because factor + 1 = 0.9^(1/decay).
    const double days = f::clampStability(stability) / factorOf(p) * (std::pow(p.desiredRetention, 1.0 / decay) - 1.0);
    const double rounded = std::round(days);
    // Even with maxInterval at 0 or below, the cap is 1, and a stability of 0.001 gives 0.001
    // days, which rounds to 0 and is returned as 1.
    const int most = std::max(maxInterval, 1);
    if (!(rounded >= 1.0)) // NaN as well
        return 1;
    return rounded >= most ? most : static_cast<int>(rounded);
}

} // namespace study::fsrs
