/*
 * Shared fixtures for tests: captured log lines, a temporary program folder registered as the
 * program's folder, databases created with the schema, query helpers that flatten results to text,
 * rewinding the schema to an earlier version, in-process command runs and a CPU load generator.
 * LogLines replaces the global Qt message handler and points one global at itself, so only one
 * instance can be active at a time. OpenProgramFolder builds and fills the database inside its
 * TempProgramFolder before opening TDm_Sqlite on that folder.
 */
#include "support/TestSupport.h"

#include "base/ProgramFolder.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTextStream>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace testsupport {

namespace {
// The instance the static handler writes into; null when none is alive.
LogLines *g_logLines = nullptr;
}

LogLines::LogLines(const QStringList &infoCategories)
{
    QStringList rules;
    for (const QString &category : infoCategories)
        rules << category + QStringLiteral(".info=true");
    // Enables info output only for the named categories. The destructor sets the rules back to
    // empty.
    QLoggingCategory::setFilterRules(rules.join(QLatin1Char('\n')));
    // The pointer is set before the handler is installed, so the first message routed to handle
    // finds it.
    g_logLines = this;
    m_previous = qInstallMessageHandler(&LogLines::handle);
}

LogLines::~LogLines()
{
    qInstallMessageHandler(m_previous);
    g_logLines = nullptr;
    QLoggingCategory::setFilterRules(QString());
}

void LogLines::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only warnings and info messages are kept. Every message is then passed on to the previous
    // handler, so output still appears.
    if (g_logLines && (type == QtWarningMsg || type == QtInfoMsg))
        g_logLines->m_lines << message;
    if (g_logLines && g_logLines->m_previous)
        g_logLines->m_previous(type, context, message);
}

TempProgramFolder::TempProgramFolder()
{
    QDir d(m_dir.path());
    d.mkpath(QStringLiteral("data"));
    d.mkpath(QStringLiteral("log"));
    d.mkpath(QStringLiteral("images"));
    // The chart library, as the build's program folder carries it.
    QFile::link(QStringLiteral(ZT_APP_DIR "/assets"), d.filePath(QStringLiteral("assets")));
    base::ProgramFolder::set(m_dir.path());
}

TempProgramFolder::~TempProgramFolder()
{
    base::ProgramFolder::reset();
}

OpenProgramFolder::OpenProgramFolder(const QString &key, const std::function<void(store::Database &)> &fill)
{
    {
        store::Database db;
        createDatabase(db, folder.databasePath(), key);
        fill(db);
    }
    dm = std::make_unique<store::TDm_Sqlite>(folder.path(), key);
    dm->open();
}

QString TempProgramFolder::path() const
{
    // The trailing slash lets callers append relative paths directly, as databasePath does.
    return QDir(m_dir.path()).absolutePath() + QLatin1Char('/');
}

QString TempProgramFolder::databasePath() const
{
    return path() + QStringLiteral("data/Qm_Data.db3");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // On failure, QVERIFY and QCOMPARE mark the test failed and return from this helper only; the
    // caller keeps running.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 scalar(store::Database &db, const QString &sql)
{
    store::Statement st = db.prepare(sql);
    // Gives -1 when the query returns no row.
    return st.next() ? st.integer(0) : -1;
}

void createDatabase(store::Database &db, const QString &path, const QString &key)
{
    db.open(path, key, store::Database::OpenMode::CreateIfMissing);
    store::createSchema(db);
}

QString scalarText(store::Database &db, const QString &sql)
{
    store::Statement st = db.prepare(sql);
    return st.next() ? st.text(0) : QStringLiteral("<none>");
}

QStringList rowsText(store::Database &db, const QString &sql)
{
    store::Statement st = db.prepare(sql);
    QStringList out;
    while (st.next()) {
        QStringList cells;
        for (int i = 0; i < st.columnCount(); ++i)
            cells << st.text(i);
        // Example: a row with 1 and "a" becomes "1|a".
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList schemaObjectsMadeBy(const store::SchemaStep &step)
{
    // Anchored at the start of each statement. It captures the first word after CREATE TABLE,
    // INDEX or VIRTUAL TABLE, with an optional IF NOT EXISTS. For example, "CREATE TABLE IF NOT
    // EXISTS t (...)" gives "t". Other statement forms are not matched.
    static const QRegularExpression made(QStringLiteral("^CREATE (?:TABLE|INDEX|VIRTUAL TABLE) (?:IF NOT EXISTS )?(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString &sql : step.statements) {
        const QRegularExpressionMatch m = made.match(sql);
        if (m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

int schemaStepMaking(const QString &name)
{
    // Returns the version of the first step in schemaSteps() order that makes the object, or 0
    // when no step does.
    for (const store::SchemaStep &step : store::schemaSteps())
        if (schemaObjectsMadeBy(step).contains(name))
            return step.version;
    return 0;
}

void rewindSchema(store::Database &db, int version, const QStringList &keep)
{
    const auto steps = store::schemaSteps();
    // Walks from the last step backward and stops at the first step at or below `version`, so the
    // steps must be listed in ascending version order.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->version <= version)
            break;
        const QStringList names = schemaObjectsMadeBy(*step);
        // Within a step, names are dropped in reverse, so an object made later in the step goes
        // before one it was made after.
        for (auto name = names.crbegin(); name != names.crend(); ++name) {
            if (keep.contains(*name))
                continue;
            // Reads the object's real type so the matching DROP form is used. Objects already gone
            // are skipped.
            QString type;
            {
                store::Statement st = db.prepare(QStringLiteral("select type from sqlite_master where name = ?1"));
                st.bind(1, *name);
                if (st.next())
                    type = st.text(0).toUpper();
            }
            if (!type.isEmpty())
                db.exec(QStringLiteral("DROP %1 IF EXISTS %2").arg(type, *name));
        }
    }
    // Leaves the database reporting `version` as its schema version.
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

QString scratchKey()
{
    return QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'");
}

void createScratchDatabase(store::Database &db, const QString &path)
{
    db.open(path, scratchKey(), store::Database::OpenMode::CreateIfMissing);
    // Turns syncing off for speed on a throwaway file.
    db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    store::createSchema(db);
}

ScratchDatabase::ScratchDatabase()
{
    createScratchDatabase(db, dir.filePath(QStringLiteral("bank.db3")));
}

CommandRun runCommand(const std::function<int(const QStringList &, QTextStream &, QTextStream &)> &entry,
                      const QStringList &args)
{
    CommandRun r;
    // The streams write into r.out and r.err and buffer their output, so they are flushed before
    // the strings are returned.
    QTextStream out(&r.out, QIODevice::WriteOnly);
    QTextStream err(&r.err, QIODevice::WriteOnly);
    r.code = entry(args, out, err);
    out.flush();
    err.flush();
    return r;
}

QString sourceDir()
{
    return QStringLiteral(ZT_SOURCE_DIR);
}

QString appDir()
{
    return QStringLiteral(ZT_APP_DIR);
}

struct CpuLoad::State {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

CpuLoad::CpuLoad() : m_state(std::make_unique<State>())
{
    // hardware_concurrency may report 0, hence at least one thread.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
        m_state->threads.emplace_back([state = m_state.get()] {
            // volatile keeps the busy loop from being optimised away. A relaxed load is enough
            // because the threads only watch the one flag.
            volatile unsigned long spin = 0;
            while (!state->stop.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
}

CpuLoad::~CpuLoad()
{
    // Sets the flag and then joins every thread, so destruction blocks until all of them have
    // stopped.
    m_state->stop = true;
    for (std::thread &t : m_state->threads)
        t.join();
}

} // namespace testsupport
