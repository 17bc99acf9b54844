// Opening a chapter for practice, measured against a bare browser showing the
// same page, both in the same run of this benchmark:
//
// - time: from the double click on the chapter's row in the main window's
//   grid to the practice window's page having finished loading, against
//   creating a bare PageView, writing the same page body into it and waiting
//   for the load;
// - memory: the resident memory of the program with the main window and that
//   practice window open, against a program that shows the same page in one
//   browser view. The web engine renders in child processes, so each side is
//   its process and every descendant. Counted are the tree's resident pages,
//   each physical page once (page frames from /proc/<pid>/pagemap). The
//   proportional set size (PSS, smaps_rollup) would divide a shared
//   library's pages among every program mapping them, other programs on the
//   machine included, and so moves with whatever else runs; it is printed for
//   each round, and is the figure compared when the page frames are hidden
//   (they are shown to a privileged user only).
//
// The chapter is the 300-question single-answer chapter of a `qbank synth`
// bank. "ours" and "bare" run as separate child processes of this driver
// (this executable with --mode ours|bare), one after the other, so neither
// shares pages or caches with the other; the driver repeats that for a few
// rounds, alternating which side goes first. Inside a child every timed run
// uses a fresh window; the first run only warms up. A case's ratio is the
// median of the rounds' ratios; its two values are medians over all runs.
//
// Prints the settings and each round, then one line per case, last:
//   <case> ratio <ours/bare> ours <value> bare <value>
// with times in ms and memory in MiB.
//
//   bench_practice [--rounds R] [--runs N] [--folder DIR]
//
// --folder keeps the program folder the children use (bank, pictures, page
// body) in DIR, so that one side can be run again by hand, e.g. under a
// profiler: bench_practice --mode ours --folder DIR --runs N. With
// ZT_BENCH_VERBOSE set, each side also lists its processes and the "ours"
// side times its own pieces of work (page body, window, boxes, showing).

#include "BenchSupport.h"
#include "app/MainWindow.h"
#include "base/ProgramFolder.h"
#include "base/Settings.h"
#include "pages/PageScheme.h"
#include "pages/PageView.h"
#include "pages/PracticeWindow.h"
#include "pages/Renderers.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/Synth.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

using bench::doubleClick;
using bench::elapsedMs;
using bench::median;
using bench::optionValue;
using bench::processTree;
using bench::settle;

constexpr int kDefaultRounds = 5;
constexpr int kDefaultRuns = 5; // timed runs per child, after one warm-up run
constexpr int kLoadTimeoutMs = 120000;
constexpr int kSettleMs = 1500;     // before memory is sampled: late work of the engine is done
constexpr int kMemorySamples = 5;
constexpr int kMemorySampleGapMs = 300;

// The practice window's browser area: the window less its title and bottom
// strips and its side column. The bare view gets the same size.
constexpr QSize kPageArea(pages::TFrm_Problem::kWidth - 220, pages::TFrm_Problem::kHeight - 34 - 33);

const char *const kBodyFile = "bench_body.html";

// ------------------------------------------------------------------ memory

struct Memory {
    double pssMiB = 0;
    // Every physical page of the tree once, whoever else maps it; negative
    // when the page frames are not visible (they are to a privileged user only).
    double uniqueMiB = -1;
    double rssMiB = 0;
    int processes = 0;

    // The figure the benchmark compares: the tree's own pages when known.
    double headline() const { return uniqueMiB >= 0 ? uniqueMiB : pssMiB; }
};

// With ZT_BENCH_VERBOSE set, the children list their processes on standard
// error and the driver passes that on.
bool verbose()
{
    return !qEnvironmentVariableIsEmpty("ZT_BENCH_VERBOSE");
}

