// The review at the scale of a long preparation, each case against a floor
// measured in the same run, on a `qbank synth` bank of 100,000 questions
// with 20,000 questions on the schedule (in the wrong-answer book, each with
// its memory state, due days spread from three days ago to half a year
// ahead) and 1,000,000 logged answers over two years:
//
// - review_open: from creating the 今日复习 window to its first question's
//   page loaded, against one indexed query for the most overdue question
//   and a bare page view loading the same page body.
// - home_card_ms: the home page's plan card worked out again after a change
//   to the database, as after an answer (the study model read from the whole
//   log, the day's plan, the exam-day forecast with an exam date 60 days
//   ahead, the day's forecast kept) and shown, against stepping through
//   every row of the log once. The goal is under 1 s of work whatever the
//   ratio. The card shown again with nothing changed, as on each return to
//   the home page, is printed on its own line.
//
// Both sides run in this one process, alternating which goes first; the
// first run of each only warms up. A case's ratio is the median of the
// runs' ratios; the values are medians.
//
// Prints the settings, then one line per case, last:
//   <case> ratio <ours/floor> ours <value> floor <value>
// with times in ms.
//
//   bench_review [--runs N] [--folder DIR]
//
// --folder keeps the prepared program folder (bank, log, pictures) in DIR
// and reuses it when run again.

#include "BenchSupport.h"

#include "app/QuestionWiring.h"
#include "base/Clock.h"
#include "base/ProgramFolder.h"
#include "base/Settings.h"
#include "pages/PageScheme.h"
#include "pages/PageView.h"
#include "pages/Renderers.h"
#include "store/Database.h"
#include "store/Migrations.h"
#include "store/DmSqlite.h"
#include "store/ExamDate.h"
#include "study/AnswerKey.h"
#include "study/Review.h"
#include "study/MemoryWeights.h"
#include "study/PlanCard.h"
#include "study/ReviewWindow.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/PlanRules.h"
#include "tools/qbank/Synth.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>
#include <optional>
#include <vector>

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
constexpr int kScheduled = 20000;
constexpr qint64 kLogRows = 1000000;
constexpr int kLogDays = 730;
const QDate kToday(2026, 12, 13);

// The schedule and the log, written straight into the tables the review
// keeps: a long preparation's worth, without answering a million times.
void fillReview(store::Database &db)
{
    store::upgradeSchema(db);
    store::Transaction tx(db);
    // Single- and multiple-answer questions (level types 1 and 2).
    store::Statement ids = db.prepare(QStringLiteral(
        "select LEVEL_ID, TREE_ID, 1 from ICOM_RADIO_LEVEL_TABLE union all "
        "select LEVEL_ID, TREE_ID, 2 from ICOM_CHECK_LEVEL_TABLE order by 1"));
    struct Item {
        qint64 levelId;
        qint64 treeId;
        qint64 levelType;
    };
    std::vector<Item> singles;
    while (ids.next())
        singles.push_back({ids.integer(0), ids.integer(1), ids.integer(2)});
    qbank::SplitMix64 random(11);
    store::Statement book = db.prepare(
        QStringLiteral("insert into tbl_collect (LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE) values (?1, ?3, ?2, 3)"));
    store::Statement card = db.prepare(
        QStringLiteral("insert into ZT_REVIEW_CARD (LEVEL_ID, LEVEL_TYPE, STABILITY, DIFFICULTY, LAST_DAY, DUE_DAY, "
                       "REPS, LAPSES) values (?1, ?8, ?2, ?3, ?4, ?5, ?6, ?7)"));
    const int scheduled = std::min<int>(kScheduled, static_cast<int>(singles.size()));
    for (int i = 0; i < scheduled; ++i) {
        const Item item = singles[static_cast<std::size_t>(i) * singles.size() / scheduled];
        book.bindAll(item.levelId, item.treeId, item.levelType);
        book.run();
        book.reset();
        const int dueIn = random.between(-3, 180);
        const double stability = 1.0 + random.below(2000) / 10.0;
        card.bindAll(item.levelId, stability, 1.0 + random.below(90) / 10.0,
                     kToday.addDays(dueIn - std::max(1, static_cast<int>(stability))).toString(Qt::ISODate),
                     kToday.addDays(dueIn).toString(Qt::ISODate), qint64(1 + random.below(12)),
                     qint64(random.below(4)), item.levelType);
        card.run();
        card.reset();
    }
    store::Statement log = db.prepare(
        QStringLiteral("insert into ZT_REVIEW_LOG (LEVEL_ID, LEVEL_TYPE, ANSWERED_AT, STUDY_DAY, ANSWER, IS_RIGHT, "
                       "SECONDS, SOURCE) values (?1, ?7, ?2, ?3, ?4, ?5, ?6, 'practice')"));
    for (qint64 n = 0; n < kLogRows; ++n) {
        const auto &q = singles[static_cast<std::size_t>(random.below(static_cast<int>(singles.size())))];
        const QDate day = kToday.addDays(-kLogDays + static_cast<int>(n * kLogDays / kLogRows));
        const bool right = random.below(10) < 7;
        log.bindAll(q.levelId, day.toString(Qt::ISODate) + QStringLiteral(" 20:00:00"), day.toString(Qt::ISODate),
                    right ? QStringLiteral("B") : QStringLiteral("A"), qint64(right ? 1 : 0), qint64(random.between(5, 90)), q.levelType);
        log.run();
        log.reset();
    }
    tx.commit();
}

