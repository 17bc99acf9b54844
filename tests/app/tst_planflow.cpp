#include "app/MainWindow.h"
#include "app/QuestionWiring.h"
#include "base/Clock.h"
#include "pages/PageView.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "store/ExamDate.h"
#include "study/PlanCard.h"
#include "study/PlanWindow.h"
#include "support/BankBuilder.h"
#include "support/ExamPaperFixture.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "tools/qbank/PlanRules.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"
#include "ui/PlainMessage.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using testsupport::Question;
using testsupport::scalar;

namespace {

const QString kKey = QStringLiteral("test-key");
constexpr int kWait = 20000;

// 100 题库 → 110 药理学 → chapter 111 (single answers): 1001 (right B),
// 1002 (right C), 1003 (right A); options <id>0.. are A, B, C, D. The exam's
// parts: the single answers are the paper's first part.
void fillFixture(store::Database &db)
{
    testsupport::BankBuilder bank(db);
    bank.pharmacologyTree(false);
    const char *const right[] = {"B", "C", "A"};
    for (int i = 0; i < 3; ++i) {
        bank.pharmacologySingle(1001 + i, 111, i + 1, i + 1, QString::fromLatin1(right[i]));
    }
    testsupport::writeExamParts(db);
}

QPointer<study::PlanWindow> openPlan(store::Database &db)
{
    QPointer<study::PlanWindow> w = new study::PlanWindow(db, app::questionActions(nullptr), qbank::examPaperRules());
    w->show();
    if (!QTest::qWaitForWindowExposed(w) || !pages::waitForLoad(*w->wb1, kWait))
        return nullptr;
    return w;
}

bool pageShows(study::PlanWindow &w, const QString &text)
{
    return w.wb1->browserPage()->pageText().contains(text);
}

// Clicks option `optionId` of the question shown and waits for its answer to count.
bool answerByClick(study::PlanWindow &w, qint64 optionId, int remainingAfter)
{
    return testsupport::clickInPage(*w.wb1, QStringLiteral("answer_select_%1").arg(optionId), [&] {
        return w.remaining() == remainingAfter;
    });
}

bool next(study::PlanWindow &w)
{
    QTest::mouseClick(w.Btn_Next, Qt::LeftButton);
    return pages::waitForLoad(*w.wb1, kWait);
}

} // namespace

