/*
 * Builds the table of hostile texts and the helpers tests pair with it: turning the table into
 * QtTest data rows, writing an unencrypted SQLite file, predicting what a stored text field keeps
 * of a string, and dumping the schema so it can be compared before and after.
 */
#include "support/HostileText.h"

#include <QFile>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

namespace testsupport {

QList<HostileText> hostileTexts()
{
    // Repeats the phrase, which mixes Chinese, ASCII, % and _, until there are at least 2^20
    // UTF-16 units, then cuts it to exactly 1 << 20, so the last phrase may be cut short.
    QString megabyte;
    megabyte.reserve(1 << 20);
    while (megabyte.size() < (1 << 20))
        megabyte += QStringLiteral("阿司匹林 aspirin 100% a_b ");
    megabyte.truncate(1 << 20);
    return {
        {"quotes", QStringLiteral("it's \"quoted\" 'twice'")},
        {"percent and underscore", QStringLiteral("100%_用量_%")},
        {"comment dashes", QStringLiteral("用量 -- 以下为注释")},
        {"statement end and drop", QStringLiteral("x'); drop table tbl_collect; --")},
        {"NUL inside", QStringLiteral("前") + QChar(u'\0') + QStringLiteral("后")},
        {"lone high surrogate", QStringLiteral("前") + QChar(0xD83D) + QStringLiteral("后")},
        {"lone low surrogate", QStringLiteral("前") + QChar(0xDE00) + QStringLiteral("后")},
        {"right-to-left marks", QStringLiteral("\u202E用药\u200F安全\u202C")},
        {"markup", QStringLiteral("<b>粗</b>&amp;<img src=x onerror=\"document.title='pwned'\">")},
        {"script", QStringLiteral("<script>document.title='pwned'</script>笔记")},
        {"one megabyte", megabyte},
    };
}

void addHostileTextRows()
{
    QTest::addColumn<QString>("text");
    for (const HostileText &h : hostileTexts())
        QTest::newRow(h.name) << h.text;
}

bool writePlainSqlite(const QString &path, const char *sql)
{
    sqlite3 *raw = nullptr;
    // The && skips the exec when the open fails. sqlite3_close still runs on every path, because
    // sqlite3_open can hand back a handle even when it fails, and closing a null handle does
    // nothing.
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &raw) == SQLITE_OK &&
              sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(raw);
    return ok;
}

QString storedForm(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Walks the UTF-16 units. A high surrogate followed by a low one is a valid pair: both are
    // copied and the low one is skipped. Any other surrogate is lone. Example: "前" + 0xD83D + "后"
    // becomes "前" + U+FFFD + "后".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
    }
    return out;
}

QString schemaOf(store::Database &db)
{
    QString out;
    // Sorting by type and then name makes two dumps of the same objects compare equal, whatever
    // order the objects were created in.
    store::Statement st = db.prepare(QStringLiteral("select type, name, sql from sqlite_master order by type, name"));
    while (st.next())
        out += st.text(0) + QLatin1Char(' ') + st.text(1) + QLatin1Char(' ') + st.text(2) + QLatin1Char('\n');
    return out;
}

} // namespace testsupport
