#pragma once

// Everything the study plan and the score forecast stand on, read from the
// database once: the bank's questions, what the exam makes each worth, the
// answer log and the memory it leaves under the weights in use, the
// first-sight chances and the candidate's pace.
//
// Reading is one pass over the answer log and one over each question table;
// everything after works on these columns alone.

#include "study/Blueprint.h"
#include "study/FirstSight.h"
#include "study/Fsrs.h"
#include "study/ReviewHistory.h"

#include <QHash>

#include <span>
#include <vector>

namespace store {
class Database;
}

namespace study {

// Seconds a question takes, by bank kind, from the seconds the log holds.
class Pace {
public:
    // Until a kind has this many timed answers its seconds are drawn towards
    // the default, as if it had this many at the default.
    static constexpr double kPull = 20.0;
    static constexpr double kDefaultSeconds = 60.0;
    // An answer left open longer than this was not all spent on it.
    static constexpr int kLongest = 600;

    void add(int kind, int seconds);
    // `answers` answers taking `seconds` in all, each already cut to kLongest.
    void add(int kind, double seconds, double answers);
    double secondsOf(int kind) const;

private:
    struct Sum {
        double seconds = 0.0;
        double answers = 0.0;
    };
    QHash<int, Sum> m_kinds;
};

struct StudyModel {
    std::vector<BankQuestion> bank; // in key order
    Blueprint blueprint;
    ReviewHistory history;
    std::vector<ItemMemory> memory; // aligned with history.items
    std::vector<qint32> answered;   // per bank question: its index in history.items, -1 never answered
    FirstSight firstSight;
    fsrs::Parameters parameters;
    Pace pace;
    // Seconds of answers given on each study day (Julian day), timed or not
    // (an answer without seconds counts at its kind's pace).
    QHash<qint32, double> secondsByDay;

    // Puts the parts together: memory under `parameters`, the first-sight
    // chances and where each bank question stands in the log.
    static StudyModel build(std::vector<BankQuestion> bank, Blueprint blueprint, ReviewHistory history,
                            const fsrs::Parameters &parameters, Pace pace = {});

    // The chance of a right answer to bank question `i` on `day` with no
    // more study: recall carried forward from its last answer plus a guess,
    // or the first-sight chance of its chapter when never answered.
    double chanceOn(std::size_t i, qint32 day) const;
    // Whether bank question `i` has an answer on `day`.
    bool answeredOn(std::size_t i, qint32 day) const;
    qint32 lastDay(std::size_t i) const;
};

// The database's bank, log and kept weights, `desiredRetention` kept in the
// parameters. Tables the database lacks read as empty.
StudyModel readStudyModel(store::Database &db, const PaperRules &rules, double desiredRetention = 0.9);

} // namespace study
