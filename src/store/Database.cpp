/*
 * Wraps an SQLCipher connection and its prepared statements behind exceptions. Database owns the
 * handle, opens it with a key and a checked first read, and hands out Statement objects that own
 * their compiled statement, bind parameters, step rows and convert columns leniently. Transaction
 * and Savepoint are scope guards that roll back on destruction unless committed or released. Every
 * failure surfaces as a DbError carrying the SQLite result code.
 */
#include "store/Database.h"

#include "base/Utf8.h"
#include "store/StoreLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Must precede the header so that it declares the codec call sqlite3_key used below.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <utility>

namespace store {

// The message is kept both as the std::runtime_error text and as the QString, alongside the SQLite
// result code.
DbError::DbError(const QString &message, int code)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(code)
{
}

// ---------------------------------------------------------------- Database

Database::~Database()
{
    close();
}

// The source keeps a null handle, so its destructor's close does nothing.
Database::Database(Database &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_path(std::move(other.m_path))
{
}

Database &Database::operator=(Database &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
    }
    return *this;
}

void Database::open(const QString &path, const QString &key, OpenMode mode)
{
    // m_db stays null until every check below has passed, so any throw leaves the object closed.
    close();
    const QFileInfo info(path);
    if (mode == OpenMode::ExistingOnly && !info.exists()) {
        qCWarning(lcStore) << "database file missing:" << path;
        throw DbError(QStringLiteral("数据库文件不存在：%1").arg(QDir::toNativeSeparators(path)), SQLITE_CANTOPEN);
    }
    if (mode == OpenMode::ExistingOnly && !info.isReadable()) {
        throw DbError(QStringLiteral("数据库文件无法读取：%1").arg(QDir::toNativeSeparators(path)), SQLITE_CANTOPEN);
    }

    // A connection belongs to the thread that opened it (no connection is
    // shared between threads), so the library's per-call locking would only
    // cost time on every row read.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (mode == OpenMode::CreateIfMissing ? SQLITE_OPEN_CREATE : 0);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    // On failure SQLite may still have allocated a handle, which must be closed; sqlite3_close
    // accepts null.
    if (rc != SQLITE_OK) {
        const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        qCWarning(lcStore) << "cannot open database" << path << detail;
        throw DbError(QStringLiteral("无法打开数据库文件：%1（%2）").arg(QDir::toNativeSeparators(path), detail), rc);
    }

    // Before the first read: a connection opened while another one writes
    // the file (a worker's beside the window's) waits for it rather than
    // taking the busy file for a wrong key.
    sqlite3_busy_timeout(db, 2000);
    const QByteArray keyBytes = key.toUtf8();
    rc = sqlite3_key(db, keyBytes.constData(), static_cast<int>(keyBytes.size()));
    if (rc == SQLITE_OK) {
        // The key is only checked when the first page is read.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        qCWarning(lcStore) << "database does not open with the configured key:" << path << "code" << rc;
        throw DbError(QStringLiteral("数据库文件无法以当前密钥打开（密钥错误或文件已损坏）：%1")
                          .arg(QDir::toNativeSeparators(path)),
                      rc);
    }
    // The bank's pages are small and each is decrypted when read: a page
    // cache of 16 MiB (filled only as pages are read) keeps a long
    // preparation's schedule and the chapters in use from being decrypted
    // again on every read.
    sqlite3_exec(db, "PRAGMA cache_size = -16384;", nullptr, nullptr, nullptr);
    m_db = db;
    m_path = path;
    qCInfo(lcStore) << "database opened:" << path;
}

void Database::close()
{
    if (m_db) {
        // Statements are owned elsewhere; sqlite3_close_v2 defers the real
        // close until the last of them is finalized.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        qCInfo(lcStore) << "database closed:" << m_path;
    }
}

void Database::fail(const QString &what, int rc) const
{
    // Always throws, so code after a call to it runs only on success; without a handle the detail
    // is a fixed not-open text.
    const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("数据库未打开");
    qCWarning(lcStore) << what << detail;
    throw DbError(QStringLiteral("数据库错误：%1（%2）").arg(detail, what), rc);
}

void Database::exec(const QString &sql)
{
    if (!m_db)
        fail(sql, SQLITE_MISUSE);
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The error text belongs to SQLite and is copied before sqlite3_free releases it.
        const QString detail = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        qCWarning(lcStore) << "exec failed:" << detail;
        throw DbError(QStringLiteral("数据库错误：%1").arg(detail), rc);
    }
}

