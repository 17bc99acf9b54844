#include "feedback/FeedbackPage.h"

#include "pages/Fragments.h"
#include "store/Codes.h"
#include "store/Database.h"

#include <optional>

namespace feedback {

using pages::AnswerInput;
using store::Database;
using store::Statement;

namespace {

// One row of a level table with the values the page uses, read as the page
// shows them. A row that is not there reads as empty values.
struct LevelRow {
    bool found = false;
    QString code;
    QString text;
    QString explain;
    std::optional<qint64> upper;               // UPPER_LEVEL_ID, when the table has one and it is set
    std::optional<qint64> kind;                // LEVEL_TYPE as a number, when the table has one and it is one
    AnswerInput caseInput = AnswerInput::Checkbox; // what LEVEL_TYPE means on a case group row
    qint64 answerCount = 0;                    // Answer_Count, when the table has one
    QString answer;                            // ANSWER, when the table has one
};

LevelRow readLevelRow(Database &db, const char *table, qint64 levelId)
{
    Statement st = db.prepare(QStringLiteral("select * from ") + QLatin1String(table) +
                              QStringLiteral(" where level_id=?1"));
    st.bind(1, levelId);
    LevelRow row;
    if (!st.next())
        return row;
    row.found = true;
    if (const int c = st.columnIndex(QStringLiteral("LEVEL_CODE")); c >= 0)
        row.code = pages::codeText(st, c);
    row.text = st.text(QStringLiteral("LEVEL_VALUE"));
    if (const int c = st.columnIndex(QStringLiteral("EXPLAIN_VALUE")); c >= 0)
        row.explain = st.text(c);
    if (const int c = st.columnIndex(QStringLiteral("UPPER_LEVEL_ID")); c >= 0 && !st.isNull(c))
        row.upper = st.integer(c);
    if (const int c = st.columnIndex(QStringLiteral("LEVEL_TYPE")); c >= 0) {
        row.caseInput = pages::caseRowInput(st, c);
        bool ok = false;
        const qint64 k = st.text(c).trimmed().toLongLong(&ok);
        if (ok && !st.isNull(c))
            row.kind = k;
    }
    if (const int c = st.columnIndex(QStringLiteral("Answer_Count")); c >= 0)
        row.answerCount = st.integer(c);
    if (const int c = st.columnIndex(QStringLiteral("ANSWER")); c >= 0)
        row.answer = st.text(c);
    return row;
}

// The row a question hangs under; empty values when it names none.
LevelRow readUpperRow(Database &db, const char *table, const LevelRow &row)
{
    return row.upper && *row.upper != store::kGroupRow ? readLevelRow(db, table, *row.upper) : LevelRow();
}

// The options as inputs that only tick (no click handler: nothing is judged
// and no command is sent), and the right letters in option order.
QString appendOptions(QString &out, Database &db, const char *optionTable, qint64 levelId, AnswerInput input)
{
    Statement st = db.prepare(QStringLiteral("select * from ") + QLatin1String(optionTable) +
                              QStringLiteral(" where LEVEL_ID=?1 order by QUESTION_CODE"));
    st.bind(1, levelId);
    const int idCol = st.columnIndex(QStringLiteral("QUESTION_ID"));
    const int letterCol = st.columnIndex(QStringLiteral("QUESTION_CODE"));
    const int textCol = st.columnIndex(QStringLiteral("QUESTION_VALUE"));
    const int rightCol = st.columnIndex(QStringLiteral("IF_RIGHT"));
    if (idCol < 0 || letterCol < 0 || textCol < 0 || rightCol < 0)
        throw store::DbError(QStringLiteral("数据库错误：%1 缺少选项列").arg(QLatin1String(optionTable)));
    const bool inputs = input == AnswerInput::Radio || input == AnswerInput::Checkbox;
    QString right;
    while (st.next()) {
        const QString letter = st.text(letterCol);
        if (!st.isNull(rightCol) && st.integer(rightCol) == store::kRightOption)
            right += letter;
        if (!inputs)
            continue;
        pages::appendInertOptionInput(out, u"<input  style=\"cursor:hand;\"  name=\"answer_", levelId, st.text(idCol),
                                      input == AnswerInput::Checkbox, letter, st.text(textCol));
    }
    return right;
}

// The visible answer block: the right letters and the explanation as the bank
// stores it, placeholders included: a report is where a missing or wrong
// explanation is pointed out, so the dialog shows what is there.
void appendAnswerBlock(QString &out, qint64 levelId, QStringView right, QStringView explain)
{
    out.append(u"<DIV style=\"background-color:#CCE7F5\" id=answer_result_");
    pages::appendNumber(out, levelId);
    out.append(u" class=Answer value=\"");
    out.append(right);
    out.append(u"\">正确答案：");
    out.append(right);
    out.append(u"&nbsp&nbsp");
    out.append(explain);
    out.append(u"</DIV></TD></TR>");
}

// Stem, options, answer.
void appendOptionQuestion(QString &out, Database &db, const char *optionTable, qint64 levelId, const LevelRow &q,
                          AnswerInput input)
{
    pages::appendFreeTextStem(out, levelId, q.code, q.text);
    const QString right = appendOptions(out, db, optionTable, levelId, input);
    appendAnswerBlock(out, levelId, right, q.explain);
}

// A question under a shared stem or case text: the text, then the question.
void appendGroupQuestion(QString &out, Database &db, const char *optionTable, qint64 levelId, const LevelRow &group,
                         const LevelRow &q, AnswerInput input)
{
    out.append(u"<p>");
    out.append(group.text);
    out.append(u"</p>");
    appendOptionQuestion(out, db, optionTable, levelId, q, input);
}

void appendSharedOption(QString &out, qint64 levelId, const LevelRow &group, const LevelRow &q)
{
    out.append(u"<p><div style=\"font-size:18px\">");
    out.append(group.text);
    out.append(u"</p></div>");
    pages::appendAnchor(out, q.code);
    pages::appendCollectionDropDown(out, levelId, pages::LetterList(group.answerCount), false);
    pages::appendSharedOptionStem(out, levelId, q.code, q.text);
}

void appendExercise(QString &out, Database &db, qint64 levelId)
{
    constexpr const char *levels = "ICOM_EXERCISE_LEVEL_TABLE";
    constexpr const char *options = "ICOM_EXERCISE_QUESTION_TABLE";
    const LevelRow q = readLevelRow(db, levels, levelId);
    if (!q.kind)
        return;
    namespace K = store::ExerciseRowKind;
    switch (*q.kind) {
    case K::Single:
    case K::Multiple:
        appendOptionQuestion(out, db, options, levelId, q, *q.kind == K::Single ? AnswerInput::Radio : AnswerInput::Checkbox);
        break;
    case K::GroupSingle:
    case K::GroupMultiple:
        appendGroupQuestion(out, db, options, levelId, readUpperRow(db, levels, q), q,
                            *q.kind == K::GroupSingle ? AnswerInput::Radio : AnswerInput::Checkbox);
        break;
    default:
        break;
    }
}

// A free-text question as its practice page shows it, the explanation open.
void appendSubjective(QString &out, Database &db, qint64 levelId)
{
    constexpr const char *levels = "ICOM_MAIN_LEVEL_TABLE";
    const LevelRow q = readLevelRow(db, levels, levelId);
    if (!q.found)
        return;
    if (const LevelRow group = readUpperRow(db, levels, q); group.found) {
        out.append(u"<p>");
        out.append(group.text);
        out.append(u"</p>");
    }
    pages::appendFreeTextStem(out, levelId, q.code, q.text);
    out.append(u"<textarea rows=\"3\" cols=\"40\"></textarea>");
    out.append(u"<DIV style=\"background-color:#eff9ff\" id=answer_result_");
    pages::appendNumber(out, levelId);
    out.append(u" class=Answer value=\"\">答案解析：");
    out.append(q.explain);
    out.append(u"</DIV></TD></TR>");
}

// A reading question under its heading and passage, as its practice page
// shows it, with a drop-down that only chooses and the answer open.
void appendReading(QString &out, Database &db, qint64 levelId)
{
    constexpr const char *levels = "ICOM_GB_RADIO_LEVEL_TABLE";
    const LevelRow q = readLevelRow(db, levels, levelId);
    if (!q.found)
        return;
    const LevelRow heading = readUpperRow(db, levels, q);
    if (const LevelRow passage = readUpperRow(db, levels, heading); passage.found) {
        out.append(u"<div style=\"font-size:18px\"><p>");
        out.append(passage.text);
        out.append(u"</p></div>");
    }
    if (heading.found)
        pages::appendReadingHeading(out, *q.upper, heading.code, heading.text);
    out.append(u"<div  class=\"wk\"  style=\"font-size:16px\" id = point_");
    out.append(q.code);
    out.append(u"> ");
    pages::appendCollectionDropDown(out, levelId, pages::LetterList(q.answerCount), false);
    pages::appendReadingQuestionLine(out, levelId, q.code, q.text);
    const QString right = q.answer.trimmed();
    out.append(u"<DIV style=\"background-color:#eff9ff\" id=answer_result_");
    pages::appendNumber(out, levelId);
    out.append(u" class=Answer value=\"");
    out.append(right);
    out.append(u"\">正确答案：");
    out.append(right);
    out.append(u"<p>答案解析：");
    if (pages::explanationShown(q.explain))
        out.append(q.explain);
    out.append(u"</p></DIV>");
}

} // namespace

QString feedbackQuestionBody(Database &db, qint64 levelId, int levelType)
{
    namespace K = store::NodeKind;
    QString out;
    switch (levelType) {
    case K::Single:
    case K::Multiple: {
        const store::NodeKindTables *t = store::tablesFor(levelType);
        appendOptionQuestion(out, db, t->optionTable, levelId, readLevelRow(db, t->questionTable, levelId),
                             levelType == K::Single ? AnswerInput::Radio : AnswerInput::Checkbox);
        break;
    }
    case K::CaseGroup: {
        const LevelRow q = readLevelRow(db, "ICOM_ALL_LEVEL_TABLE", levelId);
        const LevelRow group = readUpperRow(db, "ICOM_ALL_LEVEL_TABLE", q);
        appendGroupQuestion(out, db, "ICOM_ALL_QUESTION_TABLE", levelId, group, q,
                            group.found ? group.caseInput : AnswerInput::Checkbox);
        break;
    }
    case K::Exercise:
        appendExercise(out, db, levelId);
        break;
    case K::SharedOption: {
        const LevelRow q = readLevelRow(db, "ICOM_B_RADIO_LEVEL_TABLE", levelId);
        appendSharedOption(out, levelId, readUpperRow(db, "ICOM_B_RADIO_LEVEL_TABLE", q), q);
        break;
    }
    case K::Subjective:
        appendSubjective(out, db, levelId);
        break;
    case K::Reading:
        appendReading(out, db, levelId);
        break;
    default:
        break;
    }
    return out;
}

} // namespace feedback
