#include "base/Clock.h"
#include "collections/CollectionStore.h"
#include "exam/Calculator.h"
#include "exam/EntryWindows.h"
#include "exam/ExamRules.h"
#include "exam/ExamWidgets.h"
#include "exam/ExamWindow.h"
#include "exam/ExamSession.h"
#include "exam/HandInDialog.h"
#include "exam/HistoryWindow.h"
#include "exam/ResultsWindow.h"
#include "exam/ReviewWindow.h"
#include "pages/PageView.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "support/ExamPaperFixture.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "tools/qbank/BankSource.h"
#include "tools/qbank/BankWriter.h"
#include "ui/MessageBox.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

#include <cmath>

using exam::ExamPictureButton;
using exam::TFrm_PeopleMachineMain;
using store::Database;
using store::Statement;
using ui::MessageBoxSeam;

namespace {

int number(Database &db, const QString &sql)
{
    return testsupport::scalarText(db, sql).toInt();
}

exam::ExamServices services(quint64 seed = 7)
{
    exam::ExamServices s;
    s.collect = [](Database &db, int kind, qint64 levelId, qint64 levelType, qint64 treeId) {
        collections::CollectQuestion(db, kind, levelId, levelType, treeId);
    };
    s.random = [seed] { return exam::RandomSource(seed); };
    return s;
}

// The results window, once it is up, left by its button or its close image.
void leaveResultsWhenShown(bool byButton)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, byButton] {
        auto *results = qobject_cast<exam::TFrm_Knowledge *>(QApplication::activeModalWidget());
        if (!results || !results->isVisible()) {
            QTimer::singleShot(50, *poll);
            return;
        }
        QWidget *target = byButton ? static_cast<QWidget *>(results->SpeedButton1) : results->imgClose;
        QTest::mouseClick(target, Qt::LeftButton);
    };
    QTimer::singleShot(50, *poll);
}

// Runs `act` on the hand-in summary as soon as it is up. The flag turns true
// once it has run, so a test can wait for it rather than leave it pending.
std::shared_ptr<bool> whenSummaryShown(std::function<void(exam::TFrm_HandInSummary *)> act)
{
    auto done = std::make_shared<bool>(false);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, act, done] {
        auto *summary = qobject_cast<exam::TFrm_HandInSummary *>(QApplication::activeModalWidget());
        if (!summary || !summary->isVisible()) {
            QTimer::singleShot(20, *poll);
            return;
        }
        *done = true;
        act(summary);
    };
    QTimer::singleShot(20, *poll);
    return done;
}

// Presses one of the summary's buttons once it is up.
std::shared_ptr<bool> pressInSummary(QPushButton *exam::TFrm_HandInSummary::*button)
{
    return whenSummaryShown([button](exam::TFrm_HandInSummary *s) { QTest::mouseClick(s->*button, Qt::LeftButton); });
}

// A left click put in the event queue, handled when control gets back to it.
void postClick(QWidget *target, QPoint at)
{
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

// What stands between a hand-in and its end, for a failure's message.
QString handInState(TFrm_PeopleMachineMain &w)
{
    QWidget *modal = QApplication::activeModalWidget();
    return QStringLiteral("modal %1 (visible %2), leaving %3, summary %4, boxes %5")
        .arg(QString::fromLatin1(modal ? modal->metaObject()->className() : "none"))
        .arg(modal && modal->isVisible())
        .arg(w.isLeavingPage())
        .arg(w.handInSummary() != nullptr)
        .arg(MessageBoxSeam::shown().size());
}

// The first question of `kind` on the paper.
int firstOfKind(Database &db, int kind)
{
    return number(db, QStringLiteral("select min(LSID) from ICOM_Person_Machine where LEVEL_TYPE = %1").arg(kind));
}

QString optionId(Database &db, int lsid, bool right)
{
    return QStringLiteral("answer_select_") +
           testsupport::scalarText(db, QStringLiteral("select QUESTION_ID from ICOM_Person_Machine_Answer where LEVEL_ID = (select "
                                   "LEVEL_ID from ICOM_Person_Machine where LSID = %1 and LEVEL_TYPE not in (3,7,8)) "
                                   "and IF_RIGHT = %2 order by QUESTION_CODE limit 1")
                    .arg(lsid)
                    .arg(right ? 1 : 0));
}

QString stateOf(Database &db, int lsid)
{
    return testsupport::scalarText(db, QStringLiteral("select IF_TRUE || '|' || ifnull(USER_ANSWER, '') from ICOM_Person_Machine "
                                   "where LSID = %1 and LEVEL_TYPE not in (3,7,8)")
                        .arg(lsid));
}

} // namespace

class TestExamWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_bank;
    int m_files = 0;
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;

    // A copy of the demo bank of our own.
    std::unique_ptr<Database> bank()
    {
        const QString path = m_dir.filePath(QStringLiteral("bank%1.db3").arg(++m_files));
        if (!QFile::copy(m_bank, path))
            return nullptr;
        auto db = std::make_unique<Database>();
        db->open(path, testsupport::scratchKey());
        return db;
    }

    // Shows an exam window and waits for question 1.
    QPointer<TFrm_PeopleMachineMain> open(Database &db, quint64 seed = 7)
    {
        auto *w = new TFrm_PeopleMachineMain(db, services(seed));
        w->resize(1280, 800);
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            return nullptr;
        return w;
    }

    static bool pageOf(TFrm_PeopleMachineMain &w, int n)
    {
        return w.shownNumber() == n && w.wb1->isReady() &&
               w.wb1->browserPage()->pageText().contains(QStringLiteral("id=\"useranswer_%1\"").arg(n));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        const qbank::LoadResult loaded = qbank::loadSources(testsupport::sourceDir() + "/data/bank");
        QVERIFY(loaded.ok());
        m_bank = m_dir.filePath("demo.db3");
        Database db;
        db.open(m_bank, testsupport::scratchKey(), Database::OpenMode::CreateIfMissing);
        store::createSchema(db);
        qbank::insertBank(loaded.bank, db);
    }

    void init()
    {
        MessageBoxSeam::reset();
        MessageBoxSeam::setFadeDuration(0);
        base::Clock::reset();
    }

    void cleanup()
    {
        QCOMPARE(MessageBoxSeam::pendingAnswers(), 0);
        base::Clock::reset();
    }

    void opensOnQuestionOne()
    {
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QVERIFY(w);
        QTRY_VERIFY(pageOf(*w, 1));
        const int total = exam::ProblemTotal(*db);
        QVERIFY(total > 35);
        QCOMPARE(w->cellCount(), total);
        QCOMPARE(w->cell(1)->colour(), exam::kCellCurrent);
        QVERIFY(w->cell(2)->hasFaceColour());
        QCOMPARE(w->cell(21)->caption(), QStringLiteral("21.1"));
        // Each part's title on one line, whole, clear of every cell.
        store::Statement titles = db->prepare(QStringLiteral("select SUBJECT_TYPE_TITLE from problem_type_config"));
        int shownTitles = 0;
        while (titles.next()) {
            const QString title = titles.text(0);
            const QLabel *label = nullptr;
            for (const QLabel *l : w->board->findChildren<QLabel *>())
                if (l->accessibleName() == title)
                    label = l;
            QVERIFY2(label, qPrintable(title));
            QCOMPARE(label->text(), title);
            QVERIFY2(label->fontMetrics().horizontalAdvance(title) <= label->contentsRect().width(), qPrintable(title));
            for (int n = 1; n <= total; ++n)
                QVERIFY2(!label->geometry().intersects(w->cell(n)->geometry()),
                         qPrintable(QStringLiteral("%1 / cell %2").arg(title).arg(n)));
            ++shownTitles;
        }
        QCOMPARE(shownTitles, 4);
        QVERIFY(!w->btn_Prev->isEnabled());
        QVERIFY(w->btn_Next->isEnabled());
        QCOMPARE(w->lbl_total->text(), QStringLiteral("/%1").arg(total));
        QCOMPARE(w->lbl_answered->text(), QStringLiteral("0"));
        QCOMPARE(w->lbl_time->text(), QStringLiteral("120"));
        QCOMPARE(w->lbl_legendAnswered->text(), QStringLiteral("已答"));
        QVERIFY(w->wb1->browserPage()->pageText().contains(QStringLiteral("<p>第1题&nbsp&nbsp")));
        // The candidate number reads the same as on the login and details screens.
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lbl_detail4"))->text(),
                 QStringLiteral("准考证号：%1 ").arg(exam::candidateNumber()));
        QVERIFY(exam::candidateDetails().contains(QStringLiteral("准考证号：") + exam::candidateNumber()));
        QCOMPARE(w->PageSql, exam::PageSql());
        // The browser sits 20 pixels in from either side of its picture.
        QCOMPARE(w->wb1->geometry(), QRect(20, 0, w->pnlMiddle->width() - 40, w->pnlMiddle->height()));
        // The paper is the seed's: a second window with the same seed draws it again.
        const QString paper = testsupport::scalarText(*db, "select group_concat(LEVEL_ID) from ICOM_Person_Machine");
        w->close();
        QTRY_VERIFY(!w);
        QPointer<TFrm_PeopleMachineMain> again = open(*db);
        QCOMPARE(testsupport::scalarText(*db, "select group_concat(LEVEL_ID) from ICOM_Person_Machine"), paper);
        again->close();
    }

    // Answers are taken from the page as the candidate clicks.
    void answersFromThePage()
    {
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        QVERIFY(testsupport::clickInPage(*w->wb1, optionId(*db, 1, false), [&] { return stateOf(*db, 1).startsWith('2'); }));
        QCOMPARE(w->cell(1)->colour(), exam::kCellAnswered);
        QVERIFY(testsupport::clickInPage(*w->wb1, optionId(*db, 1, true), [&] { return stateOf(*db, 1).startsWith('1'); }));
        const QString right = testsupport::scalarText(*db, "select QUESTION_CODE from ICOM_Person_Machine_Answer where IF_RIGHT = 1 and "
                                        "LEVEL_ID = (select LEVEL_ID from ICOM_Person_Machine where LSID = 1 and LEVEL_TYPE = 1)");
        QCOMPARE(stateOf(*db, 1), QStringLiteral("1|") + right.toUpper());
        QCOMPARE(w->lbl_answered->text(), QStringLiteral("1"));
        QCOMPARE(w->pb1->value(), 1);

        // A case question: ticking a box answers it; taking every tick away
        // again leaves it open (white on the board, not counted), not wrong.
        const int caseNo = firstOfKind(*db, 97);
        QTest::mouseClick(w->cell(caseNo), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, caseNo));
        QCOMPARE(w->CurrentNo, caseNo);
        const QString box = optionId(*db, caseNo, true);
        QVERIFY(testsupport::clickInPage(*w->wb1, box, [&] { return stateOf(*db, caseNo) != QLatin1String("0|"); }));
        QCOMPARE(w->lbl_answered->text(), QStringLiteral("2"));
        QVERIFY(testsupport::clickInPage(*w->wb1, box, [&] { return stateOf(*db, caseNo) == QLatin1String("0|"); }));
        QCOMPARE(w->lbl_answered->text(), QStringLiteral("1"));
        QCOMPARE(w->cell(caseNo)->colour(), exam::kCellCurrent);
        QTest::mouseClick(w->cell(1), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 1));
        QVERIFY(w->cell(caseNo)->hasFaceColour());

        // A shared-option question: a letter chosen in its list is stored; the
        // list's first entry counts as a wrong answer; coming back shows 答案 again.
        const int listNo = firstOfKind(*db, 98);
        QTest::mouseClick(w->cell(listNo), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, listNo));
        const QString letter = testsupport::scalarText(*db, QStringLiteral("select ANSWER from ICOM_Person_Machine where LSID = %1 and "
                                                        "LEVEL_TYPE = 98").arg(listNo));
        const auto choose = [&](const QString &value) {
            testsupport::evaluate(*w->wb1, QStringLiteral("(function(){var s=document.getElementById('problem_%1');"
                                                          "s.value='%2';s.dispatchEvent(new Event('change'));"
                                                          "return s.value;})()")
                                               .arg(listNo)
                                               .arg(value));
        };
        choose(letter);
        QTRY_COMPARE(stateOf(*db, listNo), QStringLiteral("1|") + letter);
        QCOMPARE(w->lbl_answered->text(), QStringLiteral("2"));
        // The list's first entry "答案" takes the answer back: open again, not "DAAN".
        choose(QStringLiteral("daan"));
        QTRY_COMPARE(stateOf(*db, listNo), QStringLiteral("0|"));
        QTRY_COMPARE(w->lbl_answered->text(), QStringLiteral("1"));
        choose(letter);
        QTRY_COMPARE(stateOf(*db, listNo), QStringLiteral("1|") + letter);

        // Shown again, the list shows the stored letter, so the candidate can check it.
        QTest::mouseClick(w->cell(listNo + 1), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, listNo + 1));
        QTest::mouseClick(w->cell(listNo), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, listNo));
        QTRY_COMPARE(testsupport::evaluate(*w->wb1, QStringLiteral("document.getElementById('problem_%1').value").arg(listNo))
                         .toString(),
                     letter);

        // Back on question 1 its choice is ticked again.
        QTest::mouseClick(w->cell(1), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 1));
        QVERIFY(w->wb1->browserPage()->pageText().contains(QStringLiteral("value=\"%1\" checked=\"true\"").arg(right)));

        // Commands that name no question of the paper, or name another page
        // without carrying its answer, change nothing.
        const QString before = testsupport::scalarText(*db, "select group_concat(IF_TRUE || USER_ANSWER) from ICOM_Person_Machine");
        w->wb1BeforeNavigate2(QStringLiteral("http://scbt_999/"));
        w->wb1BeforeNavigate2(QStringLiteral("http://scbt_999/?zt_answer=A&zt_result=right"));
        w->wb1BeforeNavigate2(QStringLiteral("http://scbt_0/?zt_answer=A&zt_result=right"));
        w->wb1BeforeNavigate2(QStringLiteral("http://scbt_2/"));
        w->wb1BeforeNavigate2(QStringLiteral("http://scbt_x/"));
        QTest::qWait(300);
        QCOMPARE(testsupport::scalarText(*db, "select group_concat(IF_TRUE || USER_ANSWER) from ICOM_Person_Machine"), before);
        w->close();
    }

    void partRulesOnPrevAndNext()
    {
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        const int end1 = number(*db, "select count(*) from ICOM_Person_Machine where LEVEL_TYPE = 1");
        QTest::mouseClick(w->cell(end1), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, end1));
        QVERIFY(MessageBoxSeam::shown().isEmpty());

        // Part 1 has open questions: Next is refused and nothing moves.
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->btn_Next, Qt::LeftButton);
        QTRY_COMPARE(MessageBoxSeam::lastShown().text, exam::refusalText());
        QCOMPARE(w->CurrentNo, end1);
        QCOMPARE(w->shownNumber(), end1);

        // With part 1 complete the part 2 notice comes once, then question end1 + 1.
        db->exec("update ICOM_Person_Machine set IF_TRUE = 1 where LEVEL_TYPE = 1");
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->btn_Next, Qt::LeftButton);
        QTRY_COMPARE(MessageBoxSeam::lastShown().text, exam::noticeText(exam::Notice::Part2));
        QTRY_VERIFY(pageOf(*w, end1 + 1));
        QCOMPARE(w->CurrentNo, end1 + 1);
        QCOMPARE(w->cell(end1 + 1)->colour(), exam::kCellCurrent);
        QCOMPARE(w->cell(end1)->colour(), exam::kCellAnswered);
        QVERIFY(w->btn_Prev->isEnabled());

        // Part 2 is open: back into part 1 is refused.
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        const int boxesBefore = static_cast<int>(MessageBoxSeam::shown().size());
        QTest::mouseClick(w->btn_Prev, Qt::LeftButton);
        QTRY_COMPARE(int(MessageBoxSeam::shown().size()), boxesBefore + 1);
        QCOMPARE(MessageBoxSeam::lastShown().text, exam::refusalText());
        QCOMPARE(w->CurrentNo, end1 + 1);
        // Inside part 2 Next moves freely, without a second notice.
        const int shownBefore = static_cast<int>(MessageBoxSeam::shown().size());
        QTest::mouseClick(w->btn_Next, Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, end1 + 2));
        QCOMPARE(int(MessageBoxSeam::shown().size()), shownBefore);

        // The board opens part 4 whatever parts 2 and 3 hold.
        const int caseNo = firstOfKind(*db, 97);
        QTest::mouseClick(w->cell(caseNo), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, caseNo));
        QCOMPARE(int(MessageBoxSeam::shown().size()), shownBefore);
        QVERIFY(w->wb1->browserPage()->pageText().contains(QStringLiteral("type=\"checkbox\"")));

        // On the last question Next is disabled.
        const int last = exam::ProblemTotal(*db);
        QTest::mouseClick(w->cell(last), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, last));
        QVERIFY(!w->btn_Next->isEnabled());
        w->close();
    }

    void handInScoresAndColoursTheBoard()
    {
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        db->exec("update ICOM_Person_Machine set IF_TRUE = 1, USER_ANSWER = 'B' where LSID = 2 and LEVEL_TYPE = 1");
        db->exec("update ICOM_Person_Machine set IF_TRUE = 2, USER_ANSWER = 'C' where LSID = 3 and LEVEL_TYPE = 1");
        QVERIFY(w->clockRunning());

        // 交卷 first shows what is answered, open and flagged.
        QString counts;
        whenSummaryShown([&counts](exam::TFrm_HandInSummary *s) {
            counts = s->lblCounts->text();
            QTest::mouseClick(s->btnHandIn, Qt::LeftButton);
        });
        leaveResultsWhenShown(true);
        QTest::mouseClick(w->btn5, Qt::LeftButton);
        QTRY_VERIFY(w->HandedIn);
        QCOMPARE(counts, QStringLiteral("共 %1 题：已答 2 题，未答 %2 题，标记 0 题")
                             .arg(exam::ProblemTotal(*db))
                             .arg(exam::ProblemTotal(*db) - 2));
        QVERIFY(!w->clockRunning());
        QCOMPARE(number(*db, "select count(*) from TBL_KNOWLEDGE_SCORE"), 4);
        QCOMPARE(testsupport::scalarText(*db, "select RIGHT_TOTAL || '/' || PROBLEM_TOTAL from TBL_KNOWLEDGE_SCORE where SUBJECT_TYPE_ID = 1"),
                 QStringLiteral("1.0/20.0"));
        QCOMPARE(number(*db, "select count(*) from tbl_collect where FUNCTION_TYPE = 3"), 1);
        // Right green, wrong red, the rest keep their colour; the legend tells which is which.
        QCOMPARE(w->cell(2)->colour(), exam::kCellAnswered);
        QCOMPARE(w->cell(3)->colour(), exam::kCellCurrent);
        QVERIFY(w->cell(4)->hasFaceColour());
        // Question 1 was on screen and open: red now means wrong, so it shows open.
        QVERIFY(w->cell(1)->hasFaceColour());
        QCOMPARE(w->lbl_legendAnswered->text(), QStringLiteral("正确"));
        QCOMPARE(w->lbl_legendCurrent->text(), QStringLiteral("错误"));

        // A second hand-in is refused and changes nothing.
        db->exec("update ICOM_Person_Machine set IF_TRUE = 1 where LEVEL_TYPE = 1");
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->btn5, Qt::LeftButton);
        QCOMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("已交卷，不允许重复交卷！"));
        QCOMPARE(testsupport::scalarText(*db, "select RIGHT_TOTAL from TBL_KNOWLEDGE_SCORE where SUBJECT_TYPE_ID = 1"), QStringLiteral("1.0"));
        db->exec("update ICOM_Person_Machine set IF_TRUE = 0 where LEVEL_TYPE = 1 and LSID > 3");

        // After hand-in a page shows its answer, a board click keeps the colours,
        // and a click in the page stores nothing.
        QTest::mouseClick(w->cell(4), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 4));
        QVERIFY(!w->wb1->browserPage()->pageText().contains(QStringLiteral("DISPLAY: none;background")));
        QCOMPARE(w->cell(3)->colour(), exam::kCellCurrent);
        const QString before = stateOf(*db, 4);
        QVERIFY(!testsupport::clickInPage(*w->wb1, optionId(*db, 4, true), [&] { return stateOf(*db, 4) != before; }, 2));
        // …and the click ticks nothing on screen either: the page's inputs are locked.
        QTRY_VERIFY(testsupport::evaluate(*w->wb1, QStringLiteral("document.getElementById('%1').disabled")
                                                       .arg(optionId(*db, 4, true)))
                        .toBool());
        QVERIFY(!testsupport::evaluate(*w->wb1, QStringLiteral("document.getElementById('%1').checked")
                                                    .arg(optionId(*db, 4, true)))
                     .toBool());

        // The part rules end with the exam: Prev and Next move without a word.
        const int boxesNow = static_cast<int>(MessageBoxSeam::shown().size());
        QTest::mouseClick(w->btn_Next, Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 5));
        QTest::mouseClick(w->cell(20), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 20));
        QTest::mouseClick(w->btn_Next, Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 21));
        QCOMPARE(int(MessageBoxSeam::shown().size()), boxesNow);

        // The clock stopped at the hand-in: its end two hours later brings no box.
        const int boxes = static_cast<int>(MessageBoxSeam::shown().size());
        base::Clock::set(base::Clock::now().addSecs(3 * 3600));
        w->tmrtime1Timer();
        QCOMPARE(int(MessageBoxSeam::shown().size()), boxes);
        w->close();
    }

    void theClockHandsInAtZero()
    {
        base::Clock::set(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        base::Clock::advance(119 * 60000);
        w->tmrtime1Timer();
        QCOMPARE(w->lbl_time->text(), QStringLiteral("1"));
        QVERIFY(!w->HandedIn);
        base::Clock::advance(60000);
        leaveResultsWhenShown(false);
        // The window's own timer notices within a second.
        QTRY_VERIFY(w->HandedIn);
        QCOMPARE(w->lbl_time->text(), QStringLiteral("0"));
        QCOMPARE(number(*db, "select count(*) from TBL_KNOWLEDGE_SCORE"), 4);
        QCOMPARE(w->lbl_legendCurrent->text(), QStringLiteral("错误"));
        QVERIFY(MessageBoxSeam::shown().isEmpty());
        w->close();
    }

    void closingAbandonsTheExam()
    {
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        db->exec("update ICOM_Person_Machine set IF_TRUE = 2 where LSID = 1 and LEVEL_TYPE = 1");
        // The close image asks first; 继续答题 keeps the exam going.
        const auto continued = pressInSummary(&exam::TFrm_HandInSummary::btnContinue);
        QTest::mouseClick(w->img2, Qt::LeftButton);
        QTRY_VERIFY(*continued);
        QTRY_VERIFY(!w->handInSummary());
        QVERIFY(w && w->isVisible());
        QCOMPARE(exam::unfinishedSession(*db).has_value(), true);
        // 放弃考试 leaves without scoring, and nothing is left to take up again.
        pressInSummary(&exam::TFrm_HandInSummary::btnLeave);
        QTest::mouseClick(w->img2, Qt::LeftButton);
        QTRY_VERIFY(!w);
        QVERIFY(!exam::unfinishedSession(*db));
        QCOMPARE(number(*db, "select count(*) from TBL_KNOWLEDGE_SCORE"), 0);
        QCOMPARE(number(*db, "select count(*) from tbl_collect"), 0);
        QCOMPARE(stateOf(*db, 1), QStringLiteral("2|"));
        QVERIFY(MessageBoxSeam::shown().isEmpty());
    }

    // An option clicked and 下一题 pressed at once, twenty times in a row:
    // every answer is stored and the page shown is the board's current question.
    void answerThenNextAtOnceLosesNothing()
    {
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        // The first click also proves that the view takes input.
        QVERIFY(testsupport::clickInPage(*w->wb1, optionId(*db, 1, false), [&] { return stateOf(*db, 1).startsWith('2'); }));
        QWidget *input = w->wb1->focusProxy();
        QVERIFY(input);
        for (int n = 1; n <= 20; ++n) {
            QTRY_VERIFY(pageOf(*w, n));
            const QPoint at = testsupport::centreOf(*w->wb1, optionId(*db, n, true));
            QVERIFY(at.x() >= 0);
            if (n == 20)
                MessageBoxSeam::answerNext(ui::ModalResult::OK); // the part 2 notice
            // Both clicks wait in the queue as a quick hand's would, so the
            // second is handled before the page has answered the first.
            postClick(input, at);
            postClick(w->btn_Next, w->btn_Next->rect().center());
        }
        QTRY_VERIFY(pageOf(*w, 21));
        QCOMPARE(w->CurrentNo, 21);
        QCOMPARE(w->cell(21)->colour(), exam::kCellCurrent);
        for (int n = 1; n <= 20; ++n) {
            QVERIFY2(stateOf(*db, n).startsWith(QLatin1String("1|")), qPrintable(QStringLiteral("question %1: %2").arg(n).arg(stateOf(*db, n))));
            QCOMPARE(w->cell(n)->colour(), exam::kCellAnswered);
        }
        QCOMPARE(w->lbl_answered->text(), QStringLiteral("20"));
        QCOMPARE(MessageBoxSeam::lastShown().text, exam::noticeText(exam::Notice::Part2));
        // Clicks on the page shown now are stored too.
        const int listNo = 21;
        QCOMPARE(firstOfKind(*db, 98), listNo);
        w->close();
    }

    // Input that comes while the page turns (下一题, →, a board cell, 上一题)
    // reaches the question the candidate sees once the turn is over, or
    // nothing, and then visibly: never the question being left. Each row
    // answers a question, moves, then after each gap clicks where an option
    // stood or types a letter; the machine is kept busy throughout.
    void inputWhilePageTurnsReachesTheQuestionShown_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("byKey");
        for (const char *move : {"next", "arrow", "board", "prev"})
            for (bool byKey : {false, true})
                QTest::addRow("%s by %s", move, byKey ? "key" : "mouse") << QString::fromLatin1(move) << byKey;
    }

    void inputWhilePageTurnsReachesTheQuestionShown()
    {
        QFETCH(QString, move);
        QFETCH(bool, byKey);
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        QWidget *input = w->wb1->focusProxy();
        QVERIFY(input);
        // Every question of the first part is a single answer; the moves stay in it.
        const int end1 = number(*db, "select count(*) from ICOM_Person_Machine where LEVEL_TYPE = 1");
        QVERIFY(end1 >= 16);
        const bool backwards = move == QLatin1String("prev");
        const int step = move == QLatin1String("board") ? 3 : 1;
        int from = backwards ? end1 : 1;
        if (from != 1) {
            QTest::mouseClick(w->cell(from), Qt::LeftButton);
            QTRY_VERIFY(pageOf(*w, from) && !w->isTurningPage());
        }
        const auto settled = [&](int n) {
            return pageOf(*w, n) && !w->isTurningPage() &&
                   testsupport::evaluate(*w->wb1, QStringLiteral("!!document.getElementById('useranswer_%1')").arg(n)).toBool();
        };
        // The letter of the option under `at` in the page shown; empty when none is.
        const auto letterAt = [&](QPoint at) {
            return testsupport::evaluate(*w->wb1, QStringLiteral("(function(){var e=document.elementFromPoint(%1,%2);"
                                                                 "return e&&e.tagName=='INPUT'?e.value.toUpperCase():'';})()")
                                                      .arg(at.x())
                                                      .arg(at.y()))
                .toString();
        };
        const auto letterOf = [&](int lsid, bool right) {
            return testsupport::scalarText(*db, QStringLiteral("select upper(QUESTION_CODE) from ICOM_Person_Machine_Answer where "
                                                               "QUESTION_ID = %1")
                                                    .arg(optionId(*db, lsid, right).mid(QStringLiteral("answer_select_").size())));
        };
        testsupport::CpuLoad load;
        QStringList outcomes;
        for (int gap : {0, 50, 100, 200, 400}) {
            const int to = backwards ? from - step : from + step;
            QVERIFY(settled(from));
            // The answer meant for the question on screen.
            const QString mine = letterOf(from, true);
            QVERIFY(testsupport::clickInPage(*w->wb1, optionId(*db, from, true),
                                             [&] { return stateOf(*db, from) == QStringLiteral("1|") + mine; }));
            // Where a wrong option of this page stands: the hurried hand clicks there again.
            const QPoint at = testsupport::centreOf(*w->wb1, optionId(*db, from, false));
            QVERIFY(at.x() >= 0);
            w->lbl_notice->hide();
            if (move == QLatin1String("next"))
                QTest::mouseClick(w->btn_Next, Qt::LeftButton);
            else if (move == QLatin1String("prev"))
                QTest::mouseClick(w->btn_Prev, Qt::LeftButton);
            else if (move == QLatin1String("arrow"))
                QTest::keyClick(input, Qt::Key_Right);
            else
                QTest::mouseClick(w->cell(to), Qt::LeftButton);
            if (gap > 0)
                QTest::qWait(gap);
            QString meant;
            bool droppedNow = false;
            if (byKey) {
                meant = QStringLiteral("B");
                QTest::keyClick(input, Qt::Key_B);
            } else {
                QTest::mouseClick(input, Qt::LeftButton, {}, at);
                droppedNow = w->lbl_notice->isVisible();
            }
            QTRY_VERIFY2(settled(to), qPrintable(QStringLiteral("gap %1: question %2 not shown").arg(gap).arg(to)));
            QCOMPARE(w->CurrentNo, to);
            QCOMPARE(w->cell(from)->colour(), exam::kCellAnswered);
            if (!byKey && !droppedNow)
                meant = letterAt(at); // the click reached the new page: what lies under it there
            // The question left keeps the answer given for it, whatever came after.
            QCOMPARE(stateOf(*db, from), QStringLiteral("1|") + mine);
            if (meant.isEmpty()) {
                // A round trip to the page: any command it still had on its way is in by then.
                testsupport::evaluate(*w->wb1, QStringLiteral("0"));
                QCoreApplication::processEvents();
                QCOMPARE(stateOf(*db, to).section('|', 1), QString());
                outcomes << QStringLiteral("%1 ms: %2").arg(gap).arg(droppedNow ? "dropped, told" : "beside the options");
            } else {
                QTRY_COMPARE(stateOf(*db, to).section('|', 1), meant);
                outcomes << QStringLiteral("%1 ms: %2 on question %3").arg(gap).arg(meant).arg(to);
            }
            // Keys typed during the turn are held for the new question, never dropped.
            if (byKey)
                QVERIFY(!droppedNow);
            from = to;
        }
        qInfo("%s by %s: %s", qPrintable(move), byKey ? "key" : "mouse", qPrintable(outcomes.join(QStringLiteral("; "))));
        w->close();
    }

    // The first and the last question of every part, answered right by
    // their letters through the window: each is stored, and the hand-in
    // scores every one of them in its part.
    void theFirstAndLastQuestionOfEveryPartCount()
    {
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        const exam::PartBounds bounds = exam::readPartBounds(*db);
        QCOMPARE(bounds.end[3], exam::ProblemTotal(*db));
        QStringList expectedRights;
        int begin = 1;
        for (int part = 0; part < 4; ++part) {
            const int end = bounds.end[part];
            QVERIFY2(end > begin, qPrintable(QStringLiteral("part %1 has two questions or more").arg(part + 1)));
            for (int n : {begin, end}) {
                const QString row = QStringLiteral("from ICOM_Person_Machine where LSID = %1 and LEVEL_TYPE not in (3,7,8)").arg(n);
                const int kind = number(*db, QStringLiteral("select LEVEL_TYPE ") + row);
                const QString right =
                    kind == 98 ? testsupport::scalarText(*db, QStringLiteral("select upper(trim(ANSWER)) ") + row)
                               : testsupport::scalarText(*db, QStringLiteral("select group_concat(c, '') from (select upper(QUESTION_CODE) c "
                                                                             "from ICOM_Person_Machine_Answer where IF_RIGHT = 1 and "
                                                                             "LEVEL_ID = (select LEVEL_ID %1) order by c)")
                                                                  .arg(row));
                QVERIFY2(!right.isEmpty(), qPrintable(QStringLiteral("question %1").arg(n)));
                QTest::mouseClick(w->cell(n), Qt::LeftButton);
                QTRY_VERIFY(pageOf(*w, n) && !w->isTurningPage());
                for (QChar letter : right)
                    QTest::keyClick(w, Qt::Key(Qt::Key_A + (letter.unicode() - u'A')));
                QTRY_COMPARE_WITH_TIMEOUT(stateOf(*db, n), QStringLiteral("1|") + right, 10000);
            }
            expectedRights << QStringLiteral("2");
            begin = end + 1;
        }
        pressInSummary(&exam::TFrm_HandInSummary::btnHandIn);
        leaveResultsWhenShown(true);
        QTest::mouseClick(w->btn5, Qt::LeftButton);
        QTRY_VERIFY(w->HandedIn);
        QCOMPARE(testsupport::rowsText(*db, "select cast(RIGHT_TOTAL as integer) from TBL_KNOWLEDGE_SCORE "
                                            "where SUBJECT_TYPE_TITLE <> '合计' order by rowid"),
                 expectedRights);
        w->close();
    }

    // A new paper shows only its own flags, never the last exam's; one taken
    // up again shows exactly the flags it had.
    void eachPaperHasItsOwnFlags()
    {
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        for (int n : {2, 5}) {
            QTest::mouseClick(w->cell(n), Qt::LeftButton);
            QTRY_VERIFY(pageOf(*w, n) && !w->isTurningPage());
            QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
        }
        QCOMPARE(exam::readFlags(*db), (QSet<int>{2, 5}));
        // The program ends with the exam under way: its window goes without a word.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        delete w.data();
        QVERIFY(exam::unfinishedSession(*db));

        auto *resumed = new TFrm_PeopleMachineMain(*db, services(), nullptr, TFrm_PeopleMachineMain::Start::Resume);
        resumed->show();
        QPointer<TFrm_PeopleMachineMain> r(resumed);
        QTRY_VERIFY(r->shownNumber() == 5 && r->wb1->isReady());
        for (int n = 1; n <= r->cellCount(); ++n)
            QCOMPARE(r->cell(n)->isFlagged(), n == 2 || n == 5);
        QVERIFY(r->btnFlag->isChecked());
        r->close(); // left: the exam is abandoned
        QTRY_VERIFY(!r);

        QPointer<TFrm_PeopleMachineMain> fresh = open(*db, 11);
        QTRY_VERIFY(pageOf(*fresh, 1));
        for (int n = 1; n <= fresh->cellCount(); ++n)
            QVERIFY2(!fresh->cell(n)->isFlagged() && !fresh->isFlagged(n), qPrintable(QStringLiteral("cell %1").arg(n)));
        QVERIFY(exam::readFlags(*db).isEmpty());
        QVERIFY(!fresh->btnFlag->isChecked());
        fresh->close();
    }

    void flagsAndTheHandInSummary()
    {
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        QCOMPARE(w->lbl_legendFlagged->text(), QStringLiteral("已标记"));
        // The button flags the question shown; F does the same; both undo.
        QTest::mouseClick(w->btnFlag, Qt::LeftButton);
        QVERIFY(w->isFlagged(1));
        QVERIFY(w->cell(1)->isFlagged());
        QTest::mouseClick(w->cell(4), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 4));
        QVERIFY(!w->btnFlag->isChecked());
        QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w->isFlagged(4));
        QVERIFY(w->btnFlag->isChecked());
        QTest::mouseClick(w->cell(1), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 1));
        QVERIFY(w->btnFlag->isChecked());
        QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!w->isFlagged(1));
        QVERIFY(!w->cell(1)->isFlagged());
        QVERIFY(w->cell(4)->isFlagged());
        // Flags are kept with the answers.
        QCOMPARE(exam::readFlags(*db), QSet<int>{4});
        db->exec("update ICOM_Person_Machine set IF_TRUE = 1, USER_ANSWER = 'A' where LSID in (1, 2, 3) and LEVEL_TYPE = 1");
        const int total = exam::ProblemTotal(*db);

        // The summary tells the counts and goes to the first open or flagged question.
        QString counts;
        whenSummaryShown([&counts](exam::TFrm_HandInSummary *s) {
            counts = s->lblCounts->text();
            QVERIFY(!s->btnLeave);
            QTest::mouseClick(s->btnGoFlagged, Qt::LeftButton);
        });
        QTest::mouseClick(w->btn5, Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 4));
        QCOMPARE(counts, QStringLiteral("共 %1 题：已答 3 题，未答 %2 题，标记 1 题").arg(total).arg(total - 3));
        QCOMPARE(w->cell(4)->colour(), exam::kCellCurrent);
        QTest::mouseClick(w->cell(10), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 10));
        const auto went = pressInSummary(&exam::TFrm_HandInSummary::btnGoUnanswered);
        QTest::keyClick(w, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(*went);
        QTRY_VERIFY(pageOf(*w, 4));
        // Esc (or 继续答题) goes back to the exam without a hand-in.
        const auto escaped = whenSummaryShown([](exam::TFrm_HandInSummary *s) { QTest::keyClick(s, Qt::Key_Escape); });
        QTest::mouseClick(w->btn5, Qt::LeftButton);
        QTRY_VERIFY(*escaped);
        QTRY_VERIFY(!w->handInSummary());
        QVERIFY(!w->HandedIn);
        QCOMPARE(number(*db, "select count(*) from TBL_KNOWLEDGE_SCORE"), 0);
        w->close();
    }

    void keysAnswerAndMove()
    {
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        // Keys reach the window whether the page or the window has the focus.
        QVERIFY(testsupport::clickInPage(*w->wb1, optionId(*db, 1, false), [&] { return stateOf(*db, 1).startsWith('2'); }));
        const QString right = testsupport::scalarText(*db, "select QUESTION_CODE from ICOM_Person_Machine_Answer where IF_RIGHT = 1 and "
                                                          "LEVEL_ID = (select LEVEL_ID from ICOM_Person_Machine where LSID = 1 and LEVEL_TYPE = 1)")
                                  .toUpper();
        QTest::keyClick(w->wb1->focusProxy(), Qt::Key(Qt::Key_A + (right.at(0).unicode() - 'A')));
        QTRY_COMPARE(stateOf(*db, 1), QStringLiteral("1|") + right);
        QTest::keyClick(w->wb1->focusProxy(), Qt::Key_Right);
        QTRY_VERIFY(pageOf(*w, 2));
        QTest::keyClick(w, Qt::Key_1);
        QTRY_VERIFY(stateOf(*db, 2) != QLatin1String("0|"));
        QCOMPARE(stateOf(*db, 2).section('|', 1), QStringLiteral("A"));
        QTest::keyClick(w, Qt::Key_Left);
        QTRY_VERIFY(pageOf(*w, 1));
        // A case question: letters tick and untick boxes.
        const int caseNo = firstOfKind(*db, 97);
        QTest::mouseClick(w->cell(caseNo), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, caseNo));
        QTest::keyClick(w, Qt::Key_A);
        QTRY_COMPARE(stateOf(*db, caseNo).section('|', 1), QStringLiteral("A"));
        QTest::keyClick(w, Qt::Key_C);
        QTRY_COMPARE(stateOf(*db, caseNo).section('|', 1), QStringLiteral("AC"));
        QTest::keyClick(w, Qt::Key_A);
        QTRY_COMPARE(stateOf(*db, caseNo).section('|', 1), QStringLiteral("C"));

        // F is option F, never the flag (Ctrl+F flags): a case question with six options or more.
        const int sixNo = number(*db, "select min(p.LSID) from ICOM_Person_Machine p where p.LEVEL_TYPE = 97 and "
                                      "(select count(*) from ICOM_Person_Machine_Answer a where a.LEVEL_ID = p.LEVEL_ID) >= 6");
        QVERIFY(sixNo > 0);
        QTest::mouseClick(w->cell(sixNo), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, sixNo) && !w->isTurningPage());
        const QString ticked = stateOf(*db, sixNo).section('|', 1);
        QVERIFY(!ticked.contains(QLatin1Char('F')));
        QTest::keyClick(w, Qt::Key_F);
        QTRY_COMPARE(stateOf(*db, sixNo).section('|', 1), ticked + QLatin1Char('F'));
        QVERIFY(!w->isFlagged(sixNo));
        QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w->isFlagged(sixNo));
        QCOMPARE(stateOf(*db, sixNo).section('|', 1), ticked + QLatin1Char('F'));

        // A shared-option list as long as they come (A to O): the last letter chooses the last option.
        const int listNo = firstOfKind(*db, 98);
        db->exec(QStringLiteral("update ICOM_B_RADIO_LEVEL_TABLE set Answer_Count = 20 where level_id = "
                                "(select UPPER_LEVEL_ID from ICOM_Person_Machine where LSID = %1 and LEVEL_TYPE = 98)")
                     .arg(listNo));
        QTest::mouseClick(w->cell(listNo), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, listNo) && !w->isTurningPage());
        for (const auto &[key, letter] : {std::pair{Qt::Key_M, "M"}, std::pair{Qt::Key_O, "O"}}) {
            QTest::keyClick(w, key);
            QTRY_COMPARE(stateOf(*db, listNo).section('|', 1), QString::fromLatin1(letter));
        }
        w->close();
    }

    // Tab never stops on the window itself, and comes onto the board at the question shown.
    void tabReachesTheBoardAtTheQuestionShown()
    {
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        for (int n = 1; n <= 4; ++n) {
            QTest::keyClick(w, Qt::Key_Right);
            QTRY_VERIFY(pageOf(*w, n + 1) && !w->isTurningPage());
        }
        QCOMPARE(w->CurrentNo, 5);
        w->btn_Next->setFocus(Qt::TabFocusReason);
        exam::BoardCellWidget *reached = nullptr;
        for (int i = 0; i < 20 && !reached; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != w.data());
            reached = qobject_cast<exam::BoardCellWidget *>(QApplication::focusWidget());
        }
        QVERIFY(reached);
        QCOMPARE(reached->tag(), 5);
        w->close();
    }

    void timeWarningsNeverBlock()
    {
        base::Clock::set(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        QVERIFY(w->lbl_warning->isHidden());
        const QRect pageAt(w->wb1->mapTo(w, QPoint(0, 0)), w->wb1->size());
        const struct {
            int minutesGone;
            const char *text;
        } marks[] = {{89, nullptr},
                     {90, "距离考试结束还有30分钟，请合理安排时间。"},
                     {105, "距离考试结束还有15分钟，请合理安排时间。"},
                     {115, "距离考试结束还有5分钟，请合理安排时间。"},
                     {119, "考试时间仅剩最后1分钟，时间到将自动交卷。"}};
        const QDateTime start = base::Clock::now();
        for (const auto &m : marks) {
            base::Clock::set(start.addSecs(m.minutesGone * 60));
            w->tmrtime1Timer();
            if (!m.text) {
                QVERIFY(w->lbl_warning->isHidden());
                continue;
            }
            QVERIFY(w->lbl_warning->isVisible());
            QCOMPARE(w->lbl_warning->text(), QString::fromUtf8(m.text));
            // The question stays where it was; the strip covers none of the footer's controls.
            QCoreApplication::processEvents();
            QCOMPARE(QRect(w->wb1->mapTo(w, QPoint(0, 0)), w->wb1->size()), pageAt);
            const QRect strip(w->lbl_warning->mapTo(w, QPoint(0, 0)), w->lbl_warning->size());
            QVERIFY(QRect(w->pnlFooter->mapTo(w, QPoint(0, 0)), w->pnlFooter->size()).contains(strip));
            for (QWidget *c : {static_cast<QWidget *>(w->btn_Next), static_cast<QWidget *>(w->btn5),
                               static_cast<QWidget *>(w->lbl_time), static_cast<QWidget *>(w->pb1)})
                QVERIFY2(!QRect(c->mapTo(w, QPoint(0, 0)), c->size()).intersects(strip), qPrintable(c->objectName()));
            QVERIFY(w->lbl_warning->width() >= w->lbl_warning->fontMetrics().horizontalAdvance(w->lbl_warning->text()));
            // ... and is read out by a screen reader from the page's live region.
            QTRY_COMPARE(testsupport::evaluate(*w->wb1, QStringLiteral("document.getElementById('zt-live').textContent")).toString(),
                         QString::fromUtf8(m.text));
        }
        // Nothing modal came up, and answering goes on under the banner.
        QVERIFY(MessageBoxSeam::shown().isEmpty());
        QVERIFY(!qobject_cast<QDialog *>(QApplication::activeModalWidget()));
        QVERIFY(testsupport::clickInPage(*w->wb1, optionId(*db, 1, true), [&] { return stateOf(*db, 1).startsWith('1'); }));
        QVERIFY(w->lbl_time->styleSheet().contains(QStringLiteral("background: #d02a2a")));
        w->close();
    }

    // Time runs out while a part rule's box is up: the box goes, the results
    // come up alone, and the page the box was about stays unturned.
    void timeUpClosesAPartRuleBox()
    {
        base::Clock::set(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        const int end1 = number(*db, "select count(*) from ICOM_Person_Machine where LEVEL_TYPE = 1");
        QTest::mouseClick(w->cell(end1), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, end1) && !w->isTurningPage());
        // The part 2 notice comes up as a real box; the clock runs out under it.
        QPointer<ui::TFrmMessageBox> box;
        auto boxPoll = std::make_shared<std::function<void()>>();
        *boxPoll = [&box, w, boxPoll] {
            box = qobject_cast<ui::TFrmMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                QTimer::singleShot(20, *boxPoll);
                return;
            }
            base::Clock::advance(exam::kExamMinutes * 60 * 1000);
            if (w)
                w->tmrtime1Timer();
        };
        QTimer::singleShot(20, *boxPoll);
        bool boxBehindResults = true;
        bool resultsSeen = false;
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&, poll] {
            auto *results = qobject_cast<exam::TFrm_Knowledge *>(QApplication::activeModalWidget());
            if (!results || !results->isVisible()) {
                QTimer::singleShot(20, *poll);
                return;
            }
            resultsSeen = true;
            boxBehindResults = box && box->isVisible();
            QTest::mouseClick(results->SpeedButton1, Qt::LeftButton);
            // A box left behind would hold the test in its loop: it fails, not hangs.
            if (box && box->isVisible())
                box->answer(ui::ModalResult::OK);
        };
        QTimer::singleShot(20, *poll);
        QTest::mouseClick(w->btn_Next, Qt::LeftButton);
        QTRY_VERIFY(resultsSeen);
        QVERIFY(!boxBehindResults);
        QTRY_VERIFY(w->HandedIn);
        QCOMPARE(w->CurrentNo, end1);
        QCOMPARE(number(*db, "select count(*) from ZT_EXAM_HISTORY"), 1);
        w->close();
    }

    // The program ended mid-exam (the window went without closing): the
    // exam is taken up again with its paper, answers, flags, question and time.
    void anExamCutShortIsTakenUpAgain()
    {
        base::Clock::set(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        QVERIFY(testsupport::clickInPage(*w->wb1, optionId(*db, 1, true), [&] { return stateOf(*db, 1).startsWith('1'); }));
        QTest::mouseClick(w->btnFlag, Qt::LeftButton);
        base::Clock::advance((37 * 60 + 20) * 1000);
        QTest::mouseClick(w->cell(6), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 6));
        const QString paper = testsupport::scalarText(*db, "select group_concat(LEVEL_ID) from ICOM_Person_Machine");
        const int left = w->secondsLeft();
        delete w.data();

        const std::optional<exam::SessionProgress> kept = exam::unfinishedSession(*db);
        QVERIFY(kept);
        QCOMPARE(kept->currentNo, 6);
        QVERIFY(qAbs(kept->secondsLeft - left) <= 15);
        // Time the program was not running does not count.
        base::Clock::advance(5 * 60000);
        auto *again = new TFrm_PeopleMachineMain(*db, services(99), nullptr, TFrm_PeopleMachineMain::Start::Resume);
        QPointer<TFrm_PeopleMachineMain> r(again);
        r->resize(1280, 800);
        r->show();
        QTRY_VERIFY(pageOf(*r, 6));
        QCOMPARE(testsupport::scalarText(*db, "select group_concat(LEVEL_ID) from ICOM_Person_Machine"), paper);
        QVERIFY(qAbs(r->secondsLeft() - left) <= 15);
        QCOMPARE(r->CurrentNo, 6);
        QCOMPARE(r->cell(6)->colour(), exam::kCellCurrent);
        QCOMPARE(r->cell(1)->colour(), exam::kCellAnswered);
        QVERIFY(r->isFlagged(1));
        QVERIFY(r->cell(1)->isFlagged());
        QCOMPARE(r->lbl_answered->text(), QStringLiteral("1"));
        QVERIFY(r->btn_Prev->isEnabled());
        QVERIFY(MessageBoxSeam::shown().isEmpty());
        // Handed in, nothing is left to take up.
        pressInSummary(&exam::TFrm_HandInSummary::btnHandIn);
        leaveResultsWhenShown(true);
        QTest::mouseClick(r->btn5, Qt::LeftButton);
        QTRY_VERIFY2(r->HandedIn, qPrintable(handInState(*r)));
        QVERIFY(!exam::unfinishedSession(*db));
        r->close();
    }

    // Every board cell, the legend and the whole status line stay in sight on
    // small screens; the status line does not move when the minutes lose a digit.
    void smallScreensShowEverything_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1440x900") << QSize(1440, 900);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void smallScreensShowEverything()
    {
        QFETCH(QSize, size);
        base::Clock::set(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
        auto db = bank();
        auto *raw = new TFrm_PeopleMachineMain(*db, services());
        QPointer<TFrm_PeopleMachineMain> w(raw);
        w->resize(size);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY(pageOf(*w, 1));
        QCOMPARE(w->size(), size);
        const int viewWidth = w->ScrollBox1->viewport()->width();
        for (int n = 1; n <= w->cellCount(); ++n)
            QVERIFY2(w->cell(n)->geometry().right() < viewWidth, qPrintable(QStringLiteral("cell %1").arg(n)));
        for (QLabel *l : {w->lbl_legendAnswered, w->lbl_legendCurrent, w->lbl_legendOpen, w->lbl_legendFlagged})
            QVERIFY2(l->geometry().right() < viewWidth, qPrintable(l->text()));
        // The board scrolls to its last cell.
        QWidget *last = w->cell(w->cellCount());
        w->ScrollBox1->ensureWidgetVisible(last);
        const QRect lastSeen(last->mapTo(w->ScrollBox1->viewport(), QPoint(0, 0)), last->size());
        QVERIFY(w->ScrollBox1->viewport()->rect().contains(lastSeen));
        // Where the board scrolls, its bar can be seen: the handle stands out
        // from the track and the board beside it (contrast of 3 to 1 at least).
        if (QScrollBar *bar = w->ScrollBox1->verticalScrollBar(); bar->maximum() > 0) {
            const QImage image = bar->grab().toImage();
            const auto luminance = [](QRgb c) {
                const auto lin = [](int v) {
                    const double s = v / 255.0;
                    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
                };
                return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
            };
            double darkest = 1, lightest = 0;
            for (int y = 0; y < image.height(); ++y) {
                const double l = luminance(image.pixel(image.width() / 2, y));
                darkest = std::min(darkest, l);
                lightest = std::max(lightest, l);
            }
            QVERIFY2((lightest + 0.05) / (darkest + 0.05) >= 3.0,
                     qPrintable(QStringLiteral("scroll bar contrast %1").arg((lightest + 0.05) / (darkest + 0.05))));
        }
        // The whole status line is inside the footer, its counter on one line.
        const int footerRight = w->pnlFooter->width();
        for (QWidget *part : {static_cast<QWidget *>(w->lbl_time), static_cast<QWidget *>(w->lbl_answered),
                              static_cast<QWidget *>(w->lbl_total), static_cast<QWidget *>(w->pb1)}) {
            const QRect r(part->mapTo(w->pnlFooter, QPoint(0, 0)), part->size());
            QVERIFY2(r.right() < footerRight && r.left() >= 0, qPrintable(part->objectName()));
        }
        QCOMPARE(w->lbl_answered->mapTo(w, QPoint(0, 0)).y(), w->lbl_total->mapTo(w, QPoint(0, 0)).y());
        QCOMPARE(w->lbl_answered->height(), w->lbl_total->height());
        QVERIFY(w->lbl_total->width() >= w->lbl_total->fontMetrics().horizontalAdvance(w->lbl_total->text()));
        for (ExamPictureButton *b : {w->btn_Prev, w->btn_Next, w->btnFlag, w->btn3, w->btn5})
            QVERIFY2(b->geometry().right() < footerRight, qPrintable(b->text()));
        const int counterAt = w->lbl_total->mapTo(w, QPoint(0, 0)).x();
        base::Clock::advance(111 * 60000); // from 120 minutes to 9
        w->tmrtime1Timer();
        QCOMPARE(w->lbl_time->text(), QStringLiteral("9"));
        QCoreApplication::processEvents();
        QCOMPARE(w->lbl_total->mapTo(w, QPoint(0, 0)).x(), counterAt);
        w->close();
    }

    void aShortBankNumbersTheBoardWithoutGaps()
    {
        auto db = bank();
        db->exec("delete from ICOM_RADIO_LEVEL_TABLE where LEVEL_ID not in "
                 "(select LEVEL_ID from ICOM_RADIO_LEVEL_TABLE order by LEVEL_ID limit 12)");
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        QCOMPARE(w->cellCount(), exam::ProblemTotal(*db));
        QCOMPARE(w->cell(12)->caption(), QStringLiteral("12"));
        QCOMPARE(w->cell(13)->caption(), QStringLiteral("21.1"));
        w->close();
    }

    void anEmptyPaperOpens()
    {
        Database db;
        testsupport::openExamDatabase(db, m_dir.filePath("empty.db3"), testsupport::scratchKey());
        QPointer<TFrm_PeopleMachineMain> w = open(db);
        QVERIFY(w);
        QCOMPARE(w->cellCount(), 0);
        QCOMPARE(w->lbl_total->text(), QStringLiteral("/0"));
        QVERIFY(!w->btn_Next->isEnabled());
        QVERIFY(!w->btn_Prev->isEnabled());
        w->btn_NextClick();
        w->btn_PrevClick();
        w->Dy_panelClick(1);
        pressInSummary(&exam::TFrm_HandInSummary::btnHandIn);
        leaveResultsWhenShown(false);
        w->btn5Click();
        QTRY_VERIFY2(w->HandedIn, qPrintable(handInState(*w)));
        QCOMPARE(number(db, "select count(*) from TBL_KNOWLEDGE_SCORE"), 0);
        w->close();
        QTRY_VERIFY(!w);
    }

    void calculatorBesideTheQuestion()
    {
        auto db = bank();
        QPointer<TFrm_PeopleMachineMain> w = open(*db);
        QTRY_VERIFY(pageOf(*w, 1));
        QTest::mouseClick(w->btn3, Qt::LeftButton);
        QPointer<exam::TFrm_Calculator> calc = w->calculator();
        QVERIFY(calc);
        QVERIFY(calc->isVisible());
        QVERIFY(!calc->isModal());
        QTest::mouseClick(w->btn3, Qt::LeftButton);
        QCOMPARE(w->calculator(), calc.data());
        QCOMPARE(w->findChildren<exam::TFrm_Calculator *>().size(), 1);

        for (const char *face : {"1", "4", "4", "√", "×", "3", "="})
            QTest::mouseClick(calc->key(QString::fromUtf8(face)), Qt::LeftButton);
        QCOMPARE(calc->displayText(), QStringLiteral("36"));
        // Typed into the calculator, digits are the calculator's, not the exam's answers.
        QApplication::setActiveWindow(calc);
        calc->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), calc.data());
        QTest::keyClick(calc, Qt::Key_Escape);
        QTest::keyClicks(calc, "1234567890123456+1");
        QTest::keyClick(calc, Qt::Key_Return);
        QCOMPARE(calc->displayText(), QStringLiteral("1234567890123457"));
        QTest::keyClicks(calc, "7/0=");
        QCOMPARE(calc->displayText(), QStringLiteral("除数不能为零"));
        QCOMPARE(stateOf(*db, 1), QStringLiteral("0|"));
        // The exam goes on meanwhile: the window still takes clicks.
        QTest::mouseClick(w->cell(2), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 2));

        // The way out by keys: Tab reaches its close button, which has a name of its own.
        auto *closeKey = calc->findChild<QPushButton *>(QStringLiteral("calc_close"));
        QVERIFY(closeKey);
        QCOMPARE(closeKey->accessibleName(), QStringLiteral("关闭计算器"));
        QCOMPARE(calc->key(QStringLiteral("×"))->accessibleName(), QStringLiteral("乘"));
        QApplication::setActiveWindow(calc);
        calc->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), calc.data());
        QTest::keyClick(calc, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), closeKey);
        // Esc clears first, then closes; the exam has the keys again.
        calc->setFocus();
        QTest::keyClicks(calc, "12");
        QTest::keyClick(calc, Qt::Key_Escape);
        QVERIFY(calc);
        QCOMPARE(calc->displayText(), QStringLiteral("0"));
        QTest::keyClick(calc, Qt::Key_Escape);
        QTRY_VERIFY(!calc);
        QTRY_COMPARE(QApplication::activeWindow(), w.data());
        w->close();
    }

    // 历次成绩 on the login screen: after a second paper has been drawn and
    // handed in, the first hand-in's score table and review still open, with
    // the first paper's questions and the answers clicked in it.
    void earlierHandInsFromTheLoginScreen()
    {
        auto db = bank();
        // The grid's cells, row by row.
        const auto gridLines = [](QTableWidget *grid) { return testsupport::tableLines(grid); };
        // Hands the window's paper in and reads the score table it shows.
        const auto handInAndRead = [&](TFrm_PeopleMachineMain &w) {
            auto shown = std::make_shared<QStringList>();
            auto poll = std::make_shared<std::function<void()>>();
            *poll = [poll, shown, gridLines] {
                auto *results = qobject_cast<exam::TFrm_Knowledge *>(QApplication::activeModalWidget());
                if (!results || !results->isVisible()) {
                    QTimer::singleShot(50, *poll);
                    return;
                }
                *shown = gridLines(results->grid);
                QTest::mouseClick(results->SpeedButton1, Qt::LeftButton);
            };
            QTimer::singleShot(50, *poll);
            pressInSummary(&exam::TFrm_HandInSummary::btnHandIn);
            QTest::mouseClick(w.btn5, Qt::LeftButton);
            return shown;
        };
        const QString paperSql = QStringLiteral("select group_concat(LEVEL_ID) from ICOM_Person_Machine");
        // The question texts of the paper drawn now, by number.
        const auto stems = [&] {
            QMap<int, QString> out;
            Statement st = db->prepare(
                QStringLiteral("select LSID, LEVEL_VALUE from ICOM_Person_Machine where LEVEL_TYPE not in (3, 7, 8)"));
            while (st.next())
                out.insert(static_cast<int>(st.integer(0)), st.text(1));
            return out;
        };

        // The first paper: question 1 right, question 2 wrong, by clicks in the page.
        QPointer<TFrm_PeopleMachineMain> w = open(*db, 7);
        QTRY_VERIFY(pageOf(*w, 1));
        QVERIFY(testsupport::clickInPage(*w->wb1, optionId(*db, 1, true), [&] { return stateOf(*db, 1).startsWith('1'); }));
        QTest::mouseClick(w->cell(2), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 2));
        QVERIFY(testsupport::clickInPage(*w->wb1, optionId(*db, 2, false), [&] { return stateOf(*db, 2).startsWith('2'); }));
        const QString firstPaper = testsupport::scalarText(*db, paperSql);
        const QMap<int, QString> firstStems = stems();
        const QString firstAnswer = stateOf(*db, 2).section(QLatin1Char('|'), 1);
        const int firstTotal = exam::ProblemTotal(*db);
        const auto firstGrid = handInAndRead(*w);
        QTRY_VERIFY2(w->HandedIn, qPrintable(handInState(*w)));
        QCOMPARE(firstGrid->size(), 5);
        w->close();
        QTRY_VERIFY(!exam::Frm_PeopleMachineMain);

        // A second paper, drawn into the same tables, question 2 left open.
        w = open(*db, 8);
        QTRY_VERIFY(pageOf(*w, 1));
        QVERIFY(testsupport::scalarText(*db, paperSql) != firstPaper);
        const QMap<int, QString> secondStems = stems();
        // A number whose question is on one paper only, either way.
        int only = 0;
        for (auto it = firstStems.cbegin(); it != firstStems.cend() && !only; ++it)
            if (secondStems.contains(it.key()) && !secondStems.values().contains(it.value()) &&
                !firstStems.values().contains(secondStems.value(it.key())))
                only = it.key();
        QVERIFY(only > 0);
        QVERIFY(testsupport::clickInPage(*w->wb1, optionId(*db, 1, false), [&] { return stateOf(*db, 1).startsWith('2'); }));
        const auto secondGrid = handInAndRead(*w);
        QTRY_VERIFY2(w->HandedIn, qPrintable(handInState(*w)));
        QVERIFY(*secondGrid != *firstGrid);
        w->close();
        QTRY_VERIFY(!exam::Frm_PeopleMachineMain);

        // The exam button's login screen: 历次成绩 lists both, the newest first.
        QPointer<exam::TFrm_PeopleMachineLogin> login =
            qobject_cast<exam::TFrm_PeopleMachineLogin *>(exam::openExamEntry(*db, services()));
        QVERIFY(login);
        QVERIFY(QTest::qWaitForWindowExposed(login));
        QTest::mouseClick(login->btnHistory, Qt::LeftButton);
        QPointer<exam::TFrm_ExamHistory> history = testsupport::waitForWindow<exam::TFrm_ExamHistory>("exam::TFrm_ExamHistory");
        QVERIFY(history);
        QVERIFY(QTest::qWaitForWindowExposed(history));
        QCOMPARE(history->rowIds(), (QList<qint64>{2, 1}));
        QCOMPARE(history->grid->item(1, 4)->text(), QStringLiteral("可回顾"));
        QCOMPARE(history->grid->item(1, 2)->text(), firstGrid->last().section(QLatin1Char('|'), 4, 4));

        // The older row, then 查看成绩: the first hand-in's score table.
        const QRect older = history->grid->visualItemRect(history->grid->item(1, 0));
        QTest::mouseClick(history->grid->viewport(), Qt::LeftButton, {}, older.center());
        QCOMPARE(history->grid->currentRow(), 1);
        QTest::mouseClick(history->btnOpen, Qt::LeftButton);
        QPointer<exam::TFrm_Knowledge> results = testsupport::waitForWindow<exam::TFrm_Knowledge>("exam::TFrm_Knowledge");
        QVERIFY(results);
        QCOMPARE(results->handInId(), qint64(1));
        QTRY_COMPARE(gridLines(results->grid), *firstGrid);

        // Its review: the first paper's questions and the answer clicked then.
        QTest::mouseClick(results->btnReview, Qt::LeftButton);
        QTRY_VERIFY(results->review() && results->review()->isVisible());
        QPointer<exam::ReviewWindow> review = results->review();
        QVERIFY(pages::waitForLoad(*review->view));
        QCOMPARE(review->listedNumbers().size(), firstTotal);
        const QString page = review->view->browserPage()->pageText();
        QVERIFY(page.contains(firstStems.value(only)));
        QVERIFY(!page.contains(secondStems.value(only)));
        QTRY_COMPARE(testsupport::evaluate(*review->view, QStringLiteral("document.querySelector('#review_2 .zr-given').textContent"))
                         .toString(),
                     firstAnswer);
        QVERIFY(review->lblCounts->text().contains(QStringLiteral("答对 1 · 答错 1 · 未答 %1").arg(firstTotal - 2)));
        review->close();
        QTRY_VERIFY(!review);
        QTest::mouseClick(results->imgClose, Qt::LeftButton);
        QTRY_VERIFY(!results);

        // Enter on the list opens the current row, once.
        history->grid->setCurrentCell(0, 0);
        history->activateWindow();
        QTRY_VERIFY(history->isActiveWindow());
        history->grid->setFocus();
        QTest::keyClick(history->grid, Qt::Key_Return);
        QTRY_COMPARE(testsupport::visibleWindowsOf("exam::TFrm_Knowledge").size(), 1);
        results = testsupport::waitForWindow<exam::TFrm_Knowledge>("exam::TFrm_Knowledge");
        QCOMPARE(results->handInId(), qint64(2));
        QTRY_COMPARE(gridLines(results->grid), *secondGrid);
        QTest::mouseClick(results->SpeedButton1, Qt::LeftButton);
        QTRY_VERIFY(!results);

        QTest::mouseClick(history->btnClose, Qt::LeftButton);
        QTRY_VERIFY(!history);
        login->close();
        QTRY_VERIFY(!login);
    }
};

ZT_PAGES_TEST_MAIN(TestExamWindow)
#include "tst_examwindow.moc"
