// The simulated exam as a candidate sits it: from the main window's exam
// button through the entry screens into the exam window, answering in the
// page, the part rule on Next, the board, the hand-in and the results.
//
// With ZT_EXAM_SHOTS=<folder> set (and a real display) the screens are also
// photographed there with imagemagick's import, for looking at them.

#include "app/MainWindow.h"
#include "base/Clock.h"
#include "exam/EntryWindows.h"
#include "exam/ExamRules.h"
#include "exam/ExamWidgets.h"
#include "exam/HandInDialog.h"
#include "exam/ExamWindow.h"
#include "exam/ResultsWindow.h"
#include "exam/ReviewWindow.h"
#include "pages/PageView.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "store/Schema.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "tools/qbank/BankSource.h"
#include "tools/qbank/BankWriter.h"
#include "ui/MessageBox.h"
#include "ui/PictureButton.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <algorithm>
#include <functional>

using exam::TFrm_PeopleMachineMain;
using store::Database;
using store::Statement;
using ui::MessageBoxSeam;

namespace {

template <typename T>
T *visibleTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Runs `act` once a visible top-level window of type T is up (it may be
// modal, so this must be set up before the click that opens it).
template <typename T>
void whenShown(std::function<void(T *)> act)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, act] {
        T *w = visibleTopLevel<T>();
        if (!w || QApplication::activeModalWidget() != w) {
            QTimer::singleShot(50, *poll);
            return;
        }
        act(w);
    };
    QTimer::singleShot(50, *poll);
}

void shot(const QString &name)
{
    const QString folder = qEnvironmentVariable("ZT_EXAM_SHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(700);
    QDir().mkpath(folder);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 folder + QLatin1Char('/') + name + QStringLiteral(".png")});
}

// The demo bank's sources in a fresh program folder with the program's pictures.
void loadDemoBank(const testsupport::TempProgramFolder &folder)
{
    QDir images(testsupport::appDir() + QStringLiteral("/images"));
    for (const QString &f : images.entryList(QDir::Files))
        QFile::copy(images.filePath(f), folder.path() + QStringLiteral("images/") + f);
    const qbank::LoadResult loaded = qbank::loadSources(testsupport::sourceDir() + "/data/bank");
    QVERIFY(loaded.ok());
    Database db;
    db.open(folder.databasePath(), testsupport::scratchKey(), Database::OpenMode::CreateIfMissing);
    store::createSchema(db);
    qbank::insertBank(loaded.bank, db);
}

// Presses Tab in the focused widget until `done` holds, at most `limit`
// times; the widgets passed on the way.
QList<QWidget *> tabUntil(const std::function<bool(QWidget *)> &done, int limit = 60)
{
    QList<QWidget *> passed;
    for (int i = 0; i < limit && !done(QApplication::focusWidget()); ++i) {
        // A window just shown or activated gives its focus a moment later.
        if (!QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 5000))
            break;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        passed << QApplication::focusWidget();
    }
    return passed;
}

} // namespace

class TestExamFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        MessageBoxSeam::reset();
        MessageBoxSeam::setFadeDuration(0);
        base::Clock::reset();
    }

    void cleanup()
    {
        base::Clock::reset();
    }

    void aCandidateSitsTheExam()
    {
        testsupport::TempProgramFolder folder;
        // The program's own pictures, so the screens look as they do for candidates.
        loadDemoBank(folder);
        store::TDm_Sqlite dm(folder.path(), testsupport::scratchKey());
        dm.open();
        Database &db = dm.db();

        app::TFrm_Main main;
        main.setDataModule(&dm);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        // The exam button opens a login screen, maximised, not modal.
        QTest::mouseClick(main.ImgPeopleMachine, Qt::LeftButton);
        QPointer<exam::TFrm_PeopleMachineLogin> login = visibleTopLevel<exam::TFrm_PeopleMachineLogin>();
        QVERIFY(login);
        QVERIFY(QTest::qWaitForWindowExposed(login));
        QVERIFY(!login->isModal());
        QCOMPARE(login->edtNumber->text(), QStringLiteral("00000000001"));
        const int m = login->screen()->geometry().width() / 2;
        QCOMPARE(login->lblTitle->x(), m - 190);
        QCOMPARE(login->RzBitBtn2->x(), m + 106);
        shot("exam-1-login");

        // 重新登录 goes back to the login screen; whatever the number, the details are the same.
        QTest::keyClicks(login->edtNumber, "99");
        whenShown<exam::TFrm_PeopleMachineType>([](exam::TFrm_PeopleMachineType *t) {
            QTest::mouseClick(t->SpeedButton1, Qt::LeftButton);
        });
        QTest::mouseClick(login->RzBitBtn1, Qt::LeftButton);
        QVERIFY(login && login->isVisible());
        QVERIFY(!visibleTopLevel<TFrm_PeopleMachineMain>());

        // 开始考试: the exam window shows question 1, then the two notices over it.
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QStringList details;
        whenShown<exam::TFrm_PeopleMachineType>([&details](exam::TFrm_PeopleMachineType *t) {
            for (QLabel *l : t->detailLines)
                details << l->text();
            shot("exam-2-details");
            QTest::mouseClick(t->SpeedButton2, Qt::LeftButton);
        });
        QTest::mouseClick(login->RzBitBtn1, Qt::LeftButton);
        QCOMPARE(details, exam::candidateDetails());
        QTRY_VERIFY(!login);
        QTRY_VERIFY(exam::Frm_PeopleMachineMain);
        QPointer<TFrm_PeopleMachineMain> w = exam::Frm_PeopleMachineMain;
        QTRY_COMPARE(MessageBoxSeam::shown().size(), 2);
        QCOMPARE(MessageBoxSeam::shown().at(0).text, exam::entryPartsText());
        QCOMPARE(MessageBoxSeam::shown().at(1).text, exam::entrySingleText());
        QVERIFY(w->isVisible());
        QCOMPARE(w->shownNumber(), 1);
        QCOMPARE(w->cell(1)->colour(), exam::kCellCurrent);
        QTRY_VERIFY(w->wb1->isReady());
        shot("exam-3-single");
        if (!qEnvironmentVariableIsEmpty("ZT_EXAM_SHOTS")) {
            // A notice as the candidate sees it, its carriage returns breaking the lines.
            auto *box = new ui::TFrmMessageBox;
            box->setViewCaption(exam::noticeText(exam::Notice::Part4));
            box->prepare();
            box->show();
            shot("exam-3b-notice");
            delete box;
        }

        // An answer clicked in the page is stored at once and greens its cell.
        const QString wrong = QStringLiteral("answer_select_") +
                              testsupport::scalarText(db, "select QUESTION_ID from ICOM_Person_Machine_Answer where IF_RIGHT = 0 and "
                                       "LEVEL_ID = (select LEVEL_ID from ICOM_Person_Machine where LSID = 1 and "
                                       "LEVEL_TYPE = 1) order by QUESTION_CODE limit 1");
        const QString sql = "select IF_TRUE from ICOM_Person_Machine where LSID = 1 and LEVEL_TYPE = 1";
        QVERIFY(testsupport::clickInPage(*w->wb1, wrong, [&] { return testsupport::scalarText(db, sql) == QLatin1String("2"); }));
        QCOMPARE(w->cell(1)->colour(), exam::kCellAnswered);
        QCOMPARE(w->lbl_answered->text(), QStringLiteral("1"));

        // Next from the end of part 1 is refused while part 1 has open questions.
        const int end1 = testsupport::scalarText(db, "select count(*) from ICOM_Person_Machine where LEVEL_TYPE = 1").toInt();
        QTest::mouseClick(w->cell(end1), Qt::LeftButton);
        QTRY_COMPARE(w->shownNumber(), end1);
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->btn_Next, Qt::LeftButton);
        // The move waits for the page to hand over an answer just given on it.
        QTRY_COMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("请答完您所答的题型，才允许答下一个题型"));
        QCOMPARE(w->CurrentNo, end1);

        // The other kinds, for the record.
        for (const auto &[kind, name] : {std::pair{98, "exam-4-shared-options"}, std::pair{93, "exam-5-shared-stem"}}) {
            const int n = testsupport::scalarText(db, QStringLiteral("select min(LSID) from ICOM_Person_Machine where LEVEL_TYPE = %1")
                                       .arg(kind))
                              .toInt();
            QTest::mouseClick(w->cell(n), Qt::LeftButton);
            QTRY_VERIFY(w->shownNumber() == n && w->wb1->isReady());
            shot(QString::fromLatin1(name));
        }

        // The board opens part 4 at once.
        const int caseNo =
            testsupport::scalarText(db, "select min(LSID) from ICOM_Person_Machine where LEVEL_TYPE = 97").toInt();
        QTest::mouseClick(w->cell(caseNo), Qt::LeftButton);
        QTRY_VERIFY(w->shownNumber() == caseNo && w->wb1->isReady());
        QCOMPARE(w->CurrentNo, caseNo);
        const QString right = QStringLiteral("answer_select_") +
                              testsupport::scalarText(db, QStringLiteral("select QUESTION_ID from ICOM_Person_Machine_Answer where "
                                                      "IF_RIGHT = 1 and LEVEL_ID = (select LEVEL_ID from "
                                                      "ICOM_Person_Machine where LSID = %1 and LEVEL_TYPE = 97) "
                                                      "order by QUESTION_CODE limit 1")
                                           .arg(caseNo));
        const QString caseSql =
            QStringLiteral("select IF_TRUE from ICOM_Person_Machine where LSID = %1 and LEVEL_TYPE = 97").arg(caseNo);
        QVERIFY(testsupport::clickInPage(*w->wb1, right, [&] { return testsupport::scalarText(db, caseSql) != QLatin1String("0"); }));
        const QString caseVerdict = testsupport::scalarText(db, caseSql);
        QTest::mouseClick(w->btn3, Qt::LeftButton);
        shot("exam-6-case-and-calculator");
        w->calculator()->close();

        // One exam at a time: while it runs, the main window takes no clicks
        // (nothing can be looked up mid-exam), and its exam button, reached
        // anyway, only brings this exam to the front.
        const QString paper = testsupport::scalarText(db, "select group_concat(LEVEL_ID) from ICOM_Person_Machine");
        QCOMPARE(w->windowModality(), Qt::ApplicationModal);
        QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, main.ImgPeopleMachine->mapTo(&main, QPoint(5, 5)));
        QTest::mouseClick(main.ImgPeopleMachine, Qt::LeftButton);
        QTest::qWait(200);
        QVERIFY(!visibleTopLevel<exam::TFrm_PeopleMachineLogin>());
        int exams = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<TFrm_PeopleMachineMain *>(top))
                ++exams;
        QCOMPARE(exams, 1);
        QCOMPARE(exam::Frm_PeopleMachineMain.data(), w.data());
        QCOMPARE(testsupport::scalarText(db, "select group_concat(LEVEL_ID) from ICOM_Person_Machine"), paper);
        QCOMPARE(testsupport::scalarText(db, caseSql), caseVerdict);

        // Two questions flagged for review; half an hour left brings the banner.
        QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
        QTest::mouseClick(w->cell(3), Qt::LeftButton);
        QTRY_COMPARE(w->shownNumber(), 3);
        QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w->cell(3)->isFlagged() && w->cell(caseNo)->isFlagged());
        base::Clock::set(base::Clock::now().addSecs(90 * 60));
        w->tmrtime1Timer();
        QVERIFY(w->lbl_warning->isVisible());
        shot("exam-6b-flags-and-warning");

        // Hand-in: the summary, the results, then the board by right and wrong.
        whenShown<exam::TFrm_HandInSummary>([](exam::TFrm_HandInSummary *s) {
            shot("exam-6c-summary");
            QTest::mouseClick(s->btnHandIn, Qt::LeftButton);
        });
        QStringList firstRow;
        QString lastTitle;
        int rows = 0;
        whenShown<exam::TFrm_Knowledge>([&](exam::TFrm_Knowledge *k) {
            rows = k->grid->rowCount();
            for (int c = 0; c < k->grid->columnCount(); ++c)
                firstRow << (k->grid->item(0, c) ? k->grid->item(0, c)->text() : QString());
            lastTitle = k->grid->item(rows - 1, 0) ? k->grid->item(rows - 1, 0)->text() : QString();
            shot("exam-7-results");
            QTest::mouseClick(k->SpeedButton1, Qt::LeftButton);
        });
        QTest::mouseClick(w->btn5, Qt::LeftButton);
        QTRY_VERIFY(w->HandedIn);
        // The four parts, then their total.
        QCOMPARE(rows, 5);
        QCOMPARE(lastTitle, QStringLiteral("合计"));
        QCOMPARE(firstRow.mid(1), (QStringList{QString::number(end1), "0", QString::number(end1), "0", "0%"}));
        QVERIFY(w->HandedIn);
        QCOMPARE(w->cell(1)->colour(), exam::kCellCurrent);
        QCOMPARE(w->cell(caseNo)->colour(), caseVerdict == QLatin1String("1") ? exam::kCellAnswered : exam::kCellCurrent);
        QVERIFY(w->cell(2)->hasFaceColour());
        QCOMPARE(w->lbl_legendAnswered->text(), QStringLiteral("正确"));
        QCOMPARE(testsupport::scalarText(db, "select count(*) from tbl_collect where FUNCTION_TYPE = 3"),
                 caseVerdict == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("2"));
        // Each answered question of the paper is in the review log, the
        // wrong ones as wrong.
        const QString answered = testsupport::scalarText(
            db, "select count(*) from ICOM_Person_Machine where IF_TRUE in (1, 2)");
        QVERIFY(answered.toInt() > 0);
        QCOMPARE(testsupport::scalarText(db, "select count(*) from ZT_REVIEW_LOG where SOURCE = 'exam'"), answered);
        QCOMPARE(testsupport::scalarText(db, "select count(*) from ZT_REVIEW_LOG where SOURCE = 'exam' and IS_RIGHT = 0"),
                 testsupport::scalarText(db, "select count(*) from tbl_collect where FUNCTION_TYPE = 3"));
        shot("exam-8-board-coloured");

        w->close();
        QTRY_VERIFY(!w);
        QVERIFY(main.isVisible());
        QVERIFY(QApplication::activeModalWidget() != &main);

        // The exam button makes a login screen; pressed again while it is up,
        // it brings that one back instead of a second. 退出考场 closes it.
        QTest::mouseClick(main.ImgPeopleMachine, Qt::LeftButton);
        QPointer<exam::TFrm_PeopleMachineLogin> again = visibleTopLevel<exam::TFrm_PeopleMachineLogin>();
        QVERIFY(again);
        QTest::mouseClick(main.ImgPeopleMachine, Qt::LeftButton);
        int logins = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<exam::TFrm_PeopleMachineLogin *>(top) && top->isVisible())
                ++logins;
        QCOMPARE(logins, 1);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *l = qobject_cast<exam::TFrm_PeopleMachineLogin *>(top); l && l->isVisible())
                QTest::mouseClick(l->RzBitBtn2, Qt::LeftButton);
        QTRY_VERIFY(!visibleTopLevel<exam::TFrm_PeopleMachineLogin>());
        QTRY_VERIFY(!again);
        // Gone, the next press makes a fresh one; Enter in its number field logs in.
        QTest::mouseClick(main.ImgPeopleMachine, Qt::LeftButton);
        QPointer<exam::TFrm_PeopleMachineLogin> third = visibleTopLevel<exam::TFrm_PeopleMachineLogin>();
        QVERIFY(third);
        bool detailsShown = false;
        whenShown<exam::TFrm_PeopleMachineType>([&detailsShown](exam::TFrm_PeopleMachineType *t) {
            detailsShown = true;
            QTest::mouseClick(t->SpeedButton1, Qt::LeftButton);
        });
        QTest::keyClick(third->edtNumber, Qt::Key_Return);
        QVERIFY(detailsShown);
        QTest::mouseClick(third->RzBitBtn2, Qt::LeftButton);
        QTRY_VERIFY(!third);
        QVERIFY(main.isVisible());
        QVERIFY(!exam::Frm_PeopleMachineMain);
    }

    // While the exam runs nothing else of the program takes input: raising
    // the main window and clicking 考试题库 there, or pressing its keys,
    // changes nothing and brings the exam back; closing the main window asks
    // through the exam's hand-in summary.
    void theRestOfTheProgramWaitsForTheExam()
    {
        testsupport::TempProgramFolder folder;
        loadDemoBank(folder);
        store::TDm_Sqlite dm(folder.path(), testsupport::scratchKey());
        dm.open();
        app::TFrm_Main main;
        main.setDataModule(&dm);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget *home = main.currentPage();

        QTest::mouseClick(main.ImgPeopleMachine, Qt::LeftButton);
        QPointer<exam::TFrm_PeopleMachineLogin> login = visibleTopLevel<exam::TFrm_PeopleMachineLogin>();
        QVERIFY(login);
        // The notices are real boxes here, closed by their button as a candidate does.
        whenShown<exam::TFrm_PeopleMachineType>([](exam::TFrm_PeopleMachineType *t) {
            QTest::mouseClick(t->SpeedButton2, Qt::LeftButton);
        });
        for (int i = 0; i < 2; ++i)
            whenShown<ui::TFrmMessageBox>([](ui::TFrmMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        QTest::mouseClick(login->RzBitBtn1, Qt::LeftButton);
        QTRY_VERIFY(exam::Frm_PeopleMachineMain);
        QPointer<TFrm_PeopleMachineMain> w = exam::Frm_PeopleMachineMain;
        QTRY_COMPARE(MessageBoxSeam::shown().size(), 2);
        QTRY_VERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == w);
        // The page is up, and with it the view's own input widget.
        QTRY_VERIFY(w->wb1->isReady() && w->wb1->focusProxy());

        // The main window raised and clicked through the window system, as a hand does.
        main.raise();
        main.activateWindow();
        QWindow *mainWindow = main.windowHandle();
        QVERIFY(mainWindow);
        const auto clickOnMain = [&](QWidget *target) {
            QTest::mouseClick(mainWindow, Qt::LeftButton, {}, target->mapTo(&main, target->rect().center()));
        };
        clickOnMain(main.Img_KaoSTK);
        QTest::keyClick(mainWindow, Qt::Key_Return);
        QCOMPARE(main.currentPage(), home);
        QCOMPARE(main.main_function_type, QStringLiteral("99"));
        QVERIFY(testsupport::visibleWindowsOf("pages::TFrm_Problem").isEmpty());
        // The exam comes back to the front.
        QTRY_COMPARE(QApplication::activeWindow(), w.data());

        // The main window's close asks through the summary; 继续答题 stays in the exam.
        bool asked = false;
        whenShown<exam::TFrm_HandInSummary>([&asked](exam::TFrm_HandInSummary *s) {
            asked = true;
            QTest::mouseClick(s->btnContinue, Qt::LeftButton);
        });
        main.close();
        QTRY_VERIFY(asked);
        QVERIFY(w && w->isVisible() && !w->HandedIn);
        QVERIFY(main.isVisible());

        // Once the exam is over the main window is the candidate's again.
        w->close();
        QTRY_VERIFY(!w);
        clickOnMain(main.Img_KaoSTK);
        QTRY_VERIFY(main.currentPage() != home);
    }

    // From the exam button to the results without the mouse.
    void keyboardAloneFromLoginToHandIn()
    {
        testsupport::TempProgramFolder folder;
        loadDemoBank(folder);
        store::TDm_Sqlite dm(folder.path(), testsupport::scratchKey());
        dm.open();
        Database &db = dm.db();
        app::TFrm_Main main;
        main.setDataModule(&dm);
        main.show();
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));

        // 模拟考试 by Tab from 首页, Enter opens the login; Enter in the number logs in.
        main.Img_HomePage->setFocus(Qt::TabFocusReason);
        tabUntil([&](QWidget *f) { return f == main.ImgPeopleMachine; }, 10);
        QCOMPARE(QApplication::focusWidget(), main.ImgPeopleMachine);
        QTest::keyClick(main.ImgPeopleMachine, Qt::Key_Return);
        QPointer<exam::TFrm_PeopleMachineLogin> login = visibleTopLevel<exam::TFrm_PeopleMachineLogin>();
        QVERIFY(login);
        QApplication::setActiveWindow(login);
        QVERIFY(QTest::qWaitForWindowActive(login));
        QTRY_COMPARE(QApplication::focusWidget(), login->edtNumber);
        // The details: Tab reaches 开始考试, Enter starts.
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        MessageBoxSeam::answerNext(ui::ModalResult::OK);
        bool started = false;
        whenShown<exam::TFrm_PeopleMachineType>([&started](exam::TFrm_PeopleMachineType *t) {
            t->activateWindow();
            tabUntil([t](QWidget *f) { return f == t->SpeedButton2; }, 10);
            started = QApplication::focusWidget() == t->SpeedButton2;
            QTest::keyClick(t->SpeedButton2, Qt::Key_Return);
        });
        QTest::keyClick(login->edtNumber, Qt::Key_Return);
        QVERIFY(started);
        QTRY_VERIFY(exam::Frm_PeopleMachineMain);
        QPointer<TFrm_PeopleMachineMain> w = exam::Frm_PeopleMachineMain;
        QTRY_VERIFY(w->wb1->isReady());
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The keyboard starts in the question, not on 关闭.
        QTRY_VERIFY(QApplication::focusWidget() &&
                    (QApplication::focusWidget() == w->wb1 || w->wb1->isAncestorOf(QApplication::focusWidget())));

        // The right letter answers question 1.
        const QString right = testsupport::scalarText(db, "select QUESTION_CODE from ICOM_Person_Machine_Answer where IF_RIGHT = 1 and "
                                                          "LEVEL_ID = (select LEVEL_ID from ICOM_Person_Machine where LSID = 1 and LEVEL_TYPE = 1)")
                                  .toUpper();
        QTest::keyClick(w, Qt::Key(Qt::Key_A + (right.at(0).unicode() - 'A')));
        QTRY_COMPARE(testsupport::scalarText(db, "select IF_TRUE from ICOM_Person_Machine where LSID = 1 and LEVEL_TYPE = 1"),
                     QStringLiteral("1"));

        // From the page (one Tab stop), Tab passes the footer's buttons in
        // their order, then comes to the board.
        QVERIFY(w->wb1->isAncestorOf(QApplication::focusWidget()));
        const QList<QWidget *> passed =
            tabUntil([](QWidget *f) { return qobject_cast<exam::BoardCellWidget *>(f) != nullptr; });
        auto *cell = qobject_cast<exam::BoardCellWidget *>(QApplication::focusWidget());
        QVERIFY(cell);
        QCOMPARE(cell->tag(), 1);
        // (上一题 is disabled on question 1, and a disabled button takes no focus.)
        QVERIFY(!w->btn_Prev->isEnabled());
        const QList<QWidget *> footer{w->btn_Next, w->btnFlag, w->btn3, w->btn5};
        QList<qsizetype> places;
        for (QWidget *b : footer)
            places << passed.indexOf(b);
        QVERIFY2(!places.contains(-1) && std::is_sorted(places.begin(), places.end()), "the footer's buttons in order");
        // → and ↓ walk the board; Enter opens the question.
        QTest::keyClick(cell, Qt::Key_Right);
        cell = qobject_cast<exam::BoardCellWidget *>(QApplication::focusWidget());
        QVERIFY(cell && cell->tag() == 2);
        QTest::keyClick(cell, Qt::Key_Down);
        cell = qobject_cast<exam::BoardCellWidget *>(QApplication::focusWidget());
        QVERIFY(cell && cell->tag() > 2);
        QCOMPARE(cell->geometry().left(), w->cell(2)->geometry().left());
        const int below = cell->tag();
        QTest::keyClick(cell, Qt::Key_Return);
        QTRY_COMPARE(w->shownNumber(), below);
        // The board keeps one stop in the Tab chain: the cell last focused.
        int stops = 0;
        for (int n = 1; w->cell(n); ++n)
            stops += w->cell(n)->focusPolicy() & Qt::TabFocus ? 1 : 0;
        QCOMPARE(stops, 1);
        QVERIFY(w->cell(below)->focusPolicy() & Qt::TabFocus);

        // The board comes right after 交卷: Shift+Tab goes back to it. Enter on
        // it opens the summary, where Tab goes on to 交卷 and Enter hands in;
        // Esc closes the results.
        QCOMPARE(QApplication::focusWidget(), w->cell(below));
        QTest::keyClick(w->cell(below), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w->btn5);
        bool handedIn = false;
        whenShown<exam::TFrm_HandInSummary>([&handedIn](exam::TFrm_HandInSummary *s) {
            QCOMPARE(QApplication::focusWidget(), s->btnContinue);
            tabUntil([s](QWidget *f) { return f == s->btnHandIn; }, 10);
            handedIn = QApplication::focusWidget() == s->btnHandIn;
            QTest::keyClick(s->btnHandIn, Qt::Key_Return);
        });
        // In the results, Tab to 答题回顾 and Enter: the paper's review shows
        // its page (it is opened while the hand-in's page read is finishing).
        bool resultsClosed = false;
        bool reviewShown = false;
        bool resultsFocusedOnTheirButton = false;
        whenShown<exam::TFrm_Knowledge>([&](exam::TFrm_Knowledge *k) {
            // The window system activates the results a moment after they show.
            resultsFocusedOnTheirButton =
                QTest::qWaitFor([k] { return QApplication::focusWidget() == k->SpeedButton1; }, 5000);
            tabUntil([k](QWidget *f) { return f == k->btnReview; }, 10);
            if (QApplication::focusWidget() == k->btnReview) {
                QTest::keyClick(k->btnReview, Qt::Key_Return);
                QPointer<exam::ReviewWindow> review = k->review();
                reviewShown = review && QTest::qWaitFor([&] {
                    return review->view->isReady() && review->view->browserPage()->lastLoadOk() &&
                           testsupport::evaluate(*review->view, QStringLiteral("document.body ? document.body.innerText.length : 0"))
                                   .toInt() > 0;
                }, 30000);
                if (review)
                    review->close();
            }
            QTest::keyClick(k, Qt::Key_Escape);
            resultsClosed = true;
        });
        QTest::keyClick(w->btn5, Qt::Key_Return);
        QTRY_VERIFY(w->HandedIn);
        QVERIFY(handedIn);
        QTRY_VERIFY(resultsClosed);
        QVERIFY(resultsFocusedOnTheirButton);
        QVERIFY(reviewShown);
        QTRY_VERIFY(!visibleTopLevel<exam::TFrm_Knowledge>());
        QCOMPARE(testsupport::scalarText(db, "select count(*) from TBL_KNOWLEDGE_SCORE") != QLatin1String("0"), true);
        w->close();
        QTRY_VERIFY(!w);
    }
};

ZT_PAGES_TEST_MAIN(TestExamFlow)
#include "tst_examflow.moc"
