#include "app/MainWindow.h"
#include "app/QuestionWiring.h"
#include "app/SetDateDialog.h"
#include "base/Clock.h"
#include "collections/CollectionArea.h"
#include "collections/CollectionStore.h"
#include "exam/ExamWindow.h"
#include "exam/Scoring.h"
#include "store/Codes.h"
#include "pages/PageView.h"
#include "pages/PracticeWindow.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "store/ExamDate.h"
#include "study/Review.h"
#include "study/PlanCard.h"
#include "study/ReviewWindow.h"
#include "study/StatsPage.h"
#include "support/BankBuilder.h"
#include "support/ExamPaperFixture.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "tools/qbank/Commands.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"
#include "ui/PlainMessage.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include <numeric>

using namespace app;
using testsupport::Question;
using testsupport::scalar;
using testsupport::scalarText;

namespace {

const QString kKey = QStringLiteral("test-key");
constexpr int kWait = 20000;

// 100 题库 → 110 药理学 → chapter 111 (single answers): 1001 (right B),
// 1002 (right C), 1003 (right A); options <id>0.. are A, B, C, D.
void fillFixture(store::Database &db)
{
    testsupport::BankBuilder bank(db);
    bank.pharmacologyTree(false);
    const char *const right[] = {"B", "C", "A"};
    for (int i = 0; i < 3; ++i) {
        bank.pharmacologySingle(1001 + i, 111, i + 1, i + 1, QString::fromLatin1(right[i]));
    }
}

// The interval `qbank review replay` gives after the reviews `lines`.
int replayInterval(const QString &lines)
{
    QString input = lines;
    QTextStream in(&input);
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    const int code = qbank::runReviewWithInput({QStringLiteral("replay")}, in, o, e);
    o.flush();
    if (code != 0)
        return -1;
    const QStringList last = out.trimmed().split(QLatin1Char('\n')).last().split(QLatin1Char('\t'));
    return last.value(4).toInt();
}

struct Fixture : testsupport::OpenProgramFolder {
    Fixture() : OpenProgramFolder(kKey, fillFixture) {}
    explicit Fixture(const std::function<void(store::Database &)> &fill) : OpenProgramFolder(kKey, fill) {}
};

// The fixture and chapter 113 of multiple answers: 2001 (right A and C),
// options 20010.. A, B, C, D.
void fillWithMultiple(store::Database &db)
{
    fillFixture(db);
    testsupport::BankBuilder bank(db);
    bank.node(113, 110, QStringLiteral("第三章 多选"), 3, store::NodeKind::Multiple);
    bank.multiple(Question(2001, 113, 1, QStringLiteral("多选题干")).explain(QStringLiteral("多选解析")).config(1).subject(1),
                  testsupport::letteredOptions(2001, 4), QStringLiteral("AC"));
}

// What `qbank review due --on day` lists: one line per due question.
QStringList qbankDue(Fixture &f, const QDate &day)
{
    QString none;
    QTextStream in(&none);
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    const int code = qbank::runReviewWithInput({QStringLiteral("due"), f.folder.databasePath(), QStringLiteral("--on"),
                                                day.toString(Qt::ISODate), QStringLiteral("--key"), kKey},
                                               in, o, e);
    o.flush();
    if (code != 0)
        return {QStringLiteral("failed: ") + err};
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Saves `day` in the exam date dialog as the candidate does: the picker, then 确定.
bool saveExamDateInDialog(Fixture &f, QLabel *countdown, const QDate &day)
{
    TFrm_SetDate dialog(f.dm.get(), countdown, nullptr);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    dialog.Dk_SetDate->setDate(day);
    // The first date saved asks for the minutes a day; 取消 keeps the default.
    const testsupport::AnswerEachShown minutes("app::TFrm_DailyMinutes", [](QWidget *w) {
        QTest::mouseClick(static_cast<TFrm_DailyMinutes *>(w)->btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    return !dialog.isVisible();
}

// The text of the page element `id`, empty when there is none.
QString elementText(pages::PageView &view, const QString &id)
{
    return testsupport::evaluate(view, QStringLiteral("(function(){var e=document.getElementById('%1');"
                                                      "return e?e.textContent:'';})()")
                                           .arg(id))
        .toString();
}

// Question `levelId` of chapter 111 answered A (wrong) on a page, now.
void answerWrongly(store::Database &db, const pages::QuestionActions &actions, qint64 levelId)
{
    pages::PageAnswer wrong;
    wrong.levelId = levelId;
    wrong.chapter = {111, 1};
    wrong.letters = QStringLiteral("A");
    actions.recordAnswer(db, wrong, nullptr);
}

// Question `levelId` of chapter 111 answered D (wrong for each of them) on a page, now.
void answerD(store::Database &db, const pages::QuestionActions &actions, qint64 levelId)
{
    pages::PageAnswer wrong;
    wrong.levelId = levelId;
    wrong.chapter = {111, 1};
    wrong.letters = QStringLiteral("D");
    actions.recordAnswer(db, wrong, nullptr);
}

qint64 currentId(const study::ReviewWindow &review)
{
    const std::optional<study::DueItem> item = review.current();
    return item ? item->levelId : -1;
}

void clickHome(TFrm_Main &main)
{
    QTest::mouseClick(main.Img_HomePage, Qt::LeftButton, {}, main.Img_HomePage->rect().center());
}

} // namespace

class TestReviewFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ui::MessageBoxSeam::reset();
        ui::MessageBoxSeam::setFadeDuration(0);
        ui::PlainMessageSeam::record(true);
    }
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("pages::TFrm_Problem") || w->inherits("study::ReviewWindow"))
                w->close();
        ui::PlainMessageSeam::reset();
        base::Clock::reset();
    }

