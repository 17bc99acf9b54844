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

// The query that reads a scope's rows and their options in LEVEL_ID order,
// so one pass collects each row's document; `where` narrows the rows down.
QString scopeRowsSql(const ScopeTables &scope, const QString &where)
{
    return scope.options ? QStringLiteral("select a.LEVEL_ID, a.LEVEL_VALUE, b.QUESTION_VALUE from %1 a left join %2 b "
                                          "on b.LEVEL_ID=a.LEVEL_ID %3 order by a.LEVEL_ID")
                               .arg(QLatin1String(scope.questions), QLatin1String(scope.options), where)
                         : QStringLiteral("select a.LEVEL_ID, a.LEVEL_VALUE, null from %1 a %2 order by a.LEVEL_ID")
                               .arg(QLatin1String(scope.questions), where);
}

QString insertSql(const ScopeTables &scope)
{
    return QStringLiteral("INSERT INTO %1 (docid, words) VALUES (?1, ?2)").arg(QLatin1String(scope.index));
}

// Inserts the document of every row `rows` returns (LEVEL_ID, its text, one
// option's text per line). False when `goOn` said no before a document.
bool indexRows(Statement &rows, Statement &insert, const std::function<bool()> &goOn, int &documents)
{
    qint64 current = 0;
    bool haveRow = false;
    std::vector<quint64> pairs;
    QString document;
    const auto flush = [&] {
        if (!haveRow)
            return true;
        if (goOn && !goOn())
            return false;
        writeDocument(pairs, document);
        insert.reset();
        insert.bindAll(current, document);
        insert.run();
        ++documents;
        return true;
    };
    while (rows.next()) {
        const qint64 id = rows.integer(0);
        if (!haveRow || id != current) {
            if (!flush())
                return false;
            current = id;
            haveRow = true;
            pairs.clear();
            addPairs(rows.text(1), pairs);
        }
        if (!rows.isNull(2))
            addPairs(rows.text(2), pairs);
    }
    return flush();
}

// Makes the scope's index anew with the documents of every row.
void buildScope(Database &db, const ScopeTables &scope)
{
    const QString index = QLatin1String(scope.index);
    db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + index);
    // Contentless, and without the per-document sizes and totals that only
    // ranking reads (matchinfo=fts3): the search asks for row ids alone, and
    // keeping those figures costs a third of the index's writing time.
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts4(words, content=\"\", matchinfo=fts3)").arg(index));
    Statement rows = db.prepare(scopeRowsSql(scope, QString()));
    Statement insert = db.prepare(insertSql(scope));
    int documents = 0;
    indexRows(rows, insert, {}, documents);
    // Merges the index's segments into one: the program mostly reads it.
    db.exec(QStringLiteral("INSERT INTO %1 (%1) VALUES ('optimize')").arg(index));
    qCInfo(lcCollections) << "search index" << index << documents << "rows";
}

constexpr char kBehindTable[] = "ZT_SEARCH_BEHIND";

// The span of LEVEL_IDs the catch-up writes in one transaction: short
// enough that a write on the program's main connection waits for a slice
// well inside its busy timeout (a slice of full rows takes under a second),
// long enough that the commits do not cost much (a third of this span made
// the catch-up half as slow again).
constexpr qint64 kCatchUpSpan = 32768;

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

std::optional<qint64> searchIndexBehindFrom(Database &db)
{
    // A file that has not taken the step making the mark (one only read)
    // has never had an import behind its index.
    if (!db.tableExists(QLatin1String(kBehindTable)))
        return std::nullopt;
    Statement st = db.prepare(QStringLiteral("select FROM_LEVEL_ID from ZT_SEARCH_BEHIND where ID = 1"));
    if (!st.next())
        return std::nullopt;
    return st.integer(0);
}

bool searchIndexCurrent(Database &db)
{
    return hasSearchIndex(db) && !searchIndexBehindFrom(db);
}

