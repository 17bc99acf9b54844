#pragma once

// An answer given on a page or at the command line, marked against the
// bank's key and kept: logged, and reviewed when the question is on the
// schedule or has just been answered wrong (Review.h).

#include "study/Review.h"

#include <QDate>
#include <QList>

#include <optional>

namespace store {
class Database;
}

namespace study {

struct Marked {
    bool right = false;
    std::optional<QDate> due; // the next due day; none when not scheduled
};

// `answer.right` is the page's own verdict; where the bank has a key for
// the question, the letters are marked against it instead, every letter
// exact. A chapter of 0 files the question under the chapter it lives in.
// The rules come from the settings and the stored exam date. Database
// errors propagate and nothing is written.
Marked markAndRecord(store::Database &db, AnswerRecord answer, const BookWriter &book);

// The records of a paper's answers, from any list whose entries carry
// levelId, levelType, treeId, answer and right (the exam's hand-in list).
template <typename Answers>
QList<AnswerRecord> handInRecords(const Answers &answers)
{
    QList<AnswerRecord> out;
    out.reserve(answers.size());
    for (const auto &a : answers) {
        AnswerRecord r;
        r.levelId = a.levelId;
        r.levelType = a.levelType;
        r.treeId = a.treeId;
        r.answer = a.answer;
        r.right = a.right;
        out.append(r);
    }
    return out;
}

// Keeps the answers of a handed-in paper, marked as the exam marked them, at
// the clock's now with no time per question. Never throws: the hand-in has
// been scored and stands whether or not its answers reach the log, so a
// failure is logged and nothing of the log is written.
void recordHandedIn(store::Database &db, QList<AnswerRecord> answers, const BookWriter &book) noexcept;

} // namespace study
