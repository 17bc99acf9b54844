#pragma once

// Made-up candidates preparing for an exam on a synthetic bank, each day
// studying as a policy tells them, to see whether the study plan earns its
// keep and whether the score forecast can be trusted.
//
// A candidate (SimCandidate) holds what nobody may look at: memory that
// follows the model under weights of its own, and how much of each chapter
// they know before they start. A policy sees only the database — the log,
// the wrong-answer book, the cards — as the program would. Every answer is
// kept through the same path a page takes (study::recordAnswer with the
// collections' book writer), on a scratch database per candidate and
// policy, with the program's clock set to each simulated day.
//
// What counts is the exam-day score worked out from the hidden state: the
// sum over the bank of each question's weight (Blueprint.h) times the true
// chance of a right answer on the exam day, out of 100. The forecast
// (ExamForecast.h) is measured against the same hidden score on the day it
// is made: both are the exam-day score if the candidate studied no more, one
// from the log, one from the truth.

#include "study/FsrsFit.h"
#include "study/ReviewHistory.h"
#include "study/SyntheticLearner.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace store {
class Database;
}

namespace qbank {

enum class SimPolicy {
    Plan,     // the study plan (study::planDay), more of it while minutes are left
    Review,   // due reviews of the wrong-answer book first, then new questions in syllabus order
    Chapters, // the syllabus in order, round and round, no review
};

QString policyName(SimPolicy policy);
std::optional<SimPolicy> policyFromName(const QString &name);

// What a simulated candidate does with a question, and the truth about them.
class SimCandidate {
public:
    virtual ~SimCandidate() = default;
    struct Answer {
        bool right = false;
        int seconds = 0;
    };
    // Answers bank question `question` (an index into the bank) on `day`
    // (Julian day).
    virtual Answer answer(int question, qint32 day) = 0;
    // The true chance of a right answer to `question` on `day` with no more
    // study.
    virtual double trueChance(int question, qint32 day) const = 0;
};

// What a candidate needs to know of the bank: each question's chance of a
// right guess, its chapter (an index from 0) and its kind.
struct SimBankFacts {
    std::vector<double> guess;
    std::vector<int> chapter;
    std::vector<int> kind;
    int chapters = 0;
};

// Memory by the model under `hidden` weights; chapter c known at first
// sight with chance prior[c]; seconds by kind, shorter the surer the recall.
class HiddenLearner final : public SimCandidate {
public:
    HiddenLearner(const SimBankFacts &bank, const study::fsrs::Weights &hidden, std::vector<double> prior, quint64 seed);
    Answer answer(int question, qint32 day) override;
    double trueChance(int question, qint32 day) const override;
    const study::fsrs::Weights &hiddenWeights() const { return m_learner.hiddenWeights(); }

private:
    const SimBankFacts &m_bank;
    std::vector<double> m_prior;
    study::SyntheticLearner m_learner;
};

struct SimOptions {
    int learners = 4;
    int days = 30;       // study days before the exam; the exam is on the day after the last
    int minutes = 30;    // a day
    int questions = 600; // synthetic bank size (spread over the kinds as qbank synth spreads them)
    quint64 seed = 1;
    std::vector<SimPolicy> policies{SimPolicy::Plan, SimPolicy::Review, SimPolicy::Chapters};
    QString key;         // of the scratch databases
    QDate firstDay{2027, 1, 4};
    double weightSpread = 0.3; // hidden weights: defaults × e^u, u uniform in ±spread
    // Fit the memory weights to the log when a fit is due, at the start of
    // a study day, as the program does when the day's plan is shown.
    bool fitWeights = true;
};

struct SimLearnerResult {
    double examScore = 0.0;      // of 100, from the hidden state
    double forecastError7 = 0.0; // |forecast − truth| 7 days before the exam (no forecast: 0)
    double forecastErrorExam = 0.0;
    int answers = 0;
    int fits = 0; // fits whose weights were taken
};

struct SimPolicyResult {
    SimPolicy policy = SimPolicy::Plan;
    std::vector<SimLearnerResult> learners;
    // The first keys each study day's choice began with, in order (for the
    // check that a policy looks only at the log).
    std::vector<std::vector<study::ItemKey>> choices;

    double meanScore() const;
    double scoreSpread() const; // standard deviation over learners
    double meanForecastError7() const;
    double meanForecastErrorExam() const;
};

struct SimResult {
    std::vector<SimPolicyResult> policies;
    int bankQuestions = 0;
    int weightedQuestions = 0; // those the paper can draw
    const SimPolicyResult *of(SimPolicy policy) const;
};

// Makes the candidate of learner `index` for a bank; the default makes a
// HiddenLearner with weights and priors drawn from the seed and the index,
// the same for every policy.
using CandidateMaker = std::function<std::unique_ptr<SimCandidate>(const SimBankFacts &bank, int index)>;

// Runs every policy for every learner. Throws store::DbError or a
// ToolError when the scratch databases cannot be made.
SimResult simulate(const SimOptions &options, const CandidateMaker &makeCandidate = {});

} // namespace qbank
