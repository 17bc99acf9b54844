/*
 * Implements `qbank review` with four subcommands: replay, answer, due and fit. runReviewWithInput
 * chooses the options each subcommand accepts, parses the arguments and dispatches. replay reads
 * review lines from the input stream and opens no database. The other three open the database file
 * and upgrade its schema, then act on it. answer marks and records one answer through
 * study::markAndRecord, due lists the items due on a study day, and fit fits the memory model's
 * weights and keeps them where the database can hold them. runReview is the entry point that binds
 * the input stream to stdin.
 */
#include "tools/qbank/Commands.h"

#include "base/Clock.h"
#include "collections/CollectionStore.h"
#include "store/Database.h"
#include "store/Migrations.h"
#include "study/AnswerKey.h"
#include "study/Answering.h"
#include "study/Fsrs.h"
#include "study/FsrsFit.h"
#include "study/MemoryWeights.h"
#include "study/Review.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace qbank {

namespace {

// One format both parses --on and prints due days, so a printed day can be passed back as --on.
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

int usage(QTextStream &err, const QString &problem)
{
    return usageError(err, "review", problem);
}

// "--on YYYY-MM-DD": that day at noon, so the study day is the date itself
// whatever hour the day begins at; without it, now.
std::optional<QDateTime> answerTime(const Arguments &a, QTextStream &err)
{
    if (!a.options.contains(QStringLiteral("on")))
        return base::Clock::now();
    // Text that does not name a real day in this form yields an invalid QDate, which is reported
    // and gives no time.
    const QDate day = QDate::fromString(a.options.value(QStringLiteral("on")), kDayFormat);
    if (!day.isValid()) {
        err << "qbank review: \"" << a.options.value(QStringLiteral("on")) << "\" is not a date written YYYY-MM-DD\n";
        return std::nullopt;
    }
    return QDateTime(day, QTime(12, 0));
}

// Each line is <item> <day> <grade>. A hash keyed by the item text keeps each item's last day and
// memory state, so reviews of different items may interleave. Every accepted line prints item,
// day, stability, difficulty and the next interval. The first bad line stops the run with
// kExitUsage, and lines already printed stay printed.
int replayLines(const study::fsrs::Parameters &p, int maxInterval, QTextStream &in, QTextStream &out,
                QTextStream &err)
{
    struct Item {
        qint64 day = 0;
        study::fsrs::MemoryState state;
    };
    QHash<QString, Item> items;
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        // Spaces or tabs: the output is tab-separated, and input is often
        // cut from it or written by the same script.
        static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
        // Lines that are empty or all blanks split into no words and are skipped without counting
        // as errors.
        const QStringList words = line.trimmed().split(blanks, Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool dayOk = false;
        bool gradeOk = false;
        // value() gives a default instead of failing on short lines; the size check below then
        // rejects them.
        const qint64 day = words.value(1).toLongLong(&dayOk);
        // gradeOf gives no grade for numbers it does not know, and the check below rejects those
        // as well.
        const auto grade = study::fsrs::gradeOf(words.value(2).toInt(&gradeOk));
        if (words.size() != 3 || !dayOk || !gradeOk || !grade) {
            err << "qbank review replay: line " << lineNumber << ": \"" << line
                << "\" is not <item> <day> <grade> with a whole day and a grade from 1 to 4\n";
            return kExitUsage;
        }
        const auto known = items.constFind(words.at(0));
        // An equal day is allowed and counts as zero days elapsed. An earlier day is refused.
        // Example: q1 on day 10, then q1 on day 7, is an error; q1 on day 10 twice is not.
        if (known != items.constEnd() && day < known->day) {
            err << "qbank review replay: line " << lineNumber << ": day " << day << " of " << words.at(0)
                << " comes before its day " << known->day << '\n';
            return kExitUsage;
        }
        // An item's first review passes no prior state and zero days elapsed.
        const std::optional<study::fsrs::MemoryState> before =
            known == items.constEnd() ? std::nullopt : std::optional(known->state);
        const int elapsed = known == items.constEnd() ? 0 : static_cast<int>(day - known->day);
        const study::fsrs::MemoryState after = study::fsrs::review(before, elapsed, *grade, p);
        // insert replaces the item's entry, so the next line for this item starts from this day
        // and state.
        items.insert(words.at(0), {day, after});
        // Stability and difficulty are printed to four decimals. The interval comes from
        // nextInterval, capped by maxInterval.
        out << words.at(0) << '\t' << day << '\t' << QString::number(after.stability, 'f', 4) << '\t'
            << QString::number(after.difficulty, 'f', 4) << '\t' << study::fsrs::nextInterval(after.stability, p, maxInterval)
            << '\n';
    }
    return kExitOk;
}

int replay(const Arguments &a, QTextStream &in, QTextStream &out, QTextStream &err)
{
    if (!a.positional.isEmpty())
        return usage(err, QStringLiteral("replay reads its reviews from standard input and takes no file"));
    study::fsrs::Parameters p;
    if (a.options.contains(QStringLiteral("retention"))) {
        bool ok = false;
        const double r = a.options.value(QStringLiteral("retention")).toDouble(&ok);
        // The negated test also rejects NaN, which fails both comparisons. The bounds 0 and 1
        // themselves are refused.
        if (!ok || !(r > 0.0 && r < 1.0))
            return usage(err, QStringLiteral("--retention needs a number between 0 and 1"));
        p.desiredRetention = r;
    }
    // When the option is absent, the library's kMaxInterval caps every interval.
    int maxInterval = study::fsrs::kMaxInterval;
    if (a.options.contains(QStringLiteral("max-interval"))) {
        bool ok = false;
        maxInterval = a.options.value(QStringLiteral("max-interval")).toInt(&ok);
        if (!ok || maxInterval < 1)
            return usage(err, QStringLiteral("--max-interval needs a whole number of days, 1 or more"));
    }
    return replayLines(p, maxInterval, in, out, err);
}

// Positionals: 0 is the database path, 1 the level id, 2 the level type, 3 the answer letters.
int answer(const Arguments &a, store::Database &db, QTextStream &out, QTextStream &err)
{
    bool idOk = false;
    bool typeOk = false;
    const qint64 levelId = a.positional.at(1).toLongLong(&idOk);
    const qint64 levelType = a.positional.at(2).toLongLong(&typeOk);
    if (!idOk || !typeOk) {
        err << "qbank review answer: level_id and level type must be whole numbers\n";
        return kExitUsage;
    }
    const std::optional<QDateTime> at = answerTime(a, err);
    if (!at)
        return kExitUsage;
    // A question without a letter answer key is a failure of the bank, not of the arguments, so it
    // gives kExitFailed.
    const std::optional<study::AnswerKey> key = study::answerKey(db, levelId, levelType);
    if (!key) {
        err << "qbank review answer: the bank has no question " << levelId << " of type " << levelType
            << " answered with letters\n";
        return kExitFailed;
    }
    study::AnswerRecord r;
    r.levelId = levelId;
    r.levelType = levelType;
    r.treeId = key->treeId;
    r.answer = a.positional.at(3);
    // Without --seconds, r.seconds keeps the default of AnswerRecord.
    if (a.options.contains(QStringLiteral("seconds"))) {
        bool ok = false;
        const int seconds = a.options.value(QStringLiteral("seconds")).toInt(&ok);
        if (!ok || seconds < 0) {
            err << "qbank review answer: --seconds needs a whole number of seconds, 0 or more\n";
            return kExitUsage;
        }
        r.seconds = seconds;
    }
    // Every answer recorded here counts as practice.
    r.source = study::AnswerSource::Practice;
    r.at = *at;
    const study::Marked marked = study::markAndRecord(db, r, collections::FileInWrongBook);
    // Prints "right" or "wrong", a tab, then the due day, or "-" when markAndRecord gives no due
    // day.
    out << (marked.right ? "right" : "wrong") << '\t'
        << (marked.due ? marked.due->toString(kDayFormat) : QStringLiteral("-")) << '\n';
    return kExitOk;
}

int due(const Arguments &a, store::Database &db, QTextStream &out, QTextStream &err)
{
    const std::optional<QDateTime> at = answerTime(a, err);
    if (!at)
        return kExitUsage;
    // With --on the given date is used directly, since answerTime placed it at noon. Without it,
    // the current time is turned into a study day using the day-start hour from the database's
    // settings.
    const QDate day = a.options.contains(QStringLiteral("on"))
                          ? at->date()
                          : study::studyDay(*at, study::ScheduleRules::fromSettings(db).dayStartHour);
    for (const study::DueItem &item : study::dueItems(db, day))
        out << item.levelId << '\t' << item.levelType << '\t' << item.due.toString(kDayFormat) << '\n';
    return kExitOk;
}

// NaN or infinite scores print as "-" instead of a number.
QString figure(double value)
{
    return std::isfinite(value) ? QString::number(value, 'f', 4) : QStringLiteral("-");
}

void printScore(QTextStream &out, const char *model, const study::fsrs::PredictionScore &s)
{
    out << model << '\t' << figure(s.logLoss) << '\t' << figure(s.rmseBins) << '\t' << figure(s.auc) << '\n';
}

// Fits the memory model's weights to the database's log now, keeps the
// outcome where the database has a place for it, and prints the weights in
// use and how the defaults and the fit predict the held-out later part.
int fit(store::Database &db, QTextStream &out, QTextStream &err)
{
    const study::FitMaterial m = study::readFitMaterial(db);
    const study::fsrs::FitReport r = study::fsrs::fitWeights(m.history, m.guess);
    bool kept = false;
    // The weights are kept only when the table exists and the database is writable. Otherwise kept
    // stays false and a note goes to err.
    if (db.tableExists(QStringLiteral("ZT_STUDY_WEIGHTS")) && !db.isReadOnly()) {
        study::keepFit(db, r, base::Clock::now());
        kept = true;
    }
    // "fit" is reported only for the Fitted outcome; any other outcome means the defaults are in
    // use.
    out << "in use\t" << (r.outcome == study::fsrs::FitOutcome::Fitted ? "fit" : "defaults") << '\n';
    out << "weights";
    for (const double w : r.inUse)
        out << '\t' << QString::number(w, 'f', 4);
    out << '\n';
    // recallAnswers is the count the fit was checked against. The held-out count comes from the
    // defaults' score.
    out << "answers\t" << r.recallAnswers << "\theld out\t" << r.defaults.answers << '\n';
    out << "model\tlog loss\tRMSE (bins)\tAUC\n";
    printScore(out, "defaults", r.defaults);
    printScore(out, "fit", r.fit);
    // The minimum is quoted from a default-constructed FitOptions.
    if (r.outcome == study::fsrs::FitOutcome::TooFewAnswers)
        err << "qbank review fit: " << r.recallAnswers << " answers of questions answered on an earlier day; "
            << study::fsrs::FitOptions().minimumAnswers << " are needed for a fit\n";
    if (!kept)
        err << "qbank review fit: " << db.path() << " has no place for the weights; nothing kept\n";
    // fit exits with kExitOk even when nothing was kept or there were too few answers; those cases
    // only add notes to err.
    return kExitOk;
}

} // namespace

