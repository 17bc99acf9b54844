#pragma once

// A thin RAII layer over SQLCipher: one connection, prepared statements with
// bound parameters, columns read by name, and transactions that roll back
// unless committed.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

// Everything the database layer reports goes through this one error type;
// the message is ready to show to a user (it names the file where relevant).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, int code = 0);
    QString message() const { return m_message; }
    int code() const { return m_code; }

private:
    QString m_message;
    int m_code;
};

class Statement;

// One connection to an encrypted database file. A connection and its
// statements are used by the thread that opened it and no other.
class Database {
public:
    enum class OpenMode { ExistingOnly, CreateIfMissing };

    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;
    Database(Database &&other) noexcept;
    Database &operator=(Database &&other) noexcept;

    // Opens `path` with `key` and proves the key by reading the schema.
    // Throws DbError naming the file when it is missing or the key does not fit.
    void open(const QString &path, const QString &key, OpenMode mode = OpenMode::ExistingOnly);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // Whether the file could only be opened for reading (its permissions):
    // every write would then fail.
    bool isReadOnly() const;
    QString path() const { return m_path; }

    void exec(const QString &sql);
    Statement prepare(const QString &sql) const;

    qint64 lastInsertRowId() const;
    int changes() const;
    // Rows written through this connection since it opened: a reader that
    // keeps figures compares it to know whether anything may have moved.
    qint64 totalChanges() const;
    bool tableExists(const QString &table) const;

    sqlite3 *handle() const { return m_db; }

private:
    [[noreturn]] void fail(const QString &what, int rc) const;

    sqlite3 *m_db = nullptr;
    QString m_path;
};

class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;

    bool isValid() const { return m_stmt != nullptr; }

    // Parameters are 1-based, as in SQL's "?NNN".
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const char *value) { return bind(index, QString::fromUtf8(value)); }
    Statement &bind(int index, const QDateTime &value);
    Statement &bind(int index, const QVariant &value);
    Statement &bindNull(int index);
    // Bytes kept as they are (a picture, a file): bound as a blob, never as text.
    Statement &bindBlob(int index, const QByteArray &value);
    Statement &bind(const char *name, const QVariant &value);

    // Binds each value in order to parameters 1..n.
    template <typename... Args>
    Statement &bindAll(const Args &...args)
    {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }

    // Advances to the next row; false at the end. Throws on error.
    bool next();
    // Runs a statement that returns no rows.
    void run();
    // Makes the statement ready to run again; bindings are cleared too.
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    int columnIndex(const QString &name) const; // -1 when absent; names compare case-insensitively
    bool hasColumn(const QString &name) const { return columnIndex(name) >= 0; }

    bool isNull(int i) const;
    QString text(int i) const;
    qint64 integer(int i) const;
    double real(int i) const;
    QDateTime dateTime(int i) const;
    QVariant value(int i) const;
    QByteArray blob(int i) const;

    bool isNull(const QString &name) const { return isNull(col(name)); }
    QString text(const QString &name) const { return text(col(name)); }
    qint64 integer(const QString &name) const { return integer(col(name)); }
    double real(const QString &name) const { return real(col(name)); }
    QDateTime dateTime(const QString &name) const { return dateTime(col(name)); }
    QVariant value(const QString &name) const { return value(col(name)); }

private:
    friend class Database;
    Statement(sqlite3_stmt *stmt, sqlite3 *db);
    int col(const QString &name) const;
    void check(int rc, const char *what) const;
    void buildIndex() const;

    sqlite3_stmt *m_stmt = nullptr;
    sqlite3 *m_db = nullptr;
    mutable QHash<QString, int> m_columns;
};

// Begins on construction; rolls back on destruction unless commit() ran, so a
// failed bulk insert never leaves the connection inside an open transaction.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Database &m_db;
    bool m_done = false;
};

// A savepoint rather than BEGIN, so an operation nests inside a caller's
// transaction and still undoes its own part when it fails: everything since
// it began is rolled back on destruction unless release() ran. `name` is a
// plain identifier of the caller's.
class Savepoint {
public:
    Savepoint(Database &db, const char *name);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    void release();

private:
    Database &m_db;
    QString m_name;
    bool m_released = false;
};

// Text storage of date-times in the file: ISO-8601 local time.
QString formatDateTime(const QDateTime &value);
QDateTime parseDateTime(const QString &text);

} // namespace store
