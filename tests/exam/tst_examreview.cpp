// After hand-in: the results window's grid with its total row and the latest
// totals, and the answer review it opens: what it reads from the paper, its
// filters, its page, and the window driven by mouse and keyboard.

#include "base/Clock.h"
#include "collections/CollectionStore.h"
#include "exam/ExamHistory.h"
#include "exam/ExamReview.h"
#include "exam/ExamWidgets.h"
#include "exam/ResultsWindow.h"
#include "exam/ReviewWindow.h"
#include "exam/Scoring.h"
#include "pages/PageView.h"
#include "store/Database.h"
#include "store/Migrations.h"
#include "support/ExamPaperFixture.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "ui/MessageBox.h"

#include <QAccessible>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using exam::ReviewFilter;
using store::Database;

namespace {

// Tests what the program shows after a paper is handed in. One group covers the review model: it
// reads every question with its state, answers and flag, applies the four filters, and turns the
// items into page HTML. Another covers the results window: it builds a grid from the part scores,
// adds a total row and a history line, lays them out and exposes them to a screen reader. The rest
// drive the review window, which the results window opens, by mouse and keyboard. Each test builds
// its own answered fixture paper through paper(), scores it through scorePaper with kCollect, and
// then opens windows on that database.
const QString kKey = QStringLiteral("x'0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef'");

// Wraps CollectQuestion in the CollectWriter shape that scorePaper expects, so every scoring call
// in these tests writes collections the way the program does.
const exam::CollectWriter kCollect = [](Database &db, int kind, qint64 levelId, qint64 levelType, qint64 treeId) {
    collections::CollectQuestion(db, kind, levelId, levelType, treeId);
};

// The fixture paper (4 singles, shared options 5–7, stems 8–9, cases 10–11)
// answered every way a candidate can leave a question.
void answerThePaper(Database &db)
{
    // Each call passes the question number, a type code (1 for a right answer, 2 for a wrong one,
    // per the trailing notes) and the answer text, which lets readReview classify the question
    // later.
    testsupport::answerQuestion(db, 1, 1, "B");    // right
    testsupport::answerQuestion(db, 2, 2, "A");    // wrong
    // 3 and 4: never touched
    testsupport::answerQuestion(db, 5, 2, "DAAN"); // the list put back on 答案
    testsupport::answerQuestion(db, 6, 1, "C");    // right
    testsupport::answerQuestion(db, 7, 2, "A");    // wrong
    testsupport::answerQuestion(db, 8, 1, "A");    // right
    testsupport::answerQuestion(db, 9, 2, "B");    // wrong
    testsupport::answerQuestion(db, 10, 2, "A");   // half of A and C
    testsupport::answerQuestion(db, 11, 2, "");    // every box ticked and taken away again
}

// The flag set used by most tests: one wrong question, one unanswered and one right, so the
// flagged filter crosses the other states.
const QSet<int> kFlagged{2, 3, 8};

// Reduces review items to their question numbers in list order, so a filter result compares as a
// plain list.
QList<int> numbersOf(const QList<exam::ReviewItem> &items)
{
    QList<int> out;
    for (const exam::ReviewItem &i : items)
        out << i.number;
    return out;
}

// The question blocks of the review page, in page order.
QString blocksOnPage(pages::PageView &view)
{
    // Runs script in the loaded page that joins the ids of every question block in document order,
    // so a test can compare what the page really shows with the expected filter.
    return testsupport::evaluate(view, QStringLiteral("Array.prototype.map.call(document.querySelectorAll('.zr-q'),"
                                                      "function(e){return e.id;}).join(',')"))
        .toString();
}

QString currentOnPage(pages::PageView &view)
{
    // Returns the id of the block marked current, or the literal "none", so a QTRY_COMPARE can
    // keep polling until the page catches up with the window.
    return testsupport::evaluate(
               view, QStringLiteral("(function(){var e=document.querySelector('.zr-current');return e?e.id:'none';})()"))
        .toString();
}

// Builds the comma-joined id string that blocksOnPage would return for these numbers, with ids
// from reviewElementId, so the expected and actual ids come from one source.
QString blocks(const QList<int> &numbers)
{
    QStringList ids;
    for (const int n : numbers)
        ids << exam::reviewElementId(n);
    return ids.join(',');
}

// With ZT_EXAM_SHOTS=<folder> set, the window is also saved there as a
// picture, for looking at it.
void shot(QWidget *window, const QString &name)
{
    // Without the variable set, the function returns at once and the tests never wait or write
    // files.
    const QString folder = qEnvironmentVariable("ZT_EXAM_SHOTS");
    if (folder.isEmpty())
        return;
    // Gives the window and its page half a second to paint before grab(), so the picture does not
    // come out blank.
    QTest::qWait(500);
    QDir().mkpath(folder);
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A key as the candidate presses it: to whatever has the focus in the window.
void press(QWidget *window, Qt::Key key)
{
    // Sends the key to the focused widget only when that widget belongs to this window. Otherwise
    // the window itself gets it, as a real key press would reach it.
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target && target->window() == window ? target : window, key);
}

} // namespace

