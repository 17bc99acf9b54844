#include "BankSize.h"

#include "Codes.h"
#include "Database.h"

#include <map>

namespace store {

qint64 questionBankSize(Database &db)
{
    // One count statement per kind, prepared on first use and rebound per node.
    std::map<int, Statement> counts;
    Statement nodes = db.prepare(QStringLiteral("select * from ICOM_QUESTION_TREE_TABLE"));
    const int kindCol = nodes.columnIndex(QStringLiteral("LEVEL_TYPE"));
    const int idCol = nodes.columnIndex(QStringLiteral("TREE_ID"));
    qint64 total = 0;
    while (nodes.next()) {
        const int kind = static_cast<int>(nodes.integer(kindCol));
        if (!isCountedKind(kind))
            continue;
        auto it = counts.find(kind);
        if (it == counts.end())
            it = counts.emplace(kind, db.prepare(*countSqlBound(kind))).first;
        Statement &count = it->second;
        count.reset();
        count.bind(1, nodes.integer(idCol));
        if (count.next() && !count.isNull(0))
            total += count.integer(0);
    }
    return total;
}

} // namespace store
