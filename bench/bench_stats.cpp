// The statistics window at the scale of a long preparation, against a floor
// measured in the same run, on a `qbank synth` bank of 100,000 questions
// with 1,000,000 logged answers over two years, 20,000 questions on the
// review schedule and 200 exam hand-ins:
//
// - stats_open: from creating the 学习统计 window to its page loaded with
//   every chart drawn, against the same aggregates run as plain SQL (the
//   window's queries over the summary tables: days, chapters, the chapter
//   counts one query per kind, the pace, the due days, the exam history)
//   and a bare view loading a page of the same size without the chart
//   library and drawing script.
//
// The summary tables are brought up to date by `qbank synth` as they are
// after any reading; the time to sum the whole log from nothing (a first
// start on an old log) is printed on its own line.
//
// Both sides run in this one process, alternating which goes first; the
// first run of each only warms up. The ratio is the median of the runs'
// ratios; the values are medians.
//
// Prints the settings, then last:
//   stats_open ratio <ours/floor> ours <ms> floor <ms>
//
//   bench_stats [--runs N] [--folder DIR]
//
// --folder keeps the prepared program folder in DIR and reuses it.

#include "BenchSupport.h"

#include "app/QuestionWiring.h"
#include "base/Clock.h"
#include "base/ProgramFolder.h"
#include "base/Settings.h"
#include "pages/PageScheme.h"
#include "pages/PageView.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "store/ExamDate.h"
#include "study/Stats.h"
#include "study/StatsPage.h"
#include "study/StatsWindow.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/Synth.h"
#include "tools/qbank/SynthStudy.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

using bench::bankPath;
using bench::elapsedMs;
using bench::key;
using bench::median;
using bench::optionValue;
using bench::settle;

