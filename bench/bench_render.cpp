// How long building a chapter's page body takes, measured against a floor
// taken in the same run: one query that reads the same rows and options
// (every text converted, as the renderer converts it) and builds no HTML.
// The ratio ours/floor is what stays comparable from one machine to the next.
//
// Prints the settings, then one line per case, last:
//   <case> ratio <ours/floor> ours <ms> floor <ms>
// with the median of the per-run ratios and the medians of both times.

#include "base/Settings.h"
#include "pages/Renderers.h"
#include "store/Database.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/Synth.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int kWarmUp = 5;
constexpr int kDefaultRuns = 101;

// Keeps the compiler from dropping work whose result is otherwise unused.
volatile qsizetype g_sink = 0;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeOnce(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Reads every row of `sql` (bound to `treeId`) the way the renderers read
// theirs: the columns in `texts` as QString, the others as integers.
qsizetype readAll(store::Database &db, const QString &sql, qint64 treeId, const std::vector<int> &texts)
{
    store::Statement st = db.prepare(sql);
    st.bind(1, treeId);
    const int columns = st.columnCount();
    std::vector<bool> isText(static_cast<std::size_t>(columns), false);
    for (int i : texts)
        isText[static_cast<std::size_t>(i)] = true;
    qsizetype total = 0;
    while (st.next()) {
        for (int i = 0; i < columns; ++i)
            total += isText[static_cast<std::size_t>(i)] ? st.text(i).size() : static_cast<qsizetype>(st.integer(i));
    }
    return total;
}

struct Case {
    const char *name;
    std::function<qsizetype()> ours;
    std::function<qsizetype()> floor;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // An optional first argument sets the number of timed runs (e.g. a few,
    // under a profiler).
    const int kRuns = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : kDefaultRuns;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        QTextStream(stderr) << "bench_render: no temporary folder\n";
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("bench.db3"));
    const QString key = QString::fromUtf8(base::Settings::kDefaultDatabaseKey);
    qbank::SynthOptions options;
    options.questions = 2000;
    options.seed = 7;
    qbank::writeBank(qbank::synthesize(options), path, key);

    store::Database db;
    db.open(path, key);

    const std::vector<Case> cases{
        {"single_300",
         [&] { return pages::Single_Multi_Problem(db, 1, qbank::kSynthSingleChapter).body.size(); },
         [&] {
             return readAll(db,
                            QStringLiteral("select l.LEVEL_ID, l.LEVEL_CODE, l.LEVEL_VALUE, l.EXPLAIN_VALUE, l.CONFIG_ID, "
                                           "o.QUESTION_ID, o.QUESTION_CODE, o.QUESTION_VALUE, o.IF_RIGHT "
                                           "from ICOM_RADIO_LEVEL_TABLE l left join ICOM_RADIO_QUESTION_TABLE o "
                                           "on o.LEVEL_ID=l.LEVEL_ID where l.TREE_ID=?1 "
                                           "order by l.CONFIG_ID, l.LEVEL_CODE, o.QUESTION_CODE"),
                            qbank::kSynthSingleChapter, {2, 3, 6, 7});
         }},
        {"exercise_300",
         [&] { return pages::ExerciseChapter(db, qbank::kSynthExerciseChapter).body.size(); },
         [&] {
             return readAll(db,
                            QStringLiteral("select l.LEVEL_ID, l.LEVEL_CODE, l.LEVEL_VALUE, l.EXPLAIN_VALUE, l.CONFIG_ID, "
                                           "l.LEVEL_TYPE, l.UPPER_LEVEL_ID, l.Answer_Count, l.ANSWER, "
                                           "o.QUESTION_ID, o.QUESTION_CODE, o.QUESTION_VALUE, o.IF_RIGHT "
                                           "from ICOM_EXERCISE_LEVEL_TABLE l left join ICOM_EXERCISE_QUESTION_TABLE o "
                                           "on o.LEVEL_ID=l.LEVEL_ID where l.TREE_ID=?1 "
                                           "order by l.LEVEL_TYPE, l.LEVEL_CODE, o.QUESTION_CODE"),
                            qbank::kSynthExerciseChapter, {2, 3, 8, 10, 11});
         }},
    };

    out << "bench_render: synthetic bank of " << options.questions << " questions (seed " << options.seed << "), "
        << kRuns << " runs per case after " << kWarmUp << " warm-up runs; medians in ms\n";
    QStringList lines;
    for (const Case &c : cases) {
        for (int i = 0; i < kWarmUp; ++i) {
            g_sink = g_sink + c.ours();
            g_sink = g_sink + c.floor();
        }
        std::vector<double> ours;
        std::vector<double> floor;
        std::vector<double> ratios;
        // Interleaved, and the ratio taken pair by pair: a slow moment of a
        // shared machine then slows both halves of a pair alike.
        for (int i = 0; i < kRuns; ++i) {
            ours.push_back(timeOnce([&] { g_sink = g_sink + c.ours(); }));
            floor.push_back(timeOnce([&] { g_sink = g_sink + c.floor(); }));
            ratios.push_back(ours.back() / floor.back());
        }
        const double o = median(ours);
        const double f = median(floor);
        lines << QStringLiteral("%1 ratio %2 ours %3 floor %4")
                     .arg(QLatin1String(c.name))
                     .arg(median(ratios), 0, 'f', 2)
                     .arg(o, 0, 'f', 3)
                     .arg(f, 0, 'f', 3);
    }
    for (const QString &line : lines)
        out << line << '\n';
    return 0;
}
