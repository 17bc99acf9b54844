#pragma once

// The search index a question bank may carry: one full-text table (SQLite
// FTS4, contentless) per search scope, one document per question row, its
// docid the row's LEVEL_ID. A document holds every pair of neighbouring
// characters of the row's text and of its options' texts as a word of its
// own ("药物" → "药物"; "ab1" → "ab b1"): single characters are far too
// common in a bank of one subject to narrow anything down, pairs are not.
//
// The index only narrows the search down. A row whose text contains T in
// the LIKE sense contains every pair of neighbouring literal characters of T,
// so the rows the index names are a superset of the hits; the search then
// runs the exact LIKE rule on those rows alone. The hits are therefore the
// same as those of the full scan, in the same order (ascending LEVEL_ID, the
// order the scan visits the question table in).
//
// The question-bank tool builds the index; an import adds the documents of
// its rows as it writes them, inside its own transaction, so the index is
// never behind the questions. A bank without it (built before it existed, or
// restored from such a backup) is searched by the full scan.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace store {
class Database;
}

namespace collections {

// The index table of each scope.
inline constexpr char kSearchIndexSingle[] = "ZT_SEARCH_SINGLE";
inline constexpr char kSearchIndexShared[] = "ZT_SEARCH_SHARED";
inline constexpr char kSearchIndexCase[] = "ZT_SEARCH_CASE";

// The words a text contributes to a document: every pair of neighbouring
// characters (code points) that are both letters or digits of ASCII or
// anything outside ASCII, separated by blanks. Other ASCII characters split
// the text, as they split words for the index's tokenizer.
QString searchIndexWords(const QString &text);

// The full-text query that names every row that can contain `likeText` in
// the LIKE sense: every pair of neighbouring characters of it, neither of
// them a wildcard ("%", "_") nor a splitting character, as a quoted word.
// Empty when the text has no such pair (e.g. "a_b", "%%%"), or holds a
// character the LIKE rule does not read past (NUL): then only the full
// scan can answer.
std::optional<QString> searchIndexQuery(const QString &likeText);

// True when the bank carries the index of every scope.
bool hasSearchIndex(store::Database &db);

// Builds (or rebuilds) the index of every scope from the question tables,
// inside one transaction.
void buildSearchIndex(store::Database &db);

// The documents of the rows an import writes, made from the texts it has in
// memory as each row is written (reading them back would cost as much again)
// and inserted at once into the index of the row's scope, in the caller's
// transaction: the index's own buffer of pending words batches them, so no
// savepoint is opened here (each one would flush that buffer). Rows of other
// tables are ignored; a bank without the index is left without it.
class SearchIndexAdditions {
public:
    SearchIndexAdditions();
    ~SearchIndexAdditions();
    SearchIndexAdditions(const SearchIndexAdditions &) = delete;
    SearchIndexAdditions &operator=(const SearchIndexAdditions &) = delete;

    // A question row as written: its table, its LEVEL_ID, its text and its
    // options' texts. Rows come in ascending LEVEL_ID order.
    void add(store::Database &db, const char *questionTable, qint64 levelId, const QString &text, const QStringList &options);

private:
    struct Scope;
    std::optional<bool> m_indexed;
    std::vector<Scope> m_scopes;
    std::vector<quint64> m_pairs;
    QString m_document;
};

} // namespace collections
