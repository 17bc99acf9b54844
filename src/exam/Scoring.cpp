/*
 * Scores a handed-in paper part by part from problem_type_config and ICOM_Person_Machine, files
 * wrong answers through the caller's CollectWriter, and writes the scores and the hand-in history
 * in one transaction. All values are worked out in whole cents by centsOf and accuracyPercent.
 * TBL_KNOWLEDGE_SCORE stores them as doubles, so readScoreRows rounds them back to cents.
 * scoreTotal and scoreGridCells work on ScoreRow values alone and do not touch the database.
 */
#include "exam/Scoring.h"

#include "base/Clock.h"
#include "exam/ExamHistory.h"
#include "exam/ExamLog.h"
#include "exam/ExamReview.h"
#include "store/Codes.h"
#include "store/Database.h"

#include <cmath>

namespace exam {

using store::Database;
using store::Statement;

namespace {

// points ÷ count as cents, halves away from zero (both are positive here).
qint64 centsOf(qint64 points, int count)
{
    const qint64 num = points * 100;
    // Adding count to 2·num before dividing by 2·count gives floor(num/count + ½) for positive
    // inputs: centsOf(20, 17) is 4017 / 34 = 118, and centsOf(1, 8), an exact half of 12.5, is 208
    // / 16 = 13.
    return (2 * num + count) / (2 * qint64(count));
}

double fromCents(qint64 cents)
{
    return static_cast<double>(cents) / 100.0;
}

} // namespace

// A count of zero or less keeps the previous value, and so does any id not in the switch, so such
// a part takes the value of the part scored before it; a first part with such an id gets 0.
// Example: 17 questions of id 7 give centsOf(40, 17) = 8017 / 34 = 235 cents each.
qint64 questionValueCents(qint64 subjectTypeId, int count, qint64 previousCents)
{
    if (count <= 0)
        return previousCents;
    switch (subjectTypeId) {
    case 1:
        return 100;
    case 8:
    case 3:
        return centsOf(20, count);
    case 7:
        return centsOf(40, count);
    default:
        return previousCents;
    }
}

int accuracyPercent(int right, int count)
{
    if (count <= 0)
        return 0;
    const qint64 num = qint64(right) * 100;
    // The doubled remainder is compared with count, and an exact half rounds up only when q is
    // odd: 1 of 8 gives q 12 with rem2 8 = count, so 12 stays; 3 of 8 gives q 37, which is odd, so
    // 38.
    qint64 q = num / count;
    const qint64 rem2 = 2 * (num % count);
    if (rem2 > count || (rem2 == count && q % 2 != 0))
        ++q;
    return static_cast<int>(q);
}

QList<ScoreRow> scorePaper(Database &db, const CollectWriter &collect, int minutesUsed, const AnswerLogger &log)
{
    // Everything up to tx.commit() belongs to this one transaction; the header's promise that a
    // DbError leaves the scores, the book and the history unchanged rests on it.
    store::Transaction tx(db);
    db.exec(QStringLiteral("delete from TBL_KNOWLEDGE_SCORE"));

    Statement parts = db.prepare(QStringLiteral("select * from problem_type_config"));
    // rows is rebound to each part's Real_Type_id and reset after the part, so the next part
    // starts a fresh query.
    Statement rows = db.prepare(QStringLiteral("select * from ICOM_Person_Machine  where level_type=?1"));
    // inBook is reset after every lookup, because it is bound again for each wrong answer.
    Statement inBook = db.prepare(
        QStringLiteral("select count(*) from tbl_collect where level_id=?1 and FUNCTION_TYPE=?2"));
    Statement insert = db.prepare(QStringLiteral(
        "insert into TBL_KNOWLEDGE_SCORE (SUBJECT_TYPE_ID, SUBJECT_TYPE_TITLE, PROBLEM_TOTAL, RIGHT_TOTAL, "
        "SCORE_TOTAL, SCORE, ACCURACY) values (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));

    QList<ScoreRow> out;
    QList<HandedInAnswer> answered;
    // The value carries from part to part, because questionValueCents returns the previous value
    // for ids it does not name.
    qint64 value = 0;
    while (parts.next()) {
        ScoreRow row;
        row.subjectTypeId = parts.integer(QStringLiteral("subject_type_id"));
        row.title = parts.text(QStringLiteral("subject_type_title"));
        rows.bind(1, parts.value(QStringLiteral("Real_Type_id")));
        while (rows.next()) {
            ++row.problemTotal;
            const QString state = rows.text(QStringLiteral("if_true"));
            // Only IF_TRUE "1" (right) and "2" (wrong) count as answered. Any other state adds to
            // problemTotal but not to the right count or the log. The list is built only when a
            // logger was passed.
            if (log && (state == QLatin1String("1") || state == QLatin1String("2")))
                answered.append({rows.integer(QStringLiteral("LEVEL_ID")), row.subjectTypeId,
                                 rows.integer(QStringLiteral("TREE_ID")), rows.text(QStringLiteral("USER_ANSWER")),
                                 state == QLatin1String("1")});
            if (state == QLatin1String("1")) {
                ++row.rightTotal;
            } else if (state == QLatin1String("2")) {
                const qint64 levelId = rows.integer(QStringLiteral("LEVEL_ID"));
                inBook.bind(1, levelId).bind(2, store::CollectKind::WrongBook);
                // A question already in the wrong-answer book is not filed again, so handing in
                // the same paper twice files it once.
                const bool filed = inBook.next() && inBook.integer(0) != 0;
                inBook.reset();
                if (!filed) {
                    // The writer is needed only when something must be filed; a paper with no new
                    // wrong answers is scored without one.
                    if (!collect)
                        throw store::DbError(QStringLiteral("the wrong-answer book cannot be written"));
                    collect(db, store::CollectKind::WrongBook, levelId, row.subjectTypeId,
                            rows.integer(QStringLiteral("TREE_ID")));
                }
            }
        }
        rows.reset();
        // Parts after the first empty one are not scored, even if they hold questions.
        if (row.problemTotal == 0)
            break;
        value = questionValueCents(row.subjectTypeId, row.problemTotal, value);
        row.valueCents = value;
        // Products are formed in cents, so 17 questions at 118 cents give exactly 2006.
        row.scoreTotalCents = row.problemTotal * value;
        row.scoreCents = row.rightTotal * value;
        row.accuracy = accuracyPercent(row.rightTotal, row.problemTotal);
        insert.bindAll(static_cast<double>(row.subjectTypeId), row.title, static_cast<double>(row.problemTotal),
                       static_cast<double>(row.rightTotal), fromCents(row.scoreTotalCents), fromCents(row.scoreCents),
                       static_cast<double>(row.accuracy));
        insert.run();
        insert.reset();
        out.append(row);
    }
    // A paper without questions was no exam, and is not kept. The paper goes
    // with the scores: the next one drawn replaces the working tables.
    if (!out.isEmpty()) {
        // The hand-in value that recordHandIn returns keys the stored paper. The paper is read
        // before commit, while the working tables still hold it.
        const qint64 handIn = recordHandIn(db, base::Clock::now(), minutesUsed, out);
        recordHandInPaper(db, handIn, readReview(db, readFlaggedNumbers(db)));
    }
    // The logger runs last inside the transaction, after the filing and the history have been
    // written.
    if (log && !answered.isEmpty())
        log(db, answered);
    tx.commit();
    qCInfo(lcExam) << "paper handed in:" << out.size() << "parts scored";
    return out;
}

QStringList scoreHeadings()
{
    return {QStringLiteral("题型名称"), QStringLiteral("试题数目"), QStringLiteral("答对数目"),
            QStringLiteral("总分"),     QStringLiteral("得分"),     QStringLiteral("正确率")};
}

QString formatScoreNumber(double value)
{
    // Fifteen significant digits drop trailing zeros and hide the binary error of a stored double:
    // 78.0 prints as "78" and 20.06 as "20.06".
    return QString::number(value, 'g', 15);
}

QString formatCents(qint64 cents)
{
    return formatScoreNumber(fromCents(cents));
}

QList<QStringList> scoreGridRows(Database &db)
{
    Statement st = db.prepare(QStringLiteral("select * from TBL_KNOWLEDGE_SCORE"));
    QList<QStringList> out;
    while (st.next()) {
        QStringList cells;
        cells << st.text(QStringLiteral("SUBJECT_TYPE_TITLE"));
        for (const char *field : {"PROBLEM_TOTAL", "RIGHT_TOTAL", "SCORE_TOTAL", "SCORE"})
            cells << formatScoreNumber(st.real(QString::fromLatin1(field)));
        // The accuracy is read as a real, so it is rounded to a whole number before the "%" is
        // added.
        cells << QString::number(std::llround(st.real(QStringLiteral("ACCURACY")))) + QStringLiteral("%");
        out.append(cells);
    }
    return out;
}

QList<ScoreRow> readScoreRows(Database &db)
{
    // Rounding recovers cents that a double cannot hold exactly: 20.06 · 100 is just under 2006,
    // and llround gives 2006.
    const auto cents = [](double value) { return static_cast<qint64>(std::llround(value * 100.0)); };
    Statement st = db.prepare(QStringLiteral("select * from TBL_KNOWLEDGE_SCORE"));
    QList<ScoreRow> out;
    while (st.next()) {
        ScoreRow row;
        row.subjectTypeId = std::llround(st.real(QStringLiteral("SUBJECT_TYPE_ID")));
        row.title = st.text(QStringLiteral("SUBJECT_TYPE_TITLE"));
        row.problemTotal = static_cast<int>(std::llround(st.real(QStringLiteral("PROBLEM_TOTAL"))));
        row.rightTotal = static_cast<int>(std::llround(st.real(QStringLiteral("RIGHT_TOTAL"))));
        row.scoreTotalCents = cents(st.real(QStringLiteral("SCORE_TOTAL")));
        row.scoreCents = cents(st.real(QStringLiteral("SCORE")));
        row.accuracy = static_cast<int>(std::llround(st.real(QStringLiteral("ACCURACY"))));
        out.append(row);
    }
    return out;
}

ScoreRow scoreTotal(const QList<ScoreRow> &rows)
{
    ScoreRow total;
    total.title = QStringLiteral("合计");
    for (const ScoreRow &r : rows) {
        total.problemTotal += r.problemTotal;
        total.rightTotal += r.rightTotal;
        total.scoreTotalCents += r.scoreTotalCents;
        total.scoreCents += r.scoreCents;
    }
    // The accuracy is recomputed from the summed counts, not averaged: 1 of 2 and 3 of 8 give 4 of
    // 10, which is 40%. subjectTypeId and valueCents stay 0.
    total.accuracy = accuracyPercent(total.rightTotal, total.problemTotal);
    return total;
}

QStringList scoreGridCells(const ScoreRow &row)
{
    return {row.title,
            QString::number(row.problemTotal),
            QString::number(row.rightTotal),
            formatCents(row.scoreTotalCents),
            formatCents(row.scoreCents),
            QString::number(row.accuracy) + QStringLiteral("%")};
}

QList<QuestionState> questionStates(Database &db)
{
    // Rows of level types 3, 7 and 8 are left out; both columns are narrowed to int.
    Statement st = db.prepare(QStringLiteral(
        "select LSID, IF_TRUE from ICOM_Person_Machine where LEVEL_TYPE <>3 and LEVEL_TYPE <>7 and LEVEL_TYPE <>8"));
    QList<QuestionState> out;
    while (st.next())
        out.append({static_cast<int>(st.integer(0)), static_cast<int>(st.integer(1))});
    return out;
}

} // namespace exam
