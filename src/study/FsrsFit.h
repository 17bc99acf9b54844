#pragma once

// The memory model's 21 weights fitted to one candidate's answer log.
//
// What is fitted is the chance of a right answer to a question answered
// before on an earlier day: recall after the days since, or else a guess
// (Chance.h), against right and wrong, by the mean log loss. The fit starts
// from the published defaults and is pulled back towards them in proportion
// to how few answers there are, so a short log cannot run away with a
// weight; the weights stay inside the bounds the published optimiser keeps
// them in.
//
// The log is split in time: the fit learns from the earlier part and is
// judged on the later fifth of the recall answers, as are the defaults; the
// fitted weights are worth using only when they predict that later part
// better. A fit of a million answers takes some seconds: run it on a thread
// of its own, with `stop` to end it early.

#include "study/ReviewHistory.h"

#include <array>
#include <atomic>
#include <limits>
#include <span>

namespace study::fsrs {

using Weights = std::array<double, 21>;

// The range each weight is kept in.
const Weights &lowestWeights();
const Weights &highestWeights();
Weights clampedWeights(Weights w);

// How well a set of weights predicts a run of answers. NaN where a figure
// has nothing to stand on (no answers; AUC without both right and wrong).
struct PredictionScore {
    qsizetype answers = 0;
    double logLoss = std::numeric_limits<double>::quiet_NaN();
    // The root mean square, weighted by answers, of predicted less observed
    // share of right answers over 20 equal bins of the prediction.
    double rmseBins = std::numeric_limits<double>::quiet_NaN();
    double auc = std::numeric_limits<double>::quiet_NaN();
};

struct FitOptions {
    // The fewest recall answers (answers of a question answered on an
    // earlier day) a fit is tried on.
    qsizetype minimumAnswers = 400;
    // The later share of the recall answers the fit is judged on.
    double heldOutShare = 0.2;
    // The pull towards the defaults, in answers' worth: the penalty on
    // ((w − default) / scale)² weighs as much as this many answers' loss.
    double pull = 4.0;
    int maxIterations = 100;
    // A longer log is learned from a sample of its questions with about
    // this many recall answers before the held-out part.
    qsizetype maxTrainingAnswers = 150000;
    const std::atomic<bool> *stop = nullptr;
};

enum class FitOutcome {
    TooFewAnswers, // the defaults stay; nothing was fitted
    DefaultsBetter, // fitted, but the defaults predict the later part better
    Fitted,         // the fitted weights are the ones to use
    Stopped,        // ended by `stop`; nothing to keep
};

struct FitReport {
    FitOutcome outcome = FitOutcome::TooFewAnswers;
    Weights fitted = kDefaultWeights; // what the fit arrived at (the defaults when none ran)
    Weights inUse = kDefaultWeights;  // the fitted weights when they won, else the defaults
    qsizetype recallAnswers = 0;
    qsizetype trainingAnswers = 0;
    PredictionScore defaults; // on the held-out part
    PredictionScore fit;      // on the held-out part; empty when no fit ran
    int iterations = 0;
};

// `guess` holds each question's chance of a right guess, aligned with
// history.items; empty for none.
FitReport fitWeights(const ReviewHistory &history, std::span<const double> guess, const FitOptions &options = {});

// How `w` predicts the recall answers at `fromPosition` of the log or after.
PredictionScore scoreWeights(const ReviewHistory &history, std::span<const double> guess, const Weights &w,
                             qint32 fromPosition = 0);

// The mean log loss of `w` on the recall answers before `untilPosition`,
// with the pull of `options` added: what the fit minimises.
double fitObjective(const ReviewHistory &history, std::span<const double> guess, const Weights &w,
                    qint32 untilPosition, const FitOptions &options = {});

// The log position where the held-out part begins: that of the first recall
// answer in the later `heldOutShare` of them; past the end when none.
qint32 heldOutStart(const ReviewHistory &history, double heldOutShare);

} // namespace study::fsrs
