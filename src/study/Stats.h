#pragma once

// The figures of the statistics window and of `qbank stats`: answers per
// day, progress per chapter, the pace per question kind, all read from the
// review log (Review.h).
//
// A log of a long preparation holds a million rows, so the window does not
// read it whole each time: summary tables of our own hold the counts per
// study day and kind, the seconds per study day and kind, and per question
// the number of answers and whether the last one was right. They remember
// the last log row they hold; refreshStudySums takes in the rows added
// since, so they stay right whoever wrote the log (the program, a tool, an
// older version). A log that lost rows (a database put back from an older
// copy), a summary without its mark or with a table missing is summed again
// from the start. The readings below only read: the window brings the sums
// up to date on a thread of its own first (StatsSums.h).
//
//   ZT_STATS_MARK   LOG_ID: the last log row the sums hold
//   ZT_STATS_DAY    STUDY_DAY, KIND, ANSWERS, RIGHT_ANSWERS
//   ZT_STATS_PACE   STUDY_DAY, KIND, SECONDS, ANSWERS (answers given with a time)
//   ZT_STATS_ITEM   KIND, LEVEL_ID, ANSWERS, LAST_LOG_ID, LAST_RIGHT, TREE_ID
//                   (the chapter the question lives in; null when the bank lacks it)
//   ZT_STATS_BANK   SIGNATURE: the bank the chapters were read from (per kind
//                   the question count and the highest id). When a kind's
//                   table only grew by questions above its old highest id (an
//                   import), only answered questions among those are placed
//                   again; any other change places that kind's questions again
//
// KIND is the kind of bank chapter that holds the question (bankKindOf), so
// a case question answered in the exam and in practice is one question.

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace store {
class Database;
}

namespace study {

// What the summary tables lack before they answer for the log and the bank.
struct SumsState {
    bool fromStart = false; // tables or mark missing, or the log shorter than the sums
    qint64 logRows = 0;     // log rows to take in (at most; ids may have gaps)
    bool bankChanged = false;
    bool current() const { return !fromStart && logRows == 0 && !bankChanged; }
};

// Reads only: a few scalars and the bank's signature.
SumsState studySumsState(store::Database &db);

// Told how far a refresh has come, in thousandths; returning false stops it.
using SumsProgress = std::function<bool(int permille)>;

// Takes the log rows added since the last reading into the summary tables
// and places answered questions in their chapters where the bank changed,
// in one savepoint. Told often enough that a stop is quick; a stopped
// refresh writes nothing and returns false.
bool refreshStudySums(store::Database &db, const SumsProgress &progress = {});

struct DayTotal {
    QDate day;
    qint64 answers = 0;
    qint64 right = 0;
};

// The days with answers from `from` to `to` (an invalid date leaves that
// side open), oldest first.
QList<DayTotal> dayTotals(store::Database &db, const QDate &from = QDate(), const QDate &to = QDate());

// Days in a row with answers, ending on `today`, or on the day before when
// nothing has been answered yet today. `days` as dayTotals gives them.
int practiceStreak(const QList<DayTotal> &days, const QDate &today);

struct ChapterTotal {
    qint64 treeId = 0;
    QString title;
    QString part; // the top subject the chapter belongs to ("药理学")
    int kind = 0;
    qint64 questions = 0; // as the chapter list counts them
    qint64 answered = 0;  // questions answered at least once
    qint64 right = 0;     // questions whose last answer was right
};

struct ChapterTotals {
    QList<ChapterTotal> chapters; // in syllabus order
    qint64 unplaced = 0;          // answered questions the bank no longer has
};

// Every chapter whose answers are marked (free-text chapters have none), in
// the order of the question-bank tree.
ChapterTotals chapterTotals(store::Database &db);

struct PaceRow {
    int kind = 0;
    qint64 answers = 0;   // answers given with a time
    double medianSeconds = 0.0;
};

// The median seconds per question of each kind answered from `from` to `to`
// (open where invalid); kinds without a timed answer are left out. Exam
// answers carry no time and do not count.
QList<PaceRow> paceRows(store::Database &db, const QDate &from = QDate(), const QDate &to = QDate());

// A short text that changes whenever what the statistics show may have: an
// answer logged, a hand-in, the schedule or the exam date changed.
QString statsMark(store::Database &db);

// What a candidate calls a kind of bank chapter: "单选题", "配伍题", ….
QString kindName(int kind);

// "67%" of part ÷ whole, rounded; "—" without a whole.
QString percentText(qint64 part, qint64 whole);

} // namespace study
