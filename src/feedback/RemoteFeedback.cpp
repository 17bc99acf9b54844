/*
 * Sends one report to the remote SQL Server through db-library. The library reports errors and
 * time-out ticks through process-wide callbacks. These find the current send through a
 * thread-local pointer to its Call record, which collects errors, carries the cancel flag and
 * holds the deadline of the step under way. The library's one-second time-outs turn into a tick in
 * onLibraryError, which decides each second whether to continue, to give up on the deadline, or to
 * stop on cancel. sendRemoteReport logs in, runs a count, then an update or an insert. Each
 * statement goes through execute(), which binds every value as an sp_executesql parameter.
 */
#include "feedback/RemoteFeedback.h"

#include "base/Settings.h"
#include "base/Utf8.h"

#include <QScopeGuard>

#include <sybfront.h>
#include <sybdb.h>

#include <chrono>
#include <deque>
#include <optional>
#include <variant>

namespace feedback {

namespace {

// The wire type of text parameters: nvarchar, so every character arrives
// as typed whatever the server's code page.
constexpr int kNVarChar = 231;
// Above this many characters a text parameter is sent as ntext instead of nvarchar.
constexpr qsizetype kNVarCharChars = 4000;

// What one send has heard from the library: its own errors and the
// server's. The library reports through process-wide callbacks that run on
// the thread doing the exchange, so each send points them at its own record.
struct Call {
    // Filled by the callbacks. execute() treats any entry as failure even when the library calls
    // themselves returned success.
    QStringList errors;
    const std::atomic<bool> *cancel = nullptr;
    // Set when a callback stopped the exchange because of the cancel flag, so the outcome reports
    // Cancelled rather than Failed.
    bool cancelled = false;
    // When the step under way (the login, then each statement) gives up;
    // a zero time-out waits until cancelled.
    int timeoutSeconds = 0;
    std::chrono::steady_clock::time_point deadline;

