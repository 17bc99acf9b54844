#pragma once

// Hand-in: the paper scored part by part into TBL_KNOWLEDGE_SCORE, wrongly
// answered questions into the wrong-answer book, and the score table as the
// results window shows it.
//
// Money-like care with the numbers: the value of one question is rounded to
// cents (halves away from zero) and every product is formed in whole cents,
// so 17 questions at 1.18 are exactly 20.06; the accuracy is the exact
// quotient rounded to two decimals with halves to even, in whole percent.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace store {
class Database;
}

namespace exam {

// Files a question in the collections of `kind` (the wrong-answer book is
// kind 3) under `levelType` and `treeId`. The application passes the
// collections' own writer; it must nest inside the caller's transaction.
using CollectWriter =
    std::function<void(store::Database &db, int kind, qint64 levelId, qint64 levelType, qint64 treeId)>;

// One answered question of a handed-in paper, for the review log.
struct HandedInAnswer {
    qint64 levelId = 0;
    qint64 levelType = 0; // the part's subject type, as the wrong-answer book files it
    qint64 treeId = 0;
    QString answer;
    bool right = false;
};

// Keeps the answers of a hand-in; runs inside the hand-in's transaction and
// must not throw (a failure to keep them must not lose the hand-in).
using AnswerLogger = std::function<void(store::Database &db, const QList<HandedInAnswer> &answers)>;

struct ScoreRow {
    qint64 subjectTypeId = 0;
    QString title;
    int problemTotal = 0;
    int rightTotal = 0;
    qint64 valueCents = 0;      // value of one question
    qint64 scoreTotalCents = 0; // problemTotal × value
    qint64 scoreCents = 0;      // rightTotal × value
    int accuracy = 0;           // whole percent
};

// The value of one question of a part of `count` questions, in cents; ids
// that no rule names keep `previousCents`.
qint64 questionValueCents(qint64 subjectTypeId, int count, qint64 previousCents);

// right ÷ count rounded to two decimals, halves to even, as whole percent.
int accuracyPercent(int right, int count);

// Scores the current paper: empties the score table and writes one row per
// part of problem_type_config, in stored order, up to the first part without
// questions; files each wrongly answered question once in the wrong-answer
// book with the part's subject type; and keeps the hand-in in the exam
// history (ExamHistory.h) at the clock's now with `minutesUsed`, with its
// paper as the review shows it. All in one
// transaction: on any failure nothing is changed (the previous scores stay,
// no history row or paper is added) and the DbError propagates. `log`, when given,
// is handed every answered question (right or wrong) after the filing.
QList<ScoreRow> scorePaper(store::Database &db, const CollectWriter &collect, int minutesUsed,
                           const AnswerLogger &log = {});

// The score table as the results grid shows it: headings of the visible
// columns, and each row's cells as text (accuracy with "%").
QStringList scoreHeadings();
QList<QStringList> scoreGridRows(store::Database &db);
// A stored number as the grid shows it: no trailing zeros.
QString formatScoreNumber(double value);
// Cents as the grid writes numbers: 2006 → "20.06", 7800 → "78".
QString formatCents(qint64 cents);

// The score table read back as numbers (whole cents; valueCents is not
// stored and stays 0).
QList<ScoreRow> readScoreRows(store::Database &db);
// The grid's closing row "合计": counts, right answers and both scores
// added up, the accuracy of all right answers over all questions. Shown
// only; the score table never holds it.
ScoreRow scoreTotal(const QList<ScoreRow> &rows);
// A row's cells as scoreGridRows writes them.
QStringList scoreGridCells(const ScoreRow &row);

// Every question row's number and IF_TRUE, for colouring the board by right and wrong.
struct QuestionState {
    int number = 0;
    int ifTrue = 0;
};
QList<QuestionState> questionStates(store::Database &db);

} // namespace exam
