#pragma once

// The chance of answering a question right the first time it is seen, from
// the first answers the candidate gave in its chapter.
//
// A chapter with few first answers says little, so its rate is drawn
// towards the rate of its kind (single answers, multiple answers, …) over
// the whole bank: as if the chapter had `chapterPull` more first answers at
// the kind's rate. The kind's rate is drawn the same way, with
// `kindPull` answers, towards one in two: a candidate with no answers yet
// gets an even chance, never none.

#include "study/BankQuestions.h"
#include "study/ReviewHistory.h"

#include <QHash>

#include <span>

namespace study {

class FirstSight {
public:
    static constexpr double kChapterPull = 10.0;
    static constexpr double kKindPull = 2.0;
    static constexpr double kNoAnswers = 0.5;

    FirstSight() = default;
    // From the first answer of every question of `history` that `bank`
    // holds (the chapter is the bank's).
    FirstSight(const ReviewHistory &history, std::span<const BankQuestion> bank);

    // The chance for a question of `kind` in chapter `treeId`; above 0.
    double chance(int kind, qint64 treeId) const;

    struct Count {
        qint64 answers = 0;
        qint64 right = 0;
    };
    Count chapter(qint64 treeId) const { return m_chapters.value(treeId); }
    Count kind(int kind) const { return m_kinds.value(kind); }

private:
    QHash<qint64, Count> m_chapters;
    QHash<int, Count> m_kinds;
};

} // namespace study
