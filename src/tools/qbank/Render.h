#pragma once

// `qbank render`: the page of one chapter as the practice window shows it,
// or of one node of a collection tree as the main window's collection area
// shows it, so question-bank maintainers can preview pages without the
// program.

#include <QString>

namespace store {
class Database;
}

namespace qbank {

// The program folder a database file belongs to: the folder above `data/`
// when the file lies in one (as data/Qm_Data.db3 does), else the file's own
// folder. Pictures in question texts resolve against it. Ends with "/".
QString programFolderOf(const QString &databasePath);

struct RenderedChapter {
    int kind = 0;
    bool hasPage = false; // false for kinds without a page: nothing to show
    QString text;         // the body, or the whole page with its head
};

// Renders chapter `treeId` by the kind its question-bank node records.
// Throws store::DbError, and ToolError when the node does not exist.
RenderedChapter renderChapterText(store::Database &db, qint64 treeId, bool wholePage, const QString &programFolder);

struct RenderedCollectionNode {
    bool hasPage = false;
    QString why;  // without a page: what the collection area does instead
    QString text; // the body, or the whole page with its head
};

// Renders node `treeId` of the collection tree of `kind` (1 favourites,
// 2 notes, 3 wrong answers, 4 search results) with the collection area's
// own code. Throws store::DbError, and ToolError when the kind's tree has
// no such node.
RenderedCollectionNode renderCollectionText(store::Database &db, int kind, qint64 treeId, bool wholePage,
                                            const QString &programFolder);

} // namespace qbank
