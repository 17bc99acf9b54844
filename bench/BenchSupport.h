#pragma once

// Pieces the benchmarks share: medians, waiting without spinning, real
// mouse clicks, and the memory of a process and its descendants.

#include "base/Settings.h"
#include "pages/PageScheme.h"
#include "store/Database.h"
#include "store/DmSqlite.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMouseEvent>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

namespace bench {

// Headless unless told otherwise; set before anything of Qt starts, and
// inherited by child programs.
inline void headlessDefaults()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// The program's pictures drawn by our generator into `folder`/images, unless
// they are there from an earlier run. False when the generator failed.
inline bool drawPictures(const QString &folder)
{
    const QDir d(folder);
    if (QFile::exists(d.filePath(QStringLiteral("images/Splash.jpg"))))
        return true;
    QProcess imagegen;
    imagegen.start(QStringLiteral(ZT_IMAGEGEN), {d.filePath(QStringLiteral("images"))});
    return imagegen.waitForFinished(300000) && imagegen.exitCode() == 0;
}

// The program's database key, which the benchmarks' banks are written with.
inline QString key()
{
    return QString::fromUtf8(base::Settings::kDefaultDatabaseKey);
}

// Where the program finds its database in the program folder `folder`.
inline QString bankPath(const QString &folder)
{
    return store::TDm_Sqlite::databasePath(QDir(folder).absolutePath() + QLatin1Char('/'));
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double elapsedMs(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The least reading the whole answer log can cost, the floor of the cases
// that read it: every row stepped through once, in order.
inline double stepAnswerLog(store::Database &db)
{
    QElapsedTimer t;
    t.start();
    store::Statement st = db.prepare(QStringLiteral(
        "select LEVEL_ID, LEVEL_TYPE, STUDY_DAY, IS_RIGHT, SECONDS from ZT_REVIEW_LOG order by ID"));
    qint64 sum = 0;
    while (st.next())
        sum += st.integer(0) + st.integer(3);
    return sum >= 0 ? elapsedMs(t) : -1.0;
}

// Lets the event loop run for `ms` without spinning, so deferred deletions
// and the engine's late work happen outside the next measurement.
inline void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A press and release, as the window system delivers a click.
inline void click(QWidget *target, QPoint at)
{
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// Press, release, double click, release.
inline void doubleClick(QWidget *target, QPoint at)
{
    click(target, at);
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dbl);
    QCoreApplication::sendEvent(target, &release);
}

// The value after `name` on the command line; empty when it is not given.
inline QString optionValue(const QStringList &args, const QString &name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

inline std::optional<qint64> parentOf(const QString &pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (comm) state ppid …": comm may hold spaces and parentheses.
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const qint64 ppid = fields.at(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(ppid) : std::nullopt;
}

// `pid` and all its descendants (the web engine's helper processes).
inline std::vector<qint64> processTree(qint64 pid)
{
    QHash<qint64, std::vector<qint64>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool ok = false;
        const qint64 child = e.toLongLong(&ok);
        if (!ok)
            continue;
        if (const auto parent = parentOf(e))
            children[*parent].push_back(child);
    }
    std::vector<qint64> tree{pid};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (qint64 c : children.value(tree[i]))
            tree.push_back(c);
    return tree;
}

struct TreeMemory {
    double pssMiB = 0;
    int processes = 0;
};

// The proportional set size (smaps_rollup) summed over the process tree: a
// page shared by several processes of the tree counts once in all, a shared
// library's pages are divided among every program that maps them.
// With `listing`, each process's PSS and command line are added to it.
inline TreeMemory treeMemory(qint64 pid, QString *listing = nullptr)
{
    TreeMemory m;
    qint64 pssKb = 0;
    for (qint64 p : processTree(pid)) {
        QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(p));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ++m.processes;
        qint64 own = 0;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts.at(0) == "Pss:")
                own += parts.at(1).toLongLong();
        }
        pssKb += own;
        if (listing) {
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(p));
            const QByteArray line = cmd.open(QIODevice::ReadOnly) ? cmd.readAll().replace('\0', ' ').left(100) : QByteArray();
            *listing += QStringLiteral("  pid %1 PSS %2 MiB: %3\n").arg(p).arg(own / 1024).arg(QString::fromLocal8Bit(line));
        }
    }
    m.pssMiB = static_cast<double>(pssKb) / 1024.0;
    return m;
}

// The median of a few samples a little apart.
inline TreeMemory sampleTreeMemory(int samples = 5, int gapMs = 300, QString *listing = nullptr)
{
    std::vector<double> pss;
    int processes = 0;
    for (int i = 0; i < samples; ++i) {
        if (i > 0)
            settle(gapMs);
        const TreeMemory m = treeMemory(QCoreApplication::applicationPid(), i == 0 ? listing : nullptr);
        pss.push_back(m.pssMiB);
        processes = std::max(processes, m.processes);
    }
    return {median(pss), processes};
}

// The main of a benchmark that runs in one process: headless, pages served,
// "--runs N" (default `defaultRuns`) and "--folder DIR" (a temporary one
// when not given); `prepare(folder, out, err)` readies the folder, then
// `run(folder, runs, out, err)` measures and returns the exit code.
template <typename Prepare, typename Run>
int singleProcessMain(int argc, char *argv[], const char *name, int defaultRuns, Prepare prepare, Run run)
{
    headlessDefaults();
    pages::registerPageScheme();
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    bool ok = true;
    const QString runsText = optionValue(args, QStringLiteral("--runs"));
    const int runs = runsText.isEmpty() ? defaultRuns : runsText.toInt(&ok);
    if (!ok || runs < 1) {
        err << name << ": --runs needs a whole number, 1 or more\n";
        return 2;
    }
    QTemporaryDir temp;
    const QString given = optionValue(args, QStringLiteral("--folder"));
    const QString folder = given.isEmpty() ? temp.path() : given;
    out << name << ": " << runs << " runs; folder " << folder << '\n';
    out.flush();
    if (!prepare(folder, out, err))
        return 1;
    out.flush();
    const int rc = run(folder, runs, out, err);
    out.flush();
    return rc;
}

} // namespace bench
