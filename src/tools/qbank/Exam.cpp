/*
 * Runs `qbank exam` and its four subcommands (assemble, page, handin, history) against one
 * database. runExam takes the subcommand word, removes the `--handed-in` switch itself, and lets
 * the shared parser accept only `--key` plus the one option that subcommand allows. It then checks
 * the count of positional words and checks `--minutes` before it opens the database. The database
 * is opened with the key and its schema upgraded before the matching helper runs, and any
 * store::DbError becomes exit code 1.
 */
#include "tools/qbank/Exam.h"

#include "collections/CollectionStore.h"
#include "exam/ExamHistory.h"
#include "exam/ExamPages.h"
#include "exam/ExamRules.h"
#include "exam/Paper.h"
#include "exam/RandomSource.h"
#include "exam/Scoring.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/Migrations.h"
#include "study/Answering.h"
#include "tools/qbank/Commands.h"

namespace qbank {

namespace {

// Printed in full after every usage problem; the `<n>` of `page` counts from 1.
constexpr const char *kUsage = "usage: qbank exam assemble [--seed N] <db> [--key K]\n"
                               "       qbank exam page [--handed-in] <db> <n> [--key K]\n"
                               "       qbank exam handin [--minutes N] <db> [--key K]\n"
                               "       qbank exam history <db> [--key K]\n";

// Unlike the shared usageError, this prints the whole four-line exam usage block.
int usage(QTextStream &err, const QString &problem)
{
    err << "qbank exam: " << problem << '\n' << kUsage;
    return kExitUsage;
}

// With `--seed`, the same seed is meant to give the same paper; without it the clock seeds the
// draw. After drawing, it prints how many rows of ICOM_Person_Machine have each LEVEL_TYPE used by
// kPaperParts. For example, a part with kind 3 and subKind 0 prints a single line "kind
// 3\t<count>".
int assemble(const Arguments &a, store::Database &db, QTextStream &out, QTextStream &err)
{
    std::optional<exam::RandomSource> random;
    if (a.options.contains(QStringLiteral("seed"))) {
        bool ok = false;
        // Any text that is not a whole number fails here with exit code 2, before a paper is
        // drawn.
        const quint64 seed = a.options.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok) {
            err << "qbank exam assemble: seed \"" << a.options.value(QStringLiteral("seed"))
                << "\" is not a whole number\n";
            return kExitUsage;
        }
        random.emplace(seed);
    } else {
        random.emplace(exam::RandomSource::fromClock());
    }
    exam::assemblePaper(db, *random);

    // One statement is prepared once and rebound for each kind. The reset after each row lets the
    // next bind and step start afresh; a step that yields no row prints 0.
    store::Statement count = db.prepare(QStringLiteral("select count(*) from ICOM_Person_Machine where LEVEL_TYPE = ?1"));
    for (const exam::PaperPart &part : exam::kPaperParts) {
        for (const int kind : {part.kind, part.subKind}) {
            if (kind == 0)
                continue;
            count.bind(1, kind);
            out << "kind " << kind << '\t' << (count.next() ? count.integer(0) : 0) << '\n';
            count.reset();
        }
    }
    out << "questions\t" << exam::ProblemTotal(db) << '\n';
    return kExitOk;
}

int page(const Arguments &a, bool handedIn, store::Database &db, QTextStream &out, QTextStream &err)
{
    bool ok = false;
    // Index 1 exists because runExam requires exactly two positional words for `page`.
    const int n = a.positional.at(1).toInt(&ok);
    // "0", "-2" and "abc" are all usage errors (exit 2). A number past the end of the paper
    // instead fails with exit 1 below.
    if (!ok || n < 1) {
        err << "qbank exam page: \"" << a.positional.at(1) << "\" is not a question number (1, 2, 3 …)\n";
        return kExitUsage;
    }
    const exam::ExamPage p = exam::examQuestionPage(db, n, handedIn);
    if (!p.found) {
        err << "qbank exam page: the current paper has " << exam::ProblemTotal(db) << " questions; there is no question "
            << n << '\n';
        return kExitFailed;
    }
    out << p.body;
    return kExitOk;
}

// A whole number of minutes from 0 to the exam's length; nullopt (with the reason on `err`) otherwise.
std::optional<int> minutesUsed(const Arguments &a, QTextStream &err)
{
    // Leaving out `--minutes` counts as 0 minutes used.
    if (!a.options.contains(QStringLiteral("minutes")))
        return 0;
    const QString text = a.options.value(QStringLiteral("minutes"));
    bool ok = false;
    const int minutes = text.toInt(&ok);
    // Both ends are accepted, so 0 and exam::kExamMinutes pass; kExamMinutes + 1 does not.
    if (!ok || minutes < 0 || minutes > exam::kExamMinutes) {
        err << "qbank exam handin: minutes \"" << text << "\" is not a whole number from 0 to " << exam::kExamMinutes
            << '\n';
        return std::nullopt;
    }
    return minutes;
}

int handin(int minutes, store::Database &db, QTextStream &out)
{
    // Scoring takes two callbacks. One files a question into a collection through CollectQuestion;
    // the other records the handed-in answers, with FileInWrongBook passed on for filing. After
    // that, the score grid is read back from the database and printed tab-separated under its
    // headings.
    exam::scorePaper(
        db,
        [](store::Database &d, int kind, qint64 levelId, qint64 levelType, qint64 treeId) {
            collections::CollectQuestion(d, kind, levelId, levelType, treeId);
        },
        minutes,
        [](store::Database &d, const QList<exam::HandedInAnswer> &answers) {
            study::recordHandedIn(d, study::handInRecords(answers), collections::FileInWrongBook);
        });
    out << exam::scoreHeadings().join(QLatin1Char('\t')) << '\n';
    for (const QStringList &row : exam::scoreGridRows(db))
        out << row.join(QLatin1Char('\t')) << '\n';
    return kExitOk;
}

int history(store::Database &db, QTextStream &out)
{
    // Each history row is printed as one tab-separated line.
    for (const QStringList &line : exam::historyTable(db))
        out << line.join(QLatin1Char('\t')) << '\n';
    return kExitOk;
}

} // namespace

