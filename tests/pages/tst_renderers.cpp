/*
 * Tests the page renderers by building a small question bank per test, rendering it and checking
 * the HTML and the list of answerable questions. Each test fills a scratch database through
 * BankBuilder, then calls one of Single_Multi_Problem, CaseAnalyse, Subjective, B_Radio,
 * English_new, ExerciseChapter, renderChapter or renderQuestion. It compares the returned body
 * with markup built by the helpers in the anonymous namespace. Those helpers spell the page format
 * out by hand, except buttons, which reuses BuildButtonRow. Data-driven cases pair a `_data` slot
 * with QFETCH, and every slot builds its own Bank, so no database state is shared between tests.
 */
#include "collections/CollectionStore.h"
#include "pages/PageTemplate.h"
#include "pages/Renderers.h"
#include "store/Database.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QtTest>

#include <optional>

using namespace pages;
using testsupport::BankBuilder;
using testsupport::Question;
using testsupport::Table;
using testsupport::u8;

namespace {

// A throw-away bank built row by row for one test.
struct Bank : testsupport::ScratchDatabase, BankBuilder {
    // Base classes are constructed in declaration order, so ScratchDatabase, and with it `db`,
    // exists before BankBuilder receives it. Listing BankBuilder first would hand it a database
    // that is not yet constructed.
    Bank() : BankBuilder(db) {}
};

// A question row whose explanation is empty unless the test names one.
Question row(qint64 id, qint64 tree, qint64 code, const char *stem)
{
    // Defaulting the explanation to empty lets tests that don't care about it skip that field.
    // Callers such as singleQuestion chain explain() again to set real text.
    return Question(id, tree, code, stem).explain("");
}

// The pieces of a page, written out here from the page format so the
// renderers are checked against text they do not share code with.
QString title(const char *t)
{
    // Section heading put once before each question type's questions. It is also used for
    // exercise-chapter group headings that differ only in text.
    return u8("<div style=\"font-size:18px\"><p><b>") + u8(t) + u8("</b></p></div>");
}

// The `exercise` flag switches only the inner span to the 18px form used in exercise chapters.
QString box(int id, int code, const char *stem, bool exercise = false)
{
    // The outer `wk` div is left open; tests append "</div>" after the answer block. Example:
    // box(21, 4, "M") gives id = point_4, span id=problem_21, the text "4、&nbsp&nbspM" and a
    // hidden result_21 div.
    return u8("<div class=\"wk\"  style=\"font-size:16px\" id = point_") + QString::number(code) +
           (exercise ? u8("><span  style=\"font-size:18px\" id=problem_") : u8("><span  style=\"font-size:16px\"  id=problem_")) +
           QString::number(id) + u8("><p>") + QString::number(code) + u8("、&nbsp&nbsp") + u8(stem) +
           u8("</p><div  style=\"DISPLAY: none\" value=\"error\" id=\"result_") + QString::number(id) +
           u8("\"></div></span>");
}

// Markup for one option input. `id` is the question row, `code` its displayed number and `qid` the
// option row.
QString radio(int id, int code, int qid, const char *letter, const char *text, bool checkbox = false)
{
    return u8("<input  style=\"cursor:hand;\" onclick=") +
           (checkbox ? u8("selectCheckboxAnswer") : u8("selectAnswer")) +
           u8("(this);window.location.href('http://stat") + QString::number(code) + u8("_") + QString::number(id) +
           u8("')") + u8(" name=\"answer_") + QString::number(id) + u8("\"  id=\"answer_select_") +
           QString::number(qid) + (checkbox ? u8("\" type=\"checkbox\" value=\"") : u8("\" type=\"radio\" value=\"")) +
           u8(letter) + u8("\" />") + u8(letter) + u8("、") + u8(text) + u8("</br></br>");
}

// Button row for a question, with its labels chosen by whether it is a favourite and whether it
// has a note.
QString buttons(int id, bool favourite = false, bool note = false)
{
    // This delegates to the renderer's own BuildButtonRow, so only the label choice is checked
    // independently. The first label flips when favourite is set, the second when note is set.
    return BuildButtonRow(QString::number(id), favourite ? u8("取消收藏") : u8("收藏本题"),
                          note ? u8("查看笔记") : u8("添加笔记"));
}

// Hidden answer block holding the right letters both as its value and as visible text.
QString optionBlock(int id, const char *right, const char *explain)
{
    // A null `explain` models an explanation that the page hides, as for "略" or "null". The block
    // then closes right after the letters, with no explanation paragraph.
    return u8("<DIV style=\"DISPLAY: none;background-color:#CCE7F5\" id=answer_result_") + QString::number(id) +
           u8(" class=Answer value=\"") + u8(right) + u8("\">正确答案：") + u8(right) +
           (explain ? u8("<p>答案解析：") + u8(explain) + u8("</p></DIV></TD></TR>") : u8("</DIV></TD></TR>"));
}

// Drop-down used by shared-option and reading questions in place of option inputs. The select, not
// the stem, carries the problem_<id> id.
QString dropDown(int id, int code, const QString &letters)
{
    // onchange calls B_radio_select, then goes to the same stat<code>_<id> address as the option
    // inputs. A fixed "daan" option comes first and is selected; `letters` follows it.
    return u8("<select name=\"cars\" onchange=B_radio_select(this);window.location.href('http://stat") +
           QString::number(code) + u8("_") + QString::number(id) + u8("') id=\"problem_") + QString::number(id) +
           u8("\"> <option value=\"daan\" selected>答案 ") + letters + u8("</select>");
}

// Builds the drop-down's letter options from the characters of `all`, one option per character.
// Example: "AB" gives two options, A then B, each followed by a space.
QString letters(const char *all)
{
    // An empty `all` yields an empty string, which the letter-list tests expect for counts of zero
    // or less.
    QString out;
    for (const char *p = all; *p; ++p)
        out += u8("<option value=\"") + QLatin1Char(*p) + u8("\">") + QLatin1Char(*p) + u8(" ");
    return out;
}

// Question stem for free-text questions: numbered like box but without the `wk` wrapper or font
// styles.
QString freeTextStem(int id, int code, const char *stem)
{
    return u8("<span id=problem_") + QString::number(id) + u8("><p>") + QString::number(code) + u8("、&nbsp&nbsp") +
           u8(stem) + u8("</p><div  style=\"DISPLAY: none\" value=\"error\" id=\"result_") + QString::number(id) +
           u8("\"></div></span>");
}

// Stem for a shared-option sub-question. It shows the number and text but has no problem_ id,
// because the preceding drop-down holds it.
QString sharedOptionStem(int id, int code, const char *stem)
{
    return u8("<span>") + QString::number(code) + u8("、&nbsp&nbsp") + u8(stem) +
           u8("</span><div  style=\"DISPLAY: none\" value=\"error\" id=\"result_") + QString::number(id) +
           u8("\"></div></span>");
}

// One single-answer question 11 in chapter 100 with options A (wrong) and
// B (right), and the given explanation.
void singleQuestion(Bank &b, const char *explain)
{
    // The subject-type row gives type 1 its title, which the page shows as the section heading.
    b.subjectType(1, 501, "单选题");
    // Question 11 sits in tree 100 with displayed number 1. config(1) ties it to that title.
    // Option rows 111 (A) and 112 (B) are stored, and "B" is passed as the right letter.
    b.single(row(11, 100, 1, "S1").explain(explain).config(1), {{111, "A", "a1"}, {112, "B", "b1"}}, "B");
}

} // namespace

