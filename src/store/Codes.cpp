/*
 * Lookups over the node-kind table and the count queries built from its texts; each query helper
 * returns nullopt when tablesFor finds no entry.
 */
#include "store/Codes.h"

#include <algorithm>

namespace store {

const NodeKindTables *tablesFor(int nodeKind)
{
    // The returned pointer points into a constexpr array, so it stays valid for the whole run.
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
    // For kind 1 and id 42: "select max(LEVEL_CODE) from ICOM_RADIO_LEVEL_TABLE where TREE_ID=42".
    return QString::fromLatin1(t->countSql) + QString::number(treeId);
}

std::optional<QString> countSqlBound(int nodeKind)
{
    const NodeKindTables *t = tablesFor(nodeKind);
    if (!t)
        return std::nullopt;
    return QString::fromLatin1(t->countSql) + QStringLiteral("?1");
}

std::optional<QString> countsByChapterSql(int nodeKind)
{
    const NodeKindTables *t = tablesFor(nodeKind);
    if (!t)
        return std::nullopt;
    // "select max(LEVEL_CODE) from T where [condition and ] TREE_ID=" becomes
    // "select TREE_ID, max(LEVEL_CODE) from T where [condition and ] 1 group by TREE_ID".
    QString sql = QString::fromLatin1(t->countSql);
    sql.replace(QStringLiteral("select max(LEVEL_CODE)"), QStringLiteral("select TREE_ID, max(LEVEL_CODE)"));
    // Every countSql text ends in "TREE_ID=", so this removes exactly those eight characters.
    sql.chop(static_cast<qsizetype>(qstrlen("TREE_ID=")));
    return sql + QStringLiteral("1 group by TREE_ID");
}

} // namespace store
