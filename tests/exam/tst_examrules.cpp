/*
 * Tests the exam's rule functions, page builders, answer board layout, countdown clock and
 * calculator engine, all without opening a window. Tests that need a paper call paper(), which
 * opens a fresh keyed database file, writes a paper of the given shape through the fixture, and
 * hands the database to the caller. The checks then query the tables directly. The part-check
 * cases are table driven: each row gives the part bounds, the notices already shown and a move,
 * and partCheck compares the refusal, the notices and the updated flags. Clock tests move the
 * settable base::Clock instead of sleeping.
 */
#include "base/Clock.h"
#include "exam/Board.h"
#include "exam/CalculatorEngine.h"
#include "exam/ExamClock.h"
#include "exam/ExamPages.h"
#include "exam/ExamRules.h"
#include "store/Database.h"
#include "support/ExamPaperFixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <numeric>

using exam::Notice;
using exam::PartBounds;
using store::Database;
using store::Statement;

// These declarations let QTest data columns carry these types through addColumn and QFETCH.
Q_DECLARE_METATYPE(exam::PartBounds)
Q_DECLARE_METATYPE(exam::NoticeFlags)
Q_DECLARE_METATYPE(QList<exam::Notice>)
Q_DECLARE_METATYPE(testsupport::PaperShape)

namespace {

// Raw keys: nothing to derive, so each fixture opens at once.
const QString kKey = QStringLiteral("x'0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef'");

// Parts of 20, 17, 8 and 16 questions: ends 20, 37, 45, 61.
PartBounds bounds(int open1, int open2, int open3, int open4)
{
    // end holds each part's last question number. open holds how many questions of that part are
    // still unanswered, in the same order.
    PartBounds b;
    b.end = {20, 37, 45, 61};
    b.open = {open1, open2, open3, open4};
    return b;
}

// Each flag marks a part notice already shown; partCheck expects a true flag to keep that notice
// from coming again.
exam::NoticeFlags flags(bool p2, bool p3, bool p4)
{
    exam::NoticeFlags f;
    f.part2 = p2;
    f.part3 = p3;
    f.part4 = p4;
    return f;
}

QString text(Database &db, const QString &sql)
{
    Statement st = db.prepare(sql);
    return st.next() ? st.text(0) : QStringLiteral("<none>");
}

} // namespace

class TestExamRules : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Pre-incremented, so each paper() call gets its own file (exam1.db3, exam2.db3, …) in the
    // temporary directory.
    int m_files = 0;

    // The caller owns the returned database. Its file stays in m_dir until the test object, and
    // with it the QTemporaryDir, is destroyed.
    std::unique_ptr<Database> paper(const testsupport::PaperShape &shape)
    {
        auto db = std::make_unique<Database>();
        testsupport::openExamDatabase(*db, m_dir.filePath(QStringLiteral("exam%1.db3").arg(++m_files)), kKey);
        testsupport::writePaper(*db, shape);
        return db;
    }

    // 20 singles, shared-option groups of 3+4+2+5+3 = 17, shared-stem groups of 2+2+1+2+1 = 8, and
    // cases of 3+3+4+3+3 = 16. These give the same part ends, 20, 37, 45 and 61, as bounds().
    static testsupport::PaperShape fullShape() { return {20, {3, 4, 2, 5, 3}, {2, 2, 1, 2, 1}, {3, 3, 4, 3, 3}}; }

