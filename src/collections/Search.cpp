#include "collections/Search.h"

#include "collections/CollectionStore.h"
#include "collections/CollectionsLog.h"
#include "collections/SearchIndex.h"
#include "store/Database.h"

#include <optional>
#include <vector>

namespace collections {

using store::Database;
using store::Statement;

namespace {

// Scope codes stored with each hit (never read back).
constexpr qint64 kScopeSingle = 1;
constexpr qint64 kScopeShared = 2;
constexpr qint64 kScopeCase = 3;

// The text is parameter 1 everywhere. Each scope finds the question rows
// whose own text, or the text of one of their options, contains the text,
// among the rows that have an option (single-answer and case-analysis
// tables); each row once, in LEVEL_ID order. This is what the join
//   select distinct(a.level_id),a.tree_id from <questions> a,<options> b
//   where a.LEVEL_ID= b.LEVEL_ID and ((a.LEVEL_VALUE like …) or (b.QUESTION_VALUE like …))
// returns, written so that each table is read once from end to end (a
// question's own text is matched once, not once per option), and only the
// questions that match are looked up for an option.
const char *const kSingleSql =
    "select a.level_id,a.tree_id from ICOM_RADIO_LEVEL_TABLE a "
    "where (a.LEVEL_VALUE like '%' || ?1 || '%' or a.LEVEL_ID in (select LEVEL_ID from ICOM_RADIO_QUESTION_TABLE "
    "where QUESTION_VALUE like '%' || ?1 || '%')) "
    "and exists (select 1 from ICOM_RADIO_QUESTION_TABLE b where b.LEVEL_ID=a.LEVEL_ID) order by a.LEVEL_ID";
const char *const kSharedSql =
    "select distinct(a.level_id),a.tree_id from ICOM_B_RADIO_LEVEL_TABLE a where a.LEVEL_VALUE like '%' || ?1 || '%'";
const char *const kCaseSql =
    "select a.level_id,a.tree_id,a.upper_level_id from ICOM_ALL_LEVEL_TABLE a "
    "where (a.LEVEL_VALUE like '%' || ?1 || '%' or a.LEVEL_ID in (select LEVEL_ID from ICOM_ALL_QUESTION_TABLE "
    "where QUESTION_VALUE like '%' || ?1 || '%')) "
    "and exists (select 1 from ICOM_ALL_QUESTION_TABLE b where b.LEVEL_ID=a.LEVEL_ID) order by a.LEVEL_ID";

// The same with the search index (SearchIndex.h): the LIKE rule runs only on
// the rows the index names (parameter 2, its query) and their options.
const char *const kSingleIndexedSql =
    "select a.level_id,a.tree_id from ICOM_RADIO_LEVEL_TABLE a "
    "where a.LEVEL_ID in (select docid from ZT_SEARCH_SINGLE where words match ?2) "
    "and (a.LEVEL_VALUE like '%' || ?1 || '%' or exists (select 1 from ICOM_RADIO_QUESTION_TABLE b "
    "where b.LEVEL_ID=a.LEVEL_ID and b.QUESTION_VALUE like '%' || ?1 || '%')) "
    "and exists (select 1 from ICOM_RADIO_QUESTION_TABLE b where b.LEVEL_ID=a.LEVEL_ID) order by a.LEVEL_ID";
const char *const kSharedIndexedSql =
    "select distinct(a.level_id),a.tree_id from ICOM_B_RADIO_LEVEL_TABLE a "
    "where a.LEVEL_ID in (select docid from ZT_SEARCH_SHARED where words match ?2) "
    "and a.LEVEL_VALUE like '%' || ?1 || '%' order by a.LEVEL_ID";
const char *const kCaseIndexedSql =
    "select a.level_id,a.tree_id,a.upper_level_id from ICOM_ALL_LEVEL_TABLE a "
    "where a.LEVEL_ID in (select docid from ZT_SEARCH_CASE where words match ?2) "
    "and (a.LEVEL_VALUE like '%' || ?1 || '%' or exists (select 1 from ICOM_ALL_QUESTION_TABLE b "
    "where b.LEVEL_ID=a.LEVEL_ID and b.QUESTION_VALUE like '%' || ?1 || '%')) "
    "and exists (select 1 from ICOM_ALL_QUESTION_TABLE b where b.LEVEL_ID=a.LEVEL_ID) order by a.LEVEL_ID";

struct ScopeQuery {
    const char *scan;
    const char *indexed;
};

const ScopeQuery kSingleQuery{kSingleSql, kSingleIndexedSql};
const ScopeQuery kSharedQuery{kSharedSql, kSharedIndexedSql};
const ScopeQuery kCaseQuery{kCaseSql, kCaseIndexedSql};

// Reads every hit before storing any, so no statement reads while the
// collection tables are written. `indexQuery` empty: the full scan.
std::vector<CollectRow> queryHits(Database &db, const ScopeQuery &query, const QString &text,
                                  const std::optional<QString> &indexQuery, qint64 scope)
{
    std::vector<CollectRow> hits;
    Statement st = db.prepare(QString::fromLatin1(indexQuery ? query.indexed : query.scan));
    st.bind(1, text);
    if (indexQuery)
        st.bind(2, *indexQuery);
    while (st.next()) {
        CollectRow hit{st.integer(0), scope, st.integer(1)};
        // A child question is stored as its stem; a row without an upper
        // row (-1, or none recorded) is its own.
        if (scope == kScopeCase && !st.isNull(2) && st.integer(2) != -1)
            hit.levelId = st.integer(2);
        hits.push_back(hit);
    }
    return hits;
}

int storeHits(Database &db, int kind, const ScopeQuery &query, const QString &text,
              const std::optional<QString> &indexQuery, qint64 scope)
{
    const std::vector<CollectRow> hits = queryHits(db, query, text, indexQuery, scope);
    CollectQuestions(db, kind, hits);
    return static_cast<int>(hits.size());
}

bool isTrimmed(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}

} // namespace

QString trimSearchText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

SearchReport runSearch(Database &db, int kind, const SearchScopes &scopes, const QString &text, SearchMethod method)
{
    SearchReport report;
    if (!scopes.any()) {
        report.outcome = SearchOutcome::NoScope;
        return report;
    }
    try {
        store::Savepoint sp(db, "zt_search");
        ClearCollectKind(db, kind);

        const QString t = trimSearchText(text);
        if (t.size() < kMinSearchLength) {
            sp.release();
            report.outcome = SearchOutcome::TooShort;
            return report;
        }
        // The text is a bound parameter and cannot reach the SQL; the quote
        // is still refused, as users of the search have always seen it. A NUL
        // would end the pattern early and find what was not asked for.
        if (t.contains(QLatin1Char('\'')) || t.contains(QChar(u'\0'))) {
            sp.release();
            report.outcome = SearchOutcome::SpecialCharacter;
            return report;
        }

        // The index, where the bank has one that holds every row and the
        // text gives it something to look up; otherwise the full scan, with
        // the same hits. An index still missing an import's rows would miss
        // their hits, so it is not asked until it has caught up.
        std::optional<QString> indexQuery;
        if (method == SearchMethod::Best && searchIndexCurrent(db))
            indexQuery = searchIndexQuery(t);
        report.indexed = indexQuery.has_value();
        if (scopes.single)
            report.hits += storeHits(db, kind, kSingleQuery, t, indexQuery, kScopeSingle);
        if (scopes.shared)
            report.hits += storeHits(db, kind, kSharedQuery, t, indexQuery, kScopeShared);
        if (scopes.caseAnalysis)
            report.hits += storeHits(db, kind, kCaseQuery, t, indexQuery, kScopeCase);
        sp.release();
        report.outcome = SearchOutcome::Done;
    } catch (const store::DbError &e) {
        qCWarning(lcCollections) << "search failed:" << e.message();
        report = SearchReport{};
        report.outcome = SearchOutcome::Error;
        report.error = e.message();
    }
    return report;
}

QString searchOutcomeMessage(SearchOutcome outcome)
{
    switch (outcome) {
    case SearchOutcome::NoScope:
        return QStringLiteral("请选择查询范围！");
    case SearchOutcome::TooShort:
        return QStringLiteral("您输入的查询条件不符合,请重新输入，必须大于2个字！");
    case SearchOutcome::SpecialCharacter:
    case SearchOutcome::Error:
        return QStringLiteral("您输入的查询条件不符合,请不要输入特殊字符！");
    case SearchOutcome::Done:
        break;
    }
    return QString();
}

} // namespace collections
