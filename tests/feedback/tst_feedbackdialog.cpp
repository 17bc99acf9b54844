/*
 * Drives the feedback dialog end to end against a real local database and a loopback TdsPeer that
 * plays the remote server. Each test opens a dialog through open(), which aims the endpoint at the
 * peer's port, shows the window and waits for the question page to load. The test then ticks
 * boxes, types into Memo1 and queues the answer to the next message box through MessageBoxSeam. It
 * clicks 确定, 取消 or Esc, and checks three things: the local TBL_ERROR_FEEDBACK row, the peer's own
 * table, and the message shown. init() empties the local table and clears the seam before every
 * test, so each one starts with no stored report and no queued answer, while the question bank
 * seeded once in initTestCase stays.
 */
#include "TdsPeer.h"
#include "feedback/FeedbackDialog.h"
#include "feedback/FeedbackPage.h"
#include "feedback/FeedbackSender.h"
#include "feedback/FeedbackStore.h"
#include "pages/PageView.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "support/HostileText.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

using feedback::FeedbackContext;
using feedback::TFrm_Feedback;
using tdspeer::Behaviour;
using tdspeer::TdsPeer;

namespace {

// Upper bound in milliseconds for page loads and for waiting on a dialog to go away; sends cross a
// real socket, so the margin is wide.
constexpr int kWait = 20000;

// Builds the schema and one single-choice question, level 501, whose two options are inserted B
// before A; open() shows this level unless told otherwise.
void fillBank(store::Database &db)
{
    store::createSchema(db);
    db.exec(QStringLiteral("insert into ICOM_RADIO_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, EXPLAIN_VALUE) "
                           "values (501, 111, 1, '阿司匹林属于哪类？', '解析')"));
    db.exec(QStringLiteral("insert into ICOM_RADIO_QUESTION_TABLE values (5011, 501, 'B', '解热镇痛药', 1), "
                           "(5010, 501, 'A', '抗生素', 0)"));
}

// Endpoint pointing at the loopback peer with fixed credentials; the one timeout value is used for
// both connecting and each command, so a test can choose how long a failing send may take.
feedback::RemoteEndpoint endpointFor(quint16 port, int timeout)
{
    feedback::RemoteEndpoint e;
    e.host = QStringLiteral("127.0.0.1");
    e.port = port;
    e.user = QStringLiteral("sa");
    e.password = QStringLiteral("secret");
    e.catalogue = QStringLiteral("yiyaofk");
    e.connectTimeoutSeconds = timeout;
    e.commandTimeoutSeconds = timeout;
    return e;
}

} // namespace

