// The program at the scale of a real bank, each case against a floor
// measured in the same run, on one `qbank synth` bank of 100,000 questions
// (89,000 in the ordinary chapters, a node of 500 chapters of 20 questions,
// a 1,000-question single-answer chapter, the two 300-row benchmark
// chapters; the search index built as `qbank build` builds it):
//
// - startup_after_splash_ms: from the splash's hand-over to the main window
//   painted with the bank size (its browser's renderer up), against a bare
//   program showing a window from show() to its first paint. Each run is a
//   fresh process.
// - startup_work_ms: the same start-up with the splash's wait set to 0, from
//   the top of main() to the same point, against a bare program that from
//   the top of main() opens the database with the key, runs the bank-size
//   count queries and shows one browser view with a blank page loaded.
// - search_100k: the search over all scopes with a three-character text
//   (the shortest the search takes), scanning every question, against one
//   raw LIKE scan of the same tables and columns.
// - search_100k_indexed: the same search through the bank's search index,
//   against the same floor (the hits are checked to be the same).
// - chapters_500: a real click on the node of 500 chapters until the grid
//   holds them, against the count queries of those chapters run alone.
// - open_single_1000: a real double click on the 1,000-question chapter to
//   its practice page loaded, against a bare view loading the same body.
// - memory_5_windows: the PSS of the program's process tree (the web
//   engine's helpers included) with the main window and five practice
//   windows of 250 questions open, against a bare program with one browser
//   view showing the first of those pages. Fresh processes.
// - memory_5_windows_per_view: the same program against a bare program with
//   five browser views of those pages: what the windows cost beyond the web
//   engine's own cost of five documents (each document is a frame of its
//   own in the shared renderer, with its DOM, layout, script heap and
//   raster tiles, and a view in this process with its frame buffers).
//
// The processes the cases need are children of this driver (this executable
// with --mode …); ours and the floor alternate which goes first, round by
// round. A case's ratio is the median of the rounds' ratios (startup,
// memory) or of the runs' ratios (the others); the values are medians.
//
// Prints the settings and each round, then one line per case, last:
//   <case> ratio <ours/floor> ours <value> floor <value>
// with times in ms and memory in MiB.
//
//   bench_scale [--rounds R] [--folder DIR] [--cases name,name,…]
//
// --folder keeps the prepared program folder (bank, pictures, page bodies)
// in DIR and reuses it when run again; --cases runs only the named cases
// (startup, search, chapters, open, memory).

#include "BenchSupport.h"

#include "app/MainWindow.h"
#include "app/Splash.h"
#include "app/Startup.h"
#include "base/ProgramFolder.h"
#include "base/Settings.h"
#include "collections/Search.h"
#include "collections/SearchIndex.h"
#include "pages/PageScheme.h"
#include "pages/PageView.h"
#include "pages/PracticeWindow.h"
#include "pages/Renderers.h"
#include "store/BankSize.h"
#include "store/ChapterList.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/Synth.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

using bench::bankPath;
using bench::elapsedMs;
using bench::key;
using bench::median;
using bench::optionValue;
using bench::settle;

