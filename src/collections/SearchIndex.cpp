#include "collections/SearchIndex.h"

#include "collections/CollectionsLog.h"
#include "store/Database.h"

#include <QSet>
#include <QStringList>

namespace collections {

using store::Database;
using store::Statement;

namespace {

// The index's tokenizer ("simple") splits ASCII text at every character
// that is not a letter or digit and keeps every byte outside ASCII.
bool isWordCharacter(char32_t c)
{
    return c >= 0x80 || (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool isSurrogate(char32_t c)
{
    return c >= 0xd800 && c <= 0xdfff;
}

QString pair(char32_t a, char32_t b)
{
    const char32_t both[2] = {a, b};
    return QString::fromUcs4(both, 2);
}

struct ScopeTables {
    const char *index;
    const char *questions;
    const char *options; // nullptr: the scope searches the question text only
};

constexpr ScopeTables kScopes[] = {
    {kSearchIndexSingle, "ICOM_RADIO_LEVEL_TABLE", "ICOM_RADIO_QUESTION_TABLE"},
    {kSearchIndexShared, "ICOM_B_RADIO_LEVEL_TABLE", nullptr},
    {kSearchIndexCase, "ICOM_ALL_LEVEL_TABLE", "ICOM_ALL_QUESTION_TABLE"},
};

// Adds the words of `text` not yet in `seen` to `words`: a word found twice
// in a document narrows nothing further down.
void addWords(const QString &text, QSet<QString> &seen, QStringList &words)
{
    const QString all = searchIndexWords(text);
    for (const QString &w : all.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!seen.contains(w)) {
            seen.insert(w);
            words << w;
        }
    }
}

void buildScope(Database &db, const ScopeTables &scope)
{
    const QString index = QLatin1String(scope.index);
    db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + index);
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts4(words, content=\"\")").arg(index));
    // Rows and their options in LEVEL_ID order, so one pass collects each
    // row's document.
    const QString sql =
        scope.options
            ? QStringLiteral("select a.LEVEL_ID, a.LEVEL_VALUE, b.QUESTION_VALUE from %1 a left join %2 b "
                             "on b.LEVEL_ID=a.LEVEL_ID order by a.LEVEL_ID")
                  .arg(QLatin1String(scope.questions), QLatin1String(scope.options))
            : QStringLiteral("select a.LEVEL_ID, a.LEVEL_VALUE, null from %1 a order by a.LEVEL_ID")
                  .arg(QLatin1String(scope.questions));
    Statement rows = db.prepare(sql);
    Statement insert = db.prepare(QStringLiteral("INSERT INTO %1 (docid, words) VALUES (?1, ?2)").arg(index));
    qint64 current = 0;
    bool haveRow = false;
    QSet<QString> seen;
    QStringList words;
    int documents = 0;
    const auto flush = [&] {
        if (!haveRow)
            return;
        insert.reset();
        insert.bindAll(current, words.join(QLatin1Char(' ')));
        insert.run();
        ++documents;
    };
    while (rows.next()) {
        const qint64 id = rows.integer(0);
        if (!haveRow || id != current) {
            flush();
            current = id;
            haveRow = true;
            seen.clear();
            words.clear();
            addWords(rows.text(1), seen, words);
        }
        if (!rows.isNull(2))
            addWords(rows.text(2), seen, words);
    }
    flush();
    // Merges the index's segments into one: the program only reads it.
    db.exec(QStringLiteral("INSERT INTO %1 (%1) VALUES ('optimize')").arg(index));
    qCInfo(lcCollections) << "search index" << index << documents << "rows";
}

} // namespace

QString searchIndexWords(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    QString out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const char32_t a = points[i];
        const char32_t b = points[i + 1];
        if (!isWordCharacter(a) || !isWordCharacter(b) || isSurrogate(a) || isSurrogate(b))
            continue;
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += pair(a, b);
    }
    return out;
}

std::optional<QString> searchIndexQuery(const QString &likeText)
{
    const QList<uint> points = likeText.toUcs4();
    QStringList terms;
    for (qsizetype i = 0; i < points.size(); ++i) {
        // LIKE reads the pattern only up to a NUL: what follows one is no
        // part of what a hit must contain.
        if (points[i] == 0)
            return std::nullopt;
    }
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const char32_t a = points[i];
        const char32_t b = points[i + 1];
        // Wildcards are no word characters, so they break pairs as well.
        if (!isWordCharacter(a) || !isWordCharacter(b) || isSurrogate(a) || isSurrogate(b))
            continue;
        // A word character is never a double quote, so quoting is safe;
        // quoted, no word is read as an operator of the query syntax.
        const QString term = QLatin1Char('"') + pair(a, b) + QLatin1Char('"');
        if (!terms.contains(term))
            terms << term;
    }
    if (terms.isEmpty())
        return std::nullopt;
    return terms.join(QLatin1Char(' '));
}

bool hasSearchIndex(Database &db)
{
    Statement st = db.prepare(QStringLiteral("select count(*) from sqlite_master where type='table' and name in (?1, ?2, ?3)"));
    st.bindAll(QString::fromLatin1(kSearchIndexSingle), QString::fromLatin1(kSearchIndexShared), QString::fromLatin1(kSearchIndexCase));
    return st.next() && st.integer(0) == 3;
}

void buildSearchIndex(Database &db)
{
    store::Transaction tx(db);
    for (const ScopeTables &scope : kScopes)
        buildScope(db, scope);
    tx.commit();
}

} // namespace collections
