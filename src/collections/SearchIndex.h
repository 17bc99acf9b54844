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
// The question-bank tool builds the index. An import does not write its
// rows' documents in its own transaction (they would cost as much as the
// rows): it commits the rows with a mark (ZT_SEARCH_BEHIND) naming the first
// row the index lacks, and the documents are added after it, a slice of
// rows per transaction, each moving the mark on. While the mark is there the
// search reads the question tables themselves, so its hits are exact at
// every moment; a crash leaves the mark, and the next open goes on from it.
// A bank without the index (built before it existed, or restored from such a
// backup) is searched by the full scan.

#include <QString>
#include <QStringList>

#include <functional>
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

// True when the bank carries the index and it holds every question row: no
// import's rows are waiting for their documents.
bool searchIndexCurrent(store::Database &db);

// The first question row the index lacks (rows from it on, in every scope,
// have no document yet); none when it lacks nothing.
std::optional<qint64> searchIndexBehindFrom(store::Database &db);

// Builds (or rebuilds) the index of every scope from the question tables,
// inside one transaction; the index then lacks nothing.
void buildSearchIndex(store::Database &db);

// Adds the documents of the rows the index lacks, in slices of rows of one
// transaction each that also moves the mark on, so what is written is kept
// however the work ends. `goOn` is asked before every document; when it
// says no, the slice under way is undone and false returned (the mark
// stays where the last finished slice left it). True once the index lacks
// nothing. Throws DbError.
bool catchUpSearchIndex(store::Database &db, const std::function<bool()> &goOn = {});

// Marks the rows an import writes as lacking their documents, in the
// caller's transaction: told of each question row as it is written (rows
// come in ascending LEVEL_ID order), it notes the first row of a searched
// table in the mark, so the import's commit brings the rows and the mark
// together and its failure neither. A bank without the index gets no mark.
class SearchIndexAdditions {
public:
    SearchIndexAdditions();
    ~SearchIndexAdditions();
    SearchIndexAdditions(const SearchIndexAdditions &) = delete;
    SearchIndexAdditions &operator=(const SearchIndexAdditions &) = delete;

    // A question row as written: its table and its LEVEL_ID (the texts are
    // read back by the catch-up, which must work from the file alone).
    void add(store::Database &db, const char *questionTable, qint64 levelId, const QString &text, const QStringList &options);

private:
    std::optional<bool> m_indexed;
    bool m_marked = false;
};

} // namespace collections