namespace {

constexpr int kDefaultRuns = 7;
constexpr int kLoadTimeoutMs = 120000;
constexpr qint64 kQuestions = 100000;
constexpr qint64 kLogRows = 1000000;
constexpr int kLogDays = 730;
constexpr int kScheduled = 20000;
constexpr int kHandIns = 200;
const QDate kToday(2026, 12, 13);

bool prepareFolder(const QString &folder, QTextStream &out, QTextStream &err)
{
    QDir d(folder);
    for (const char *sub : {"data", "log", "images"})
        d.mkpath(QLatin1String(sub));
    if (!bench::drawPictures(folder)) {
        err << "bench_stats: the pictures were not drawn\n";
        return false;
    }
    // The chart library, as the program folder carries it.
    d.mkpath(QStringLiteral("assets"));
    const QString library = d.filePath(QStringLiteral("assets/chart.min.js"));
    if (!QFile::exists(library) && !QFile::copy(QStringLiteral(ZT_CHART_SCRIPT), library)) {
        err << "bench_stats: " << ZT_CHART_SCRIPT << " not copied\n";
        return false;
    }
    const QString bank = bankPath(folder);
    try {
        if (!QFile::exists(bank)) {
            QElapsedTimer t;
            t.start();
            qbank::SynthOptions options;
            options.questions = kQuestions;
            options.seed = 7;
            const QString part = bank + QStringLiteral(".part");
            QFile::remove(part);
            qbank::writeBank(qbank::synthesize(options), part, key());
            {
                store::Database db;
                db.open(part, key());
                qbank::StudySynthOptions study;
                study.logRows = kLogRows;
                study.logDays = kLogDays;
                study.lastDay = kToday;
                study.scheduled = kScheduled;
                study.handIns = kHandIns;
                study.seed = 11;
                qbank::synthesizeStudy(db, study);
                store::saveExamDate(db, kToday.addDays(60));
            }
            if (!QFile::rename(part, bank)) {
                err << "bench_stats: " << bank << " not written\n";
                return false;
            }
            out << "bench_stats: bank, log, schedule and hand-ins written in "
                << QString::number(elapsedMs(t) / 1000, 'f', 1) << " s\n";
        }
        store::Database db;
        db.open(bank, key());
        store::Statement st = db.prepare(QStringLiteral(
            "select (select count(*) from ZT_REVIEW_LOG), (select count(*) from ZT_REVIEW_CARD), "
            "(select count(*) from ZT_EXAM_HISTORY), (select count(*) from ZT_STATS_DAY), "
            "(select count(*) from ZT_STATS_PACE), (select count(*) from ZT_STATS_ITEM)"));
        st.next();
        out << "bench_stats: " << kQuestions << " questions, " << st.integer(0) << " logged answers, " << st.integer(1)
            << " scheduled, " << st.integer(2) << " hand-ins; summary rows: " << st.integer(3) << " day, "
            << st.integer(4) << " pace, " << st.integer(5) << " question\n";
    } catch (const std::exception &e) {
        err << "bench_stats: " << e.what() << '\n';
        return false;
    }
    return true;
}

struct Sample {
    std::vector<double> ours;
    std::vector<double> floor;
    std::vector<double> ratios;
};

// Ours: the window created, shown, its page loaded with the charts drawn. -1 on failure.
double openStats(store::Database &db, QString *pageText, double *drawMs = nullptr)
{
    QElapsedTimer t;
    t.start();
    QPointer<study::StatsWindow> w = new study::StatsWindow(db, key(), app::examFigures);
    w->show();
    const bool loaded = pages::waitForLoad(*w->wb1, kLoadTimeoutMs);
    const double ms = elapsedMs(t);
    bool drawn = false;
    if (loaded) {
        QEventLoop wait;
        w->wb1->runScript(QStringLiteral("[document.body.getAttribute('data-charts'), window.ztStats ? "
                                         "window.ztStats.drawMs : -1, JSON.stringify(window.ztStats.times)]"),
                          [&](const QVariant &v) {
                              const QVariantList r = v.toList();
                              drawn = r.value(0).toString() == QStringLiteral("drawn");
                              if (drawMs) {
                                  *drawMs = r.value(1).toDouble();
                                  QTextStream(stdout) << "chart times " << r.value(2).toString() << '\n';
                              }
                              wait.quit();
                          });
        wait.exec();
    }
    if (pageText)
        *pageText = w->wb1->browserPage()->pageText();
    w->close();
    settle(500);
    return loaded && drawn ? ms : -1;
}

// The aggregates the window shows, each as plain SQL over the same tables.
qint64 plainAggregates(store::Database &db)
{
    qint64 rows = 0;
    const auto run = [&](const QString &sql, const QList<QVariant> &args = {}) {
        store::Statement st = db.prepare(sql);
        for (qsizetype i = 0; i < args.size(); ++i)
            st.bind(static_cast<int>(i + 1), args.at(i));
        while (st.next())
            ++rows;
    };
    const QString today = kToday.toString(Qt::ISODate);
    const QString halfYear = kToday.addDays(-(kToday.dayOfWeek() - 1) - 7 * 25).toString(Qt::ISODate);
    run(QStringLiteral("select STUDY_DAY, sum(ANSWERS), sum(RIGHT_ANSWERS) from ZT_STATS_DAY group by STUDY_DAY"));
    run(QStringLiteral("select TREE_ID, ICO_TREE_ID, TREE_TITLE, LEVEL_TYPE from ICOM_QUESTION_TREE_TABLE order by "
                       "ICO_TREE_ID, ORDERNUMBER"));
    run(QStringLiteral("select TREE_ID, count(*), sum(LAST_RIGHT) from ZT_STATS_ITEM where TREE_ID is not null "
                       "group by TREE_ID"));
    for (const int kind : {1, 2, 3, 4, 8, 9})
        run(*store::countsByChapterSql(kind));
    run(QStringLiteral("select KIND, SECONDS, sum(ANSWERS) from ZT_STATS_PACE indexed by ZT_STATS_PACE_KIND where STUDY_DAY >= ?1 and "
                       "STUDY_DAY <= ?2 "
                       "group by KIND, SECONDS"),
        {halfYear, today});
    run(QStringLiteral("select DUE_DAY, count(*) from ZT_REVIEW_CARD c where DUE_DAY < ?1 and exists (select 1 from "
                       "tbl_collect t where t.LEVEL_ID = c.LEVEL_ID and t.LEVEL_TYPE = c.LEVEL_TYPE and "
                       "t.FUNCTION_TYPE in (1, 3)) group by DUE_DAY"),
        {kToday.addDays(30).toString(Qt::ISODate)});
    run(QStringLiteral("select h.ID, h.HANDED_IN_AT, h.MINUTES_USED, h.SCORE_CENTS, p.SUBJECT_TYPE_TITLE, p.SCORE_CENTS "
                       "from ZT_EXAM_HISTORY h join ZT_EXAM_HISTORY_PART p on p.HISTORY_ID = h.ID order by h.ID"));
    return rows;
}

// The page without the chart library and the drawing script, filled to the same size.
QString barePage(const QString &pageText)
{
    QString bare = pageText;
    bare.remove(QRegularExpression(QStringLiteral("<script[^>]*src=[^>]*></script>")));
    const qsizetype open = bare.lastIndexOf(QStringLiteral("<script>"));
    const qsizetype close = bare.lastIndexOf(QStringLiteral("</script>"));
    if (open >= 0 && close > open)
        bare.remove(open, close + 9 - open);
    const qsizetype missing = pageText.toUtf8().size() - bare.toUtf8().size();
    if (missing > 7)
        bare.replace(QStringLiteral("</body>"), QStringLiteral("<!--") + QString(missing - 7, QLatin1Char('x')) +
                                                    QStringLiteral("--></body>"));
    return bare;
}

// The floor: the aggregates as plain SQL, then a bare view loading the bare page.
double openBare(store::Database &db, const QString &bare, const QSize &area)
{
    QElapsedTimer t;
    t.start();
    if (plainAggregates(db) <= 0)
        return -1;
    auto view = std::make_unique<pages::PageView>();
    view->resize(area);
    view->show();
    view->browserPage()->writePageText(bare);
    const bool loaded = pages::waitForLoad(*view, kLoadTimeoutMs);
    const double ms = elapsedMs(t);
    view.reset();
    settle(500);
    return loaded ? ms : -1;
}

int run(const QString &folder, int runs, QTextStream &out, QTextStream &err)
{
    base::ProgramFolder::set(folder);
    base::Clock::set(QDateTime(kToday, QTime(10, 0)));
    store::Database db;
    db.open(bankPath(folder), key());

    QString pageText;
    double drawMs = 0;
    if (openStats(db, &pageText, &drawMs) < 0) {
        err << "bench_stats: the statistics page did not load with its charts\n";
        return 1;
    }
    const QString bare = barePage(pageText);
    out << "bench_stats: page " << pageText.toUtf8().size() << " bytes, bare page " << bare.toUtf8().size()
        << " bytes; the page's drawing script ran " << QString::number(drawMs, 'f', 1) << " ms\n";
    const QSize area(study::StatsWindow::kWidth, study::StatsWindow::kHeight - 34 - 47);

    Sample open;
    for (int r = 0; r <= runs; ++r) {
        double ours = 0;
        double floor = 0;
        if (r % 2 == 0) {
            ours = openStats(db, nullptr);
            floor = openBare(db, bare, area);
        } else {
            floor = openBare(db, bare, area);
            ours = openStats(db, nullptr);
        }
        if (ours < 0 || floor < 0) {
            err << "bench_stats: a page did not load\n";
            return 1;
        }
        if (r == 0)
            continue; // warm-up
        open.ours.push_back(ours);
        open.floor.push_back(floor);
        open.ratios.push_back(ours / floor);
        out << "bench_stats: open run " << r << ": ours " << QString::number(ours, 'f', 1) << " ms, floor "
            << QString::number(floor, 'f', 1) << " ms\n";
    }

    // Summing the whole log from nothing, as a first reading of an old log does.
    {
        store::Savepoint sp(db, "bench_resum");
        db.exec(QStringLiteral("delete from ZT_STATS_MARK"));
        for (const char *table : {"ZT_STATS_DAY", "ZT_STATS_PACE", "ZT_STATS_ITEM"})
            db.exec(QStringLiteral("delete from ") + QLatin1String(table));
        QElapsedTimer t;
        t.start();
        study::refreshStudySums(db);
        out << "bench_stats: summing " << kLogRows << " log rows from nothing: " << QString::number(elapsedMs(t), 'f', 0)
            << " ms\n";
        // Left unreleased: the savepoint rolls the sums back as they were.
    }
    out << "stats_open ratio " << QString::number(median(open.ratios), 'f', 2) << " ours "
        << QString::number(median(open.ours), 'f', 1) << " floor " << QString::number(median(open.floor), 'f', 1)
        << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    return bench::singleProcessMain(argc, argv, "bench_stats", kDefaultRuns, prepareFolder, run);
}
