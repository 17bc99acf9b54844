#pragma once

// The question search: replaces the search-result collection with the
// questions whose text contains a piece of text. Plain functions, so the
// dialog stays a thin shell and tests run them on a fixture database.

#include <QString>

namespace store {
class Database;
}

namespace collections {

// Which question tables a search covers.
struct SearchScopes {
    bool single = false;       // single-answer questions and their options
    bool shared = false;       // shared-options groups and their questions
    bool caseAnalysis = false; // case-analysis and shared-stem questions and their options

    bool any() const { return single || shared || caseAnalysis; }
};

enum class SearchOutcome {
    NoScope,          // nothing ticked; nothing changed
    TooShort,         // fewer than three characters; the old results are gone
    SpecialCharacter, // a single quote or a NUL; the old results are gone
    Done,             // the results are the hits of this search
    Error,            // the database failed; the previous results are kept as they were
};

struct SearchReport {
    SearchOutcome outcome = SearchOutcome::NoScope;
    int hits = 0;       // rows stored (Done only)
    bool indexed = false; // the bank's search index narrowed the search down (Done only)
    QString error;      // the database's message (Error only)
};

// The shortest search text, in UTF-16 units (a Chinese character is one).
inline constexpr int kMinSearchLength = 3;

// The longest text the search field takes: far beyond any question's
// wording, and well inside the database's limit on a LIKE pattern.
inline constexpr int kMaxSearchLength = 200;

// `text` without leading and trailing blanks (including full-width ones) and
// control characters.
QString trimSearchText(const QString &text);

// Runs one search into collection kind `kind`. Every search with a scope
// first empties the kind, also one rejected for its text. The whole search
// is one savepoint: when the database fails part-way, nothing of it stays
// and the results of the previous search are left untouched, so a failure
// never shows a half list or silently loses the last good one.
//
// The text is bound as a parameter; "%" and "_" in it keep their LIKE
// meaning. Hits are stored in the order the database returns them; a hit on
// a case-analysis child question is stored as its stem.
//
// Where the bank carries the search index (SearchIndex.h), the index holds
// every row (no import's documents are still to come) and the text has a
// pair of characters to look up, the index names the rows the LIKE rule
// runs on; the hits and their order are those of the full scan. `Scan`
// always scans (comparisons, benchmarks).
enum class SearchMethod { Best, Scan };
SearchReport runSearch(store::Database &db, int kind, const SearchScopes &scopes, const QString &text,
                       SearchMethod method = SearchMethod::Best);

// What the dialog tells the user about an outcome; empty when it says nothing.
QString searchOutcomeMessage(SearchOutcome outcome);

} // namespace collections
