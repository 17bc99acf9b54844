#pragma once

// The user's four collections (favourites, study notes, wrong-answer book,
// search results) share tbl_collect, one row per collected question and
// kind, and COLLECT_TREE, the path of question-bank nodes that leads to each
// kind's questions so every kind can be browsed as a tree.
//
// Every writer of the collections goes through these functions. Each one is
// atomic: it runs inside a savepoint, so it nests in a caller's transaction
// (the exam hand-in, the search) and leaves nothing half written on failure.
// Database errors propagate as store::DbError.

#include "store/CollectMarks.h"

#include <QString>

#include <vector>

namespace store {
class Database;
}

namespace collections {

// Inserts one tbl_collect row of `kind` (no duplicate check: a question can
// be collected twice) and then completes the node's path (EnsureCollectPath).
void CollectQuestion(store::Database &db, int kind, qint64 levelId, qint64 levelType, qint64 treeId);

// CollectQuestion into the wrong-answer book, only when the book has no row
// of `levelId` under any level type: what a wrongly answered question is
// filed with, wherever it was answered, so no question gets two rows.
// Returns whether a row was added.
bool FileInWrongBook(store::Database &db, qint64 levelId, qint64 levelType, qint64 treeId);

// One question to collect.
struct CollectRow {
    qint64 levelId = 0;
    qint64 levelType = 0;
    qint64 treeId = 0;
};

// CollectQuestion for every row, in order, inside one savepoint: the same
// rows and paths, with each node's path completed once (a second walk from
// a node the kind already holds, or one the tree lacks, adds nothing).
void CollectQuestions(store::Database &db, int kind, const std::vector<CollectRow> &rows);

// Adds `treeId` and its ancestors to COLLECT_TREE under `kind`, copying the
// question-bank tree's rows, until it meets a node the kind already has, the
// top (-1), or a node missing from the question-bank tree; at most three
// nodes, the depth of the question-bank tree. Returns how many were added.
int EnsureCollectPath(store::Database &db, int kind, qint64 treeId);

// Deletes every favourite row of `levelId`, whatever its level type or node,
// then prunes the favourite path of `treeId`, the node the caller shows.
// Returns the number of favourite rows deleted.
int RemoveFavourite(store::Database &db, qint64 levelId, qint64 treeId);

// Walks up from `treeId` deleting favourite tree nodes that no longer lead
// to a favourite: a node goes when no favourite is filed under it and no
// favourite node hangs below it. Stops at the first node that is still
// needed, at the top, or at a node missing from the question-bank tree.
// Returns how many nodes were deleted.
int PruneFavouritePath(store::Database &db, qint64 treeId);

// Empties one kind completely: its tree nodes and its rows.
void ClearCollectKind(store::Database &db, int kind);

// The counts live with the store, which the page layer reads them from too.
using store::CountCollected;

// Keeps one study note per question: updates the question's note row when
// it has one, inserts it otherwise, then completes the node's path. An empty
// text is still a note. If earlier data left several note rows for the
// question, the oldest is updated and the others are left as they are.
void SaveStudyNote(store::Database &db, qint64 levelId, qint64 levelType, qint64 treeId, const QString &text);

} // namespace collections
