#include "collections/CollectionStore.h"

#include "collections/CollectionsLog.h"
#include "store/Codes.h"
#include "store/Database.h"

#include <QSet>

namespace collections {

using store::Database;
using store::Statement;

namespace {

// Top node, second-level node, chapter: no path is longer.
constexpr int kTreeDepth = 3;

// Every change of the collections nests inside a caller's transaction.
class Savepoint : public store::Savepoint {
public:
    explicit Savepoint(Database &db) : store::Savepoint(db, "zt_collect") {}
};

qint64 countOf(Statement &st)
{
    const qint64 n = st.next() ? st.integer(0) : 0;
    st.reset();
    return n;
}

// The parent of a question-bank node; empty when the node is not in the
// tree, -1 (kTopNode) above a top node or when the parent is not recorded.
struct ParentLookup {
    explicit ParentLookup(Database &db)
        : st(db.prepare(QStringLiteral("select * from ICOM_QUESTION_TREE_TABLE where tree_id=?1")))
    {
    }
    Statement st;
};

// The statements of a path walk, prepared once for any number of walks.
struct PathWriter {
    explicit PathWriter(Database &db)
        : present(db.prepare(
              QStringLiteral("select count(*) from COLLECT_TREE where  FUNCTION_TYPE=?1 and tree_id=?2"))),
          node(db),
          insert(db.prepare(QStringLiteral(
              "insert into COLLECT_TREE (TREE_ID, ICO_TREE_ID, SUBJECT_ID, TREE_TITLE, LEVEL_TYPE, FUNCTION_TYPE) "
              "values (?1, ?2, ?3, ?4, ?5, ?6)")))
    {
    }
    int ensure(int kind, qint64 treeId);

