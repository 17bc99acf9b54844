#pragma once

// Every answer a candidate gives, kept in the review log, and the schedule of
// the questions worth reviewing: those in the wrong-answer book or among the
// favourites. A question answered wrong anywhere goes into the wrong-answer
// book, and from then on each answer of it, wherever given, is a review that
// moves its next due day by the memory model (Fsrs.h). Leaving both
// collections takes a question off the schedule; its log and memory state
// stay, so coming back continues where it stopped.
//
// An item is a question as the collections file it: LEVEL_ID and level type
// (a sub-question of a group is an item of its own). Days are study days: a
// day begins at the hour the settings name (04:00 unless set), so a late
// evening's practice counts to the day it began in.
//
// The tables are the program's own (ZT_REVIEW_LOG, ZT_REVIEW_CARD), created
// when missing, so every earlier database keeps working.

#include "study/Fsrs.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace store {
class Database;
}

namespace study {

enum class AnswerSource { Practice, Collection, Review, Exam };

// The word the log stores: "practice", "collection", "review", "exam".
QString sourceName(AnswerSource source);

struct AnswerRecord {
    qint64 levelId = 0;
    qint64 levelType = 0;
    qint64 treeId = 0; // the chapter the question is filed under in the wrong-answer book
    QString answer;    // the letters given, as the page gave them
    bool right = false;
    std::optional<int> seconds; // from the page being shown to the answer; none for the exam
    AnswerSource source = AnswerSource::Practice;
    QDateTime at;
};

struct ScheduleRules {
    fsrs::Parameters parameters;
    int dayStartHour = 4;
    QDate examDay; // invalid: none set

    // review/day_start_hour and review/desired_retention of the settings,
    // and the exam date stored in `db`.
    static ScheduleRules fromSettings(store::Database &db);

    // The study day the program's clock stands in.
    QDate today() const;
};

// The study day `at` belongs to.
QDate studyDay(const QDateTime &at, int dayStartHour);

// The longest interval a review on `day` may set: the days left until the
// exam while it lies ahead, so nothing falls due after it; otherwise the
// model's own limit.
int maxIntervalOn(const ScheduleRules &rules, const QDate &day);

// Files a question in the wrong-answer book under its chapter. The
// application passes the collections' writer; it nests in the caller's
// transaction.
using BookWriter = std::function<void(store::Database &db, qint64 levelId, qint64 levelType, qint64 treeId)>;

// Logs the answer and, for a question on the schedule or one just answered
// wrong (which `book` files first), reviews it. Returns the next due day, or
// nothing when the question is not scheduled. All in one savepoint: on
// failure nothing is written and the DbError propagates.
std::optional<QDate> recordAnswer(store::Database &db, const AnswerRecord &answer, const ScheduleRules &rules,
                                  const BookWriter &book);

// recordAnswer for each, in order, in one savepoint.
void recordAnswers(store::Database &db, const QList<AnswerRecord> &answers, const ScheduleRules &rules,
                   const BookWriter &book);

struct DueItem {
    qint64 levelId = 0;
    qint64 levelType = 0;
    QDate due;
    bool reviewed = false; // false: on the schedule, never answered since
};

// The scheduled items due on or before `day`, most overdue first; items
// never answered since they were filed count as due on `day`, after the
// overdue ones. Items the bank no longer has are left out of this and of
// every count below; `notInBank`, when given, receives them (no due day).
QList<DueItem> dueItems(store::Database &db, const QDate &day, QList<DueItem> *notInBank = nullptr);

// Moves every card due after `examDay` onto it, when it lies after `today`:
// a date set earlier keeps the rule that nothing falls due after the exam,
// which answers otherwise keep only as they come. Returns the cards moved.
int fitScheduleToExam(store::Database &db, const QDate &examDay, const QDate &today);

// Stores the exam date (store/ExamDate.h) and fits the schedule to it, in
// one savepoint: every way of setting the date goes through here.
void saveExamDate(store::Database &db, const QDate &date);

struct Outlook {
    int scheduled = 0;
    int dueToday = 0;
    int dueNextWeek = 0; // due in the seven days after today
    // The mean chance of recall on the exam day over the scheduled items
    // (an item never answered since it was filed counts as not known); none
    // without an exam date today or ahead or without scheduled items.
    std::optional<double> examRetention;
    // store::examDaysLeft, the count the home page's countdown shows; -1
    // without an exam date today or ahead.
    int daysToExam = -1;
    bool examToday = false; // the exam is on `today`
};

// With `forecast`, also the questions due on each of the `forecastDays`
// days from `today`: the first holds those due today, overdue and filed but
// not answered since included.
Outlook outlook(store::Database &db, const ScheduleRules &rules, const QDate &today, QList<int> *forecast = nullptr,
                int forecastDays = 0);

// The next due day of one item; none when it is not scheduled or never answered.
std::optional<QDate> nextDue(store::Database &db, qint64 levelId, qint64 levelType);

// What the wrong-answer book says of each of `levelIds` (of `levelType`):
// "下次复习：YYYY-MM-DD", or "今日待复习" when it is due on `today` or
// before (a question filed and not answered since is due at once).
QHash<qint64, QString> reviewLines(store::Database &db, const QList<qint64> &levelIds, qint64 levelType,
                                   const QDate &today);

} // namespace study