Statement Database::prepare(const QString &sql) const
{
    if (!m_db)
        fail(sql, SQLITE_MISUSE);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    // Only the first statement of the text is compiled; any tail is ignored. The Statement
    // returned owns stmt and finalizes it.
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(sql, rc);
    return Statement(stmt, m_db);
}

qint64 Database::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

qint64 Database::totalChanges() const
{
    return m_db ? sqlite3_total_changes(m_db) : 0;
}

bool Database::tableExists(const QString &table) const
{
    Statement st = prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"));
    st.bind(1, table);
    return st.next();
}

// ---------------------------------------------------------------- Statement

Statement::Statement(sqlite3_stmt *stmt, sqlite3 *db) : m_stmt(stmt), m_db(db) {}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement &&other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_db(std::exchange(other.m_db, nullptr)),
      m_columns(std::move(other.m_columns))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_db = std::exchange(other.m_db, nullptr);
        m_columns = std::move(other.m_columns);
    }
    return *this;
}

void Statement::check(int rc, const char *what) const
{
    // SQLITE_ROW and SQLITE_DONE are normal results of stepping and pass; any other code throws
    // with the connection's last error and, in the log, at most 200 characters of the SQL.
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
    const QString sql = m_stmt ? QString::fromUtf8(sqlite3_sql(m_stmt)) : QString();
    qCWarning(lcStore) << what << "failed:" << detail << "in" << sql.left(200);
    throw DbError(QStringLiteral("数据库错误：%1").arg(detail), rc);
}

Statement &Statement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_stmt, index, value), "bind");
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    check(sqlite3_bind_double(m_stmt, index, value), "bind");
    return *this;
}

bool Database::isReadOnly() const
{
    // sqlite3_db_readonly returns 1, 0 or -1 (no such database); only 1 counts as read-only, and a
    // closed connection is not.
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

Statement &Statement::bind(int index, const QString &value)
{
    // A null QString binds SQL NULL while an empty, non-null one binds ''.
    if (value.isNull())
        return bindNull(index);
    const QByteArray bytes = base::storedUtf8(value);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because `bytes` is freed when this
    // returns.
    check(sqlite3_bind_text(m_stmt, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT), "bind");
    return *this;
}

Statement &Statement::bind(int index, const QDateTime &value)
{
    // Stored as text through formatDateTime, so seconds are kept and milliseconds dropped; an
    // invalid value binds NULL.
    return value.isValid() ? bind(index, formatDateTime(value)) : bindNull(index);
}

Statement &Statement::bind(int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return bindNull(index);
    // Integer types and bool go in as 64-bit integers (true as 1), float types as double,
    // date-times as formatted text and every other type as its toString text.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return bind(index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return bind(index, value.toDouble());
    case QMetaType::QDateTime:
        return bind(index, value.toDateTime());
    default:
        return bind(index, value.toString());
    }
}

Statement &Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt, index), "bind");
    return *this;
}

Statement &Statement::bindBlob(int index, const QByteArray &value)
{
    check(sqlite3_bind_blob64(m_stmt, index, value.constData(), static_cast<sqlite3_uint64>(value.size()), SQLITE_TRANSIENT),
          "bind");
    return *this;
}

Statement &Statement::bind(const char *name, const QVariant &value)
{
    // The name includes its prefix character as written in the SQL; 0 means no such parameter.
    const int index = sqlite3_bind_parameter_index(m_stmt, name);
    if (index == 0)
        throw DbError(QStringLiteral("数据库错误：未知参数 %1").arg(QString::fromUtf8(name)));
    return bind(index, value);
}

bool Statement::next()
{
    // True while a row is ready, false once done; any other code throws through check.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    check(rc, "step");
    return false;
}

void Statement::run()
{
    // Steps to the end discarding rows, then resets so the statement can run again; unlike
    // reset(), the bindings are kept.
    while (next()) {
    }
    sqlite3_reset(m_stmt);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Clearing the bindings sets every parameter back to NULL, so each use must bind all of them
    // again.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

void Statement::buildIndex() const
{
    const int n = columnCount();
    m_columns.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString key = columnName(i).toUpper();
        if (!m_columns.contains(key)) // the first of equally named columns wins
            m_columns.insert(key, i);
    }
}

int Statement::columnIndex(const QString &name) const
{
    // Built lazily on the first lookup by name and cached for the statement's life; names are
    // upper-cased on both sides, so lookups ignore case.
    if (m_columns.isEmpty())
        buildIndex();
    return m_columns.value(name.toUpper(), -1);
}

