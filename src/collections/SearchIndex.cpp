#include "collections/SearchIndex.h"

#include "collections/CollectionsLog.h"
#include "store/Database.h"

#include <QStringList>

#include <algorithm>
#include <vector>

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

// Adds the pairs of neighbouring word characters of `text` to `pairs`, each
// as one number (the first character in the high half): the words of
// searchIndexWords without building a string for each.
void addPairs(const QString &text, std::vector<quint64> &pairs)
{
    const QList<uint> points = text.toUcs4();
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const char32_t a = points[i];
        const char32_t b = points[i + 1];
        if (!isWordCharacter(a) || !isWordCharacter(b) || isSurrogate(a) || isSurrogate(b))
            continue;
        pairs.push_back((quint64(a) << 32) | b);
    }
}

// The document of a row: each of its words once (a word found twice in a
// document narrows nothing further down), separated by blanks.
void writeDocument(std::vector<quint64> &pairs, QString &out)
{
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    out.clear();
    out.reserve(static_cast<qsizetype>(pairs.size()) * 5);
    const auto append = [&out](char32_t c) {
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(static_cast<char16_t>(c));
        }
    };
    for (const quint64 p : pairs) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        append(char32_t(p >> 32));
        append(char32_t(p & 0xffffffffu));
    }
}

// Makes the scope's index anew with the documents of every row.
void buildScope(Database &db, const ScopeTables &scope)
{
    const QString index = QLatin1String(scope.index);
    db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + index);
    // Contentless, and without the per-document sizes and totals that only
    // ranking reads (matchinfo=fts3): the search asks for row ids alone, and
    // keeping those figures costs an import a third of its index time.
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts4(words, content=\"\", matchinfo=fts3)").arg(index));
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
    std::vector<quint64> pairs;
    QString document;
    int documents = 0;
    const auto flush = [&] {
        if (!haveRow)
            return;
        writeDocument(pairs, document);
        insert.reset();
        insert.bindAll(current, document);
        insert.run();
        ++documents;
    };
    while (rows.next()) {
        const qint64 id = rows.integer(0);
        if (!haveRow || id != current) {
            flush();
            current = id;
            haveRow = true;
            pairs.clear();
            addPairs(rows.text(1), pairs);
        }
        if (!rows.isNull(2))
            addPairs(rows.text(2), pairs);
    }
    flush();
    // Merges the index's segments into one: the program mostly reads it.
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

struct SearchIndexAdditions::Scope {
    const ScopeTables *tables;
    Statement insert;
};

SearchIndexAdditions::SearchIndexAdditions() = default;
SearchIndexAdditions::~SearchIndexAdditions() = default;

void SearchIndexAdditions::add(Database &db, const char *questionTable, qint64 levelId, const QString &text,
                               const QStringList &options)
{
    if (!m_indexed) {
        m_indexed = hasSearchIndex(db);
        if (*m_indexed)
            for (const ScopeTables &scope : kScopes)
                m_scopes.push_back({&scope, db.prepare(QStringLiteral("INSERT INTO %1 (docid, words) VALUES (?1, ?2)")
                                                           .arg(QLatin1String(scope.index)))});
    }
    const auto scope = std::find_if(m_scopes.begin(), m_scopes.end(),
                                    [questionTable](const Scope &s) { return qstrcmp(s.tables->questions, questionTable) == 0; });
    if (scope == m_scopes.end())
        return; // not searched, or no index
    m_pairs.clear();
    addPairs(text, m_pairs);
    // The scope's search looks at the options only where it has an option table.
    if (scope->tables->options)
        for (const QString &option : options)
            addPairs(option, m_pairs);
    writeDocument(m_pairs, m_document);
    scope->insert.reset();
    scope->insert.bindAll(levelId, m_document);
    scope->insert.run();
}

} // namespace collections
