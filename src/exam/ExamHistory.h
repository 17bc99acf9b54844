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
//   ZT_EXAM_HISTORY_QUESTION  the paper of a hand-in, one row per question, as
//                       the review shows it (the working tables hold only the
//                       last paper, and the bank's texts may change later)
//     HISTORY_ID          INTEGER → ZT_EXAM_HISTORY.ID
//     ORDINAL             INTEGER, 0-based position in the paper
//     LSID, LEVEL_TYPE    INTEGER, the board's number and the row's kind
//     CAPTION, PART_TITLE TEXT, NULL when empty (so are the texts below)
//     GROUP_VALUE, LEVEL_VALUE, EXPLAIN_VALUE  TEXT, the bank's HTML
//     OPTIONS_JSON        TEXT, [{"letter":"A","text":"…","right":true}, …]
//     USER_ANSWER, RIGHT_ANSWER  TEXT
//     VERDICT             INTEGER, 1 right, 2 wrong, 0 unanswered
//     FLAGGED             INTEGER, 1 when marked for review
//     PRIMARY KEY (HISTORY_ID, ORDINAL)
//   Hand-ins from before this table have no rows in it: their paper was
//   not kept.
//
// Scores are whole cents, as scoring forms them, so the parts add up to the
// total exactly. scorePaper records the hand-in inside its own transaction:
// a failed hand-in leaves no history row and no paper.

#include "exam/ExamReview.h"
#include "exam/Scoring.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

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

// Appends a hand-in scored as `parts` (scorePaper's rows) and returns its id.
// Opens no transaction: the caller's one makes the hand-in whole.
qint64 recordHandIn(store::Database &db, const QDateTime &handedInAt, int minutesUsed, const QList<ScoreRow> &parts);

// Keeps the paper of hand-in `historyId` as the review shows it (readReview's
// items, in order). Opens no transaction: scorePaper's one holds it.
void recordHandInPaper(store::Database &db, qint64 historyId, const QList<ReviewItem> &items);

// The paper kept with hand-in `historyId`, in paper order; nothing when the
// hand-in kept none (it came before the paper was kept, or there is no such
// hand-in).
std::optional<QList<ReviewItem>> readHandInPaper(store::Database &db, qint64 historyId);

// The hand-ins whose paper was kept.
QSet<qint64> handInsWithPaper(store::Database &db);

// One hand-in with its parts; nothing when there is no such hand-in.
std::optional<HistoryEntry> readHandIn(store::Database &db, qint64 historyId);

// Every hand-in, oldest first; empty when none was ever recorded.
QList<HistoryEntry> readHistory(store::Database &db);

// The `count` latest hand-ins without their parts, newest first.
QList<HistoryEntry> latestHandIns(store::Database &db, int count);

// The results window's line under the grid, from latestHandIns (newest
// first, the first being the hand-in just scored):
// "本次成绩：78　最近成绩：65 · 70.5 · …" with up to five earlier totals;
// empty when there is no hand-in at all.
QString recentTotalsLine(const QList<HistoryEntry> &latest);

// A hand-in's time as the candidate reads it: "2024-03-01 09:30".
QString handInTimeText(const QDateTime &at);

// The line under an earlier hand-in's score table:
// "2024-03-01 09:30 交卷　用时 95 分钟　成绩：7.67（满分 84.01）".
QString handInLine(const HistoryEntry &entry);

// What 答题回顾 says for a hand-in whose paper was not kept.
QString paperNotKeptText();

// The history as `qbank exam history` prints it: per hand-in the time,
// minutes used, total score, then one score per part of problem_type_config
// in its stored order (empty where that hand-in did not score the part).
QList<QStringList> historyTable(store::Database &db);

} // namespace exam
