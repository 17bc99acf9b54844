/*
 * Dispatches the `qbank` command line. kCommands pairs each subcommand name with its synopsis,
 * summary and handler. run picks the entry that matches the first argument, and usage and
 * usageError print from the same table. Handlers share parseArguments, which splits the rest into
 * positional arguments and `--name value` options checked against a list of known names. The file
 * also holds the build, synth and stats handlers. Each returns kExitUsage for bad arguments,
 * kExitFailed when source, tool or database errors stop the run, and kExitOk otherwise.
 */
#include "tools/qbank/Commands.h"

#include "base/Settings.h"
#include "store/Database.h"
#include "store/Migrations.h"
#include "tools/qbank/BankSource.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/Exam.h"
#include "tools/qbank/Stats.h"
#include "tools/qbank/Synth.h"
#include "tools/qbank/SynthStudy.h"

#include <array>
#include <utility>

namespace qbank {

namespace {

// Order here is the order of the usage text and of the search in run. The synopsis and summary
// strings are printed as they stand by usage, usageError and the per-command help.
const std::array<Command, 14> kCommands{{
    {"build", "<sources-dir> <out.db3> [--key K]",
     "build the encrypted question bank from the JSON sources (replaces <out.db3> only on success)", &runBuild},
    {"synth",
     "--questions N [--seed S] [--wide-node C] [--big-chapter Q] [--log-rows R [--log-days D] [--log-end "
     "YYYY-MM-DD]] [--scheduled S] [--hand-ins H] [--key K] <out.db3>",
     "write a large synthetic question bank, the same for the same seed (--wide-node: a node of C small "
     "chapters; --big-chapter: a single-answer chapter of Q questions; --log-rows: R answers in the review log over "
     "D days (730) ending on the given day (today); --scheduled: S questions on the review schedule; --hand-ins: H "
     "exam hand-ins over the same days)",
     &runSynth},
    {"stats",
     "<db> | chapters <db> | days <db> [--from YYYY-MM-DD] [--to YYYY-MM-DD] | exams <db>  [--key K]",
     "rows per table, chapters per node kind and the question-bank size; or, tab-separated with one header line, "
     "the figures of the statistics window: per chapter in syllabus order tree_id, title, questions, answered, "
     "right (last answer right); per study day date, answers, right; the exam history as exam history prints it",
     &runStats},
    {"render", "[--page] [--collection <kind>] <db> <tree_id> [--key K]",
     "print a chapter's page body as the practice window shows it (--page: with the page head); with --collection, "
     "the page of that node of the collection tree of <kind> (1 favourites, 2 notes, 3 wrong answers, 4 search "
     "results) as the main window's collection area shows it",
     &runRender},
    {"chapters", "<db> <tree_id> [--key K]",
     "print the chapter list a click on that question-bank node builds: label, title and count, tab-separated",
     &runChapters},
    {"exam",
     "assemble [--seed N] <db> | page [--handed-in] <db> <n> | handin [--minutes N] <db> | history <db>  [--key K]",
     "draw a new exam paper (rows per kind), print question n's exam page body, score the paper (score table, "
     "tab-separated; --minutes: the time used, kept in the exam history), or print the exam history: one line per "
     "hand-in, tab-separated: date-time, minutes used, total score, each part's score in problem_type_config order",
     &runExam},
    {"feedback", "page <db> <level_id> <kind> [--key K]",
     "print the question page body the error-feedback dialog shows for a question shown under <kind>",
     &runFeedback},
    {"backup", "<db> <file> [--key K]",
     "copy the database to <file> as the backup window does: written beside it, checked, then renamed into place",
     &runBackup},
    {"restore", "<db> <file> [--key K]",
     "put the backup <file> in place of the database as the restore window does (run it while the program is "
     "closed); the previous file is kept until the restored one opens",
     &runRestore},
    {"review",
     "replay [--retention R] [--max-interval N] | answer <db> <level_id> <level_type> <letters> [--on YYYY-MM-DD] "
     "[--seconds S] | due <db> [--on YYYY-MM-DD]  [--key K]",
     "replay reviews read from standard input as lines \"<item> <day> <grade>\" through the scheduler (prints item, "
     "day, stability, difficulty and the next interval, tab-separated); answer a question as a practice page does "
     "(prints right or wrong and the next due day, or -; --seconds: the time it took); list the items due on or "
     "before a day (level_id, level type, due day, most overdue first)",
     &runReview},
    {"plan",
     "today <db> [--on YYYY-MM-DD] [--minutes M] | forecast <db> [--on YYYY-MM-DD] | simulate [--learners N] "
     "[--days D] [--minutes M] [--questions Q] [--seed S] [--policy plan|review|chapters]  [--key K]",
     "print the day's study plan in study order, one question a line: level_id, level type, new or review "
     "(--minutes: the minutes to fill, else the setting 每日学习时间); or the exam-day score forecast: expected "
     "score, low and high ends of its 80 % band and the paper's total, tab-separated (kept as that day's forecast); "
     "or study made-up candidates on a synthetic bank under each policy and print the mean exam-day score, its spread "
     "and the forecast's mean error 7 days out and on the exam day",
     &runPlan},
    {"practice",
     "pick <db> --pool never|wrong|book|favourites|lastwrong|weak|all [--scope TREE_ID,...] [--kinds 1,2,3,8] "
     "[--count N] [--seed S] [--order random|syllabus]  [--key K]",
     "pick a practice set across the bank and print it in the order chosen, one item a line: level_id, level type, "
     "tab-separated; a group (shared stem, case, shared option list) is one item named by its group row. --pool: "
     "never answered, answered wrong at least once, in the wrong-answer book, favourites, last answer wrong, the "
     "weakest chapters, or all; --scope: subjects or chapters (default the whole bank); --kinds: node kinds (default "
     "all four); --count: items (20); --order: a shuffle by --seed (1), or the first in syllabus order",
     &runPractice},
    {"import", "[--valid-rows] <file> <db> | --template <out.xlsx>  [--key K]",
     "import questions from an .xlsx or CSV sheet in the template's columns, a QTI 2.1 package or item, or a Moodle "
     "XML file: every row is checked first and the report printed; with refused rows nothing is written unless "
     "--valid-rows is given; questions the chapter already has are skipped. --template writes the empty template",
     &runImport},
    {"export", "--format xlsx|qti|apkg [--collection 1|2|3] [--chapter <tree_id>] [--deck NAME] <db> <out>  [--key K]",
     "write the bank's choice questions (or a node and everything below it, or favourites, notes or wrong answers) "
     "as the template's .xlsx sheet, a QTI 2.1 content package or an Anki deck",
     &runExport},
}};

// Each command takes two lines: its name and synopsis, then the indented summary.
void usage(QTextStream &err)
{
    err << "usage: qbank <command> [arguments]\n";
    for (const Command &c : kCommands)
        err << "  qbank " << c.name << ' ' << c.synopsis << "\n      " << c.summary << '\n';
    err << "The key defaults to the program's built-in database key.\n";
}

} // namespace

// Prints the problem and synopsis only for a matching name; with no match nothing is printed, but
// the usage exit code is still returned.
int usageError(QTextStream &err, const char *command, const QString &problem)
{
    for (const Command &c : kCommands)
        if (qstrcmp(c.name, command) == 0)
            err << "qbank " << command << ": " << problem << "\nusage: qbank " << c.name << ' ' << c.synopsis << '\n';
    return kExitUsage;
}

std::span<const Command> commands()
{
    return kCommands;
}

// The built-in key applies only when no --key was given; `--key=` gives an empty key, not the
// default.
QString Arguments::key() const
{
    return options.value(QStringLiteral("key"), QString::fromUtf8(base::Settings::kDefaultDatabaseKey));
}

// Anything not starting with "--", and "--" itself, is positional, and "--" does not stop option
// parsing. An option takes its value after "=" or else from the next argument, whatever that looks
// like. For example, `--key --seed 3` sets key to "--seed" and leaves "3" positional. A missing
// value is reported before an unknown name, and a repeated option is refused.
std::optional<Arguments> parseArguments(const QStringList &args, const QStringList &known, QTextStream &err)
{
    Arguments out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (!a.startsWith(QStringLiteral("--")) || a == QStringLiteral("--")) {
            out.positional << a;
            continue;
        }
        QString name = a.mid(2);
        QString value;
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
        } else if (i + 1 < args.size()) {
            value = args.at(++i);
        } else {
            err << "option --" << name << " needs a value\n";
            return std::nullopt;
        }
        if (!known.contains(name)) {
            err << "unknown option --" << name << '\n';
            return std::nullopt;
        }
        if (out.options.contains(name)) {
            err << "option --" << name << " given twice\n";
            return std::nullopt;
        }
        out.options.insert(name, value);
    }
    return out;
}

