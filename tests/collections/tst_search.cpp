#include "collections/CollectionStore.h"
#include "collections/Search.h"
#include "collections/SearchIndex.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace collections;
using store::CollectKind::Favourite;
using store::CollectKind::SearchResult;
using testsupport::Question;
using testsupport::u8;

namespace {

// Scope bits of the data tables.
enum : int { Single = 1, Shared = 2, Case = 4, All = Single | Shared | Case };

SearchScopes scopesOf(int bits)
{
    return SearchScopes{(bits & Single) != 0, (bits & Shared) != 0, (bits & Case) != 0};
}

// Question bank: 1 药学 (top) → 10 药理学 → chapters 100 (single answer),
// 101 (shared options), 102 (case analysis); 2 药剂 (top) → 20 → chapter 200
// holds only the stored result of an older search.
//   single:  1001 "ABC 药物的副作用" and 1002 "首过效应" have options;
//            1003 "没有选项 abc" has none.
//   shared:  group 2001 "共用选项 abc", its question 2002 "下列药物 abc",
//            2003 without text.
//   case:    stem 3001 with children 3002 "abc 首选药物" and 3003 (option
//            "ABC 药物过敏"), both with options, and 3004 without; 3010 is a
//            top row with an option of its own.
class Bank : public testsupport::ScratchDatabase {
public:
    Bank()
    {
        testsupport::BankBuilder(db)
            .node(1, -1, "药学", 1, 0, 7)
            .node(10, 1, "药理学", 1, 0, 7)
            .node(100, 10, "单选", 1, 1, 7)
            .node(101, 10, "共用选项", 2, 8, 7)
            .node(102, 10, "案例", 3, 3, 7)
            .node(2, -1, "药剂", 2, 0, 7)
            .node(20, 2, "制剂", 1, 0, 7)
            .node(200, 20, "旧章", 1, 1, 7)
            .single(Question(1001, 100, 1, "ABC 药物的副作用"), {{10011, "A", "毒性"}, {10012, "B", "治疗量下的作用"}}, "B")
            .single(Question(1002, 100, 2, "首过效应"), {{10021, "A", "口服给药"}}, "A")
            .single(Question(1003, 100, 3, "没有选项 abc"))
            .sharedOption(Question(2001, 101, 1, "共用选项 abc").group())
            .sharedOption(Question(2002, 101, 2, "下列药物 abc").under(2001))
            .sharedOption(Question(2003, 101, 3).under(2001))
            .caseRow(Question(3001, 102, 1, "患者，男，45岁").group())
            .caseRow(Question(3002, 102, 2, "abc 首选药物").under(3001), {{30021, "A", "阿司匹林"}}, "A")
            .caseRow(Question(3003, 102, 3, "其诊断为").under(3001),
                     {{30031, "A", "ABC 药物过敏"}, {30032, "B", "病毒感染"}}, "A")
            .caseRow(Question(3004, 102, 4, "无选项的小题").under(3001))
            .caseRow(Question(3010, 102, 5, "独立题").group(), {{30101, "A", "是"}}, "A");
        // What the search must leave alone, and the result of an older search.
        CollectQuestion(db, Favourite, 1001, 1, 100);
        CollectQuestion(db, SearchResult, 9999, 1, 200);
    }

    // "LEVEL_ID:LEVEL_TYPE" of every stored row of `kind`, sorted.
    QStringList rows(int kind = SearchResult)
    {
        QStringList out;
        store::Statement st =
            db.prepare(QStringLiteral("select LEVEL_ID, LEVEL_TYPE from tbl_collect where FUNCTION_TYPE=?1"));
        st.bind(1, kind);
        while (st.next())
            out << QStringLiteral("%1:%2").arg(st.integer(0)).arg(st.integer(1));
        out.sort();
        return out;
    }

