#include "app/MainLogic.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/Splash.h"
#include "app/Startup.h"
#include "base/Log.h"
#include "base/ProgramFolder.h"
#include "base/Settings.h"
#include "exam/EntryWindows.h"
#include "exam/ExamSession.h"
#include "exam/ExamWindow.h"
#include "pages/PageView.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "support/ExamPaperFixture.h"
#include "support/PageTestMain.h"
#include "support/TestSupport.h"
#include "ui/MessageBoxSeam.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// True while some process holds the lock file.
bool lockHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

QProcessEnvironment programEnv(const QString &lockDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZHITU_INSTANCE_DIR"), lockDir);
    if (!env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splashPlacement_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("1280x800") << QSize(1280, 800) << QPoint(378, 197);
        QTest::newRow("odd sizes round toward zero") << QSize(1025, 769) << QPoint(251, 182);
        QTest::newRow("screen smaller than splash") << QSize(400, 200) << QPoint(-61, -102);
    }
    void splashPlacement()
    {
        QFETCH(QSize, screen);
        QFETCH(QPoint, expected);
        QCOMPARE(app::splashPosition(screen, QSize(523, 285)), expected);
    }

    void secondCopyEndsAtOnceAndCrashedCopyDoesNotBlock()
    {
        QTemporaryDir lockDir;
        qputenv("ZHITU_INSTANCE_DIR", QFile::encodeName(lockDir.path()));
        const QString lock = app::instanceLockPath(QStringLiteral("QM_MUTEX"));
        qunsetenv("ZHITU_INSTANCE_DIR");

        QProcess first;
        first.setProcessEnvironment(programEnv(lockDir.path()));
        first.start(QStringLiteral(ZT_PROGRAM), {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(lockHeld(lock), 15000);

        QProcess second;
        second.setProcessEnvironment(programEnv(lockDir.path()));
        second.start(QStringLiteral(ZT_PROGRAM), {});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // A copy that dies without cleaning up leaves no lock behind. The
        // lock goes with the last process that held it, which under load can
        // be a moment after the killed copy is reaped: wait for that state.
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!lockHeld(lock), 15000);

        QProcess third;
        third.setProcessEnvironment(programEnv(lockDir.path()));
        third.start(QStringLiteral(ZT_PROGRAM), {});
        QVERIFY(third.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(lockHeld(lock), 15000);
        QCOMPARE(third.state(), QProcess::Running);
        third.kill();
        third.waitForFinished(10000);
    }

    void startUpPutsBackTheCopyARestoreKept()
    {
        // The folder as a restore cut short between its two renames left it
        // (as earlier versions could): no database, only the kept copy.
        QTemporaryDir lockDir;
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(folder + QStringLiteral("data")));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("log")));
        QVERIFY(QFile::copy(QStringLiteral(ZT_PROGRAM), folder + QStringLiteral("zhituxue")));
        QFile(folder + QStringLiteral("zhituxue")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // A portable folder: the user's data stays in it, not in the home folder.
        testsupport::writeFile(folder + QString::fromLatin1(base::ProgramFolder::kPortableMarker), QByteArray());
        const QString database = folder + QStringLiteral("data/Qm_Data.db3");
        QVERIFY(QFile::copy(testsupport::appDir() + QStringLiteral("/data/Qm_Data.db3"),
                            database + QStringLiteral(".before-restore")));

        QProcess program;
        QProcessEnvironment env = programEnv(lockDir.path());
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zhitu.store.info=true"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(folder + QStringLiteral("zhituxue"), {});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("database opened:"), 30000);
        program.kill();
        program.waitForFinished(10000);

        QVERIFY(QFileInfo::exists(database));
        QVERIFY(!QFileInfo::exists(database + QStringLiteral(".before-restore")));
        QVERIFY2(output.contains("database opened: \"" + database.toUtf8()), output.constData());
        const QStringList logs = QDir(folder + QStringLiteral("log")).entryList(QDir::Files);
        QCOMPARE(logs.size(), 1);
        QFile log(folder + QStringLiteral("log/") + logs.first());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains(QStringLiteral("数据库文件缺失，已放回数据还原前保留的副本：") + database), qPrintable(logged));
    }

    void databaseThatDoesNotOpenIsToldOnceTheMainWindowIsUp_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("told"); // how the box's text begins
        QTest::newRow("missing") << "missing" << QStringLiteral("数据库文件不存在：");
        QTest::newRow("keyed otherwise") << "otherkey"
                                         << QStringLiteral("数据库文件无法以当前密钥打开（密钥错误或文件已损坏）：");
    }
    void databaseThatDoesNotOpenIsToldOnceTheMainWindowIsUp()
    {
        QFETCH(QString, database);
        QFETCH(QString, told);
        testsupport::TempProgramFolder folder;
        if (database == QLatin1String("otherkey")) {
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), QStringLiteral("another-key"));
        }
        ui::MessageBoxSeam::reset();
        ui::MessageBoxSeam::setFadeDuration(0);
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);

        QList<ui::ShownMessageBox> seen;
        bool mainUpWhenTold = false;
        qsizetype toldBehindTheSplash = -1;
        QElapsedTimer waited;
        {
            app::ProgramRun run;
            QCOMPARE(app::creationOrder(), (QStringList{"TfrmSplash", "TFrm_Main", "TDm_Sqlite"}));
            QVERIFY(!run.dataModule().isOpen());
            // The main window's work is done under the splash: its content
            // read (here: nothing to count) and its browser started.
            QVERIFY(app::frmSplash && app::frmSplash->isVisible());
            QVERIFY(run.mainWindow().isPrepared());
            QCOMPARE(run.mainWindow().StatusPanel1->text(), app::bankSizeStatusText(0));
            QVERIFY(!run.mainWindow().WebBrowser1->browserPage()->pageText().isNull());
            // Once the splash has handed over, the main window runs until the
            // box has come (or long enough that it never will), then the user closes it.
            app::TFrm_Main &main = run.mainWindow();
            QObject::connect(app::frmSplash, &app::TfrmSplash::handedOver, &main, [&] {
                toldBehindTheSplash = ui::MessageBoxSeam::shown().size();
                auto *watch = new QTimer(&main);
                waited.start();
                QObject::connect(watch, &QTimer::timeout, &main, [&, watch] {
                    if (ui::MessageBoxSeam::shown().isEmpty() && waited.elapsed() < 5000)
                        return;
                    watch->stop();
                    seen = ui::MessageBoxSeam::shown();
                    mainUpWhenTold = main.isVisible();
                    main.Timer2.stop();
                    main.close();
                });
                watch->start(50);
            });
            QTRY_VERIFY_WITH_TIMEOUT(!app::frmSplash, 20000);
        }
        QCOMPARE(toldBehindTheSplash, 0);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, ui::BoxKind::Error);
        QVERIFY2(seen[0].text.startsWith(told) && seen[0].text.contains(QDir::toNativeSeparators(folder.databasePath())),
                 qPrintable(seen[0].text));
        QVERIFY(mainUpWhenTold);
        QCOMPARE(ui::MessageBoxSeam::pendingAnswers(), 0);

        QFile log(base::logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains(QStringLiteral("  ") + seen[0].text + QStringLiteral("\r\n")), qPrintable(logged));
        ui::MessageBoxSeam::reset();
    }

    // An exam the program's end cut short is offered once the main window is
    // up: taken up, it goes on with its question and time; declined, it is gone.
    void anExamCutShortIsOfferedAtStart_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("taken up") << true;
        QTest::newRow("declined") << false;
    }
    void anExamCutShortIsOfferedAtStart()
    {
        QFETCH(bool, goOn);
        testsupport::TempProgramFolder folder;
        {
            store::Database db;
            testsupport::openExamDatabase(db, folder.databasePath(), base::Settings::databaseKey());
            testsupport::writePaper(db, {4, {2}, {2}, {2}});
            db.exec(QStringLiteral("update ICOM_Person_Machine set IF_TRUE = 1, USER_ANSWER = 'B' where LSID = 2 and "
                                   "LEVEL_TYPE = 1"));
            exam::SessionStore session(db);
            session.begin(exam::kExamMinutes * 60);
            exam::SessionProgress progress;
            progress.secondsLeft = 2000;
            progress.currentNo = 3;
            session.save(progress);
            session.setFlag(4, true);
        }
        ui::MessageBoxSeam::reset();
        ui::MessageBoxSeam::setFadeDuration(0);
        ui::MessageBoxSeam::answerNext(goOn ? ui::ModalResult::OK : ui::ModalResult::Cancel);
        QList<ui::ShownMessageBox> seen;
        int shownQuestion = 0;
        int secondsLeft = 0;
        bool flagged = false;
        bool examOpen = false;
        bool keptForLater = true;
        {
            app::ProgramRun run;
            app::TFrm_Main &main = run.mainWindow();
            QObject::connect(app::frmSplash, &app::TfrmSplash::handedOver, &main, [&] {
                auto *watch = new QTimer(&main);
                auto *waited = new QElapsedTimer;
                waited->start();
                QObject::connect(watch, &QTimer::timeout, &main, [&, watch, waited] {
                    exam::TFrm_PeopleMachineMain *w = exam::Frm_PeopleMachineMain;
                    const bool ready = goOn ? (w && w->shownNumber() != 0) : !ui::MessageBoxSeam::shown().isEmpty();
                    if (!ready && waited->elapsed() < 15000)
                        return;
                    watch->stop();
                    delete waited;
                    seen = ui::MessageBoxSeam::shown();
                    examOpen = w != nullptr;
                    if (w) {
                        shownQuestion = w->shownNumber();
                        secondsLeft = w->secondsLeft();
                        flagged = w->isFlagged(4);
                        w->close();
                    }
                    keptForLater = exam::unfinishedSession(run.dataModule().db()).has_value();
                    main.Timer2.stop();
                    main.close();
                });
                watch->start(50);
            });
            QTRY_VERIFY_WITH_TIMEOUT(!app::frmSplash, 30000);
        }
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].text, exam::resumeQuestionText(34));
        QCOMPARE(examOpen, goOn);
        QCOMPARE(keptForLater, false);
        if (goOn) {
            QCOMPARE(shownQuestion, 3);
            QVERIFY2(secondsLeft <= 2000 && secondsLeft > 1990, qPrintable(QString::number(secondsLeft)));
            QVERIFY(flagged);
        }
        QCOMPARE(ui::MessageBoxSeam::pendingAnswers(), 0);
        ui::MessageBoxSeam::reset();
    }

    void captionsAreTheWindowsOwn()
    {
        // What the desktop shows as a window's caption is the X window's
        // name, so the program runs on the X display for this one.
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        if (qEnvironmentVariableIsEmpty("DISPLAY") || xdotool.isEmpty() || xprop.isEmpty())
            QSKIP("needs an X display, xdotool and xprop");
        QTemporaryDir lockDir;
        QProcessEnvironment env = programEnv(lockDir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ZT_PROGRAM), {});
        QVERIFY(program.waitForStarted());

        auto run = [](const QString &tool, const QStringList &args) {
            QProcess p;
            p.start(tool, args);
            p.waitForFinished(5000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        // The names of the program's windows on screen.
        auto captions = [&] {
            QStringList names;
            const QString ids = run(xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                              QString::number(program.processId())});
            for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                // _NET_WM_NAME(UTF8_STRING) = "墨岚题苑"
                const QString line = run(xprop, {QStringLiteral("-id"), id.trimmed(), QStringLiteral("_NET_WM_NAME")});
                const qsizetype open = line.indexOf(QLatin1Char('"'));
                if (open >= 0)
                    names << line.mid(open + 1, line.lastIndexOf(QLatin1Char('"')) - open - 1);
            }
            return names;
        };
        QStringList seen;
        // The splash hands over to the main window after 2.5 seconds.
        QTRY_VERIFY2_WITH_TIMEOUT((seen = captions()).contains(QStringLiteral("墨岚题苑")),
                                  qPrintable(seen.join(QStringLiteral(" | "))), 20000);
        for (const QString &name : seen)
            QVERIFY2(!name.contains(QStringLiteral(" — ")), qPrintable(name));
        program.kill();
        program.waitForFinished(10000);
    }

    void inProcessLockRefusesSecondHolder()
    {
        QTemporaryDir lockDir;
        qputenv("ZHITU_INSTANCE_DIR", QFile::encodeName(lockDir.path()));
        QVERIFY(app::CheckSingleInstance(QStringLiteral("TEST_LOCK")));
        QVERIFY(lockHeld(app::instanceLockPath(QStringLiteral("TEST_LOCK"))));
        // flock is per open file, so a second attempt in the same process is refused too.
        QVERIFY(!app::CheckSingleInstance(QStringLiteral("TEST_LOCK")));
        // An unusable lock folder lets the program run.
        qputenv("ZHITU_INSTANCE_DIR", "/nonexistent/folder/for/locks");
        QVERIFY(app::CheckSingleInstance(QStringLiteral("TEST_LOCK")));
        qunsetenv("ZHITU_INSTANCE_DIR");
    }

    void splashWithoutPictureLogsThenHandsOverAfterTheTimer()
    {
        testsupport::TempProgramFolder folder; // no images/Splash.jpg here
        QElapsedTimer clock; // the splash's timer starts when it is made
        clock.start();
        QPointer<app::TfrmSplash> splash = new app::TfrmSplash;
        QVERIFY(!splash->pictureLoaded());
        QCOMPARE(splash->size(), QSize(523, 285));
        QCOMPARE(splash->timer()->interval(), 2500);
        QVERIFY(splash->timer()->isSingleShot());
        QVERIFY(splash->timer()->isActive());

        QFile log(base::logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains(QStringLiteral("Splash.jpg")), qPrintable(logged));

        app::TFrm_Main main;
        splash->setMainWindow(&main);
        splash->show();
        QVERIFY(!main.isVisible());

        bool mainShown = false;
        bool splashHidden = false;
        bool otherWindowUsable = false;
        qint64 shownAfter = 0;
        // The hand-over runs the main window modally inside the timer's slot,
        // so the checks run from inside that loop and end it by closing the window.
        QObject::connect(splash.data(), &app::TfrmSplash::handedOver, &main, [&] {
            shownAfter = clock.elapsed();
            QTimer::singleShot(200, &main, [&] {
                mainShown = main.isVisible();
                splashHidden = splash && splash->isHidden();
                // No modal window blocks the windows opened beside the main
                // window (practice windows take input while it runs).
                otherWindowUsable = QGuiApplication::modalWindow() == nullptr;
                main.close();
            });
        });
        QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 10000);
        QVERIFY(mainShown);
        QVERIFY(splashHidden);
        QVERIFY(otherWindowUsable);
        QVERIFY2(shownAfter >= 2495, qPrintable(QString::number(shownAfter)));
        QVERIFY(!main.isVisible());
    }
};

ZT_PAGES_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