int run(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Bare `qbank` is a usage error and prints to err, while an explicit help request prints to
    // out and succeeds.
    if (args.isEmpty() || args.first() == QStringLiteral("--help") || args.first() == QStringLiteral("help")) {
        usage(args.isEmpty() ? err : out);
        return args.isEmpty() ? kExitUsage : kExitOk;
    }
    for (const Command &c : kCommands) {
        if (args.first() != QLatin1String(c.name))
            continue;
        // Asked for help, a command prints its usage rather than taking
        // --help for an option that wants a value.
        if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
            out << "usage: qbank " << c.name << ' ' << c.synopsis << "\n  " << c.summary << '\n';
            return kExitOk;
        }
        // The command name is dropped; handlers see only their own arguments.
        return c.run(args.mid(1), out, err);
    }
    err << "qbank: unknown command \"" << args.first() << "\"\n";
    usage(err);
    return kExitUsage;
}

int runBuild(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto a = parseArguments(args, {QStringLiteral("key")}, err);
    if (!a)
        return usageError(err, "build", QStringLiteral("bad arguments"));
    if (a->positional.size() != 2)
        return usageError(err, "build", QStringLiteral("needs a sources folder and an output file"));
    const QString sources = a->positional.at(0);
    const QString output = a->positional.at(1);

    // Every source error is collected and printed before giving up, and the output is not touched,
    // so an earlier bank at that path survives.
    const LoadResult loaded = loadSources(sources);
    if (!loaded.ok()) {
        for (const SourceError &e : loaded.errors)
            err << e.toString() << '\n';
        err << "qbank build: " << loaded.errors.size() << (loaded.errors.size() == 1 ? " error" : " errors")
            << " in the sources; " << output << " was not written\n";
        return kExitFailed;
    }
    try {
        writeBank(loaded.bank, output, a->key());
    } catch (const ToolError &e) {
        err << "qbank build: " << e.message() << '\n';
        return kExitFailed;
    } catch (const store::DbError &e) {
        // Database errors carry no file name of their own here, so the output path is added.
        err << "qbank build: " << output << ": " << e.message() << '\n';
        return kExitFailed;
    }
    const Bank &b = loaded.bank;
    out << "built " << output << " from " << loaded.fileCount << " files: " << b.tree.size() << " tree nodes, "
        << b.levels.size() << " question rows, " << b.options.size() << " options, " << b.outline.size()
        << " syllabus nodes\n";
    return kExitOk;
}