    QList<qint64> nodes(int kind = SearchResult)
    {
        QList<qint64> out;
        store::Statement st =
            db.prepare(QStringLiteral("select TREE_ID from COLLECT_TREE where FUNCTION_TYPE=?1 order by TREE_ID"));
        st.bind(1, kind);
        while (st.next())
            out << st.integer(0);
        return out;
    }
};

const QStringList kOld = {QStringLiteral("9999:1")};

// A bank of mixed texts with the search index built, for comparing the
// indexed search with the full scan. Level ids are inserted out of order,
// so an order the index imposed by mistake would show.
class IndexedBank : public testsupport::ScratchDatabase {
public:
    IndexedBank()
    {
        testsupport::BankBuilder(db)
            .node(1, -1, "药学", 1, 0, 7)
            .node(10, 1, "药理学", 1, 0, 7)
            .node(100, 10, "单选", 1, 1, 7)
            .node(101, 10, "共用选项", 2, 8, 7)
            .node(102, 10, "案例", 3, 3, 7)
            .node(103, 10, "单选二", 4, 1, 7)
            .single(Question(1050, 103, 1, "阿莫西林的不良反应"), {{10501, "A", "过敏"}, {10502, "B", "CYP3A4 抑制剂"}})
            .single(Question(1010, 100, 1, "Amoxicillin 500mg 口服"), {{10101, "A", "x_y%z"}})
            .single(Question(1030, 100, 2, "100% 纯度_检测"), {{10301, "A", "全角\u3000空格"}})
            .single(Question(1020, 103, 2, "含\"双引号\"的题干"), {{10201, "A", "abc药物"}, {10202, "B", "ABC药物"}})
            .single(Question(1040, 100, 3, "\U00020000\U00020001生僻字"), {{10401, "A", "aBc 药物过敏"}})
            .single(Question(1060, 100, 4, "阿莫西林没有选项"))
            .single(Question(1005, 103, 3, "药物不良反应监测"), {{10051, "A", "是"}})
            .sharedOption(Question(2001, 101, 1, "共用选项：阿莫西林").group())
            .sharedOption(Question(2002, 101, 2, "AMOXICILLIN 100%").under(2001))
            .caseRow(Question(3001, 102, 1, "患者，男，45岁，阿莫西林过敏").group())
            .caseRow(Question(3003, 102, 3, "其诊断为").under(3001), {{30031, "A", "ABC 药物过敏"}, {30032, "B", "CYP3A5"}})
            .caseRow(Question(3002, 102, 2, "abc 首选药物").under(3001), {{30021, "A", "阿司匹林"}})
            .caseRow(Question(3010, 102, 5, "独立题 纯度_检测").group(), {{30101, "A", "是"}});
        buildSearchIndex(db);
    }

    // The hits as the plain join of each scope finds them, in the order it
    // returns them: "LEVEL_ID:scope:TREE_ID", a child stored as its stem.
    QStringList joinHits(const QString &text)
    {
        const char *const queries[] = {
            "select distinct(a.level_id),a.tree_id,null from ICOM_RADIO_LEVEL_TABLE a,ICOM_RADIO_QUESTION_TABLE b "
            "where a.LEVEL_ID= b.LEVEL_ID and ((a.LEVEL_VALUE like '%' || ?1 || '%') or "
            "(b.QUESTION_VALUE like '%' || ?1 || '%'))",
            "select distinct(a.level_id),a.tree_id,null from ICOM_B_RADIO_LEVEL_TABLE a "
            "where a.LEVEL_VALUE like '%' || ?1 || '%'",
            "select distinct(a.level_id),a.tree_id,a.upper_level_id from ICOM_ALL_LEVEL_TABLE a,ICOM_ALL_QUESTION_TABLE b "
            "where a.LEVEL_ID= b.LEVEL_ID and ((a.LEVEL_VALUE like '%' || ?1 || '%') or "
            "(b.QUESTION_VALUE like '%' || ?1 || '%'))"};
        QStringList out;
        int scope = 0;
        for (const char *sql : queries) {
            ++scope;
            store::Statement st = db.prepare(QString::fromUtf8(sql));
            st.bind(1, text);
            while (st.next()) {
                const qint64 id = !st.isNull(2) && st.integer(2) != -1 ? st.integer(2) : st.integer(0);
                out << QStringLiteral("%1:%2:%3").arg(id).arg(scope).arg(st.integer(1));
            }
        }
        return out;
    }

    // The rows whose index documents hold the word `pair`, in every scope.
    QList<qint64> documents(const QString &pair)
    {
        QList<qint64> out;
        for (const char *index : {kSearchIndexSingle, kSearchIndexShared, kSearchIndexCase}) {
            store::Statement st = db.prepare(QStringLiteral("select docid from %1 where words match ?1 order by docid").arg(QLatin1String(index)));
            st.bind(1, QLatin1Char('"') + pair + QLatin1Char('"'));
            while (st.next())
                out << st.integer(0);
        }
        return out;
    }