// Adds the page frames of `pid`'s resident pages to `frames`: the mappings
// with resident pages (from smaps; the engine reserves far more address
// space than it touches) looked up in pagemap. False when the frames are
// hidden (reported as 0) or the files cannot be read.
bool addPageFrames(qint64 pid, std::unordered_set<quint64> &frames)
{
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    QFile pagemap(QStringLiteral("/proc/%1/pagemap").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly) || !pagemap.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const quint64 pageSize = static_cast<quint64>(sysconf(_SC_PAGESIZE));
    std::vector<std::pair<quint64, quint64>> ranges;
    quint64 start = 0;
    quint64 end = 0;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        if (dash > 0 && space > dash) {
            bool ok1 = false;
            bool ok2 = false;
            const quint64 a = line.left(dash).toULongLong(&ok1, 16);
            const quint64 b = line.mid(dash + 1, space - dash - 1).toULongLong(&ok2, 16);
            if (ok1 && ok2) {
                start = a;
                end = b;
                continue;
            }
        }
        if (line.startsWith("Rss:") && end > start && line.simplified().split(' ').value(1).toLongLong() > 0)
            ranges.emplace_back(start, end);
    }
    constexpr quint64 kPresent = quint64(1) << 63;
    constexpr quint64 kFrameMask = (quint64(1) << 55) - 1;
    std::vector<quint64> entries;
    for (const auto &[from, to] : ranges) {
        const quint64 pages = (to - from) / pageSize;
        entries.resize(pages);
        if (!pagemap.seek(static_cast<qint64>(from / pageSize * sizeof(quint64))))
            continue;
        const qint64 bytes = pagemap.read(reinterpret_cast<char *>(entries.data()), static_cast<qint64>(pages * sizeof(quint64)));
        for (qint64 i = 0; i < bytes / static_cast<qint64>(sizeof(quint64)); ++i) {
            const quint64 e = entries[static_cast<std::size_t>(i)];
            if (!(e & kPresent))
                continue;
            if ((e & kFrameMask) == 0)
                return false;
            frames.insert(e & kFrameMask);
        }
    }
    return true;
}

// Sums "Pss:" and "Rss:" (kB) of smaps_rollup over the process tree, and
// counts its distinct page frames. A process that ended in between is
// simply not counted.
Memory treeMemory(qint64 pid, bool list = false)
{
    Memory m;
    qint64 pssKb = 0;
    qint64 rssKb = 0;
    std::unordered_set<quint64> frames;
    bool framesKnown = true;
    for (qint64 p : processTree(pid)) {
        QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(p));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ++m.processes;
        qint64 pss = 0;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 2)
                continue;
            if (parts.at(0) == "Pss:")
                pss = parts.at(1).toLongLong();
            else if (parts.at(0) == "Rss:")
                rssKb += parts.at(1).toLongLong();
        }
        pssKb += pss;
        const std::size_t framesBefore = frames.size();
        framesKnown = framesKnown && addPageFrames(p, frames);
        if (list) {
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(p));
            const QByteArray line = cmd.open(QIODevice::ReadOnly) ? cmd.readAll().replace('\0', ' ').left(120) : QByteArray();
            QTextStream(stderr) << "  pid " << p << " PSS " << pss / 1024 << " MiB, pages not in the processes before "
                                << (frames.size() - framesBefore) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) / (1024 * 1024)
                                << " MiB: " << line << '\n';
        }
    }
    m.pssMiB = static_cast<double>(pssKb) / 1024.0;
    m.rssMiB = static_cast<double>(rssKb) / 1024.0;
    if (framesKnown)
        m.uniqueMiB = static_cast<double>(frames.size()) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    return m;
}

