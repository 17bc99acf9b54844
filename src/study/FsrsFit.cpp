/*
 * Fits the 21 weights by replaying each question's answers through the shared formulas with
 * numbers that carry their derivatives, so one pass gives both the loss and its gradient.
 * replayBefore flattens the log before a cut into one run of steps per question, optionally for a
 * fixed sample of questions. objective adds the pull towards the defaults. Minimiser runs a
 * bounded quasi-Newton descent in scaled units. fitWeights cuts the log at heldOutStart, scores
 * the defaults and the fit on the later part with scoreWeights, and keeps the fit only when its
 * held-out log loss is lower.
 */
#include "study/FsrsFit.h"

#include "study/Chance.h"
#include "study/FsrsFormulas.h"
#include "study/StudyLog.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <type_traits>
#include <vector>

namespace study::fsrs {

namespace f = formulas;

namespace {

// Must equal the length of Weights and kDefaultWeights, since every Dual loop walks all of these
// slots.
constexpr std::size_t kW = 21;

// A number with its derivatives with respect to the 21 weights: one replay
// of the log gives the loss and its gradient together.
struct Dual {
    double v = 0.0;
    // d[i] is the derivative with respect to weight i. A Dual built from a plain number has all
    // zeros here, so it behaves as a constant.
    std::array<double, kW> d{};