// Builds a synthetic bank from --questions and --seed, writes it with writeBank, then optionally
// fills study data into the same file. A seed left unset keeps SynthOptions' default, and the
// study options share that seed, so one seed reproduces both bank and study.
int runSynth(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto a = parseArguments(args,
                                  {QStringLiteral("key"), QStringLiteral("questions"), QStringLiteral("seed"),
                                   QStringLiteral("wide-node"), QStringLiteral("big-chapter"), QStringLiteral("log-rows"),
                                   QStringLiteral("log-days"), QStringLiteral("log-end"), QStringLiteral("scheduled"),
                                   QStringLiteral("hand-ins")},
                                  err);
    if (!a)
        return usageError(err, "synth", QStringLiteral("bad arguments"));
    if (a->positional.size() != 1)
        return usageError(err, "synth", QStringLiteral("needs one output file"));
    if (!a->options.contains(QStringLiteral("questions")))
        return usageError(err, "synth", QStringLiteral("needs --questions N"));
    SynthOptions options;
    bool ok = false;
    options.questions = a->options.value(QStringLiteral("questions")).toLongLong(&ok);
    if (!ok || options.questions < 0)
        return usageError(err, "synth", QStringLiteral("--questions needs a number of 0 or more"));
    if (a->options.contains(QStringLiteral("seed"))) {
        options.seed = a->options.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok)
            return usageError(err, "synth", QStringLiteral("--seed needs a non-negative number"));
    }
    // Options with the same rule are checked in one loop, with each pair pointing at the field it
    // fills.
    for (const auto &[name, slot] : {std::pair<QString, int *>{QStringLiteral("wide-node"), &options.wideChapters},
                                     std::pair<QString, int *>{QStringLiteral("big-chapter"), &options.bigChapter}}) {
        if (!a->options.contains(name))
            continue;
        *slot = a->options.value(name).toInt(&ok);
        if (!ok || *slot < 0)
            return usageError(err, "synth", QStringLiteral("--%1 needs a number of 0 or more").arg(name));
    }
    StudySynthOptions study;
    study.seed = options.seed;
    if (a->options.contains(QStringLiteral("log-rows"))) {
        study.logRows = a->options.value(QStringLiteral("log-rows")).toLongLong(&ok);
        if (!ok || study.logRows < 0)
            return usageError(err, "synth", QStringLiteral("--log-rows needs a number of 0 or more"));
    }
    for (const auto &[name, slot] : {std::pair<QString, int *>{QStringLiteral("log-days"), &study.logDays},
                                     std::pair<QString, int *>{QStringLiteral("scheduled"), &study.scheduled},
                                     std::pair<QString, int *>{QStringLiteral("hand-ins"), &study.handIns}}) {
        if (!a->options.contains(name))
            continue;
        *slot = a->options.value(name).toInt(&ok);
        // --log-days must be 1 or more; --scheduled and --hand-ins accept 0.
        if (!ok || *slot < 0 || (name == QLatin1String("log-days") && *slot < 1))
            return usageError(err, "synth", QStringLiteral("--%1 needs a whole number%2").arg(name, name == QLatin1String("log-days") ? QStringLiteral(" of 1 or more") : QStringLiteral(" of 0 or more")));
    }
    if (a->options.contains(QStringLiteral("log-end"))) {
        // Parsed strictly in the yyyy-MM-dd form; a date in another form, or one that does not
        // exist, is invalid.
        study.lastDay = QDate::fromString(a->options.value(QStringLiteral("log-end")), QStringLiteral("yyyy-MM-dd"));
        if (!study.lastDay.isValid())
            return usageError(err, "synth", QStringLiteral("--log-end needs a date written YYYY-MM-DD"));
    }
    const QString output = a->positional.at(0);
    const Bank bank = synthesize(options);
    StudySynthResult studied;
    try {
        writeBank(bank, output, a->key());
        // The file is reopened only when one of the three study counts is positive, so --log-days
        // or --log-end alone change nothing.
        if (study.logRows > 0 || study.scheduled > 0 || study.handIns > 0) {
            store::Database db;
            db.open(output, a->key());
            studied = synthesizeStudy(db, study);
        }
    } catch (const ToolError &e) {
        err << "qbank synth: " << e.message() << '\n';
        return kExitFailed;
    } catch (const store::DbError &e) {
        err << "qbank synth: " << output << ": " << e.message() << '\n';
        return kExitFailed;
    }
    out << "synthesized " << output << " (seed " << options.seed << "): " << bank.tree.size() << " tree nodes, "
        << bank.levels.size() << " question rows, " << bank.options.size() << " options\n"
        << "benchmark single-answer chapter: " << kSynthSingleChapter << " (" << kSynthBenchmarkSize
        << " questions, 5 options each)\n"
        << "benchmark exercise chapter: " << kSynthExerciseChapter << " (" << kSynthBenchmarkSize
        << " rows of row kinds 1, 2, 3, 6, 7, 8)\n";
    // The study line appears only when study data was actually written.
    if (studied.logRows > 0 || studied.scheduled > 0 || studied.handIns > 0)
        out << "study: " << studied.logRows << " logged answers, " << studied.scheduled << " scheduled questions, "
            << studied.handIns << " exam hand-ins\n";
    return kExitOk;
}

