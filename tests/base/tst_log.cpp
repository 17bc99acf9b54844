/*
 * Tests WriteLog and logFilePath with the time fixed through base::Clock. Each call appends one
 * line, made of the "yyyy-MM-dd HH:mm:ss" stamp, two blanks, the text and CRLF, to
 * log/<day>Log.txt in the program folder. The file is picked by the clock's date at the moment of
 * the call, so a call after midnight starts a new file. A missing log folder or an unopenable file
 * gives a warning and a base::LogError, and creates nothing. Each test gets a fresh temporary
 * program folder from init.
 */
#include "base/Clock.h"
#include "base/Log.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

using base::Clock;

class TestLog : public QObject {
    Q_OBJECT

private:
    // Recreated in init and dropped in cleanup, so no test sees another's log files.
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;

    QByteArray readLog(const QString &day) const
    {
        QFile f(m_folder->path() + QStringLiteral("log/") + day + QStringLiteral("Log.txt"));
        // "<missing>" matches no expected line, so an absent file fails the compare with a
        // readable difference.
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return f.readAll();
    }

    QStringList logFiles() const
    {
        // Sorting by name puts yyyy-MM-dd file names in date order.
        return QDir(m_folder->path() + QStringLiteral("log")).entryList(QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        QVERIFY(m_folder->isValid());
    }

    void cleanup()
    {
        // The clock is reset so later tests see the real time again.
        Clock::reset();
        m_folder.reset();
    }

    void lineAndFileName_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fileDay");
        QTest::addColumn<QByteArray>("line");

        // Every field is zero padded: 7:08:09 on 5 March 2024 gives "2024-03-05 07:08:09". The
        // file name takes the same date.
        QTest::newRow("zero-padded fields")
            << QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)) << QStringLiteral("Images/Splash.jpg 读取失败")
            << QStringLiteral("2024-03-05") << QByteArray("2024-03-05 07:08:09  Images/Splash.jpg 读取失败\r\n");
        QTest::newRow("24-hour clock")
            << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)) << QStringLiteral("x")
            << QStringLiteral("2023-12-31") << QByteArray("2023-12-31 23:59:59  x\r\n");
        // The message box's failure line begins with blanks; they are kept.
        QTest::newRow("leading blanks kept")
            << QDateTime(QDate(2024, 11, 20), QTime(14, 0, 0))
            << QStringLiteral("  ---->  [boom] \"InfoDlg调用错误\" ----> 错误单元： [std::runtime_error]")
            << QStringLiteral("2024-11-20")
            << QByteArray("2024-11-20 14:00:00    ---->  [boom] \"InfoDlg调用错误\" ----> 错误单元： "
                          "[std::runtime_error]\r\n");
        // Empty text still writes the stamp, the two blanks and CRLF.
        QTest::newRow("empty text") << QDateTime(QDate(2025, 1, 2), QTime(0, 0, 0)) << QString()
                                    << QStringLiteral("2025-01-02") << QByteArray("2025-01-02 00:00:00  \r\n");
    }

    void lineAndFileName()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QFETCH(QString, fileDay);
        QFETCH(QByteArray, line);

        Clock::set(now);
        // The path follows the clock's date, not the real date.
        QCOMPARE(base::logFilePath(), m_folder->path() + QStringLiteral("log/") + fileDay + QStringLiteral("Log.txt"));
        WriteLog(text);
        QCOMPARE(logFiles(), QStringList{fileDay + QStringLiteral("Log.txt")});
        QCOMPARE(readLog(fileDay), line);
    }

    void sameDayAppendsInCallOrder()
    {
        // An earlier run of the same day already wrote a line; it stays.
        QFile earlier(m_folder->path() + QStringLiteral("log/2024-06-01Log.txt"));
        // The line from an earlier run must stay ahead of the new ones, so the file is appended
        // to, never rewritten.
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("2024-06-01 08:00:00  earlier\r\n");
        earlier.close();

        Clock::set(QDateTime(QDate(2024, 6, 1), QTime(9, 30, 0)));
        WriteLog(QStringLiteral("第一条"));
        // 61 000 ms moves 09:30:00 to 09:31:01; the same day keeps the same file.
        Clock::advance(61 * 1000);
        WriteLog(QStringLiteral("第二条"));

        QCOMPARE(logFiles(), QStringList{QStringLiteral("2024-06-01Log.txt")});
        QCOMPARE(readLog(QStringLiteral("2024-06-01")),
                 QByteArray("2024-06-01 08:00:00  earlier\r\n"
                            "2024-06-01 09:30:00  第一条\r\n"
                            "2024-06-01 09:31:01  第二条\r\n"));
    }

    void firstLineAfterMidnightStartsANewFile()
    {
        Clock::set(QDateTime(QDate(2024, 2, 28), QTime(23, 59, 59)));
        WriteLog(QStringLiteral("before"));
        // Two seconds after 23:59:59 on 28 February 2024 is 00:00:01 on the 29th, a leap day, so a
        // second file starts. The jump to 1 March then makes a third file, with no line for the
        // skipped rest of the 29th.
        Clock::advance(2000);
        WriteLog(QStringLiteral("after"));
        Clock::set(QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0)));
        WriteLog(QStringLiteral("leap day skipped"));

        QCOMPARE(logFiles(), (QStringList{QStringLiteral("2024-02-28Log.txt"), QStringLiteral("2024-02-29Log.txt"),
                                          QStringLiteral("2024-03-01Log.txt")}));
        QCOMPARE(readLog(QStringLiteral("2024-02-28")), QByteArray("2024-02-28 23:59:59  before\r\n"));
        QCOMPARE(readLog(QStringLiteral("2024-02-29")), QByteArray("2024-02-29 00:00:01  after\r\n"));
        QCOMPARE(readLog(QStringLiteral("2024-03-01")), QByteArray("2024-03-01 00:00:00  leap day skipped\r\n"));
    }

    void missingLogFolderIsReportedNotCreated()
    {
        // With the folder gone, WriteLog must throw and must not recreate it.
        QVERIFY(QDir(m_folder->path() + QStringLiteral("log")).removeRecursively());
        Clock::set(QDateTime(QDate(2024, 6, 1), QTime(9, 30, 0)));
        // The warning must actually be emitted; an expected message that never arrives fails the
        // test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot write the log file")));
        QVERIFY_THROWS_EXCEPTION(base::LogError, WriteLog(QStringLiteral("lost")));
        QVERIFY(!QFileInfo::exists(m_folder->path() + QStringLiteral("log")));
    }

    void unwritableLogFileIsReported()
    {
        // A folder where today's file should be cannot be opened for appending.
        Clock::set(QDateTime(QDate(2024, 6, 1), QTime(9, 30, 0)));
        // A directory with today's file name cannot be opened for appending.
        QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("log/2024-06-01Log.txt")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot write the log file")));
        try {
            WriteLog(QStringLiteral("lost"));
            QFAIL("the failed write was swallowed");
        } catch (const base::LogError &e) {
            // The error's text names the file that could not be written.
            QVERIFY2(QString::fromStdString(e.what()).contains(QStringLiteral("2024-06-01Log.txt")), e.what());
        }
    }
};

// No windows are needed, so a core application is enough.
QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