// Each test slot opens a fresh paper database and drives the review functions or windows on it.
// The fixture members below are shared by every slot for the whole run.
class TestExamReview : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts paper() calls so each test gets its own numbered database file in the temporary
    // folder and no state carries over between tests.
    int m_files = 0;
    // Created once in initTestCase and kept for the whole run.
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;

    // Opens a new database file with kKey and writes a paper of 4 singles, 3 shared-option
    // questions, 2 shared-stem questions and 2 cases, numbered 1 to 11. It then answers them
    // through answerThePaper. The paper is not scored yet, so tests that need a results grid call
    // scorePaper themselves.
    std::unique_ptr<Database> paper()
    {
        auto db = std::make_unique<Database>();
        testsupport::openExamDatabase(*db, m_dir.filePath(QStringLiteral("review%1.db3").arg(++m_files)), kKey);
        testsupport::writePaper(*db, {4, {3}, {2}, {2}});
        answerThePaper(*db);
        return db;
    }

    // The fixture paper has no flag table, so this creates it when missing. It inserts one row per
    // flagged number, reusing a single prepared statement. reset() must come between runs so the
    // statement can be bound and stepped again.
    static void writeFlags(Database &db, const QSet<int> &flags)
    {
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_EXAM_FLAG (LSID INTEGER PRIMARY KEY)"));
        store::Statement st = db.prepare(QStringLiteral("insert into ZT_EXAM_FLAG (LSID) values (?1)"));
        for (const int n : flags) {
            st.bind(1, n).run();
            st.reset();
        }
    }

    // The results window as the exam window opens it after hand-in: modal.
    static std::unique_ptr<exam::TFrm_Knowledge> showResults(Database &db)
    {
        // Returns null when the window is never exposed, so the caller's QVERIFY(results) fails
        // cleanly instead of the test going on with a window that never painted.
        auto results = std::make_unique<exam::TFrm_Knowledge>(db, nullptr);
        results->show();
        if (!QTest::qWaitForWindowExposed(results.get()))
            return nullptr;
        return results;
    }

    // Clicks 答题回顾 and waits for the review's page.
    static QPointer<exam::ReviewWindow> openReview(exam::TFrm_Knowledge &results)
    {
        // Waits up to five seconds for the results window to create its review window and show it.
        // Then it activates the review so keys sent through press reach it. It returns null if the
        // window does not become active or its page view does not finish loading. The QPointer
        // goes null once the review window is deleted, which the Escape checks rely on.
        QTest::mouseClick(results.btnReview, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return results.review() && results.review()->isVisible(); }, 5000))
            return nullptr;
        QPointer<exam::ReviewWindow> review = results.review();
        review->activateWindow();
        if (!QTest::qWaitForWindowActive(review) || !pages::waitForLoad(*review->view))
            return nullptr;
        return review;
    }