// Each slot creates its own Bank, so tests share no rows and may run in any order.
class TestRenderers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ------------------------------------------------ whole pages, one per kind

    void singleAnswerPage()
    {
        // The scratch bank lives only for this slot.
        Bank b;
        singleQuestion(b, "E1");
        // Arguments are the database, the question kind and the chapter's tree id; the result
        // carries the rendered flag, the body and the answered questions.
        const ChapterPage page = Single_Multi_Problem(b.db, 1, 100);
        QVERIFY(page.rendered);
        // Written out in full instead of through the helpers, so this case also checks that the
        // helpers match the real format. The outer div closes only after the answer block.
        QCOMPARE(page.body,
                 u8("<div style=\"font-size:18px\"><p><b>单选题</b></p></div>"
                    "<div class=\"wk\"  style=\"font-size:16px\" id = point_1><span  style=\"font-size:16px\"  "
                    "id=problem_11><p>1、&nbsp&nbspS1</p><div  style=\"DISPLAY: none\" value=\"error\" "
                    "id=\"result_11\"></div></span>"
                    "<input  style=\"cursor:hand;\" onclick=selectAnswer(this);window.location.href('http://stat1_11') "
                    "name=\"answer_11\"  id=\"answer_select_111\" type=\"radio\" value=\"A\" />A、a1</br></br>"
                    "<input  style=\"cursor:hand;\" onclick=selectAnswer(this);window.location.href('http://stat1_11') "
                    "name=\"answer_11\"  id=\"answer_select_112\" type=\"radio\" value=\"B\" />B、b1</br></br>") +
                     buttons(11) +
                     u8("<DIV style=\"DISPLAY: none;background-color:#CCE7F5\" id=answer_result_11 class=Answer "
                        "value=\"B\">正确答案：B<p>答案解析：E1</p></DIV></TD></TR></div>"));
        // One entry per answerable question, in page order.
        QCOMPARE(page.questions.size(), 1);
        // levelId is the question's row id, and levelCode is its displayed number.
        QCOMPARE(page.questions.at(0).levelId, qint64(11));
        QCOMPARE(page.questions.at(0).levelCode, qint64(1));
        // Single-answer questions use radio inputs.
        QCOMPARE(page.questions.at(0).input, AnswerInput::Radio);
        // Boxed questions carry a point_ anchor, unlike free-text questions.
        QVERIFY(page.questions.at(0).hasAnchor);
    }

    // Multiple-answer page: check boxes instead of radio buttons, and a right answer of several
    // letters.
    void multipleAnswerPage()
    {
        Bank b;
        b.subjectType(2, 502, "多选题");
        b.multiple(row(21, 200, 4, "M").explain("略").config(2));
        // Options stored as D (right), A (wrong), B (right). The page orders them A, B, D and
        // joins the right letters into "BD".
        b.option(Table::Multiple, 214, 21, "D", "d", 1);
        b.option(Table::Multiple, 211, 21, "A", "a", 0);
        b.option(Table::Multiple, 212, 21, "B", "b", 1);
        // The explanation "略" is hidden, so optionBlock gets nullptr.
        const ChapterPage page = Single_Multi_Problem(b.db, 2, 200);
        // Options in letter order whatever their stored order; right letters joined.
        QCOMPARE(page.body, title("多选题") + box(21, 4, "M") + radio(21, 4, 211, "A", "a", true) +
                                radio(21, 4, 212, "B", "b", true) + radio(21, 4, 214, "D", "d", true) + buttons(21) +
                                optionBlock(21, "BD", nullptr) + u8("</div>"));
        // Multiple-answer questions use check boxes.
        QCOMPARE(page.questions.at(0).input, AnswerInput::Checkbox);
    }

    // Case page: a group row's shared text followed by its numbered sub-questions.
    void caseAnalysisPage()
    {
        Bank b;
        b.subjectType(3, 503, "共用题干题");
        // rowKind(0) sets the group's LEVEL_TYPE to 0, which selects radio buttons; see
        // caseGroupKindPicksTheInputs.
        b.caseRow(row(31, 300, 1, "CASE").config(3).group().rowKind(0));
        b.caseRow(row(32, 300, 1, "Q1").explain("X1").config(3).under(31).rowKind(0));
        // Sub-question 33 has no option rows, so it gets no inputs.
        b.caseRow(row(33, 300, 2, "Q2").explain("X2").config(3).under(31).rowKind(0));
        b.option(Table::Case, 321, 32, "A", "a", 1);
        b.option(Table::Case, 322, 32, "B", "b", 0);
        // Case chapters are rendered as kind 3.
        const ChapterPage page = CaseAnalyse(b.db, 3, 300);
        // The group text is shown unnumbered in an 18px paragraph. Question 33, having no options,
        // gets a shorter answer block with an empty value and the explanation under a different
        // label.
        QCOMPARE(page.body,
                 title("共用题干题") + u8("<div style=\"font-size:18px\"><p>CASE</p></div>") + box(32, 1, "Q1") +
                     radio(32, 1, 321, "A", "a") + radio(32, 1, 322, "B", "b") + buttons(32) +
                     optionBlock(32, "A", "X1") + u8("</div>") + box(33, 2, "Q2") + buttons(33) +
                     u8("<DIV style=\"DISPLAY: none;background-color:#CCE7F5\" id=answer_result_33 class=Answer "
                        "value=\"\" <p>译文解析：X2</p></DIV>") +
                     u8("</div>"));
        // The group row itself is not listed; only sub-questions 32 and 33 are.
        QCOMPARE(page.questions.size(), 2);
        QCOMPARE(page.questions.at(1).levelId, qint64(33));
    }

    // Free-text page: a text area instead of options, and the explanation always shown.
    void freeTextPage()
    {
        Bank b;
        b.subjectType(6, 506, "简答题");
        // under(0) places the question at the top level, outside any group.
        b.freeText(row(61, 600, 1, "F1").explain("null").config(6).under(0));
        const ChapterPage page = Subjective(b.db, 6, 600);
        // The explanation is always shown here, even one the rule would hide.
        QCOMPARE(page.body, u8("<p><b>简答题</b></p>") + freeTextStem(61, 1, "F1") +
                                u8("<textarea rows=\"3\" cols=\"40\"></textarea>") + buttons(61) +
                                u8("<DIV style=\"DISPLAY: none;background-color:#eff9ff\" id=answer_result_61 "
                                   "class=Answer value=\"\">答案解析：null</DIV></TD></TR>"));
        QCOMPARE(page.questions.at(0).input, AnswerInput::FreeText);
        // Free-text questions carry no point_ anchor.
        QVERIFY(!page.questions.at(0).hasAnchor);
    }

    // Shared-option page: one group lists the options, and each sub-question picks a letter from a
    // drop-down.
    void sharedOptionPage()
    {
        Bank b;
        b.subjectType(8, 508, "配伍选择题");
        // letters(3) on the group sets how many letters, A to C, every sub-question's drop-down
        // offers.
        b.sharedOption(row(81, 800, 1, "OPTS").config(8).group().letters(3));
        b.sharedOption(row(82, 800, 1, "P1").explain("略").config(8).under(81).answer("B"));
        b.sharedOption(row(83, 800, 2, "P2").explain("PE").config(8).under(81).answer("C"));
        const ChapterPage page = B_Radio(b.db, 8, 800);
        // Each sub-question gets an empty point_<code> div, a drop-down, a stem, buttons and an
        // uncoloured answer block. The "略" explanation of 82 is hidden, while 83's "PE" is shown.
        QCOMPARE(page.body,
                 title("配伍选择题") +
                     u8("<div class=\"wk\"  style=\"font-size:16px\" <p><div style=\"font-size:18px\">OPTS</p></div>") +
                     u8("<div id = point_1></div>") + dropDown(82, 1, letters("ABC")) + sharedOptionStem(82, 1, "P1") +
                     buttons(82) +
                     u8("<DIV style=\"DISPLAY: none\" id=answer_result_82 class=Answer value=\"B\">正确答案：B"
                        "</DIV></TD></TR>") +
                     u8("<div id = point_2></div>") + dropDown(83, 2, letters("ABC")) + sharedOptionStem(83, 2, "P2") +
                     buttons(83) +
                     u8("<DIV style=\"DISPLAY: none\" id=answer_result_83 class=Answer value=\"C\">正确答案：C"
                        "<p>答案解析：PE</p></DIV></TD></TR>") +
                     u8("</div>"));
        // Only the two sub-questions are answerable.
        QCOMPARE(page.questions.size(), 2);
        QCOMPARE(page.questions.at(0).input, AnswerInput::DropDown);
    }

    // Reading page: a passage, headings under it, and questions under the headings.
    void readingPage()
    {
        Bank b;
        b.subjectType(9, 509, "阅读理解");
        // Three levels: passage 91, heading 92 under it, and question 93 under the heading.
        b.reading(row(91, 900, 1, "PASS").config(9).group());
        b.reading(row(92, 900, 1, "H1").config(9).under(91));
        // The answer is stored padded as " C "; the page shows "C" because reading chapters trim
        // it.
        b.reading(row(93, 900, 1, "Q").explain("略").config(9).under(92).letters(3).answer(" C "));
        const ChapterPage page = English_new(b.db, 9, 900);
        // The heading is numbered with its own problem_92 span. The question's wrapper puts the
        // drop-down before the stem.
        QCOMPARE(page.body,
                 title("阅读理解") + u8("<div style=\"font-size:18px\"><p>PASS</p></div>") +
                     u8("<span   style=\"font-size:16px\" id=problem_92><p>1、&nbsp&nbspH1</p><div  style=\"DISPLAY: "
                        "none\" value=\"error\" id=\"result_92\"></div></span>") +
                     u8("<div  class=\"wk\"  style=\"font-size:16px\" id = point_1> ") + dropDown(93, 1, letters("ABC")) +
                     u8("<span   style=\"font-size:16px\" id=problem_93>1、&nbsp&nbspQ<div  style=\"DISPLAY: none\" "
                        "value=\"error\" id=\"result_93\"></div></span></div>") +
                     buttons(93) +
                     u8("<DIV style=\"DISPLAY: none;background-color:#eff9ff\" id=answer_result_93 class=Answer "
                        "value=\"C\">正确答案：C<p>答案解析：略</p></DIV>"));
        // Only the third level is answered; the heading is not a question.
        QCOMPARE(page.questions.size(), 1);
        // Row 93, the only third-level row, is the only answerable question.
        QCOMPARE(page.questions.at(0).levelId, qint64(93));
    }

    // A question alone: its group's text and only itself, from every kind
    // of chapter; nothing for a question the bank lacks under that kind.
    void oneQuestionPage_data()
    {
        // Column meanings: the question asked for, the chapter kind to look it up under, and the
        // tree id the result should report, with 0 meaning no page at all.
        QTest::addColumn<qint64>("levelId");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("tree");
        // Substrings the single-question body must contain and must not contain.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("single") << qint64(12) << 1 << qint64(100) << QStringList{u8("S2")} << QStringList{u8("S1")};
        // Only the group holding the question appears, plus the question itself; sibling groups
        // and siblings are left out.
        QTest::newRow("case, first group") << qint64(32) << 3 << qint64(300) << QStringList{u8("病例甲"), u8("Q1")}
                                           << QStringList{u8("Q2"), u8("病例乙"), u8("Q3")};
        QTest::newRow("case, second group") << qint64(35) << 3 << qint64(300) << QStringList{u8("病例乙"), u8("Q3")}
                                            << QStringList{u8("病例甲"), u8("Q1")};
        QTest::newRow("shared options") << qint64(83) << 8 << qint64(800) << QStringList{u8("OPTS"), u8("P2")}
                                        << QStringList{u8("P1")};
        // For reading, the passage and the question's own heading appear, but not the other
        // heading or its question.
        QTest::newRow("reading, second heading") << qint64(96) << 9 << qint64(900)
                                                 << QStringList{u8("PASS"), u8("H2"), u8("QB")}
                                                 << QStringList{u8("H1"), u8("QA")};
        // Exercise chapters are looked up as kind 4, and each question is rendered inside its own
        // group.
        QTest::newRow("exercise group") << qint64(43) << 4 << qint64(400) << QStringList{u8("G3"), u8("S3")}
                                        << QStringList{u8("E1"), u8("G8"), u8("S8")};
        QTest::newRow("exercise single") << qint64(41) << 4 << qint64(400) << QStringList{u8("E1")}
                                         << QStringList{u8("G3"), u8("S3")};
        // The last four rows must give no page: an id that does not exist, an id that exists only
        // as a case row, a group row rather than a question, and kind 5, which has no page.
        QTest::newRow("missing") << qint64(999) << 1 << qint64(0) << QStringList{} << QStringList{};
        QTest::newRow("another kind's id") << qint64(32) << 1 << qint64(0) << QStringList{} << QStringList{};
        QTest::newRow("a group row") << qint64(31) << 3 << qint64(0) << QStringList{} << QStringList{};
        QTest::newRow("kind without page") << qint64(12) << 5 << qint64(0) << QStringList{} << QStringList{};
    }

    // Renders one question by id and kind, then checks it against the row's expectations.
    void oneQuestionPage()
    {
        QFETCH(qint64, levelId);
        QFETCH(int, kind);
        QFETCH(qint64, tree);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        // One bank holds every kind at once, each in its own tree. The reported treeId therefore
        // shows which chapter the question came from.
        Bank b;
        b.subjectType(1, 501, "单选题");
        b.subjectType(3, 503, "案例题");
        b.subjectType(8, 508, "配伍题");
        b.subjectType(9, 509, "阅读");
        b.single(row(11, 100, 1, "S1").config(1), {{111, "A", "a1"}, {112, "B", "b1"}}, "B");
        b.single(row(12, 100, 2, "S2").config(1), {{121, "A", "a2"}, {122, "B", "b2"}}, "A");
        b.caseRow(row(31, 300, 1, "病例甲").config(3).group().rowKind(0));
        b.caseRow(row(32, 300, 1, "Q1").config(3).under(31).rowKind(0), {{321, "A", "x"}}, "A");
        b.caseRow(row(33, 300, 2, "Q2").config(3).under(31).rowKind(0), {{331, "A", "x"}}, "A");
        b.caseRow(row(34, 300, 3, "病例乙").config(3).group().rowKind(0));
        b.caseRow(row(35, 300, 3, "Q3").config(3).under(34).rowKind(0), {{351, "A", "x"}}, "A");
        b.sharedOption(row(81, 800, 1, "OPTS").config(8).group().letters(3));
        b.sharedOption(row(82, 800, 1, "P1").config(8).under(81).answer("B"));
        b.sharedOption(row(83, 800, 2, "P2").config(8).under(81).answer("C"));
        b.reading(row(91, 900, 1, "PASS").config(9).group());
        b.reading(row(92, 900, 1, "H1").config(9).under(91));
        b.reading(row(93, 900, 1, "QA").config(9).under(92).letters(3).answer("A"));
        b.reading(row(95, 900, 2, "H2").config(9).under(91));
        b.reading(row(96, 900, 2, "QB").config(9).under(95).letters(3).answer("B"));
        // Exercise rows, all in tree 400, are inserted out of kind order.
        b.exercise(row(46, 400, 6, "G8").config(8).group().rowKind(8).letters(2));
        b.exercise(row(47, 400, 7, "S8").config(8).under(46).rowKind(8).answer("B"));
        b.exercise(row(42, 400, 2, "G3").config(3).group().rowKind(3));
        b.exercise(row(43, 400, 3, "S3").config(3).under(42).rowKind(3));
        b.exercise(row(41, 400, 1, "E1").config(1).under(0).rowKind(1));
        b.option(Table::Exercise, 411, 41, "A", "a", 1);
        b.option(Table::Exercise, 431, 43, "A", "a", 1);

        // An empty optional means no page for that id under that kind.
        const std::optional<QuestionPage> page = renderQuestion(b.db, levelId, kind);
        QCOMPARE(page.has_value(), tree != 0);
        // Rows expecting no page have nothing more to check.
        if (!page)
            return;
        QCOMPARE(page->treeId, tree);
        // Exactly one question is answerable, and it is the one asked for.
        QCOMPARE(page->page.questions.size(), 1);
        QCOMPARE(page->page.questions.first().levelId, levelId);
        for (const QString &text : shown)
            QVERIFY2(page->page.body.contains(text), qPrintable(text));
        for (const QString &text : absent)
            QVERIFY2(!page->page.body.contains(text), qPrintable(text));
        // The asked-for question's hidden result marker must be present.
        QVERIFY(page->page.body.contains(u8("id=\"result_") + QString::number(levelId) + u8("\"")));
    }

    // Alone, a question's page is what its chapter's page shows of it.
    void oneQuestionIsItsChaptersText()
    {
        Bank b;
        singleQuestion(b, "E");
        // Kind 1 with id 11 matches the single question built above in tree 100.
        const std::optional<QuestionPage> page = renderQuestion(b.db, 11, 1);
        QVERIFY(page);
        QCOMPARE(page->page.body, Single_Multi_Problem(b.db, 1, 100).body);
    }

    // Exercise chapter: questions of several kinds in one tree, each kind under its own heading.
    void exercisePage()
    {
        Bank b;
        b.subjectType(1, 501, "单选题");
        b.subjectType(3, 503, "案例题");
        b.subjectType(6, 506, "简答题");
        b.subjectType(8, 508, "配伍题");
        // Rows are stored in kind order 8, 6, 3, 1, but the page shows kinds 1, 3, 6, 8.
        b.exercise(row(46, 400, 6, "G8").config(8).group().rowKind(8).letters(2));
        b.exercise(row(47, 400, 7, "S8").explain("略").config(8).under(46).rowKind(8).answer("B"));
        b.exercise(row(44, 400, 4, "G6").config(6).group().rowKind(6));
        b.exercise(row(45, 400, 5, "S6").explain("E6").config(6).under(44).rowKind(6));
        b.exercise(row(42, 400, 2, "G3").config(3).group().rowKind(3));
        b.exercise(row(43, 400, 3, "S3").explain("E3").config(3).under(42).rowKind(3));
        b.exercise(row(41, 400, 1, "E1").explain("X").config(1).under(0).rowKind(1));
        b.option(Table::Exercise, 411, 41, "A", "a", 1);
        // Option B is stored before A and flagged right; the page still lists A first and reports
        // "B" as the answer.
        b.option(Table::Exercise, 432, 43, "B", "b", 1);
        b.option(Table::Exercise, 431, 43, "A", "a", 0);
        // An exercise chapter is read by tree id alone, with no kind argument.
        const ChapterPage page = ExerciseChapter(b.db, 400);
        // In this chapter the kind-3 group heading is bold with a leading space and the boxes use
        // the exercise form. The kind-6 group text is a plain paragraph with a 20-column text
        // area, and kind 8's letters(2) offers A and B.
        QCOMPARE(page.body,
                 title("单选题") + box(41, 1, "E1", true) + radio(41, 1, 411, "A", "a") + buttons(41) +
                     optionBlock(41, "A", "X") + u8("</div>") +
                     title("案例题") + u8("<div style=\"font-size:18px\"><p><b> G3</b></p></div>") +
                     box(43, 3, "S3", true) + radio(43, 3, 431, "A", "a") + radio(43, 3, 432, "B", "b") + buttons(43) +
                     optionBlock(43, "B", "E3") + u8("</div>") +
                     title("简答题") + u8("<p>G6</p>") + freeTextStem(45, 5, "S6") +
                     u8("<textarea rows=\"3\" cols=\"20\"></textarea>") + buttons(45) +
                     u8("<DIV style=\"DISPLAY: none;background-color:#eff9ff\" id=answer_result_45 class=Answer "
                        "value=\"\">答案解析：E6</DIV></TD></TR>") +
                     title("配伍题") + u8("<p>G8</p>") + u8("<div id = point_7></div>") + dropDown(47, 7, letters("AB")) +
                     sharedOptionStem(47, 7, "S8") + buttons(47) +
                     u8("<DIV style=\"DISPLAY: none;background-color:#eff9ff\" id=answer_result_47 class=Answer "
                        "value=\"B\">正确答案：B<p>答案解析：略</p></DIV></TD></TR>"));
        QList<qint64> ids;
        for (const PageQuestion &q : page.questions)
            ids << q.levelId;
        // Group rows 42, 44 and 46 are not answerable; only their sub-questions and the top-level
        // single are.
        QCOMPARE(ids, (QList<qint64>{41, 43, 45, 47}));
    }

    // ------------------------------------------------ type titles

    void typeTitles_data()
    {
        // configs.at(i) is the config of question i+1, whose text is "q<i+1>".
        QTest::addColumn<QList<qint64>>("configs"); // of questions numbered 1, 2, …
        QTest::addColumn<QStringList>("expected");  // titles and question stems in page order

        QTest::newRow("one type") << QList<qint64>{1, 1} << QStringList{"T1", "q1", "q2"};
        // The heading of type 2 appears right before that type's first question.
        QTest::newRow("second type before its first question")
            << QList<qint64>{1, 1, 2} << QStringList{"T1", "q1", "q2", "T2", "q3"};
        // Rows are read by type first, then number.
        QTest::newRow("ordered by type") << QList<qint64>{2, 1} << QStringList{"T1", "q2", "T2", "q1"};
        // A type without a title row gets no heading; the type after it does.
        QTest::newRow("untitled type") << QList<qint64>{1, 7, 7} << QStringList{"T1", "q1", "q2", "q3"};
        // Config 0 has no title either, so q1 leads unheaded and T1 comes after it.
        QTest::newRow("untitled type first") << QList<qint64>{0, 1} << QStringList{"q1", "T1", "q2"};
    }

    // Checks the order of type headings and question texts on a kind-1 page.
    void typeTitles()
    {
        QFETCH(QList<qint64>, configs);
        QFETCH(QStringList, expected);

        Bank b;
        // Only types 1 and 2 have titles; the data rows also use the untitled configs 0 and 7.
        b.subjectType(1, 501, "T1");
        b.subjectType(2, 502, "T2");
        // Row ids start at 10 and option ids at 100, so question and option ids never collide.
        for (int i = 0; i < configs.size(); ++i) {
            const QByteArray stem = "q" + QByteArray::number(i + 1);
            b.single(row(10 + i, 100, i + 1, stem.constData()).config(configs.at(i)));
            b.option(Table::Single, 100 + i, 10 + i, "A", "a", 1);
        }
        const QString body = Single_Multi_Problem(b.db, 1, 100).body;
        QStringList seen;
        // Group 1 matches a title and group 2 a question text. Built once, as a static, for all
        // data rows.
        static const QRegularExpression piece(u8("<p><b>(T\\d)</b></p>|&nbsp&nbsp(q\\d)</p>"));
        for (auto it = piece.globalMatch(body); it.hasNext();) {
            const auto m = it.next();
            // The alternative that did not match captures an empty string, so the non-empty group
            // is taken.
            seen << (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
        }
        QCOMPARE(seen, expected);
    }

    // ------------------------------------------------ answers and explanations

    void rightAnswerLetters_data()
    {
        // Flags listed in letter order: index 0 is A and index 3 is D.
        QTest::addColumn<QList<int>>("rightFlags"); // IF_RIGHT of options A, B, C, D
        QTest::addColumn<QString>("right");

        QTest::newRow("B and D") << QList<int>{0, 1, 0, 1} << u8("BD");
        QTest::newRow("all") << QList<int>{1, 1, 1, 1} << u8("ABCD");
        // Only the value 1 counts as right; 2 and -1 do not, so the answer is "C".
        QTest::newRow("only 1 marks right") << QList<int>{2, -1, 1, 0} << u8("C");
        // No right option: the block is still there, so "显示答案" finds it.
        QTest::newRow("none right") << QList<int>{0, 0, 0, 0} << QString();
    }

    // Checks that the right letters come from the options' flags and are joined in letter order.
    void rightAnswerLetters()
    {
        QFETCH(QList<int>, rightFlags);
        QFETCH(QString, right);

        Bank b;
        b.subjectType(2, 502, "多选题");
        b.multiple(row(21, 200, 1, "M").explain("E").config(2));
        // Options are stored in the order D, C, B, A.
        const char *letter[] = {"D", "C", "B", "A"};
        for (int i = 0; i < 4; ++i) // stored out of order on purpose
            b.option(Table::Multiple, 300 + i, 21, letter[i], "x", rightFlags.at(3 - i));
        const QString body = Single_Multi_Problem(b.db, 2, 200).body;
        QVERIFY2(body.contains(u8("id=answer_result_21 class=Answer value=\"") + right + u8("\">正确答案：") + right +
                               u8("<p>答案解析：E</p></DIV></TD></TR></div>")),
                 qPrintable(body));
        // The block appears exactly once, even when it holds no letters.
        QCOMPARE(body.count(u8("id=answer_result_21")), 1);
    }

    // The explanation is hidden only when it is exactly "略" or contains the lowercase substring
    // "null". The check is case-sensitive, so "NULL" is shown, and an empty explanation is shown
    // with an empty paragraph.
    void explanationRule_data()
    {
        QTest::addColumn<QString>("explain");
        QTest::addColumn<bool>("shown");

        QTest::newRow("text") << u8("因为……") << true;
        QTest::newRow("empty keeps the heading") << QString() << true;
        QTest::newRow("略") << u8("略") << false;
        QTest::newRow("略 with more text") << u8("略。") << true;
        QTest::newRow("null") << u8("null") << false;
        QTest::newRow("null inside a sentence") << u8("见教材，nullable 一节") << false;
        QTest::newRow("NULL in capitals") << u8("NULL") << true;
    }

    void explanationRule()
    {
        QFETCH(QString, explain);
        QFETCH(bool, shown);

        Bank b;
        // The UTF-8 bytes are held in a local variable so constData() stays valid while
        // singleQuestion reads it.
        const QByteArray utf8 = explain.toUtf8();
        singleQuestion(b, utf8.constData());
        const QString body = Single_Multi_Problem(b.db, 1, 100).body;
        const QString block = shown ? u8("正确答案：B<p>答案解析：") + explain + u8("</p></DIV></TD></TR>")
                                    : u8("正确答案：B</DIV></TD></TR>");
        QVERIFY2(body.contains(block), qPrintable(body));
        // The explanation label must appear exactly when the explanation is shown, since no other
        // part of this page uses it.
        QCOMPARE(body.contains(u8("答案解析：")), shown);
    }

    // ------------------------------------------------ letter lists and drop-downs

    void letterList_data()
    {
        // The count goes to LetterList directly and is also stored on the group row for the
        // drop-down.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");

        QTest::newRow("5") << qint64(5) << letters("ABCDE");
        QTest::newRow("15") << qint64(15) << letters("ABCDEFGHIJKLMNO");
        // The list stops at 15 letters, A to O, however large the count.
        QTest::newRow("20 stops at O") << qint64(20) << letters("ABCDEFGHIJKLMNO");
        QTest::newRow("1") << qint64(1) << letters("A");
        QTest::newRow("0") << qint64(0) << QString();
        // Zero and negative counts both give an empty list.
        QTest::newRow("negative") << qint64(-3) << QString();
    }

    // LetterList must match the helper, and B_Radio must use the same list in its drop-down.
    void letterList()
    {
        QFETCH(qint64, count);
        QFETCH(QString, expected);

        QCOMPARE(LetterList(count), expected);
        Bank b;
        // These rows have no config or subject type; the page still renders them for kind 8.
        b.sharedOption(row(81, 800, 1, "O").group().letters(count));
        b.sharedOption(row(82, 800, 1, "P").under(81).answer("A"));
        QVERIFY(B_Radio(b.db, 8, 800).body.contains(dropDown(82, 1, expected)));
    }

    void storedAnswerTrimmedOnlyInReadingChapters_data()
    {
        QTest::addColumn<QString>("stored");
        // Kind 8 shows the stored answer unchanged.
        QTest::addColumn<QString>("shared");  // kind 8: as stored
        // Kind 9 shows it with surrounding whitespace removed.
        QTest::addColumn<QString>("reading"); // kind 9: trimmed

        QTest::newRow("blanks around") << u8(" B ") << u8(" B ") << u8("B");
        QTest::newRow("plain") << u8("AC") << u8("AC") << u8("AC");
        // Tabs and CR/LF count as whitespace and are trimmed like spaces.
        QTest::newRow("tab and newline") << u8("\tD\r\n") << u8("\tD\r\n") << u8("D");
    }

    // The same stored answer is written to a shared-option row and to a reading row.
    void storedAnswerTrimmedOnlyInReadingChapters()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shared);
        QFETCH(QString, reading);

        Bank b;
        const QByteArray answer = stored.toUtf8();
        b.sharedOption(row(81, 800, 1, "O").group().letters(4));
        b.sharedOption(row(82, 800, 1, "P").under(81).answer(answer.constData()));
        b.reading(row(91, 900, 1, "T").group());
        b.reading(row(92, 900, 1, "H").under(91));
        b.reading(row(93, 900, 1, "Q").under(92).letters(4).answer(answer.constData()));
        QVERIFY(B_Radio(b.db, 8, 800).body.contains(u8("value=\"") + shared + u8("\">正确答案：") + shared));
        // The "<p>" follows because row() leaves the explanation empty, and an empty explanation
        // keeps its paragraph.
        QVERIFY(English_new(b.db, 9, 900).body.contains(u8("value=\"") + reading + u8("\">正确答案：") + reading + u8("<p>")));
    }

    // ------------------------------------------------ case groups

    void caseGroupKindPicksTheInputs_data()
    {
        // A QVariant lets each row bind an integer, NULL or text into LEVEL_TYPE.
        QTest::addColumn<QVariant>("groupKind");
        QTest::addColumn<int>("input"); // AnswerInput

        // The values 0 and "0" give radio buttons; 1, NULL and empty text give check boxes;
        // anything else gives no inputs.
        QTest::newRow("0: radio buttons") << QVariant(0) << int(AnswerInput::Radio);
        QTest::newRow("1: check boxes") << QVariant(1) << int(AnswerInput::Checkbox);
        QTest::newRow("NULL: check boxes") << QVariant() << int(AnswerInput::Checkbox);
        QTest::newRow("empty text: check boxes") << QVariant(QString(u8(""))) << int(AnswerInput::Checkbox);
        QTest::newRow("'0' as text: radio buttons") << QVariant(u8("0")) << int(AnswerInput::Radio);
        QTest::newRow("2: no inputs") << QVariant(2) << int(AnswerInput::None);
        QTest::newRow("other text: no inputs") << QVariant(u8("x")) << int(AnswerInput::None);
    }

    // Checks how the case group's LEVEL_TYPE chooses the sub-question's inputs.
    void caseGroupKindPicksTheInputs()
    {
        QFETCH(QVariant, groupKind);
        QFETCH(int, input);

        Bank b;
        // The group's own kind decides, not the sub-question's.
        b.caseRow(row(31, 300, 1, "C").group());
        // A raw update, run after the group row exists, sets LEVEL_TYPE to whatever value the data
        // row supplies.
        store::Statement set = b.db.prepare(QStringLiteral("update ICOM_ALL_LEVEL_TABLE set LEVEL_TYPE=?1 where LEVEL_ID=31"));
        set.bind(1, groupKind).run();
        // The sub-question's own kind stays 0 in every row, so any change in inputs comes from the
        // group.
        b.caseRow(row(32, 300, 1, "Q").explain("E").under(31).rowKind(0));
        b.option(Table::Case, 321, 32, "A", "a", 0);
        b.option(Table::Case, 322, 32, "B", "b", 1);

        const ChapterPage page = CaseAnalyse(b.db, 3, 300);
        const bool checkbox = input == int(AnswerInput::Checkbox);
        // The flag makes radio() produce whichever input form is expected; with no inputs, neither
        // form may appear.
        QCOMPARE(page.body.contains(radio(32, 1, 321, "A", "a", checkbox)), input != int(AnswerInput::None));
        QCOMPARE(page.body.contains(u8("answer_select_")), input != int(AnswerInput::None));
        // The right letters are collected either way.
        QVERIFY(page.body.contains(optionBlock(32, "B", "E")));
        // The reported input kind must match what the body shows.
        QCOMPARE(int(page.questions.at(0).input), input);
    }

    // ------------------------------------------------ button labels

    void buttonLabelsFollowTheCollections_data()
    {
        // A zero means that row is not created at all.
        QTest::addColumn<int>("favouriteType"); // LEVEL_TYPE of a favourite row; 0: none
        QTest::addColumn<int>("noteType");      // LEVEL_TYPE of a note row; 0: none
        QTest::addColumn<bool>("favourite");
        QTest::addColumn<bool>("note");

        QTest::newRow("neither") << 0 << 0 << false << false;
        QTest::newRow("favourite and note") << 1 << 1 << true << true;
        QTest::newRow("favourite only") << 1 << 0 << true << false;
        QTest::newRow("note only") << 0 << 1 << false << true;
        // Collection rows filed under another kind do not change the labels on a kind-1 page.
        QTest::newRow("filed under another kind") << 2 << 4 << false << false;
    }

    // Checks that the favourite and note labels reflect collection rows filed under the chapter's
    // kind.
    void buttonLabelsFollowTheCollections()
    {
        QFETCH(int, favouriteType);
        QFETCH(int, noteType);
        QFETCH(bool, favourite);
        QFETCH(bool, note);

        Bank b;
        singleQuestion(b, "E");
        // Tree node 100 is created with kind 1, the last argument, as chapterKindReadsTheTree
        // shows.
        b.node(100, -1, "chapter", 1, 1);
        if (favouriteType)
            collections::CollectQuestion(b.db, 1, 11, favouriteType, 100);
        if (noteType)
            collections::SaveStudyNote(b.db, 11, noteType, 100, QString());
        QVERIFY(Single_Multi_Problem(b.db, 1, 100).body.contains(buttons(11, favourite, note)));
    }

    // ------------------------------------------------ exercise chapters

    void exerciseOrderAndNesting()
    {
        Bank b;
        // Kinds 8, 2, 1 stored in that order and numbered against it.
        b.exercise(row(80, 400, 1, "G8").group().rowKind(8).letters(2));
        b.exercise(row(81, 400, 2, "S8").under(80).rowKind(8).answer("A"));
        b.exercise(row(20, 400, 3, "M").group().rowKind(2));
        // S-b is stored before S-a but has the higher number, so S-a must come first.
        b.exercise(row(10, 400, 5, "S-b").rowKind(1));
        b.exercise(row(11, 400, 4, "S-a").rowKind(1));
        // A case group and a sub-question of it numbered before the group.
        b.exercise(row(71, 400, 6, "SUB").under(70).rowKind(7));
        b.exercise(row(70, 400, 7, "GROUP").group().rowKind(7));
        // Kinds without a form, and a sub-question whose group is missing.
        b.exercise(row(50, 400, 8, "K5").group().rowKind(5));
        b.exercise(row(90, 400, 9, "K9").group().rowKind(9));
        b.exercise(row(31, 400, 10, "ORPHAN").under(99).rowKind(3));
        b.option(Table::Exercise, 711, 71, "A", "a", 1);

        const ChapterPage page = ExerciseChapter(b.db, 400);
        QList<qint64> ids;
        for (const PageQuestion &q : page.questions)
            ids << q.levelId;
        // Row 20 is marked as a group but is still answered itself, as kind 2. Groups 70 and 80
        // are not answered.
        QCOMPARE(ids, (QList<qint64>{11, 10, 20, 71, 81}));
        const QString &body = page.body;
        // Positions: single ones by number, then multiple, the group before its sub-question.
        const auto at = [&](const char *s) { return body.indexOf(u8(s)); };
        QVERIFY(at("S-a") < at("S-b"));
        QVERIFY(at("S-b") < at("&nbsp&nbspM<"));
        QVERIFY(at("&nbsp&nbspM<") < at("<b> GROUP</b>"));
        QVERIFY(at("<b> GROUP</b>") < at("SUB"));
        QVERIFY(at("SUB") < at("<p>G8</p>"));
        // The sub-question is shown once, under its group, not again at its own number.
        QCOMPARE(body.count(u8("SUB")), 1);
        // Sub-questions of a kind-7 group use check boxes and keep their own number, 6.
        QVERIFY(body.contains(radio(71, 6, 711, "A", "a", true))); // a 7 group's sub-questions tick boxes
        for (const char *absent : {"K5", "K9", "ORPHAN"})
            QVERIFY2(!body.contains(u8(absent)), absent);
    }

    void exerciseLabelsAreFiledUnderKindFour_data()
    {
        QTest::addColumn<int>("levelType");
        QTest::addColumn<bool>("favourite");

        QTest::newRow("under 4") << 4 << true;
        QTest::newRow("under the row's own kind 1") << 1 << false;
    }

    // Exercise chapters look up favourites and notes filed under kind 4, not under the row's own
    // kind.
    void exerciseLabelsAreFiledUnderKindFour()
    {
        QFETCH(int, levelType);
        QFETCH(bool, favourite);

        Bank b;
        // Node 400 is a kind-4 chapter.
        b.node(400, -1, "chapter", 1, 4);
        b.exercise(row(41, 400, 1, "E").rowKind(1));
        b.exercise(row(46, 400, 2, "G").group().rowKind(6));
        b.exercise(row(47, 400, 3, "S").under(46).rowKind(6));
        collections::CollectQuestion(b.db, 1, 41, levelType, 400);
        collections::CollectQuestion(b.db, 1, 47, levelType, 400);
        // A note for 47 is filed under the same kind, so its second label follows `favourite` too.
        collections::SaveStudyNote(b.db, 47, levelType, 400, u8("n"));
        const QString body = ExerciseChapter(b.db, 400).body;
        // Question 41 never gets a note, so its note label stays off.
        QVERIFY(body.contains(buttons(41, favourite, false)));
        QVERIFY(body.contains(buttons(47, favourite, favourite)));
    }

    // Collection pages reuse the option input without the statistics command.
    void optionInputForms_data()
    {
        // AnswerInput and InputCommand are stored as int to serve as test columns.
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("expected");

        QTest::newRow("radio, statistics")
            << int(AnswerInput::Radio) << int(InputCommand::Statistics) << radio(5, 3, 77, "C", "c");
        QTest::newRow("check box, statistics")
            << int(AnswerInput::Checkbox) << int(InputCommand::Statistics) << radio(5, 3, 77, "C", "c", true);
        QTest::newRow("radio, verdict only")
            << int(AnswerInput::Radio) << int(InputCommand::VerdictOnly)
            << u8("<input  style=\"cursor:hand;\" onclick=selectAnswer(this) name=\"answer_5\"  id=\"answer_select_77\" "
                  "type=\"radio\" value=\"C\" />C、c</br></br>");
        QTest::newRow("check box, verdict only")
            << int(AnswerInput::Checkbox) << int(InputCommand::VerdictOnly)
            << u8("<input  style=\"cursor:hand;\" onclick=selectCheckboxAnswer(this) name=\"answer_5\"  "
                  "id=\"answer_select_77\" type=\"checkbox\" value=\"C\" />C、c</br></br>");
    }

    // Checks each combination of input form and command for appendOptionInput.
    void optionInputForms()
    {
        QFETCH(int, input);
        QFETCH(int, command);
        QFETCH(QString, expected);

        // Starting from non-empty text shows that the input is appended, not overwritten.
        QString out = u8("before");
        // The displayed number is passed as text ("3") while the ids are numbers.
        appendOptionInput(out, AnswerInput(input), InputCommand(command), 5, u8("3"), 77, u8("C"), u8("c"));
        QCOMPARE(out, u8("before") + expected);
    }

    // ------------------------------------------------ dispatch and failures

    void dispatchByKind_data()
    {
        // The kind passed to renderChapter, whether a page is expected, and text only the matching
        // renderer produces.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("rendered");
        QTest::addColumn<QString>("marker");

        QTest::newRow("1") << 1 << true << u8("type=\"radio\"");
        QTest::newRow("2") << 2 << true << u8("type=\"checkbox\"");
        QTest::newRow("3") << 3 << true << u8("<p>CASE</p>");
        QTest::newRow("4") << 4 << true << u8("<b> EX</b>");
        QTest::newRow("6") << 6 << true << u8("cols=\"40\"");
        QTest::newRow("8") << 8 << true << u8("<div class=\"wk\"  style=\"font-size:16px\" <p>");
        QTest::newRow("9") << 9 << true << u8("<span   style=\"font-size:16px\" id=problem_");
        // Kinds 0, 5, 7 and 10 have no chapter page.
        QTest::newRow("0") << 0 << false << QString();
        QTest::newRow("5") << 5 << false << QString();
        QTest::newRow("7") << 7 << false << QString();
        QTest::newRow("10") << 10 << false << QString();
    }

    // Checks that renderChapter dispatches to the renderer for each kind.
    void dispatchByKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, rendered);
        QFETCH(QString, marker);

        Bank b;
        // Every kind's rows share tree 100 and mostly id 1, so only the kind argument decides
        // which rows are read; the marker shows which renderer ran.
        b.single(row(1, 100, 1, "R"));
        b.option(Table::Single, 1, 1, "A", "a", 1);
        b.multiple(row(1, 100, 1, "C"));
        b.option(Table::Multiple, 1, 1, "A", "a", 1);
        b.caseRow(row(1, 100, 1, "CASE").group().rowKind(0));
        b.exercise(row(1, 100, 1, "EX").group().rowKind(3));
        b.freeText(row(1, 100, 1, "F").under(0));
        b.sharedOption(row(1, 100, 1, "O").group().letters(2));
        b.reading(row(1, 100, 1, "P").group());
        b.reading(row(2, 100, 1, "H").under(1));

        // The arguments are the tree id, then the kind, the reverse of the individual renderers.
        const ChapterPage page = renderChapter(b.db, 100, kind);
        QCOMPARE(page.rendered, rendered);
        if (rendered)
            QVERIFY2(page.body.contains(marker), qPrintable(page.body));
        else
            QVERIFY(page.body.isEmpty());
    }

    // Each renderer declines a kind it does not handle.
    void renderersIgnoreOtherKinds()
    {
        Bank b;
        singleQuestion(b, "E");
        QVERIFY(!Single_Multi_Problem(b.db, 3, 100).rendered);
        QVERIFY(!CaseAnalyse(b.db, 1, 100).rendered);
        QVERIFY(!Subjective(b.db, 1, 100).rendered);
        QVERIFY(!B_Radio(b.db, 9, 100).rendered);
        QVERIFY(!English_new(b.db, 8, 100).rendered);
    }

    // A tree with no rows still renders, but to nothing.
    void emptyChapterGivesAnEmptyBody()
    {
        Bank b;
        singleQuestion(b, "E");
        // Tree 555 has no rows of any kind.
        const ChapterPage page = Single_Multi_Problem(b.db, 1, 555);
        QVERIFY(page.rendered);
        QVERIFY(page.body.isEmpty());
        QVERIFY(page.questions.isEmpty());
    }

    // The chapter kind is read from the tree node's last field; an unknown node gives no value.
    void chapterKindReadsTheTree()
    {
        Bank b;
        b.node(100, -1, "chapter", 1, 8);
        QCOMPARE(chapterKind(b.db, 100), std::optional<int>(8));
        QCOMPARE(chapterKind(b.db, 101), std::optional<int>());
    }

    // Removing the single-question table makes the query fail. The error must propagate as a
    // DbError instead of becoming an empty page.
    void databaseErrorsReachTheCaller()
    {
        Bank b;
        singleQuestion(b, "E");
        b.db.exec(QStringLiteral("drop table ICOM_RADIO_QUESTION_TABLE"));
        QVERIFY_THROWS_EXCEPTION(store::DbError, Single_Multi_Problem(b.db, 1, 100));
    }

    // Titles, stems, options and explanations are inserted verbatim: tags and entities in stored
    // text are not escaped.
    void contentIsInsertedAsStored()
    {
        Bank b;
        b.subjectType(1, 501, "<i>单选</i>");
        b.single(row(11, 100, 1, "<img src=\"images/a.png\">&amp;'\"").explain("<b>解</b>").config(1));
        b.option(Table::Single, 111, 11, "A", "<sub>2</sub>", 1);
        const QString body = Single_Multi_Problem(b.db, 1, 100).body;
        QVERIFY(body.contains(title("<i>单选</i>")));
        // The stored "&amp;" stays as written, not "&amp;amp;", and the quotes are not escaped.
        QVERIFY(body.contains(u8("1、&nbsp&nbsp<img src=\"images/a.png\">&amp;'\"</p>")));
        QVERIFY(body.contains(u8("A、<sub>2</sub></br></br>")));
        QVERIFY(body.contains(u8("<p>答案解析：<b>解</b></p>")));
    }
};

// The test runs without a GUI application object. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRenderers)
#include "tst_renderers.moc"
