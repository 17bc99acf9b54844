#pragma once

// The pages of the collection browser: for a clicked chapter of a collection
// tree, one page body with every question of the shown kind collected under
// that chapter, built from the same fragments as the practice pages. Inputs
// on these pages only judge the answer (no statistics command); the button
// rows carry the favourite, feedback and notes commands.
//
// Plain functions over the database; statements are prepared once per page
// and rebound per question. Database errors propagate as store::DbError.

#include <QList>
#include <QString>

#include <optional>

namespace store {
class Database;
}

namespace collections {

// One node of a collection tree: a COLLECT_TREE row.
struct CollectNode {
    qint64 treeId = 0;
    qint64 parentId = -1;
    QString title;
    // As stored; a page is built only when it reads as a number.
    QString levelType;
};

// The nodes of one kind's tree: kinds 1 to 3 in the order they were
// collected, search results (4) by node id.
QList<CollectNode> ReadCollectTree(store::Database &db, int kind);

// Level types that have a collection page: 1, 2, 3, 4, 8 and 9.
bool HasCollectionLayout(int levelType);

// The page body of chapter `treeId`, shown under `levelType`, listing the
// questions of collection `kind` (1 favourites … 4 search results). Empty
// when nothing of the kind is filed under the chapter; nullopt when the
// level type has no layout, so the page in the browser stays as it is.
std::optional<QString> CollectionPageBody(store::Database &db, int kind, int levelType, qint64 treeId);

// What a click on a node of a collection tree shows.
struct NodePage {
    enum class Outcome {
        Page,          // `body` goes into the browser
        HasChildNodes, // nothing changes
        NoLayout,      // nothing changes: the level type has no layout
        BadLevelType,  // the stored level type is not a number: "无收藏！"
    };
    Outcome outcome = Outcome::NoLayout;
    int levelType = 0;
    QString body;
};

// The click on `node` of the tree of `kind`, as the collection area handles
// it, so the area and the question-bank tool show the same page. Throws
// store::DbError.
NodePage CollectionNodePage(store::Database &db, int kind, const CollectNode &node, bool hasChildNodes);

// Whether a node of `nodes` other than `treeId` itself names it as parent.
bool HasChildNodes(const QList<CollectNode> &nodes, qint64 treeId);

} // namespace collections