class TestPlanFlow : public QObject {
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
            if (w->inherits("study::PlanWindow") || w->inherits("study::ReviewWindow"))
                w->close();
        ui::PlainMessageSeam::reset();
        base::Clock::reset();
    }

    // The day's plan answered by clicks: each answer marked at once with
    // the right one shown, kept in the log and (wrong) the wrong-answer
    // book; stopped and opened again the same day it goes on with what is
    // left; done, 再来一些 finds nothing more; the next day the question
    // answered wrong comes back as a review.
    void planAnsweredByClicksAcrossTwoDays()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        testsupport::OpenProgramFolder f(kKey, fillFixture);
        store::Database &db = f.dm->db();

        QPointer<study::PlanWindow> plan = openPlan(db);
        QVERIFY(plan);
        QCOMPARE(plan->Lbl_Remaining->text(), QStringLiteral("今日计划剩余 3 题"));
        QCOMPARE(plan->Lbl_Minutes->text(), QStringLiteral("今日已学 0 分钟"));
        QVERIFY(pageShows(*plan, QStringLiteral("题干1")));
        QVERIFY(!plan->Btn_More->isVisible());

        // 1001 answered A; B is right.
        QVERIFY(answerByClick(*plan, 10010, 2));
        QCOMPARE(plan->Lbl_Verdict->text(), QStringLiteral("回答错误"));
        QTRY_COMPARE_WITH_TIMEOUT(
            testsupport::evaluate(*plan->wb1,
                                  QStringLiteral("document.getElementById('answer_result_1001').style.display"))
                .toString(),
            QString(), kWait);
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, LEVEL_TYPE, STUDY_DAY, ANSWER, IS_RIGHT, "
                                                          "SOURCE, SECONDS is not null from ZT_REVIEW_LOG")),
                 QStringList{QStringLiteral("1001|1|2026-03-10|A|0|review|1")});
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from tbl_collect where FUNCTION_TYPE=3 and LEVEL_ID=1001")),
                 1);
        QVERIFY(next(*plan));
        QVERIFY(pageShows(*plan, QStringLiteral("题干2")));
        plan->close();

        // Back the same day: what was answered is left out.
        plan = openPlan(db);
        QVERIFY(plan);
        QCOMPARE(plan->Lbl_Remaining->text(), QStringLiteral("今日计划剩余 2 题"));
        QVERIFY(pageShows(*plan, QStringLiteral("题干2")));
        QVERIFY(answerByClick(*plan, 10022, 1));
        QCOMPARE(plan->Lbl_Verdict->text(), QStringLiteral("回答正确"));
        QVERIFY(next(*plan));
        QVERIFY(pageShows(*plan, QStringLiteral("题干3")));
        QVERIFY(answerByClick(*plan, 10030, 0));
        QVERIFY(next(*plan));
        QVERIFY(pageShows(*plan, QStringLiteral("今日计划已完成")));
        QVERIFY(plan->Btn_More->isVisible());
        QVERIFY(!plan->Btn_Next->isEnabled());
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG")), 3);

        // Everything worth it today is done.
        QTest::mouseClick(plan->Btn_More, Qt::LeftButton);
        QVERIFY(pages::waitForLoad(*plan->wb1, kWait));
        QVERIFY(pageShows(*plan, QStringLiteral("暂时没有更多要学的题")));
        plan->close();

        // The next morning the wrong one is due; the two right ones are not.
        base::Clock::set(QDateTime(QDate(2026, 3, 11), QTime(9, 0)));
        plan = openPlan(db);
        QVERIFY(plan);
        QCOMPARE(plan->Lbl_Remaining->text(), QStringLiteral("今日计划剩余 1 题"));
        QVERIFY(pageShows(*plan, QStringLiteral("题干1")));
        QCOMPARE(plan->current()->fresh, false);
        QVERIFY(answerByClick(*plan, 10011, 0));
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select ANSWER || '|' || IS_RIGHT || '|' || STUDY_DAY "
                                                          "from ZT_REVIEW_LOG order by ID desc limit 1")),
                 QStringList{QStringLiteral("B|1|2026-03-11")});
    }

    // A question of the plan answered in another window meanwhile is
    // passed over when the plan comes to it.
    void answeredElsewhereIsPassedOver()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        testsupport::OpenProgramFolder f(kKey, fillFixture);
        store::Database &db = f.dm->db();
        QPointer<study::PlanWindow> plan = openPlan(db);
        QVERIFY(plan);
        pages::PageAnswer elsewhere;
        elsewhere.levelId = 1002;
        elsewhere.chapter = {111, 1};
        elsewhere.letters = QStringLiteral("C");
        elsewhere.right = true;
        app::questionActions(nullptr).recordAnswer(db, elsewhere, nullptr);
        QVERIFY(answerByClick(*plan, 10011, 2));
        QVERIFY(next(*plan));
        QVERIFY(pageShows(*plan, QStringLiteral("题干3")));
        QCOMPARE(plan->remaining(), 1);
    }

    // The home card's figures as the days go: the plan's size, the exam-day
    // score with its band against the pass line (three fifths of the three
    // points these questions make of a paper), the days left as the home
    // page's countdown counts them (the whole days from now to the exam
    // date's midnight, so 9 at ten in the morning ten dates before). Each
    // question's chance on the exam day by hand: never seen ½; answered right
    // ten days before it 0.7744 recalled or a one-in-four guess, 0.8308;
    // answered wrong, 0.6639. The card opens the plan, answered by clicks.
    void cardFollowsTheDays()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        testsupport::OpenProgramFolder f(kKey, fillFixture);
        store::Database &db = f.dm->db();
        store::saveExamDate(db, QDate(2026, 3, 20));
        study::PlanCard card(qbank::examPaperRules());
        QPointer<study::PlanWindow> plan;
        connect(&card, &study::PlanCard::openRequested, &card, [&] {
            plan = new study::PlanWindow(db, app::questionActions(nullptr), qbank::examPaperRules());
            plan->show();
        });
        card.resize(262, 118);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));

        std::optional<study::PlanSummary> s = card.refresh(&db);
        QVERIFY(s && s->forecast);
        QCOMPARE(s->forecast->expected, 1.5);
        QCOMPARE(card.Lbl_Count->text(), QStringLiteral("3"));
        QCOMPARE(card.Lbl_Plan->text(), QStringLiteral("复习 0 题 · 新题 3 题 · 约 3 分钟"));
        QCOMPARE(card.Lbl_Forecast->text(), QStringLiteral("预计考试得分 2 分（0–3）"));
        QCOMPARE(card.Lbl_Outlook->text(), QStringLiteral("及格线 2 分 · 距考试 9 天"));

        QTest::mouseClick(card.Btn_Start, Qt::LeftButton);
        QVERIFY(plan && QTest::qWaitForWindowExposed(plan) && pages::waitForLoad(*plan->wb1, kWait));
        QVERIFY(answerByClick(*plan, 10010, 2));
        QVERIFY(next(*plan));
        QVERIFY(answerByClick(*plan, 10022, 1));
        QVERIFY(next(*plan));
        QVERIFY(answerByClick(*plan, 10030, 0));
        plan->close();

        s = card.refresh(&db);
        QCOMPARE(std::round(s->forecast->expected * 1e4) / 1e4, 2.3254);
        QCOMPARE(card.Lbl_Count->text(), QStringLiteral("0"));
        QCOMPARE(card.Lbl_Plan->text(), QStringLiteral("今日计划已完成，可以再来一些"));

        // The next day: the one answered wrong is due, eight days are left;
        // without answers since, the exam day's forecast stays.
        base::Clock::set(QDateTime(QDate(2026, 3, 11), QTime(9, 0)));
        s = card.refresh(&db);
        QCOMPARE(std::round(s->forecast->expected * 1e4) / 1e4, 2.3254);
        QCOMPARE(card.Lbl_Count->text(), QStringLiteral("1"));
        QCOMPARE(card.Lbl_Plan->text(), QStringLiteral("复习 1 题 · 新题 0 题 · 约 1 分钟"));
        QCOMPARE(card.Lbl_Outlook->text(), QStringLiteral("及格线 2 分 · 距考试 8 天"));
        // One forecast kept per study day, the last of the day standing.
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select STUDY_DAY, EXAM_DAY, round(EXPECTED, 4) from "
                                                          "ZT_STUDY_FORECAST order by STUDY_DAY")),
                 (QStringList{QStringLiteral("2026-03-10|2026-03-20|2.3254"),
                              QStringLiteral("2026-03-11|2026-03-20|2.3254")}));
        // With it, its split by the paper's parts: here the single answers alone.
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select STUDY_DAY, PART, round(POINTS, 4), round(EXPECTED, 4) "
                                                          "from ZT_STUDY_FORECAST_PART order by STUDY_DAY, PART")),
                 (QStringList{QStringLiteral("2026-03-10|0|3.0|2.3254"), QStringLiteral("2026-03-11|0|3.0|2.3254")}));
    }

    // On the home page: a click on the card (not only on its button) opens
    // 今日计划, a second click brings the same window forward; each answer
    // kept there moves the card's figures while the window is still open;
    // the next day the home page shows the one answered wrong as due and
    // in the day's plan, and its 到期复习 link opens 今日复习 on it.
    void homeCardOpensThePlanAndFollowsItsAnswers()
    {
        base::Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        testsupport::OpenProgramFolder f(kKey, fillFixture);
        store::Database &db = f.dm->db();
        store::saveExamDate(db, QDate(2026, 3, 20));
        app::TFrm_Main main;
        main.setDataModule(f.dm.get());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.Timer2.stop();
        QCOMPARE(main.PlanCard1->Lbl_Count->text(), QStringLiteral("3"));
        QCOMPARE(main.PlanCard1->Lbl_Forecast->text(), QStringLiteral("预计考试得分 2 分（0–3）"));
        QCOMPARE(main.Btn_DueReview->text(), QStringLiteral("到期复习 0 题 ›"));

        QTest::mouseClick(main.PlanCard1, Qt::LeftButton, {}, QPoint(20, main.PlanCard1->height() - 12));
        QPointer<study::PlanWindow> plan = testsupport::waitForWindow<study::PlanWindow>("study::PlanWindow");
        QVERIFY(plan);
        QVERIFY(pages::waitForLoad(*plan->wb1, kWait));
        QTest::mouseClick(main.PlanCard1->Btn_Start, Qt::LeftButton);
        QCOMPARE(testsupport::visibleWindowsOf("study::PlanWindow").size(), 1);

        QVERIFY(answerByClick(*plan, 10010, 2));
        QTRY_COMPARE(main.PlanCard1->Lbl_Count->text(), QStringLiteral("2"));
        QVERIFY(next(*plan));
        QVERIFY(answerByClick(*plan, 10022, 1));
        QTRY_COMPARE(main.PlanCard1->Lbl_Count->text(), QStringLiteral("1"));
        plan->close();
        QTRY_VERIFY(plan.isNull());

        base::Clock::set(QDateTime(QDate(2026, 3, 11), QTime(9, 0)));
        QTest::mouseClick(main.Img_HomePage, Qt::LeftButton, {}, main.Img_HomePage->rect().center());
        QCOMPARE(main.Btn_DueReview->text(), QStringLiteral("到期复习 1 题 ›"));
        QCOMPARE(main.PlanCard1->Lbl_Plan->text(), QStringLiteral("复习 1 题 · 新题 1 题 · 约 2 分钟"));
        QCOMPARE(main.PlanCard1->Lbl_Outlook->text(), QStringLiteral("及格线 2 分 · 距考试 8 天"));
        main.Btn_DueReview->setFocus(Qt::TabFocusReason);
        QTest::keyClick(main.Btn_DueReview, Qt::Key_Space);
        QPointer<QWidget> review = testsupport::waitForWindowOf("study::ReviewWindow");
        QVERIFY(review);
        review->close();
    }
};

ZT_PAGES_TEST_MAIN(TestPlanFlow)
#include "tst_planflow.moc"
