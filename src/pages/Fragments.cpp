/*
 * Builds the HTML pieces of question pages by appending fixed text and decimal identifiers to one
 * caller-owned string, so a whole page grows in a single buffer. Three classes keep state across
 * the questions of a page. TypeTitles remembers the last CONFIG_ID so it titles only changes.
 * OptionReader rebinds one prepared query per question, writing inputs and collecting right
 * letters. ButtonRows caches each label pair's row split at the id's places. Each statement is
 * reset after use, so the next bind starts from a fresh query.
 */
#include "pages/Fragments.h"

#include "pages/PageTemplate.h"
#include "store/Codes.h"
#include "store/CollectMarks.h"

#include <array>

namespace pages {

using store::Statement;

void appendNumber(QString &out, qint64 value)
{
    // Identifiers go into every element of a page; formatting them without a
    // temporary string keeps the chapter loop free of small allocations.
    std::array<char16_t, 24> digits{};
    // 24 slots hold the 19 digits of the largest magnitude plus a sign.
    std::size_t pos = digits.size();
    const bool negative = value < 0;
    // Negating in unsigned arithmetic gives the magnitude even for the smallest qint64, whose
    // negation does not fit in qint64.
    quint64 v = negative ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    // Digits are written from the end backwards; the do-while writes "0" for zero. For -305 the
    // slots fill with 5, 0, 3 and then '-'.
    do {
        digits[--pos] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        digits[--pos] = u'-';
    out.append(QStringView(digits.data() + pos, static_cast<qsizetype>(digits.size() - pos)));
}

QString codeText(const Statement &st, int column)
{
    // A NULL column gives an empty string, unlike a stored 0, which gives "0".
    if (st.isNull(column))
        return QString();
    QString s;
    appendNumber(s, st.integer(column));
    return s;
}

bool explanationShown(QStringView explain)
{
    // The test is a substring test, so any text containing "null", such as "nullify", is also
    // hidden.
    return !(explain.contains(u"null") || explain == u"略");
}

// ---------------------------------------------------------------- titles

void appendTypeTitleBlock(QString &out, QStringView title, TitleForm form)
{
    if (form == TitleForm::Block) {
        out.append(u"<div style=\"font-size:18px\"><p><b>");
        out.append(title);
        out.append(u"</b></p></div>");
    } else {
        out.append(u"<p><b>");
        out.append(title);
        out.append(u"</b></p>");
    }
}

TypeTitles::TypeTitles(store::Database &db, TitleForm form)
    : m_title(db.prepare(QStringLiteral("select SUBJECT_TYPE_TITLE from ICOM_SUBJECT_TYPE_CONFIG b,"
                                        "ICOM_SUBJECT_TYPE_TABLE c where b.CONFIG_ID=?1 and  "
                                        "b.SUBJECT_TYPE_ID = c.SUBJECT_TYPE_ID "))),
      m_form(form)
{
}

void TypeTitles::apply(QString &out, const Statement &row, int configColumn)
{
    const bool isNull = row.isNull(configColumn);
    const qint64 config = isNull ? 0 : row.integer(configColumn);
    // m_started forces a title on the first row. Without it, a first row whose CONFIG_ID is 0
    // would match the initial m_last and m_lastNull and be skipped.
    if (m_started && isNull == m_lastNull && config == m_last)
        return;
    m_started = true;
    m_lastNull = isNull;
    m_last = config;
    // The NULL is still recorded as the type in force. For the CONFIG_IDs 3, 3, NULL, 3, titles
    // come before the first and the last row only.
    if (isNull) // names no question type
        return;

    m_title.bind(1, config);
    // A CONFIG_ID with no matching type appends nothing, but it still counts as the last one
    // titled.
    if (m_title.next())
        appendTypeTitleBlock(out, m_title.text(0), m_form);
    // The reset must come before the next bind, or the next row's lookup would continue the old
    // query.
    m_title.reset();
}

// ---------------------------------------------------------------- questions

namespace {

// "<n>、&nbsp&nbsp<text>": a question's number and text as every stem shows them.
void appendNumberedText(QString &out, QStringView code, QStringView text)
{
    out.append(code);
    out.append(u"、&nbsp&nbsp");
    out.append(text);
}

// The hidden verdict the page script writes, and the end of the stem's span.
void appendVerdict(QString &out, qint64 id)
{
    // The verdict starts as "error" until the page script writes the real one.
    out.append(u"<div  style=\"DISPLAY: none\" value=\"error\" id=\"result_");
    appendNumber(out, id);
    out.append(u"\"></div></span>");
}

// "><p>n、&nbsp&nbsptext</p>" and the verdict: the rest of a stem span whose
// opening tag the caller wrote.
void appendNumberedParagraph(QString &out, qint64 id, QStringView code, QStringView text)
{
    out.append(u"><p>");
    appendNumberedText(out, code, text);
    out.append(u"</p>");
    appendVerdict(out, id);
}

} // namespace

void appendQuestionBox(QString &out, qint64 id, QStringView code, QStringView stem, StemFont font)
{
    out.append(u"<div class=\"wk\"  style=\"font-size:16px\" id = point_");
    out.append(code);
    // Only the stem's font size and spacing differ between the two forms; the ids are the same.
    out.append(font == StemFont::Chapter16 ? QStringView(u"><span  style=\"font-size:16px\"  id=problem_")
                                           : QStringView(u"><span  style=\"font-size:18px\" id=problem_"));
    appendNumber(out, id);
    appendNumberedParagraph(out, id, code, stem);
}

void appendFreeTextStem(QString &out, qint64 id, QStringView code, QStringView stem)
{
    out.append(u"<span id=problem_");
    appendNumber(out, id);
    appendNumberedParagraph(out, id, code, stem);
}

AnswerInput caseRowInput(const Statement &st, int column)
{
    const QVariant v = st.value(column);
    // A NULL value takes check boxes, as does an empty or blank string.
    if (!v.isValid())
        return AnswerInput::Checkbox;
    qint64 kind = -1;
    // A text column is trimmed and parsed: " 0 " parses as a number, and "abc" gives no input at
    // all.
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return AnswerInput::Checkbox;
        bool ok = false;
        kind = t.toLongLong(&ok);
        if (!ok)
            return AnswerInput::None;
    } else if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // A real number counts only when it is whole, so 1.0 becomes 1 while 1.5 gives no input.
        if (d != static_cast<double>(static_cast<qint64>(d)))
            return AnswerInput::None;
        kind = static_cast<qint64>(d);
    } else {
        kind = v.toLongLong();
    }
    if (kind == store::CaseRowKind::SharedStem)
        return AnswerInput::Radio;
    if (kind == store::CaseRowKind::CaseAnalysis)
        return AnswerInput::Checkbox;
    return AnswerInput::None;
}