    // A wrong answer clicked in a practice window files the question in the
    // wrong-answer book and schedules it; the home page counts it; the next
    // day its 到期复习 link opens the review window on it, a right answer
    // there moves it to the day the scheduler alone gives.
    void wrongClickInPracticeIsReviewedTheNextDay()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        Fixture f;
        store::Database &db = f.dm->db();
        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop();
        QCOMPARE(main.Btn_DueReview->text(), QStringLiteral("到期复习 0 题 ›"));
        QCOMPARE(main.PlanCard1->Lbl_Plan->text(), QStringLiteral("复习 0 题 · 新题 3 题 · 约 3 分钟"));

        // 考试题库 → the chapter list → double-click the chapter.
        main.Img_KaoSTKClick();
        QTRY_COMPARE(main.CRDBGrid1->rowCount(), 1);
        const QRect cell = main.CRDBGrid1->visualItemRect(main.CRDBGrid1->item(0, 1));
        QTest::mouseClick(main.CRDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(main.CRDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QPointer<pages::TFrm_Problem> practice = testsupport::waitForWindow<pages::TFrm_Problem>("pages::TFrm_Problem");
        QVERIFY(practice);
        QVERIFY(pages::waitForLoad(*practice->wb1, kWait));

        // Question 1 answered A (right is B) by a real click.
        QVERIFY(testsupport::clickInPage(*practice->wb1, QStringLiteral("answer_select_10010"), [&] {
            return practice->box(1)->state() == pages::AnswerBox::State::Wrong;
        }));
        QTRY_COMPARE_WITH_TIMEOUT(scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG")), 1, kWait);
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, LEVEL_TYPE, STUDY_DAY, ANSWER, IS_RIGHT, "
                                                          "SOURCE, SECONDS is not null from ZT_REVIEW_LOG")),
                 QStringList{QStringLiteral("1001|1|2026-03-10|A|0|practice|1")});
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, LEVEL_TYPE, TREE_ID from tbl_collect "
                                                          "where FUNCTION_TYPE=3")),
                 QStringList{QStringLiteral("1001|1|111")});
        // Changing the answer after seeing it is not a second answer.
        QVERIFY(testsupport::clickInPage(*practice->wb1, QStringLiteral("answer_select_10011"), [&] {
            return practice->box(1)->state() == pages::AnswerBox::State::Right;
        }));
        QTest::qWait(300);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG")), 1);
        practice->close();

        // Home: nothing due today; the answered question left the day's plan.
        clickHome(main);
        QCOMPARE(main.Btn_DueReview->text(), QStringLiteral("到期复习 0 题 ›"));
        QCOMPARE(main.PlanCard1->Lbl_Plan->text(), QStringLiteral("复习 0 题 · 新题 2 题 · 约 2 分钟"));
        QCOMPARE(main.PlanCard1->Lbl_Forecast->text(), QStringLiteral("设置考试日期后可预测考试得分"));

        // The next morning it is due.
        base::Clock::set(QDateTime(QDate(2026, 3, 11), QTime(9, 0)));
        clickHome(main);
        QCOMPARE(main.Btn_DueReview->text(), QStringLiteral("到期复习 1 题 ›"));
        QTest::mouseClick(main.Btn_DueReview, Qt::LeftButton);
        QPointer<study::ReviewWindow> review = testsupport::waitForWindow<study::ReviewWindow>("study::ReviewWindow");
        QVERIFY(review);
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QCOMPARE(review->Lbl_Remaining->text(), QStringLiteral("今日剩余 1 题"));
        // The keyboard starts in the question, not on the title's 最小化.
        QApplication::setActiveWindow(review);
        QTRY_VERIFY(review->wb1 == review->focusWidget() || review->wb1->isAncestorOf(review->focusWidget()));
        QVERIFY(review->wb1->browserPage()->pageText().contains(QStringLiteral("题干1")));
        QVERIFY(!review->wb1->browserPage()->pageText().contains(QStringLiteral("题干2")));
        // The link opens the same window again rather than a second one.
        QTest::mouseClick(main.Btn_DueReview, Qt::LeftButton);
        QCOMPARE(testsupport::visibleWindowsOf("study::ReviewWindow").size(), 1);

        QVERIFY(testsupport::clickInPage(*review->wb1, QStringLiteral("answer_select_10011"), [&] {
            return review->Lbl_Remaining->text() == QStringLiteral("今日剩余 0 题");
        }));
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG")), 2);
        QCOMPARE(scalarText(db, QStringLiteral("select ANSWER || '|' || IS_RIGHT || '|' || SOURCE || '|' || STUDY_DAY "
                                               "from ZT_REVIEW_LOG order by ID desc limit 1")),
                 QStringLiteral("B|1|review|2026-03-11"));
        // Marked at once: the answer and explanation show.
        QTRY_COMPARE_WITH_TIMEOUT(
            testsupport::evaluate(*review->wb1,
                                  QStringLiteral("document.getElementById('answer_result_1001').style.display"))
                .toString(),
            QString(), kWait);
        QCOMPARE(testsupport::attributeOf(*review->wb1, QStringLiteral("display_answer_1001")), QStringLiteral("隐藏答案"));
        QCOMPARE(review->Lbl_Verdict->text(), QStringLiteral("回答正确"));

        const int interval = replayInterval(QStringLiteral("q 0 1\nq 1 3\n"));
        QVERIFY(interval > 1);
        QCOMPARE(scalarText(db, QStringLiteral("select DUE_DAY from ZT_REVIEW_CARD where LEVEL_ID=1001")),
                 QDate(2026, 3, 11).addDays(interval).toString(Qt::ISODate));
        QTRY_COMPARE(main.Btn_DueReview->text(), QStringLiteral("到期复习 0 题 ›"));

        // 下一题 has nothing left: the day is done.
        QTest::mouseClick(review->Btn_Next, Qt::LeftButton);
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QVERIFY(review->wb1->browserPage()->pageText().contains(QStringLiteral("今日复习已完成")));
        QVERIFY(!review->Btn_Next->isEnabled());
        review->close();
    }

    // The wrong-answer book says when each question is next due, and an
    // answer clicked on its page is logged and reviews the question: the
    // page tells the verdict and the question's next review day moves.
    void wrongAnswerBookShowsReviewDaysAndKeepsItsAnswers()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        Fixture f;
        store::Database &db = f.dm->db();
        const pages::QuestionActions actions = questionActions(nullptr);
        answerWrongly(db, actions, 1001);
        collections::CollectQuestion(db, store::CollectKind::WrongBook, 1002, 1, 111);

        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop();
        Q_EMIT main.Img_ErrorProblem->clicked();
        QTreeWidgetItem *chapter = testsupport::findTreeItem(main.dxDBTreeView3, collections::kTreeIdRole, 111);
        QVERIFY(chapter);
        main.dxDBTreeView3->setCurrentItem(chapter);
        Q_EMIT main.dxDBTreeView3->itemClicked(chapter, 0);
        QVERIFY(pages::waitForLoad(*main.wb2, kWait));
        const auto line = [&](qint64 id) {
            return testsupport::evaluate(*main.wb2, QStringLiteral("(function(){var e=document.getElementById("
                                                                   "'zt_line_%1');return e?e.textContent:'';})()")
                                                        .arg(id))
                .toString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(line(1001), QStringLiteral("下次复习：2026-03-11"), kWait);
        QCOMPARE(line(1002), QStringLiteral("今日待复习"));
        // The page text itself is as the collection page builds it.
        QVERIFY(!main.wb2->browserPage()->pageText().contains(QStringLiteral("zt_line_")));

        QVERIFY(testsupport::clickInPage(*main.wb2, QStringLiteral("answer_select_10022"), [&] {
            return scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG")) == 2;
        }));
        QCOMPARE(scalarText(db, QStringLiteral("select LEVEL_ID || '|' || ANSWER || '|' || IS_RIGHT || '|' || SOURCE "
                                               "from ZT_REVIEW_LOG order by ID desc limit 1")),
                 QStringLiteral("1002|C|1|collection"));
        const QString due1002 = scalarText(db, QStringLiteral("select DUE_DAY from ZT_REVIEW_CARD where LEVEL_ID=1002"));
        QVERIFY(QDate::fromString(due1002, Qt::ISODate) > QDate(2026, 3, 10));
        QTRY_COMPARE_WITH_TIMEOUT(elementText(*main.wb2, QStringLiteral("zt_verdict_1002")), QStringLiteral("回答正确"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(line(1002), QStringLiteral("下次复习：") + due1002, kWait);

        // A wrong answer, a day later: told so, and due the next day.
        base::Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
        QVERIFY(testsupport::clickInPage(*main.wb2, QStringLiteral("answer_select_10010"), [&] {
            return scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG")) == 3;
        }));
        QTRY_COMPARE_WITH_TIMEOUT(elementText(*main.wb2, QStringLiteral("zt_verdict_1001")), QStringLiteral("回答错误"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(line(1001), QStringLiteral("下次复习：2026-03-12"), kWait);
        // One line each, however often they change.
        QCOMPARE(testsupport::evaluate(*main.wb2, QStringLiteral("document.querySelectorAll('[id=zt_line_1002]').length"))
                     .toInt(),
                 1);
    }

    // Most overdue first; a question the bank no longer has is passed over
    // and keeps its schedule; one left without an answer comes back after
    // the others.
    void reviewOrderPassingOverAndComingBack()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
        Fixture f;
        store::Database &db = f.dm->db();
        const pages::QuestionActions actions = questionActions(nullptr);
        // 1001 answered wrong on the 5th: overdue on the 20th. 1003, 1002 and
        // a question the bank lacks are in the book, never answered since.
        answerWrongly(db, actions, 1001);
        testsupport::BankBuilder(db).collect(1003, 1, 111, 3).collect(1002, 1, 111, 3).collect(9999, 1, 111, 3);

        base::Clock::set(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        testsupport::LogLines log({QStringLiteral("zhitu.study")});
        QPointer<study::ReviewWindow> review = new study::ReviewWindow(db, actions);
        review->show();
        QVERIFY(QTest::qWaitForWindowExposed(review.data()));
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QCOMPARE(review->Lbl_Remaining->text(), QStringLiteral("今日剩余 3 题"));
        QVERIFY(log.contains(QStringLiteral("9999")));
        QCOMPARE(currentId(*review), 1001);

        // Passed without an answer.
        QTest::mouseClick(review->Btn_Next, Qt::LeftButton);
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QCOMPARE(currentId(*review), 1002);
        QCOMPARE(review->Lbl_Remaining->text(), QStringLiteral("今日剩余 3 题"));
        QVERIFY(testsupport::clickInPage(*review->wb1, QStringLiteral("answer_select_10022"), [&] {
            return review->Lbl_Remaining->text() == QStringLiteral("今日剩余 2 题");
        }));
        // The page's own buttons act under the question's chapter.
        QVERIFY(testsupport::clickInPage(*review->wb1, QStringLiteral("scbt_1002"), [&] {
            return scalar(db, QStringLiteral("select count(*) from tbl_collect where FUNCTION_TYPE=1")) == 1;
        }));
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, LEVEL_TYPE, TREE_ID from tbl_collect "
                                                          "where FUNCTION_TYPE=1")),
                 QStringList{QStringLiteral("1002|1|111")});
        QTRY_COMPARE(testsupport::attributeOf(*review->wb1, QStringLiteral("scbt_1002")), QStringLiteral("取消收藏"));
        QTest::mouseClick(review->Btn_Next, Qt::LeftButton);
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QCOMPARE(currentId(*review), 1003);
        QVERIFY(testsupport::clickInPage(*review->wb1, QStringLiteral("answer_select_10031"), [&] {
            return review->Lbl_Remaining->text() == QStringLiteral("今日剩余 1 题");
        }));
        QCOMPARE(review->Lbl_Verdict->text(), QStringLiteral("回答错误"));
        QTest::mouseClick(review->Btn_Next, Qt::LeftButton);
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QCOMPARE(currentId(*review), 1001);
        QVERIFY(review->wb1->browserPage()->pageText().contains(QStringLiteral("题干1")));

        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, ANSWER, IS_RIGHT, SOURCE from ZT_REVIEW_LOG "
                                                          "order by ID")),
                 (QStringList{QStringLiteral("1001|A|0|practice"), QStringLiteral("1002|C|1|review"),
                              QStringLiteral("1003|B|0|review")}));
        // The missing question keeps its place in the book.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from tbl_collect where LEVEL_ID=9999")), 1);
        review->close();
    }

    // The wrong-answer book holds a question once, by its id, wherever it is
    // answered: a hand-in keeps its own check and its answers review the
    // book's row, and a page answer of a question the exam filed under its
    // part's type adds no second row either.
    void oneBookRowPerQuestionWhereverAnswered_data()
    {
        QTest::addColumn<int>("part"); // the paper part the questions come in
        QTest::newRow("shared options") << 8;
        QTest::newRow("case analysis") << 7;
    }
    void oneBookRowPerQuestionWhereverAnswered()
    {
        QFETCH(int, part);
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        Fixture f;
        store::Database &db = f.dm->db();
        const pages::QuestionActions actions = questionActions(nullptr);
        answerWrongly(db, actions, 1001); // in the book from practice, under the chapter's type 1

        // A paper whose two questions of the part are the bank's 1001 and 1002, both answered wrong.
        testsupport::writeExamParts(db);
        // Every part before it has a question, or scoring would stop short of it.
        testsupport::PaperShape shape;
        shape.singles = 1;
        if (part == 8)
            shape.sharedOption = {2};
        else
            shape = {1, {1}, {1}, {2}};
        testsupport::writePaper(db, shape);
        db.exec(QStringLiteral("update ICOM_Person_Machine set LEVEL_ID = 5001 where LEVEL_ID = 1001"));
        const qint64 first = testsupport::groupLevelId(part, 0) + 1;
        db.prepare(QStringLiteral("update ICOM_Person_Machine set LEVEL_ID = LEVEL_ID - ?1 + 1001 where LEVEL_ID in (?1, ?2)"))
            .bindAll(first, first + 1)
            .run();
        const int firstNumber = part == 8 ? 2 : 4;
        testsupport::answerQuestion(db, firstNumber, 2, QStringLiteral("D"));
        testsupport::answerQuestion(db, firstNumber + 1, 2, QStringLiteral("D"));

        base::Clock::set(QDateTime(QDate(2026, 3, 12), QTime(10, 0)));
        const exam::ExamServices services = examServices();
        exam::scorePaper(db, services.collect, 30, services.logAnswers);
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, LEVEL_TYPE from tbl_collect where "
                                                          "FUNCTION_TYPE=3 order by LEVEL_ID")),
                 (QStringList{QStringLiteral("1001|1"), QStringLiteral("1002|%1").arg(part)}));
        // The exam's answer of 1001 was a review of its one schedule.
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, LEVEL_TYPE, REPS from ZT_REVIEW_CARD "
                                                          "order by LEVEL_ID")),
                 (QStringList{QStringLiteral("1001|1|2"), QStringLiteral("1002|%1|1").arg(part)}));

        // 1002, filed by the exam, answered wrong on its chapter's page.
        base::Clock::set(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        answerWrongly(db, actions, 1002);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from tbl_collect where FUNCTION_TYPE=3 and LEVEL_ID=1002")), 1);
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LEVEL_TYPE, REPS from ZT_REVIEW_CARD where LEVEL_ID=1002")),
                 QStringList{QStringLiteral("%1|2").arg(part)});
        // The review list holds 1001 once (1002 is filed under a part the
        // fixture's bank has no table row of, so it is left out).
        QCOMPARE(qbankDue(f, QDate(2026, 3, 20)), QStringList{QStringLiteral("1001\t1\t2026-03-13")});
    }

    // Saving an earlier exam date in its dialog moves every review due after
    // it onto the exam day: the home page's 到期复习 link, `qbank review due` and the
    // forecast agree that nothing falls due after the exam.
    void anEarlierExamDateMovesLaterReviews()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        Fixture f;
        store::Database &db = f.dm->db();
        const pages::QuestionActions actions = questionActions(nullptr);
        for (const qint64 id : {1001, 1002, 1003})
            answerD(db, actions, id);
        // As weeks of reviews leave them: one due before the exam to come, two after it.
        db.exec(QStringLiteral("update ZT_REVIEW_CARD set DUE_DAY = case LEVEL_ID when 1001 then '2026-03-12' "
                               "when 1002 then '2026-04-20' else '2026-05-01' end"));

        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop();
        QVERIFY(saveExamDateInDialog(f, main.lbl_showDate, QDate(2026, 3, 15)));
        QCOMPARE(main.lbl_showDate->text(), QStringLiteral("13"));
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, DUE_DAY from ZT_REVIEW_CARD order by LEVEL_ID")),
                 (QStringList{QStringLiteral("1001|2026-03-12"), QStringLiteral("1002|2026-03-15"),
                              QStringLiteral("1003|2026-03-15")}));

        // Nothing in the forecast after the exam day, 14 days on.
        const study::ScheduleRules rules = study::ScheduleRules::fromSettings(db);
        QList<int> forecast;
        study::outlook(db, rules, QDate(2026, 3, 1), &forecast, 30);
        QCOMPARE(forecast.value(11), 1);
        QCOMPARE(forecast.value(14), 2);
        QCOMPARE(std::accumulate(forecast.begin() + 15, forecast.end(), 0), 0);

        // The eve and the exam day: the link and the tool list the same.
        const struct {
            QDate day;
            int due;
        } days[] = {{QDate(2026, 3, 14), 1}, {QDate(2026, 3, 15), 3}};
        for (const auto &d : days) {
            base::Clock::set(QDateTime(d.day, QTime(10, 0)));
            clickHome(main);
            QCOMPARE(main.Btn_DueReview->text(), QStringLiteral("到期复习 %1 题 ›").arg(d.due));
            QCOMPARE(qbankDue(f, d.day).size(), d.due);
        }
        // A date moved later moves nothing back, and a passed one moves nothing.
        base::Clock::set(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
        QVERIFY(saveExamDateInDialog(f, main.lbl_showDate, QDate(2026, 3, 1)));
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_CARD where DUE_DAY = '2026-03-15'")), 2);
    }

    // The home countdown, the plan card and 学习统计 count the days to the exam
    // with one rule; on the exam day the plan card says so.
    void daysToTheExamAgreeEverywhere_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("countdown"); // the home page's label
        QTest::addColumn<QString>("statsDays"); // how 学习统计 names the days left
        QTest::addColumn<QString>("outlook");   // how the plan card ends its line of the pass line
        // The exam on the 20th of March.
        QTest::newRow("two days before, afternoon") << QDateTime(QDate(2026, 3, 18), QTime(15, 0)) << "1"
                                                    << "距考试 1 天" << " · 距考试 1 天";
        QTest::newRow("the eve, morning") << QDateTime(QDate(2026, 3, 19), QTime(9, 0)) << "0" << "距考试 0 天"
                                          << " · 距考试 0 天";
        QTest::newRow("the eve, late evening") << QDateTime(QDate(2026, 3, 19), QTime(23, 30)) << "0"
                                               << "距考试 0 天" << " · 距考试 0 天";
        QTest::newRow("the exam day") << QDateTime(QDate(2026, 3, 20), QTime(7, 0)) << "0" << "今天考试，按现在的复习安排"
                                      << " · 今天考试";
    }
    void daysToTheExamAgreeEverywhere()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, countdown);
        QFETCH(QString, statsDays);
        QFETCH(QString, outlook);
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        Fixture f;
        store::Database &db = f.dm->db();
        answerWrongly(db, questionActions(nullptr), 1001);
        store::saveExamDate(db, QDate(2026, 3, 20));

        base::Clock::set(now);
        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop();
        clickHome(main);
        QCOMPARE(main.lbl_showDate->text(), countdown);
        QVERIFY2(main.PlanCard1->Lbl_Outlook->text().startsWith(QStringLiteral("及格线 ")) &&
                     main.PlanCard1->Lbl_Outlook->text().endsWith(outlook),
                 qPrintable(main.PlanCard1->Lbl_Outlook->text()));
        QVERIFY(main.PlanCard1->Lbl_Forecast->text().startsWith(QStringLiteral("预计考试得分 ")));

        // What 学习统计 writes in its review section.
        const study::ScheduleRules rules = study::ScheduleRules::fromSettings(db);
        const study::StatsReport report =
            study::gatherStats(db, rules, rules.today(), study::StatsRange::Month, examFigures(db));
        const QString page = study::statsPageText(report, QString());
        QVERIFY(!page.contains(QStringLiteral("设置考试日期")));
        QVERIFY2(page.contains(statsDays), qPrintable(statsDays));
        QCOMPARE(report.outlook.daysToExam, countdown.toInt());
    }

    // A question the bank no longer has is in no count: the home page's 到期复习 link, the
    // forecast and the exam-day figure leave it out, and the review window
    // says once that it was left out.
    void aQuestionTheBankLacksIsNotCounted()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        Fixture f;
        store::Database &db = f.dm->db();
        answerWrongly(db, questionActions(nullptr), 1001);
        store::saveExamDate(db, QDate(2026, 3, 30));
        db.exec(QStringLiteral("update ZT_REVIEW_CARD set DUE_DAY = '2026-03-20'"));
        base::Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
        const study::ScheduleRules rules = study::ScheduleRules::fromSettings(db);
        const study::Outlook alone = study::outlook(db, rules, rules.today());
        testsupport::BankBuilder(db).collect(9999, 1, 111, 3).collect(9998, 1, 111, 1);

        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop();
        clickHome(main);
        QCOMPARE(main.Btn_DueReview->text(), QStringLiteral("到期复习 0 题 ›"));
        QList<int> forecast;
        const study::Outlook o = study::outlook(db, rules, rules.today(), &forecast, 30);
        QCOMPARE(o.scheduled, 1);
        QCOMPARE(std::accumulate(forecast.begin(), forecast.end(), 0), 1);
        // The exam-day figure is 1001's alone, not pulled down by questions never shown.
        QVERIFY(o.examRetention && alone.examRetention);
        QCOMPARE(*o.examRetention, *alone.examRetention);

        testsupport::LogLines log({QStringLiteral("zhitu.study")});
        QTest::mouseClick(main.Btn_DueReview, Qt::LeftButton);
        QPointer<study::ReviewWindow> review = testsupport::waitForWindow<study::ReviewWindow>("study::ReviewWindow");
        QVERIFY(review);
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QVERIFY(review->wb1->browserPage()->pageText().contains(QStringLiteral("今日复习已完成")));
        QCOMPARE(review->Lbl_Remaining->text(), QStringLiteral("今日剩余 0 题"));
        QVERIFY(review->Lbl_Missing->isVisible());
        QCOMPARE(review->Lbl_Missing->text(), QStringLiteral("另有 2 题已不在题库中，不计入复习"));
        QVERIFY(log.contains(QStringLiteral("9999/1")) && log.contains(QStringLiteral("9998/1")));
        // Their rows stay, should a later bank bring them back.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from tbl_collect where LEVEL_ID in (9998, 9999)")), 2);
        review->close();
    }

    // A multiple-answer question in 今日复习: ticks, then 提交 marks it and
    // shows the verdict, the answer and the explanation before 下一题.
    void multipleAnswersAreMarkedAtSubmit()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        Fixture f(fillWithMultiple);
        store::Database &db = f.dm->db();
        testsupport::BankBuilder(db).collect(2001, 2, 113, 3);
        QPointer<study::ReviewWindow> review = new study::ReviewWindow(db, questionActions(nullptr));
        review->show();
        QVERIFY(QTest::qWaitForWindowExposed(review.data()));
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QCOMPARE(currentId(*review), 2001);

        // 提交 with nothing ticked asks for an answer and counts nothing.
        QTest::mouseClick(review->Btn_Submit, Qt::LeftButton);
        QTRY_COMPARE(review->Lbl_Verdict->text(), QStringLiteral("请先选择答案"));
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG")), 0);

        for (const QString &box : {QStringLiteral("answer_select_20010"), QStringLiteral("answer_select_20012")})
            QVERIFY(testsupport::clickInPage(*review->wb1, box, [&] {
                return testsupport::evaluate(*review->wb1, QStringLiteral("document.getElementById('%1').checked").arg(box))
                    .toBool();
            }));
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG")), 0);
        QTest::mouseClick(review->Btn_Submit, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(review->Lbl_Verdict->text(), QStringLiteral("回答正确"), kWait);
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, ANSWER, IS_RIGHT, SOURCE from ZT_REVIEW_LOG")),
                 QStringList{QStringLiteral("2001|AC|1|review")});
        QCOMPARE(review->Lbl_Remaining->text(), QStringLiteral("今日剩余 0 题"));
        QTRY_COMPARE_WITH_TIMEOUT(
            testsupport::evaluate(*review->wb1,
                                  QStringLiteral("document.getElementById('answer_result_2001').style.display"))
                .toString(),
            QString(), kWait);
        QVERIFY(review->wb1->browserPage()->pageText().contains(QStringLiteral("多选解析")));
        // Still on the question until 下一题.
        QCOMPARE(currentId(*review), 2001);
        QVERIFY(!review->Btn_Submit->isEnabled());
        QTest::mouseClick(review->Btn_Next, Qt::LeftButton);
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QVERIFY(review->wb1->browserPage()->pageText().contains(QStringLiteral("今日复习已完成")));
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG")), 1);
        review->close();
    }

    // A question answered in a practice window while 今日复习 is open leaves
    // its list when the review window is active again: not shown, not
    // counted, not answered twice in a day.
    void answeredElsewhereLeavesTheReviewList()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        Fixture f;
        store::Database &db = f.dm->db();
        const pages::QuestionActions actions = questionActions(nullptr);
        for (const qint64 id : {1001, 1002, 1003})
            answerD(db, actions, id);

        base::Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
        TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop();
        clickHome(main);
        QTest::mouseClick(main.Btn_DueReview, Qt::LeftButton);
        QPointer<study::ReviewWindow> review = testsupport::waitForWindow<study::ReviewWindow>("study::ReviewWindow");
        QVERIFY(review);
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QCOMPARE(review->Lbl_Remaining->text(), QStringLiteral("今日剩余 3 题"));
        QCOMPARE(currentId(*review), 1001);

        // The chapter in a practice window: 1001 (shown in the review) and 1003 answered there.
        main.activateWindow();
        main.Img_KaoSTKClick();
        QTRY_COMPARE(main.CRDBGrid1->rowCount(), 1);
        const QRect cell = main.CRDBGrid1->visualItemRect(main.CRDBGrid1->item(0, 1));
        QTest::mouseClick(main.CRDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(main.CRDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QPointer<pages::TFrm_Problem> practice = testsupport::waitForWindow<pages::TFrm_Problem>("pages::TFrm_Problem");
        QVERIFY(practice);
        QVERIFY(pages::waitForLoad(*practice->wb1, kWait));
        practice->activateWindow();
        QVERIFY(testsupport::clickInPage(*practice->wb1, QStringLiteral("answer_select_10011"), [&] {
            return practice->box(1)->state() == pages::AnswerBox::State::Right;
        }));
        QVERIFY(testsupport::clickInPage(*practice->wb1, QStringLiteral("answer_select_10030"), [&] {
            return practice->box(3)->state() == pages::AnswerBox::State::Right;
        }));
        QTRY_COMPARE_WITH_TIMEOUT(scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG where SOURCE='practice' "
                                                             "and STUDY_DAY='2026-03-11'")),
                                  2, kWait);

        // Back to 今日复习: only 1002 is left.
        review->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(review->isActiveWindow(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(currentId(*review), 1002, kWait);
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QCOMPARE(review->Lbl_Remaining->text(), QStringLiteral("今日剩余 1 题"));
        QVERIFY(testsupport::clickInPage(*review->wb1, QStringLiteral("answer_select_10022"), [&] {
            return review->Lbl_Remaining->text() == QStringLiteral("今日剩余 0 题");
        }));
        QTest::mouseClick(review->Btn_Next, Qt::LeftButton);
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QVERIFY(review->wb1->browserPage()->pageText().contains(QStringLiteral("今日复习已完成")));
        // Each answered once today.
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, count(*) from ZT_REVIEW_LOG where "
                                                          "STUDY_DAY='2026-03-11' group by LEVEL_ID")),
                 (QStringList{QStringLiteral("1001|1"), QStringLiteral("1002|1"), QStringLiteral("1003|1")}));
        practice->close();
        review->close();
    }
};

ZT_PAGES_TEST_MAIN(TestReviewFlow)
#include "tst_reviewflow.moc"
