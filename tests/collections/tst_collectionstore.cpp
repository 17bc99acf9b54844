/*
 * Qt Test cases for the collection store. Each test opens a fresh scratch database holding the
 * fixture tree, then calls the store's functions: collecting, filing in the wrong-answer book,
 * saving notes, removing, pruning, clearing and counting. It then checks two things: the set of
 * COLLECT_TREE node ids kept per kind, and row counts in tbl_collect. The data-driven tests carry
 * their inputs through the Favourites and Nodes metatypes. The FUNCTION_TYPE numbers queried (1
 * favourite, 2 note, 3 wrong book, 4 search result) match the kinds these tests pass.
 */
#include "collections/CollectionStore.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <set>
#include <utility>
#include <vector>

using namespace collections;
using store::CollectKind::Favourite;
using store::CollectKind::SearchResult;
using store::CollectKind::StudyNote;

namespace {

using Nodes = std::set<qint64>;
// (LEVEL_ID, TREE_ID) of a favourite added before the step under test.
using Favourites = std::vector<std::pair<qint64, qint64>>;

// Question-bank tree of the fixture:
//   1 (top) ─ 10 ─ chapters 100, 101
//           └ 11 ─ chapter 110
//   2 (top) ─ 20 ─ chapter 200
//   chapter 300 hangs under 30, which the tree does not hold.
class Store : public testsupport::ScratchDatabase {
public:
    Store()
    {
        // Node arguments are id, parent, title, a fourth value, the LEVEL_TYPE later copied into
        // path rows, and the SUBJECT_ID. Node 300 names parent 30, which is never added, so walks
        // from it end after one node.
        testsupport::BankBuilder(db)
            .node(1, -1, "药学", 1, 0, 7)
            .node(2, -1, "药剂", 2, 0, 7)
            .node(10, 1, "药理学", 1, 0, 7)
            .node(11, 1, "药物化学", 2, 0, 7)
            .node(20, 2, "制剂", 1, 0, 7)
            .node(100, 10, "第一章", 1, 1, 7)
            .node(101, 10, "第二章", 2, 2, 7)
            .node(110, 11, "第一章", 1, 4, 7)
            .node(200, 20, "第一章", 1, 8, 7)
            .node(300, 30, "孤章", 1, 1, 7);
    }

    // Gathers the TREE_IDs of every path row of one kind into a set. Duplicate path rows would
    // collapse here, so these checks compare which nodes exist, not how many rows hold them.
    Nodes nodes(int kind)
    {
        Nodes out;
        store::Statement st = db.prepare(QStringLiteral("select TREE_ID from COLLECT_TREE where FUNCTION_TYPE=?1"));
        st.bind(1, kind);
        while (st.next())
            out.insert(st.integer(0));
        return out;
    }

    // Counts tbl_collect rows matching a raw SQL condition appended to the query; "1=1" counts
    // every row of every kind.
    qint64 rows(const QString &where)
    {
        return testsupport::scalar(db, QStringLiteral("select count(*) from tbl_collect where ") + where);
    }
};

} // namespace

// Registers the fixture types so QTest::addColumn and QFETCH can carry them as column values.
Q_DECLARE_METATYPE(Nodes)
Q_DECLARE_METATYPE(Favourites)

class TestCollectionStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ensurePathStopsAtTheFirstPresentNode_data()
    {
        QTest::addColumn<Favourites>("before");
        QTest::addColumn<qint64>("treeId");
        QTest::addColumn<Nodes>("expected");
        // Number of COLLECT_TREE nodes EnsureCollectPath reports as newly added.
        QTest::addColumn<int>("added");

        QTest::newRow("first favourite: chapter, parent, top") << Favourites{} << qint64(100) << Nodes{1, 10, 100} << 3;
        QTest::newRow("parent exists: only the chapter") << Favourites{{5, 100}} << qint64(101) << Nodes{1, 10, 100, 101} << 1;
        QTest::newRow("chapter exists: nothing") << Favourites{{5, 100}} << qint64(100) << Nodes{1, 10, 100} << 0;
        // The walk goes 110, then 11, then 1, which the earlier favourite at 100 already added, so
        // it stops there: two nodes added.
        QTest::newRow("top exists: chapter and parent") << Favourites{{5, 100}} << qint64(110) << Nodes{1, 10, 11, 100, 110} << 2;
        QTest::newRow("second-level node: walk ends at -1") << Favourites{} << qint64(10) << Nodes{1, 10} << 2;
        QTest::newRow("top node") << Favourites{} << qint64(2) << Nodes{2} << 1;
        QTest::newRow("unknown node: nothing") << Favourites{} << qint64(999) << Nodes{} << 0;
        // Chapter 300 is added, then the walk looks for parent 30, finds no tree node and ends.
        QTest::newRow("unknown parent: only the chapter") << Favourites{} << qint64(300) << Nodes{300} << 1;
    }

    void ensurePathStopsAtTheFirstPresentNode()
    {
        QFETCH(Favourites, before);
        QFETCH(qint64, treeId);
        QFETCH(Nodes, expected);
        QFETCH(int, added);

        Store s;
        for (const auto &[levelId, tree] : before)
            CollectQuestion(s.db, Favourite, levelId, 1, tree);
        // Taken after the setup favourites so that only the collect below is counted.
        const int rowsBefore = s.rows(QStringLiteral("1=1"));

        QCOMPARE(EnsureCollectPath(s.db, Favourite, treeId), added);
        QCOMPARE(s.nodes(Favourite), expected);
        // Collecting into a path that is complete adds the row and no node.
        CollectQuestion(s.db, Favourite, 42, 1, treeId);
        QCOMPARE(s.nodes(Favourite), expected);
        QCOMPARE(s.rows(QStringLiteral("1=1")), rowsBefore + 1);
        // Holds for the unknown node 999 too: the question row is stored even though no path could
        // be built.
        QCOMPARE(s.rows(QStringLiteral("LEVEL_ID=42 and LEVEL_TYPE=1 and FUNCTION_TYPE=1 and TREE_ID=%1").arg(treeId)), 1);
    }

    // What a wrong answer is filed with, wherever it was given: one book
    // row per question by its id alone, whatever type it comes under; other
    // kinds of the id do not count.
    void theWrongAnswerBookHoldsAQuestionOnce()
    {
        Store s;
        CollectQuestion(s.db, Favourite, 2115, 1, 100);
        // The existing favourite of 2115 does not block filing; only an earlier wrong-book row of
        // the same id does.
        QVERIFY(FileInWrongBook(s.db, 2115, 1, 100));
        // Refused although type 8 and chapter 200 differ from the first filing: the id alone
        // decides.
        QVERIFY(!FileInWrongBook(s.db, 2115, 8, 200));
        QVERIFY(!FileInWrongBook(s.db, 2115, 1, 100));
        QCOMPARE(s.rows(QStringLiteral("FUNCTION_TYPE=3")), 1);
        // The kept row is the first filing's, with type 1 and chapter 100, not the refused one's.
        QCOMPARE(s.rows(QStringLiteral("FUNCTION_TYPE=3 and LEVEL_ID=2115 and LEVEL_TYPE=1 and TREE_ID=100")), 1);
        // The refused filing walked no path.
        QCOMPARE(s.nodes(store::CollectKind::WrongBook), (Nodes{1, 10, 100}));
    }

    void collectQuestionCompletesThePath()
    {
        Store s;
        CollectQuestion(s.db, Favourite, 5, 1, 100);
        // The second path reuses top node 1 and adds only 11 and 110.
        CollectQuestion(s.db, Favourite, 6, 1, 110);
        QCOMPARE(s.nodes(Favourite), (Nodes{1, 10, 11, 100, 110}));
    }

    void pathRowsCopyTheTreeAndKeepKindsApart()
    {
        Store s;
        CollectQuestion(s.db, StudyNote, 5, 2, 101);
        // The note's path does not count for favourites: all three are added.
        CollectQuestion(s.db, Favourite, 5, 2, 101);
        QCOMPARE(s.nodes(StudyNote), (Nodes{1, 10, 101}));
        QCOMPARE(s.nodes(Favourite), (Nodes{1, 10, 101}));

        store::Statement st = s.db.prepare(QStringLiteral(
            "select TREE_ID, ICO_TREE_ID, SUBJECT_ID, TREE_TITLE, LEVEL_TYPE from COLLECT_TREE "
            "where FUNCTION_TYPE=1 order by TREE_ID"));
        // Expected columns in order: id, parent (copied as ICO_TREE_ID, -1 for a top), subject,
        // title and the node's LEVEL_TYPE from the fixture. Rows come in numeric TREE_ID order 1,
        // 10, 101.
        const QList<QStringList> expected{{"1", "-1", "7", "药学", "0"},
                                          {"10", "1", "7", "药理学", "0"},
                                          {"101", "10", "7", "第二章", "2"}};
        for (const QStringList &row : expected) {
            QVERIFY(st.next());
            for (int i = 0; i < row.size(); ++i)
                QCOMPARE(st.text(i), row.at(i));
        }
        QVERIFY(!st.next());
    }

    void removeFavouritePrunesOnlyEmptiedNodes_data()
    {
        QTest::addColumn<Favourites>("favourites");
        QTest::addColumn<qint64>("levelId");
        QTest::addColumn<qint64>("treeId");
        QTest::addColumn<Nodes>("expected");
        QTest::addColumn<int>("rowsLeft");

        QTest::newRow("one of two in a chapter: no node goes")
            << Favourites{{5, 100}, {6, 100}} << qint64(5) << qint64(100) << Nodes{1, 10, 100} << 1;
        QTest::newRow("last of a chapter, sibling chapter stays")
            << Favourites{{5, 100}, {6, 101}} << qint64(5) << qint64(100) << Nodes{1, 10, 101} << 1;
        // Removing 5 empties 100 and then 10, which has no other favourite below it. Top 1 stays
        // because it still leads to 110 through 11.
        QTest::newRow("last under a second-level node, other one stays")
            << Favourites{{5, 100}, {7, 110}} << qint64(5) << qint64(100) << Nodes{1, 11, 110} << 1;
        QTest::newRow("last favourite: the whole path goes")
            << Favourites{{5, 100}} << qint64(5) << qint64(100) << Nodes{} << 0;
        QTest::newRow("other top keeps its own path")
            << Favourites{{5, 100}, {8, 200}} << qint64(5) << qint64(100) << Nodes{2, 20, 200} << 1;
        // Added from two pages: every row of the id goes at once; only the
        // shown chapter's path is pruned.
        QTest::newRow("stored twice, removed at once")
            << Favourites{{5, 100}, {5, 100}} << qint64(5) << qint64(100) << Nodes{} << 0;
        // Both rows of id 5 go, leaving no favourites. Pruning starts at 100 only, so 101 and its
        // ancestors stay even though 101 is now empty.
        QTest::newRow("stored under two chapters, pruned where shown")
            << Favourites{{5, 100}, {5, 101}} << qint64(5) << qint64(100) << Nodes{1, 10, 101} << 0;
        // Node 10 holds favourite 6 itself, so the walk stops there after pruning 100.
        QTest::newRow("favourite filed under the parent keeps it")
            << Favourites{{5, 100}, {6, 10}} << qint64(5) << qint64(100) << Nodes{1, 10} << 1;
        QTest::newRow("not a favourite: nothing changes")
            << Favourites{{5, 100}} << qint64(9) << qint64(100) << Nodes{1, 10, 100} << 1;
        // 300 is pruned and the walk ends because its parent 30 is not in the tree.
        QTest::newRow("node outside the tree: walk ends there")
            << Favourites{{5, 300}} << qint64(5) << qint64(300) << Nodes{} << 0;
    }

    void removeFavouritePrunesOnlyEmptiedNodes()
    {
        QFETCH(Favourites, favourites);
        QFETCH(qint64, levelId);
        QFETCH(qint64, treeId);
        QFETCH(Nodes, expected);
        QFETCH(int, rowsLeft);

        Store s;
        for (const auto &[id, tree] : favourites)
            CollectQuestion(s.db, Favourite, id, 1, tree);
        // Notes of the same question and their path are not favourites.
        SaveStudyNote(s.db, levelId, 1, treeId, QStringLiteral("笔记"));

        RemoveFavourite(s.db, levelId, treeId);
        QCOMPARE(s.nodes(Favourite), expected);
        QCOMPARE(s.rows(QStringLiteral("FUNCTION_TYPE=1")), rowsLeft);
        QCOMPARE(s.rows(QStringLiteral("FUNCTION_TYPE=1 and LEVEL_ID=%1").arg(levelId)), 0);
        QCOMPARE(s.rows(QStringLiteral("FUNCTION_TYPE=2 and LEVEL_ID=%1").arg(levelId)), 1);
        // The note's path still holds the node the favourite path was pruned from.
        QCOMPARE(s.nodes(StudyNote).count(treeId), std::size_t(1));
    }

    void removeReturnsTheRowsDeleted()
    {
        Store s;
        CollectQuestion(s.db, Favourite, 5, 1, 100);
        CollectQuestion(s.db, Favourite, 5, 4, 101);
        // Both rows of id 5 go, although the second has type 4 and chapter 101: removal matches
        // the id, not the type or chapter.
        QCOMPARE(RemoveFavourite(s.db, 5, 100), 2);
        QCOMPARE(RemoveFavourite(s.db, 5, 100), 0);
    }

    void pruneStopsAtANodeThatStillLeadsToAFavourite()
    {
        Store s;
        CollectQuestion(s.db, Favourite, 5, 1, 100);
        // The chapter still holds its favourite: nothing above it is examined.
        QCOMPARE(PruneFavouritePath(s.db, 100), 0);
        QCOMPARE(s.nodes(Favourite), (Nodes{1, 10, 100}));
        // Starting above the chapter (a node picked in the collection tree),
        // the favourite chapter below keeps the parent and the top.
        QCOMPARE(PruneFavouritePath(s.db, 10), 0);
        // No favourite 6 exists, so nothing is deleted and no node changes.
        QCOMPARE(RemoveFavourite(s.db, 6, 10), 0);
        QCOMPARE(s.nodes(Favourite), (Nodes{1, 10, 100}));
    }

    void clearKindEmptiesOnlyThatKind()
    {
        Store s;
        CollectQuestion(s.db, SearchResult, 5, 1, 100);
        CollectQuestion(s.db, SearchResult, 6, 1, 200);
        CollectQuestion(s.db, Favourite, 5, 1, 100);
        // Removes the kind's rows and path nodes. The favourite of the same question at the same
        // chapter keeps its row and path.
        ClearCollectKind(s.db, SearchResult);
        QCOMPARE(s.nodes(SearchResult), Nodes{});
        QCOMPARE(s.rows(QStringLiteral("FUNCTION_TYPE=4")), 0);
        QCOMPARE(s.nodes(Favourite), (Nodes{1, 10, 100}));
        QCOMPARE(s.rows(QStringLiteral("FUNCTION_TYPE=1")), 1);
    }

    void countsByKindIdAndLevelType_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("levelId");
        QTest::addColumn<qint64>("levelType");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("anyLevelType");

        // Setup gives question 5 two favourite rows of type 1, one of type 4 and a note, so
        // counting any type yields 3 favourites.
        QTest::newRow("favourite twice under 1") << 1 << qint64(5) << qint64(1) << 2 << 3;
        QTest::newRow("favourite under 4") << 1 << qint64(5) << qint64(4) << 1 << 3;
        QTest::newRow("favourite under another type") << 1 << qint64(5) << qint64(2) << 0 << 3;
        QTest::newRow("note") << 2 << qint64(5) << qint64(1) << 1 << 1;
        QTest::newRow("other question") << 1 << qint64(6) << qint64(1) << 0 << 0;
    }

    void countsByKindIdAndLevelType()
    {
        QFETCH(int, kind);
        QFETCH(qint64, levelId);
        QFETCH(qint64, levelType);
        QFETCH(int, expected);
        QFETCH(int, anyLevelType);

        Store s;
        CollectQuestion(s.db, Favourite, 5, 1, 100);
        CollectQuestion(s.db, Favourite, 5, 1, 100);
        CollectQuestion(s.db, Favourite, 5, 4, 110);
        SaveStudyNote(s.db, 5, 1, 100, QStringLiteral("n"));
        QCOMPARE(CountCollected(s.db, kind, levelId, levelType), expected);
        // Without a level type the count covers every type of that kind and id.
        QCOMPARE(CountCollected(s.db, kind, levelId), anyLevelType);
    }

    void noteSavedTwiceLeavesOneRowWithTheSecondText_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");

        QTest::newRow("two texts") << QStringLiteral("第一次") << QStringLiteral("第二次");
        // A null QString is expected to be stored as empty text, not SQL NULL.
        QTest::newRow("second empty") << QStringLiteral("第一次") << QString();
        // Bound as a value, the text lands in the column unchanged and the delete it contains
        // never runs.
        QTest::newRow("quotes and SQL stay text") << QStringLiteral("it's") << QStringLiteral("'); delete from tbl_collect; --");
    }

    void noteSavedTwiceLeavesOneRowWithTheSecondText()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);

        Store s;
        CollectQuestion(s.db, Favourite, 5, 1, 100);
        SaveStudyNote(s.db, 5, 1, 100, first);
        // The second save carries another type and chapter; it is expected to rewrite the same row
        // rather than add one.
        SaveStudyNote(s.db, 5, 4, 110, second);

        store::Statement st = s.db.prepare(
            QStringLiteral("select notes, LEVEL_TYPE, TREE_ID from tbl_collect where FUNCTION_TYPE=2 and LEVEL_ID=5"));
        QVERIFY(st.next());
        QVERIFY(!st.isNull(0)); // an empty note is still a note
        // A null second text reads back as an empty string.
        QCOMPARE(st.text(0), second.isNull() ? QStringLiteral("") : second);
        QCOMPARE(st.integer(1), qint64(4));
        QCOMPARE(st.integer(2), qint64(110));
        QVERIFY(!st.next());
        // The note now counts only under its new level type 4.
        QCOMPARE(CountCollected(s.db, StudyNote, 5, 4), 1);
        QCOMPARE(s.rows(QStringLiteral("FUNCTION_TYPE=1")), 1);
        // Both nodes' paths stay: notes are never pruned.
        QCOMPARE(s.nodes(StudyNote), (Nodes{1, 10, 11, 100, 110}));
    }

    void extraNoteRowsOfOldDataKeepTheirTexts()
    {
        // Rows written outside SaveStudyNote: a save updates the oldest and
        // leaves the others, texts and all.
        Store s;
        // Writes two notes for id 5 and one for id 6 directly, bypassing SaveStudyNote's one-row
        // rule.
        testsupport::BankBuilder(s.db)
            .collect(5, 1, 100, StudyNote, "a")
            .collect(5, 1, 100, StudyNote, "b")
            .collect(6, 1, 100, StudyNote, "c");
        SaveStudyNote(s.db, 5, 4, 110, QStringLiteral("new"));
        SaveStudyNote(s.db, 5, 4, 110, QStringLiteral("newer"));
        store::Statement st = s.db.prepare(QStringLiteral(
            "select notes, LEVEL_TYPE, TREE_ID from tbl_collect where FUNCTION_TYPE=2 and LEVEL_ID=5 order by rowid"));
        QVERIFY(st.next());
        // The row with the lowest rowid took both saves; "newer" replaced "new" in place.
        QCOMPARE(st.text(0), QStringLiteral("newer"));
        QCOMPARE(st.integer(1), qint64(4));
        QCOMPARE(st.integer(2), qint64(110));
        QVERIFY(st.next());
        // The second note of id 5 keeps its text and its chapter 100.
        QCOMPARE(st.text(0), QStringLiteral("b"));
        QCOMPARE(st.integer(2), qint64(100));
        QVERIFY(!st.next());
        QCOMPARE(s.rows(QStringLiteral("FUNCTION_TYPE=2 and LEVEL_ID=6 and notes='c'")), 1);
    }

    void aFailedOperationLeavesNothingBehind()
    {
        Store s;
        // Without the path table the path step of each operation fails with DbError.
        s.db.exec(QStringLiteral("drop table COLLECT_TREE"));
        QVERIFY_THROWS_EXCEPTION(store::DbError, CollectQuestion(s.db, Favourite, 5, 1, 100));
        // No question row survives the failed collect.
        QCOMPARE(s.rows(QStringLiteral("1=1")), 0);
        QVERIFY_THROWS_EXCEPTION(store::DbError, SaveStudyNote(s.db, 5, 1, 100, QStringLiteral("n")));
        QCOMPARE(s.rows(QStringLiteral("1=1")), 0);
        // The connection is usable afterwards and not left inside a transaction.
        s.db.exec(QStringLiteral("begin"));
        s.db.exec(QStringLiteral("commit"));
    }

    void operationsNestInACallersTransaction()
    {
        Store s;
        {
            // The caller's transaction is never committed, so its destructor ends it with a
            // rollback.
            store::Transaction tx(s.db);
            CollectQuestion(s.db, SearchResult, 5, 1, 100);
            CollectQuestion(s.db, SearchResult, 6, 1, 101);
            // Rolled back with the caller's transaction.
        }
        // The store functions joined the caller's transaction rather than committing on their own,
        // so nothing remains.
        QCOMPARE(s.rows(QStringLiteral("1=1")), 0);
        QCOMPARE(s.nodes(SearchResult), Nodes{});
        {
            store::Transaction tx(s.db);
            ClearCollectKind(s.db, SearchResult);
            CollectQuestion(s.db, SearchResult, 5, 1, 100);
            // Clearing then collecting in one committed transaction leaves only the new path.
            tx.commit();
        }
        QCOMPARE(s.nodes(SearchResult), (Nodes{1, 10, 100}));
    }
};

// Builds main without a GUI application; the moc include that follows is needed because this
// Q_OBJECT class is defined in the .cpp.
QTEST_GUILESS_MAIN(TestCollectionStore)
#include "tst_collectionstore.moc"