int runExam(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty())
        return usage(err, QStringLiteral("needs assemble, page, handin or history"));
    const QString what = args.first();
    QStringList rest = args.mid(1);
    // "--handed-in" is a switch; the shared parser only knows options with values.
    const bool handedIn = rest.removeAll(QStringLiteral("--handed-in")) > 0;
    if (handedIn && what != QLatin1String("page"))
        return usage(err, QStringLiteral("--handed-in belongs to exam page"));

    QStringList known{QStringLiteral("key")};
    if (what == QLatin1String("assemble"))
        known << QStringLiteral("seed");
    if (what == QLatin1String("handin"))
        known << QStringLiteral("minutes");
    // Because only key and the current subcommand's option are known, a misspelt subcommand that
    // also has options fails here with "bad arguments" before the unknown-command check below.
    const auto a = parseArguments(rest, known, err);
    if (!a)
        return usage(err, QStringLiteral("bad arguments"));
    // `page` needs the database file and the question number; every other subcommand needs only
    // the file.
    const qsizetype wanted = what == QLatin1String("page") ? 2 : 1;
    if (what != QLatin1String("assemble") && what != QLatin1String("page") && what != QLatin1String("handin") &&
        what != QLatin1String("history"))
        return usage(err, QStringLiteral("unknown exam command \"%1\"").arg(what));
    if (a->positional.size() != wanted)
        return usage(err, what == QLatin1String("page") ? QStringLiteral("page needs a database file and a number")
                                                        : QStringLiteral("%1 needs one database file").arg(what));

    // Minutes are checked before the database is opened, so a bad `--minutes` never touches the
    // file.
    int minutes = 0;
    if (what == QLatin1String("handin")) {
        const std::optional<int> given = minutesUsed(*a, err);
        if (!given)
            return kExitUsage;
        minutes = *given;
    }

    const QString path = a->positional.at(0);
    try {
        store::Database db;
        db.open(path, a->key());
        // Every subcommand runs on an upgraded schema.
        store::upgradeSchema(db);
        if (what == QLatin1String("assemble"))
            return assemble(*a, db, out, err);
        if (what == QLatin1String("page"))
            return page(*a, handedIn, db, out, err);
        if (what == QLatin1String("history"))
            return history(db, out);
        // Only `handin` can reach this line, since the four names were checked above.
        return handin(minutes, db, out);
    } catch (const store::DbError &e) {
        // Reports the subcommand and the path with the store's message, and exits 1.
        err << "qbank exam " << what << ": " << path << ": " << e.message() << '\n';
        return kExitFailed;
    }
}

} // namespace qbank