    Dual() = default;
    explicit Dual(double x) : v(x) {}
};

// Found by argument-dependent lookup from the formulas. They compare only values when clamping or
// choosing the smaller stability.
double valueOf(const Dual &x)
{
    return x.v;
}

Dual operator+(const Dual &a, const Dual &b)
{
    Dual r(a.v + b.v);
    for (std::size_t i = 0; i < kW; ++i)
        r.d[i] = a.d[i] + b.d[i];
    return r;
}

Dual operator-(const Dual &a, const Dual &b)
{
    Dual r(a.v - b.v);
    for (std::size_t i = 0; i < kW; ++i)
        r.d[i] = a.d[i] - b.d[i];
    return r;
}

// Product rule: (ab)' = a'·b + a·b'.
Dual operator*(const Dual &a, const Dual &b)
{
    Dual r(a.v * b.v);
    for (std::size_t i = 0; i < kW; ++i)
        r.d[i] = a.d[i] * b.v + a.v * b.d[i];
    return r;
}

// Quotient rule written as (a' − (a/b)·b')/b, which reuses the quotient already in r.v.
Dual operator/(const Dual &a, const Dual &b)
{
    const double inv = 1.0 / b.v;
    Dual r(a.v * inv);
    for (std::size_t i = 0; i < kW; ++i)
        r.d[i] = (a.d[i] - r.v * b.d[i]) * inv;
    return r;
}

Dual operator-(const Dual &a)
{
    Dual r(-a.v);
    for (std::size_t i = 0; i < kW; ++i)
        r.d[i] = -a.d[i];
    return r;
}

// Adding a constant shifts the value and leaves every derivative as it was.
Dual operator+(const Dual &a, double b)
{
    Dual r = a;
    r.v += b;
    return r;
}

Dual operator-(const Dual &a, double b)
{
    return a + -b;
}

Dual operator*(const Dual &a, double b)
{
    Dual r(a.v * b);
    for (std::size_t i = 0; i < kW; ++i)
        r.d[i] = a.d[i] * b;
    return r;
}

Dual operator/(const Dual &a, double b)
{
    return a * (1.0 / b);
}

// Chain-rule helper: the value is f(a), and each derivative of a is multiplied by f'(a).
Dual scaled(const Dual &a, double value, double derivative)
{
    Dual r(value);
    for (std::size_t i = 0; i < kW; ++i)
        r.d[i] = a.d[i] * derivative;
    return r;
}

Dual exp(const Dual &a)
{
    const double e = std::exp(a.v);
    return scaled(a, e, e);
}

// The derivative is 1/a, so both the value and the derivatives are finite only for a.v > 0.
Dual log(const Dual &a)
{
    return scaled(a, std::log(a.v), 1.0 / a.v);
}

// Computes a^b as exp(b·log a), so base and exponent can both carry derivatives; the base must be
// positive.
Dual pow(const Dual &a, const Dual &b)
{
    return exp(b * log(a));
}

// Where each weight may go, as the published optimiser keeps them.
constexpr Weights kLowest{0.001, 0.001, 0.001, 0.001, 1.0,   0.001, 0.001, 0.001, 0.0, 0.0, 0.001,
                          0.001, 0.001, 0.001, 0.0,   0.0,   1.0,   0.0,   0.0,   0.0, 0.1};
// Used as given by clampedWeights, and divided by scaleOf as the Minimiser's box.
constexpr Weights kHighest{100.0, 100.0, 100.0, 100.0, 10.0, 4.0, 4.0, 0.75, 4.5, 0.8, 3.5,
                           5.0,   0.25,  0.9,   4.0,   1.0,  6.0, 2.0, 2.0,  0.8, 0.8};

// The unit each weight moves in while fitted and is pulled back in: its
// default's size, and not below a twentieth, so weights near zero can move.
double scaleOf(std::size_t j)
{
    // For example, weight 0 (default 0.212) moves in units of 0.212, while weight 7 (default
    // 0.001) moves in units of 0.05.
    return std::max(std::abs(kDefaultWeights[j]), 0.05);
}

// Predictions are kept off 0 and 1: one sure wrong prediction must not
// outweigh the rest of the log.
constexpr double kSure = 1e-6;

double clampedChance(double p)
{
    // A prediction of 1 for a wrong answer would cost −log 0, which is infinite. Held at 1 − 1e-6,
    // it costs about 13.8.
    return std::clamp(p, kSure, 1.0 - kSure);
}

// A question's answers up to where the replay ends, as the replay needs
// them: the days since the previous answer (-1 marks the first) and the
// grade.
struct Step {
    // −1 for a question's first answer, 0 for an answer on the same day as the latest before it
    // (replayed but not scored), and otherwise the days since.
    qint32 elapsed;
    // 3 for right and 1 for wrong, because the log records nothing finer.
    int grade;
};

struct Replay {
    // The steps of all kept questions, laid end to end.
    std::vector<Step> steps;
    std::vector<double> guess; // per run of steps
    // Begins at 0 and gains one entry per kept question, so run k covers steps runStart[k] to
    // runStart[k+1].
    std::vector<qint32> runStart{0};
    // Counts the steps with elapsed > 0, which are the only steps replayLoss scores; it is also
    // the divisor of the mean.
    qsizetype scored = 0;
};

// Where a question falls in [0, 1), the same on every run: a sample of the
// questions is then the same sample each time.
double sampleKey(const ItemKey &k)
{
    // Mixes level id and kind by multiplying, xoring and shifting. The top 53 bits, scaled by
    // 2^-53, give a double in [0, 1).
    quint64 x = static_cast<quint64>(k.levelId) * 0x9E3779B97F4A7C15ULL ^ static_cast<quint64>(k.kind) * 0xC2B2AE3D27D4EB4FULL;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 29;
    return double(x >> 11) * 0x1.0p-53;
}

// The steps of the answers before `until` in the log of a `share` of the
// questions (all of them at 1).
Replay replayBefore(const ReviewHistory &h, std::span<const double> guess, qint32 until, double share = 1.0)
{
    Replay r;
    r.steps.reserve(static_cast<std::size_t>(double(h.answerCount()) * std::min(share, 1.0)));
    for (std::size_t i = 0; i < h.items.size(); ++i) {
        // A question is kept when its key is below share, so the same questions are chosen on
        // every call with the same share.
        if (share < 1.0 && sampleKey(h.items[i]) >= share)
            continue;
        const auto begin = static_cast<std::size_t>(h.first[i]);
        const auto end = static_cast<std::size_t>(h.first[i + 1]);
        qint32 last = 0;
        // The inner loop stops at a question's first answer at or after until.
        for (std::size_t a = begin; a < end && h.position[a] < until; ++a) {
            // last is the latest day seen so far for this question, so an answer dated earlier
            // than that counts as the same day.
            const qint32 elapsed = a == begin ? -1 : std::max(h.day[a] - last, 0);
            r.steps.push_back(Step{elapsed, h.right[a] ? 3 : 1});
            r.scored += elapsed > 0 ? 1 : 0;
            // For example, days 5, 3 and 7 give elapsed values of −1, 0 and 2.
            last = a == begin ? h.day[a] : std::max(last, h.day[a]);
        }
        // A question with no answers before until adds no run. This keeps guess and runStart in
        // step: one guess per run.
        if (static_cast<qint32>(r.steps.size()) > r.runStart.back()) {
            // guess is indexed by the question's place in history.items. An empty span means no
            // chance of guessing.
            r.guess.push_back(guess.empty() ? 0.0 : guess[i]);
            r.runStart.push_back(static_cast<qint32>(r.steps.size()));
        }
    }
    return r;
}

// The summed log loss of the scored steps under `w`, in any number type.
template <typename T, typename W>
T replayLoss(const Replay &r, const W &w)
{
    // With T = double this gives the loss alone; with T = Dual and Dual weights it also gives the
    // gradient.
    const T decay = f::decayOf<T>(w);
    const T factor = f::factorOf(decay);
    using f::valueOf;
    T loss(0.0);
    for (std::size_t run = 0; run + 1 < r.runStart.size(); ++run) {
        const double g = r.guess[run];
        const auto begin = static_cast<std::size_t>(r.runStart[run]);
        const auto end = static_cast<std::size_t>(r.runStart[run + 1]);
        // Each run's first step only sets the starting state and is never scored.
        T s = f::initialStability<T>(r.steps[begin].grade, w);
        T d = f::clampDifficulty(T(f::initialDifficulty<T>(r.steps[begin].grade, w)));
        for (std::size_t k = begin + 1; k < end; ++k) {
            const Step &st = r.steps[k];
            if (st.elapsed > 0) {
                const T recall = f::retrievability(double(st.elapsed), s, factor, decay);
                // p = g + (1 − g)·R; the loss is −log p or −log(1 − p).
                const double p = g + (1.0 - g) * valueOf(recall);
                const double pc = clampedChance(p);
                const bool right = st.grade > 1;
                const double lossValue = right ? -std::log(pc) : -std::log(1.0 - pc);
                // d loss / d R, zero where the prediction was held off 0 or 1.
                const double slope = pc != p ? 0.0 : (right ? -(1.0 - g) / pc : (1.0 - g) / (1.0 - pc));
                // The log and the clamping are done in doubles, so the Dual only gains slope·dR/dw
                // by the chain rule, and no Dual log is built.
                if constexpr (std::is_same_v<T, double>) {
                    loss += lossValue;
                    (void)slope;
                } else {
                    loss.v += lossValue;
                    for (std::size_t i = 0; i < kW; ++i)
                        loss.d[i] += slope * recall.d[i];
                }
            }
            // The state advances after scoring, so each prediction depends only on answers before
            // it.
            f::step(s, d, st.elapsed, st.grade, w, factor, decay);
        }
    }
    return loss;
}

// Adds up the squared distances from the defaults in scale units, with gradient 2z/scale. Weight 7
// at 0.051 gives z = 1 and adds 1.
double penalty(const Weights &w, std::array<double, kW> *gradient)
{
    double sum = 0.0;
    for (std::size_t j = 0; j < kW; ++j) {
        const double z = (w[j] - kDefaultWeights[j]) / scaleOf(j);
        sum += z * z;
        if (gradient)
            (*gradient)[j] = 2.0 * z / scaleOf(j);
    }
    return sum;
}

// The objective and, when asked, its gradient with respect to the weights.
double objective(const Replay &r, const Weights &w, double pull, std::array<double, kW> *gradient)
{
    // With no scored steps, n = 1 avoids a division by zero, and the objective becomes the penalty
    // alone.
    const double n = std::max<double>(static_cast<double>(r.scored), 1.0);
    std::array<double, kW> pen{};
    // Dividing by n makes the pull shrink as the log grows. With pull 4, the penalty is weighted
    // 0.01 at 400 answers and 0.0001 at 40000.
    const double reg = pull * penalty(w, gradient ? &pen : nullptr) / n;
    if (!gradient)
        return replayLoss<double>(r, w) / n + reg;
    std::array<Dual, kW> dw;
    for (std::size_t j = 0; j < kW; ++j) {
        dw[j] = Dual(w[j]);
        // Each weight is seeded with derivative 1 in its own slot, so loss.d[j] comes out as
        // ∂loss/∂w_j.
        dw[j].d[j] = 1.0;
    }
    const Dual loss = replayLoss<Dual>(r, dw);
    for (std::size_t j = 0; j < kW; ++j)
        (*gradient)[j] = loss.d[j] / n + pull * pen[j] / n;
    return loss.v / n + reg;
}

// Projected L-BFGS in the weights' own units (scaleOf), inside the bounds.
class Minimiser {
    using Vec = std::array<double, kW>;

public:
    // Only references to the replay and the options are kept, so both must outlive the Minimiser.
    Minimiser(const Replay &r, const FitOptions &o) : m_replay(r), m_options(o)
    {
        for (std::size_t j = 0; j < kW; ++j) {
            m_lo[j] = kLowest[j] / scaleOf(j);
            m_hi[j] = kHighest[j] / scaleOf(j);
        }
    }

