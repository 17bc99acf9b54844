#pragma once

// Helpers every kind of test shares: a program folder of its own, files,
// throw-away databases and quick reads of one value.

#include "store/Database.h"
#include "store/DmSqlite.h"
#include "store/Migrations.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <functional>
#include <memory>

class QTextStream;

namespace testsupport {

// Text of the UTF-8 source, for building expected strings from pieces.
inline QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A temporary program folder (data/, log/, images/) that becomes the program
// folder for the lifetime of this object.
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    QString path() const; // with trailing "/"
    QString databasePath() const;
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

// A program folder whose database `fill` wrote (keyed `key`), opened by the
// data module as the program opens it.
struct OpenProgramFolder {
    OpenProgramFolder(const QString &key, const std::function<void(store::Database &)> &fill);
    TempProgramFolder folder;
    std::unique_ptr<store::TDm_Sqlite> dm;
};

// Collects what the program logs while it lives: every warning, and the
// information messages of `infoCategories` (say "zhitu.pages"), which are
// switched on for the while. One at a time.
class LogLines {
public:
    explicit LogLines(const QStringList &infoCategories = {});
    ~LogLines();
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;
    // The messages, one a line, oldest first.
    QString text() const { return m_lines.join(QLatin1Char('\n')); }
    bool contains(const QString &part) const { return text().contains(part); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

// Writes `bytes` to `path` (making its folder), failing the running test when it cannot.
void writeFile(const QString &path, const QByteArray &bytes);
// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);

// The first column of the first row of `sql` (a count, say); -1 when it returns no row.
qint64 scalar(store::Database &db, const QString &sql);
// The first column of the first row as text; "<none>" when there is no row.
QString scalarText(store::Database &db, const QString &sql);
// Every row of `sql`, its columns as text joined by "|".
QStringList rowsText(store::Database &db, const QString &sql);

// Opens (creating) the database at `path` with `key` and gives it every table.
void createDatabase(store::Database &db, const QString &path, const QString &key);

// The tables and indexes a step of the schema makes, by name.
QStringList schemaObjectsMadeBy(const store::SchemaStep &step);

// The version of the step that makes table or index `name`; 0 when none does.
int schemaStepMaking(const QString &name);

// The file as an earlier version of the program left it: what the steps
// after `version` made is dropped (the tables named in `keep` stay, with
// their rows) and user_version set back, so the next open takes those steps.
void rewindSchema(store::Database &db, int version, const QStringList &keep = {});

// A raw key: nothing to derive, so a throw-away database opens at once.
QString scratchKey();
// createDatabase with the scratch key and no waiting for the disk.
void createScratchDatabase(store::Database &db, const QString &path);

// A throw-away database with every table and no rows, in a folder of its own.
struct ScratchDatabase {
    ScratchDatabase();
    QTemporaryDir dir;
    store::Database db;
};

// What a command run in-process returned and printed.
struct CommandRun {
    int code = -1;
    QByteArray out; // standard output as written
    QString err;
    QString outText() const { return QString::fromUtf8(out); }
};

// Runs a command's entry point (arguments, standard output, standard error) in-process.
CommandRun runCommand(const std::function<int(const QStringList &, QTextStream &, QTextStream &)> &entry,
                      const QStringList &args);

QString sourceDir();
QString appDir();

// Keeps every core busy while it lives, so a test of timing-sensitive input
// also runs on a machine that has no time to spare.
class CpuLoad {
public:
    CpuLoad();
    ~CpuLoad();
    CpuLoad(const CpuLoad &) = delete;
    CpuLoad &operator=(const CpuLoad &) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace testsupport