void buildSearchIndex(Database &db)
{
    store::Transaction tx(db);
    for (const ScopeTables &scope : kScopes)
        buildScope(db, scope);
    if (db.tableExists(QLatin1String(kBehindTable)))
        db.exec(QStringLiteral("DELETE FROM ZT_SEARCH_BEHIND"));
    tx.commit();
}

bool catchUpSearchIndex(Database &db, const std::function<bool()> &goOn)
{
    if (!searchIndexBehindFrom(db))
        return true;
    if (!hasSearchIndex(db)) {
        // Nothing to bring up to date: the search scans such a bank anyway.
        db.exec(QStringLiteral("DELETE FROM ZT_SEARCH_BEHIND"));
        return true;
    }
    struct ScopeStatements {
        Statement rows;   // ?1 ≤ LEVEL_ID < ?2
        Statement insert;
        Statement next;   // the first LEVEL_ID from ?1 on
    };
    std::vector<ScopeStatements> scopes;
    for (const ScopeTables &scope : kScopes)
        scopes.push_back({db.prepare(scopeRowsSql(scope, QStringLiteral("where a.LEVEL_ID >= ?1 and a.LEVEL_ID < ?2"))),
                          db.prepare(insertSql(scope)),
                          db.prepare(QStringLiteral("select min(LEVEL_ID) from %1 where LEVEL_ID >= ?1").arg(QLatin1String(scope.questions)))});
    Statement read = db.prepare(QStringLiteral("select FROM_LEVEL_ID from ZT_SEARCH_BEHIND where ID = 1"));
    Statement move = db.prepare(QStringLiteral("update ZT_SEARCH_BEHIND set FROM_LEVEL_ID = ?1 where ID = 1"));
    Statement done = db.prepare(QStringLiteral("delete from ZT_SEARCH_BEHIND"));
    int documents = 0;
    for (;;) {
        // The mark is read again in each slice's transaction: an import may
        // have moved it back between two slices.
        store::Transaction tx(db);
        read.reset();
        if (!read.next()) {
            tx.commit();
            break;
        }
        const qint64 from = read.integer(0);
        const qint64 to = from + kCatchUpSpan;
        std::optional<qint64> next;
        for (ScopeStatements &scope : scopes) {
            scope.rows.reset();
            scope.rows.bindAll(from, to);
            if (!indexRows(scope.rows, scope.insert, goOn, documents)) {
                qCInfo(lcCollections) << "search index catch-up stopped at row" << from;
                return false;
            }
            // Where the next slice starts: over any gap in the ids.
            scope.next.reset();
            scope.next.bind(1, to);
            if (scope.next.next() && !scope.next.isNull(0))
                next = std::min(next.value_or(scope.next.integer(0)), scope.next.integer(0));
        }
        if (next) {
            move.reset();
            move.bind(1, *next).run();
        } else {
            done.reset();
            done.run();
        }
        tx.commit();
        if (!next)
            break;
    }
    qCInfo(lcCollections) << "search index caught up:" << documents << "rows added";
    return true;
}

SearchIndexAdditions::SearchIndexAdditions() = default;
SearchIndexAdditions::~SearchIndexAdditions() = default;

void SearchIndexAdditions::add(Database &db, const char *questionTable, qint64 levelId, const QString &, const QStringList &)
{
    if (m_marked)
        return;
    if (!m_indexed)
        m_indexed = hasSearchIndex(db);
    if (!*m_indexed)
        return;
    const bool searched = std::any_of(std::begin(kScopes), std::end(kScopes),
                                      [questionTable](const ScopeTables &s) { return qstrcmp(s.questions, questionTable) == 0; });
    if (!searched)
        return;
    // An earlier import's rows still waiting keep the mark where it is: they
    // stand before this one's.
    Statement mark = db.prepare(QStringLiteral("insert or replace into ZT_SEARCH_BEHIND (ID, FROM_LEVEL_ID) values (1, "
                                               "min(?1, coalesce((select FROM_LEVEL_ID from ZT_SEARCH_BEHIND where ID = 1), ?1)))"));
    mark.bind(1, levelId).run();
    m_marked = true;
}

} // namespace collections
