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
// The question-bank tool builds the index; an import adds its rows. A bank
// without it (built before it existed, or restored from such a backup) is
// searched by the full scan.

#include <QString>

#include <optional>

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

// Adds the rows whose LEVEL_ID is `firstLevelId` or above to the index of a
// bank that carries one (rows imported after the bank was built); a bank
// without the index is left without it. Runs inside a savepoint, so it joins
// the caller's transaction.
void indexNewRows(store::Database &db, qint64 firstLevelId);

} // namespace collections