// Shares one database across all tests; the per-test init() keeps the report table empty between
// them.
class TestFeedbackDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    store::Database m_db;

    // Number of local reports; -1 when the count query yields no row, which makes any comparison
    // with 0 or 1 fail visibly.
    int rows()
    {
        store::Statement st = m_db.prepare(QStringLiteral("select count(*) from TBL_ERROR_FEEDBACK"));
        return st.next() ? static_cast<int>(st.integer(0)) : -1;
    }

    // A dialog shown without its own modal loop, its page loaded.
    QPointer<TFrm_Feedback> open(quint16 port, int timeout = 10, qint64 levelId = 501, int levelType = 1)
    {
        // Context describing the question shown: level 501 under level type 1 by default, with
        // fixed subject and chapter titles that reach the remote row as xueke and first_row1.
        FeedbackContext c;
        c.levelId = levelId;
        c.levelType = levelType;
        c.subjectTitle = QStringLiteral("药学（中级）");
        c.chapterTitle = QStringLiteral("第一章 总论");
        // Created without a parent; the tests expect the dialog to delete itself once closed,
        // which is what turns this QPointer null in every QTRY_VERIFY(w.isNull()).
        QPointer<TFrm_Feedback> w = new TFrm_Feedback(m_db, c, endpointFor(port, timeout));
        w->show();
        // A page that fails to load only logs a warning; the test goes on and its own checks fail
        // instead.
        if (!QTest::qWaitForWindowExposed(w.data()) || !pages::waitForLoad(*w->Wb_ErrorProblem, kWait))
            qWarning() << "feedback page did not load";
        return w;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The temporary program folder owns the database file, so it must outlive m_db.
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        m_db.open(m_folder->databasePath(),
                  QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'"),
                  store::Database::OpenMode::CreateIfMissing);
        // Writes need not reach the disk before returning; the data is thrown away with the folder
        // anyway.
        m_db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        fillBank(m_db);
    }
    void cleanupTestCase()
    {
        // The database is closed before the folder and its file are removed.
        m_db.close();
        m_folder.reset();
    }
    void init()
    {
        m_db.exec(QStringLiteral("delete from TBL_ERROR_FEEDBACK"));
        // Clears queued answers and the record of shown boxes, so an answer left unused by one
        // test cannot close a box in the next.
        ui::MessageBoxSeam::reset();
    }
    void cleanup() { ui::MessageBoxSeam::reset(); }

    void layoutAndPage()
    {
        // Port 1 has no peer behind it; this test never sends.
        auto w = open(1);
        QCOMPARE(w->size(), QSize(997, 514));
        QCOMPARE(w->windowTitle(), QStringLiteral("错题反馈"));
        QCOMPARE(w->Panel1->geometry(), QRect(8, 8, 980, 287));
        QCOMPARE(w->Memo1->size(), QSize(489, 113));
        QCOMPARE(w->SpeedButton1->text(), QStringLiteral("确定"));
        QCOMPARE(w->SpeedButton1->size(), QSize(98, 33));
        QCOMPARE(w->SpeedButton2->text(), QStringLiteral("取消"));
        QCOMPARE(w->SpeedButton2->size(), QSize(99, 34));
        // Two columns of five, in the fault list's order, named after their columns.
        for (std::size_t i = 0; i < feedback::kFaultCount; ++i) {
            QCheckBox *box = w->faultBoxes[i];
            QCOMPARE(box->objectName(), QLatin1String(feedback::kFaultKinds[i].checkBox));
            QCOMPARE(box->accessibleName(), QString::fromUtf8(feedback::kFaultKinds[i].text));
            // The first five boxes sit at x 21 and the last five at x 259, one every 24 pixels
            // from y 321; index 7, for example, lands at (259, 369).
            QCOMPARE(box->pos(), QPoint(i < 5 ? 21 : 259, 321 + 24 * static_cast<int>(i % 5)));
            QVERIFY(!box->isChecked());
        }
        QCOMPARE(w->faultBox("train_not_answer"), w->findChild<QCheckBox *>(QStringLiteral("ck_train_not_answer")));
        // The page is the question body written with the page head.
        QVERIFY(w->Wb_ErrorProblem->browserPage()->pageText().contains(feedback::feedbackQuestionBody(m_db, 501, 1)));
        const QVariant answerShown = testsupport::evaluate(
            *w->Wb_ErrorProblem, QStringLiteral("getComputedStyle(document.getElementById('answer_result_501')).display"));
        QVERIFY(answerShown.toString() != QStringLiteral("none"));
        // The whole width of a box over its drawn text takes the click.
        QTest::mouseClick(w->faultBoxes[7], Qt::LeftButton, {}, QPoint(150, 10));
        QVERIFY(w->faultBoxes[7]->isChecked());
        // The tick makes closing ask whether to give it up; OK is queued before the close triggers
        // the question.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK); // leaving the tick behind
        w->close();
        QTRY_VERIFY(w.isNull());
    }

    void okSavesLocallyThenSends()
    {
        TdsPeer peer;
        auto w = open(peer.port());
        w->faultBox("error_word")->setChecked(true);
        w->faultBox("repeat_problem")->setChecked(true);
        // Quote, comment dashes and a percent sign test quoting on both the local path and the
        // remote path.
        const QString text = QStringLiteral("选项'B'有错别字 -- 100%");
        w->Memo1->setPlainText(text);
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        // Stored before anything is sent.
        QCOMPARE(rows(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kWait);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("错题反馈成功！"));
        const auto stored = feedback::loadLocalReport(m_db, 501, 1);
        QVERIFY(stored);
        QCOMPARE(stored->content, text);
        // Indices 4 and 9 are error_word and repeat_problem in the fault order.
        QVERIFY(stored->faults[4] && stored->faults[9]);
        QCOMPARE(peer.rows().size(), 1);
        const TdsPeer::Row row = peer.rows().at(0);
        QCOMPARE(row.value(QStringLiteral("feedback_content")).toString(), text);
        QCOMPARE(row.value(QStringLiteral("xueke")).toString(), QStringLiteral("药学（中级）"));
        QCOMPARE(row.value(QStringLiteral("first_row1")).toString(), QStringLiteral("第一章 总论"));
        // A tick reaches the remote row as the integer 1.
        QCOMPARE(row.value(QStringLiteral("error_word")).toLongLong(), 1);

        // Reopening shows the report; a change updates both rows in place.
        auto again = open(peer.port());
        // The reopened dialog finds the one stored report and fills the boxes and the memo from
        // it.
        QCOMPARE(again->IfExist(), 1);
        QVERIFY(again->faultBox("error_word")->isChecked());
        QVERIFY(again->faultBox("repeat_problem")->isChecked());
        QVERIFY(!again->faultBox("old_problem")->isChecked());
        QCOMPARE(again->Memo1->toPlainText(), text);
        again->faultBox("repeat_problem")->setChecked(false);
        again->Memo1->setPlainText(QStringLiteral("改了"));
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(again->SpeedButton1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(again.isNull(), kWait);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("错题反馈成功！"));
        // Still one row locally and one remotely after the second send, so both sides updated the
        // existing row instead of adding one.
        QCOMPARE(rows(), 1);
        QCOMPARE(feedback::loadLocalReport(m_db, 501, 1)->content, QStringLiteral("改了"));
        QCOMPARE(peer.rows().size(), 1);
        QCOMPARE(peer.rows().at(0).value(QStringLiteral("feedback_content")).toString(), QStringLiteral("改了"));
        QCOMPARE(peer.rows().at(0).value(QStringLiteral("repeat_problem")).toLongLong(), 0);
    }

    // Each box alone, ticked by a click, reaches its own column and no
    // other, in the local row and in the row the server receives.
    void eachTickReachesItsOwnColumn_data()
    {
        // One data row per tick column, in fault-list order.
        QTest::addColumn<QString>("column");
        for (const char *c : {"image_not_show", "not_in_outline", "not_in_subject", "old_problem", "error_word",
                              "train_not_stem", "train_not_image", "train_not_answer", "train_error_word",
                              "repeat_problem"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void eachTickReachesItsOwnColumn()
    {
        QFETCH(QString, column);
        // Same order as the fault indices; it builds the local SELECT and indexes the comparison
        // below.
        static const QStringList columns{
            QStringLiteral("image_not_show"),  QStringLiteral("not_in_outline"),   QStringLiteral("not_in_subject"),
            QStringLiteral("old_problem"),     QStringLiteral("error_word"),       QStringLiteral("train_not_stem"),
            QStringLiteral("train_not_image"), QStringLiteral("train_not_answer"), QStringLiteral("train_error_word"),
            QStringLiteral("repeat_problem")};
        TdsPeer peer;
        auto w = open(peer.port());
        // Each box is named "ck_" followed by its column.
        auto *box = w->findChild<QCheckBox *>(QStringLiteral("ck_") + column);
        QVERIFY(box);
        // Clicks on the indicator itself, eight pixels in, at half the box height.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(box->isChecked());
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kWait);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("错题反馈成功！"));

        // Selecting in list order lets local.integer(i) line up with columns.at(i).
        store::Statement local = m_db.prepare(QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
                                              QStringLiteral(" from TBL_ERROR_FEEDBACK where LEVEL_ID=501"));
        QVERIFY(local.next());
        QCOMPARE(peer.rows().size(), 1);
        const TdsPeer::Row remote = peer.rows().at(0);
        for (int i = 0; i < columns.size(); ++i) {
            // Exactly one column should read 1; for the "old_problem" row, only i = 3 expects 1 on
            // both sides.
            const qint64 want = columns.at(i) == column ? 1 : 0;
            QCOMPARE(local.integer(i), want);
            QCOMPARE(remote.value(columns.at(i)).toLongLong(), want);
        }
    }

    // Whatever is typed reaches the local row, the remote row and the
    // reopened dialog as typed (UTF-8 keeps no lone surrogates), and no
    // table changes shape.
    void hostileReportTextIsKeptAsWritten_data()
    {
        // Supplies the text column for each hostile string.
        testsupport::addHostileTextRows();
    }
    void hostileReportTextIsKeptAsWritten()
    {
        QFETCH(QString, text);
        // Snapshot of the schema before the report, compared afterwards to show the text altered
        // no table.
        const QString schema = testsupport::schemaOf(m_db);
        // The form the text should have after storage, which the local row, the remote row and the
        // reopened memo must each equal.
        const QString stored = testsupport::storedForm(text);
        TdsPeer peer;
        auto w = open(peer.port());
        w->faultBox("error_word")->setChecked(true);
        w->Memo1->setPlainText(text);
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kWait);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("错题反馈成功！"));
        QVERIFY(feedback::loadLocalReport(m_db, 501, 1)->content == stored);
        QCOMPARE(peer.rows().size(), 1);
        QVERIFY(peer.rows().at(0).value(QStringLiteral("feedback_content")).toString() == stored);
        QCOMPARE(testsupport::schemaOf(m_db), schema);
        auto again = open(peer.port());
        QVERIFY(again->Memo1->toPlainText() == stored);
        again->close();
    }

    // Whatever goes wrong remotely, the user hears it failed and the report stays.
    void remoteFailureKeepsTheLocalReport_data()
    {
        // The behaviour travels as an int and is cast back, so the data table needs no metatype
        // for Behaviour.
        QTest::addColumn<int>("behaviour");
        QTest::newRow("refused login") << int(Behaviour::RefuseLogin);
        QTest::newRow("SQL error") << int(Behaviour::FailSql);
        QTest::newRow("never answers") << int(Behaviour::Silent);
    }
    void remoteFailureKeepsTheLocalReport()
    {
        QFETCH(int, behaviour);
        TdsPeer peer(static_cast<Behaviour>(behaviour));
        // A one-second timeout keeps the Silent case short.
        auto w = open(peer.port(), 1);
        w->faultBox("old_problem")->setChecked(true);
        w->Memo1->setPlainText(QStringLiteral("太旧"));
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kWait);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("错题反馈失败！"));
        const auto stored = feedback::loadLocalReport(m_db, 501, 1);
        QVERIFY(stored);
        // Index 3 is old_problem.
        QVERIFY(stored->faults[3]);
        QCOMPARE(stored->content, QStringLiteral("太旧"));
    }

    // While the server keeps it waiting, the dialog says so, keeps working and can be closed.
    void sendingStaysResponsiveAndCanBeLeft()
    {
        // The peer never answers and the send is allowed 60 seconds, so the dialog stays in its
        // sending state for the whole check.
        TdsPeer peer(Behaviour::Silent);
        auto w = open(peer.port(), 60);
        w->faultBox("image_not_show")->setChecked(true);
        // No answer is queued, because no message box is expected while the send is pending.
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        QVERIFY(w->isSending());
        QVERIFY(w->Lbl_Sending->isVisible());
        QVERIFY(!w->SpeedButton1->isEnabled());
        // The report is stored locally while the send is still waiting.
        QCOMPARE(rows(), 1);
        // The event loop runs: timers fire while the send waits.
        QElapsedTimer clock;
        clock.start();
        bool ticked = false;
        // A 200 ms timer that fires well inside two seconds shows the event loop is not blocked by
        // the pending send.
        QTimer::singleShot(200, [&] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 2000);
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(w->isSending());
        // 取消 leaves at once, without a message; the report is kept.
        QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 2000);
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
        QCOMPARE(rows(), 1);

        // The abandoned login is given up too: the next report goes out at
        // once, long before the minute the first was allowed.
        TdsPeer serving;
        clock.restart();
        auto next = open(serving.port());
        next->faultBox("old_problem")->setChecked(true);
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(next->SpeedButton1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(next.isNull(), 30000);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("错题反馈成功！"));
        QCOMPARE(serving.rows().size(), 1);
        // A send that finishes under 20 seconds shows it did not queue behind the first send's
        // 60-second allowance.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(feedback::cancelAllSends(5000));
    }

    void cancelAndBackgroundLeaveNoRow_data()
    {
        // Whether to leave by clicking the picture instead of 取消.
        QTest::addColumn<bool>("background");
        QTest::newRow("取消") << false;
        QTest::newRow("click on the background") << true;
    }
    void cancelAndBackgroundLeaveNoRow()
    {
        QFETCH(bool, background);
        TdsPeer peer;
        auto w = open(peer.port());
        w->faultBox("error_word")->setChecked(true);
        w->Memo1->setPlainText(QStringLiteral("不要了"));
        // Text and a tick are present, so leaving asks to give them up; OK is queued for that
        // question.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        if (background) {
            // Below the last row of boxes, on the picture.
            QWidget *at = w->childAt(QPoint(100, 455));
            QCOMPARE(at, w->Image1);
            // mapFrom turns the dialog point into Image1's own coordinates for the click.
            QTest::mouseClick(at, Qt::LeftButton, {}, at->mapFrom(w.data(), QPoint(100, 455)));
        } else {
            QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kWait);
        // Leaving without 确定 stores nothing and never connects to the peer.
        QCOMPARE(rows(), 0);
        QCOMPARE(peer.connections(), 0);
        // What was typed is given up only when the user says so.
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, TFrm_Feedback::discardQuestionText());
    }

    // Esc in the page stays in the page; elsewhere it asks before typed text
    // and ticks are given up, and an untouched report closes at once.
    void escapeNeverLosesTheReport()
    {
        TdsPeer peer;
        auto w = open(peer.port());
        // Key events for the page go to its focus proxy, so that is the widget that receives Esc.
        QWidget *page = w->Wb_ErrorProblem->focusProxy();
        QVERIFY(page);
        w->Memo1->setPlainText(QStringLiteral("解析缺失"));
        w->faultBox("old_problem")->setChecked(true);
        page->setFocus();
        QTest::keyClick(page, Qt::Key_Escape);
        // Gives a close, if one were triggered, time to happen before checking the dialog is still
        // there.
        QTest::qWait(200);
        QVERIFY(w && w->isVisible());
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());

        w->Memo1->setFocus();
        // Cancel on the discard question keeps the dialog and what was typed.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::Cancel);
        QTest::keyClick(w->Memo1, Qt::Key_Escape);
        QVERIFY(w && w->isVisible());
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, TFrm_Feedback::discardQuestionText());
        QCOMPARE(w->Memo1->toPlainText(), QStringLiteral("解析缺失"));

        // OK on the same question closes the dialog, and nothing is stored.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::keyClick(w->Memo1, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kWait);
        QCOMPARE(rows(), 0);

        auto untouched = open(peer.port());
        // Counts boxes before Esc; an untouched dialog must close without adding one.
        const qsizetype boxes = ui::MessageBoxSeam::shown().size();
        QTest::keyClick(untouched->Memo1, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(untouched.isNull(), kWait);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), boxes);
    }

    void localFailureSendsNothing()
    {
        TdsPeer peer;
        auto w = open(peer.port());
        w->faultBox("error_word")->setChecked(true);
        // A temporary trigger makes every insert into the report table fail with 'disk full' for
        // this connection only.
        m_db.exec(QStringLiteral("create temp trigger refuse before insert on TBL_ERROR_FEEDBACK "
                                 "begin select raise(abort, 'disk full'); end"));
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        // Dropped right after the click; the local save has already run and failed while the
        // trigger was in place, and later tests need inserts to work again.
        m_db.exec(QStringLiteral("drop trigger refuse"));
        // The error is shown, the dialog stays with what was typed, nothing went out.
        QVERIFY(ui::MessageBoxSeam::lastShown().text.contains(QStringLiteral("disk full")));
        QVERIFY(!w.isNull());
        QVERIFY(!w->isSending());
        QVERIFY(w->faultBox("error_word")->isChecked());
        // A failed local save means no connection is ever made to the peer.
        QCOMPARE(peer.connections(), 0);
        // Closing with a tick that was never stored asks again; OK gives it up.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK); // the tick not stored is given up
        w->close();
        QTRY_VERIFY(w.isNull());
    }
};

ZT_PAGES_TEST_MAIN(TestFeedbackDialog)
#include "tst_feedbackdialog.moc"
