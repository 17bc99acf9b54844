/*
 * Writes a Bank into a new encrypted database file. writeBank checks the output path and reserves
 * a temporary file beside it. It then opens that file with the key, creates the schema, fills it
 * through insertBank and builds the search index. Only then does it rename the file over the
 * target. insertBank writes the lookup tables first, then the question and option rows, all inside
 * one transaction. Each per-node-kind table gets its statement prepared once and reused.
 * levelColumns decides the optional columns of each question table, and levelInsertSql and the
 * binding loop in insertBank must follow the same column order.
 */
#include "tools/qbank/BankWriter.h"

#include "collections/SearchIndex.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "tools/qbank/QbankLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qbank {

namespace {

using store::Database;
using store::Statement;

// Which of the optional columns a question table has.
struct LevelColumns {
    // Set for every kind that levelColumns lists; it adds UPPER_LEVEL_ID, bound from an optional
    // value.
    bool upper = false;
    bool rowKind = false;
    bool answer = false; // Answer_Count and ANSWER
};

// Node kinds not named in the switch get no optional columns, so their rows fill only the seven
// common columns.
LevelColumns levelColumns(int nodeKind)
{
    switch (nodeKind) {
    case store::NodeKind::CaseGroup:
        return {true, true, false};
    case store::NodeKind::Exercise:
        return {true, true, true};
    case store::NodeKind::Subjective:
        return {true, false, false};
    case store::NodeKind::SharedOption:
    case store::NodeKind::Reading:
        return {true, false, true};
    default:
        return {};
    }
}

// Column list and numbered placeholders for one question table. For an Exercise table: 7 common
// columns plus UPPER_LEVEL_ID, LEVEL_TYPE, Answer_Count and ANSWER gives 11 columns and ?1 to ?11.
QString levelInsertSql(const store::NodeKindTables &t)
{
    const LevelColumns c = levelColumns(t.kind);
    QStringList cols{QStringLiteral("LEVEL_ID"), QStringLiteral("TREE_ID"), QStringLiteral("LEVEL_CODE"),
                     QStringLiteral("LEVEL_VALUE"), QStringLiteral("EXPLAIN_VALUE"), QStringLiteral("CONFIG_ID"),
                     QStringLiteral("SUBJECT_ID")};
    if (c.upper)
        cols << QStringLiteral("UPPER_LEVEL_ID");
    if (c.rowKind)
        cols << QStringLiteral("LEVEL_TYPE");
    if (c.answer)
        cols << QStringLiteral("Answer_Count") << QStringLiteral("ANSWER");
    QStringList params;
    // One placeholder per column, numbered by position, so insertBank can bind the optional
    // columns by index starting at 8.
    for (int i = 1; i <= cols.size(); ++i)
        params << QStringLiteral("?%1").arg(i);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QLatin1String(t.questionTable), cols.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

// Linear search of store::kNodeKinds for the slot that indexes the per-kind statement arrays. A
// kind missing from that table throws, which aborts the whole insert before the commit.
std::size_t slotOf(int nodeKind)
{
    for (std::size_t i = 0; i < store::kNodeKinds.size(); ++i)
        if (store::kNodeKinds[i].kind == nodeKind)
            return i;
    throw ToolError(QStringLiteral("node kind %1 has no question table").arg(nodeKind));
}

// An empty optional becomes a null QVariant rather than a number, so a missing parent, upper row
// or answer count is bound without a value.
QVariant optionalValue(const std::optional<qint64> &v)
{
    return v ? QVariant(*v) : QVariant();
}

} // namespace

void insertBank(const Bank &bank, Database &db)
{
    // Nothing is committed until tx.commit() at the end, so any throw below leaves the database
    // without a partial bank.
    store::Transaction tx(db);

    // kemu is optional and, when present, is a single row.
    if (bank.kemu) {
        Statement st = db.prepare(QStringLiteral("INSERT INTO kemu (ID, mz) VALUES (?1, ?2)"));
        st.bindAll(bank.kemu->id, bank.kemu->mz).run();
    }
    {
        Statement st = db.prepare(
            QStringLiteral("INSERT INTO ICOM_SUBJECT_TYPE_TABLE (SUBJECT_TYPE_ID, SUBJECT_TYPE_TITLE) VALUES (?1, ?2)"));
        for (const auto &r : bank.subjectTypes) {
            st.bindAll(r.id, r.title).run();
            // Reset lets the same prepared statement run again with the next row's values; without
            // it the next bind and run would act on a finished statement.
            st.reset();
        }
    }
    {
        Statement st =
            db.prepare(QStringLiteral("INSERT INTO ICOM_SUBJECT_TYPE_CONFIG (CONFIG_ID, SUBJECT_TYPE_ID) VALUES (?1, ?2)"));
        for (const auto &r : bank.configs) {
            st.bindAll(r.config, r.subjectType).run();
            st.reset();
        }
    }
    {
        Statement st = db.prepare(QStringLiteral("INSERT INTO problem_type_config (CONFIG_ID, SUBJECT_TYPE_ID, "
                                                 "SUBJECT_TYPE_TITLE, Real_Type_id) VALUES (?1, ?2, ?3, ?4)"));
        for (const auto &r : bank.problemTypes) {
            st.bindAll(r.config, r.subjectType, r.title, r.realType).run();
            st.reset();
        }
    }
    {
        Statement st = db.prepare(
            QStringLiteral("INSERT INTO ICOM_OUTLINE_TABLE (OUTLINE_ID, ICO_OUTLINE_ID, OUTLINE_TITLE) VALUES (?1, ?2, ?3)"));
        for (const auto &r : bank.outline) {
            st.bindAll(r.id, optionalValue(r.parent), r.title).run();
            st.reset();
        }
    }
    {
        Statement st = db.prepare(
            QStringLiteral("INSERT INTO ICOM_OUTLINE_VALUE_TABLE (OUTLINE_ID, OUTLINE_VALUE_STR) VALUES (?1, ?2)"));
        for (const auto &r : bank.outlineTexts) {
            st.bindAll(r.id, r.html).run();
            st.reset();
        }
    }
    {
        Statement st = db.prepare(QStringLiteral("INSERT INTO ICOM_QUESTION_TREE_TABLE (TREE_ID, ICO_TREE_ID, TREE_TITLE, "
                                                 "ORDERNUMBER, LEVEL_TYPE, SUBJECT_ID) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
        for (const auto &r : bank.tree) {
            st.bindAll(r.id, r.parent, r.title, r.order, r.kind, r.subject).run();
            st.reset();
        }
    }

    // One lazily prepared statement per node kind. A slot stays invalid until the first row of
    // that kind arrives, so kinds with no rows never prepare SQL for their tables.
    std::array<Statement, store::kNodeKinds.size()> levelInserts;
    std::array<Statement, store::kNodeKinds.size()> optionInserts;
    for (const LevelRow &r : bank.levels) {
        const std::size_t slot = slotOf(r.nodeKind);
        const store::NodeKindTables &t = store::kNodeKinds[slot];
        Statement &st = levelInserts[slot];
        if (!st.isValid())
            st = db.prepare(levelInsertSql(t));
        st.bindAll(r.levelId, r.treeId, r.code, r.value, r.explain, r.config,
                   r.subject);
        const LevelColumns c = levelColumns(t.kind);
        // Optional columns continue at index 8, after the seven common ones, in the order
        // levelInsertSql lists them. A SharedOption row binds UPPER_LEVEL_ID to 8, Answer_Count to
        // 9 and ANSWER to 10. A Subjective row binds only 8.
        int i = 8;
        if (c.upper)
            st.bind(i++, optionalValue(r.upper));
        if (c.rowKind)
            st.bind(i++, r.rowKind);
        if (c.answer) {
            st.bind(i++, optionalValue(r.answerCount));
            st.bind(i++, r.answer);
        }
        st.run();
        st.reset();
    }
    for (const OptionRow &r : bank.options) {
        const std::size_t slot = slotOf(r.nodeKind);
        const store::NodeKindTables &t = store::kNodeKinds[slot];
        // A kind whose tables entry has no option table cannot take option rows; this throws and
        // rolls the whole bank back.
        if (!t.optionTable)
            throw ToolError(QStringLiteral("node kind %1 has no option table").arg(r.nodeKind));
        Statement &st = optionInserts[slot];
        if (!st.isValid())
            st = db.prepare(QStringLiteral("INSERT INTO %1 (QUESTION_ID, LEVEL_ID, QUESTION_CODE, QUESTION_VALUE, "
                                           "IF_RIGHT) VALUES (?1, ?2, ?3, ?4, ?5)")
                                .arg(QLatin1String(t.optionTable)));
        st.bindAll(r.questionId, r.levelId, r.code, r.value, r.ifRight).run();
        st.reset();
    }
    tx.commit();
}

void writeBank(const Bank &bank, const QString &outPath, const QString &key)
{
    const QFileInfo out(outPath);
    // Checked up front so the message names the output path instead of a temporary file that could
    // not be created.
    if (!out.dir().exists())
        throw ToolError(QStringLiteral("%1: the output folder does not exist").arg(QDir::toNativeSeparators(outPath)));
    if (out.isDir())
        throw ToolError(QStringLiteral("%1: is a folder").arg(QDir::toNativeSeparators(outPath)));

    // SQLite takes an empty file for an empty database, so the reserved
    // temporary name can be opened as it is.
    QTemporaryFile temp(out.absoluteFilePath() + QStringLiteral(".building-XXXXXX"));
    if (!temp.open())
        throw ToolError(QStringLiteral("%1: cannot create a file in the output folder: %2")
                            .arg(QDir::toNativeSeparators(outPath), temp.errorString()));
    // Only the name is kept. Closing releases the file for the database to open, while
    // QTemporaryFile still removes it when `temp` goes out of scope, which cleans up after any
    // throw below.
    const QString tempPath = temp.fileName();
    temp.close();
    {
        Database db;
        db.open(tempPath, key, Database::OpenMode::CreateIfMissing);
        store::createSchema(db);
        insertBank(bank, db);
        // The search finds its rows through the index instead of reading
        // every question; it is part of every bank the tool writes.
        collections::buildSearchIndex(db);
    }
    // QTemporaryFile creates its file readable by the owner only. This gives the finished bank
    // ordinary read access for group and others.
    QFile::setPermissions(tempPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // rename(2) replaces an existing target in one step.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(out.absoluteFilePath()).constData()) != 0)
        throw ToolError(QStringLiteral("%1: cannot replace the file: %2")
                            .arg(QDir::toNativeSeparators(outPath), QString::fromLocal8Bit(std::strerror(errno))));
    // The file now lives under outPath, so auto-removal is turned off and the destructor does not
    // try to delete it under its temporary name.
    temp.setAutoRemove(false);
    qCInfo(lcQbank) << "bank written:" << outPath << bank.levels.size() << "question rows";
}

} // namespace qbank
