/*
 * Implements the "plan" command's three subcommands. runPlan dispatches on the first word:
 * "simulate" goes straight to the simulator, with its own options and no database file. "today"
 * and "forecast" share one database file, the --key and --on options, and a schema upgrade before
 * they run. Both of these read the schedule rules from the database's settings, pick the study day
 * with planDayOf and build the study model from examPaperRules. Bad input returns kExitUsage, and
 * a caught store or tool error returns kExitFailed.
 */
#include "tools/qbank/Commands.h"

#include "store/Database.h"
#include "store/Migrations.h"
#include "study/ExamForecast.h"
#include "study/Review.h"
#include "study/StudyPlan.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/PlanRules.h"
#include "tools/qbank/PlanSimulate.h"
#include "tools/qbank/QbankLog.h"


#include <limits>

namespace qbank {

namespace {

// This is the only form --on accepts; QDate::fromString gives an invalid date for anything else,
// which planDayOf then rejects.
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

int usage(QTextStream &err, const QString &problem)
{
    return usageError(err, "plan", problem);
}

// "--on YYYY-MM-DD" is the study day; without it, today's by the clock.
std::optional<QDate> planDayOf(const Arguments &a, const study::ScheduleRules &rules, QTextStream &err)
{
    if (!a.options.contains(QStringLiteral("on")))
        return rules.today();
    const QDate day = QDate::fromString(a.options.value(QStringLiteral("on")), kDayFormat);
    // The bad date is reported here, and the caller only returns kExitUsage, so no second message
    // is printed.
    if (!day.isValid()) {
        err << "qbank plan: \"" << a.options.value(QStringLiteral("on")) << "\" is not a date written YYYY-MM-DD\n";
        return std::nullopt;
    }
    return day;
}

QString points(double value)
{
    // Fixed, one decimal: 72.349 becomes "72.3" and 80 becomes "80.0".
    return QString::number(value, 'f', 1);
}

int today(const Arguments &a, store::Database &db, QTextStream &out, QTextStream &err)
{
    const study::ScheduleRules rules = study::ScheduleRules::fromSettings(db);
    const std::optional<QDate> day = planDayOf(a, rules, err);
    if (!day)
        return kExitUsage;
    // The default comes from study::dailyMinutes, and --minutes replaces it within 1 to 1440, the
    // minutes of one day.
    int minutes = study::dailyMinutes();
    if (a.options.contains(QStringLiteral("minutes"))) {
        bool ok = false;
        minutes = a.options.value(QStringLiteral("minutes")).toInt(&ok);
        if (!ok || minutes < 1 || minutes > 1440)
            return usage(err, QStringLiteral("--minutes needs a whole number of minutes from 1 to 1440"));
    }
    const study::StudyModel model = study::readStudyModel(db, examPaperRules(), rules.parameters.desiredRetention);
    const study::StudyPlan plan = study::planDay(model, {*day, rules.examDay, minutes, true});
    // Each planned item gets one line on out: level id, level type, then new or review, separated
    // by tabs. The totals go only to the log, so out holds nothing but items.
    for (const study::PlanItem &item : plan.items)
        out << item.key.levelId << '\t' << item.key.kind << '\t' << (item.fresh ? "new" : "review") << '\n';
    qCInfo(lcQbank) << "plan for" << *day << ":" << plan.reviews << "reviews," << plan.fresh << "new, about"
                    << plan.seconds / 60.0 << "minutes";
    return kExitOk;
}

int forecast(const Arguments &a, store::Database &db, QTextStream &out, QTextStream &err)
{
    const study::ScheduleRules rules = study::ScheduleRules::fromSettings(db);
    const std::optional<QDate> day = planDayOf(a, rules, err);
    if (!day)
        return kExitUsage;
    const study::StudyModel model = study::readStudyModel(db, examPaperRules(), rules.parameters.desiredRetention);
    // The forecast is made for the day that forecastDay gives from the exam day and the study day.
    // The printed line is expected, low, high and paper points, each with one decimal.
    const study::ScoreForecast f = study::forecastScore(model, study::forecastDay(rules.examDay, *day));
    out << points(f.expected) << '\t' << points(f.low) << '\t' << points(f.high) << '\t' << points(f.paperPoints)
        << '\n';
    // The forecast is kept only when the table exists and the file is writable, so a database
    // without the table, or one opened read-only, still prints it and returns kExitOk.
    if (db.tableExists(QStringLiteral("ZT_STUDY_FORECAST")) && !db.isReadOnly())
        study::keepForecast(db, *day, f, model.blueprint.parts);
    return kExitOk;
}

// A whole number option from `lo` to `hi`, or `fallback` when absent.
std::optional<int> intOption(const Arguments &a, const char *name, int fallback, int lo, int hi, QTextStream &err)
{
    const QString key = QString::fromLatin1(name);
    // An absent option returns the fallback unchecked, so the range applies only to values given
    // on the command line.
    if (!a.options.contains(key))
        return fallback;
    bool ok = false;
    const int v = a.options.value(key).toInt(&ok);
    if (!ok || v < lo || v > hi) {
        // The usage text is printed here and its return value dropped; the caller sees nullopt and
        // returns kExitUsage itself.
        usage(err, QStringLiteral("--%1 needs a whole number from %2 to %3").arg(key).arg(lo).arg(hi));
        return std::nullopt;
    }
    return v;
}

int simulate(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto a = parseArguments(args,
                                  {QStringLiteral("key"), QStringLiteral("learners"), QStringLiteral("days"),
                                   QStringLiteral("minutes"), QStringLiteral("questions"), QStringLiteral("seed"),
                                   QStringLiteral("policy")},
                                  err);
    if (!a)
        return usage(err, QStringLiteral("bad arguments"));
    if (!a->positional.isEmpty())
        return usage(err, QStringLiteral("simulate takes no database file: it makes its own"));
    SimOptions o;
    // All five options are read before any is checked, so each bad one prints its own message in
    // the same run.
    const auto learners = intOption(*a, "learners", o.learners, 1, 1000, err);
    const auto days = intOption(*a, "days", o.days, 1, 3650, err);
    const auto minutes = intOption(*a, "minutes", o.minutes, 1, 1440, err);
    const auto questions = intOption(*a, "questions", o.questions, 50, 200000, err);
    // The seed must be an int from 0 to INT_MAX and is widened to quint64 below; without --seed it
    // is 1.
    const auto seed = intOption(*a, "seed", 1, 0, std::numeric_limits<int>::max(), err);
    if (!learners || !days || !minutes || !questions || !seed)
        return kExitUsage;
    o.learners = *learners;
    o.days = *days;
    o.minutes = *minutes;
    o.questions = *questions;
    o.seed = quint64(*seed);
    o.key = a->key();
    if (a->options.contains(QStringLiteral("policy"))) {
        const std::optional<SimPolicy> p = policyFromName(a->options.value(QStringLiteral("policy")));
        if (!p)
            return usage(err, QStringLiteral("--policy is plan, review or chapters"));
        // A named policy replaces the default list, so only that one is simulated.
        o.policies = {*p};
    }
    try {
        // Qualified so that it names the simulator in qbank, not this local function of the same
        // name.
        const SimResult r = qbank::simulate(o);
        // A header line describing the bank and the run, then one tab-separated row per policy,
        // each figure with one decimal.
        out << "bank\t" << r.bankQuestions << " questions, " << r.weightedQuestions << " the paper can draw; "
            << o.learners << " learners, " << o.days << " days, " << o.minutes << " minutes a day\n";
        out << "policy\tmean_score\tspread\tforecast_error_7d\tforecast_error_exam\n";
        for (const SimPolicyResult &p : r.policies)
            out << policyName(p.policy) << '\t' << points(p.meanScore()) << '\t' << points(p.scoreSpread()) << '\t'
                << points(p.meanForecastError7()) << '\t' << points(p.meanForecastErrorExam()) << '\n';
        return kExitOk;
    } catch (const store::DbError &e) {
        err << "qbank plan simulate: " << e.message() << '\n';
    } catch (const ToolError &e) {
        err << "qbank plan simulate: " << e.what() << '\n';
    }
    return kExitFailed;
}

} // namespace

int runPlan(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // A first word starting with "--" is an option, not a subcommand, so it is rejected before any
    // parsing.
    if (args.isEmpty() || args.first().startsWith(QStringLiteral("--")))
        return usage(err, QStringLiteral("needs today, forecast or simulate"));
    const QString what = args.first();
    if (what == QLatin1String("simulate"))
        return simulate(args.mid(1), out, err);
    // --minutes is accepted only for today; forecast takes just --key and --on.
    QStringList known{QStringLiteral("key"), QStringLiteral("on")};
    if (what == QLatin1String("today"))
        known << QStringLiteral("minutes");
    else if (what != QLatin1String("forecast"))
        return usage(err, QStringLiteral("unknown plan command \"%1\"").arg(what));
    const auto a = parseArguments(args.mid(1), known, err);
    if (!a)
        return usage(err, QStringLiteral("bad arguments"));
    if (a->positional.size() != 1)
        return usage(err, QStringLiteral("%1 needs one database file").arg(what));
    const QString path = a->positional.at(0);
    try {
        store::Database db;
        db.open(path, a->key());
        // The file is brought to the current schema before either subcommand reads its study
        // model.
        store::upgradeSchema(db);
        return what == QLatin1String("today") ? today(*a, db, out, err) : forecast(*a, db, out, err);
    } catch (const store::DbError &e) {
        // Unlike the simulate path, this message names the database file.
        err << "qbank plan " << what << ": " << path << ": " << e.message() << '\n';
        return kExitFailed;
    }
}

} // namespace qbank
