#include "collections/NotesPage.h"

#include "pages/Fragments.h"
#include "store/Codes.h"
#include "store/Database.h"

#include <optional>

namespace collections {

using store::Database;
using store::Statement;

namespace {

// One row of a level table, with the values the page uses read as text the
// way the page shows them. A row that is not there reads as empty values.
struct LevelRow {
    QString code;
    QString text;
    std::optional<qint64> upper; // UPPER_LEVEL_ID, when the table has one and it is set
    QString levelType;           // LEVEL_TYPE as stored, when the table has one
    qint64 answerCount = 0;      // Answer_Count, when the table has one
};

LevelRow readLevelRow(Database &db, const char *table, qint64 levelId)
{
    Statement st = db.prepare(QStringLiteral("select * from ") + QLatin1String(table) +
                              QStringLiteral(" where level_id=?1"));
    st.bind(1, levelId);
    LevelRow row;
    if (!st.next())
        return row;
    row.code = st.text(QStringLiteral("LEVEL_CODE"));
    row.text = st.text(QStringLiteral("LEVEL_VALUE"));
    if (const int c = st.columnIndex(QStringLiteral("UPPER_LEVEL_ID")); c >= 0 && !st.isNull(c))
        row.upper = st.integer(c);
    if (const int c = st.columnIndex(QStringLiteral("LEVEL_TYPE")); c >= 0)
        row.levelType = st.text(c);
    if (const int c = st.columnIndex(QStringLiteral("Answer_Count")); c >= 0)
        row.answerCount = st.integer(c);
    return row;
}

// The stem or group a question hangs under; empty values when it names none.
LevelRow readUpperRow(Database &db, const char *table, const LevelRow &question)
{
    return question.upper ? readLevelRow(db, table, *question.upper) : LevelRow();
}

enum class Inputs { Radio, Checkbox, None };

// A question of its own writes two spaces before the inputs' name, a
// question under a stem one: page text is kept byte for byte.
enum class InputForm { OwnQuestion, UnderStem };

// The options of a question as inputs that only tick: no click handler, so
// nothing is judged and no command is sent.
void appendOptions(QString &out, Database &db, const char *optionTable, qint64 levelId, Inputs inputs, InputForm form)
{
    if (inputs == Inputs::None)
        return;
    Statement st = db.prepare(QStringLiteral("select * from ") + QLatin1String(optionTable) +
                              QStringLiteral(" where LEVEL_ID=?1 order by QUESTION_CODE"));
    st.bind(1, levelId);
    const int idCol = st.columnIndex(QStringLiteral("QUESTION_ID"));
    const int letterCol = st.columnIndex(QStringLiteral("QUESTION_CODE"));
    const int textCol = st.columnIndex(QStringLiteral("QUESTION_VALUE"));
    while (st.next()) {
        const QString letter = st.text(letterCol);
        pages::appendInertOptionInput(out,
                                      form == InputForm::OwnQuestion
                                          ? QStringView(u"<input  style=\"cursor:hand;\"  name=\"answer_")
                                          : QStringView(u"<input  style=\"cursor:hand;\" name=\"answer_"),
                                      levelId, st.text(idCol), inputs == Inputs::Checkbox, letter, st.text(textCol));
    }
}

// A question with options: its stem, then its options.
void appendOptionQuestion(QString &out, Database &db, const char *optionTable, qint64 levelId, const LevelRow &question,
                          Inputs inputs, InputForm form)
{
    pages::appendFreeTextStem(out, levelId, question.code, question.text);
    appendOptions(out, db, optionTable, levelId, inputs, form);
}

// A question under a shared stem or case text: the text, then the question.
void appendStemQuestion(QString &out, Database &db, const char *optionTable, qint64 levelId, const LevelRow &stem,
                        const LevelRow &question, Inputs inputs)
{
    out.append(u"<p>");
    out.append(stem.text);
    out.append(u"</p>");
    appendOptionQuestion(out, db, optionTable, levelId, question, inputs, InputForm::UnderStem);
}

// A question of a shared-options group: the group's options as text, then
// the question with a drop-down of the group's letters that judges nothing.
void appendSharedOptionQuestion(QString &out, qint64 levelId, const LevelRow &group, const LevelRow &question)
{
    out.append(u"<p><div style=\"font-size:18px\">");
    out.append(group.text);
    out.append(u"</p></div>");
    pages::appendAnchor(out, question.code);
    out.append(u"<select name=\"cars\" id=\"problem_");
    pages::appendNumber(out, levelId);
    out.append(u"\"> <option value=\"daan\" selected>答案 ");
    pages::appendLetterList(out, group.answerCount);
    out.append(u"</select>");
    pages::appendSharedOptionStem(out, levelId, question.code, question.text);
}

// Inputs of a question under a case stem, chosen by the stem's LEVEL_TYPE;
// a stem without one (or no stem at all) counts as a shared stem.
Inputs stemInputs(const LevelRow &stem)
{
    const QString kind = stem.levelType.isEmpty() ? QStringLiteral("0") : stem.levelType;
    if (kind == QString::number(store::CaseRowKind::SharedStem))
        return Inputs::Radio;
    if (kind == QString::number(store::CaseRowKind::CaseAnalysis))
        return Inputs::Checkbox;
    return Inputs::None;
}

// An exercise question takes its form from its own LEVEL_TYPE; its stem or
// group lives in the same table.
void appendExerciseQuestion(QString &out, Database &db, qint64 levelId)
{
    constexpr const char *levels = "ICOM_EXERCISE_LEVEL_TABLE";
    constexpr const char *options = "ICOM_EXERCISE_QUESTION_TABLE";
    const LevelRow question = readLevelRow(db, levels, levelId);
    bool ok = false;
    const int kind = question.levelType.toInt(&ok);
    if (!ok)
        return;
    namespace K = store::ExerciseRowKind;
    switch (kind) {
    case K::Single:
    case K::Multiple:
        appendOptionQuestion(out, db, options, levelId, question, kind == K::Single ? Inputs::Radio : Inputs::Checkbox,
                             InputForm::OwnQuestion);
        break;
    case K::GroupSingle:
    case K::GroupMultiple:
        appendStemQuestion(out, db, options, levelId, readUpperRow(db, levels, question), question,
                           kind == K::GroupSingle ? Inputs::Radio : Inputs::Checkbox);
        break;
    case K::SharedOption:
        appendSharedOptionQuestion(out, levelId, readUpperRow(db, levels, question), question);
        break;
    default:
        break;
    }
}

} // namespace

QString notesQuestionBody(Database &db, qint64 levelId, int levelType)
{
    namespace K = store::NodeKind;
    QString out;
    switch (levelType) {
    case K::Single:
        appendOptionQuestion(out, db, "ICOM_RADIO_QUESTION_TABLE", levelId,
                             readLevelRow(db, "ICOM_RADIO_LEVEL_TABLE", levelId), Inputs::Radio, InputForm::OwnQuestion);
        break;
    case K::Multiple:
        appendOptionQuestion(out, db, "ICOM_CHECK_QUESTION_TABLE", levelId,
                             readLevelRow(db, "ICOM_CHECK_LEVEL_TABLE", levelId), Inputs::Checkbox,
                             InputForm::OwnQuestion);
        break;
    case K::CaseGroup: {
        const LevelRow question = readLevelRow(db, "ICOM_ALL_LEVEL_TABLE", levelId);
        const LevelRow stem = readUpperRow(db, "ICOM_ALL_LEVEL_TABLE", question);
        appendStemQuestion(out, db, "ICOM_ALL_QUESTION_TABLE", levelId, stem, question, stemInputs(stem));
        break;
    }
    case K::Exercise:
        appendExerciseQuestion(out, db, levelId);
        break;
    case K::SharedOption: {
        const LevelRow question = readLevelRow(db, "ICOM_B_RADIO_LEVEL_TABLE", levelId);
        appendSharedOptionQuestion(out, levelId, readUpperRow(db, "ICOM_B_RADIO_LEVEL_TABLE", question), question);
        break;
    }
    default:
        break;
    }
    return out;
}

QString loadStudyNote(Database &db, qint64 levelId)
{
    // The row a save updates when earlier data left several.
    Statement st = db.prepare(QStringLiteral(
        "select notes from tbl_collect where level_id=?1 and FUNCTION_TYPE=?2 order by rowid limit 1"));
    st.bindAll(levelId, static_cast<qint64>(store::CollectKind::StudyNote));
    return st.next() ? st.text(0) : QString();
}

} // namespace collections