// Several samples a little apart; the median of each figure.
Memory sampleMemory()
{
    std::vector<double> pss;
    std::vector<double> unique;
    std::vector<double> rss;
    int processes = 0;
    for (int i = 0; i < kMemorySamples; ++i) {
        if (i > 0)
            settle(kMemorySampleGapMs);
        const Memory m = treeMemory(QCoreApplication::applicationPid(), verbose() && i == 0);
        pss.push_back(m.pssMiB);
        unique.push_back(m.uniqueMiB);
        rss.push_back(m.rssMiB);
        processes = std::max(processes, m.processes);
    }
    Memory m;
    m.pssMiB = median(pss);
    m.uniqueMiB = *std::min_element(unique.begin(), unique.end()) < 0 ? -1 : median(unique);
    m.rssMiB = median(rss);
    m.processes = processes;
    return m;
}

// ------------------------------------------------------------------ the two programs

// One child's results, as lines on standard output:
//   time <ms> <ms>     one per timed run: to the load's end, and to the end
//                      of the program's own work before it waits for the engine
//   memory <pss MiB> <unique MiB, or -1> <rss MiB> <processes>
struct Run {
    double total = 0;
    double own = 0;
};

void report(QTextStream &out, const std::vector<Run> &times, const Memory &m)
{
    for (const Run &t : times)
        out << "time " << QString::number(t.total, 'f', 3) << ' ' << QString::number(t.own, 'f', 3) << '\n';
    out << "memory " << QString::number(m.pssMiB, 'f', 2) << ' ' << QString::number(m.uniqueMiB, 'f', 2) << ' '
        << QString::number(m.rssMiB, 'f', 2) << ' ' << m.processes << '\n';
    out.flush();
}

// A real double click, as the window system delivers one: press, release,
// double click, release.
// Where the program's own work after a double click goes, piece by piece
// (ZT_BENCH_VERBOSE): the page body, the window, the box column.
void profileOwnWork(store::Database &db, QTextStream &err)
{
    std::vector<double> render, window, boxes, shown;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const pages::ChapterPage page = pages::renderChapter(db, qbank::kSynthSingleChapter, 1);
        render.push_back(elapsedMs(t));
        pages::ChapterRecord chapter;
        chapter.treeId = qbank::kSynthSingleChapter;
        chapter.levelType = 1;
        chapter.problemCount = qbank::kSynthBenchmarkSize;
        t.restart();
        auto w = std::make_unique<pages::TFrm_Problem>(db, chapter, pages::QuestionActions());
        window.push_back(elapsedMs(t));
        t.restart();
        w->generalPanel(chapter.problemCount);
        boxes.push_back(elapsedMs(t));
        // Showing renders the page, writes it and lays out the boxes again.
        t.restart();
        w->show();
        shown.push_back(elapsedMs(t));
        pages::waitForLoad(*w->wb1, kLoadTimeoutMs);
        w.reset();
        settle(300);
    }
    err << "own work, medians in ms: page body " << median(render) << ", window " << median(window) << ", "
        << qbank::kSynthBenchmarkSize << " boxes " << median(boxes) << ", show (page body, write, boxes) "
        << median(shown) << '\n';
}

