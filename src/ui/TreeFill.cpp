/*
 * Turns rows that name their parent into a QTreeWidget in three passes. The first makes one item
 * per new id. The second chooses each item's parent and refuses any link that would close a loop.
 * The third attaches the items in row order, so siblings keep the order of their rows.
 */
#include "ui/TreeFill.h"

#include <QTreeWidget>

namespace ui {

QHash<qint64, QTreeWidgetItem *> FillTree(QTreeWidget &tree, const QList<TreeRow> &rows, int idRole)
{
    tree.clear();
    QHash<qint64, QTreeWidgetItem *> items;
    QList<std::pair<QTreeWidgetItem *, std::optional<qint64>>> placed;
    items.reserve(rows.size());
    for (const TreeRow &row : rows) {
        // A later row with an id already seen is dropped whole, title and parent included.
        if (items.contains(row.id))
            continue;
        auto *item = new QTreeWidgetItem({row.title});
        item->setData(0, idRole, row.id);
        item->setToolTip(0, row.title);
        items.insert(row.id, item);
        placed.append({item, row.parentId});
    }

    // The parent each node ends up with, so a loop in the stored parents is
    // cut where it would close instead of hiding the nodes on it.
    QHash<QTreeWidgetItem *, QTreeWidgetItem *> parentOf;
    auto closesLoop = [&](QTreeWidgetItem *item, QTreeWidgetItem *parent) {
        // Walks up through the parents chosen so far. For rows a (parent b) then b (parent a): a
        // takes b, because b has no parent yet. Then b's walk goes a, then b, finds b and returns
        // true, so b stays a top node.
        for (QTreeWidgetItem *p = parent; p; p = parentOf.value(p))
            if (p == item)
                return true;
        return false;
    };
    for (const auto &[item, parentId] : placed) {
        // An id that no row has gives a null parent here, so that node becomes a top node.
        QTreeWidgetItem *parent = parentId ? items.value(*parentId) : nullptr;
        if (parent && !closesLoop(item, parent))
            parentOf.insert(item, parent);
    }
    for (const auto &entry : placed) {
        QTreeWidgetItem *item = entry.first;
        if (QTreeWidgetItem *parent = parentOf.value(item))
            parent->addChild(item);
        else
            tree.addTopLevelItem(item);
    }
    return items;
}

int depthOf(const QTreeWidgetItem *item)
{
    int depth = 0;
    for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

} // namespace ui