void appendAnchor(QString &out, QStringView code)
{
    out.append(u"<div id = point_");
    out.append(code);
    out.append(u"></div>");
}

void appendSharedOptionStem(QString &out, qint64 id, QStringView code, QStringView stem)
{
    out.append(u"<span>");
    appendNumberedText(out, code, stem);
    out.append(u"</span>");
    appendVerdict(out, id);
}

void appendReadingHeading(QString &out, qint64 id, QStringView code, QStringView text)
{
    out.append(u"<span   style=\"font-size:16px\" id=problem_");
    appendNumber(out, id);
    appendNumberedParagraph(out, id, code, text);
}

void appendReadingQuestionLine(QString &out, qint64 id, QStringView code, QStringView text)
{
    out.append(u"<span   style=\"font-size:16px\" id=problem_");
    appendNumber(out, id);
    out.append(u">");
    out.append(code);
    out.append(u"、&nbsp&nbsp");
    out.append(text);
    // This is the same verdict element as appendVerdict writes, followed by the closing tag of the
    // question's box.
    out.append(u"<div  style=\"DISPLAY: none\" value=\"error\" id=\"result_");
    appendNumber(out, id);
    out.append(u"\"></div></span></div>");
}

void appendInertOptionInput(QString &out, QStringView opening, qint64 levelId, QStringView optionId, bool checkbox,
                            QStringView letter, QStringView text)
{
    // `opening` ends inside the name attribute's value, so the level id appended next completes
    // the name.
    out.append(opening);
    appendNumber(out, levelId);
    out.append(u"\"  id=\"answer_select_");
    out.append(optionId);
    out.append(checkbox ? QStringView(u"\" type=\"checkbox\" value=\"") : QStringView(u"\" type=\"radio\" value=\""));
    out.append(letter);
    out.append(u"\" />");
    out.append(letter);
    out.append(u"、");
    out.append(text);
    out.append(u"</br></br>");
}