    // Returns false when stopped.
    bool run(Weights &w, int &iterations)
    {
        Vec x = toUnits(clampedWeights(w));
        Vec g{};
        double fx = evaluate(x, &g);
        // Curvature pairs: the step s and the change of gradient y. At most 8 are kept.
        std::deque<std::pair<Vec, Vec>> memory; // (s, y), newest last
        int quiet = 0;
        for (iterations = 0; iterations < m_options.maxIterations; ++iterations) {
            // stop is checked once per iteration, so a request waits for the current line search
            // to finish.
            if (m_options.stop && m_options.stop->load())
                return false;
            // Weights held at a bound by the gradient stay out of the step.
            std::array<bool, kW> free{};
            double largest = 0.0;
            for (std::size_t j = 0; j < kW; ++j) {
                // A weight at its lower bound whose gradient is positive would be pushed further
                // below the bound, so it is held fixed. The upper bound works the same way with a
                // negative gradient.
                free[j] = !((x[j] <= m_lo[j] && g[j] > 0.0) || (x[j] >= m_hi[j] && g[j] < 0.0));
                if (free[j])
                    largest = std::max(largest, std::abs(g[j]));
            }
            // Converged when no free weight has a gradient of 1e-7 or more in scale units.
            if (largest < 1e-7)
                break;
            Vec dir = direction(g, free, memory);
            double slope = 0.0;
            for (std::size_t j = 0; j < kW; ++j)
                slope += dir[j] * g[j];
            // Not a descent direction, or a NaN: the memory is dropped and the step falls back to
            // plain descent on the free weights.
            if (!(slope < 0.0)) {
                memory.clear();
                for (std::size_t j = 0; j < kW; ++j)
                    dir[j] = free[j] ? -g[j] : 0.0;
            }
            // Without memory, the step is capped so that no free weight moves more than 0.1 units.
            // For example, a largest gradient of 5 gives step 0.02.
            double step = memory.empty() ? std::min(1.0, 0.1 / largest) : 1.0;
            Vec next{};
            double fnext = 0.0;
            bool accepted = false;
            // Halves the step up to 30 times. Each candidate is projected into the box and
            // accepted once it falls by at least 1e-4 of the linear change along the projected
            // move.
            for (int tries = 0; tries < 30 && !accepted; ++tries, step *= 0.5) {
                double decrease = 0.0;
                for (std::size_t j = 0; j < kW; ++j) {
                    next[j] = std::clamp(x[j] + step * dir[j], m_lo[j], m_hi[j]);
                    decrease += g[j] * (next[j] - x[j]);
                }
                fnext = evaluate(next, nullptr);
                accepted = std::isfinite(fnext) && fnext <= fx + 1e-4 * decrease;
            }
            // If no step is accepted, the fit ends with the current weights and still counts as
            // finished, not stopped.
            if (!accepted)
                break;
            Vec gnext{};
            // The gradient is computed only at the accepted point, which also recomputes the value
            // there.
            fnext = evaluate(next, &gnext);
            Vec s{};
            Vec y{};
            double sy = 0.0;
            for (std::size_t j = 0; j < kW; ++j) {
                s[j] = next[j] - x[j];
                y[j] = gnext[j] - g[j];
                sy += s[j] * y[j];
            }
            // A pair is kept only when s·y is positive. The oldest pair is dropped once there are
            // more than 8.
            if (sy > 1e-12) {
                memory.emplace_back(s, y);
                if (memory.size() > 8)
                    memory.pop_front();
            }
            const double gain = fx - fnext;
            x = next;
            g = gnext;
            fx = fnext;
            // The loss is a mean over answers: gains below this are noise.
            quiet = gain < 1e-7 ? quiet + 1 : 0;
            if (quiet >= 3)
                break;
        }
        w = fromUnits(x);
        return true;
    }

private:
    static Vec toUnits(const Weights &w)
    {
        Vec x{};
        for (std::size_t j = 0; j < kW; ++j)
            x[j] = w[j] / scaleOf(j);
        return x;
    }