namespace {

constexpr int kDefaultRounds = 5;
constexpr int kRunsPerChild = 3;      // timed runs of the in-process cases per child, after a warm-up
constexpr int kSearchRuns = 9;
constexpr int kLoadTimeoutMs = 120000;
constexpr qint64 kOrdinaryQuestions = 89000;
constexpr int kWideChapters = 500;
constexpr int kBigChapter = 1000;
constexpr int kPracticeWindows = 5;
// Three characters, the shortest the search takes: serial numbers 42,
// 420-429, 4200-4299 and 42000-42999 of the synthetic questions' stems.
const char *const kSearchText = "成42";

const char *const kBigBody = "bench_big.html";
const char *const kSingleBody = "bench_single.html";

// The practice window's browser area; the bare views get the same size.
constexpr QSize kPageArea(pages::TFrm_Problem::kWidth - 220, pages::TFrm_Problem::kHeight - 34 - 33);

QElapsedTimer g_sinceMain;

QString readBody(const QString &folder, const char *name)
{
    QFile f(QDir(folder).filePath(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QTreeWidgetItem *treeItem(QTreeWidget *tree, qint64 id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toLongLong() == id)
            return *it;
    return nullptr;
}

// The grid row of chapter `treeId`, or -1.
int gridRow(QTableWidget *grid, qint64 treeId)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (QTableWidgetItem *i = grid->item(r, 0); i && i->data(Qt::UserRole).toLongLong() == treeId)
            return r;
    return -1;
}

// Clicks a node of the question-bank tree as the user would.
bool clickNode(app::TFrm_Main &main, qint64 id)
{
    QTreeWidgetItem *item = treeItem(main.dxDBTreeView2, id);
    if (!item)
        return false;
    main.dxDBTreeView2->scrollToItem(item);
    bench::click(main.dxDBTreeView2->viewport(), main.dxDBTreeView2->visualItemRect(item).center());
    return true;
}

// Double-clicks a chapter's row and waits for its practice page.
QPointer<pages::TFrm_Problem> openChapter(app::TFrm_Main &main, qint64 chapter, QTextStream &err)
{
    const int r = gridRow(main.CRDBGrid1, chapter);
    if (r < 0) {
        err << "bench_scale: chapter " << chapter << " is not in the grid\n";
        return {};
    }
    main.CRDBGrid1->scrollToItem(main.CRDBGrid1->item(r, 1));
    const QPoint at = main.CRDBGrid1->visualItemRect(main.CRDBGrid1->item(r, 1)).center();
    const pages::TFrm_Problem *before = pages::Frm_Problem;
    bench::doubleClick(main.CRDBGrid1->viewport(), at);
    QPointer<pages::TFrm_Problem> w = pages::Frm_Problem.data();
    if (!w || w == before) {
        err << "bench_scale: the double click opened no practice window\n";
        return {};
    }
    if (!pages::waitForLoad(*w->wb1, kLoadTimeoutMs)) {
        err << "bench_scale: the practice page did not load\n";
        return {};
    }
    return w;
}

// ------------------------------------------------------------------ start-up children

// Notes the first paint of a watched widget once `ready` says its content is there.
class PaintWatch : public QObject {
public:
    std::function<QWidget *()> target;
    std::function<bool()> ready;
    std::function<void()> painted;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && painted && target && watched == target() && (!ready || ready())) {
            auto done = std::move(painted);
            painted = nullptr;
            // After the paint event has been handled, i.e. the widget drawn.
            QTimer::singleShot(0, this, [done] { done(); });
        }
        return QObject::eventFilter(watched, event);
    }
};

// The real start-up. `splashMs` 2500: measured from the hand-over; 0: from
// the top of main(). The end: the main window painted with the bank size and
// its browser's first page loaded.
int runStartup(const QString &folder, int splashMs, QTextStream &out, QTextStream &err)
{
    base::ProgramFolder::set(folder);
    QApplication::setQuitOnLastWindowClosed(false);
    double from = -1;
    double paintedAt = -1;
    double loadedAt = -1;
    PaintWatch watch;
    watch.target = [] { return app::Frm_Main ? static_cast<QWidget *>(app::Frm_Main->StatusPanel1) : nullptr; };
    watch.ready = [] { return app::Frm_Main && app::Frm_Main->isPrepared(); };
    qApp->installEventFilter(&watch);

    const auto finishWhenBoth = [&] {
        if (paintedAt < 0 || loadedAt < 0 || !app::Frm_Main)
            return;
        const double end = std::max(paintedAt, loadedAt);
        out << "value " << QString::number(end - from, 'f', 3) << '\n';
        out.flush();
        app::Frm_Main->close();
    };
    // The splash shows and the start-up work runs inside the constructor;
    // the hand-over comes from the event loop.
    app::ProgramRun program(splashMs);
    if (splashMs == 0)
        from = 0;
    QObject::connect(app::frmSplash, &app::TfrmSplash::handedOver, [&] {
        const double now = elapsedMs(g_sinceMain);
        if (splashMs != 0)
            from = now;
        app::TFrm_Main *main = app::Frm_Main;
        if (!main) {
            err << "bench_scale: no main window at the hand-over\n";
            QCoreApplication::exit(1);
            return;
        }
        if (main->WebBrowser1->isReady()) {
            loadedAt = now;
        } else {
            QObject::connect(main->WebBrowser1->browserPage(), &pages::Page::pageReady, main, [&] {
                loadedAt = elapsedMs(g_sinceMain);
                finishWhenBoth();
            });
        }
        watch.painted = [&] {
            paintedAt = elapsedMs(g_sinceMain);
            finishWhenBoth();
        };
    });
    QTimer::singleShot(60000, [&] {
        err << "bench_scale: start-up did not finish\n";
        QCoreApplication::exit(1);
    });
    const int rc = QApplication::exec();
    qApp->removeEventFilter(&watch);
    return rc;
}

