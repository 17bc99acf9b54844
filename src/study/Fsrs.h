#pragma once

// The memory model that schedules reviews: FSRS-6 with its published default
// weights, in double precision and without interval fuzz. Plain functions of
// numbers; what a day is and where reviews are kept is the caller's business.
//
// Stability S is the number of days after which the chance of recalling an
// item has fallen to 90 %; difficulty D runs from 1 (easy) to 10 (hard);
// retrievability R is that chance after t days. A review on the same day as
// the one before it (t = 0) uses the short-term formula.

#include <array>
#include <optional>

namespace study::fsrs {

inline constexpr std::array<double, 21> kDefaultWeights{
    0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
    1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

inline constexpr double kMinStability = 0.001;
inline constexpr double kMaxStability = 36500.0;
inline constexpr int kMaxInterval = 36500;

enum class Grade { Again = 1, Hard = 2, Good = 3, Easy = 4 };

// A grade from its number; nothing outside 1–4.
std::optional<Grade> gradeOf(int number);

struct Parameters {
    std::array<double, 21> w = kDefaultWeights;
    double desiredRetention = 0.9; // the chance of recall an interval aims at
};

struct MemoryState {
    double stability = 0.0;
    double difficulty = 0.0;
};

// The chance of recall `elapsedDays` after a review that left `stability`.
double retrievability(double elapsedDays, double stability, const Parameters &p = {});

// retrievability for many items under one set of parameters: the curve's
// constants worked out once, one exponential per item.
class RecallCurve {
public:
    explicit RecallCurve(const Parameters &p = {});
    double operator()(double elapsedDays, double stability) const;

private:
    double m_factor;
    double m_decay;
};

// The state after an item's first review.
MemoryState initialState(Grade grade, const Parameters &p = {});

// The state after a review `elapsedDays` (whole days, 0 for the same day)
// after the one that left `state`.
MemoryState nextState(const MemoryState &state, int elapsedDays, Grade grade, const Parameters &p = {});

// The state after a review, first or later: `previous` empty for the first.
MemoryState review(const std::optional<MemoryState> &previous, int elapsedDays, Grade grade,
                   const Parameters &p = {});

// Whole days until the chance of recall falls to the desired retention, at
// least 1 and at most `maxInterval` (which itself is at least 1).
int nextInterval(double stability, const Parameters &p = {}, int maxInterval = kMaxInterval);

} // namespace study::fsrs