int Statement::col(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("数据库错误：结果中没有列 %1").arg(name));
    return i;
}

bool Statement::isNull(int i) const
{
    return sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}

QString Statement::text(int i) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    if (!p)
        return QString();
    // Uses the byte count rather than a terminator; a NULL column gives a null QString.
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i));
}

qint64 Statement::integer(int i) const
{
    // NULL gives 0, a float is truncated toward zero (-3.9 gives -3), text is trimmed and read as
    // an integer or else as a truncated number (" 12.7 " gives 12, unreadable text 0).
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_FLOAT:
        return static_cast<qint64>(sqlite3_column_double(m_stmt, i));
    case SQLITE_TEXT: {
        bool ok = false;
        const QString t = text(i).trimmed();
        const qint64 v = t.toLongLong(&ok);
        return ok ? v : static_cast<qint64>(t.toDouble());
    }
    default:
        return sqlite3_column_int64(m_stmt, i);
    }
}

double Statement::real(int i) const
{
    if (sqlite3_column_type(m_stmt, i) == SQLITE_TEXT)
        return text(i).trimmed().toDouble();
    return sqlite3_column_double(m_stmt, i);
}

QDateTime Statement::dateTime(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL:
        return QDateTime();
    case SQLITE_TEXT:
        return parseDateTime(text(i));
    default: {
        // A number is a Julian day, as SQLite's own date functions use.
        const double jd = sqlite3_column_double(m_stmt, i);
        // 2440587.5 is the Julian day of the Unix epoch: 2440588.0 is half a day later, 43200000
        // ms; the +0.5 rounds to the nearest millisecond.
        const qint64 ms = static_cast<qint64>((jd - 2440587.5) * 86400000.0 + 0.5);
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
    }
    }
}

QByteArray Statement::blob(int i) const
{
    // SQLite returns null for a NULL column and for a zero-length blob; both give an empty
    // QByteArray.
    const void *p = sqlite3_column_blob(m_stmt, i);
    return p ? QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, i)) : QByteArray();
}

QVariant Statement::value(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    default:
        return QVariant(text(i));
    }
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database &db) : m_db(db)
{
    // exec throws if BEGIN fails, so no object exists whose destructor would roll back.
    m_db.exec(QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    if (!m_done && m_db.isOpen()) {
        char *err = nullptr;
        // Calls SQLite directly instead of exec, so no exception can leave the destructor.
        if (sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, &err) != SQLITE_OK)
            qCWarning(lcStore) << "rollback failed:" << (err ? err : "");
        else
            qCWarning(lcStore) << "transaction rolled back";
        sqlite3_free(err);
    }
}

void Transaction::commit()
{
    // m_done is set only after COMMIT succeeds; if COMMIT throws, the destructor still attempts
    // the rollback.
    m_db.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

// ---------------------------------------------------------------- Savepoint

Savepoint::Savepoint(Database &db, const char *name) : m_db(db), m_name(QString::fromLatin1(name))
{
    m_db.exec(QStringLiteral("SAVEPOINT ") + m_name);
}

Savepoint::~Savepoint()
{
    if (m_released || !m_db.isOpen())
        return;
    try {
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must follow;
        // errors are logged, not thrown, since this runs in a destructor.
        m_db.exec(QStringLiteral("ROLLBACK TO ") + m_name);
        m_db.exec(QStringLiteral("RELEASE ") + m_name);
        qCWarning(lcStore).noquote() << "savepoint" << m_name << "rolled back";
    } catch (const DbError &e) {
        qCWarning(lcStore).noquote() << "savepoint" << m_name << "not rolled back:" << e.message();
    }
}

void Savepoint::release()
{
    // RELEASE keeps the changes, folding them into the enclosing transaction or committing them
    // when there is none.
    m_db.exec(QStringLiteral("RELEASE ") + m_name);
    m_released = true;
}

// ---------------------------------------------------------------- dates

QString formatDateTime(const QDateTime &value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime parseDateTime(const QString &text)
{
    // Formats are tried in order and the first that parses wins; a bare day gives midnight of that
    // day.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDateTime();
    for (const char *fmt : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(fmt));
        if (dt.isValid())
            return dt;
    }
    // Qt's ISO parser is the last resort for other spellings; it returns an invalid QDateTime when
    // that fails too.
    return QDateTime::fromString(t, Qt::ISODate);
}

} // namespace store
