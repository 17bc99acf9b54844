/*
 * Implements `qbank chapters`. runChapters parses a database path and a tree id, then opens the
 * database with the key. chapterListOf first checks that the node exists and then hands off to
 * store::buildChapterList. writeChapterList prints each row as three tab-separated fields, with
 * oneLineField escaping each text field.
 */
#include "tools/qbank/Chapters.h"

#include "store/Database.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/Commands.h"

#include <QTextStream>

namespace qbank {

namespace {

// Escapes each character on its own, so a title holding a tab becomes the two characters backslash
// and t. A backslash in the text is doubled, which keeps it apart from an escape.
QString oneLineField(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QList<store::ChapterRow> chapterListOf(store::Database &db, qint64 treeId)
{
    // The program only ever clicks nodes it shows; an id that names no node
    // is a typing mistake, not an empty list.
    store::Statement node = db.prepare(QStringLiteral("select 1 from ICOM_QUESTION_TREE_TABLE where TREE_ID=?1"));
    node.bind(1, treeId);
    // No row means no node with that id; a node that exists but has no children still reaches
    // buildChapterList and gives an empty list.
    if (!node.next())
        throw ToolError(QStringLiteral("no question-bank node with tree id %1").arg(treeId));
    return store::buildChapterList(db, treeId);
}

void writeChapterList(const QList<store::ChapterRow> &rows, QTextStream &out)
{
    for (const store::ChapterRow &row : rows)
        out << oneLineField(row.chapters) << '\t' << oneLineField(row.title) << '\t' << row.problemCount << '\n';
}

int runChapters(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto a = parseArguments(args, {QStringLiteral("key")}, err);
    // A parse failure also lands here, with this message, since parseArguments has already written
    // its own reason to err.
    if (!a || a->positional.size() != 2) {
        err << "qbank chapters: needs a database file and a tree id\n"
            << "usage: qbank chapters <db> <tree_id> [--key K]\n";
        return kExitUsage;
    }
    const QString path = a->positional.at(0);
    bool ok = false;
    // toLongLong rejects anything that is not a whole number, such as "12a", and the id is
    // reported back as typed.
    const qint64 treeId = a->positional.at(1).toLongLong(&ok);
    if (!ok) {
        err << "qbank chapters: tree id \"" << a->positional.at(1) << "\" is not a number\n";
        return kExitUsage;
    }

    // Rows are collected inside the try and printed after it, so a failure writes nothing to
    // `out`.
    QList<store::ChapterRow> rows;
    try {
        store::Database db;
        db.open(path, a->key());
        rows = chapterListOf(db, treeId);
    } catch (const ToolError &e) {
        err << "qbank chapters: " << path << ": " << e.message() << '\n';
        return kExitFailed;
    } catch (const store::DbError &e) {
        err << "qbank chapters: " << e.message() << '\n';
        return kExitFailed;
    }
    writeChapterList(rows, out);
    return kExitOk;
}

} // namespace qbank
