#pragma once

// A made-up candidate whose memory follows the model under weights of its
// own that nobody else sees: what the fit is checked against, and what a
// simulation of study days answers with. Everything is drawn from one seed,
// so a run can be repeated answer for answer.

#include "study/FsrsFit.h"
#include "study/ReviewHistory.h"

#include <random>
#include <vector>

namespace study {

class SyntheticLearner {
public:
    SyntheticLearner(const fsrs::Weights &hidden, quint64 seed);

    const fsrs::Weights &hiddenWeights() const { return m_parameters.w; }

    // The hidden chance of recalling `question` (any index from 0) on `day`;
    // 0 for one never answered.
    double recall(int question, qint32 day) const;
    bool hasSeen(int question) const;
    // The hidden stability; 0 for a question never answered.
    double stability(int question) const;

    // Answers `question` on `day`: right by recall, or else by a guess right
    // with chance `guess`. A question never answered before is known with
    // chance `known` (what the candidate brings to it). The hidden memory
    // moves on by the answer, as the model has it.
    bool answer(int question, qint32 day, double guess, double known = 0.0);

    // A uniform draw in [0, 1) from the learner's own sequence.
    double draw();
    std::mt19937_64 &random() { return m_random; }

private:
    struct Memory {
        double stability = 0.0;
        double difficulty = 0.0;
        qint32 lastDay = 0;
        bool seen = false;
    };

    fsrs::Parameters m_parameters;
    std::vector<Memory> m_memory;
    std::mt19937_64 m_random;
};

// Each of `base`'s weights times a factor drawn around 1 (its logarithm
// uniform in ±`spread`), kept inside the weights' bounds.
fsrs::Weights scaledWeights(const fsrs::Weights &base, double spread, std::mt19937_64 &random);

struct SyntheticLogOptions {
    fsrs::Weights hidden = fsrs::kDefaultWeights;
    int questions = 2000;
    int days = 120;
    int newPerDay = 20;      // questions seen for the first time each day, while there are any
    int reviewsPerDay = 80;  // answers of questions seen before, at most, each day
    double sameDayAgain = 0.5; // chance a wrong answer is tried again the same day
    double known = 0.3;        // chance a question is known at first sight
    double multipleShare = 0.2; // questions with several right answers (five options; else one of five)
    quint64 seed = 1;
    qint32 firstDay = 2461042; // 2026-01-01
};

struct SyntheticLog {
    std::vector<LoggedAnswer> answers; // in the order given; questions are ItemKey{index + 1, kind}
    std::vector<double> questionGuess; // by question index
    ReviewHistory history;
    std::vector<double> guess; // aligned with history.items
};

// A log of study days: each day the questions whose time has come (the
// learner's own interval, stretched or shortened up to fourfold at random so the log
// holds answers at every distance) and then new ones.
SyntheticLog syntheticLog(const SyntheticLogOptions &options);

} // namespace study