int runOurs(const QString &folder, int runs, QTextStream &out, QTextStream &err)
{
    base::ProgramFolder::set(folder);
    store::TDm_Sqlite dm(folder, QString::fromUtf8(base::Settings::kDefaultDatabaseKey));
    try {
        dm.open();
    } catch (const store::DbError &e) {
        err << "bench_practice ours: " << e.message() << '\n';
        return 1;
    }
    app::TFrm_Main main;
    app::Frm_Main = &main;
    main.setDataModule(&dm);
    main.show();
    settle(300);

    // The question-bank page, the benchmark node, the 300-question chapter's row.
    main.Img_KaoSTKClick();
    QTreeWidgetItem *node = nullptr;
    for (QTreeWidgetItemIterator it(main.dxDBTreeView2); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toLongLong() == qbank::kSynthBenchmarkNode)
            node = *it;
    if (!node) {
        err << "bench_practice ours: no node " << qbank::kSynthBenchmarkNode << " in the question-bank tree\n";
        return 1;
    }
    main.dxDBTreeView2->setCurrentItem(node);
    main.dxDBTreeView2Click(node);
    QTableWidgetItem *row = nullptr;
    for (int r = 0; r < main.CRDBGrid1->rowCount(); ++r)
        if (QTableWidgetItem *i = main.CRDBGrid1->item(r, 0); i && i->data(Qt::UserRole).toLongLong() == qbank::kSynthSingleChapter)
            row = i;
    if (!row) {
        err << "bench_practice ours: chapter " << qbank::kSynthSingleChapter << " not in the grid\n";
        return 1;
    }
    settle(300);

    std::vector<Run> times;
    QPointer<pages::TFrm_Problem> window;
    for (int run = 0; run <= runs; ++run) {
        const QPoint at = main.CRDBGrid1->visualItemRect(main.CRDBGrid1->item(row->row(), 1)).center();
        const pages::TFrm_Problem *before = pages::Frm_Problem;
        QElapsedTimer t;
        t.start();
        doubleClick(main.CRDBGrid1->viewport(), at);
        const double own = elapsedMs(t);
        window = pages::Frm_Problem.data();
        if (!window || window == before) {
            err << "bench_practice ours: the double click opened no practice window\n";
            return 1;
        }
        if (!pages::waitForLoad(*window->wb1, kLoadTimeoutMs)) {
            err << "bench_practice ours: the practice page did not load\n";
            return 1;
        }
        const double ms = elapsedMs(t);
        if (run > 0)
            times.push_back({ms, own});
        if (run < runs) {
            window->imgCloseClick();
            settle(500);
        }
    }
    // The main window and the last practice window stay open.
    settle(kSettleMs);
    if (verbose() && window)
        err << "renderer processes: syllabus view " << main.WebBrowser1->page()->renderProcessPid()
            << ", collection view " << main.wb2->page()->renderProcessPid() << ", practice page "
            << window->wb1->page()->renderProcessPid() << '\n';
    report(out, times, sampleMemory());
    if (window) {
        window->close();
        settle(100);
    }
    if (verbose())
        profileOwnWork(dm.db(), err);
    return 0;
}

int runBare(const QString &folder, int runs, QTextStream &out, QTextStream &err)
{
    base::ProgramFolder::set(folder);
    QFile f(QDir(folder).filePath(QLatin1String(kBodyFile)));
    if (!f.open(QIODevice::ReadOnly)) {
        err << "bench_practice bare: no page body at " << f.fileName() << '\n';
        return 1;
    }
    const QString body = QString::fromUtf8(f.readAll());

    std::vector<Run> times;
    std::unique_ptr<pages::PageView> view;
    for (int run = 0; run <= runs; ++run) {
        if (view) {
            view.reset();
            settle(500);
        }
        QElapsedTimer t;
        t.start();
        view = std::make_unique<pages::PageView>();
        view->resize(kPageArea);
        view->show();
        pages::WritePage(*view, body);
        const double own = elapsedMs(t);
        if (!pages::waitForLoad(*view, kLoadTimeoutMs)) {
            err << "bench_practice bare: the page did not load\n";
            return 1;
        }
        const double ms = elapsedMs(t);
        if (run > 0)
            times.push_back({ms, own});
    }
    settle(kSettleMs);
    report(out, times, sampleMemory());
    return 0;
}

// ------------------------------------------------------------------ the driver

struct ChildResult {
    std::vector<double> times;
    std::vector<double> own;
    Memory memory;
};

