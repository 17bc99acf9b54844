/*
 * Reads of tbl_collect: counts of one collection kind for a question, with or without a level
 * type, and the favourite and note marks of every question under a level type, read in one query.
 */
#include "store/CollectMarks.h"

#include "store/Codes.h"
#include "store/Database.h"

namespace store {

namespace {
int countOf(Statement &st)
{
    // count(*) always yields one row; the 0 covers a step that returns none.
    return st.next() ? static_cast<int>(st.integer(0)) : 0;
}
} // namespace

int CountCollected(Database &db, int kind, qint64 levelId, qint64 levelType)
{
    Statement st = db.prepare(QStringLiteral(
        "select count(*) from tbl_collect where FUNCTION_TYPE=?1 and LEVEL_ID=?2 and LEVEL_TYPE=?3"));
    st.bindAll(static_cast<qint64>(kind), levelId, levelType);
    return countOf(st);
}

int CountCollected(Database &db, int kind, qint64 levelId)
{
    Statement st = db.prepare(QStringLiteral("select count(*) from tbl_collect where  FUNCTION_TYPE=?1 and LEVEL_ID=?2"));
    st.bindAll(static_cast<qint64>(kind), levelId);
    return countOf(st);
}

CollectMarks ReadCollectMarks(Database &db, qint64 levelType)
{
    // Same answer as counting per question ("select count(*) from tbl_collect
    // where FUNCTION_TYPE=… and LEVEL_ID=… and LEVEL_TYPE=…" > 0), in one read.
    Statement st = db.prepare(QStringLiteral(
        "select LEVEL_ID, FUNCTION_TYPE from tbl_collect where LEVEL_TYPE=?1 and FUNCTION_TYPE in (1, 2)"));
    st.bind(1, levelType);
    CollectMarks marks;
    while (st.next()) {
        // The query admits only kinds 1 and 2, so every other row is a note; a question collected
        // twice lands once in its set.
        if (st.integer(1) == CollectKind::Favourite)
            marks.favourites.insert(st.integer(0));
        else
            marks.notes.insert(st.integer(0));
    }
    return marks;
}

} // namespace store
