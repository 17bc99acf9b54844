#pragma once

// The figures of the statistics window and of `qbank stats`: answers per
// day, progress per chapter, the pace per question kind, all read from the
// review log (Review.h).
//
// A log of a long preparation holds a million rows, so the window does not
// read it whole each time: summary tables of our own (created when missing)
// hold the counts per study day and kind, the seconds per study day and
// kind, and per question the number of answers and whether the last one was
// right. They remember the last log row they hold and take in the rows added
// since at every reading, so they stay right whoever wrote the log (the
// program, a tool, an older version); a log that lost rows (a database put
// back from an older copy) is summed again from the start.
//
//   ZT_STATS_MARK   LOG_ID: the last log row the sums hold
//   ZT_STATS_DAY    STUDY_DAY, KIND, ANSWERS, RIGHT_ANSWERS
//   ZT_STATS_PACE   STUDY_DAY, KIND, SECONDS, ANSWERS (answers given with a time)
//   ZT_STATS_ITEM   KIND, LEVEL_ID, ANSWERS, LAST_LOG_ID, LAST_RIGHT, TREE_ID
//                   (the chapter the question lives in; null when the bank lacks it)
//   ZT_STATS_BANK   SIGNATURE: the bank the chapters were read from; when the
//                   bank changes, every answered question's chapter is read again
//
// KIND is the kind of bank chapter that holds the question (bankKindOf), so
// a case question answered in the exam and in practice is one question.

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace store {
class Database;
}

namespace study {

// Takes the log rows added since the last reading into the summary tables,
// in one savepoint. Every reading below calls it first.
void refreshStudySums(store::Database &db);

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