int runReviewWithInput(const QStringList &args, QTextStream &in, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty())
        return usage(err, QStringLiteral("needs replay, answer, due or fit"));
    const QString what = args.first();
    // answer, due and fit accept --key. replay replaces the whole list, since it opens no
    // database.
    QStringList known{QStringLiteral("key")};
    if (what == QLatin1String("replay"))
        known = {QStringLiteral("retention"), QStringLiteral("max-interval")};
    else if (what == QLatin1String("answer") || what == QLatin1String("due"))
        known << QStringLiteral("on");
    else if (what != QLatin1String("fit"))
        return usage(err, QStringLiteral("unknown review command \"%1\"").arg(what));
    // --seconds is added after the first choice, so only answer accepts it on top of --key and
    // --on.
    if (what == QLatin1String("answer"))
        known << QStringLiteral("seconds");
    // The subcommand word itself is dropped before parsing.
    const auto a = parseArguments(args.mid(1), known, err);
    if (!a)
        return usage(err, QStringLiteral("bad arguments"));
    if (what == QLatin1String("replay"))
        return replay(*a, in, out, err);
    // answer needs four positionals; due and fit need only the database path.
    const qsizetype wanted = what == QLatin1String("answer") ? 4 : 1;
    if (a->positional.size() != wanted)
        return usage(err, what == QLatin1String("answer")
                              ? QStringLiteral("answer needs a database file, a level_id, a level type and letters")
                              : QStringLiteral("%1 needs one database file").arg(what));
    const QString path = a->positional.at(0);
    try {
        store::Database db;
        db.open(path, a->key());
        // The schema is upgraded before any subcommand touches the database.
        store::upgradeSchema(db);
        if (what == QLatin1String("fit"))
            return fit(db, out, err);
        return what == QLatin1String("answer") ? answer(*a, db, out, err) : due(*a, db, out, err);
    } catch (const store::DbError &e) {
        err << "qbank review " << what << ": " << path << ": " << e.message() << '\n';
        return kExitFailed;
    }
}

int runReview(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // The stream reads the process's standard input.
    QTextStream in(stdin);
    return runReviewWithInput(args, in, out, err);
}

} // namespace qbank
