// The day's study plan and the exam-day forecast on a bank of 100,000
// questions and a log of 1,000,000 answers: the model read from the file,
// then the plan and the forecast worked out. The floor is the least any of
// them needs: every row of the log stepped through once.
//
// Then a practice set picked from the same bank and log under each pool
// that reads the log or the collections: the goal is under 200 ms.
//
// Then one fit of the memory weights to the same log as the program runs
// it: what the fit needs read from the file on the caller's thread, the fit
// on a thread of its own while the caller's event loop keeps ticking; the
// longest gap between its ticks shows whether the program stays usable.
//
//   bench_plan [folder] [runs]   (the bank is written into the folder once)

#include "BenchSupport.h"

#include "store/Database.h"
#include "store/Migrations.h"
#include "study/ExamForecast.h"
#include "study/FsrsFit.h"
#include "study/MemoryWeights.h"
#include "study/PracticePick.h"
#include "study/StudyPlan.h"
#include "tools/qbank/Commands.h"
#include "tools/qbank/PlanRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

constexpr int kQuestions = 100000;
constexpr int kLogRows = 1000000;
const QDate kToday(2027, 3, 1);

struct FitTimes {
    double readMs = 0.0;
    double fitMs = 0.0;
    double longestStallMs = 0.0;
    qsizetype recallAnswers = 0;
    study::fsrs::FitOutcome outcome = study::fsrs::FitOutcome::TooFewAnswers;
};

const char *outcomeName(study::fsrs::FitOutcome outcome)
{
    switch (outcome) {
    case study::fsrs::FitOutcome::TooFewAnswers:
        return "too few answers";
    case study::fsrs::FitOutcome::DefaultsBetter:
        return "the defaults kept";
    case study::fsrs::FitOutcome::Fitted:
        return "fitted weights taken";
    case study::fsrs::FitOutcome::Stopped:
        return "stopped";
    }
    return "";
}

FitTimes timeFit(store::Database &db)
{
    FitTimes times;
    QElapsedTimer t;
    t.start();
    const study::FitMaterial material = study::readFitMaterial(db);
    times.readMs = bench::elapsedMs(t);
    times.recallAnswers = study::recallAnswerCount(material.history);

    study::fsrs::FitReport report;
    QEventLoop loop;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        times.longestStallMs = std::max(times.longestStallMs, bench::elapsedMs(sinceTick));
        sinceTick.restart();
    });
    QThread *thread = QThread::create([&] { report = study::fsrs::fitWeights(material.history, material.guess); });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    t.restart();
    sinceTick.start();
    tick.start();
    thread->start();
    loop.exec();
    times.fitMs = bench::elapsedMs(t);
    thread->wait();
    delete thread;
    times.outcome = report.outcome;
    return times;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QString bank = QDir(folder).filePath(QStringLiteral("plan.db3"));
    if (!QFile::exists(bank)) {
        QTextStream quiet(stdout);
        const int code = qbank::run({QStringLiteral("synth"), QStringLiteral("--questions"), QString::number(kQuestions),
                                     QStringLiteral("--log-rows"), QString::number(kLogRows), QStringLiteral("--log-end"),
                                     kToday.addDays(-1).toString(Qt::ISODate), QStringLiteral("--seed"),
                                     QStringLiteral("7"), bank},
                                    quiet, err);
        if (code != 0)
            return 1;
    }
    try {
        store::Database db;
        db.open(bank, bench::key());
        store::upgradeSchema(db);
        std::vector<double> floor, read, plan, forecast, planRatio, forecastRatio;
        std::size_t planned = 0;
        double expected = 0.0;
        for (int r = 0; r < runs; ++r) {
            floor.push_back(bench::stepAnswerLog(db));
            QElapsedTimer t;
            t.start();
            const study::StudyModel model = study::readStudyModel(db, qbank::examPaperRules());
            read.push_back(bench::elapsedMs(t));
            t.restart();
            const study::StudyPlan p = study::planDay(model, {kToday, kToday.addDays(30), 60, true});
            plan.push_back(bench::elapsedMs(t));
            t.restart();
            const study::ScoreForecast f = study::forecastScore(model, kToday.addDays(30));
            forecast.push_back(bench::elapsedMs(t));
            planRatio.push_back((read.back() + plan.back()) / floor.back());
            forecastRatio.push_back((read.back() + forecast.back()) / floor.back());
            planned = p.items.size();
            expected = f.expected;
        }
        out << "bench_plan: " << planned << " questions planned, " << QString::number(expected, 'f', 1)
            << " points expected\n";
        out << "plan ratio " << QString::number(bench::median(planRatio), 'f', 2) << " ours "
            << QString::number(bench::median(read) + bench::median(plan), 'f', 0) << " floor "
            << QString::number(bench::median(floor), 'f', 0) << '\n';
        out << "forecast ratio " << QString::number(bench::median(forecastRatio), 'f', 2) << " ours "
            << QString::number(bench::median(read) + bench::median(forecast), 'f', 0) << " floor "
            << QString::number(bench::median(floor), 'f', 0) << '\n';
        out << "bench_plan: read " << QString::number(bench::median(read), 'f', 0) << " ms, plan "
            << QString::number(bench::median(plan), 'f', 1) << " ms, forecast "
            << QString::number(bench::median(forecast), 'f', 1) << " ms\n";
        for (const study::PracticePool pool : {study::PracticePool::Never, study::PracticePool::LastWrong,
                                               study::PracticePool::Weak, study::PracticePool::Book}) {
            study::PracticeSettings settings;
            settings.pool = pool;
            std::vector<double> pick;
            std::size_t items = 0;
            for (int r = 0; r < runs; ++r) {
                settings.seed = static_cast<quint64>(r + 1);
                QElapsedTimer t;
                t.start();
                items = study::pickPractice(db, settings).size();
                pick.push_back(bench::elapsedMs(t));
            }
            out << "practice_pick_ms " << study::practicePoolName(pool) << ' '
                << QString::number(bench::median(pick), 'f', 0) << " (" << items
                << " items; goal under 200 ms, floor " << QString::number(bench::median(floor), 'f', 0) << ")\n";
        }
        out.flush();
        const FitTimes fit = timeFit(db);
        out << "fit_1m_s " << QString::number(fit.fitMs / 1000.0, 'f', 1) << " s on its own thread (goal under 60 s; "
            << fit.recallAnswers << " recall answers, " << outcomeName(fit.outcome) << "), read on the caller's thread "
            << QString::number(fit.readMs, 'f', 0) << " ms, longest stall of the caller's event loop meanwhile "
            << QString::number(fit.longestStallMs, 'f', 0) << " ms\n";
    } catch (const std::exception &e) {
        err << "bench_plan: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