std::optional<ChildResult> runChild(const QString &mode, const QString &folder, int runs, QTextStream &err)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--mode"), mode, QStringLiteral("--folder"), folder, QStringLiteral("--runs"), QString::number(runs)});
    if (!p.waitForFinished(30 * 60 * 1000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        err << "bench_practice: the " << mode << " run failed (exit " << p.exitCode() << ")\n"
            << QString::fromLocal8Bit(p.readAllStandardError()) << '\n';
        return std::nullopt;
    }
    if (verbose())
        err << mode << ":\n" << QString::fromLocal8Bit(p.readAllStandardError());
    ChildResult r;
    bool haveMemory = false;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() == 3 && w[0] == "time") {
            r.times.push_back(w[1].toDouble());
            r.own.push_back(w[2].toDouble());
        } else if (w.size() == 5 && w[0] == "memory") {
            r.memory.pssMiB = w[1].toDouble();
            r.memory.uniqueMiB = w[2].toDouble();
            r.memory.rssMiB = w[3].toDouble();
            r.memory.processes = w[4].toInt();
            haveMemory = true;
        }
    }
    if (r.times.empty() || !haveMemory) {
        err << "bench_practice: the " << mode << " run reported nothing\n";
        return std::nullopt;
    }
    return r;
}

// The program folder of the children: the synthetic bank, the pictures and
// the page body the bare program shows.
bool prepareFolder(const QString &folder, QTextStream &out, QTextStream &err)
{
    QDir d(folder);
    for (const char *sub : {"data", "log", "images"})
        d.mkpath(QLatin1String(sub));

    QProcess imagegen;
    imagegen.start(QStringLiteral(ZT_IMAGEGEN), {d.filePath(QStringLiteral("images"))});
    if (!imagegen.waitForFinished(300000) || imagegen.exitCode() != 0) {
        err << "bench_practice: the pictures were not drawn: " << QString::fromLocal8Bit(imagegen.readAllStandardError())
            << '\n';
        return false;
    }

    const QString key = QString::fromUtf8(base::Settings::kDefaultDatabaseKey);
    const QString bankPath = store::TDm_Sqlite::databasePath(d.absolutePath() + QLatin1Char('/'));
    qbank::SynthOptions options;
    options.questions = 2000;
    options.seed = 7;
    try {
        qbank::writeBank(qbank::synthesize(options), bankPath, key);
        store::Database db;
        db.open(bankPath, key);
        const pages::ChapterPage page = pages::renderChapter(db, qbank::kSynthSingleChapter, 1);
        QFile f(d.filePath(QLatin1String(kBodyFile)));
        if (!page.rendered || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(page.body.toUtf8()) < 0) {
            err << "bench_practice: the page body was not written\n";
            return false;
        }
        out << "bench_practice: synthetic bank of " << options.questions << " questions (seed " << options.seed
            << "), chapter " << qbank::kSynthSingleChapter << " (" << qbank::kSynthBenchmarkSize
            << " single-answer questions), page body " << page.body.size() << " characters\n";
    } catch (const std::exception &e) {
        err << "bench_practice: " << e.what() << '\n';
        return false;
    }
    return true;
}

