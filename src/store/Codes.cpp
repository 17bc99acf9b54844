#include "store/Codes.h"

#include <algorithm>

namespace store {

const NodeKindTables *tablesFor(int nodeKind)
{
    for (const auto &t : kNodeKinds)
        if (t.kind == nodeKind)
            return &t;
    return nullptr;
}

bool isCountedKind(int nodeKind)
{
    return std::find(kCountedKinds.begin(), kCountedKinds.end(), nodeKind) != kCountedKinds.end();
}

std::optional<QString> countSql(int nodeKind, qint64 treeId)
{
    const NodeKindTables *t = tablesFor(nodeKind);
    if (!t)
        return std::nullopt;
    return QString::fromLatin1(t->countSql) + QString::number(treeId);
}

std::optional<QString> countSqlBound(int nodeKind)
{
    const NodeKindTables *t = tablesFor(nodeKind);
    if (!t)
        return std::nullopt;
    return QString::fromLatin1(t->countSql) + QStringLiteral("?1");
}

} // namespace store
