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
#include "ui/MessageBox.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The process holding the lock of `path`, by the kernel's word; 0 when none
// does. Only for files this process does not lock itself: closing the
// descriptor would drop a lock of its own.
qint64 lockHolderPid(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool asked = ::fcntl(fd, F_GETLK, &fl) == 0;
    ::close(fd);
    return asked && fl.l_type != F_UNLCK ? fl.l_pid : 0;
}

// What another process finds in a lock file: who holds it and what it says.
struct SeenLock {
    qint64 pid = 0;
    QByteArray text;
};

// Asked from a child of this process, which may hold the lock itself.
SeenLock seenFromAnotherProcess(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls a forked child of a threaded process may make.
        ::close(pipeFds[0]);
        pid_t holder = 0;
        char text[4096];
        ssize_t length = 0;
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            if (::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK)
                holder = fl.l_pid;
            length = ::read(fd, text, sizeof text);
        }
        if (::write(pipeFds[1], &holder, sizeof holder) == sizeof holder && length > 0)
            (void)!::write(pipeFds[1], text, static_cast<size_t>(length));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    SeenLock seen;
    pid_t holder = 0;
    if (::read(pipeFds[0], &holder, sizeof holder) == sizeof holder) {
        seen.pid = holder;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            seen.text.append(buffer, n);
    }
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return seen;
}

