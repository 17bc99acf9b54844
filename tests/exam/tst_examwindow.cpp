#include "base/Clock.h"
#include "collections/CollectionStore.h"
#include "exam/Calculator.h"
#include "exam/ExamRules.h"
#include "exam/ExamWidgets.h"
#include "exam/ExamWindow.h"
#include "exam/ResultsWindow.h"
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
#include <QTableWidget>
#include <QtTest>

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
        QVERIFY(!w->btn_Prev->isEnabled());
        QVERIFY(w->btn_Next->isEnabled());
        QCOMPARE(w->lbl_total->text(), QStringLiteral("/%1").arg(total));
        QCOMPARE(w->lbl_answered->text(), QStringLiteral("0"));
        QCOMPARE(w->lbl_time->text(), QStringLiteral("120"));
        QCOMPARE(w->lbl_legendAnswered->text(), QStringLiteral("已答"));
        QVERIFY(w->wb1->browserPage()->pageText().contains(QStringLiteral("<p>第1题&nbsp&nbsp")));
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

        // A case question: ticking a box and taking it away again leaves it answered, wrong, empty.
        const int caseNo = firstOfKind(*db, 97);
        QTest::mouseClick(w->cell(caseNo), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, caseNo));
        QCOMPARE(w->CurrentNo, caseNo);
        const QString box = optionId(*db, caseNo, true);
        QVERIFY(testsupport::clickInPage(*w->wb1, box, [&] { return stateOf(*db, caseNo) != QLatin1String("0|"); }));
        QVERIFY(testsupport::clickInPage(*w->wb1, box, [&] { return stateOf(*db, caseNo) == QLatin1String("2|"); }));
        QCOMPARE(w->lbl_answered->text(), QStringLiteral("2"));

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
        choose(QStringLiteral("daan"));
        QTRY_COMPARE(stateOf(*db, listNo), QStringLiteral("2|DAAN"));
        QCOMPARE(w->lbl_answered->text(), QStringLiteral("3"));

        // Back on question 1 its choice is ticked again.
        QTest::mouseClick(w->cell(1), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 1));
        QVERIFY(w->wb1->browserPage()->pageText().contains(QStringLiteral("value=\"%1\" checked=\"true\"").arg(right)));

        // Commands for questions that are not on the page change nothing.
        const QString before = testsupport::scalarText(*db, "select group_concat(IF_TRUE || USER_ANSWER) from ICOM_Person_Machine");
        w->wb1BeforeNavigate2(QStringLiteral("http://scbt_999/"));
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
        QCOMPARE(MessageBoxSeam::lastShown().text, exam::refusalText());
        QCOMPARE(w->CurrentNo, end1);
        QCOMPARE(w->shownNumber(), end1);

        // With part 1 complete the part 2 notice comes once, then question end1 + 1.
        db->exec("update ICOM_Person_Machine set IF_TRUE = 1 where LEVEL_TYPE = 1");
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->btn_Next, Qt::LeftButton);
        QCOMPARE(MessageBoxSeam::lastShown().text, exam::noticeText(exam::Notice::Part2));
        QTRY_VERIFY(pageOf(*w, end1 + 1));
        QCOMPARE(w->CurrentNo, end1 + 1);
        QCOMPARE(w->cell(end1 + 1)->colour(), exam::kCellCurrent);
        QCOMPARE(w->cell(end1)->colour(), exam::kCellAnswered);
        QVERIFY(w->btn_Prev->isEnabled());

        // Part 2 is open: back into part 1 is refused.
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->btn_Prev, Qt::LeftButton);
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

        leaveResultsWhenShown(true);
        QTest::mouseClick(w->btn5, Qt::LeftButton);
        QVERIFY(w->HandedIn);
        QVERIFY(!w->clockRunning());
        QCOMPARE(number(*db, "select count(*) from TBL_KNOWLEDGE_SCORE"), 4);
        QCOMPARE(testsupport::scalarText(*db, "select RIGHT_TOTAL || '/' || PROBLEM_TOTAL from TBL_KNOWLEDGE_SCORE where SUBJECT_TYPE_ID = 1"),
                 QStringLiteral("1.0/20.0"));
        QCOMPARE(number(*db, "select count(*) from tbl_collect where FUNCTION_TYPE = 3"), 1);
        // Right green, wrong red, the rest keep their colour; the legend tells which is which.
        QCOMPARE(w->cell(2)->colour(), exam::kCellAnswered);
        QCOMPARE(w->cell(3)->colour(), exam::kCellCurrent);
        QVERIFY(w->cell(4)->hasFaceColour());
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
        QTest::mouseClick(w->img2, Qt::LeftButton);
        QTRY_VERIFY(!w);
        QCOMPARE(number(*db, "select count(*) from TBL_KNOWLEDGE_SCORE"), 0);
        QCOMPARE(number(*db, "select count(*) from tbl_collect"), 0);
        QCOMPARE(stateOf(*db, 1), QStringLiteral("2|"));
        QVERIFY(MessageBoxSeam::shown().isEmpty());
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
        leaveResultsWhenShown(false);
        w->btn5Click();
        QVERIFY(w->HandedIn);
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
        QTest::keyClick(calc, Qt::Key_Escape);
        QTest::keyClicks(calc, "1234567890123456+1");
        QTest::keyClick(calc, Qt::Key_Return);
        QCOMPARE(calc->displayText(), QStringLiteral("1234567890123457"));
        QTest::keyClicks(calc, "7/0=");
        QCOMPARE(calc->displayText(), QStringLiteral("除数不能为零"));
        // The exam goes on meanwhile: the window still takes clicks.
        QTest::mouseClick(w->cell(2), Qt::LeftButton);
        QTRY_VERIFY(pageOf(*w, 2));
        w->close();
        QTRY_VERIFY(!calc);
    }
};

ZT_PAGES_TEST_MAIN(TestExamWindow)
#include "tst_examwindow.moc"