bool prepareFolder(const QString &folder, QTextStream &out, QTextStream &err)
{
    QDir d(folder);
    for (const char *sub : {"data", "log", "images"})
        d.mkpath(QLatin1String(sub));
    if (!bench::drawPictures(folder)) {
        err << "bench_review: the pictures were not drawn\n";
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
                fillReview(db);
            }
            if (!QFile::rename(part, bank)) {
                err << "bench_review: " << bank << " not written\n";
                return false;
            }
            out << "bench_review: bank, schedule and log written in " << QString::number(elapsedMs(t) / 1000, 'f', 1)
                << " s\n";
        }
        store::Database db;
        db.open(bank, key());
        store::saveExamDate(db, kToday.addDays(60));
        store::Statement st = db.prepare(QStringLiteral(
            "select (select count(*) from ZT_REVIEW_LOG), (select count(*) from ZT_REVIEW_CARD), "
            "(select count(*) from ZT_REVIEW_CARD where DUE_DAY <= ?1)"));
        st.bind(1, kToday.toString(Qt::ISODate));
        st.next();
        out << "bench_review: " << kQuestions << " questions, " << st.integer(0) << " logged answers, "
            << st.integer(1) << " scheduled, " << st.integer(2) << " due on " << kToday.toString(Qt::ISODate) << '\n';
    } catch (const std::exception &e) {
        err << "bench_review: " << e.what() << '\n';
        return false;
    }
    return true;
}

struct Sample {
    std::vector<double> ours;
    std::vector<double> floor;
    std::vector<double> ratios;
};

void printCase(QTextStream &out, const char *name, const Sample &s, int decimals = 1)
{
    out << name << " ratio " << QString::number(median(s.ratios), 'f', 2) << " ours "
        << QString::number(median(s.ours), 'f', decimals) << " floor " << QString::number(median(s.floor), 'f', decimals)
        << '\n';
}

// Ours: the window created, shown, its first page loaded. -1 on failure.
double openReview(store::Database &db, QString *body)
{
    QElapsedTimer t;
    t.start();
    QPointer<study::ReviewWindow> w = new study::ReviewWindow(db, app::questionActions(nullptr));
    w->show();
    const bool loaded = pages::waitForLoad(*w->wb1, kLoadTimeoutMs);
    const double ms = elapsedMs(t);
    if (body && w->current()) {
        const auto page = pages::renderQuestion(db, w->current()->levelId, study::bankKindOf(w->current()->levelType));
        *body = page ? page->page.body : QString();
    }
    w->close();
    settle(500);
    return loaded ? ms : -1;
}