// Another program's stand-in: a child that locks `path` as the program does,
// writes `record` into it and waits to be killed. Like the program it holds
// much memory, which the kernel gives back before it closes the files of a
// killed process: the lock outlives the kill by that while. Its pid, or -1.
pid_t forkLockHolder(const QString &path, const QByteArray &record)
{
    const QByteArray file = QFile::encodeName(path);
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_SETLK, &fl) != 0 || ::ftruncate(fd, 0) != 0 ||
            ::write(fd, record.constData(), static_cast<size_t>(record.size())) != record.size())
            ::_exit(1);
        constexpr size_t kHeld = size_t(512) << 20;
        void *memory = ::mmap(nullptr, kHeld, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            ::_exit(1);
        std::memset(memory, 1, kHeld);
        const char up = 'x';
        (void)!::write(ready[1], &up, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char up = 0;
    const bool locked = ::read(ready[0], &up, 1) == 1;
    ::close(ready[0]);
    if (!locked) {
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

QString userName()
{
    const passwd *pw = ::getpwuid(::getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// A database with a paper of ten questions, one answered; `cutShort`: its
// exam was running with 2000 seconds left at question 3, question 4 flagged.
void writeExamDatabase(const QString &path, bool cutShort)
{
    store::Database db;
    testsupport::openExamDatabase(db, path, base::Settings::databaseKey());
    testsupport::writePaper(db, {4, {2}, {2}, {2}});
    db.exec(QStringLiteral("update ICOM_Person_Machine set IF_TRUE = 1, USER_ANSWER = 'B' where LSID = 2 and "
                           "LEVEL_TYPE = 1"));
    if (!cutShort)
        return;
    exam::SessionStore session(db);
    session.begin(exam::kExamMinutes * 60);
    exam::SessionProgress progress;
    progress.secondsLeft = 2000;
    progress.currentNo = 3;
    session.save(progress);
    session.setFlag(4, true);
}

qint64 rowsOf(store::Database &db, const QString &table)
{
    return db.tableExists(table) ? testsupport::scalar(db, QStringLiteral("select count(*) from ") + table) : 0;
}

// A portable program folder of its own: a copy of the program and the
// database above, keyed as the program keys it.
class ProgramCopy {
public:
    explicit ProgramCopy(bool examCutShort)
    {
        m_folder = m_dir.path() + QLatin1Char('/');
        QDir().mkpath(m_folder + QStringLiteral("data"));
        QDir().mkpath(m_folder + QStringLiteral("log"));
        QFile::copy(QStringLiteral(ZT_PROGRAM), program());
        QFile(program()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        testsupport::writeFile(m_folder + QString::fromLatin1(base::ProgramFolder::kPortableMarker), QByteArray());
        writeExamDatabase(database(), examCutShort);
    }
    QString program() const { return m_folder + QStringLiteral("zhituxue"); }
    QString dataFolder() const { return m_folder + QStringLiteral("data"); }
    QString database() const { return m_folder + QStringLiteral("data/Qm_Data.db3"); }
    QString lockFile() const { return app::dataFolderLockPath(m_folder); }

private:
    QTemporaryDir m_dir;
    QString m_folder;
};

// The program started as a user of a login session starts it: the session's
// runtime folder is its own, the windows are on the X display.
class Started {
public:
    Started(const QString &program, const QString &runtimeFolder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ZHITU_INSTANCE_DIR"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("zhitu.app.info=true;zhitu.exam.info=true;zhitu.store.info=true"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, {});
        process.waitForStarted();
    }
    ~Started()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    Started(const Started &) = delete;
    Started &operator=(const Started &) = delete;

    qint64 pid() const { return process.processId(); }
    bool running() const { return process.state() == QProcess::Running; }
    // Everything it printed so far.
    QString output()
    {
        m_output += process.readAll();
        return QString::fromUtf8(m_output);
    }

    QProcess process;

private:
    QByteArray m_output;
};

// ---- the X display, through the desktop's own tools

QString toolOutput(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool xToolsMissing()
{
    for (const char *tool : {"xdotool", "xprop", "xwininfo", "xmessage"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return true;
    return qEnvironmentVariableIsEmpty("DISPLAY");
}

// The first visible window named `name` (of process `pid`, when given); 0 when none.
qulonglong visibleWindow(const QString &name, qint64 pid = 0)
{
    QStringList args{QStringLiteral("search"), QStringLiteral("--onlyvisible")};
    if (pid)
        args << QStringLiteral("--pid") << QString::number(pid);
    args << QStringLiteral("--name") << name;
    return toolOutput(QStringLiteral("xdotool"), args).section(QLatin1Char('\n'), 0, 0).trimmed().toULongLong();
}

bool windowManagerRuns()
{
    return toolOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QStringLiteral("window id"));
}

qulonglong activeWindow()
{
    return toolOutput(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed().toULongLong();
}

// Puts window `id` in front and gives it the keyboard, as a click would.
void focusWindow(qulonglong id)
{
    toolOutput(QStringLiteral("xdotool"), {windowManagerRuns() ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus"),
                                           QStringLiteral("--sync"), QString::number(id)});
}

// True when window `upper` is stacked above `lower`: by the window manager's
// list where one runs (bottom first), else by the X server's (top first).
bool stackedAbove(qulonglong upper, qulonglong lower)
{
    QList<qulonglong> order;
    const QString managed =
        toolOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    const bool bottomFirst = managed.contains(QStringLiteral("window id"));
    const QString listing =
        bottomFirst ? managed.section(QLatin1Char('#'), 1) : toolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = id.globalMatch(listing); it.hasNext();)
        order << it.next().captured().toULongLong(nullptr, 16);
    const qsizetype u = order.indexOf(upper);
    const qsizetype l = order.indexOf(lower);
    if (u < 0 || l < 0)
        return false;
    return bottomFirst ? u > l : u < l;
}

// What a candidate does at the windows a start puts up, one step for each
// window that waits for an answer: the text of the button to click, "×" for
// a box's close cross, "Esc" for the key.
class Candidate {
public:
    explicit Candidate(QStringList steps) : m_steps(std::move(steps)) {}

    bool done() const { return m_steps.isEmpty(); }
    const QString &trouble() const { return m_trouble; }

    void act()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || m_steps.isEmpty() || modal->property("ztAnswered").toBool())
            return;
        // The main window and the exam wait for nothing: they are what runs.
        if (qobject_cast<app::TFrm_Main *>(modal) || qobject_cast<exam::TFrm_PeopleMachineMain *>(modal))
            return;
        modal->setProperty("ztAnswered", true);
        const QString step = m_steps.takeFirst();
        auto *box = qobject_cast<ui::TFrmMessageBox *>(modal);
        if (step == QLatin1String("Esc")) {
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        if (step == QStringLiteral("×") && box) {
            QTest::mouseClick(box->closeCross(), Qt::LeftButton);
            return;
        }
        for (QWidget *w : modal->findChildren<QWidget *>()) {
            QString text;
            if (auto *picture = qobject_cast<ui::PictureButton *>(w))
                text = picture->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                text = button->text();
            if (w->isVisible() && text == step) {
                QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
                return;
            }
        }
        m_trouble = QStringLiteral("%1 has no button %2").arg(QLatin1String(modal->metaObject()->className()), step);
    }

private:
    QStringList m_steps;
    QString m_trouble;
};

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

    // Another login session (or another user of a shared portable folder)
    // on the same data: told who holds it, by name, and nothing touched.
    void anotherSessionOnTheSameDataIsToldWhoHoldsIt()
    {
        if (xToolsMissing())
            QSKIP("needs an X display, xdotool, xprop, xwininfo and xmessage");
        ProgramCopy copy(true);
        QTemporaryDir firstSession;
        QTemporaryDir secondSession;
        Started first(copy.program(), firstSession.path());
        // Its offer of the exam cut short is up: it holds the database open.
        QTRY_VERIFY_WITH_TIMEOUT(first.output().contains(QStringLiteral("an exam was cut short")), 60000);
        QCOMPARE(lockHolderPid(copy.lockFile()), first.pid());
        const QString record = QString::fromUtf8(testsupport::readFile(copy.lockFile()));
        const QDateTime since =
            QDateTime::fromString(record.section(QStringLiteral("since="), 1).section(QLatin1Char('\n'), 0, 0), Qt::ISODate);
        QVERIFY2(since.isValid(), qPrintable(record));
        const QByteArray bytesBefore = testsupport::readFile(copy.database());
        const QDateTime writtenBefore = QFileInfo(copy.database()).lastModified();
        const QStringList filesBefore = QDir(copy.dataFolder()).entryList(QDir::Files | QDir::Hidden);

        Started second(copy.program(), secondSession.path());
        QTRY_VERIFY_WITH_TIMEOUT(second.output().contains(QStringLiteral("本次启动已取消")), 30000);
        const QString told = second.output();
        for (const QString &part : {QStringLiteral("数据文件夹：") + QDir::toNativeSeparators(copy.dataFolder()),
                                    QStringLiteral("使用者：") + userName(),
                                    QStringLiteral("计算机 ") + QSysInfo::machineHostName(),
                                    QStringLiteral("进程号 %1").arg(first.pid()),
                                    QStringLiteral("开始时间：") + since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))})
            QVERIFY2(told.contains(part), qPrintable(part + QStringLiteral("\n---\n") + told));
        QVERIFY2(!told.contains(QStringLiteral("database opened")), qPrintable(told));
        // The box says it too, and the program ends once it is closed.
        qulonglong box = 0;
        QTRY_VERIFY_WITH_TIMEOUT((box = visibleWindow(QStringLiteral("提示"), second.pid())) != 0, 30000);
        focusWindow(box);
        toolOutput(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(second.process.waitForFinished(30000));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);

        QCOMPARE(testsupport::readFile(copy.database()), bytesBefore);
        QCOMPARE(QFileInfo(copy.database()).lastModified(), writtenBefore);
        QCOMPARE(QDir(copy.dataFolder()).entryList(QDir::Files | QDir::Hidden), filesBefore);
        QVERIFY(first.running());
        QCOMPARE(lockHolderPid(copy.lockFile()), first.pid());
        first.process.kill();
        first.process.waitForFinished(10000);
        // The exam is still the first one's, as it was.
        store::Database db;
        db.open(copy.database(), base::Settings::databaseKey(), store::Database::OpenMode::ExistingOnly);
        QCOMPARE(testsupport::scalar(db, QStringLiteral("select STATE from ZT_EXAM_SESSION")),
                 qint64(exam::SessionState::Running));
        QCOMPARE(testsupport::scalar(db, QStringLiteral("select SECONDS_LEFT from ZT_EXAM_SESSION")), 2000);
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LSID, USER_ANSWER from ICOM_Person_Machine where "
                                                          "USER_ANSWER is not null and USER_ANSWER <> ''")),
                 QStringList{QStringLiteral("2|B")});
    }

    // A second start in the same session ends at once, and the running
    // program comes to the front over whatever covered it.
    void aSecondStartInTheSessionBringsTheRunningProgramToTheFront()
    {
        if (xToolsMissing())
            QSKIP("needs an X display, xdotool, xprop, xwininfo and xmessage");
        ProgramCopy copy(false);
        QTemporaryDir session;
        Started first(copy.program(), session.path());
        qulonglong main = 0;
        QTRY_VERIFY_WITH_TIMEOUT((main = visibleWindow(QStringLiteral("墨岚题苑"), first.pid())) != 0, 60000);

        // Another program's window over it, with the keyboard.
        const QString coverName = QStringLiteral("cover-%1").arg(QCoreApplication::applicationPid());
        QProcess cover;
        cover.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), coverName, QStringLiteral("-geometry"),
                                                 QStringLiteral("1900x1060+0+0"), QStringLiteral("another program")});
        qulonglong coverWindow = 0;
        QTRY_VERIFY_WITH_TIMEOUT((coverWindow = visibleWindow(coverName)) != 0, 30000);
        focusWindow(coverWindow);
        QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(coverWindow, main), 10000);

        Started second(copy.program(), session.path());
        QVERIFY(second.process.waitForFinished(30000));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        const QString secondSaid = second.output();
        QVERIFY2(!secondSaid.contains(QStringLiteral("database opened")) && !secondSaid.contains(QStringLiteral("本次启动已取消")),
                 qPrintable(secondSaid));
        QTRY_VERIFY_WITH_TIMEOUT(first.output().contains(QStringLiteral("a second start in this session")), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(stackedAbove(main, coverWindow), qPrintable(first.output()), 10000);
        if (windowManagerRuns())
            QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), main, 10000);
        QVERIFY(first.running());
        cover.kill();
        cover.waitForFinished(5000);
    }

    // Killed (as a crash or a hard end leaves it), the program starts again
    // at the first try, however soon: it waits for the dead one to let go.
    void aStartRightAfterAKillRunsAtTheFirstTry()
    {
        if (xToolsMissing())
            QSKIP("needs an X display, xdotool, xprop, xwininfo and xmessage");
        ProgramCopy copy(false);
        QTemporaryDir session;
        auto current = std::make_unique<Started>(copy.program(), session.path());
        QTRY_COMPARE_WITH_TIMEOUT(lockHolderPid(copy.lockFile()), current->pid(), 60000);
        std::vector<std::unique_ptr<Started>> killed;
        for (int round = 1; round <= 3; ++round) {
            current->process.kill();
            killed.push_back(std::move(current));
            current = std::make_unique<Started>(copy.program(), session.path());
            QTRY_VERIFY_WITH_TIMEOUT(current->output().contains(QStringLiteral("database opened:")) || !current->running(),
                                     60000);
            QVERIFY2(current->running(), qPrintable(QStringLiteral("round %1:\n").arg(round) + current->output()));
            QCOMPARE(lockHolderPid(copy.lockFile()), current->pid());
            QVERIFY2(current->output().contains(QStringLiteral("未正常结束，已接管数据文件夹")), qPrintable(current->output()));
            const QString record = QString::fromUtf8(testsupport::readFile(copy.lockFile()));
            QVERIFY2(record.contains(QStringLiteral("pid=%1\n").arg(current->pid())), qPrintable(record));
        }
    }

    // The lock as the start takes it, in this process.
    void theDataFolderLockIsThisProcesssUntilItEnds()
    {
        QTemporaryDir folder;
        const QString lock = app::dataFolderLockPath(folder.path());
        QCOMPARE(lock, folder.path() + QStringLiteral("/data/Qm_Data.lock"));
        const app::LockAttempt taken = app::lockDataFolder(lock, QStringLiteral("session-a"));
        QCOMPARE(taken.outcome, app::LockOutcome::Taken);
        QVERIFY(taken.holder.isEmpty()); // nobody before
        SeenLock seen = seenFromAnotherProcess(lock);
        QCOMPARE(seen.pid, qint64(::getpid()));
        for (const QString &line : {QStringLiteral("pid=%1").arg(::getpid()), QStringLiteral("user=") + userName(),
                                    QStringLiteral("host=") + QSysInfo::machineHostName(), QStringLiteral("session=session-a")})
            QVERIFY2(QString::fromUtf8(seen.text).contains(line + QLatin1Char('\n')), seen.text.constData());

        // Asked again in the same process: refused without letting go (a
        // record lock would go with any descriptor of the file closed here).
        const app::LockAttempt again = app::lockDataFolder(lock, QStringLiteral("session-b"));
        QCOMPARE(again.outcome, app::LockOutcome::Held);
        QCOMPARE(again.holder.pid, qint64(::getpid()));
        QCOMPARE(again.holder.session, QStringLiteral("session-a"));
        QCOMPARE(seenFromAnotherProcess(lock).pid, qint64(::getpid()));

        // A clean end leaves a file that names nobody.
        app::clearLockRecords();
        seen = seenFromAnotherProcess(lock);
        QCOMPARE(seen.pid, qint64(::getpid()));
        QVERIFY2(seen.text.isEmpty(), seen.text.constData());
    }

    void aHolderIsNamedAndOneThatWasKilledIsTakenOver()
    {
        QTemporaryDir folder;
        const QString lock = app::dataFolderLockPath(folder.path());
        QVERIFY(QDir().mkpath(folder.path() + QStringLiteral("/data")));
        // As a program writes it, but without its pid: the kernel names the process.
        const QByteArray record = "user=another\nhost=" + QSysInfo::machineHostName().toUtf8() +
                                  "\nsince=2026-12-01T08:30:00Z\nsession=elsewhere\n";
        const pid_t holder = forkLockHolder(lock, record);
        QVERIFY(holder > 0);
        const app::LockAttempt refused = app::lockDataFolder(lock, QStringLiteral("here"), 0);
        QCOMPARE(refused.outcome, app::LockOutcome::Held);
        QCOMPARE(refused.holder.pid, qint64(holder));
        QCOMPARE(refused.holder.user, QStringLiteral("another"));
        QCOMPARE(refused.holder.session, QStringLiteral("elsewhere"));
        QCOMPARE(refused.holder.since, QDateTime(QDate(2026, 12, 1), QTime(8, 30), Qt::UTC));
        QVERIFY(!app::processIsEnding(holder));
        const QString told = app::dataFolderInUseText(QStringLiteral("/srv/shared/data"), refused.holder);
        QVERIFY2(told.contains(QStringLiteral("数据文件夹：/srv/shared/data")) && told.contains(QStringLiteral("使用者：another")) &&
                     told.contains(QStringLiteral("进程号 %1").arg(holder)),
                 qPrintable(told));

        // Killed: its files are closed last on its way out, so a start at
        // once still finds the lock held, and waits for it to go.
        QCOMPARE(::kill(holder, SIGKILL), 0);
        const app::LockAttempt taken = app::lockDataFolder(lock, QStringLiteral("here"));
        ::waitpid(holder, nullptr, 0);
        QCOMPARE(taken.outcome, app::LockOutcome::Taken);
        QCOMPARE(taken.holder.user, QStringLiteral("another")); // whom it took over from
        const SeenLock seen = seenFromAnotherProcess(lock);
        QCOMPARE(seen.pid, qint64(::getpid()));
        QVERIFY2(seen.text.contains("session=here\n") && !seen.text.contains("another"), seen.text.constData());
    }

    void aFolderThatCannotBeLockedDoesNotKeepTheProgramFromRunning()
    {
        const app::LockAttempt attempt = app::lockDataFolder(QStringLiteral("/proc/zhituxue/data/Qm_Data.lock"), QStringLiteral("s"), 0);
        QCOMPARE(attempt.outcome, app::LockOutcome::Unusable);
        QVERIFY(!attempt.error.isEmpty());
        QTemporaryDir session;
        qputenv("ZHITU_INSTANCE_DIR", QFile::encodeName(session.path()));
        const bool runs = app::CheckSingleInstance(QStringLiteral("/proc/zhituxue/"), {});
        qunsetenv("ZHITU_INSTANCE_DIR");
        QVERIFY(runs);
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
    // up, with three ways on; the box's cross and Escape decide nothing, and
    // the offer comes again at the next start.
    void anExamCutShortIsOfferedAtStart_data()
    {
        QTest::addColumn<QStringList>("steps"); // what the candidate clicks, window by window
        QTest::addColumn<bool>("examOpen");
        QTest::addColumn<int>("state"); // the session's afterwards, the exam window still up
        QTest::addColumn<bool>("handedIn");
        QTest::addColumn<int>("offers"); // how often the three ways were offered

        const auto running = int(exam::SessionState::Running);
        QTest::newRow("继续考试") << QStringList{"继续考试"} << true << running << false << 1;
        QTest::newRow("交卷, confirmed in the summary")
            << QStringList{"交卷", "交卷", "查看试卷答题情况"} << true << int(exam::SessionState::HandedIn) << true << 1;
        QTest::newRow("交卷, back to the paper from the summary")
            << QStringList{"交卷", "继续答题"} << true << running << false << 1;
        QTest::newRow("放弃考试, confirmed")
            << QStringList{"放弃考试", "确定"} << false << int(exam::SessionState::Abandoned) << false << 1;
        QTest::newRow("放弃考试, 取消, then the cross")
            << QStringList{"放弃考试", "取消", "×"} << false << running << false << 2;
        QTest::newRow("the cross") << QStringList{"×"} << false << running << false << 1;
        QTest::newRow("Escape") << QStringList{"Esc"} << false << running << false << 1;
    }
    void anExamCutShortIsOfferedAtStart()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, examOpen);
        QFETCH(int, state);
        QFETCH(bool, handedIn);
        QFETCH(int, offers);
        testsupport::TempProgramFolder folder;
        writeExamDatabase(folder.databasePath(), true);
        ui::MessageBoxSeam::reset();
        ui::MessageBoxSeam::setFadeDuration(0);

        Candidate candidate(steps);
        const testsupport::LogLines said({QStringLiteral("zhitu.exam")});
        bool opened = false;
        bool wasHandedIn = false;
        int shownQuestion = 0;
        int secondsLeft = 0;
        bool flagged = false;
        qint64 sessionState = 0;
        qint64 scoreRows = -1;
        qint64 historyRows = -1;
        {
            app::ProgramRun run(0);
            app::TFrm_Main &main = run.mainWindow();
            QTimer hands;
            QObject::connect(&hands, &QTimer::timeout, &main, [&] { candidate.act(); });
            hands.start(50);
            // Once every step is taken and only the program's own windows
            // are left (the exam with its page shown, if it opened).
            QTimer watch;
            QElapsedTimer waited;
            waited.start();
            bool collected = false;
            QObject::connect(&watch, &QTimer::timeout, &main, [&] {
                exam::TFrm_PeopleMachineMain *w = exam::Frm_PeopleMachineMain;
                if (collected) {
                    // The program's close waits for an exam still up.
                    if (!w) {
                        main.Timer2.stop();
                        main.close();
                    }
                    return;
                }
                QWidget *modal = QApplication::activeModalWidget();
                // The offer has returned: the exam is up, or it said what became of it.
                const bool offerDone = examOpen ? (w && w->shownNumber() != 0 && (!handedIn || w->HandedIn))
                                                : said.contains(QStringLiteral("the unfinished exam"));
                const bool settled = candidate.done() && (!modal || modal == &main || modal == w) && offerDone;
                if (!settled && candidate.trouble().isEmpty() && waited.elapsed() < 60000)
                    return;
                collected = true;
                hands.stop();
                store::Database &db = run.dataModule().db();
                opened = w != nullptr;
                if (w) {
                    wasHandedIn = w->HandedIn;
                    shownQuestion = w->shownNumber();
                    secondsLeft = w->secondsLeft();
                    flagged = w->isFlagged(4);
                }
                sessionState = testsupport::scalar(db, QStringLiteral("select STATE from ZT_EXAM_SESSION"));
                scoreRows = rowsOf(db, QStringLiteral("TBL_KNOWLEDGE_SCORE"));
                historyRows = rowsOf(db, QStringLiteral("ZT_EXAM_HISTORY"));
                if (w)
                    w->close();
            });
            watch.start(50);
            QTRY_VERIFY_WITH_TIMEOUT(!app::frmSplash, 90000);
        }
        QVERIFY2(candidate.trouble().isEmpty(), qPrintable(candidate.trouble()));
        QVERIFY(candidate.done());
        const QList<ui::ShownMessageBox> seen = ui::MessageBoxSeam::shown();
        int offered = 0;
        for (const ui::ShownMessageBox &box : seen) {
            if (box.text != exam::resumeQuestionText(34))
                continue;
            ++offered;
            QCOMPARE(box.kind, ui::BoxKind::YesNoCancel);
            QCOMPARE(box.buttons, (QStringList{"继续考试", "交卷", "放弃考试"}));
            QVERIFY(box.cross);
        }
        QCOMPARE(offered, offers);
        if (steps.first() == QStringLiteral("放弃考试"))
            QCOMPARE(seen.at(1).text, exam::abandonQuestionText());
        QCOMPARE(opened, examOpen);
        QCOMPARE(wasHandedIn, handedIn);
        QCOMPARE(sessionState, qint64(state));
        QCOMPARE(historyRows, handedIn ? 1 : 0);
        QCOMPARE(scoreRows > 0, handedIn);
        if (examOpen) {
            // Where it was: its question, its time, its flags.
            if (!handedIn)
                QCOMPARE(shownQuestion, 3);
            QVERIFY2(secondsLeft <= 2000 && secondsLeft > 1900, qPrintable(QString::number(secondsLeft)));
            QVERIFY(flagged);
        }

        // What is left running is offered at the next start.
        if (!examOpen && state == int(exam::SessionState::Running)) {
            ui::MessageBoxSeam::reset();
            ui::MessageBoxSeam::setFadeDuration(0);
            ui::MessageBoxSeam::answerNext(ui::ModalResult::Close);
            {
                app::ProgramRun run(0);
                app::TFrm_Main &main = run.mainWindow();
                QTimer watch;
                QObject::connect(&watch, &QTimer::timeout, &main, [&] {
                    if (ui::MessageBoxSeam::pendingAnswers() > 0)
                        return;
                    watch.stop();
                    main.Timer2.stop();
                    main.close();
                });
                watch.start(50);
                QTRY_VERIFY_WITH_TIMEOUT(!app::frmSplash, 60000);
            }
            QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
            QCOMPARE(ui::MessageBoxSeam::shown().first().text, exam::resumeQuestionText(34));
            QCOMPARE(ui::MessageBoxSeam::shown().first().result, ui::ModalResult::Close);
        }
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

    // A screen reader finds a window, and clicks on what it names, by the
    // place the program reports for it. Under a window manager the main
    // window, put up by the splash's hand-over, must report the place the
    // X server has it at, not the corner of the screen.
    void theMainWindowReportsThePlaceItIsShownAt()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || xToolsMissing())
            QSKIP("needs an X display and xdotool");
        // The place is lost in a race with the manager's framing, so one start
        // may win it by luck: several starts make a loss show.
        for (int start = 1; start <= 3; ++start) {
            testsupport::TempProgramFolder folder;
            {
                store::Database db;
                testsupport::createDatabase(db, folder.databasePath(), base::Settings::databaseKey());
            }
            QPoint reported;
            QPoint onScreen;
            {
                app::ProgramRun run;
                app::TFrm_Main &main = run.mainWindow();
                QObject::connect(app::frmSplash, &app::TfrmSplash::handedOver, &main, [&] {
                    auto *watch = new QTimer(&main);
                    QObject::connect(watch, &QTimer::timeout, &main, [&, watch] {
                        const QString geometry = toolOutput(
                            QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QString::number(main.winId())});
                        static const QRegularExpression position(QStringLiteral("Position: (-?\\d+),(-?\\d+)"));
                        const QRegularExpressionMatch m = position.match(geometry);
                        if (!main.isVisible() || !m.hasMatch())
                            return;
                        onScreen = QPoint(m.captured(1).toInt(), m.captured(2).toInt());
                        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&main);
                        reported = a ? a->rect().topLeft() : QPoint(-1, -1);
                        // Centred on the screen, once the manager has put it there.
                        if (onScreen == QPoint(0, 0) || reported != onScreen)
                            return;
                        watch->stop();
                        main.close();
                    });
                    watch->start(100);
                    // Long enough for any manager to have framed and placed it.
                    QTimer::singleShot(15000, &main, [&main] { main.close(); });
                });
                QTRY_VERIFY_WITH_TIMEOUT(!app::frmSplash, 30000);
            }
            QVERIFY2(onScreen != QPoint(0, 0) && reported == onScreen,
                     qPrintable(QStringLiteral("start %1: reported %2,%3, on screen %4,%5")
                                    .arg(start).arg(reported.x()).arg(reported.y()).arg(onScreen.x()).arg(onScreen.y())));
        }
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
