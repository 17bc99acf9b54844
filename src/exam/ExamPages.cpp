/*
 * Builds the HTML of one exam question from its row in the paper table. ShowProblem runs a paging
 * query, reads the first row into a QuestionRow and picks a renderer by the row's kind: a plain
 * question, a question under a group stem, or a question answered from a shared drop-down list.
 * Each renderer writes the stem with hidden verdict and answer holders, the options from the
 * answer table, and an answer block whose visibility depends on hand-in. Element ids and
 * navigations carry the question's number, so a click can be tied back to its row.
 */
#include "exam/ExamPages.h"

#include "exam/ExamLog.h"
#include "exam/ExamRules.h"
#include "pages/Fragments.h"
#include "store/Codes.h"
#include "store/Database.h"

namespace exam {

using pages::appendNumber;
using store::Database;
using store::Statement;

namespace {

// The verdict and the answer the page script writes, hidden; `verdict` is
// their first value ("none", or "error" on a drop-down question).
void appendHiddenState(QString &out, int n, QStringView verdict)
{
    // The page script finds and overwrites these divs by id, so question 7 gets result_7, which
    // starts as the verdict, and useranswer_7, which starts as "none".
    out.append(u"<div  style=\"DISPLAY: none\" value=\"");
    out.append(verdict);
    out.append(u"\" id=\"result_");
    appendNumber(out, n);
    out.append(u"\"></div><div  style=\"DISPLAY: none\" value=\"none\" id=\"useranswer_");
    appendNumber(out, n);
    out.append(u"\"></div>");
}

// "<span id=problem_n><p>" + stem + "</p>" + the hidden state + "</span>".
void appendStem(QString &out, int n, const QString &stem)
{
    out.append(u"<span id=problem_");
    appendNumber(out, n);
    out.append(u"><p>");
    out.append(stem);
    out.append(u"</p>");
    // Stems start with the verdict "none"; the drop-down questions start with "error" instead.
    appendHiddenState(out, n, u"none");
    out.append(u"</span>");
}

// The answer block: hidden with the explanation before hand-in, visible
// without it afterwards.
void appendAnswerBlock(QString &out, int n, QStringView background, const QString &right, const QString *explain,
                       bool handedIn)
{
    // Hand-in drops the display rule so the block shows, and the background follows it: before
    // hand-in with "background-color:#eff9ff" the style is "DISPLAY:
    // none;background-color:#eff9ff".
    const QString style = (handedIn ? QString() : QStringLiteral("DISPLAY: none;")) + background.toString();
    pages::openAnswerBlock(out, style, n, right);
    // A null explain pointer writes no explanation even before hand-in; shared-option questions
    // pass null.
    if (!handedIn && explain) {
        out.append(u"&nbsp&nbsp");
        out.append(*explain);
    }
    out.append(u"</DIV></TD></TR>");
}

// One input per option of `levelId`, the earlier answer ticked; returns the
// right letters in option order.
QString appendOptions(QString &out, Database &db, const QString &sql, qint64 levelId, int n, bool checkbox,
                      const QString &userAnswer)
{
    // The caller's SQL takes the level id as its first parameter and sets the option order, and
    // the right letters are collected in that same order.
    Statement st = db.prepare(sql);
    st.bind(1, levelId);
    // Both sides are upper-cased, so a stored "ac" still ticks options A and C.
    const QString given = userAnswer.toUpper();
    QString right;
    while (st.next()) {
        const QString code = st.text(QStringLiteral("QUESTION_CODE"));
        out.append(u"<input  style=\"cursor:hand;\" onclick=\"");
        out.append(checkbox ? QStringView(u"selectCheckboxAnswer(this)") : QStringView(u"selectAnswer(this)"));
        out.append(u";window.location.href('http://scbt_");
        appendNumber(out, n);
        out.append(u"')\" name=\"answer_");
        appendNumber(out, n);
        out.append(u"\"  id=\"answer_select_");
        out.append(st.text(QStringLiteral("QUESTION_ID")));
        out.append(checkbox ? QStringView(u"\" type=\"checkbox\" value=\"") : QStringView(u"\" type=\"radio\" value=\""));
        out.append(code);
        out.append(u"\"");
        // Containment test: with the given answer "BD", options B and D are ticked. An empty code
        // is skipped because an empty string is contained in every string.
        if (!code.isEmpty() && given.contains(code.toUpper()))
            out.append(u" checked=\"true\"");
        out.append(u" />");
        out.append(code);
        out.append(u"、");
        out.append(st.text(QStringLiteral("QUESTION_VALUE")));
        out.append(u"</br></br>");
        if (st.integer(QStringLiteral("IF_RIGHT")) == store::kRightOption)
            right.append(code);
    }
    return right;
}

// The columns of one paper row that the renderers need; n is the LSID used in every element id.
struct QuestionRow {
    int n = 0;
    int kind = 0;
    qint64 levelId = 0;
    QVariant upperLevelId;
    QString levelCode;
    QString levelValue;
    QString explain;
    QString answer;
    QString userAnswer;
};

QuestionRow readRow(const Statement &st)
{
    QuestionRow r;
    r.n = static_cast<int>(st.integer(QStringLiteral("LSID")));
    r.kind = static_cast<int>(st.integer(QStringLiteral("LEVEL_TYPE")));
    r.levelId = st.integer(QStringLiteral("LEVEL_ID"));
    r.upperLevelId = st.value(QStringLiteral("UPPER_LEVEL_ID"));
    r.levelCode = st.text(QStringLiteral("LEVEL_CODE"));
    r.levelValue = st.text(QStringLiteral("LEVEL_VALUE"));
    r.explain = st.text(QStringLiteral("EXPLAIN_VALUE"));
    r.answer = st.text(QStringLiteral("ANSWER"));
    r.userAnswer = st.text(QStringLiteral("USER_ANSWER"));
    return r;
}

// Renders kind Single and kind 2; only kind 2 gets checkboxes, the others get radio buttons. The
// caption reads "第<LEVEL_CODE>题" followed by the stem text.
void singleQuestion(QString &out, Database &db, const QuestionRow &r, bool handedIn)
{
    out.append(u"<div class=\"wk\"  style=\"font-size:16px\">");
    appendStem(out, r.n, QStringLiteral("第") + r.levelCode + QStringLiteral("题&nbsp&nbsp") + r.levelValue);
    const QString right =
        appendOptions(out, db,
                      QStringLiteral("select * from ICOM_Person_Machine_Answer where LEVEL_ID=?1 order by QUESTION_CODE"),
                      r.levelId, r.n, r.kind == 2, r.userAnswer);
    appendAnswerBlock(out, r.n, u"background-color:#eff9ff", right, &r.explain, handedIn);
    out.append(u"<HR></div>");
}

// The group's caption and text come first, then the question's own stem and options;
// CaseAnalysisSub takes checkboxes, SharedStemSub radio buttons.
void groupQuestion(QString &out, Database &db, const QuestionRow &r, bool handedIn)
{
    out.append(u"<div class=\"wk\"  style=\"font-size:16px\">");
    // The group row of this kind: another table's question may share its LEVEL_ID.
    const int groupKind =
        r.kind == store::PaperKind::SharedStemSub ? store::PaperKind::SharedStem : store::PaperKind::CaseAnalysis;
    Statement group = db.prepare(QStringLiteral("select * from ICOM_Person_Machine where LEVEL_ID=?1 and LEVEL_TYPE=?2 "
                                                "order by config_id,LEVEL_CODE"));
    // The group is matched by this row's UPPER_LEVEL_ID and the group kind; if several rows match,
    // the first in config_id, LEVEL_CODE order is shown.
    group.bind(1, r.upperLevelId).bind(2, groupKind);
    if (group.next()) {
        out.append(u"<p>第");
        out.append(group.text(QStringLiteral("LEVEL_CODE")));
        out.append(u"题&nbsp;&nbsp;&nbsp;&nbsp;");
        out.append(group.text(QStringLiteral("LEVEL_VALUE")));
        out.append(u"</p>");
    } else {
        qCWarning(lcExam) << "question" << r.n << "names group" << r.upperLevelId
                          << "that the paper does not hold; shown without its text";
    }
    appendStem(out, r.n, r.levelCode + QStringLiteral("、&nbsp&nbsp") + r.levelValue);
    const QString right = appendOptions(
        out, db, QStringLiteral("select * from ICOM_Person_Machine_Answer  where LEVEL_ID=?1 order by QUESTION_CODE"),
        r.levelId, r.n, r.kind == store::PaperKind::CaseAnalysisSub, r.userAnswer);
    appendAnswerBlock(out, r.n, u"background-color:#eff9ff", right, &r.explain, handedIn);
    out.append(u"<HR></div>");
}

// The list's text heads the block, and the drop-down offers "答案" plus Answer_Count letters. The
// right answer comes from the row's ANSWER column, and no explanation is passed.
void sharedOptionQuestion(QString &out, Database &db, const QuestionRow &r, bool handedIn)
{
    Statement group = db.prepare(QStringLiteral("select * from ICOM_B_RADIO_LEVEL_TABLE where level_id = ?1"));
    group.bind(1, r.upperLevelId);
    QString groupText;
    qint64 letters = 0;
    if (group.next()) {
        groupText = group.text(QStringLiteral("LEVEL_VALUE"));
        // When the list row is missing, the text stays empty and letters stays 0.
        letters = group.integer(QStringLiteral("Answer_Count"));
    } else {
        qCWarning(lcExam) << "question" << r.n << "names option list" << r.upperLevelId
                          << "that the bank does not hold; shown without its options";
    }
    out.append(u"<div class=\"wk\"  style=\"font-size:16px\" <p><div style=\"font-size:18px\">");
    out.append(groupText);
    out.append(u"</p></div>");
    pages::appendAnchor(out, r.levelCode);
    // Changing the selection calls B_radio_select and then navigates to scbt_<n>, as the option
    // inputs do; here the select itself carries the problem_<n> id.
    out.append(u"<select name=\"cars\" onchange=\"B_radio_select(this);window.location.href('http://scbt_");
    appendNumber(out, r.n);
    out.append(u"')\" id=\"problem_");
    appendNumber(out, r.n);
    out.append(u"\"> <option value=\"daan\" selected>答案 ");
    pages::appendLetterList(out, letters);
    out.append(u"</select>");
    out.append(u"<span>");
    out.append(r.levelCode);
    out.append(u"、&nbsp&nbsp");
    out.append(r.levelValue);
    out.append(u"</span>");
    appendHiddenState(out, r.n, u"error");
    appendAnswerBlock(out, r.n, u"", r.answer, nullptr, handedIn);
    out.append(u"</div>");
}

} // namespace

// Only the first returned row is rendered. With no row the page has found false and an empty body;
// an unknown kind still sets found, number and kind but leaves the body empty.
ExamPage ShowProblem(Database &db, const QString &sql, bool handedIn)
{
    ExamPage page;
    Statement st = db.prepare(sql);
    if (!st.next())
        return page;
    const QuestionRow r = readRow(st);
    page.found = true;
    page.number = r.n;
    page.kind = r.kind;
    switch (r.kind) {
    case store::PaperKind::Single:
    // Kind 2 shares the single-question layout, and singleQuestion gives it checkboxes.
    case 2:
        singleQuestion(page.body, db, r, handedIn);
        break;
    case store::PaperKind::SharedStemSub:
    case store::PaperKind::CaseAnalysisSub:
        groupQuestion(page.body, db, r, handedIn);
        break;
    case store::PaperKind::SharedOptionSub:
        sharedOptionQuestion(page.body, db, r, handedIn);
        break;
    default:
        qCWarning(lcExam) << "question" << r.n << "has the unknown kind" << r.kind << "; its page is empty";
        break;
    }
    return page;
}

ExamPage examQuestionPage(Database &db, int number, bool handedIn)
{
    if (number < 1)
        return ExamPage();
    // The offset is number − 1 into PageSql's rows and only the first row is shown, so question 5
    // runs "limit 4,<kPageSize>" and renders the fifth row; numbers below 1 return found false.
    return ShowProblem(db, pageQuery(number - 1, kPageSize), handedIn);
}

} // namespace exam
