/*
 * Finds a question's right letters in its kind's tables and marks answers against them as sets of
 * letters. answerKey chooses the tables through bankKindOf. It reads the letters from the option
 * rows marked right, or else from the ANSWER column, and then normalises them. isRightAnswer
 * normalises both sides the same way, so order, case, repeats and non-letters never change a
 * verdict.
 */
#include "study/AnswerKey.h"

#include "store/Codes.h"
#include "store/Database.h"

#include <algorithm>

namespace study {

using store::Statement;

namespace {

// The exam files its case-analysis questions under their paper part's type;
// the bank keeps them with the case groups.
constexpr qint64 kExamCaseAnalysis = 7;

} // namespace

int bankKindOf(qint64 levelType)
{
    // Only the exam's type 7 is remapped, to CaseGroup; any other value passes through unchanged.
    return static_cast<int>(levelType == kExamCaseAnalysis ? store::NodeKind::CaseGroup : levelType);
}

std::optional<AnswerKey> answerKey(store::Database &db, qint64 levelId, qint64 levelType)
{
    const int kind = bankKindOf(levelType);
    // Free-text questions have no letters to compare, so they get no key.
    if (kind == store::NodeKind::Subjective)
        return std::nullopt;
    const store::NodeKindTables *tables = store::tablesFor(kind);
    if (!tables)
        return std::nullopt;
    Statement question = db.prepare(QStringLiteral("select * from ") + QLatin1String(tables->questionTable) +
                                    QStringLiteral(" where LEVEL_ID=?1"));
    question.bind(1, levelId);
    if (!question.next())
        return std::nullopt;
    QString right;
    // The right options are read in QUESTION_CODE order and joined. For example, right options B
    // and D give "BD".
    if (tables->optionTable) {
        Statement options = db.prepare(QStringLiteral("select QUESTION_CODE from ") + QLatin1String(tables->optionTable) +
                                       QStringLiteral(" where LEVEL_ID=?1 and IF_RIGHT=?2 order by QUESTION_CODE"));
        options.bindAll(levelId, qint64(store::kRightOption));
        while (options.next())
            right += options.text(0);
    }
    // Shared-option and reading questions, and those rows of an exercise
    // chapter, keep their letter in ANSWER.
    if (right.isEmpty() && question.hasColumn(QStringLiteral("ANSWER")))
        right = question.text(QStringLiteral("ANSWER"));
    // A key that is empty after normalising counts as no key, so the caller keeps its own verdict.
    right = normalisedLetters(right);
    if (right.isEmpty())
        return std::nullopt;
    return AnswerKey{right, question.integer(QStringLiteral("TREE_ID"))};
}

QString normalisedLetters(const QString &answer)
{
    QList<QChar> letters;
    // Only A–Z survive the upper-casing, each kept at its first occurrence, and the sort puts them
    // in letter order: "c,a b c" gives "ABC".
    for (const QChar c : answer.toUpper())
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z') && !letters.contains(c))
            letters.append(c);
    std::sort(letters.begin(), letters.end());
    return QString(letters.constData(), letters.size());
}

bool isRightAnswer(const QString &given, const QString &right)
{
    // An empty given answer is never right, even against an empty key.
    const QString g = normalisedLetters(given);
    return !g.isEmpty() && g == normalisedLetters(right);
}

} // namespace study