    Statement present;
    ParentLookup node;
    Statement insert;
};

int PathWriter::ensure(int kind, qint64 treeId)
{
    int added = 0;
    qint64 t = treeId;
    for (int pass = 0; pass < kTreeDepth && t != store::kTopNode; ++pass) {
        present.bind(1, kind).bind(2, t);
        if (countOf(present) != 0)
            break;

        node.st.bind(1, t);
        if (!node.st.next()) {
            node.st.reset();
            qCInfo(lcCollections) << "path walk ends at node" << t << "which the question-bank tree does not hold";
            break;
        }
        const bool topKnown = !node.st.isNull(QStringLiteral("ICO_TREE_ID"));
        const qint64 parent = topKnown ? node.st.integer(QStringLiteral("ICO_TREE_ID")) : store::kTopNode;
        insert.bind(1, t)
            .bind(2, node.st.value(QStringLiteral("ICO_TREE_ID")))
            .bind(3, node.st.value(QStringLiteral("SUBJECT_ID")))
            .bind(4, node.st.value(QStringLiteral("TREE_TITLE")))
            .bind(5, node.st.value(QStringLiteral("LEVEL_TYPE")))
            .bind(6, kind);
        node.st.reset();
        insert.run();
        insert.reset();
        ++added;
        t = parent;
    }
    return added;
}

int ensurePath(Database &db, int kind, qint64 treeId)
{
    PathWriter writer(db);
    return writer.ensure(kind, treeId);
}

int prunePath(Database &db, qint64 treeId)
{
    // A node is still needed while favourites are filed under it or a
    // favourite node hangs below it. Both are asked at every level: a walk
    // may start above a chapter (a node picked in the collection tree), and
    // a favourite may have been filed under such a node; asking only one of
    // the two would cut a branch that still leads to favourites.
    Statement favouritesHere = db.prepare(
        QStringLiteral("select count(*) from tbl_collect where  FUNCTION_TYPE=1 and tree_id=?1"));
    Statement favouriteChildren = db.prepare(
        QStringLiteral("select count(*) from COLLECT_TREE where  FUNCTION_TYPE=1 and  ICO_TREE_ID=?1"));
    Statement remove = db.prepare(QStringLiteral("delete from COLLECT_TREE where FUNCTION_TYPE=1 and tree_id=?1"));
    ParentLookup node(db);

    int removed = 0;
    qint64 t = treeId;
    for (int pass = 0; pass < kTreeDepth && t != store::kTopNode; ++pass) {
        favouritesHere.bind(1, t);
        if (countOf(favouritesHere) != 0)
            break;
        favouriteChildren.bind(1, t);
        if (countOf(favouriteChildren) != 0)
            break;

        remove.bind(1, t);
        remove.run();
        removed += db.changes();
        remove.reset();

        node.st.bind(1, t);
        if (!node.st.next()) {
            node.st.reset();
            qCInfo(lcCollections) << "prune ends at node" << t << "which the question-bank tree does not hold";
            break;
        }
        t = node.st.isNull(QStringLiteral("ICO_TREE_ID")) ? store::kTopNode
                                                          : node.st.integer(QStringLiteral("ICO_TREE_ID"));
        node.st.reset();
    }
    return removed;
}

} // namespace

void CollectQuestion(Database &db, int kind, qint64 levelId, qint64 levelType, qint64 treeId)
{
    Savepoint sp(db);
    Statement insert = db.prepare(QStringLiteral(
        "insert into tbl_collect (LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE) values (?1, ?2, ?3, ?4)"));
    insert.bindAll(levelId, levelType, treeId, static_cast<qint64>(kind));
    insert.run();
    ensurePath(db, kind, treeId);
    sp.release();
}

bool FileInWrongBook(store::Database &db, qint64 levelId, qint64 levelType, qint64 treeId)
{
    // The book holds a question once, by id alone, as the hand-in files it:
    // the same question answered under another level type (a case question
    // in the paper's part and in its chapter) is already there.
    Savepoint sp(db);
    Statement inBook =
        db.prepare(QStringLiteral("select count(*) from tbl_collect where level_id=?1 and FUNCTION_TYPE=?2"));
    inBook.bindAll(levelId, qint64(store::CollectKind::WrongBook));
    if (countOf(inBook) != 0) {
        sp.release();
        return false;
    }
    CollectQuestion(db, store::CollectKind::WrongBook, levelId, levelType, treeId);
    sp.release();
    return true;
}

void CollectQuestions(Database &db, int kind, const std::vector<CollectRow> &rows)
{
    Savepoint sp(db);
    Statement insert = db.prepare(QStringLiteral(
        "insert into tbl_collect (LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE) values (?1, ?2, ?3, ?4)"));
    PathWriter paths(db);
    QSet<qint64> walked;
    for (const CollectRow &row : rows) {
        insert.reset();
        insert.bindAll(row.levelId, row.levelType, row.treeId, static_cast<qint64>(kind));
        insert.run();
        if (!walked.contains(row.treeId)) {
            walked.insert(row.treeId);
            paths.ensure(kind, row.treeId);
        }
    }
    sp.release();
}

int EnsureCollectPath(Database &db, int kind, qint64 treeId)
{
    Savepoint sp(db);
    const int added = ensurePath(db, kind, treeId);
    sp.release();
    return added;
}

int RemoveFavourite(Database &db, qint64 levelId, qint64 treeId)
{
    Savepoint sp(db);
    Statement remove = db.prepare(QStringLiteral("delete from tbl_collect where  FUNCTION_TYPE=1 and LEVEL_ID=?1"));
    remove.bind(1, levelId);
    remove.run();
    const int removed = db.changes();
    prunePath(db, treeId);
    sp.release();
    return removed;
}

int PruneFavouritePath(Database &db, qint64 treeId)
{
    Savepoint sp(db);
    const int removed = prunePath(db, treeId);
    sp.release();
    return removed;
}

void ClearCollectKind(Database &db, int kind)
{
    Savepoint sp(db);
    Statement tree = db.prepare(QStringLiteral("delete from  COLLECT_TREE where  FUNCTION_TYPE=?1"));
    tree.bind(1, kind);
    tree.run();
    Statement rows = db.prepare(QStringLiteral("delete from  tbl_collect where  FUNCTION_TYPE=?1"));
    rows.bind(1, kind);
    rows.run();
    sp.release();
}

void SaveStudyNote(Database &db, qint64 levelId, qint64 levelType, qint64 treeId, const QString &text)
{
    // A null QString would be stored as NULL; an empty note is still a note.
    const QString note = text.isNull() ? QStringLiteral("") : text;

    Savepoint sp(db);
    // Earlier data may hold several note rows for the question; the oldest is
    // the one the notes window shows and the one a save updates. The others
    // keep their texts: nothing the user wrote is deleted here.
    Statement existing = db.prepare(
        QStringLiteral("select rowid from tbl_collect where level_id=?1 and FUNCTION_TYPE=2 order by rowid limit 1"));
    existing.bind(1, levelId);
    const qint64 keep = existing.next() ? existing.integer(0) : -1;
    existing.reset();

    if (keep < 0) {
        Statement insert = db.prepare(QStringLiteral(
            "insert into tbl_collect (LEVEL_ID, LEVEL_TYPE, TREE_ID, notes, FUNCTION_TYPE) values (?1, ?2, ?3, ?4, 2)"));
        insert.bindAll(levelId, levelType, treeId, note);
        insert.run();
    } else {
        Statement update = db.prepare(QStringLiteral(
            "update tbl_collect set LEVEL_ID=?1, LEVEL_TYPE=?2, TREE_ID=?3, notes=?4, FUNCTION_TYPE=2 where rowid=?5"));
        update.bindAll(levelId, levelType, treeId, note, keep);
        update.run();
    }
    ensurePath(db, store::CollectKind::StudyNote, treeId);
    sp.release();
}

} // namespace collections