private Q_SLOTS:
    // The temporary folder must be valid, or every paper() call would fail to create its database
    // file.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
    }

    // Clears queued message-box answers and any pinned clock before each test, so one test's setup
    // cannot leak into the next.
    void init()
    {
        ui::MessageBoxSeam::reset();
        base::Clock::reset();
    }

    void cleanup() { base::Clock::reset(); }

    // ------------------------------------------------------------ the review's content

    void readsEveryQuestion()
    {
        // Expected rows read as number|type|state|given|right|flag|group text|part title. Question
        // 5's "DAAN" counts as unanswered. Question 10's "A" against the key "AC" counts as wrong,
        // not partly right. Question 11's empty answer counts as unanswered even though its boxes
        // were once ticked.
        auto db = paper();
        const QList<exam::ReviewItem> items = exam::readReview(*db, kFlagged);
        QStringList got;
        for (const exam::ReviewItem &i : items)
            got << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                       .arg(i.number)
                       .arg(i.kind)
                       .arg(exam::stateText(i.state), i.userAnswer, i.rightAnswer,
                            i.flagged ? QStringLiteral("flag") : QString(), i.groupText, i.partTitle);
        QCOMPARE(got, (QStringList{"1|1|答对|B|B|||单选题",
                                   "2|1|答错|A|B|flag||单选题",
                                   "3|1|未答||B|flag||单选题",
                                   "4|1|未答||B|||单选题",
                                   "5|98|未答||B||list 80000|共用备选答案",
                                   "6|98|答对|C|C||list 80000|共用备选答案",
                                   "7|98|答错|A|D||list 80000|共用备选答案",
                                   "8|93|答对|A|A|flag|group 30000|共用题干单选题",
                                   "9|93|答错|B|A||group 30000|共用题干单选题",
                                   "10|97|答错|A|AC||group 70000|案例分析题",
                                   "11|97|未答||AC||group 70000|案例分析题"}));
        // Texts and options as the bank holds them.
        QCOMPARE(items[0].stem, QStringLiteral("single 1"));
        // Item 0 is question 1; its explanation, caption and options come straight from the bank
        // rows the fixture wrote.
        QCOMPARE(items[0].explain, QStringLiteral("explain 1001"));
        QCOMPARE(items[0].caption, QStringLiteral("1"));
        QCOMPARE(items[4].caption, QStringLiteral("21.1"));
        QCOMPARE(items[0].options.size(), 5);
        QCOMPARE(items[0].options[1].letter, QStringLiteral("B"));
        QCOMPARE(items[0].options[1].text, QStringLiteral("opt 1001B"));
        QVERIFY(items[0].options[1].right);
        QVERIFY(!items[0].options[0].right);
        // Shared-option questions (item 4 is question 5) carry no options of their own, while a
        // case question (item 9 is question 10) carries all five.
        QVERIFY(items[4].options.isEmpty());
        QCOMPARE(items[9].options.size(), 5);
    }

    // Rows for isNoAnswer: empty and whitespace-only text count as no answer, and so does the
    // put-back marker in either letter case. Any real letters count as an answer.
    void noAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("none");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blank") << "  " << true;
        QTest::newRow("the list put back") << "DAAN" << true;
        QTest::newRow("as the page writes it") << "daan" << true;
        QTest::newRow("a letter") << "A" << false;
        QTest::newRow("letters") << "ACE" << false;
    }

    void noAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(bool, none);
        QCOMPARE(exam::isNoAnswer(answer), none);
    }

    // Expected numbers per filter. Wrong includes the half-right case 10. Unanswered includes 5
    // (the marker) and 11 (empty). Flagged lists only numbers on the paper, in paper order.
    void filters_data()
    {
        QTest::addColumn<ReviewFilter>("filter");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("全部") << ReviewFilter::All << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        QTest::newRow("答错") << ReviewFilter::Wrong << QList<int>{2, 7, 9, 10};
        QTest::newRow("未答") << ReviewFilter::Unanswered << QList<int>{3, 4, 5, 11};
        QTest::newRow("已标记") << ReviewFilter::Flagged << QList<int>{2, 3, 8};
    }

    void filters()
    {
        QFETCH(ReviewFilter, filter);
        QFETCH(QList<int>, numbers);
        // Question 99 is added to the flags to show that readReview drops flag numbers with no
        // matching question instead of inventing an item.
        auto db = paper();
        // A flag on a number the paper does not have lists nothing.
        const QList<exam::ReviewItem> items = exam::readReview(*db, kFlagged + QSet<int>{99});
        QCOMPARE(numbersOf(exam::filterReview(items, filter)), numbers);
    }

    void flagsComeFromTheirTable()
    {
        // Before writeFlags runs, the flag table does not exist, and readFlaggedNumbers must give
        // an empty set rather than fail.
        auto db = paper();
        QVERIFY(exam::readFlaggedNumbers(*db).isEmpty());
        writeFlags(*db, kFlagged);
        QCOMPARE(exam::readFlaggedNumbers(*db), kFlagged);
    }

    // The bank's texts are HTML and stay so; what the candidate typed or the
    // configuration names is text.
    void pageKeepsTheBanksHtmlAndEscapesTheRest()
    {
        // Puts markup into three kinds of field: the bank's stem and explanation (kept as HTML),
        // the candidate's answer (escaped), and the part title from the configuration (escaped).
        // Question 4's explanation is set to the text 'null'.
        auto db = paper();
        const QString stem = QStringLiteral("<b>粗体</b> &amp; <img src=\"images/q1.png\">");
        const QString explain = QStringLiteral("<p>因为<i>B</i>对</p>");
        store::Statement edit = db->prepare(QStringLiteral(
            "update ICOM_Person_Machine set LEVEL_VALUE = ?1, EXPLAIN_VALUE = ?2 where LSID = 1 and LEVEL_TYPE = 1"));
        edit.bindAll(stem, explain).run();
        db->exec("update ICOM_Person_Machine set USER_ANSWER = '<script>alert(1)</script>' where LSID = 2 and LEVEL_TYPE = 1");
        db->exec("update ICOM_Person_Machine set EXPLAIN_VALUE = 'null' where LSID = 4 and LEVEL_TYPE = 1");
        db->exec("update problem_type_config set SUBJECT_TYPE_TITLE = '单选<题>&' where Real_Type_id = 1");

        const QList<exam::ReviewItem> items = exam::readReview(*db, kFlagged);
        const QString body = exam::reviewBody(items, QStringLiteral("none"));
        QVERIFY(body.contains(stem));
        QVERIFY(body.contains(explain));
        QVERIFY(body.contains(QStringLiteral("list 80000")));
        QVERIFY(body.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));
        QVERIFY(!body.contains(QStringLiteral("<script>")));
        QVERIFY(body.contains(QStringLiteral("单选&lt;题&gt;&amp;")));
        QVERIFY(!body.contains(QStringLiteral("单选<题>")));

        // One block per question; its verdict, answers and explanation.
        const QString one = exam::reviewBody({items[3]}, QString());
        QCOMPARE(one.count(QStringLiteral("class=\"zr-q ")), 1);
        QVERIFY(one.contains(QStringLiteral("id=\"review_4\"")));
        QVERIFY(one.contains(QStringLiteral("<span class=\"zr-state\">未答</span>")));
        QVERIFY(one.contains(QStringLiteral("你的答案：<b class=\"zr-given\">未答</b>")));
        QVERIFY(one.contains(QStringLiteral("正确答案：<b class=\"zr-answer\">B</b>")));
        QVERIFY(one.contains(QStringLiteral("<b>解析：</b>无</div>")));
        // Item 9 is question 10, answered A against key AC. Option A gets both the key and chosen
        // classes, C only the key class, and B neither. The flag span appears only if the item is
        // flagged.
        const QString wrong = exam::reviewBody({items[9]}, QString());
        QVERIFY(wrong.contains(QStringLiteral("<div class=\"zr-opt zr-key zr-chosen\">A、opt 70001A</div>")));
        QVERIFY(wrong.contains(QStringLiteral("<div class=\"zr-opt zr-key\">C、opt 70001C</div>")));
        QVERIFY(wrong.contains(QStringLiteral("<div class=\"zr-opt\">B、opt 70001B</div>")));
        QVERIFY(wrong.contains(QStringLiteral("<span class=\"zr-flag\">")) == items[9].flagged);
        QVERIFY(exam::reviewBody({items[1]}, QString()).contains(QStringLiteral("<span class=\"zr-flag\">已标记</span>")));

        // With no items, the second argument becomes the empty-page message, and it is escaped
        // like any other non-bank text.
        QVERIFY(exam::reviewBody({}, QStringLiteral("没有<答错>的题目。"))
                    .contains(QStringLiteral("<div class=\"zr-empty\">没有&lt;答错&gt;的题目。</div>")));
    }

    // ------------------------------------------------------------ the results window

    void resultsShowWholeNamesTheTotalAndTheHistory()
    {
        // Replaces the four part titles, matched by CONFIG_ID 1 to 4, with long names, so the
        // width checks below test that whole names fit.
        auto db = paper();
        // The demo bank's long part names.
        const QStringList names{"A1型题（单句型最佳选择题）", "B1型题（标准配伍题）", "A3/A4型题（病例组型最佳选择题）",
                                "案例分析题（不定项选择题）"};
        store::Statement rename =
            db->prepare(QStringLiteral("update problem_type_config set SUBJECT_TYPE_TITLE = ?1 where CONFIG_ID = ?2"));
        for (int i = 0; i < names.size(); ++i) {
            rename.bindAll(names[i], i + 1).run();
            rename.reset();
        }
        // Two earlier hand-ins, then this one.
        base::Clock::set(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
        // The first hand-in clears every answer, and the second answers only the four singles
        // right. The third restores the fixture answers, so the grid must show the last scoring
        // while the history holds all three.
        db->exec("update ICOM_Person_Machine set IF_TRUE = 0, USER_ANSWER = NULL");
        exam::scorePaper(*db, kCollect, 100);
        for (int n = 1; n <= 4; ++n)
            testsupport::answerQuestion(*db, n, 1, "B");
        exam::scorePaper(*db, kCollect, 90);
        db->exec("update ICOM_Person_Machine set IF_TRUE = 0, USER_ANSWER = NULL");
        answerThePaper(*db);
        exam::scorePaper(*db, kCollect, 80);

        // The grid has one row per part (four) plus the total row.
        auto results = showResults(*db);
        QVERIFY(results);
        QTableWidget *grid = results->grid;
        QCOMPARE(grid->rowCount(), 5);
        const QStringList headings{"题型名称", "试题数目", "答对数目", "总分", "得分", "正确率"};
        QCOMPARE(grid->columnCount(), headings.size());
        for (int c = 0; c < grid->columnCount(); ++c)
            QCOMPARE(grid->horizontalHeaderItem(c)->text(), headings[c]);
        // Worked total: question total 4 + 20.01 + 20 + 40 = 84.01. Score 1 + 6.67 + 10 + 0 =
        // 17.67. Correct rate 3 of 11 right, which is 27.27, shown as 27%.
        QStringList total;
        for (int c = 0; c < grid->columnCount(); ++c)
            total << grid->item(4, c)->text();
        // Singles 1 of 4 at 1, shared options 1 of 3 at 6.67, stems 1 of 2 at 10, cases none of 2 at 20.
        QCOMPARE(total, (QStringList{"合计", "11", "3", "84.01", "17.67", "27%"}));
        // A screen reader hears a named table of exactly the columns shown.
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
        // The accessible table must have a name, and its column descriptions must match the
        // visible headings one for one.
        QVERIFY(table && table->tableInterface());
        QVERIFY(!table->text(QAccessible::Name).isEmpty());
        QStringList heard;
        for (int c = 0; c < table->tableInterface()->columnCount(); ++c)
            heard << table->tableInterface()->columnDescription(c);
        QCOMPARE(heard, headings);
        // The score table holds the four part rows; the total row exists only in the grid.
        QCOMPARE(testsupport::scalarText(*db, "select count(*) from TBL_KNOWLEDGE_SCORE"), QStringLiteral("4"));

        // Every part name whole, every row and column in sight.
        for (int r = 0; r < grid->rowCount(); ++r) {
            // Each part name's rendered width must be below the first column's width, so no name
            // is cut off.
            const QTableWidgetItem *name = grid->item(r, 0);
            QVERIFY2(QFontMetrics(name->font()).horizontalAdvance(name->text()) < grid->columnWidth(0),
                     qPrintable(name->text()));
        }
        QCOMPARE(grid->item(2, 0)->text(), names[2]);
        // Both corner cells of the last column, in the first row and the total row, must lie
        // inside the viewport, so no scrolling is needed to see the grid.
        const QRect lastRow = grid->visualItemRect(grid->item(4, 5));
        QVERIFY(grid->viewport()->rect().contains(lastRow));
        QVERIFY(grid->viewport()->rect().contains(grid->visualItemRect(grid->item(0, 5))));
        for (int c = 1; c < grid->columnCount(); ++c)
            QVERIFY(grid->columnWidth(c) >= grid->horizontalHeader()->sectionSizeHint(c));
        for (int c = 0; c < grid->columnCount(); ++c)
            for (int r = 0; r < grid->rowCount(); ++r)
                QVERIFY(QFontMetrics(grid->item(r, c)->font()).horizontalAdvance(grid->item(r, c)->text()) <
                        grid->columnWidth(c));

        // The latest totals under the grid, whole and inside the window.
        QCOMPARE(results->lblHistory->text(), QStringLiteral("本次成绩：17.67　最近成绩：4 · 0"));
        // The history line must be shown at its full size hint. It must sit inside the window,
        // below the grid and above the buttons.
        QVERIFY(results->lblHistory->isVisible());
        QVERIFY(results->lblHistory->width() >= results->lblHistory->sizeHint().width());
        const QRect history(results->lblHistory->mapTo(results.get(), QPoint(0, 0)), results->lblHistory->size());
        QVERIFY(results->rect().contains(history));
        QVERIFY(history.bottom() < results->SpeedButton1->mapTo(results.get(), QPoint(0, 0)).y());
        QVERIFY(grid->geometry().bottom() <= history.top());

        // Both buttons side by side inside the window, the close image at its right edge.
        const QRect speed(results->SpeedButton1->mapTo(results.get(), QPoint(0, 0)), results->SpeedButton1->size());
        const QRect review(results->btnReview->mapTo(results.get(), QPoint(0, 0)), results->btnReview->size());
        QVERIFY(!speed.intersects(review));
        QVERIFY(results->rect().contains(speed) && results->rect().contains(review));
        QVERIFY(results->imgClose->mapTo(results.get(), QPoint(0, 0)).x() + results->imgClose->width() >=
                results->width() - 8);
        shot(results.get(), QStringLiteral("results-with-history"));
    }

    // A bank of more parts: the window grows until every row is in sight;
    // without a history it shows no history line.
    void resultsGrowWithTheParts()
    {
        // This paper is never scored, so the score table holds only these nine inserted parts,
        // each 10 questions with 5 right, worth 10 with a score of 5.
        auto db = paper();
        store::Statement insert = db->prepare(QStringLiteral(
            "insert into TBL_KNOWLEDGE_SCORE (SUBJECT_TYPE_ID, SUBJECT_TYPE_TITLE, PROBLEM_TOTAL, RIGHT_TOTAL, SCORE_TOTAL, "
            "SCORE, ACCURACY) values (?1, ?2, 10, 5, 10, 5, 50)"));
        for (int i = 1; i <= 9; ++i) {
            insert.bindAll(i, QStringLiteral("第%1部分").arg(i)).run();
            insert.reset();
        }
        auto results = showResults(*db);
        QVERIFY(results);
        QTableWidget *grid = results->grid;
        // Nine parts plus the total row. The total counts 9 × 10 = 90 questions, and 45 right of
        // 90 gives 50%.
        QCOMPARE(grid->rowCount(), 10);
        QCOMPARE(grid->item(9, 1)->text(), QStringLiteral("90"));
        QCOMPARE(grid->item(9, 5)->text(), QStringLiteral("50%"));
        for (int r = 0; r < grid->rowCount(); ++r)
            QVERIFY2(grid->viewport()->rect().contains(grid->visualItemRect(grid->item(r, 5))), qPrintable(QString::number(r)));
        // Without a scoring call there is no history, so the history line is hidden. The grown
        // grid must still end above the buttons.
        QVERIFY(!results->lblHistory->isVisible());
        QVERIFY(grid->geometry().bottom() < results->SpeedButton1->mapTo(results.get(), QPoint(0, 0)).y());
    }

    // ------------------------------------------------------------ the review window

    void reviewFromTheResultsWindow()
    {
        // Flags are written before scoring so the review reads the three flagged questions.
        // Scoring creates the part rows the results window needs.
        auto db = paper();
        writeFlags(*db, kFlagged);
        exam::scorePaper(*db, kCollect, 30);
        auto results = showResults(*db);
        QVERIFY(results);
        QVERIFY(results->isModal());
        QPointer<exam::ReviewWindow> review = openReview(*results);
        QVERIFY(review);
        pages::PageView &view = *review->view;

        // The whole paper, the first question current.
        QTRY_COMPARE(blocksOnPage(view), blocks({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        // The position label shows the current question's place in the filtered list and the
        // list's length. On the first question, the previous button is disabled.
        QTRY_COMPARE(currentOnPage(view), QStringLiteral("review_1"));
        QCOMPARE(review->lblPosition->text(), QStringLiteral("1 / 11"));
        QVERIFY(!review->btnPrev->isEnabled());
        QVERIFY(review->btnAll->isChecked());
        // Counts from the fixture: right 1, 6, 8; wrong 2, 7, 9, 10; unanswered 3, 4, 5, 11;
        // flagged 2, 3, 8.
        QCOMPARE(review->lblCounts->text(), QStringLiteral("共 11 题：答对 3 · 答错 4 · 未答 4 · 已标记 3"));
        const QString page = view.browserPage()->pageText();
        QVERIFY(page.contains(QStringLiteral("<span class=\"zr-no\">第21.1题</span>")));
        QVERIFY(page.contains(QStringLiteral("<div class=\"zr-group\">group 70000</div>")));
        shot(review, QStringLiteral("review-all"));

        // Paging by keyboard.
        const struct {
            Qt::Key key;
            int current;
        } steps[] = {{Qt::Key_PageDown, 2}, {Qt::Key_Right, 3}, {Qt::Key_PageUp, 2}, {Qt::Key_Left, 1},
                     {Qt::Key_Left, 1},     {Qt::Key_End, 11},  {Qt::Key_Right, 11}, {Qt::Key_Home, 1}};
        for (const auto &s : steps) {
            press(review, s.key);
            QCOMPARE(review->currentNumber(), s.current);
            QTRY_COMPARE(currentOnPage(view), exam::reviewElementId(s.current));
        }
        QCOMPARE(review->lblPosition->text(), QStringLiteral("1 / 11"));
        // The next button moves like PageDown. From 2, seven PageDowns reach 9.
        QTest::mouseClick(review->btnNext, Qt::LeftButton);
        QCOMPARE(review->currentNumber(), 2);
        for (int i = 0; i < 7; ++i)
            press(review, Qt::Key_PageDown);
        QCOMPARE(review->currentNumber(), 9);

        // 答错 by mouse: the current question stays when the filter keeps it.
        QTest::mouseClick(review->btnWrong, Qt::LeftButton);
        QVERIFY(review->btnWrong->isChecked());
        QVERIFY(!review->btnAll->isChecked());
        QTRY_COMPARE(blocksOnPage(view), blocks({2, 7, 9, 10}));
        QCOMPARE(review->currentNumber(), 9);
        QTRY_COMPARE(currentOnPage(view), QStringLiteral("review_9"));
        QCOMPARE(review->lblPosition->text(), QStringLiteral("3 / 4"));
        // Question 10 is the last wrong question, so after this press the next button is disabled.
        press(review, Qt::Key_PageDown);
        QTRY_COMPARE(currentOnPage(view), QStringLiteral("review_10"));
        QVERIFY(!review->btnNext->isEnabled());
        shot(review, QStringLiteral("review-wrong"));

        // 未答 by its key; question 7 is not in it, so the first one is current.
        press(review, Qt::Key_3);
        QVERIFY(review->btnUnanswered->isChecked());
        QTRY_COMPARE(blocksOnPage(view), blocks({3, 4, 5, 11}));
        QTRY_COMPARE(currentOnPage(view), QStringLiteral("review_3"));

        // 已标记 through the tab order and Space.
        review->btnAll->setFocus();
        for (int i = 0; i < 3; ++i)
            press(review, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), review->btnFlagged);
        press(review, Qt::Key_Space);
        QVERIFY(review->btnFlagged->isChecked());
        QTRY_COMPARE(blocksOnPage(view), blocks({2, 3, 8}));

        press(review, Qt::Key_1);
        QTRY_COMPARE(blocksOnPage(view), blocks({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

        // Escape closes the review; the results stay, and open it again.
        press(review, Qt::Key_Escape);
        QTRY_VERIFY(!review);
        QVERIFY(results->isVisible());
        QVERIFY(openReview(*results));
    }

    // ------------------------------------------------------------ an earlier hand-in

    // The grid's cells, row by row, joined by "|".
    static QStringList gridLines(QTableWidget *grid)
    {
        // Rows come back as one string each, with cells joined by "|", so two grids compare as
        // plain lists.
        return testsupport::tableLines(grid);
    }

    // After a second paper has been drawn and handed in, the first hand-in's
    // score table and review show the first paper as it was handed in, with
    // the same filters.
    void anEarlierHandInOpensAsItWasHandedIn()
    {
        // The clock is pinned before the first hand-in, so its time appears fixed in the history
        // line and the review title. Its grid is saved before the paper is replaced.
        auto db = paper();
        writeFlags(*db, kFlagged);
        base::Clock::set(QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
        exam::scorePaper(*db, kCollect, 30);
        QStringList firstGrid;
        {
            auto results = showResults(*db);
            QVERIFY(results);
            firstGrid = gridLines(results->grid);
        }
        QCOMPARE(firstGrid.size(), 5);

        // A second, smaller paper overwrites the working tables. Its stems are prefixed and the
        // flags are removed, so anything read from the working tables instead of the saved hand-in
        // would show up below.
        testsupport::writePaper(*db, {2, {}, {}, {1}});
        db->exec("update ICOM_Person_Machine set LEVEL_VALUE = '第二卷 ' || LEVEL_VALUE");
        testsupport::answerQuestion(*db, 1, 1, "B");
        db->exec("delete from ZT_EXAM_FLAG");
        base::Clock::set(QDateTime(QDate(2024, 3, 2), QTime(10, 0)));
        exam::scorePaper(*db, kCollect, 45);

        // This constructor opens hand-in 1 rather than the latest scoring. Its grid must match the
        // one saved before the second paper. Its history line shows the saved time, the 30 passed
        // to scorePaper as 30 minutes used, and the 17.67 score out of 84.01.
        auto results = std::make_unique<exam::TFrm_Knowledge>(*db, 1, nullptr);
        results->show();
        QVERIFY(QTest::qWaitForWindowExposed(results.get()));
        QCOMPARE(results->handInId(), qint64(1));
        QCOMPARE(gridLines(results->grid), firstGrid);
        QCOMPARE(results->lblHistory->text(), QStringLiteral("2024-03-01 09:30 交卷　用时 30 分钟　成绩：17.67（满分 84.01）"));
        QCOMPARE(results->SpeedButton1->text(), QStringLiteral("关闭"));
        shot(results.get(), QStringLiteral("results-earlier-hand-in"));

        // The review of the earlier hand-in rebuilds the first paper: its stems, its shared-option
        // list, question 10's chosen key option, and its three flags, even though the flag table
        // is now empty.
        QPointer<exam::ReviewWindow> review = openReview(*results);
        QVERIFY(review);
        QCOMPARE(review->windowTitle(), QStringLiteral("答题回顾 · 2024-03-01 09:30"));
        pages::PageView &view = *review->view;
        QTRY_COMPARE(blocksOnPage(view), blocks({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        QCOMPARE(review->lblCounts->text(), QStringLiteral("共 11 题：答对 3 · 答错 4 · 未答 4 · 已标记 3"));
        const QString page = view.browserPage()->pageText();
        QVERIFY(page.contains(QStringLiteral("<div class=\"zr-stem\">single 2</div>")));
        QVERIFY(page.contains(QStringLiteral("<div class=\"zr-group\">list 80000</div>")));
        QVERIFY(page.contains(QStringLiteral("<div class=\"zr-opt zr-key zr-chosen\">A、opt 70001A</div>")));
        QVERIFY(!page.contains(QStringLiteral("第二卷")));
        press(review, Qt::Key_2);
        QTRY_COMPARE(blocksOnPage(view), blocks({2, 7, 9, 10}));
        press(review, Qt::Key_4);
        QTRY_COMPARE(blocksOnPage(view), blocks({2, 3, 8}));
        press(review, Qt::Key_Escape);
        QTRY_VERIFY(!review);

        // The paper just handed in is still what the working tables show.
        auto latest = showResults(*db);
        QVERIFY(latest);
        QCOMPARE(latest->grid->rowCount(), 2);
        QPointer<exam::ReviewWindow> latestReview = openReview(*latest);
        QVERIFY(latestReview);
        QTRY_COMPARE(blocksOnPage(*latestReview->view), blocks({1, 2, 3}));
        latest.reset();

        // Its left button closes it; there is no board to colour.
        QTest::mouseClick(results->SpeedButton1, Qt::LeftButton);
        QTRY_VERIFY(!results->isVisible());
    }

    // A hand-in kept before papers were: its score table opens, and 答题回顾
    // says plainly that its paper was not kept.
    void aHandInWithoutItsPaperSaysSo()
    {
        auto db = paper();
        // upgradeSchema creates the history tables. The rows written below stand for a hand-in
        // with no saved paper. The part scores are stored in hundredths: 1000 shows as 10 and 5400
        // as 54.
        store::upgradeSchema(*db);
        db->exec("insert into ZT_EXAM_HISTORY values (7, '2023-12-30T08:00:00', 100, 6000, 10000)");
        db->exec("insert into ZT_EXAM_HISTORY_PART values (7, 0, 1, '单选题', 10, 6, 1000, 600)");
        db->exec("insert into ZT_EXAM_HISTORY_PART values (7, 1, 8, '共用备选答案', 10, 5, 9000, 5400)");
        exam::TFrm_Knowledge *results = exam::showHandIn(*db, 7, nullptr);
        QPointer<exam::TFrm_Knowledge> alive(results);
        QVERIFY(QTest::qWaitForWindowExposed(results));
        // Total 6 + 5 = 11 right of 20 questions gives 55%. The scores add up to 10 + 90 = 100 and
        // 6 + 54 = 60.
        QCOMPARE(gridLines(results->grid), (QStringList{"单选题|10|6|10|6|60%", "共用备选答案|10|5|90|54|50%",
                                                       "合计|20|11|100|60|55%"}));
        // The same hand-in asked for again: the window already open.
        QCOMPARE(exam::showHandIn(*db, 7, nullptr), results);

        // An OK answer is queued so the message box returns at once instead of blocking the test.
        // The review click must show exactly one message and create no review window.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(results->btnReview, Qt::LeftButton);
        QTRY_COMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("这次考试的试卷没有保存，只能查看成绩，无法答题回顾。"));
        QVERIFY(!results->review());

        // Closed, it is gone.
        QTest::mouseClick(results->imgClose, Qt::LeftButton);
        QTRY_VERIFY(!alive);
    }

    // Without the flag table the review still opens; 已标记 says there is nothing.
    void reviewWithoutFlags()
    {
        // No writeFlags call, so the flag table never exists. Opening the review must still work,
        // and the Flagged filter must be empty.
        auto db = paper();
        exam::scorePaper(*db, kCollect, 30);
        auto results = showResults(*db);
        QVERIFY(results);
        QPointer<exam::ReviewWindow> review = openReview(*results);
        QVERIFY(review);
        QTRY_COMPARE(blocksOnPage(*review->view), blocks({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        press(review, Qt::Key_4);
        // An empty filter shows no blocks, only the empty message. The current number is 0, the
        // label reads 0 / 0, both paging buttons are disabled, and PageDown does nothing.
        QTRY_COMPARE(blocksOnPage(*review->view), QString());
        QTRY_VERIFY(review->view->browserPage()->pageText().contains(QStringLiteral("没有已标记的题目。")));
        QCOMPARE(review->currentNumber(), 0);
        QCOMPARE(review->lblPosition->text(), QStringLiteral("0 / 0"));
        QVERIFY(!review->btnNext->isEnabled());
        QVERIFY(!review->btnPrev->isEnabled());
        press(review, Qt::Key_PageDown);
        QCOMPARE(review->currentNumber(), 0);
    }
};

// The moc include after this line supplies the meta-object code for the Q_OBJECT test class, which
// is defined in a .cpp file rather than a header.
ZT_PAGES_TEST_MAIN(TestExamReview)
#include "tst_examreview.moc"
