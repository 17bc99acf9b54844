#pragma once

// Sending a report to the remote feedback database (Microsoft SQL Server,
// reached through FreeTDS's db-library). One call opens a connection, counts
// the reports already there for the question and level type, updates the
// single one or inserts a new row, and closes. Every value travels as a
// bound parameter of sp_executesql, never inside the statement text.
//
// The call blocks for as long as the server takes, bounded by the connect
// and command time-outs; run it off the user-interface thread (see
// FeedbackSender).

#include "feedback/FeedbackStore.h"

#include <QString>

#include <atomic>

namespace feedback {

struct RemoteEndpoint {
    QString host;
    int port = 1433;
    QString user;
    QString password; // never logged or shown
    QString catalogue;
    int connectTimeoutSeconds = 10;
    int commandTimeoutSeconds = 10;

    // feedback/host, port, user, password, catalogue, connect_timeout and
    // command_timeout (seconds) of settings.ini.
    static RemoteEndpoint fromSettings();
    // "host:port/catalogue as user": for logs and messages, without the password.
    QString describe() const;
};

// The remote row: the local report and what only the remote table records.
struct RemoteReport {
    QString lei;       // the exam the program is for
    QString xueke;     // the subject: the main window's title
    QString firstRow1; // the title of the chapter last opened from the question bank
    FeedbackReport report;
};

// The fixed value of the remote `lei` column.
inline QString examName() { return QStringLiteral("医药中级"); }

struct RemoteOutcome {
    enum class Kind { Inserted, Updated, Failed, Cancelled };
    Kind kind = Kind::Failed;
    QString error; // what went wrong, for the log; never holds the password

    bool ok() const { return kind == Kind::Inserted || kind == Kind::Updated; }
};

// The statements, with @-named parameters.
QString remoteCountSql();
QString remoteUpdateSql();
QString remoteInsertSql();

// Sends `report` to `endpoint`. `cancel`, when given and set meanwhile,
// stops the exchange within about a second, connection attempt included,
// with Kind::Cancelled. Thread-safe: sends from several threads run side by
// side, so one stuck on a silent server holds no other back.
RemoteOutcome sendRemoteReport(const RemoteEndpoint &endpoint, const RemoteReport &report,
                               const std::atomic<bool> *cancel = nullptr);

} // namespace feedback