    static Weights fromUnits(const Vec &x)
    {
        Weights w{};
        for (std::size_t j = 0; j < kW; ++j)
            w[j] = x[j] * scaleOf(j);
        return clampedWeights(w);
    }

    // Because w = x·scale, the gradient in units is the weight gradient multiplied by scale.
    double evaluate(const Vec &x, Vec *gradient) const
    {
        const Weights w = fromUnits(x);
        std::array<double, kW> gw{};
        const double value = objective(m_replay, w, m_options.pull, gradient ? &gw : nullptr);
        if (gradient)
            for (std::size_t j = 0; j < kW; ++j)
                (*gradient)[j] = gw[j] * scaleOf(j);
        return value;
    }

    // The two-loop recursion over the free weights.
    static Vec direction(const Vec &g, const std::array<bool, kW> &free, const std::deque<std::pair<Vec, Vec>> &memory)
    {
        // Ignores fixed weights, so the recursion works only in the space of the free ones.
        auto dot = [&free](const Vec &a, const Vec &b) {
            double sum = 0.0;
            for (std::size_t j = 0; j < kW; ++j)
                sum += free[j] ? a[j] * b[j] : 0.0;
            return sum;
        };
        Vec q{};
        for (std::size_t j = 0; j < kW; ++j)
            q[j] = free[j] ? g[j] : 0.0;
        std::vector<double> alpha(memory.size(), 0.0);
        for (std::size_t k = memory.size(); k-- > 0;) {
            const auto &[s, y] = memory[k];
            const double sy = dot(s, y);
            if (sy <= 0.0)
                continue;
            alpha[k] = dot(s, q) / sy;
            for (std::size_t j = 0; j < kW; ++j)
                q[j] -= alpha[k] * y[j];
        }
        if (!memory.empty()) {
            const auto &[s, y] = memory.back();
            const double yy = dot(y, y);
            // Scales the result by s·y/y·y from the newest pair, or by 1 when that is not
            // positive.
            const double gamma = yy > 0.0 ? dot(s, y) / yy : 1.0;
            for (double &v : q)
                v *= gamma > 0.0 ? gamma : 1.0;
        }
        for (std::size_t k = 0; k < memory.size(); ++k) {
            const auto &[s, y] = memory[k];
            const double sy = dot(s, y);
            if (sy <= 0.0)
                continue;
            const double beta = dot(y, q) / sy;
            for (std::size_t j = 0; j < kW; ++j)
                q[j] += (alpha[k] - beta) * s[j];
        }
        // Negated so the result points downhill.
        for (std::size_t j = 0; j < kW; ++j)
            q[j] = free[j] ? -q[j] : 0.0;
        return q;
    }

