#pragma once

// The rules of the exam window that need no window: which rows are the
// paper's questions, paging, the part rules of Prev and Next with their
// notices, and storing an answer. The window gathers the clicks and the
// page's verdicts and calls these; qbank and the tests call them directly.

#include <QList>
#include <QString>

#include <array>

namespace store {
class Database;
}

namespace exam {

inline constexpr int kExamMinutes = 120;
inline constexpr int kPageSize = 1;

// Lists the question rows (not the groups) in stored order, and counts them.
QString PageSql();
QString CountSql();
// PageSql + " limit " + offset + "," + count.
QString pageQuery(qint64 offset, int count);

// Questions on the paper, and pages of kPageSize questions.
int ProblemTotal(store::Database &db);
int PageCount(store::Database &db);

// What each paging operation reads and where it leaves CurrentNo.
enum class Paging { First, Goto, Prev, Next };
struct PagingStep {
    qint64 offset = 0;
    int currentNo = 1;
};
PagingStep pagingStep(Paging op, int currentNo);

// The ends of the four parts (end[0] = number of single-answer questions,
// end[1] = end[0] + shared-option questions, ...) and the unanswered
// questions of each, as the paper holds them now.
struct PartBounds {
    std::array<int, 4> end{};
    std::array<int, 4> open{};
};
PartBounds readPartBounds(store::Database &db);

enum class Notice { Part2, Part3, Part4 };
QString noticeText(Notice notice);

// The notices each exam shows once, on entering parts 2, 3 and 4.
struct NoticeFlags {
    bool part2 = false;
    bool part3 = false;
    bool part4 = false;
};

struct PartCheckResult {
    bool refused = false;
    // Notices to show, in order, before the move is made.
    QList<Notice> notices;
    // "No" when refused, empty otherwise.
    QString text() const { return refused ? QStringLiteral("No") : QString(); }
};

// May the candidate move from question `current` to `target` with Prev or
// Next? Sets the flags of the notices it asks to show.
PartCheckResult PartCheck(const PartBounds &bounds, NoticeFlags &flags, int current, int target);

// The sample candidate's number, one spelling on every exam screen.
inline QString candidateNumber() { return QStringLiteral("00000000001"); }

// The fixed texts of the exam.
QString refusalText();      // a part left unfinished
QString handedInText();     // a second hand-in
QString entryPartsText();   // the first notice over the exam window
QString entrySingleText();  // the second one

// IF_TRUE for the page's verdict text: "right" 1, "error" 2, anything else 0.
int answerState(const QString &verdict);

struct SavedAnswer {
    bool saved = false; // false: the paper has no question `no`
    int ifTrue = 0;
    int answered = 0;   // questions answered on the paper after this one was stored
};

// The answer as stored: upper case; the shared-option list's "daan" entry
// (and the page's initial "none") is no answer, an empty text.
QString normalisedAnswer(const QString &answer);

// Stores the page's verdict and the answer (normalised) on question `no`.
// An empty answer (no box ticked, the list back on "答案") leaves the
// question unanswered: IF_TRUE 0 and an empty USER_ANSWER.
SavedAnswer SaveAnswer(store::Database &db, int no, const QString &verdict, const QString &answer);

// The answer stored on question `no`; empty when none.
QString storedAnswer(store::Database &db, int no);

// Questions answered, right or wrong.
int answeredCount(store::Database &db);

} // namespace exam