void appendOptionInput(QString &out, AnswerInput input, InputCommand command, qint64 levelId, QStringView code,
                       qint64 optionId, QStringView letter, QStringView text)
{
    const bool checkbox = input == AnswerInput::Checkbox;
    out.append(checkbox ? QStringView(u"<input  style=\"cursor:hand;\" onclick=selectCheckboxAnswer(this)")
                        : QStringView(u"<input  style=\"cursor:hand;\" onclick=selectAnswer(this)"));
    if (command == InputCommand::Statistics) {
        out.append(u";window.location.href('http://stat");
        out.append(code);
        out.append(u"_");
        appendNumber(out, levelId);
        out.append(u"')");
    }
    out.append(u" name=\"answer_");
    appendNumber(out, levelId);
    out.append(u"\"  id=\"answer_select_");
    appendNumber(out, optionId);
    out.append(checkbox ? QStringView(u"\" type=\"checkbox\" value=\"") : QStringView(u"\" type=\"radio\" value=\""));
    out.append(letter);
    out.append(u"\" />");
    out.append(letter);
    out.append(u"、");
    out.append(text);
    out.append(u"</br></br>");
}

void appendLetterList(QString &out, qint64 count)
{
    static constexpr char16_t kLetters[] = u"ABCDEFGHIJKLMNO";
    constexpr qint64 kMaxLetters = 15;
    // The count is clamped to the 15 letters of kLetters. A count of 0 or less makes n
    // non-positive, so nothing is appended.
    const qint64 n = std::min(count, kMaxLetters);
    for (qint64 i = 0; i < n; ++i) {
        const QStringView letter(kLetters + i, 1);
        out.append(u"<option value=\"");
        out.append(letter);
        out.append(u"\">");
        out.append(letter);
        out.append(u" ");
    }
}

QString LetterList(qint64 count)
{
    QString out;
    appendLetterList(out, count);
    return out;
}

void appendDropDown(QString &out, qint64 id, QStringView code, QStringView letters)
{
    // A change first runs the page's B_radio_select verdict and then navigates to stat<code>_<id>
    // for the practice window.
    out.append(u"<select name=\"cars\" onchange=B_radio_select(this);window.location.href('http://stat");
    out.append(code);
    out.append(u"_");
    appendNumber(out, id);
    out.append(u"') id=\"problem_");
    appendNumber(out, id);
    // The placeholder entry starts selected, so picking any letter is a change that fires
    // onchange.
    out.append(u"\"> <option value=\"daan\" selected>答案 ");
    out.append(letters);
    out.append(u"</select>");
}

void appendCollectionDropDown(QString &out, qint64 id, QStringView letters, bool judged)
{
    // Without `judged` the list has no onchange at all.
    out.append(judged ? QStringView(u"<select name=\"cars\" onchange=B_radio_select(this) id=\"problem_")
                      : QStringView(u"<select name=\"cars\"  id=\"problem_"));
    appendNumber(out, id);
    out.append(u"\"> <option value=\"daan\" selected>答案 ");
    out.append(letters);
    out.append(u"</select>");
}

// ---------------------------------------------------------------- answer blocks

void openAnswerBlock(QString &out, QStringView style, qint64 id, QStringView right)
{
    out.append(u"<DIV style=\"");
    out.append(style);
    out.append(u"\" id=answer_result_");
    appendNumber(out, id);
    // The right answer appears twice, as the value attribute the page script reads and as visible
    // text.
    out.append(u" class=Answer value=\"");
    out.append(right);
    out.append(u"\">正确答案：");
    out.append(right);
}

namespace {

void closeWithRule(QString &out, QStringView explain)
{
    // This applies the explanation rule: a hidden explanation leaves only the closing tags.
    if (explanationShown(explain)) {
        out.append(u"<p>答案解析：");
        out.append(explain);
        out.append(u"</p></DIV></TD></TR>");
    } else {
        out.append(u"</DIV></TD></TR>");
    }
}

} // namespace

void appendOptionAnswerBlock(QString &out, qint64 id, QStringView right, QStringView explain)
{
    openAnswerBlock(out, u"DISPLAY: none;background-color:#CCE7F5", id, right);
    closeWithRule(out, explain);
}

void appendTranslationBlock(QString &out, qint64 id, QStringView explain)
{
    out.append(u"<DIV style=\"DISPLAY: none;background-color:#CCE7F5\" id=answer_result_");
    appendNumber(out, id);
    out.append(u" class=Answer value=\"\" <p>译文解析：");
    out.append(explain);
    out.append(u"</p></DIV>");
}

