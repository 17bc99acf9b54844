#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace store {
class TDm_Sqlite;
}

namespace app {

class TFrm_Main;

// The whole life of the program: the application object, the data folder's
// lock (or the running program brought to the front), then a ProgramRun in
// the application's event loop.
int runProgram(int argc, char *argv[]);

// One run of the program once the application object exists: the splash
// shown first, then, while it shows, the long-lived windows and the data
// module in their fixed order, the database opened (or why it did not open
// kept, to be told once the main window is up), the main window filled
// (trees, bank size) and its browser's renderer started, so that after the
// splash only the main window's painting is left. The splash hands over to
// the main window; closing it ends the application's event loop.
class ProgramRun {
public:
    // `splashMs`: how long the splash stays, counted from its making;
    // negative: its own time (the benchmarks pass 0).
    explicit ProgramRun(int splashMs = -1);
    ~ProgramRun();
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    TFrm_Main &mainWindow() { return *m_main; }
    store::TDm_Sqlite &dataModule() { return *m_dm; }
    // Why the database did not open; empty when it did.
    const QString &openError() const { return m_openError; }

private:
    std::unique_ptr<TFrm_Main> m_main;
    std::unique_ptr<store::TDm_Sqlite> m_dm;
    QString m_openError;
};

// The windows and modules start-up created, in order (for diagnostics and tests).
const QStringList &creationOrder();

// Brings the program's windows to the front, the one that takes input on
// top (a second start in the same session asks for it).
void bringProgramToFront();

// Writes to the log, once per start, where the program keeps the user's data.
void logFolderMode();

// Shows a kind-2 (error) box with `text` and writes it to the log.
void reportStartupError(const QString &text);

// Before the database opens: when `database` is missing and the copy a
// restore keeps lies beside it, puts the copy back and writes that to the log.
void putBackKeptDatabase(const QString &database);

} // namespace app
