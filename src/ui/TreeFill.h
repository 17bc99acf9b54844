#pragma once

// Trees of the program (syllabus, question bank, collections) are stored as
// rows that name their parent. One way of turning rows into a tree view, so
// all three treat odd rows alike.

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace ui {

struct TreeRow {
    qint64 id = 0;
    std::optional<qint64> parentId; // empty, or an id no row has: a top node
    QString title;
};

// Rebuilds `tree` from `rows`. A node whose parent is not among the rows is
// a top node; siblings keep the order of the rows; a node that would close a
// loop of parents becomes a top node; a repeated id is shown once (its first
// row). Each node carries its id under `idRole` of column 0 and its title as
// its hint. Returns the node of each id.
QHash<qint64, QTreeWidgetItem *> FillTree(QTreeWidget &tree, const QList<TreeRow> &rows, int idRole);

// Levels below the top: 0 for a top node.
int depthOf(const QTreeWidgetItem *item);

} // namespace ui