    // Called before the login and before each statement. With seconds 10, the tenth one-second
    // tick or so finds the deadline passed and gives up.
    void startStep(int seconds)
    {
        timeoutSeconds = seconds;
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    }
    bool cancelRequested() const { return cancel && cancel->load(); }
};

// Each thread has its own pointer, so sends on several threads never see each other's records. It
// is null outside sendRemoteReport, and then the callbacks record nothing.
thread_local Call *tl_call = nullptr;

int onLibraryError(DBPROCESS *, int, int dberr, int oserr, char *dberrstr, char *oserrstr)
{
    // The library's own time-out is one second, for the login and for every
    // wait on the server alike: each tick asks here whether to go on, so a
    // cancel stops even a connection attempt, and each send keeps its own
    // time-outs without changing a setting that other sends share.
    if (Call *c = tl_call; c && dberr == SYBETIME) {
        if (c->cancelRequested()) {
            c->cancelled = true;
            return INT_CANCEL;
        }
        // A time-out of 0 or less never gives up on its own; only the cancel flag ends the wait.
        if (c->timeoutSeconds <= 0 || std::chrono::steady_clock::now() < c->deadline)
            return INT_CONTINUE;
        c->errors << QStringLiteral("no answer within %1 s").arg(c->timeoutSeconds);
        return INT_CANCEL;
    }
    // Every other library error is recorded with its number and, when given, the operating
    // system's text, then the operation is cancelled.
    if (Call *c = tl_call) {
        QString text = QString::fromUtf8(dberrstr ? dberrstr : "") + QStringLiteral(" [%1]").arg(dberr);
        if (oserr != DBNOERR && oserr != 0 && oserrstr)
            text += QStringLiteral(" (") + QString::fromUtf8(oserrstr) + QLatin1Char(')');
        c->errors << text;
    }
    // Never INT_EXIT, which would end the process: the operation fails instead.
    return INT_CANCEL;
}

int onServerMessage(DBPROCESS *, DBINT msgno, int, int severity, char *msgtext, char *, char *, int)
{
    // Severities up to 10 are notices ("changed database context").
    if (Call *c = tl_call; c && severity > 10)
        c->errors << QStringLiteral("server message %1: %2").arg(msgno).arg(QString::fromUtf8(msgtext ? msgtext : ""));
    // The return value 0 lets the library carry on; a serious message fails the send only through
    // the entry it leaves in errors.
    return 0;
}

// The library polls this during waits on an open connection; a nonzero result makes it call
// handleInterrupt.
int checkInterrupt(void *)
{
    const Call *c = tl_call;
    return c && c->cancelRequested() ? 1 : 0;
}

int handleInterrupt(void *)
{
    if (Call *c = tl_call)
        c->cancelled = true;
    return INT_CANCEL;
}

bool startLibrary()
{
    // The static initialiser runs the set-up once per process, even with sends starting on several
    // threads. A failed dbinit is remembered, so every later send fails at once.
    static const bool started = [] {
        if (dbinit() == FAIL)
            return false;
        dberrhandle(onLibraryError);
        dbmsghandle(onServerMessage);
        // Both time-outs are one second so that onLibraryError gets a tick every second and can
        // apply each send's own limits.
        dbsetlogintime(1);
        dbsettime(1);
        return true;
    }();
    return started;
}

// The deleters free the login record and close the connection on every return path of
// sendRemoteReport.
struct LoginDeleter {
    void operator()(LOGINREC *l) const { dbloginfree(l); }
};
struct ProcessDeleter {
    void operator()(DBPROCESS *p) const { dbclose(p); }
};

using Value = std::variant<QString, qint32, qint64>;
struct Param {
    const char *name; // "@name"
    Value value;
};

// {"@LEVEL_ID", qint64} gives "@LEVEL_ID bigint"; a QString gives nvarchar(max) and a qint32 gives
// int.
QString declaration(const Param &p)
{
    const char *type = std::holds_alternative<QString>(p.value)  ? "nvarchar(max)"
                       : std::holds_alternative<qint32>(p.value) ? "int"
                                                                 : "bigint";
    return QLatin1String(p.name) + QLatin1Char(' ') + QLatin1String(type);
}

// Runs `sql` through sp_executesql with `params`; the first column of the
// first row, when there is one, goes to `scalar`. False on any failure,
// which the call's record then describes.
bool execute(DBPROCESS *proc, Call &call, const QString &sql, const QList<Param> &params,
             std::optional<qint64> *scalar = nullptr)
{
    // The library keeps pointers to the values until the call is sent.
    std::deque<QByteArray> texts;
    // A deque keeps its elements in place as it grows, so the pointers already handed to
    // dbrpcparam stay valid until dbrpcsend.
    std::deque<DBINT> ints;
    std::deque<DBBIGINT> bigs;
    // An empty text still needs a pointer to pass, with a length of 0.
    static char empty[] = "";
    // Stores the UTF-8 bytes and binds them with their byte length. The type is chosen by
    // character count: 4000 characters go as nvarchar, 4001 as ntext.
    const auto text = [&](const char *name, const QString &value) {
        texts.push_back(base::storedUtf8(value));
        QByteArray &b = texts.back();
        BYTE *data = b.isEmpty() ? reinterpret_cast<BYTE *>(empty) : reinterpret_cast<BYTE *>(b.data());
        // Past 4000 characters nvarchar would be cut short: such a text goes as ntext.
        const int type = value.size() > kNVarCharChars ? SYBNTEXT : kNVarChar;
        return dbrpcparam(proc, name, 0, type, -1, static_cast<DBINT>(b.size()), data) != FAIL;
    };

    QStringList declarations;
    for (const Param &p : params)
        declarations << declaration(p);

    // sp_executesql takes the statement and the declaration list, such as "@LEVEL_ID
    // bigint,@LEVEL_TYPE int", as unnamed first parameters. The && chain stops at the first
    // refusal.
    bool ok = dbrpcinit(proc, "sp_executesql", 0) != FAIL && text(nullptr, sql) &&
              text(nullptr, declarations.join(QLatin1Char(',')));
    for (const Param &p : params) {
        if (!ok)
            break;
        // dbrpcparam takes a non-const name; the name is not changed.
        char *name = const_cast<char *>(p.name);
        if (const auto *s = std::get_if<QString>(&p.value)) {
            ok = text(name, *s);
        } else if (const auto *i = std::get_if<qint32>(&p.value)) {
            ints.push_back(*i);
            ok = dbrpcparam(proc, name, 0, SYBINT4, -1, -1, reinterpret_cast<BYTE *>(&ints.back())) != FAIL;
        } else {
            bigs.push_back(std::get<qint64>(p.value));
            ok = dbrpcparam(proc, name, 0, SYBINT8, -1, -1, reinterpret_cast<BYTE *>(&bigs.back())) != FAIL;
        }
    }
    if (!ok) {
        // Discards the partly built call so the connection is not left holding it.
        dbrpcinit(proc, "", DBRPCRESET);
        call.errors << QStringLiteral("the statement's parameters were refused");
        return false;
    }
    // dbsqlok waits for the server's first answer; the reason for a failure is already in
    // call.errors through the callbacks.
    if (dbrpcsend(proc) == FAIL || dbsqlok(proc) == FAIL)
        return false;

    RETCODE rc;
    // Every result set and row is read to the end, so the exchange finishes before the connection
    // is used for the next statement.
    while ((rc = dbresults(proc)) != NO_MORE_RESULTS) {
        if (rc == FAIL)
            return false;
        STATUS row;
        while ((row = dbnextrow(proc)) != NO_MORE_ROWS) {
            if (row == FAIL)
                return false;
            // Only the first row's first column is taken. Once scalar holds a value, later rows
            // are skipped. If dbconvert cannot turn the value into a bigint, scalar stays empty.
            if (scalar && !*scalar && dbnumcols(proc) >= 1) {
                DBBIGINT v = 0;
                BYTE *data = dbdata(proc, 1);
                if (data && dbconvert(proc, dbcoltype(proc, 1), data, dbdatlen(proc, 1), SYBINT8,
                                      reinterpret_cast<BYTE *>(&v), sizeof v) > 0)
                    *scalar = v;
            }
        }
    }
    return call.errors.isEmpty();
}

QList<Param> reportParams(const RemoteReport &r)
{
    // Three texts, then the ten ticks as int, the content, and last the level id and level type.
    // sendRemoteReport takes the last two as the count's key, and the names must match those in
    // the statements.
    QList<Param> out{{"@lei", r.lei}, {"@xueke", r.xueke}, {"@first_Row1", r.firstRow1}};
    static const char *const names[kFaultCount] = {
        "@image_not_show", "@not_in_outline",  "@not_in_subject",   "@old_problem",      "@error_word",
        "@train_not_stem", "@train_not_image", "@train_not_answer", "@train_error_word", "@repeat_problem"};
    for (std::size_t i = 0; i < kFaultCount; ++i)
        out.append({names[i], qint32(r.report.faults[i] ? 1 : 0)});
    out.append({"@FEEDBACK_CONTENT", r.report.content});
    out.append({"@LEVEL_ID", qint64(r.report.levelId)});
    out.append({"@LEVEL_TYPE", qint32(r.report.levelType)});
    return out;
}

RemoteOutcome outcome(RemoteOutcome::Kind kind, const QString &error = QString())
{
    RemoteOutcome o;
    o.kind = kind;
    o.error = error;
    return o;
}

} // namespace

RemoteEndpoint RemoteEndpoint::fromSettings()
{
    RemoteEndpoint e;
    e.host = base::Settings::feedbackHost();
    e.port = base::Settings::feedbackPort();
    e.user = base::Settings::feedbackUser();
    e.password = base::Settings::feedbackPassword();
    e.catalogue = base::Settings::feedbackCatalogue();
    // A missing setting gives 10 seconds. A value that is not a number reads as 0, which makes
    // that step wait until cancelled.
    e.connectTimeoutSeconds = base::Settings::value(QStringLiteral("feedback/connect_timeout"), 10).toInt();
    e.commandTimeoutSeconds = base::Settings::value(QStringLiteral("feedback/command_timeout"), 10).toInt();
    return e;
}

QString RemoteEndpoint::describe() const
{
    // The two-argument arg fills %3 with the catalogue and %4 with the user in one pass.
    return QStringLiteral("%1:%2/%3 as %4").arg(host).arg(port).arg(catalogue, user);
}

QString remoteCountSql()
{
    return QStringLiteral("select count(*) from TBL_ERROR_FEEDBACK where LEVEL_ID=@LEVEL_ID and LEVEL_TYPE=@LEVEL_TYPE");
}

// The client library can only send an empty text as NULL; the statements
// turn it back into the empty text it was.
QString remoteUpdateSql()
{
    QString sql = QStringLiteral("update TBL_ERROR_FEEDBACK set lei=isnull(@lei,N''), xueke=isnull(@xueke,N''), "
                                 "first_Row1=isnull(@first_Row1,N'')");
    // Adds ", image_not_show=@image_not_show" and so on, one assignment for each fault kind.
    for (const FaultKind &f : kFaultKinds)
        sql += QStringLiteral(", %1=@%1").arg(QLatin1String(f.column));
    sql += QStringLiteral(", FEEDBACK_CONTENT=isnull(@FEEDBACK_CONTENT,N'') where LEVEL_ID=@LEVEL_ID and "
                          "LEVEL_TYPE=@LEVEL_TYPE");
    return sql;
}

QString remoteInsertSql()
{
    return QStringLiteral(
        "insert into TBL_ERROR_FEEDBACK (lei,xueke,first_Row1,image_not_show,not_in_outline , not_in_subject ,"
        "old_problem ,error_word , train_not_stem , train_not_image ,train_not_answer,train_error_word , "
        "repeat_problem , FEEDBACK_CONTENT ,LEVEL_ID,LEVEL_TYPE) values(isnull(@lei,N''),isnull(@xueke,N''),"
        "isnull(@first_Row1,N''),@image_not_show,"
        "@not_in_outline,@not_in_subject,@old_problem,@error_word,@train_not_stem,@train_not_image,"
        "@train_not_answer,@train_error_word,@repeat_problem,isnull(@FEEDBACK_CONTENT,N''),@LEVEL_ID,@LEVEL_TYPE)");
}

RemoteOutcome sendRemoteReport(const RemoteEndpoint &endpoint, const RemoteReport &report,
                               const std::atomic<bool> *cancel)
{
    using Kind = RemoteOutcome::Kind;
    Call call;
    call.cancel = cancel;
    // Set before the first library call so that every callback during this send finds its record.
    // The guard clears it on every return, so no later callback on this thread reaches this stack
    // record once it is gone.
    tl_call = &call;
    const auto forget = qScopeGuard([] { tl_call = nullptr; });
    // Cancellation is checked first, so a step broken off by a cancel reports Cancelled even
    // though the library also recorded an error.
    const auto failed = [&](const char *step) {
        if (call.cancelled || call.cancelRequested())
            return outcome(Kind::Cancelled, QStringLiteral("cancelled during ") + QLatin1String(step));
        return outcome(Kind::Failed, QLatin1String(step) + QStringLiteral(": ") +
                                         (call.errors.isEmpty() ? QStringLiteral("no answer")
                                                                : call.errors.join(QStringLiteral("; "))));
    };

    if (!startLibrary())
        return outcome(Kind::Failed, QStringLiteral("the database client library did not start"));
    if (call.cancelRequested())
        return outcome(Kind::Cancelled, QStringLiteral("cancelled before connecting"));

    const std::unique_ptr<LOGINREC, LoginDeleter> login(dblogin());
    if (!login)
        return outcome(Kind::Failed, QStringLiteral("no login record"));
    const QByteArray user = endpoint.user.toUtf8();
    const QByteArray password = endpoint.password.toUtf8();
    const QByteArray catalogue = endpoint.catalogue.toUtf8();
    DBSETLUSER(login.get(), user.constData());
    DBSETLPWD(login.get(), password.constData());
    DBSETLAPP(login.get(), "zhituxue");
    DBSETLCHARSET(login.get(), "UTF-8");
    if (!catalogue.isEmpty())
        DBSETLDBNAME(login.get(), catalogue.constData());
    DBSETLVERSION(login.get(), DBVERSION_74);

    // The server is named as "host:port", for example "h" and 1433 give "h:1433".
    const QByteArray server = endpoint.host.toUtf8() + ':' + QByteArray::number(endpoint.port);
    // The connect time-out covers the whole dbopen, including the login.
    call.startStep(endpoint.connectTimeoutSeconds);
    const std::unique_ptr<DBPROCESS, ProcessDeleter> proc(dbopen(login.get(), server.constData()));
    if (!proc)
        return failed("connect");
    // Installed once a connection exists. Before that, a cancel is noticed through the SYBETIME
    // ticks in onLibraryError.
    dbsetinterrupt(proc.get(), checkInterrupt, handleInterrupt);

    const QList<Param> params = reportParams(report);
    const QList<Param> key{params.at(params.size() - 2), params.at(params.size() - 1)};
    std::optional<qint64> count;
    // The count and the write that follows each get a fresh command time-out.
    call.startStep(endpoint.commandTimeoutSeconds);
    if (!execute(proc.get(), call, remoteCountSql(), key, &count))
        return failed("count");
    if (!count)
        return outcome(Kind::Failed, QStringLiteral("count: no row"));
    call.startStep(endpoint.commandTimeoutSeconds);
    // A count of 0 or of 2 or more inserts a new row; only a single existing row is updated.
    if (*count == 1) {
        if (!execute(proc.get(), call, remoteUpdateSql(), params))
            return failed("update");
        return outcome(Kind::Updated);
    }
    if (!execute(proc.get(), call, remoteInsertSql(), params))
        return failed("insert");
    return outcome(Kind::Inserted);
}

} // namespace feedback
