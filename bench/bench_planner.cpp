// The study plan against the other ways to study, on made-up candidates
// (qbank plan simulate): 30 and 60 days before the exam, 20 and 60 minutes a
// day. The baseline of each scenario is the best of the other policies in
// the same run, on the same candidates.
//
//   bench_planner [learners] [questions] [seed]
//
// Defaults: 4 learners, a synthetic bank of 4,000 questions (about 4,800
// with the benchmark rows, 2,000 of them on the paper), seed 1.

#include "BenchSupport.h"

#include "tools/qbank/BankWriter.h"
#include "tools/qbank/PlanSimulate.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    qbank::SimOptions base;
    base.learners = argc > 1 ? std::max(1, atoi(argv[1])) : 4;
    base.questions = argc > 2 ? std::max(100, atoi(argv[2])) : 4000;
    base.seed = argc > 3 ? quint64(std::max(0, atoi(argv[3]))) : 1;
    base.key = bench::key();
    out << "learners " << base.learners << ", questions " << base.questions << ", seed " << base.seed << '\n';
    double errorSum = 0.0;
    int scenarios = 0;
    try {
        for (int days : {30, 60}) {
            for (int minutes : {20, 60}) {
                qbank::SimOptions o = base;
                o.days = days;
                o.minutes = minutes;
                const qbank::SimResult r = qbank::simulate(o);
                const qbank::SimPolicyResult *plan = r.of(qbank::SimPolicy::Plan);
                double best = 0.0;
                QString bestName;
                for (const qbank::SimPolicyResult &p : r.policies)
                    if (p.policy != qbank::SimPolicy::Plan && p.meanScore() > best) {
                        best = p.meanScore();
                        bestName = qbank::policyName(p.policy);
                    }
                const QString name = QStringLiteral("plan_gain_%1d_%2m").arg(days).arg(minutes);
                out << name << " ratio " << QString::number(best > 0.0 ? plan->meanScore() / best : 0.0, 'f', 3)
                    << "  (plan " << QString::number(plan->meanScore(), 'f', 1) << " ± "
                    << QString::number(plan->scoreSpread(), 'f', 1) << ", best other " << bestName << ' '
                    << QString::number(best, 'f', 1) << ", gain " << QString::number(plan->meanScore() - best, 'f', 1)
                    << " points; forecast error 7 days out " << QString::number(plan->meanForecastError7(), 'f', 1)
                    << ", on the day " << QString::number(plan->meanForecastErrorExam(), 'f', 1) << ")\n";
                out.flush();
                errorSum += plan->meanForecastError7();
                ++scenarios;
            }
        }
    } catch (const store::DbError &e) {
        err << "bench_planner: " << e.message() << '\n';
        return 1;
    } catch (const qbank::ToolError &e) {
        err << "bench_planner: " << e.what() << '\n';
        return 1;
    }
    out << "forecast_error_7d " << QString::number(errorSum / scenarios, 'f', 2) << " points\n";
    return 0;
}
