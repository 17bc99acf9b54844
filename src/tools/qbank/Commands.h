#pragma once

// The commands of the qbank tool. Each command is a function over its own
// arguments (the words after the command name) that writes its report to
// `out`, its problems to `err`, and returns the exit code: 0 done, 1 failed,
// 2 wrong usage. A new command is one more function and one more entry in
// the table of Commands.cpp.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>
#include <span>

namespace qbank {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

using CommandFunction = int (*)(const QStringList &args, QTextStream &out, QTextStream &err);

struct Command {
    const char *name;
    const char *synopsis; // the arguments, for the usage text
    const char *summary;
    CommandFunction run;
};

std::span<const Command> commands();

// `args` without the program name: the command, then its arguments.
int run(const QStringList &args, QTextStream &out, QTextStream &err);

int runBuild(const QStringList &args, QTextStream &out, QTextStream &err);
int runSynth(const QStringList &args, QTextStream &out, QTextStream &err);
int runStats(const QStringList &args, QTextStream &out, QTextStream &err);
int runRender(const QStringList &args, QTextStream &out, QTextStream &err);
int runChapters(const QStringList &args, QTextStream &out, QTextStream &err);
int runFeedback(const QStringList &args, QTextStream &out, QTextStream &err);
int runBackup(const QStringList &args, QTextStream &out, QTextStream &err);
int runRestore(const QStringList &args, QTextStream &out, QTextStream &err);
int runReview(const QStringList &args, QTextStream &out, QTextStream &err);
int runPlan(const QStringList &args, QTextStream &out, QTextStream &err);
int runPractice(const QStringList &args, QTextStream &out, QTextStream &err);
int runImport(const QStringList &args, QTextStream &out, QTextStream &err);
int runExport(const QStringList &args, QTextStream &out, QTextStream &err);
// runReview with the reviews of "replay" read from `in` instead of standard input.
int runReviewWithInput(const QStringList &args, QTextStream &in, QTextStream &out, QTextStream &err);

// Writes "qbank <command>: <problem>" and the command's usage line; returns kExitUsage.
int usageError(QTextStream &err, const char *command, const QString &problem);

// Options ("--name value" or "--name=value") and positional words.
struct Arguments {
    QStringList positional;
    QHash<QString, QString> options;

    // The database key: --key, else the program's default key.
    QString key() const;
};

// Parses `args`; only the options named in `known` (without "--") are
// accepted. On a mistake, writes it to `err` and returns nothing.
std::optional<Arguments> parseArguments(const QStringList &args, const QStringList &known, QTextStream &err);

} // namespace qbank
