#pragma once

// The statistics window's page: its figures gathered in one report, each
// section's table (the same rows the page shows, what a screen reader
// reads and what 导出CSV writes), and the page text with the charts drawn
// in it by the chart library the program folder carries.

#include "study/ExamForecast.h"
#include "study/Review.h"
#include "study/Stats.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace store {
class Database;
}

namespace study {

// One hand-in of the simulated exam, as the exam history keeps it. The
// application hands these over: the exam is a subsystem of its own.
struct ExamPartScore {
    QString title;
    qint64 scoreCents = 0;
    qint64 totalCents = 0;
};

struct ExamRecord {
    qint64 id = 0; // the hand-in's id in the exam history
    QDateTime handedInAt;
    int minutesUsed = 0;
    qint64 scoreCents = 0;
    qint64 totalCents = 0;
    QList<ExamPartScore> parts;
};

struct ExamFigures {
    QList<ExamRecord> handIns; // oldest first
    int paperQuestions = 0;    // questions of a paper; 0 when none was ever drawn
    int paperMinutes = 120;
};

using ExamSource = std::function<ExamFigures(store::Database &db)>;

// Opens the score table (and from it the review) of hand-in `handInId` over
// `parent`; the application hands the exam's own in.
using HandInOpener = std::function<void(store::Database &db, qint64 handInId, QWidget *parent)>;

// The page's address for opening hand-in `handInId`: "http://stathandin_12/"
// (a command address: the page stays, the window is told).
QString handInAddress(qint64 handInId);
// The hand-in an address of handInAddress names; 0 for any other address.
qint64 handInOfAddress(const QString &address);
// The element id of a hand-in's link in the page's exam table: "hand-in-12".
QString handInElementId(qint64 handInId);

enum class StatsRange { Month, HalfYear, All };

// "近30天", "近6个月", "全部".
QString rangeName(StatsRange range);

// The first day a range shows on `today`: 30 days back; the Monday that
// starts 26 weeks of calendar; the first day with answers (today without any).
QDate rangeStart(StatsRange range, const QDate &today, const QList<DayTotal> &allDays);

struct StatsReport {
    QDate today;
    StatsRange range = StatsRange::HalfYear;
    QDate from;

    QList<DayTotal> days;     // from `from` to today
    qint64 answers = 0;       // in those days
    qint64 rightAnswers = 0;
    qint64 futureAnswers = 0; // dated after today (a clock that was set ahead)
    int streak = 0;

    ChapterTotals chapters;
    ExamFigures exams;

    QList<int> forecast; // due per day, today first
    Outlook outlook;

    QList<PaceRow> pace;
    double budgetSeconds = 0.0; // the exam's minutes per question, in seconds; 0 without a paper

    QDate examDay; // the exam date set; invalid without one
    // The exam-day forecast as it stood on each study day, oldest first
    // (ExamForecast.h).
    QList<KeptForecast> scoreForecasts;
    // The latest of them part by part of the paper.
    QList<KeptPart> partForecasts;
};

inline constexpr int kForecastDays = 30;

// Reads everything the window shows. Database errors propagate.
StatsReport gatherStats(store::Database &db, const ScheduleRules &rules, const QDate &today, StatsRange range,
                        const ExamFigures &exams);

// One table of the page.
struct StatsTable {
    QString id;   // "activity", "chapters", "exams", "score-forecast", "forecast-parts", "review", "pace"
    QString name; // its name in a file name: "每日作答", …
    QStringList headings;
    QList<QStringList> rows;
};

QList<StatsTable> statsTables(const StatsReport &report);

// A table as a spreadsheet program reads it: UTF-8 with its byte-order
// mark, comma separated, quoted where a cell needs it, CRLF line ends.
QByteArray csvBytes(const StatsTable &table);

// The whole page; `chartScript` is where the page loads the chart library
// from (the page scheme serves it from the program folder). Without it the
// tables stand alone, with a line that says so.
QString statsPageText(const StatsReport &report, const QString &chartScript);

} // namespace study