// With one positional it prints the overall table counts; with `chapters`, `days` or `exams`
// followed by a database it prints that figure.
int runStats(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto a = parseArguments(args, {QStringLiteral("key"), QStringLiteral("from"), QStringLiteral("to")}, err);
    if (!a)
        return usageError(err, "stats", QStringLiteral("bad arguments"));
    const QStringList figures{QStringLiteral("chapters"), QStringLiteral("days"), QStringLiteral("exams")};
    // Figure mode needs exactly two positionals and a known first word. `stats foo a.db` is
    // therefore a usage error, not a database named foo.
    const bool figure = a->positional.size() == 2 && figures.contains(a->positional.at(0));
    if (!figure && a->positional.size() != 1)
        return usageError(err, "stats", QStringLiteral("needs one database file, or chapters, days or exams and one"));
    const QString what = figure ? a->positional.at(0) : QString();
    // --from and --to are refused unless the figure is `days`, even when they would be ignored.
    if ((a->options.contains(QStringLiteral("from")) || a->options.contains(QStringLiteral("to"))) &&
        what != QLatin1String("days"))
        return usageError(err, "stats", QStringLiteral("--from and --to belong to stats days"));
    StatsDays days;
    for (const auto &[name, slot] : {std::pair<QString, QDate *>{QStringLiteral("from"), &days.from},
                                     std::pair<QString, QDate *>{QStringLiteral("to"), &days.to}}) {
        if (!a->options.contains(name))
            continue;
        *slot = QDate::fromString(a->options.value(name), QStringLiteral("yyyy-MM-dd"));
        if (!slot->isValid())
            return usageError(err, "stats",
                              QStringLiteral("--%1 \"%2\" is not a date written YYYY-MM-DD").arg(name, a->options.value(name)));
    }
    // The database is the last positional in both forms.
    const QString path = a->positional.constLast();
    try {
        store::Database db;
        db.open(path, a->key());
        // The schema is brought up to date on the opened file before any figure is read, so stats
        // may write to the database.
        store::upgradeSchema(db);
        if (what == QLatin1String("chapters"))
            writeChapterFigures(db, out);
        else if (what == QLatin1String("days"))
            writeDayFigures(db, days, out);
        else if (what == QLatin1String("exams"))
            writeExamFigures(db, out);
        else
            writeStats(db, out);
    } catch (const store::DbError &e) {
        err << "qbank stats: " << path << ": " << e.message() << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace qbank