// A window with one label, from show() to its first paint.
int runBareWindow(QTextStream &out)
{
    QWidget window;
    window.resize(app::TFrm_Main::kWidth, app::TFrm_Main::kHeight);
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(QStringLiteral("题库试题总数：100000"), &window);
    layout->addWidget(label);
    PaintWatch watch;
    watch.target = [label] { return label; };
    QElapsedTimer t;
    watch.painted = [&] {
        out << "value " << QString::number(elapsedMs(t), 'f', 3) << '\n';
        out.flush();
        QCoreApplication::quit();
    };
    qApp->installEventFilter(&watch);
    t.start();
    window.show();
    return QApplication::exec();
}

// From the top of main(): the database with the key, the bank-size counts,
// one browser view with a blank page, loaded.
int runBareWork(const QString &folder, QTextStream &out, QTextStream &err)
{
    base::ProgramFolder::set(folder);
    try {
        store::Database db;
        db.open(bankPath(folder), key());
        const qint64 size = store::questionBankSize(db);
        pages::PageView view;
        view.resize(kPageArea);
        view.show();
        pages::WritePage(view, QString());
        if (!pages::waitForLoad(view, kLoadTimeoutMs)) {
            err << "bench_scale: the bare view did not load\n";
            return 1;
        }
        out << "value " << QString::number(elapsedMs(g_sinceMain), 'f', 3) << '\n';
        if (size <= 0) {
            err << "bench_scale: the bank counted no questions\n";
            return 1;
        }
    } catch (const store::DbError &e) {
        err << "bench_scale: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

// ------------------------------------------------------------------ windows child

// The main window as start-up leaves it, on the question-bank page.
struct MainSide {
    std::unique_ptr<store::TDm_Sqlite> dm;
    std::unique_ptr<app::TFrm_Main> main;

    bool open(const QString &folder, QTextStream &err)
    {
        base::ProgramFolder::set(folder);
        dm = std::make_unique<store::TDm_Sqlite>(QDir(folder).absolutePath() + QLatin1Char('/'), key());
        try {
            dm->open();
        } catch (const store::DbError &e) {
            err << "bench_scale: " << e.message() << '\n';
            return false;
        }
        main = std::make_unique<app::TFrm_Main>();
        app::Frm_Main = main.get();
        main->setDataModule(dm.get());
        main->prepare();
        main->show();
        settle(500);
        main->Img_KaoSTKClick();
        settle(300);
        return true;
    }
    ~MainSide()
    {
        main.reset();
        app::Frm_Main = nullptr;
    }
};

// Where the program's own work of opening the big chapter goes (ZT_BENCH_VERBOSE).
void profileOpen(store::Database &db, QTextStream &err)
{
    std::vector<double> render, window, boxes, shown, loaded;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        const pages::ChapterPage page = pages::renderChapter(db, qbank::kSynthBigChapter, store::NodeKind::Single);
        render.push_back(elapsedMs(t));
        pages::ChapterRecord chapter;
        chapter.treeId = qbank::kSynthBigChapter;
        chapter.levelType = store::NodeKind::Single;
        chapter.problemCount = kBigChapter;
        t.restart();
        auto w = std::make_unique<pages::TFrm_Problem>(db, chapter, pages::QuestionActions());
        window.push_back(elapsedMs(t));
        t.restart();
        w->generalPanel(chapter.problemCount);
        boxes.push_back(elapsedMs(t));
        t.restart();
        w->show();
        shown.push_back(elapsedMs(t));
        t.restart();
        pages::waitForLoad(*w->wb1, kLoadTimeoutMs);
        loaded.push_back(elapsedMs(t));
        w.reset();
        settle(300);
    }
    err << "open_single_1000, own work, medians in ms: page body " << median(render) << ", window " << median(window)
        << ", " << kBigChapter << " boxes " << median(boxes) << ", show (page body, write, boxes) " << median(shown)
        << ", then the load " << median(loaded) << '\n';
}

// chapters_500 and open_single_1000, ours and floor interleaved.
int runWindows(const QString &folder, int runs, QTextStream &out, QTextStream &err)
{
    MainSide program;
    if (!program.open(folder, err))
        return 1;
    app::TFrm_Main &main = *program.main;
    store::Database &db = program.dm->db();

    // The floor of chapters_500: the count of each chapter, by its kind.
    std::vector<std::pair<int, qint64>> chapters;
    {
        store::Statement st = db.prepare(QStringLiteral(
            "select LEVEL_TYPE, TREE_ID from ICOM_QUESTION_TREE_TABLE where ICO_TREE_ID=?1 order by ORDERNUMBER"));
        st.bind(1, qbank::kSynthWideNode);
        while (st.next())
            chapters.emplace_back(static_cast<int>(st.integer(0)), st.integer(1));
    }
    const auto countAlone = [&] {
        store::ChapterCounter counter(db);
        qint64 total = 0;
        for (const auto &[kind, id] : chapters)
            total += counter.count(kind, id);
        return total;
    };

    const QString body = readBody(folder, kBigBody);
    if (body.isEmpty()) {
        err << "bench_scale: no page body of the big chapter\n";
        return 1;
    }
    if (!qEnvironmentVariableIsEmpty("ZT_BENCH_VERBOSE")) {
        profileOpen(db, err);
        std::vector<double> build, read, grid, counts;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            store::buildChapterList(db, qbank::kSynthWideNode);
            build.push_back(elapsedMs(t));
            t.restart();
            const QList<store::ChapterRow> rows = store::readChapterList(db);
            read.push_back(elapsedMs(t));
            t.restart();
            main.showChapterList();
            grid.push_back(elapsedMs(t));
            t.restart();
            countAlone();
            counts.push_back(elapsedMs(t));
            settle(100);
        }
        err << "chapters_500, medians in ms: list built and stored " << median(build) << ", read back "
            << median(read) << ", grid (read back and filled) " << median(grid) << "; counts alone " << median(counts)
            << '\n';
    }
    for (int run = 0; run <= runs; ++run) {
        // chapters_500: from another node's list to the wide node's.
        if (!clickNode(main, qbank::kSynthBenchmarkNode)) {
            err << "bench_scale: no benchmark node in the tree\n";
            return 1;
        }
        settle(200);
        double ours = 0;
        double floor = 0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (run % 2 == 0)) {
                QElapsedTimer t;
                t.start();
                clickNode(main, qbank::kSynthWideNode);
                ours = elapsedMs(t);
                if (main.CRDBGrid1->rowCount() != static_cast<int>(chapters.size()) || chapters.size() != static_cast<std::size_t>(kWideChapters)) {
                    err << "bench_scale: the grid holds " << main.CRDBGrid1->rowCount() << " chapters, not "
                        << kWideChapters << '\n';
                    return 1;
                }
            } else {
                QElapsedTimer t;
                t.start();
                volatile qint64 total = countAlone();
                floor = elapsedMs(t);
                (void)total;
            }
        }
        if (run > 0)
            out << "chapters " << QString::number(ours, 'f', 3) << ' ' << QString::number(floor, 'f', 3) << '\n';

        // open_single_1000.
        clickNode(main, qbank::kSynthBenchmarkNode);
        settle(200);
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (run % 2 == 0)) {
                QElapsedTimer t;
                t.start();
                QPointer<pages::TFrm_Problem> w = openChapter(main, qbank::kSynthBigChapter, err);
                if (!w)
                    return 1;
                ours = elapsedMs(t);
                w->close();
            } else {
                QElapsedTimer t;
                t.start();
                auto view = std::make_unique<pages::PageView>();
                view->resize(kPageArea);
                view->show();
                pages::WritePage(*view, body);
                if (!pages::waitForLoad(*view, kLoadTimeoutMs)) {
                    err << "bench_scale: the bare page did not load\n";
                    return 1;
                }
                floor = elapsedMs(t);
            }
            settle(500);
        }
        if (run > 0)
            out << "open " << QString::number(ours, 'f', 3) << ' ' << QString::number(floor, 'f', 3) << '\n';
        out.flush();
    }
    return 0;
}

