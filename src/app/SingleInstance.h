#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace app {

// One running program per data folder. Two programs on one database would
// each take the other's exam for their own and overwrite its answers, so the
// lock is the data folder's, whoever starts the program from wherever: a
// lock file beside the database, taken before the database is opened and
// held for the life of the process.
//
// The lock is a POSIX record lock (fcntl), not flock(): a record lock belongs
// to the process, so no helper process inherits it, and the kernel drops it
// while the holder's files are closed on its way out. An flock() belongs to
// the open file, whose last reference the kernel lets go of only after the
// killed process is gone, so a start right after a kill found it still held.
// The price: closing any descriptor of the lock file in the holding process
// drops its lock, so this process never opens a lock file it holds twice.
//
// Each start of a program also serves a local socket in the session's
// runtime folder, named after the user and the data folder: a second start
// in the same session asks the running program to come to the front there.

// Who holds a data folder, as its lock file tells; fields the file lacks are empty.
struct LockHolder {
    qint64 pid = 0;
    QString user;
    QString host;
    QDateTime since;
    // The address of the holder's socket (sessionAddress): equal to ours when
    // it runs in this session on this data folder.
    QString session;

    bool isEmpty() const { return pid == 0 && user.isEmpty() && host.isEmpty(); }
};

enum class LockOutcome {
    Taken,    // this process holds the folder now
    Held,     // another program holds it (or this process already did)
    Unusable, // the lock file cannot be made or locked (a read-only folder, a file system without locks)
};

struct LockAttempt {
    LockOutcome outcome = LockOutcome::Unusable;
    // Held: who holds the folder. Taken: who the file still named, a program
    // that ended without a clean end (empty after a clean end).
    LockHolder holder;
    QString error; // Unusable: why, for the log
};

// How long a start waits for a holder on its way out to let go.
inline constexpr int kEndingHolderWaitMs = 15000;

// The lock file of the data folder `dataPath` (the folder holding data/).
QString dataFolderLockPath(const QString &dataPath);

// The folder of the session's sockets: ZHITU_INSTANCE_DIR when set (tests
// stand for another session with another folder), else the user's runtime
// folder, else the temporary folder.
QString sessionFolder();
// The socket address of the program on `dataPath` in this session.
QString sessionAddress(const QString &dataPath);

// Takes the lock of `lockFile` (creating the file and its folder) and writes
// this process into it: pid, user, host, the time and `session`. A holder
// that is on its way out (killed, ending, gone) is waited for, up to
// `endingWaitMs`, and its lock taken over.
LockAttempt lockDataFolder(const QString &lockFile, const QString &session, int endingWaitMs = kEndingHolderWaitMs);

// At a clean end: the lock files this process holds no longer name it (the
// locks themselves go with the process).
void clearLockRecords();

// True when process `pid` of this machine is gone or on its way out.
bool processIsEnding(qint64 pid);

// What a program says when another holds its data folder.
QString dataFolderInUseText(const QString &dataFolder, const LockHolder &holder);

// Asks the program serving `address` to bring its windows to the front.
// True when one took the request.
bool askRunningProgramToShow(const QString &address, int timeoutMs = 10000);

// Serves `address` for the life of the application: each request calls `show`.
bool serveShowRequests(const QString &address, std::function<void()> show);

// The start's decision, with QApplication up and before the database is
// opened: true when this process holds the data folder `dataPath` and may
// run. Otherwise the running program of this session was brought to the
// front (`bringToFront` is its side of it), or the user was told who holds
// the data folder; either way the process ends without touching the data.
bool CheckSingleInstance(const QString &dataPath, std::function<void()> bringToFront);

} // namespace app