    const Replay &m_replay;
    const FitOptions &m_options;
    Vec m_lo{};
    Vec m_hi{};
};

// The predictions and outcomes of the recall answers at `from` or after.
void predictFrom(const ReviewHistory &h, std::span<const double> guess, const Weights &w, qint32 from,
                 std::vector<double> &predicted, std::vector<std::uint8_t> &outcome)
{
    const double decay = f::decayOf<double>(w);
    const double factor = f::factorOf(decay);
    for (std::size_t i = 0; i < h.items.size(); ++i) {
        const auto begin = static_cast<std::size_t>(h.first[i]);
        const auto end = static_cast<std::size_t>(h.first[i + 1]);
        // A question whose last answer comes before from has nothing to predict.
        if (begin == end || h.position[end - 1] < from)
            continue;
        const double g = guess.empty() ? 0.0 : guess[i];
        // The whole question is replayed from its first answer, so held-out predictions use the
        // state left by earlier answers, including training ones.
        int grade = h.right[begin] ? 3 : 1;
        double s = f::initialStability<double>(grade, w);
        double d = f::clampDifficulty(f::initialDifficulty<double>(grade, w));
        qint32 last = h.day[begin];
        for (std::size_t a = begin + 1; a < end; ++a) {
            grade = h.right[a] ? 3 : 1;
            const int elapsed = std::max(h.day[a] - last, 0);
            // Scores only answers on a later day and at or after from, the same later-day rule
            // replayBefore scores by.
            if (elapsed > 0 && h.position[a] >= from) {
                // Clamped as during fitting, which keeps every log in scoreWeights finite.
                predicted.push_back(clampedChance(chanceRight(f::retrievability(double(elapsed), s, factor, decay), g)));
                outcome.push_back(h.right[a]);
            }
            f::step(s, d, elapsed, grade, w, factor, decay);
            last = std::max(last, h.day[a]);
        }
    }
}

// AUC from ranks: (sum of the ranks of right answers − P(P+1)/2)/(P·N). For predictions 0.2 wrong,
// 0.6 right, 0.6 wrong and 0.9 right, the ranks are 1, 2.5, 2.5 and 4, giving (6.5 − 3)/4 = 0.875.
double areaUnderCurve(const std::vector<double> &p, const std::vector<std::uint8_t> &y)
{
    std::vector<std::size_t> order(p.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&p](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    double rankSum = 0.0;
    double positives = 0.0;
    for (std::size_t k = 0; k < order.size();) {
        // Tied predictions share their mean rank.
        std::size_t end = k;
        while (end < order.size() && p[order[end]] == p[order[k]])
            ++end;
        // Ranks start at 1, and a tie group from k to end−1 takes the mean of k+1 and end.
        const double rank = (double(k + 1) + double(end)) / 2.0;
        for (std::size_t m = k; m < end; ++m)
            if (y[order[m]]) {
                rankSum += rank;
                positives += 1.0;
            }
        k = end;
    }
    const double negatives = double(p.size()) - positives;
    // NaN when every answer is right or every answer is wrong.
    if (positives == 0.0 || negatives == 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    return (rankSum - positives * (positives + 1.0) / 2.0) / (positives * negatives);
}

} // namespace

const Weights &lowestWeights()
{
    return kLowest;
}

const Weights &highestWeights()
{
    return kHighest;
}

Weights clampedWeights(Weights w)
{
    // std::clamp would pass a NaN through, so non-finite weights go back to their defaults
    // instead.
    for (std::size_t j = 0; j < kW; ++j)
        w[j] = std::isfinite(w[j]) ? std::clamp(w[j], kLowest[j], kHighest[j]) : kDefaultWeights[j];
    return w;
}

PredictionScore scoreWeights(const ReviewHistory &history, std::span<const double> guess, const Weights &w,
                             qint32 fromPosition)
{
    std::vector<double> p;
    std::vector<std::uint8_t> y;
    predictFrom(history, guess, w, fromPosition, p, y);
    PredictionScore score;
    score.answers = static_cast<qsizetype>(p.size());
    // With no answers, the three figures keep their NaN defaults.
    if (p.empty())
        return score;
    constexpr int kBins = 20;
    std::array<double, kBins> count{};
    std::array<double, kBins> predictedSum{};
    std::array<double, kBins> rightSum{};
    double loss = 0.0;
    for (std::size_t k = 0; k < p.size(); ++k) {
        loss -= y[k] ? std::log(p[k]) : std::log(1.0 - p[k]);
        // The bin is floor(p·20), so 0.73 falls in bin 14. A p of 1 would give 20 and is moved
        // into bin 19.
        const auto bin = static_cast<std::size_t>(std::min(int(p[k] * kBins), kBins - 1));
        count[bin] += 1.0;
        predictedSum[bin] += p[k];
        rightSum[bin] += y[k];
    }
    double squares = 0.0;
    for (std::size_t b = 0; b < kBins; ++b)
        if (count[b] > 0.0) {
            // The gap is the mean prediction less the share right in the bin. Weighting by count
            // makes the figure a mean over answers.
            const double gap = (predictedSum[b] - rightSum[b]) / count[b];
            squares += count[b] * gap * gap;
        }
    const auto n = double(p.size());
    score.logLoss = loss / n;
    score.rmseBins = std::sqrt(squares / n);
    score.auc = areaUnderCurve(p, y);
    return score;
}

qint32 heldOutStart(const ReviewHistory &h, double heldOutShare)
{
    std::vector<qint32> positions;
    for (std::size_t i = 0; i < h.items.size(); ++i) {
        const auto begin = static_cast<std::size_t>(h.first[i]);
        const auto end = static_cast<std::size_t>(h.first[i + 1]);
        // Applies the same later-day rule as scoring, so these positions are exactly the recall
        // answers.
        qint32 last = begin < end ? h.day[begin] : 0;
        for (std::size_t a = begin + 1; a < end; ++a) {
            if (h.day[a] > last)
                positions.push_back(h.position[a]);
            last = std::max(last, h.day[a]);
        }
    }
    // For example, 1000 positions at share 0.2 give 200 held out. The cut is the smallest position
    // among the 200 largest.
    const auto held = static_cast<std::size_t>(std::ceil(double(positions.size()) * std::clamp(heldOutShare, 0.0, 1.0)));
    // With a share of 0 or no recall answers, the cut is the largest qint32, so everything trains
    // and nothing is held out.
    if (held == 0)
        return std::numeric_limits<qint32>::max();
    const auto at = positions.begin() + static_cast<std::ptrdiff_t>(positions.size() - held);
    std::nth_element(positions.begin(), at, positions.end());
    return *at;
}

double fitObjective(const ReviewHistory &history, std::span<const double> guess, const Weights &w,
                    qint32 untilPosition, const FitOptions &options)
{
    return objective(replayBefore(history, guess, untilPosition), w, options.pull, nullptr);
}

FitReport fitWeights(const ReviewHistory &history, std::span<const double> guess, const FitOptions &options)
{
    FitReport report;
    report.recallAnswers = recallAnswerCount(history);
    const qint32 cut = heldOutStart(history, options.heldOutShare);
    // Scored before the size check, so the report carries the defaults' figures even when no fit
    // runs.
    report.defaults = scoreWeights(history, guess, kDefaultWeights, cut);
    if (report.recallAnswers < options.minimumAnswers) {
        qCInfo(lcStudy) << "memory model: " << report.recallAnswers << "recall answers, fewer than"
                        << options.minimumAnswers << "to fit the weights to; the defaults stay";
        return report;
    }
    Replay training = replayBefore(history, guess, cut);
    // A long log is learned from a sample of its questions: the weights are
    // as well found from a few hundred thousand answers, and the fit's time
    // stays bounded whatever the log's length.
    if (training.scored > options.maxTrainingAnswers)
        training = replayBefore(history, guess, cut, double(options.maxTrainingAnswers) / double(training.scored));
    report.trainingAnswers = training.scored;
    Weights w = kDefaultWeights;
    Minimiser minimiser(training, options);
    // When stopped, fitted and inUse stay the defaults and fit stays empty.
    if (!minimiser.run(w, report.iterations)) {
        report.outcome = FitOutcome::Stopped;
        return report;
    }
    report.fitted = w;
    report.fit = scoreWeights(history, guess, w, cut);
    // A tie keeps the defaults. So does a NaN log loss, such as when nothing is held out, because
    // the comparison is then false.
    const bool better = report.fit.logLoss < report.defaults.logLoss;
    report.outcome = better ? FitOutcome::Fitted : FitOutcome::DefaultsBetter;
    report.inUse = better ? w : kDefaultWeights;
    qCInfo(lcStudy) << "memory model fitted on" << report.trainingAnswers << "answers in" << report.iterations
                    << "iterations; held-out log loss" << report.fit.logLoss << "against the defaults'"
                    << report.defaults.logLoss << (better ? "— the fit is used" : "— the defaults stay");
    return report;
}

} // namespace study::fsrs
