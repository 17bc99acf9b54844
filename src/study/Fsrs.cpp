#include "study/Fsrs.h"

#include <algorithm>
#include <cmath>

namespace study::fsrs {

namespace {

double decayOf(const Parameters &p)
{
    return -p.w[20];
}

// Chosen so that R(S, S) = 0.9 whatever the decay.
double factorOf(const Parameters &p)
{
    const double decay = decayOf(p);
    return std::pow(0.9, 1.0 / decay) - 1.0;
}

double clampDifficulty(double d)
{
    return std::clamp(d, 1.0, 10.0);
}

double clampStability(double s)
{
    return std::clamp(s, kMinStability, kMaxStability);
}

// Unclamped: the mean the difficulty reverts to is the easy first
// difficulty as the formula gives it, below 1 with the default weights.
double initialDifficulty(int grade, const Parameters &p)
{
    return p.w[4] - std::exp(p.w[5] * (grade - 1)) + 1.0;
}

double nextDifficulty(double d, int grade, const Parameters &p)
{
    const double delta = -p.w[6] * (grade - 3);
    const double damped = d + delta * (10.0 - d) / 9.0;
    return clampDifficulty(p.w[7] * initialDifficulty(4, p) + (1.0 - p.w[7]) * damped);
}

double recallStability(double d, double s, double r, int grade, const Parameters &p)
{
    const double hardPenalty = grade == 2 ? p.w[15] : 1.0;
    const double easyBonus = grade == 4 ? p.w[16] : 1.0;
    return s * (1.0 + std::exp(p.w[8]) * (11.0 - d) * std::pow(s, -p.w[9]) * (std::exp(p.w[10] * (1.0 - r)) - 1.0) *
                          hardPenalty * easyBonus);
}

double forgetStability(double d, double s, double r, const Parameters &p)
{
    const double longTerm =
        p.w[11] * std::pow(d, -p.w[12]) * (std::pow(s + 1.0, p.w[13]) - 1.0) * std::exp(p.w[14] * (1.0 - r));
    // A lapse never leaves the item more stable than a same-day Again would.
    return std::min(longTerm, s / std::exp(p.w[17] * p.w[18]));
}

// A same-day review: only Again may lower stability; from Hard up the
// increase is at least 1, so a second look the same day never makes the
// item less stable than the first left it.
double shortTermStability(double s, int grade, const Parameters &p)
{
    double increase = std::exp(p.w[17] * (grade - 3 + p.w[18])) * std::pow(s, -p.w[19]);
    if (grade >= 2)
        increase = std::max(increase, 1.0);
    return s * increase;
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
    return std::pow(1.0 + factorOf(p) * std::max(elapsedDays, 0.0) / clampStability(stability), decayOf(p));
}

RecallCurve::RecallCurve(const Parameters &p) : m_factor(factorOf(p)), m_decay(decayOf(p)) {}

double RecallCurve::operator()(double elapsedDays, double stability) const
{
    return std::exp(m_decay * std::log1p(m_factor * std::max(elapsedDays, 0.0) / clampStability(stability)));
}

MemoryState initialState(Grade grade, const Parameters &p)
{
    const int g = static_cast<int>(grade);
    return {clampStability(p.w[static_cast<std::size_t>(g - 1)]), clampDifficulty(initialDifficulty(g, p))};
}

MemoryState nextState(const MemoryState &state, int elapsedDays, Grade grade, const Parameters &p)
{
    const int g = static_cast<int>(grade);
    const double s = clampStability(state.stability);
    const double d = clampDifficulty(state.difficulty);
    double next = 0.0;
    if (elapsedDays <= 0) {
        next = shortTermStability(s, g, p);
    } else {
        const double r = retrievability(elapsedDays, s, p);
        next = g == 1 ? forgetStability(d, s, r, p) : recallStability(d, s, r, g, p);
    }
    return {clampStability(next), nextDifficulty(d, g, p)};
}

MemoryState review(const std::optional<MemoryState> &previous, int elapsedDays, Grade grade, const Parameters &p)
{
    return previous ? nextState(*previous, elapsedDays, grade, p) : initialState(grade, p);
}

int nextInterval(double stability, const Parameters &p, int maxInterval)
{
    const double decay = decayOf(p);
    const double days = clampStability(stability) / factorOf(p) * (std::pow(p.desiredRetention, 1.0 / decay) - 1.0);
    const double rounded = std::round(days);
    const int most = std::max(maxInterval, 1);
    if (!(rounded >= 1.0)) // NaN as well
        return 1;
    return rounded >= most ? most : static_cast<int>(rounded);
}

} // namespace study::fsrs
