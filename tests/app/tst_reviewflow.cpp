#include "app/MainWindow.h"
#include "app/QuestionWiring.h"
#include "base/Clock.h"
#include "collections/CollectionArea.h"
#include "collections/CollectionStore.h"
#include "store/Codes.h"
#include "pages/PageView.h"
#include "pages/PracticeWindow.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "store/ExamDate.h"
#include "study/ReviewCard.h"
#include "study/ReviewWindow.h"
#include "support/BankBuilder.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "tools/qbank/Commands.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"
#include "ui/PlainMessage.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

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
        const qint64 id = 1001 + i;
        const QList<testsupport::Option> options = testsupport::letteredOptions(id, 4);
        bank.single(Question(id, 111, i + 1, QStringLiteral("题干%1").arg(i + 1)).explain("解析").config(1).subject(1),
                    options, right[i]);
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
};

// Question `levelId` of chapter 111 answered A (wrong) on a page, now.
void answerWrongly(store::Database &db, const pages::QuestionActions &actions, qint64 levelId)
{
    pages::PageAnswer wrong;
    wrong.levelId = levelId;
    wrong.chapter = {111, 1};
    wrong.letters = QStringLiteral("A");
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
    // wrong-answer book and schedules it; the home card counts it; the next
    // day the review window shows it, a right answer there moves it to the
    // day the scheduler alone gives.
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
        QCOMPARE(main.ReviewCard1->Lbl_Due->text(), QStringLiteral("0"));
        QCOMPARE(main.ReviewCard1->Lbl_Outlook->text(), QStringLiteral("答错和收藏的题会在这里安排复习"));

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

        // Home: nothing due today, the question due within the week.
        clickHome(main);
        QCOMPARE(main.ReviewCard1->Lbl_Due->text(), QStringLiteral("0"));
        QCOMPARE(main.ReviewCard1->Lbl_Week->text(), QStringLiteral("未来7天 1 题"));
        QCOMPARE(main.ReviewCard1->Lbl_Outlook->text(), QStringLiteral("设置考试日期后可预测掌握程度"));

        // The next morning it is due.
        base::Clock::set(QDateTime(QDate(2026, 3, 11), QTime(9, 0)));
        clickHome(main);
        QCOMPARE(main.ReviewCard1->Lbl_Due->text(), QStringLiteral("1"));
        QTest::mouseClick(main.ReviewCard1->Btn_Start, Qt::LeftButton);
        QPointer<study::ReviewWindow> review = testsupport::waitForWindow<study::ReviewWindow>("study::ReviewWindow");
        QVERIFY(review);
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QCOMPARE(review->Lbl_Remaining->text(), QStringLiteral("今日剩余 1 题"));
        QVERIFY(review->wb1->browserPage()->pageText().contains(QStringLiteral("题干1")));
        QVERIFY(!review->wb1->browserPage()->pageText().contains(QStringLiteral("题干2")));
        // The card opens the same window again rather than a second one.
        QTest::mouseClick(main.ReviewCard1->Btn_Start, Qt::LeftButton);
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
        QTRY_COMPARE(main.ReviewCard1->Lbl_Due->text(), QStringLiteral("0"));

        // 下一题 has nothing left: the day is done.
        QTest::mouseClick(review->Btn_Next, Qt::LeftButton);
        QVERIFY(pages::waitForLoad(*review->wb1, kWait));
        QVERIFY(review->wb1->browserPage()->pageText().contains(QStringLiteral("今日复习已完成")));
        QVERIFY(!review->Btn_Next->isEnabled());
        review->close();
    }

    // The wrong-answer book says when each question is next due, and an
    // answer clicked on its page is logged and reviews the question.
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
        QVERIFY(!scalarText(db, QStringLiteral("select DUE_DAY from ZT_REVIEW_CARD where LEVEL_ID=1002")).isEmpty());
    }

    void cardTexts_data()
    {
        QTest::addColumn<int>("scheduled");
        QTest::addColumn<double>("retention"); // below 0: no exam date ahead
        QTest::addColumn<QString>("outlook");
        QTest::newRow("nothing scheduled") << 0 << -1.0 << QStringLiteral("答错和收藏的题会在这里安排复习");
        QTest::newRow("no exam date") << 3 << -1.0 << QStringLiteral("设置考试日期后可预测掌握程度");
        QTest::newRow("rounded") << 3 << 0.855 << QStringLiteral("考试日预计掌握 86%");
        QTest::newRow("rounded down") << 3 << 0.8549 << QStringLiteral("考试日预计掌握 85%");
        QTest::newRow("none known") << 3 << 0.0 << QStringLiteral("考试日预计掌握 0%");
        QTest::newRow("all known") << 3 << 1.0 << QStringLiteral("考试日预计掌握 100%");
    }

    void cardTexts()
    {
        QFETCH(int, scheduled);
        QFETCH(double, retention);
        QFETCH(QString, outlook);
        study::Outlook o;
        o.scheduled = scheduled;
        o.dueToday = 2;
        o.dueNextWeek = 5;
        if (retention >= 0)
            o.examRetention = retention;
        const study::CardTexts t = study::cardTexts(o);
        QCOMPARE(t.due, QStringLiteral("2"));
        QCOMPARE(t.week, QStringLiteral("未来7天 5 题"));
        QCOMPARE(t.outlook, outlook);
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
};

ZT_PAGES_TEST_MAIN(TestReviewFlow)
#include "tst_reviewflow.moc"