// The floor: the most overdue question by one indexed query, and a bare view
// loading the same page body.
double openBare(store::Database &db, const QString &body, const QSize &area)
{
    QElapsedTimer t;
    t.start();
    store::Statement st = db.prepare(QStringLiteral(
        "select LEVEL_ID, LEVEL_TYPE from ZT_REVIEW_CARD where DUE_DAY <= ?1 order by DUE_DAY limit 1"));
    st.bind(1, kToday.toString(Qt::ISODate));
    if (!st.next())
        return -1;
    auto view = std::make_unique<pages::PageView>();
    view->resize(area);
    view->show();
    pages::WritePage(*view, body);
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

    Sample open;
    QString body;
    const QSize area(study::ReviewWindow::kWidth, study::ReviewWindow::kHeight - 34 - 40);
    for (int r = 0; r <= runs; ++r) {
        double ours = 0;
        double floor = 0;
        if (r % 2 == 0) {
            ours = openReview(db, &body);
            floor = openBare(db, body, area);
        } else {
            floor = openBare(db, body, area);
            ours = openReview(db, &body);
        }
        if (ours < 0 || floor < 0 || body.isEmpty()) {
            err << "bench_review: a review page did not load\n";
            return 1;
        }
        if (r == 0)
            continue; // warm-up
        open.ours.push_back(ours);
        open.floor.push_back(floor);
        open.ratios.push_back(ours / floor);
        out << "bench_review: open run " << r << ": ours " << QString::number(ours, 'f', 1) << " ms, floor "
            << QString::number(floor, 'f', 1) << " ms\n";
    }

    // The home page's plan card. No fit of the memory weights may start
    // while it is timed: a fit on this log takes its own thread for a while
    // (bench_plan times it); a kept try on more answers than the log holds
    // makes none due.
    study::fsrs::FitReport noFit;
    noFit.outcome = study::fsrs::FitOutcome::DefaultsBetter;
    noFit.recallAnswers = kLogRows * 2;
    study::keepFit(db, noFit, base::Clock::now());
    Sample card;
    study::PlanCard widget(qbank::examPaperRules());
    widget.show();
    for (int r = 0; r <= runs; ++r) {
        // As after an answer: the database has changed, so the card works
        // its figures out again from the whole log.
        db.exec(QStringLiteral("update ZT_STUDY_WEIGHTS set FITTED_AT = FITTED_AT"));
        double floor = 0;
        double ours = 0;
        std::optional<study::PlanSummary> read;
        const auto timeCard = [&] {
            QElapsedTimer t;
            t.start();
            read = widget.refresh(&db);
            ours = elapsedMs(t);
        };
        if (r % 2 == 0) {
            timeCard();
            floor = bench::stepAnswerLog(db);
        } else {
            floor = bench::stepAnswerLog(db);
            timeCard();
        }
        if (!read || floor < 0) {
            err << "bench_review: the plan card's figures were not worked out\n";
            return 1;
        }
        if (r == 0) {
            out << "bench_review: card shows " << widget.Lbl_Count->text() << " 题, " << widget.Lbl_Plan->text() << ", "
                << widget.Lbl_Forecast->text() << '\n';
            continue; // warm-up
        }
        card.ours.push_back(ours);
        card.floor.push_back(floor);
        card.ratios.push_back(ours / floor);
    }
    // Shown again with nothing changed, as each return to the home page.
    {
        QElapsedTimer t;
        t.start();
        const auto again = widget.refresh(&db);
        out << "bench_review: card shown again unchanged " << QString::number(elapsedMs(t), 'f', 2) << " ms\n";
        if (!again)
            return 1;
    }
    printCase(out, "review_open", open);
    printCase(out, "home_card_ms", card);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    return bench::singleProcessMain(argc, argv, "bench_review", kDefaultRuns, prepareFolder, run);
}