    // Every stored search row in the order it was stored, and the chapter
    // path rows likewise.
    QStringList stored()
    {
        QStringList out;
        store::Statement st = db.prepare(QStringLiteral(
            "select LEVEL_ID, LEVEL_TYPE, TREE_ID from tbl_collect where FUNCTION_TYPE=4 order by rowid"));
        while (st.next())
            out << QStringLiteral("%1:%2:%3").arg(st.integer(0)).arg(st.integer(1)).arg(st.integer(2));
        store::Statement tree = db.prepare(
            QStringLiteral("select TREE_ID, ICO_TREE_ID from COLLECT_TREE where FUNCTION_TYPE=4 order by rowid"));
        while (tree.next())
            out << QStringLiteral("node %1 under %2").arg(tree.integer(0)).arg(tree.integer(1));
        return out;
    }
};

} // namespace

Q_DECLARE_METATYPE(collections::SearchOutcome)

class TestSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data()
    {
        QTest::addColumn<int>("scopes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<SearchOutcome>("outcome");
        QTest::addColumn<QStringList>("stored");

        const auto done = SearchOutcome::Done;
        QTest::newRow("no scope: nothing deleted") << 0 << u8("abc") << SearchOutcome::NoScope << kOld;
        QTest::newRow("two letters with blanks") << int(Single) << u8("  ab \t") << SearchOutcome::TooShort
                                                 << QStringList();
        QTest::newRow("two Chinese with full-width blanks")
            << int(Single) << u8("\u3000药物\u3000") << SearchOutcome::TooShort << QStringList();
        QTest::newRow("control characters are trimmed too")
            << int(Single) << u8("\x01" "ab\n") << SearchOutcome::TooShort << QStringList();
        QTest::newRow("three letters, any case") << int(Single) << u8(" abc ") << done << QStringList{u8("1001:1")};
        QTest::newRow("three Chinese characters") << int(Single) << u8("副作用") << done << QStringList{u8("1001:1")};
        QTest::newRow("matched by an option") << int(Single) << u8("口服给") << done << QStringList{u8("1002:1")};
        QTest::newRow("apostrophe") << int(Single) << u8("abc'd") << SearchOutcome::SpecialCharacter
                                    << QStringList();
        QTest::newRow("underscore is a wildcard") << int(Single) << u8("a_c") << done << QStringList{u8("1001:1")};
        QTest::newRow("nothing found") << int(All) << u8("xyzzy") << done << QStringList();
        QTest::newRow("%%% single: questions with an option")
            << int(Single) << u8("%%%") << done << QStringList{u8("1001:1"), u8("1002:1")};
        QTest::newRow("%%% shared: rows with a text")
            << int(Shared) << u8("%%%") << done << QStringList{u8("2001:2"), u8("2002:2")};
        QTest::newRow("%%% case: children as their stem")
            << int(Case) << u8("%%%") << done << QStringList{u8("3001:3"), u8("3001:3"), u8("3010:3")};
        QTest::newRow("two hits under one stem")
            << int(Case) << u8("abc") << done << QStringList{u8("3001:3"), u8("3001:3")};
        QTest::newRow("all scopes")
            << int(All) << u8("abc") << done
            << QStringList{u8("1001:1"), u8("2001:2"), u8("2002:2"), u8("3001:3"), u8("3001:3")};
    }

    void outcomes()
    {
        QFETCH(int, scopes);
        QFETCH(QString, text);
        QFETCH(SearchOutcome, outcome);
        QFETCH(QStringList, stored);

        Bank bank;
        const SearchReport report = runSearch(bank.db, SearchResult, scopesOf(scopes), text);
        QCOMPARE(report.outcome, outcome);
        QCOMPARE(bank.rows(), stored);
        QCOMPARE(report.hits, outcome == SearchOutcome::Done ? stored.size() : 0);
        // Other kinds are never touched.
        QCOMPARE(bank.rows(Favourite), QStringList{u8("1001:1")});
        // The older result's chapter path goes with it, unless nothing ran.
        QCOMPARE(bank.nodes().contains(200), outcome == SearchOutcome::NoScope);
    }

    // The index only narrows the search down: for every text the hits, their
    // order and their chapter paths are those of the full scan, whose hits
    // are those of the plain join of questions and options. `indexed`
    // says whether the text gives the index a pair to look up.
    void indexedSearchFindsWhatTheScanFinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("indexed");
        QTest::addColumn<int>("hits");

        QTest::newRow("Chinese") << u8("阿莫西") << true << 2;
        QTest::newRow("ASCII in another case") << u8("AMOXI") << true << 2;
        QTest::newRow("mixed, with a blank") << u8("cillin 5") << true << 1;
        QTest::newRow("upper and lower case pairs") << u8("abc药") << true << 1;
        QTest::newRow("percent sign as a wildcard") << u8("100%") << true << 2;
        QTest::newRow("underscore between pairs") << u8("纯度_检测") << true << 2;
        QTest::newRow("underscore matching a letter") << u8("a_c药") << true << 1;
        QTest::newRow("percent spanning characters") << u8("药%过敏") << true << 2;
        QTest::newRow("double quote") << u8("\"双引号\"") << true << 1;
        QTest::newRow("literal percent and underscore in an option") << u8("x_y%z") << false << 1;
        QTest::newRow("full-width blank") << u8("角\u3000空") << true << 1;
        QTest::newRow("beyond the basic plane") << u8("\U00020001生僻") << true << 1;
        QTest::newRow("digits and letters") << u8("cyp3a") << true << 2;
        QTest::newRow("no pair: wildcards only") << u8("%%%") << false << 11;
        QTest::newRow("no pair: blanks between") << u8("4 抑") << false << 1;
        QTest::newRow("no pair: wildcard between") << u8("a_c") << false << 4;
        QTest::newRow("two hits in one scope") << u8("不良反") << true << 2;
        QTest::newRow("nothing found") << u8("xyzzy") << true << 0;
        QTest::newRow("across a question and its option") << u8("反应过敏") << true << 0;
    }

    void indexedSearchFindsWhatTheScanFinds()
    {
        QFETCH(QString, text);
        QFETCH(bool, indexed);
        QFETCH(int, hits);

        IndexedBank bank;
        QVERIFY(hasSearchIndex(bank.db));
        const SearchReport scan = runSearch(bank.db, SearchResult, scopesOf(All), text, SearchMethod::Scan);
        QCOMPARE(scan.outcome, SearchOutcome::Done);
        QVERIFY(!scan.indexed);
        const QStringList scanned = bank.stored();
        // The scan finds what the plain join of question and option rows finds.
        QCOMPARE(scanned.mid(0, scan.hits), bank.joinHits(text));
        const SearchReport best = runSearch(bank.db, SearchResult, scopesOf(All), text);
        QCOMPARE(best.outcome, SearchOutcome::Done);
        QCOMPARE(best.indexed, indexed);
        QCOMPARE(bank.stored(), scanned);
        QCOMPARE(best.hits, scan.hits);
        QCOMPARE(best.hits, hits);
    }

    // Rows added after the index was built, far apart so that the catch-up
    // takes them in slices of their own and steps over the gaps, and marked
    // as an import marks them: until the index has them the search scans,
    // and at every stage it finds what the scan finds.
    void aSearchIndexBehindIsCaughtUpInSlices()
    {
        IndexedBank bank;
        testsupport::BankBuilder(bank.db)
            .single(Question(40000, 100, 9, "缓释阿莫西林片"), {{400001, "A", "共用选项之外"}})
            .sharedOption(Question(80000, 101, 9, "共用选项：缓释剂型").group())
            .sharedOption(Question(80001, 101, 10, "缓释剂的特点").under(80000))
            .caseRow(Question(120000, 102, 9, "缓释制剂病例").group(), {{1200001, "A", "阿莫西林缓释"}}, "A");
        {
            store::Transaction tx(bank.db);
            SearchIndexAdditions additions;
            for (const auto &[table, id] : std::initializer_list<std::pair<const char *, qint64>>{
                     {"ICOM_CHECK_LEVEL_TABLE", 30000}, // not searched: no mark of its own
                     {"ICOM_RADIO_LEVEL_TABLE", 40000},
                     {"ICOM_B_RADIO_LEVEL_TABLE", 80000}})
                additions.add(bank.db, table, id, QString(), {});
            tx.commit();
        }
        const QStringList texts{u8("阿莫西"), u8("缓释剂"), u8("共用选"), u8("缓释制剂病")};
        const auto searchIsExact = [&](bool indexed) {
            for (const QString &text : texts) {
                const SearchReport scan = runSearch(bank.db, SearchResult, scopesOf(All), text, SearchMethod::Scan);
                const QStringList scanned = bank.stored();
                QVERIFY(scan.hits > 0);
                const SearchReport best = runSearch(bank.db, SearchResult, scopesOf(All), text);
                QCOMPARE(bank.stored(), scanned);
                QCOMPARE(best.hits, scan.hits);
                QCOMPARE(best.indexed, indexed);
            }
        };
        QCOMPARE(searchIndexBehindFrom(bank.db), std::optional<qint64>(40000));
        QVERIFY(!searchIndexCurrent(bank.db));
        searchIsExact(false);

        // Stopped at the second document: the first slice (40000) is kept
        // and the mark moved on to the next row there is, over the gap.
        int asked = 0;
        QVERIFY(!catchUpSearchIndex(bank.db, [&] { return ++asked < 2; }));
        QCOMPARE(searchIndexBehindFrom(bank.db), std::optional<qint64>(80000));
        QCOMPARE(bank.documents(u8("缓释")), (QList<qint64>{40000}));
        searchIsExact(false);

        QVERIFY(catchUpSearchIndex(bank.db));
        QCOMPARE(searchIndexBehindFrom(bank.db), std::nullopt);
        QVERIFY(searchIndexCurrent(bank.db));
        const QList<qint64> caughtUp = bank.documents(u8("缓释"));
        QCOMPARE(caughtUp, (QList<qint64>{40000, 80000, 80001, 120000}));
        searchIsExact(true);
        buildSearchIndex(bank.db);
        QCOMPARE(bank.documents(u8("缓释")), caughtUp);
        // Nothing left to do.
        QVERIFY(catchUpSearchIndex(bank.db, [] { return false; }));
    }

    void aBankWithoutTheIndexIsScanned()
    {
        Bank bank;
        QVERIFY(!hasSearchIndex(bank.db));
        const SearchReport report = runSearch(bank.db, SearchResult, scopesOf(Single), u8("副作用"));
        QCOMPARE(report.outcome, SearchOutcome::Done);
        QVERIFY(!report.indexed);
        QCOMPARE(bank.rows(), QStringList{u8("1001:1")});
    }

    void hitsCarryTheirChapterPaths()
    {
        Bank bank;
        QCOMPARE(runSearch(bank.db, SearchResult, scopesOf(All), u8("%%%")).outcome, SearchOutcome::Done);
        QCOMPARE(bank.nodes(), (QList<qint64>{1, 10, 100, 101, 102}));
    }

    void aSecondSearchReplacesTheFirst()
    {
        Bank bank;
        QCOMPARE(runSearch(bank.db, SearchResult, scopesOf(Case), u8("%%%")).hits, 3);
        const SearchReport second = runSearch(bank.db, SearchResult, scopesOf(Single), u8("首过效"));
        QCOMPARE(second.outcome, SearchOutcome::Done);
        QCOMPARE(bank.rows(), QStringList{u8("1002:1")});
        QCOMPARE(bank.nodes(), (QList<qint64>{1, 10, 100}));
    }

    void aFailedSearchKeepsThePreviousResults()
    {
        Bank bank;
        // The single-answer scope finds hits before the case-analysis query fails.
        bank.db.exec(QStringLiteral("drop table ICOM_ALL_QUESTION_TABLE"));
        const SearchReport report = runSearch(bank.db, SearchResult, scopesOf(Single | Case), u8("%%%"));
        QCOMPARE(report.outcome, SearchOutcome::Error);
        QVERIFY(!report.error.isEmpty());
        QCOMPARE(report.hits, 0);
        QCOMPARE(bank.rows(), kOld);
        QCOMPARE(bank.nodes(), (QList<qint64>{2, 20, 200}));
        // The connection is usable afterwards, outside any transaction.
        QCOMPARE(runSearch(bank.db, SearchResult, scopesOf(Single), u8("首过效")).outcome, SearchOutcome::Done);
        QCOMPARE(bank.rows(), QStringList{u8("1002:1")});
    }
};

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
