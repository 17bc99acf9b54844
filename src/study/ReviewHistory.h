#pragma once

// The answer log as the memory model reads it: every answer of every
// question, each question's answers together in the order they were given,
// and the memory state each question is left in by its answers.
//
// A question is its LEVEL_ID and the kind of bank chapter that holds it
// (AnswerKey.h's bankKindOf), so a case question answered in the exam under
// the paper part's type and in its chapter is one question with one memory.
// Days are study days as Julian day numbers. A right answer is a Good, a
// wrong one an Again: a page knows nothing finer.
//
// Held in flat columns: a log of a million answers is read once and replayed
// many times over when the weights are fitted.

#include "study/Fsrs.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace store {
class Database;
}

namespace study {

struct ItemKey {
    qint64 levelId = 0;
    int kind = 0;
    friend bool operator==(const ItemKey &, const ItemKey &) = default;
    friend auto operator<=>(const ItemKey &, const ItemKey &) = default;
};

// One answer as the log holds it, in the order given.
struct LoggedAnswer {
    ItemKey item;
    qint32 day = 0; // Julian day number of the study day
    bool right = false;
};

struct ReviewHistory {
    std::vector<ItemKey> items; // every answered question, in key order
    // The answers of items[i] are those from first[i] to first[i + 1].
    std::vector<qint32> first{0};
    std::vector<qint32> day;
    std::vector<std::uint8_t> right;
    std::vector<qint32> position; // where the answer stands in the whole log: 0 is the first ever given

    qsizetype itemCount() const { return static_cast<qsizetype>(items.size()); }
    qsizetype answerCount() const { return static_cast<qsizetype>(day.size()); }
    // -1 when the question was never answered.
    qsizetype indexOf(const ItemKey &key) const;
};

// From answers in the order given.
ReviewHistory historyOf(const std::vector<LoggedAnswer> &answers);

// The whole log of `db`; empty when the database has none yet. Rows whose
// study day is not a date are skipped (and logged).
ReviewHistory readReviewHistory(store::Database &db);

// Answers of a question answered before on an earlier day: those the
// chance of recall is measured by (a first answer says what was known
// before, a same-day one only that it was just seen).
qsizetype recallAnswerCount(const ReviewHistory &history);

// Where each question stands after its last answer.
struct ItemMemory {
    double stability = 0.0;
    double difficulty = 0.0;
    qint32 lastDay = 0;
    qint32 reps = 0;
    qint32 lapses = 0;
};

// Every question's state after its answers, under `p` (aligned with
// history.items). A day before the previous answer's (a clock set back)
// counts as the same day.
std::vector<ItemMemory> replayMemory(const ReviewHistory &history, const fsrs::Parameters &p = {});

} // namespace study
