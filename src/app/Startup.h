#pragma once

#include <QString>
#include <QStringList>

namespace app {

// The whole life of the program: single instance, title, the long-lived
// windows in their fixed order, the splash, then the main window.
int runProgram(int argc, char *argv[]);

// The windows and modules start-up created, in order (for diagnostics and tests).
const QStringList &creationOrder();

// Writes to the log, once per start, where the program keeps the user's data.
void logFolderMode();

// Shows a kind-2 (error) box with `text` and writes it to the log.
void reportStartupError(const QString &text);

// Before the database opens: when `database` is missing and the copy a
// restore keeps lies beside it, puts the copy back and writes that to the log.
void putBackKeptDatabase(const QString &database);

} // namespace app
