#pragma once

// Every hand-in kept. The score table (TBL_KNOWLEDGE_SCORE) holds only the
// last hand-in, so the history lives in two tables of its own, created when
// missing so every existing bank keeps working:
//
//   ZT_EXAM_HISTORY       one row per hand-in
//     ID                  INTEGER PRIMARY KEY AUTOINCREMENT (never reused)
//     HANDED_IN_AT        TEXT, local time "yyyy-MM-ddTHH:mm:ss"
//     MINUTES_USED        INTEGER
//     SCORE_CENTS         INTEGER, the score of the whole paper
//     SCORE_TOTAL_CENTS   INTEGER, what the whole paper was worth
//   ZT_EXAM_HISTORY_PART  one row per scored part of a hand-in
//     HISTORY_ID          INTEGER → ZT_EXAM_HISTORY.ID
//     ORDINAL             INTEGER, 0-based position in the score table
//     SUBJECT_TYPE_ID     INTEGER, problem_type_config's part id
//     SUBJECT_TYPE_TITLE  TEXT
//     PROBLEM_TOTAL, RIGHT_TOTAL, SCORE_TOTAL_CENTS, SCORE_CENTS  INTEGER
//     PRIMARY KEY (HISTORY_ID, ORDINAL)
//
// Scores are whole cents, as scoring forms them, so the parts add up to the
// total exactly. scorePaper records the hand-in inside its own transaction:
// a failed hand-in leaves no history row.

#include "exam/Scoring.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace store {
class Database;
}

namespace exam {

struct HistoryEntry {
    qint64 id = 0;
    QDateTime handedInAt;
    int minutesUsed = 0;
    qint64 scoreCents = 0;
    qint64 scoreTotalCents = 0;
    // In score-table order, as the hand-in scored them (the value of one
    // question is not kept: it is 0 here).
    QList<ScoreRow> parts;
};

// The stored form of a hand-in's time: local, "yyyy-MM-ddTHH:mm:ss".
QString historyTimeText(const QDateTime &at);

// Creates both tables when missing. Opens no transaction of its own.
void createHistoryTables(store::Database &db);

// Appends a hand-in scored as `parts` (scorePaper's rows) and returns its id.
// Opens no transaction: the caller's one makes the hand-in whole.
qint64 recordHandIn(store::Database &db, const QDateTime &handedInAt, int minutesUsed, const QList<ScoreRow> &parts);

// Every hand-in, oldest first; empty when none was ever recorded.
QList<HistoryEntry> readHistory(store::Database &db);

// The `count` latest hand-ins without their parts, newest first.
QList<HistoryEntry> latestHandIns(store::Database &db, int count);

// The results window's line under the grid, from latestHandIns (newest
// first, the first being the hand-in just scored):
// "本次成绩：78　最近成绩：65 · 70.5 · …" with up to five earlier totals;
// empty when there is no hand-in at all.
QString recentTotalsLine(const QList<HistoryEntry> &latest);

// The history as `qbank exam history` prints it: per hand-in the time,
// minutes used, total score, then one score per part of problem_type_config
// in its stored order (empty where that hand-in did not score the part).
QList<QStringList> historyTable(store::Database &db);

} // namespace exam