void appendFreeTextAnswerBlock(QString &out, qint64 id, QStringView explain)
{
    out.append(u"<DIV style=\"DISPLAY: none;background-color:#eff9ff\" id=answer_result_");
    appendNumber(out, id);
    out.append(u" class=Answer value=\"\">答案解析：");
    out.append(explain);
    out.append(u"</DIV></TD></TR>");
}

void appendSharedOptionAnswerBlock(QString &out, qint64 id, QStringView answer, QStringView explain)
{
    openAnswerBlock(out, u"DISPLAY: none", id, answer);
    closeWithRule(out, explain);
}

void appendExerciseSharedOptionAnswerBlock(QString &out, qint64 id, QStringView answer, QStringView explain)
{
    openAnswerBlock(out, u"DISPLAY: none;background-color:#eff9ff", id, answer);
    out.append(u"<p>答案解析：");
    out.append(explain);
    out.append(u"</p></DIV></TD></TR>");
}

void appendReadingAnswerBlock(QString &out, qint64 id, QStringView answer, QStringView explain)
{
    openAnswerBlock(out, u"DISPLAY: none;background-color:#eff9ff", id, answer);
    out.append(u"<p>答案解析：");
    out.append(explain);
    out.append(u"</p></DIV>");
}

// ---------------------------------------------------------------- options

OptionReader::OptionReader(store::Database &db, const char *optionTable)
    : m_st(db.prepare(QStringLiteral("select * from ") + QLatin1String(optionTable) +
                      QStringLiteral(" where LEVEL_ID=?1 order by QUESTION_CODE")))
{
    m_id = m_st.columnIndex(QStringLiteral("QUESTION_ID"));
    m_code = m_st.columnIndex(QStringLiteral("QUESTION_CODE"));
    m_value = m_st.columnIndex(QStringLiteral("QUESTION_VALUE"));
    m_right = m_st.columnIndex(QStringLiteral("IF_RIGHT"));
    if (m_id < 0 || m_code < 0 || m_value < 0 || m_right < 0)
        throw store::DbError(QStringLiteral("数据库错误：%1 缺少选项列").arg(QLatin1String(optionTable)));
}

OptionReader::Result OptionReader::append(QString &out, qint64 levelId, QStringView code, AnswerInput input,
                                          InputCommand command)
{
    Result result;
    // For drop-down, free-text and no-input questions no inputs are written, but options are still
    // counted and right letters still collected.
    const bool inputs = input == AnswerInput::Radio || input == AnswerInput::Checkbox;
    m_st.bind(1, levelId);
    while (m_st.next()) {
        ++result.options;
        const QString letter = m_st.text(m_code);
        if (inputs)
            appendOptionInput(out, input, command, levelId, code, m_st.integer(m_id), letter, m_st.text(m_value));
        // A NULL IF_RIGHT counts as not right. Rows come in QUESTION_CODE order, so if A and C are
        // right the result is "AC".
        if (!m_st.isNull(m_right) && m_st.integer(m_right) == store::kRightOption)
            result.right += letter;
    }
    m_st.reset();
    return result;
}

// ---------------------------------------------------------------- button row

ButtonRows::ButtonRows(store::Database &db, qint64 levelType) : m_marks(store::ReadCollectMarks(db, levelType))
{
}

void ButtonRows::append(QString &out, qint64 levelId)
{
    const bool favourite = isFavourite(levelId);
    const bool note = hasNote(levelId);
    // The label pair picks the slot: favourite adds 2 and note adds 1, so a favourite without a
    // note uses slot 2.
    QStringList &pieces = m_rows[(favourite ? 2 : 0) + (note ? 1 : 0)];
    if (pieces.isEmpty()) {
        // A character no row text contains stands for the id.
        const QString mark(QChar(u'\u0001'));
        // The row is built once with the placeholder in place of the id and split there, giving
        // one more piece than the number of places the id goes.
        pieces = BuildButtonRow(mark, favourite ? labelUncollect() : labelCollect(),
                                note ? labelViewNote() : labelAddNote())
                     .split(mark);
    }
    out.append(pieces.constFirst());
    // The id is written between consecutive pieces: with pieces "x", "y" and "z" and id 7, the
    // output is "x7y7z".
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        appendNumber(out, levelId);
        out.append(pieces.at(i));
    }
}

} // namespace pages