private slots:
    void partCheck_data()
    {
        QTest::addColumn<PartBounds>("bounds");
        QTest::addColumn<exam::NoticeFlags>("before");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QList<Notice>>("notices");
        const QList<Notice> none;

        // Each row gives the bounds, the flags before the move, the question left, the question
        // asked for, whether the move is refused, and the notices expected.
        QTest::newRow("inside part 1 with open questions") << bounds(5, 17, 8, 16) << flags(0, 0, 0) << 5 << 6 << false << none;
        QTest::newRow("back inside part 1") << bounds(5, 17, 8, 16) << flags(0, 0, 0) << 6 << 5 << false << none;
        // Crossing from 20 to 21 with one question of part 1 open is refused, and no notice comes
        // with a refusal.
        QTest::newRow("leave part 1 with one open") << bounds(1, 17, 8, 16) << flags(0, 0, 0) << 20 << 21 << true << none;
        QTest::newRow("leave part 1 complete") << bounds(0, 17, 8, 16) << flags(0, 0, 0) << 20 << 21 << false
                                               << QList<Notice>{Notice::Part2};
        QTest::newRow("part 2 notice only once") << bounds(0, 17, 8, 16) << flags(1, 0, 0) << 20 << 21 << false << none;
        // Going back across a part boundary is refused while the later part has open questions (3
        // here), and allowed once it has none.
        QTest::newRow("part 2 back into part 1 while open") << bounds(0, 3, 8, 16) << flags(1, 0, 0) << 21 << 20 << true
                                                            << none;
        QTest::newRow("part 2 back into part 1 once complete") << bounds(0, 0, 8, 16) << flags(1, 0, 0) << 21 << 20
                                                               << false << none;
        // Moving backwards inside part 2 is allowed even with questions open; only crossing a
        // boundary is checked.
        QTest::newRow("inside part 2 backwards") << bounds(0, 3, 8, 16) << flags(1, 0, 0) << 30 << 29 << false << none;
        QTest::newRow("part 2 forward while open") << bounds(0, 1, 8, 16) << flags(1, 0, 0) << 37 << 38 << true << none;
        QTest::newRow("part 2 forward complete") << bounds(0, 0, 8, 16) << flags(1, 0, 0) << 37 << 38 << false
                                                 << QList<Notice>{Notice::Part3};
        QTest::newRow("part 3 back while open") << bounds(0, 0, 2, 16) << flags(1, 1, 0) << 38 << 37 << true << none;
        QTest::newRow("part 3 forward while open") << bounds(0, 0, 2, 16) << flags(1, 1, 0) << 45 << 46 << true << none;
        QTest::newRow("part 3 forward complete") << bounds(0, 0, 0, 16) << flags(1, 1, 0) << 45 << 46 << false
                                                 << QList<Notice>{Notice::Part4};
        QTest::newRow("part 4 notice only once") << bounds(0, 0, 0, 16) << flags(1, 1, 1) << 45 << 46 << false << none;
        QTest::newRow("part 4 backwards while open") << bounds(0, 0, 0, 1) << flags(1, 1, 1) << 46 << 45 << true << none;
        QTest::newRow("part 4 backwards complete") << bounds(0, 0, 0, 0) << flags(1, 1, 1) << 46 << 45 << false << none;
        // Inside part 4 a backward move passes with 5 open, while crossing from 46 to 45 with 1
        // open is refused.
        QTest::newRow("inside part 4 backwards while open") << bounds(0, 0, 0, 5) << flags(1, 1, 1) << 50 << 49 << false
                                                            << none;
        {
            // Part 3 is empty here: its end equals part 2's (37). Moving 37 to 38 therefore enters
            // part 4 directly, and part3 stays false while part4 is set.
            PartBounds noStems = bounds(0, 0, 0, 16);
            noStems.end = {20, 37, 37, 53};
            QTest::newRow("no part 3 notice without stems: part 4's instead")
                << noStems << flags(1, 0, 0) << 37 << 38 << false << QList<Notice>{Notice::Part4};
        }
        // Part 3 is complete but part 2 still has 2 open. The move from 45 to 46 is not refused,
        // yet no Part4 notice is given.
        QTest::newRow("part 4 notice waits for part 2") << bounds(0, 2, 0, 16) << flags(1, 1, 0) << 45 << 46 << false
                                                        << none;
    }

    void partCheck()
    {
        QFETCH(PartBounds, bounds);
        QFETCH(exam::NoticeFlags, before);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, refused);
        QFETCH(QList<Notice>, notices);
        // PartCheck updates the flags it is given, so it works on a copy, and `before` stays for
        // the comparisons below.
        exam::NoticeFlags f = before;
        const exam::PartCheckResult r = exam::PartCheck(bounds, f, from, to);
        QCOMPARE(r.refused, refused);
        // A refused result's text is "No"; any other result has an empty text.
        QCOMPARE(r.text(), refused ? QStringLiteral("No") : QString());
        QCOMPARE(r.notices, notices);
        // The flags gain exactly the notices returned, and a flag already set is never cleared.
        QCOMPARE(f.part2, before.part2 || notices.contains(Notice::Part2));
        QCOMPARE(f.part3, before.part3 || notices.contains(Notice::Part3));
        QCOMPARE(f.part4, before.part4 || notices.contains(Notice::Part4));
    }

    void noticeTexts()
    {
        // The texts are compared verbatim, including the \r that separates their lines.
        QCOMPARE(exam::noticeText(Notice::Part2),
                 QStringLiteral("提示：进入此部分后不能修改上一部分已答题目；本部分在答题过程中不能回退。\r共用备选答案（每个提问有1个得分点）：以下每\r道考题有2-5个提问，每道考题从五个共用备选答\r案中选择一个最佳答案。"));
        QCOMPARE(exam::noticeText(Notice::Part3),
                 QStringLiteral("提示：进入此部分后不能修改上一部分已答题目；本部分在答题过程中不能回退。\r共用题干单选题：（每个提问有1个得分点）：以下每道考题有2~6个提问，每个提问有五个备选答案，请选择一个最佳答案。"));
        QCOMPARE(exam::noticeText(Notice::Part4),
                 QStringLiteral("提示：进入此部分后不能修改上一部分已答题目；本部分在答题过程中不能回退。\r案例分析题：请从11个案例中任选8个案例作答。每个案例至少有3个提问，每个提问有6~12个备选答案，其中正确答案有1个或几个，每选择一个正确答案得1个得分点，每选择一个错误答案扣1个得分点，扣至本提问得分点为0！"));
        QCOMPARE(exam::refusalText(), QStringLiteral("请答完您所答的题型，才允许答下一个题型"));
        QCOMPARE(exam::entryPartsText(),
                 QStringLiteral("第一部分 单选题\r第二部分 共用备选答案\r第三部分 共用题干单选题\r第四部分是案例分析题"));
    }

    // The bounds come from the paper itself, answered questions counted by kind.
    void boundsOfAPaper()
    {
        // 12 singles, shared-option groups of 3 and 4, one stem group of 2, cases of 3 and 2.
        // Answering questions 1, 13 and 20, one in each of the first three parts, gives open
        // counts of 12-1, 7-1, 2-1 and 5.
        auto db = paper({12, {3, 4}, {2}, {3, 2}});
        testsupport::answerQuestion(*db, 1, 1, "B");
        testsupport::answerQuestion(*db, 13, 2, "C");
        testsupport::answerQuestion(*db, 20, 1, "A");
        const PartBounds b = exam::readPartBounds(*db);
        QCOMPARE(b.end, (std::array<int, 4>{12, 19, 21, 26}));
        QCOMPARE(b.open, (std::array<int, 4>{11, 6, 1, 5}));
        // The total and the page count both equal part 4's end, 26.
        QCOMPARE(exam::ProblemTotal(*db), 26);
        QCOMPARE(exam::PageCount(*db), 26);
    }

    void paging_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("current");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("after");
        // offset is the zero-based row for the query's limit clause, and currentNo is the
        // one-based question shown afterwards. From 9: First gives 0 and 1, Goto 8 and 9, Prev 7
        // and 8, Next 9 and 10.
        QTest::newRow("first") << int(exam::Paging::First) << 9 << qint64(0) << 1;
        QTest::newRow("goto") << int(exam::Paging::Goto) << 9 << qint64(8) << 9;
        QTest::newRow("prev") << int(exam::Paging::Prev) << 9 << qint64(7) << 8;
        QTest::newRow("next") << int(exam::Paging::Next) << 9 << qint64(9) << 10;
    }

    void paging()
    {
        QFETCH(int, op);
        QFETCH(int, current);
        QFETCH(qint64, offset);
        QFETCH(int, after);
        const exam::PagingStep s = exam::pagingStep(static_cast<exam::Paging>(op), current);
        QCOMPARE(s.offset, offset);
        QCOMPARE(s.currentNo, after);
        // The query is compared verbatim, double space included. It skips level types 3, 7 and 8,
        // the same rows that the other tests exclude when they look up questions.
        QCOMPARE(exam::pageQuery(s.offset, 1),
                 QStringLiteral("select * from ICOM_Person_Machine where level_type <>3 and level_type <>7  and "
                                "level_type <>8 limit %1,1")
                     .arg(offset));
    }

    void saveAnswer_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("ifTrue");
        QTest::addColumn<QString>("stored");
        // Columns: question number, verdict, raw answer, expected IF_TRUE, and expected
        // USER_ANSWER. The verdicts "right", "error" and "none" store 1, 2 and 0, and the answer
        // is trimmed and upper-cased.
        QTest::newRow("right, lower case") << 3 << "right" << "b" << 1 << "B";
        QTest::newRow("wrong") << 3 << "error" << "C" << 2 << "C";
        // No box ticked and the list back on its first entry ("答案") are no answer: the question is open.
        QTest::newRow("all boxes unticked") << 25 << "error" << "" << 0 << "";
        // "daan" in any case counts as no answer: IF_TRUE 0 and an empty answer, even though the
        // verdict was "error".
        QTest::newRow("drop-down left at its first entry") << 21 << "error" << "daan" << 0 << "";
        QTest::newRow("drop-down entry in upper case") << 21 << "error" << "DAAN" << 0 << "";
        QTest::newRow("surrounding blanks") << 21 << "right" << " c " << 1 << "C";
        // With the verdict "none", IF_TRUE stays 0 but the letter is still stored, so the answered
        // count stays 1.
        QTest::newRow("no verdict yet") << 3 << "none" << "a" << 0 << "A";
    }

    void saveAnswer()
    {
        QFETCH(int, number);
        QFETCH(QString, verdict);
        QFETCH(QString, answer);
        QFETCH(int, ifTrue);
        QFETCH(QString, stored);
        // Questions 1-20 are singles, 21-23 share an option list, 24 has a shared stem and 25-27
        // are cases. That is why 21 is the drop-down row and 25 the checkbox row. Question 1 is
        // answered first, so the count starts at 1.
        auto db = paper({20, {3}, {1}, {3}});
        testsupport::answerQuestion(*db, 1, 1, "B");
        const exam::SavedAnswer saved = exam::SaveAnswer(*db, number, verdict, answer);
        QVERIFY(saved.saved);
        QCOMPARE(saved.ifTrue, ifTrue);
        // answered counts the rows whose IF_TRUE is nonzero: the saved question adds one only when
        // its ifTrue is nonzero.
        QCOMPARE(saved.answered, ifTrue ? 2 : 1);
        // Group rows (types 3, 7 and 8) share LSID numbers with questions, so the filter is needed
        // to read the question's own row.
        const QString where = QStringLiteral(" from ICOM_Person_Machine where LEVEL_TYPE not in (3,7,8) and LSID = %1")
                                  .arg(number);
        QCOMPARE(text(*db, "select IF_TRUE" + where), QString::number(ifTrue));
        QCOMPARE(text(*db, "select USER_ANSWER" + where), stored);
        // The group that shares the number is left alone.
        QCOMPARE(text(*db, "select count(*) from ICOM_Person_Machine where LEVEL_TYPE in (3,7,8) and IF_TRUE <> 0"),
                 QStringLiteral("0"));
    }

    void saveAnswerForANumberNotOnThePaper()
    {
        // Five singles only, so number 6 is off the paper. Nothing is saved, the answered count is
        // 0, and no row changes.
        auto db = paper({5, {}, {}, {}});
        const exam::SavedAnswer saved = exam::SaveAnswer(*db, 6, "right", "B");
        QVERIFY(!saved.saved);
        QCOMPARE(saved.answered, 0);
        QCOMPARE(text(*db, "select count(*) from ICOM_Person_Machine where IF_TRUE <> 0"), QStringLiteral("0"));
    }

    // ---------------------------------------------------------------- pages

    void singleAnswerPage()
    {
        // Two singles; question 2 already holds "C", which the page must show as checked.
        auto db = paper({2, {}, {}, {}});
        testsupport::answerQuestion(*db, 2, 2, "C");
        const exam::ExamPage before = exam::examQuestionPage(*db, 2, false);
        QVERIFY(before.found);
        QCOMPARE(before.number, 2);
        QCOMPARE(before.kind, 1);
        auto input = [](char letter, bool checked) {
            // Option ids are the question's level id (1002 for question 2 in this fixture) times
            // ten plus the option index, so C gives 10022.
            const qint64 qid = 1002 * 10 + (letter - 'A');
            return QStringLiteral("<input  style=\"cursor:hand;\" onclick=\"selectAnswer(this);window.location.href('"
                                  "http://scbt_2')\" name=\"answer_2\"  id=\"answer_select_%1\" type=\"radio\" "
                                  "value=\"%2\"%3 />%2、opt 1002%2</br></br>")
                .arg(qid)
                .arg(QChar(letter))
                .arg(checked ? QStringLiteral(" checked=\"true\"") : QString());
        };
        const QString head = QStringLiteral(
            "<div class=\"wk\"  style=\"font-size:16px\"><span id=problem_2><p>第2题&nbsp&nbspsingle 2</p>"
            "<div  style=\"DISPLAY: none\" value=\"none\" id=\"result_2\"></div>"
            "<div  style=\"DISPLAY: none\" value=\"none\" id=\"useranswer_2\"></div></span>");
        const QString options = input('A', false) + input('B', false) + input('C', true) + input('D', false) +
                                input('E', false);
        // Before hand-in the answer block is hidden with DISPLAY: none and carries the
        // explanation. With the second argument true it is shown and the explanation is left out.
        QCOMPARE(before.body, head + options +
                                  "<DIV style=\"DISPLAY: none;background-color:#eff9ff\" id=answer_result_2 class=Answer "
                                  "value=\"B\">正确答案：B&nbsp&nbspexplain 1002</DIV></TD></TR><HR></div>");
        const exam::ExamPage after = exam::examQuestionPage(*db, 2, true);
        QCOMPARE(after.body, head + options +
                                 "<DIV style=\"background-color:#eff9ff\" id=answer_result_2 class=Answer "
                                 "value=\"B\">正确答案：B</DIV></TD></TR><HR></div>");
    }

    void casePage()
    {
        // Question 1 is a single, 2 is a shared-stem question, and 3-4 are the two sub-questions
        // of one case.
        auto db = paper({1, {}, {1}, {2}});
        // The answer is given in lower case, yet A and C are found ticked and B unticked on the
        // page.
        testsupport::answerQuestion(*db, 4, 2, "ac");
        // Question 4 is the second sub-question of case 31.
        const exam::ExamPage page = exam::examQuestionPage(*db, 4, false);
        QCOMPARE(page.kind, 97);
        const QString body = page.body;
        QVERIFY2(body.startsWith("<div class=\"wk\"  style=\"font-size:16px\"><p>第31题&nbsp;&nbsp;&nbsp;&nbsp;group "
                                 "70000</p><span id=problem_4><p>2、&nbsp&nbspsub 70002</p>"),
                 qPrintable(body));
        QVERIFY(body.contains("onclick=\"selectCheckboxAnswer(this);window.location.href('http://scbt_4')\" "
                              "name=\"answer_4\"  id=\"answer_select_700020\" type=\"checkbox\" value=\"A\" "
                              "checked=\"true\" />A、opt 70002A"));
        QVERIFY(body.contains("id=\"answer_select_700021\" type=\"checkbox\" value=\"B\" />"));
        QVERIFY(body.contains("value=\"C\" checked=\"true\" />"));
        QVERIFY(body.endsWith("class=Answer value=\"AC\">正确答案：AC&nbsp&nbspexplain 70002</DIV></TD></TR><HR></div>"));

        // Shared stem: radio buttons, the stem numbered by its group's LSID.
        const exam::ExamPage stem = exam::examQuestionPage(*db, 2, true);
        QCOMPARE(stem.kind, 93);
        QVERIFY(stem.body.startsWith("<div class=\"wk\"  style=\"font-size:16px\"><p>第26题&nbsp;&nbsp;&nbsp;&nbsp;"));
        QVERIFY(stem.body.contains("onclick=\"selectAnswer(this);window.location.href('http://scbt_2')\""));
        QVERIFY(stem.body.contains("type=\"radio\""));
        QVERIFY(stem.body.endsWith("<DIV style=\"background-color:#eff9ff\" id=answer_result_2 class=Answer "
                                   "value=\"A\">正确答案：A</DIV></TD></TR><HR></div>"));
    }

    void sharedOptionPage()
    {
        // Question 1 is a single; 2-4 are one shared-option list, so question 3 is its second
        // entry (the "2、" in the head).
        auto db = paper({1, {3}, {}, {}});
        testsupport::answerQuestion(*db, 3, 1, "B");
        const QString expectedHead = QStringLiteral(
            "<div class=\"wk\"  style=\"font-size:16px\" <p><div style=\"font-size:18px\">list 80000</p></div>"
            "<div id = point_2></div><select name=\"cars\" onchange=\"B_radio_select(this);window.location.href('"
            "http://scbt_3')\" id=\"problem_3\"> <option value=\"daan\" selected>答案 <option value=\"A\">A <option "
            "value=\"B\">B <option value=\"C\">C <option value=\"D\">D <option value=\"E\">E </select>"
            "<span>2、&nbsp&nbspsub 80002</span><div  style=\"DISPLAY: none\" value=\"error\" id=\"result_3\"></div>"
            "<div  style=\"DISPLAY: none\" value=\"none\" id=\"useranswer_3\"></div>");
        const exam::ExamPage before = exam::examQuestionPage(*db, 3, false);
        QCOMPARE(before.kind, 98);
        // Unlike a single answer page, this answer block has no <HR> and no explanation. After
        // hand-in its style becomes empty rather than dropping only the display rule.
        QCOMPARE(before.body, expectedHead + "<DIV style=\"DISPLAY: none;\" id=answer_result_3 class=Answer "
                                             "value=\"C\">正确答案：C</DIV></TD></TR></div>");
        const exam::ExamPage after = exam::examQuestionPage(*db, 3, true);
        QCOMPARE(after.body, expectedHead + "<DIV style=\"\" id=answer_result_3 class=Answer value=\"C\">正确答案："
                                            "C</DIV></TD></TR></div>");
    }

    // Hand-edited papers: a question whose group is gone, one without options,
    // a number past the end.
    void damagedPaper()
    {
        // Deleting the type-3 rows removes question 2's group row, and deleting level 1001's
        // options leaves question 1 with none. The paper has two questions, so 3 and 0 lie outside
        // it.
        auto db = paper({1, {}, {1}, {}});
        db->exec("delete from ICOM_Person_Machine where LEVEL_TYPE = 3");
        db->exec("delete from ICOM_Person_Machine_Answer where LEVEL_ID = 1001");
        const exam::ExamPage orphan = exam::examQuestionPage(*db, 2, false);
        QVERIFY(orphan.found);
        // With its group row gone, the page starts directly with the question's span and has no
        // group header.
        QVERIFY(orphan.body.startsWith("<div class=\"wk\"  style=\"font-size:16px\"><span id=problem_2>"));
        const exam::ExamPage bare = exam::examQuestionPage(*db, 1, false);
        QVERIFY(bare.found);
        QVERIFY(!bare.body.contains("<input"));
        // With no options, the page has no inputs and an empty correct answer, but it is still
        // found.
        QVERIFY(bare.body.contains("value=\"\">正确答案：&nbsp&nbsp"));
        QVERIFY(!exam::examQuestionPage(*db, 3, false).found);
        QVERIFY(!exam::examQuestionPage(*db, 0, false).found);
    }

    // ---------------------------------------------------------------- board

    void boardOfAFullPaper()
    {
        // The 61 cells are numbered 1 to 61 in order, and each part's cells follow on from the
        // previous part's.
        auto db = paper(fullShape());
        const exam::BoardLayout board = exam::BuildCard(*db);
        QCOMPARE(board.titles.size(), 4);
        QCOMPARE(board.titles[0].text, QStringLiteral("单选题"));
        QCOMPARE(board.titles[0].geometry, QRect(20, 62, 100, 30));
        QCOMPARE(board.cells.size(), 20 + 17 + 8 + 16);
        for (int i = 0; i < board.cells.size(); ++i)
            QCOMPARE(board.cells[i].number, i + 1);
        // Part 1: y 80, 20 cells, gap 14, row pitch 34.
        QCOMPARE(board.cells[0].geometry, QRect(14, 94, 30, 28));
        // Six cells a row: cells[6] starts row 2 at y 94+34. cells[19] is row 3, column 1, hence x
        // 14+34 and y 94+3*34.
        QCOMPARE(board.cells[6].geometry, QRect(14, 128, 30, 28));
        QCOMPARE(board.cells[19].geometry.topLeft(), QPoint(14 + 34, 94 + 3 * 34));
        // Part 2: y 280, 17 cells, gap 14, pitch 31; serino as caption.
        QCOMPARE(board.titles[1].geometry.top(), 262);
        QCOMPARE(board.cells[20].geometry, QRect(14, 294, 30, 28));
        // Grouped parts show group captions instead of plain numbers. Here they start at 21.1,
        // 26.1 and 31.1, and boardOfAShortBank shows the 21 holding even after only 12 singles.
        QCOMPARE(board.cells[20].caption, QStringLiteral("21.1"));
        QCOMPARE(board.cells[26].geometry.top(), 294 + 31);
        // Part 3: y 400 + 40, 8 cells, gap 24, pitch 32.
        QCOMPARE(board.titles[2].geometry.top(), 440 - 18);
        QCOMPARE(board.cells[37].geometry, QRect(14, 464, 30, 28));
        QCOMPARE(board.cells[37].caption, QStringLiteral("26.1"));
        QCOMPARE(board.cells[43].geometry.top(), 464 + 32);
        // Part 4: y 440 + 40 + 60, title 58 above, 16 cells, gap 14.
        QCOMPARE(board.titles[3].geometry.top(), 540 - 58);
        QCOMPARE(board.cells[45].geometry, QRect(14, 554, 30, 28));
        QCOMPARE(board.cells[45].caption, QStringLiteral("31.1"));
    }

    // However many questions a part has, its title stays above its first
    // row of cells (a part of many draws its rows from above the title's line).
    void titlesStayAboveTheirCells_data()
    {
        QTest::addColumn<testsupport::PaperShape>("shape");
        QTest::newRow("full paper") << fullShape();
        // These counts reach the gap values of 0, -12 and -38 from gapsAndSteps, where cells are
        // drawn tighter than their width.
        QTest::newRow("35 shared options, gap 0") << testsupport::PaperShape{20, {35}, {}, {}};
        QTest::newRow("45 shared options, gap -12") << testsupport::PaperShape{20, {45}, {}, {}};
        QTest::newRow("75 case questions, gap -38") << testsupport::PaperShape{5, {}, {}, {75}};
    }
    void titlesStayAboveTheirCells()
    {
        QFETCH(testsupport::PaperShape, shape);
        auto db = paper(shape);
        const exam::BoardLayout board = exam::BuildCard(*db);
        const auto sum = [](const QList<int> &l) { return std::accumulate(l.begin(), l.end(), 0); };
        // Cells are in number order, so `first` walks the index where each part's cells begin.
        const int counts[] = {shape.singles, sum(shape.sharedOption), sum(shape.sharedStem), sum(shape.cases)};
        QCOMPARE(board.titles.size(), 4);
        int first = 0;
        for (int part = 0; part < 4; ++part) {
            for (int i = first; i < first + counts[part]; ++i)
                QVERIFY2(board.titles[part].geometry.bottom() < board.cells[i].geometry.top(),
                         qPrintable(QStringLiteral("part %1, cell %2").arg(part).arg(i + 1)));
            first += counts[part];
        }
    }

    void boardOfAShortBank()
    {
        // 12 singles are followed by 2 shared-option questions: 14 cells numbered 1-14 without a
        // gap, though the 13th is captioned 21.1.
        auto db = paper({12, {2}, {}, {}});
        const exam::BoardLayout board = exam::BuildCard(*db);
        QCOMPARE(board.cells.size(), 14);
        QCOMPARE(board.cells[11].caption, QStringLiteral("12"));
        QCOMPARE(board.cells[12].number, 13);
        QCOMPARE(board.cells[12].caption, QStringLiteral("21.1"));

        // A default shape writes no questions: the four titles are still laid out, but there are
        // no cells.
        auto empty = paper({});
        const exam::BoardLayout none = exam::BuildCard(*empty);
        QCOMPARE(none.titles.size(), 4);
        QVERIFY(none.cells.isEmpty());
    }

    void gapsAndSteps_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("step");
        // Rows straddle every tenth count, so a boundary off by one fails. The gap is 24 up to 10,
        // 14 up to 20, 8 up to 30, 0 up to 40, -12 up to 50, -21 up to 60, -33 up to 70 and -38 up
        // to 80; past 80 the gap returns to 24 and the step to 0.
        const int rows[][3] = {{0, 24, 40},   {9, 24, 40},   {10, 24, 120},  {11, 14, 120}, {19, 14, 120},
                               {20, 14, 200}, {21, 8, 200},  {30, 8, 220},   {31, 0, 220},  {40, 0, 240},
                               {41, -12, 240}, {50, -12, 800}, {51, -21, 800}, {60, -21, 900}, {61, -33, 900},
                               {70, -33, 900}, {71, -38, 900}, {80, -38, 0},  {81, 24, 0}};
        for (const auto &r : rows)
            QTest::addRow("%d", r[0]) << r[0] << r[1] << r[2];
    }

    void gapsAndSteps()
    {
        QFETCH(int, count);
        QFETCH(int, gap);
        QFETCH(int, step);
        QCOMPARE(exam::cellGap(count), gap);
        QCOMPARE(exam::partStep(count), step);
    }

    // ---------------------------------------------------------------- clock

    void clockCountsWholeMinutes()
    {
        // ExamClock reads base::Clock, so advance() moves exam time exactly, without waiting.
        base::Clock::set(QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
        exam::ExamClock clock(exam::kExamMinutes);
        clock.start();
        QCOMPARE(clock.minutesLeft(), 120);
        base::Clock::advance(59999);
        // Minutes are rounded up: after 59 999 ms the clock still shows 120, and it drops to 119
        // only at a full minute.
        QCOMPARE(clock.minutesLeft(), 120);
        base::Clock::advance(1);
        QCOMPARE(clock.minutesLeft(), 119);
        base::Clock::advance(118 * 60000);
        // After 119 minutes 1 remains and the clock has not expired; the 120th minute expires it,
        // and later time holds at 0 instead of going negative.
        QCOMPARE(clock.minutesLeft(), 1);
        QVERIFY(!clock.expired());
        base::Clock::advance(60000);
        QVERIFY(clock.expired());
        base::Clock::advance(3600000);
        QCOMPARE(clock.minutesLeft(), 0);

        // The clock is stopped after 5 minutes: it keeps 115, and the following 200 minutes
        // neither count nor expire it.
        exam::ExamClock stopped(exam::kExamMinutes);
        stopped.start();
        base::Clock::advance(5 * 60000);
        stopped.stop();
        base::Clock::advance(200 * 60000);
        QCOMPARE(stopped.minutesLeft(), 115);
        QVERIFY(!stopped.expired());
        // Reset so that later tests read the real time again.
        base::Clock::reset();
    }

    // ---------------------------------------------------------------- calculator

    void calculator_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("display");
        // Keys are split on single spaces, so a multi-character face such as "CE" is one key.
        auto keys = [](const char *s) { return QString::fromUtf8(s).split(' '); };
        QTest::newRow("sum") << keys("1 2 + 3 0 =") << "42";
        // Operators apply left to right without precedence: (2+3)×4 = 20, not 14.
        QTest::newRow("chain left to right") << keys("2 + 3 × 4 =") << "20";
        QTest::newRow("division") << keys("1 ÷ 4 =") << "0.25";
        QTest::newRow("division by zero") << keys("5 ÷ 0 =") << "除数不能为零";
        QTest::newRow("error cleared by a digit") << keys("5 ÷ 0 = 7") << "7";
        // After +, a percent takes that share of the running total: 5% of 200 is 10, giving 210.
        // Without an operator, 5 % is just 0.05.
        QTest::newRow("percent of the sum") << keys("2 0 0 + 5 % =") << "210";
        QTest::newRow("percent alone") << keys("5 %") << "0.05";
        QTest::newRow("root") << keys("1 4 4 √") << "12";
        QTest::newRow("root of a negative") << keys("4 ± √") << "无效输入";
        QTest::newRow("sign") << keys("3 ± - 2 =") << "-5";
        // CE clears only the entry 8, so 7+2 = 9. C clears the pending sum too, leaving 2.
        QTest::newRow("CE keeps the sum") << keys("7 + 8 CE 2 =") << "9";
        QTest::newRow("C clears all") << keys("7 + 8 C 2 =") << "2";
        QTest::newRow("backspace") << keys("1 2 3 ←") << "12";
        // The second point is ignored, giving 1.5, and a leading point reads as 0.5: 1.5 + 0.5 =
        // 2.
        QTest::newRow("decimal point once") << keys("1 . . 5 + . 5 =") << "2";
        // Seventeen digits are typed and the seventeenth is dropped.
        QTest::newRow("sixteen digits kept") << keys("1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7") << "1234567890123456";
        QTest::newRow("float noise hidden") << keys("0 . 1 + 0 . 2 =") << "0.3";
        // The product is shown whole, all sixteen digits, not in exponent form.
        QTest::newRow("large product whole") << keys("9 9 9 9 9 9 9 9 × 9 9 9 9 9 9 9 9 =") << "9999999800000001";
        QTest::newRow("a third") << keys("1 ÷ 3 =") << "0.3333333333333333";
        // A second operator replaces the first, so 6 × 2 = 12.
        QTest::newRow("repeated operators") << keys("6 + × 2 =") << "12";
    }

    void calculator()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, display);
        exam::CalculatorEngine calc;
        for (const QString &k : keys)
            QVERIFY2(calc.press(k), qPrintable(k));
        QCOMPARE(calc.display(), display);
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(TestExamRules)
#include "tst_examrules.moc"