// ------------------------------------------------------------------ memory children

constexpr int kMemorySettleMs = 2000;

void reportMemory(QTextStream &out, QTextStream &err)
{
    settle(kMemorySettleMs);
    QString listing;
    const bool verbose = !qEnvironmentVariableIsEmpty("ZT_BENCH_VERBOSE");
    const bench::TreeMemory m = bench::sampleTreeMemory(5, 300, verbose ? &listing : nullptr);
    err << listing;
    out << "memory " << QString::number(m.pssMiB, 'f', 2) << ' ' << m.processes << '\n';
    out.flush();
}

int runMemoryOurs(const QString &folder, QTextStream &out, QTextStream &err)
{
    MainSide program;
    if (!program.open(folder, err))
        return 1;
    const qint64 node = qbank::synthKindNode(store::NodeKind::Single);
    if (!clickNode(*program.main, node)) {
        err << "bench_scale: no single-answer node\n";
        return 1;
    }
    std::vector<QPointer<pages::TFrm_Problem>> windows;
    for (int n = 1; n <= kPracticeWindows; ++n) {
        QPointer<pages::TFrm_Problem> w = openChapter(*program.main, qbank::synthChapter(store::NodeKind::Single, n), err);
        if (!w)
            return 1;
        windows.push_back(w);
    }
    reportMemory(out, err);
    if (!qEnvironmentVariableIsEmpty("ZT_BENCH_VERBOSE"))
        for (const auto &w : windows)
            err << "practice page renderer " << w->wb1->page()->renderProcessPid() << '\n';
    for (const auto &w : windows)
        if (w)
            w->close();
    settle(100);
    return 0;
}

