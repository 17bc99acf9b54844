/*
 * Counts questions per chapter and across the bank. ChapterCounter finds a node kind's slot in
 * kNodeKinds and keeps one statement per slot, prepared on first use; questionBankSize feeds every
 * counted tree node through one counter, so statements are reused across nodes.
 */
#include "store/BankSize.h"

#include "store/Codes.h"

namespace store {

ChapterCounter::ChapterCounter(Database &db) : m_db(db) {}

qint64 ChapterCounter::count(int nodeKind, qint64 treeId)
{
    std::size_t slot = 0;
    while (slot < kNodeKinds.size() && kNodeKinds[slot].kind != nodeKind)
        ++slot;
    if (slot == kNodeKinds.size())
        return 0;
    Statement &st = m_statements[slot];
    if (!st.isValid())
        st = m_db.prepare(*countSqlBound(nodeKind));
    st.reset();
    st.bind(1, treeId);
    qint64 result = 0;
    // max() over no rows gives one NULL row, which is read here as 0.
    if (st.next() && !st.isNull(0))
        result = st.integer(0);
    st.reset();
    return result;
}

qint64 questionBankSize(Database &db)
{
    ChapterCounter counter(db);
    Statement nodes = db.prepare(QStringLiteral("select TREE_ID, LEVEL_TYPE from ICOM_QUESTION_TREE_TABLE"));
    qint64 total = 0;
    while (nodes.next()) {
        const int kind = static_cast<int>(nodes.integer(1));
        if (isCountedKind(kind))
            total += counter.count(kind, nodes.integer(0));
    }
    return total;
}

} // namespace store
