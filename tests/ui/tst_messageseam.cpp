/*
 * Checks that the dialog helpers take queued answers in order and record each box they show. A
 * helper with no answer queued returns 2, logs an error and records nothing. A queued failure
 * makes the next box fail without using up an answer. init and cleanup reset the seam and the
 * clock so no queue, record or fixed time carries over between tests.
 */
#include "base/Clock.h"
#include "base/Log.h"
#include "support/TestSupport.h"
#include "ui/Dialogs.h"
#include "ui/MessageBoxSeam.h"

#include <QFile>
#include <QtTest>

#include <memory>

using ui::MessageBoxSeam;

// Logic tests run without QApplication; the message box seam answers them
// without making a widget.
class TestMessageSeam : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        MessageBoxSeam::reset();
        // A fixed clock makes the log line's timestamp exact, so the whole log text can be
        // compared byte for byte.
        base::Clock::set(QDateTime(QDate(2024, 5, 6), QTime(8, 0, 0)));
    }

    void cleanup()
    {
        MessageBoxSeam::reset();
        base::Clock::reset();
        m_folder.reset();
    }

    void queuedAnswersAreGivenAndRecorded()
    {
        // Answers are used first in, first out: 2 goes to the OK/Cancel box and 1 to the
        // information box.
        MessageBoxSeam::answerNext(2);
        MessageBoxSeam::answerNext(1);
        QCOMPARE(OKCancelDlg(QStringLiteral("确定退出系统？")), 2);
        InfoDlg(QStringLiteral("收藏成功"));
        QCOMPARE(MessageBoxSeam::pendingAnswers(), 0);

        const QList<ui::ShownMessageBox> &shown = MessageBoxSeam::shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, ui::BoxKind::OkCancel);
        QCOMPARE(shown[0].title, QStringLiteral("确认"));
        QCOMPARE(shown[0].text, QStringLiteral("确定退出系统？"));
        QCOMPARE(shown[0].buttons, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
        QCOMPARE(shown[0].result, 2);
        QCOMPARE(shown[1].kind, ui::BoxKind::Information);
        QCOMPARE(shown[1].title, QStringLiteral("提示"));
        QCOMPARE(shown[1].buttons, QStringList{QStringLiteral("确定")});
    }

    void unansweredBoxFailsLikeABoxThatCannotBeMade()
    {
        // No answer is queued, so the helper takes its failure path and returns 2.
        QCOMPARE(OKCancelDlg(QStringLiteral("确定退出系统？")), 2);
        QFile log(base::logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The whole file is compared, so any other line written to the log would fail this test.
        QCOMPARE(log.readAll(), QByteArray("2024-05-06 08:00:00    ---->  [没有图形界面，无法显示消息框] "
                                           "\"OKCancelDlg调用错误\" ----> 错误单元： [std::logic_error]\r\n"));
        // A box that could not be shown is left out of the record.
        QVERIFY(MessageBoxSeam::shown().isEmpty());
    }

    void failureSeamWorksHereToo()
    {
        MessageBoxSeam::failNext([] { throw std::runtime_error("x"); });
        MessageBoxSeam::answerNext(1);
        QCOMPARE(OKCancelDlg(QStringLiteral("确定退出系统？")), 2);
        QCOMPARE(MessageBoxSeam::pendingAnswers(), 1); // the failed box took no answer
        // The answer the failed box skipped goes to this next box.
        QCOMPARE(OKCancelDlg(QStringLiteral("确定退出系统？")), 1);
    }
};

QTEST_GUILESS_MAIN(TestMessageSeam)
#include "tst_messageseam.moc"