int runMemoryBare(const QString &folder, int views, QTextStream &out, QTextStream &err)
{
    base::ProgramFolder::set(folder);
    const QString body = readBody(folder, kSingleBody);
    std::vector<std::unique_ptr<pages::PageView>> shown;
    for (int i = 0; i < views; ++i) {
        auto view = std::make_unique<pages::PageView>();
        view->resize(kPageArea);
        view->show();
        pages::WritePage(*view, body);
        if (body.isEmpty() || !pages::waitForLoad(*view, kLoadTimeoutMs)) {
            err << "bench_scale: the bare page did not load\n";
            return 1;
        }
        shown.push_back(std::move(view));
    }
    reportMemory(out, err);
    return 0;
}

// ------------------------------------------------------------------ the driver

struct ChildOutput {
    std::vector<double> values;                          // "value" lines
    std::vector<std::pair<double, double>> chapters, open; // ours, floor per run
    double memory = -1;
    int processes = 0;
};

std::optional<ChildOutput> runChild(const QString &mode, const QString &folder, QTextStream &err)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--mode"), mode, QStringLiteral("--folder"), folder});
    if (!p.waitForFinished(30 * 60 * 1000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        err << "bench_scale: the " << mode << " run failed (exit " << p.exitCode() << ")\n"
            << QString::fromLocal8Bit(p.readAllStandardError()) << '\n';
        return std::nullopt;
    }
    if (!qEnvironmentVariableIsEmpty("ZT_BENCH_VERBOSE"))
        err << mode << ":\n" << QString::fromLocal8Bit(p.readAllStandardError());
    ChildOutput r;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() == 2 && w[0] == "value")
            r.values.push_back(w[1].toDouble());
        else if (w.size() == 3 && w[0] == "chapters")
            r.chapters.emplace_back(w[1].toDouble(), w[2].toDouble());
        else if (w.size() == 3 && w[0] == "open")
            r.open.emplace_back(w[1].toDouble(), w[2].toDouble());
        else if (w.size() == 3 && w[0] == "memory") {
            r.memory = w[1].toDouble();
            r.processes = w[2].toInt();
        }
    }
    return r;
}

