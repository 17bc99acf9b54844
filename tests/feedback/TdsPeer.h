#pragma once

// A small loopback stand-in for the remote feedback server: it speaks just
// enough of the TDS protocol (pre-login, login, SQL batches and remote
// procedure calls) for a real FreeTDS client to log in and run statements,
// records everything it received, and keeps one table of its own so that
// counts, updates and inserts behave as on a server. It listens on
// 127.0.0.1 only, on a port of the system's choosing, and serves one
// connection at a time on its own thread.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace tdspeer {

struct Param {
    QString name;    // as sent, e.g. "@lei"; empty for a positional one
    quint8 type = 0; // the TDS type byte on the wire
    QVariant value;  // QString, qint64 or an invalid QVariant for NULL
};

struct Login {
    quint32 tdsVersion = 0;
    QString host, user, password, app, server, database;
};

struct Request {
    enum class Kind { Batch, Rpc, Attention };
    Kind kind = Kind::Batch;
    QString sql;     // the batch text, or the statement of sp_executesql
    QString proc;    // procedure name or "#<id>" for a well-known one
    QList<Param> params; // the RPC's parameters after the statement and its declarations
    QVariant param(const QString &name) const;
};

// How the peer answers.
enum class Behaviour {
    Serve,       // logs in and runs statements against its table
    Silent,      // accepts the connection and never answers
    RefuseLogin, // answers the login with "Login failed" (18456)
    FailSql,     // logs in, then answers every statement with an error (208)
    MuteAfterLogin, // logs in, then never answers a statement
};

class TdsPeer {
public:
    explicit TdsPeer(Behaviour behaviour = Behaviour::Serve);
    ~TdsPeer();
    TdsPeer(const TdsPeer &) = delete;
    TdsPeer &operator=(const TdsPeer &) = delete;

    bool isListening() const { return m_listen >= 0; }
    quint16 port() const { return m_port; }

    QList<Login> logins() const;
    QList<Request> requests() const;
    // The statements run, batches and RPCs alike, in order.
    QStringList statements() const;

    // The table: one map of column name (lower case) to value per row.
    using Row = QMap<QString, QVariant>;
    QList<Row> rows() const;
    void addRow(const Row &row);

    // How many connections were accepted.
    int connections() const { return m_connections.load(); }
    // Anything the peer could not make sense of.
    QStringList faults() const;

private:
    void run();
    void serve(int fd);
    void fault(const QString &what);

    Behaviour m_behaviour;
    int m_listen = -1;
    quint16 m_port = 0;
    int m_stopPipe[2] = {-1, -1};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QList<Login> m_logins;
    QList<Request> m_requests;
    QList<Row> m_rows;
    QStringList m_faults;
    std::thread m_thread;

    friend class Session;
};

} // namespace tdspeer