int runDriver(const QString &keptFolder, int rounds, int runs, QTextStream &out, QTextStream &err)
{
    QTemporaryDir dir;
    if (keptFolder.isEmpty() && !dir.isValid()) {
        err << "bench_practice: no temporary folder\n";
        return 1;
    }
    const QString folder = (keptFolder.isEmpty() ? dir.path() : QDir(keptFolder).absolutePath()) + QLatin1Char('/');
    if (!prepareFolder(folder, out, err))
        return 1;
    out << "bench_practice: " << rounds << " rounds of ours and bare (the order alternates), each " << runs
        << " timed runs after one warm-up run; QT_QPA_PLATFORM=" << qEnvironmentVariable("QT_QPA_PLATFORM") << '\n';
    out.flush();

    std::vector<double> oursTimes, bareTimes, timeRatios;
    std::vector<Memory> oursMemory, bareMemory;
    for (int round = 1; round <= rounds; ++round) {
        // A shared machine's load drifts: alternating which side runs first
        // keeps the drift from favouring one of them.
        std::optional<ChildResult> ours, bare;
        for (int side = 0; side < 2; ++side) {
            const bool oursNow = (side == 0) == (round % 2 == 1);
            auto &slot = oursNow ? ours : bare;
            slot = runChild(oursNow ? QStringLiteral("ours") : QStringLiteral("bare"), folder, runs, err);
            if (!slot)
                return 1;
        }
        oursTimes.insert(oursTimes.end(), ours->times.begin(), ours->times.end());
        bareTimes.insert(bareTimes.end(), bare->times.begin(), bare->times.end());
        timeRatios.push_back(median(ours->times) / median(bare->times));
        oursMemory.push_back(ours->memory);
        bareMemory.push_back(bare->memory);
        const auto memory = [](const Memory &m) {
            return QStringLiteral("%1 (PSS %2, RSS %3, %4 processes)")
                .arg(m.uniqueMiB >= 0 ? QString::number(m.uniqueMiB, 'f', 1) : QStringLiteral("?"))
                .arg(m.pssMiB, 0, 'f', 1)
                .arg(m.rssMiB, 0, 'f', 1)
                .arg(m.processes);
        };
        out << "round " << round << ": time ms ours " << QString::number(median(ours->times), 'f', 1) << " (own work "
            << QString::number(median(ours->own), 'f', 1) << ") bare " << QString::number(median(bare->times), 'f', 1)
            << " (own work " << QString::number(median(bare->own), 'f', 1) << "); memory MiB ours "
            << memory(ours->memory) << " bare " << memory(bare->memory) << '\n';
        out.flush();
    }

    // The tree's own pages where every child could count them, else PSS.
    bool unique = true;
    for (const auto *side : {&oursMemory, &bareMemory})
        for (const Memory &m : *side)
            unique = unique && m.uniqueMiB >= 0;
    const auto figure = [unique](const Memory &m) { return unique ? m.uniqueMiB : m.pssMiB; };
    std::vector<double> oursMiB, bareMiB, memoryRatios;
    for (std::size_t i = 0; i < oursMemory.size(); ++i) {
        oursMiB.push_back(figure(oursMemory[i]));
        bareMiB.push_back(figure(bareMemory[i]));
        memoryRatios.push_back(oursMiB.back() / bareMiB.back());
    }
    out << "memory: " << (unique ? "resident pages of the process tree, each physical page once"
                                 : "PSS of the process tree (page frames not visible to this user)")
        << '\n';

    // The ratio is the median of the rounds' ratios (each taken between two
    // children that ran close together); the values are medians of all runs.
    const auto line = [&](const char *name, const std::vector<double> &ratios, double o, double b) {
        out << name << " ratio " << QString::number(median(ratios), 'f', 2) << " ours " << QString::number(o, 'f', 1)
            << " bare " << QString::number(b, 'f', 1) << '\n';
    };
    line("open_single_300_ms", timeRatios, median(oursTimes), median(bareTimes));
    line("memory_mib", memoryRatios, median(oursMiB), median(bareMiB));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::headlessDefaults();

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString mode = optionValue(args, QStringLiteral("--mode"));
    const int runs = std::max(0, optionValue(args, QStringLiteral("--runs")).toInt());
    const int runsOrDefault = args.contains(QStringLiteral("--runs")) ? runs : kDefaultRuns;

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (mode == QLatin1String("ours") || mode == QLatin1String("bare")) {
        // As the program's main: the page scheme before the application object.
        pages::registerPageScheme();
        QApplication application(argc, argv);
        const QString folder = optionValue(args, QStringLiteral("--folder"));
        const int rc = mode == QLatin1String("ours") ? runOurs(folder, runsOrDefault, out, err)
                                                     : runBare(folder, runsOrDefault, out, err);
        err.flush();
        return rc;
    }
    QCoreApplication application(argc, argv);
    const int rounds = args.contains(QStringLiteral("--rounds"))
                           ? std::max(1, optionValue(args, QStringLiteral("--rounds")).toInt())
                           : kDefaultRounds;
    return runDriver(optionValue(args, QStringLiteral("--folder")), rounds, std::max(1, runsOrDefault), out, err);
}