// The program folder of the children: bank, pictures, page bodies.
bool prepareFolder(const QString &folder, QTextStream &out, QTextStream &err)
{
    QDir d(folder);
    for (const char *sub : {"data", "log", "images"})
        d.mkpath(QLatin1String(sub));
    if (!bench::drawPictures(folder)) {
        err << "bench_scale: the pictures were not drawn\n";
        return false;
    }
    qbank::SynthOptions options;
    options.questions = kOrdinaryQuestions;
    options.wideChapters = kWideChapters;
    options.bigChapter = kBigChapter;
    options.seed = 7;
    const QString bank = bankPath(folder);
    try {
        if (!QFile::exists(bank) || !QFile::exists(d.filePath(QLatin1String(kSingleBody)))) {
            QElapsedTimer t;
            t.start();
            qbank::writeBank(qbank::synthesize(options), bank, key());
            out << "bench_scale: bank written in " << QString::number(elapsedMs(t) / 1000, 'f', 1) << " s\n";
        }
        store::Database db;
        db.open(bank, key());
        const std::pair<const char *, qint64> bodies[] = {
            {kBigBody, qbank::kSynthBigChapter}, {kSingleBody, qbank::synthChapter(store::NodeKind::Single, 1)}};
        for (const auto &[name, chapter] : bodies) {
            const pages::ChapterPage page = pages::renderChapter(db, chapter, store::NodeKind::Single);
            QFile f(d.filePath(QLatin1String(name)));
            if (!page.rendered || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(page.body.toUtf8()) < 0) {
                err << "bench_scale: the page body of " << chapter << " was not written\n";
                return false;
            }
        }
        store::Statement st = db.prepare(QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE"));
        st.next();
        out << "bench_scale: synthetic bank of " << kOrdinaryQuestions + kWideChapters * qbank::kSynthWideChapterSize + kBigChapter
            << " questions (seed " << options.seed << "; " << kWideChapters << " chapters under node "
            << qbank::kSynthWideNode << ", chapter " << qbank::kSynthBigChapter << " of " << kBigChapter
            << " questions), " << st.integer(0) << " single-answer rows, search index "
            << (collections::hasSearchIndex(db) ? "present" : "MISSING") << '\n';
    } catch (const std::exception &e) {
        err << "bench_scale: " << e.what() << '\n';
        return false;
    }
    return true;
}

struct CaseLine {
    QString name;
    double ratio = 0;
    double ours = 0;
    double floor = 0;
};

// One raw LIKE scan of every table and column the search reads.
qint64 rawScan(store::Database &db, const QString &text)
{
    static const char *const columns[][2] = {
        {"ICOM_RADIO_LEVEL_TABLE", "LEVEL_VALUE"}, {"ICOM_RADIO_QUESTION_TABLE", "QUESTION_VALUE"},
        {"ICOM_B_RADIO_LEVEL_TABLE", "LEVEL_VALUE"}, {"ICOM_ALL_LEVEL_TABLE", "LEVEL_VALUE"},
        {"ICOM_ALL_QUESTION_TABLE", "QUESTION_VALUE"}};
    qint64 n = 0;
    for (const auto &c : columns) {
        store::Statement st = db.prepare(QStringLiteral("select LEVEL_ID from %1 where %2 like '%' || ?1 || '%'")
                                             .arg(QLatin1String(c[0]), QLatin1String(c[1])));
        st.bind(1, text);
        while (st.next())
            n += st.integer(0) != 0;
    }
    return n;
}

QStringList storedHits(store::Database &db)
{
    QStringList out;
    store::Statement st = db.prepare(
        QStringLiteral("select LEVEL_ID, LEVEL_TYPE, TREE_ID from tbl_collect where FUNCTION_TYPE=4 order by rowid"));
    while (st.next())
        out << QStringLiteral("%1:%2:%3").arg(st.integer(0)).arg(st.integer(1)).arg(st.integer(2));
    return out;
}

bool searchCases(const QString &folder, std::vector<CaseLine> &lines, QTextStream &out, QTextStream &err)
{
    store::Database db;
    db.open(bankPath(folder), key());
    const QString text = QString::fromUtf8(kSearchText);
    const collections::SearchScopes all{true, true, true};
    std::vector<double> scan, indexed, floor, scanRatios, indexedRatios;
    QStringList scanHits;
    for (int run = -1; run < kSearchRuns; ++run) {
        QElapsedTimer t;
        t.start();
        volatile qint64 rows = rawScan(db, text);
        (void)rows;
        const double f = elapsedMs(t);
        t.restart();
        const collections::SearchReport s = collections::runSearch(db, store::CollectKind::SearchResult, all, text,
                                                      collections::SearchMethod::Scan);
        const double sMs = elapsedMs(t);
        const QStringList sHits = storedHits(db);
        t.restart();
        const collections::SearchReport i = collections::runSearch(db, store::CollectKind::SearchResult, all, text);
        const double iMs = elapsedMs(t);
        if (s.outcome != collections::SearchOutcome::Done || i.outcome != collections::SearchOutcome::Done || !i.indexed) {
            err << "bench_scale: the search did not run (indexed: " << i.indexed << ")\n";
            return false;
        }
        if (storedHits(db) != sHits) {
            err << "bench_scale: the indexed search stored other hits than the scan\n";
            return false;
        }
        if (run < 0) {
            out << "search: " << s.hits << " hits for \"" << text << "\"\n";
            continue;
        }
        floor.push_back(f);
        scan.push_back(sMs);
        indexed.push_back(iMs);
        scanRatios.push_back(sMs / f);
        indexedRatios.push_back(iMs / f);
    }
    lines.push_back({QStringLiteral("search_100k"), median(scanRatios), median(scan), median(floor)});
    lines.push_back({QStringLiteral("search_100k_indexed"), median(indexedRatios), median(indexed), median(floor)});
    return true;
}

int runDriver(const QString &keptFolder, int rounds, const QStringList &cases, QTextStream &out, QTextStream &err)
{
    QTemporaryDir dir;
    const QString folder = (keptFolder.isEmpty() ? dir.path() : QDir(keptFolder).absolutePath()) + QLatin1Char('/');
    if (!prepareFolder(folder, out, err))
        return 1;
    const auto wanted = [&](const char *name) { return cases.isEmpty() || cases.contains(QLatin1String(name)); };
    out << "bench_scale: " << rounds << " rounds; QT_QPA_PLATFORM=" << qEnvironmentVariable("QT_QPA_PLATFORM")
        << ", QTWEBENGINE_CHROMIUM_FLAGS=" << qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS") << '\n';
    out.flush();
    std::vector<CaseLine> lines;

    if (wanted("startup")) {
        struct Pair {
            const char *name, *ours, *floor;
            std::vector<double> o, f, ratios;
        };
        Pair pairs[] = {{"startup_after_splash_ms", "startup-splash", "bare-window", {}, {}, {}},
                        {"startup_work_ms", "startup-work", "bare-work", {}, {}, {}}};
        for (int round = 1; round <= rounds; ++round) {
            for (Pair &p : pairs) {
                double o = -1;
                double f = -1;
                for (int side = 0; side < 2; ++side) {
                    const bool oursNow = (side == 0) == (round % 2 == 1);
                    const auto r = runChild(QLatin1String(oursNow ? p.ours : p.floor), folder, err);
                    if (!r || r->values.empty())
                        return 1;
                    (oursNow ? o : f) = r->values.front();
                }
                p.o.push_back(o);
                p.f.push_back(f);
                p.ratios.push_back(o / f);
                out << "round " << round << ": " << p.name << " ours " << QString::number(o, 'f', 1) << " floor "
                    << QString::number(f, 'f', 1) << '\n';
                out.flush();
            }
        }
        for (const Pair &p : pairs)
            lines.push_back({QLatin1String(p.name), median(p.ratios), median(p.o), median(p.f)});
    }

    if (wanted("search") && !searchCases(folder, lines, out, err))
        return 1;

    if (wanted("chapters") || wanted("open")) {
        std::vector<double> co, cf, cr, oo, of, orat;
        for (int round = 1; round <= rounds; ++round) {
            const auto r = runChild(QStringLiteral("windows"), folder, err);
            if (!r || r->chapters.empty() || r->open.empty())
                return 1;
            for (const auto &[o, f] : r->chapters) {
                co.push_back(o);
                cf.push_back(f);
                cr.push_back(o / f);
            }
            for (const auto &[o, f] : r->open) {
                oo.push_back(o);
                of.push_back(f);
                orat.push_back(o / f);
            }
            out << "round " << round << ": chapters_500 ours " << QString::number(median(co), 'f', 1) << " floor "
                << QString::number(median(cf), 'f', 1) << "; open_single_1000 ours "
                << QString::number(median(oo), 'f', 1) << " floor " << QString::number(median(of), 'f', 1)
                << " (medians so far)\n";
            out.flush();
        }
        if (wanted("chapters"))
            lines.push_back({QStringLiteral("chapters_500"), median(cr), median(co), median(cf)});
        if (wanted("open"))
            lines.push_back({QStringLiteral("open_single_1000"), median(orat), median(oo), median(of)});
    }

    if (wanted("memory")) {
        std::vector<double> o, f, f5, ratios, ratios5;
        for (int round = 1; round <= rounds; ++round) {
            // Ours first in odd rounds, last in even ones.
            QStringList order{QStringLiteral("memory-ours"), QStringLiteral("memory-bare"), QStringLiteral("memory-bare5")};
            if (round % 2 == 0)
                std::rotate(order.begin(), order.begin() + 1, order.end());
            std::optional<ChildOutput> ours, bare, bare5;
            for (const QString &mode : order) {
                auto &slot = mode == QLatin1String("memory-ours") ? ours : mode == QLatin1String("memory-bare") ? bare : bare5;
                slot = runChild(mode, folder, err);
                if (!slot || slot->memory < 0)
                    return 1;
            }
            o.push_back(ours->memory);
            f.push_back(bare->memory);
            f5.push_back(bare5->memory);
            ratios.push_back(ours->memory / bare->memory);
            ratios5.push_back(ours->memory / bare5->memory);
            out << "round " << round << ": memory MiB ours " << QString::number(ours->memory, 'f', 1) << " ("
                << ours->processes << " processes) floor " << QString::number(bare->memory, 'f', 1) << " ("
                << bare->processes << " processes) five bare views " << QString::number(bare5->memory, 'f', 1) << '\n';
            out.flush();
        }
        lines.push_back({QStringLiteral("memory_5_windows"), median(ratios), median(o), median(f)});
        lines.push_back({QStringLiteral("memory_5_windows_per_view"), median(ratios5), median(o), median(f5)});
    }

    for (const CaseLine &l : lines)
        out << l.name << " ratio " << QString::number(l.ratio, 'f', 2) << " ours " << QString::number(l.ours, 'f', 1)
            << " floor " << QString::number(l.floor, 'f', 1) << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    g_sinceMain.start();
    bench::headlessDefaults();

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString mode = optionValue(args, QStringLiteral("--mode"));
    const QString folder = optionValue(args, QStringLiteral("--folder"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!mode.isEmpty()) {
        // As the program's main: the page scheme and the shared contexts
        // before the application object.
        pages::registerPageScheme();
        QApplication application(argc, argv);
        int rc = 1;
        if (mode == QLatin1String("startup-splash"))
            rc = runStartup(folder, app::TfrmSplash::kShowMs, out, err);
        else if (mode == QLatin1String("startup-work"))
            rc = runStartup(folder, 0, out, err);
        else if (mode == QLatin1String("bare-window"))
            rc = runBareWindow(out);
        else if (mode == QLatin1String("bare-work"))
            rc = runBareWork(folder, out, err);
        else if (mode == QLatin1String("windows"))
            rc = runWindows(folder, kRunsPerChild, out, err);
        else if (mode == QLatin1String("memory-ours"))
            rc = runMemoryOurs(folder, out, err);
        else if (mode == QLatin1String("memory-bare"))
            rc = runMemoryBare(folder, 1, out, err);
        else if (mode == QLatin1String("memory-bare5"))
            rc = runMemoryBare(folder, kPracticeWindows, out, err);
        else
            err << "bench_scale: unknown mode " << mode << '\n';
        out.flush();
        err.flush();
        return rc;
    }
    QCoreApplication application(argc, argv);
    const int rounds = args.contains(QStringLiteral("--rounds"))
                           ? std::max(1, optionValue(args, QStringLiteral("--rounds")).toInt())
                           : kDefaultRounds;
    const QString casesArg = optionValue(args, QStringLiteral("--cases"));
    const QStringList cases = casesArg.isEmpty() ? QStringList() : casesArg.split(QLatin1Char(','));
    return runDriver(folder, rounds, cases, out, err);
}
