#include "collections/CollectionArea.h"
#include "collections/CollectionPages.h"
#include "pages/PageTemplate.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

using namespace collections;

namespace {

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

QString n(qint64 v)
{
    return QString::number(v);
}

// ---------------------------------------------------------------- fixture
//
// Question-bank tree: 1 (top) ─ 10 ─ chapters 101 (kind 1), 102 (2), 103 (3),
// 104 (4), 106 (6), 108 (8), 109 (9), 111 (1).
//
// 101: questions 11 "S1" (A, B right; explanation E1), 12 "S2" (A right),
//      13 "S3" (never collected). Favourites: 11, and 12 filed under level
//      type 4 (it still shows, labelled by the node's type). Note: 11.
// 111: question 15, a favourite of another node.
// 102: question 21 "M" (D, A, B; B and D right; explanation 略), in the
//      wrong-answer book.
// 103: stem 31 with sub-questions 32 (own type 0), 33 (type NULL), 34
//      (type 5); stem 35 without sub-questions. Favourites: 32, 33, 34.
//      Search results: 31 twice, 35.
// 104: exercise rows 41 (type 2), group 42 (type 3) with child 43, 44
//      (type 6), 45 (type 3, no UPPER_LEVEL_ID), group 46 (type 7) with
//      child 47; all but 46 are favourites.
// 106: free-text question 61, a favourite.
// 108: group 81 (20 letters) with 82 and 83, group 84 with 85; 83 is a
//      favourite twice.
// 109: passage 91, sub-question 92 (number 1), slot 93 (number 2, answer
//      " C "), a favourite.
class Bank {
public:
    Bank()
    {
        db.open(dir.filePath(QStringLiteral("p.db3")),
                QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'"),
                store::Database::OpenMode::CreateIfMissing);
        db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        store::createSchema(db);
        exec("insert into ICOM_QUESTION_TREE_TABLE (TREE_ID, ICO_TREE_ID, TREE_TITLE, ORDERNUMBER, LEVEL_TYPE, "
             "SUBJECT_ID) values (1, -1, '药学', 1, 0, 1), (10, 1, '药理学', 1, 0, 1), (101, 10, '单选', 1, 1, 1), "
             "(102, 10, '多选', 2, 2, 1), (103, 10, '病例', 3, 3, 1), (104, 10, '综合', 4, 4, 1), "
             "(106, 10, '简答', 5, 6, 1), (108, 10, '配伍', 6, 8, 1), (109, 10, '阅读', 7, 9, 1), "
             "(111, 10, '单选二', 8, 1, 1)");

        exec("insert into ICOM_RADIO_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, EXPLAIN_VALUE, "
             "CONFIG_ID) values (11, 101, 1, 'S1', 'E1', 1), (12, 101, 2, 'S2', 'null here', 1), "
             "(13, 101, 3, 'S3', '', 1), (15, 111, 1, 'S15', '', 1)");
        exec("insert into ICOM_RADIO_QUESTION_TABLE values (111, 11, 'A', 'a1', 0), (112, 11, 'B', 'b1', 1), "
             "(121, 12, 'A', 'a2', 1), (131, 13, 'A', 'a3', 1), (151, 15, 'A', 'a', 1)");

        exec("insert into ICOM_CHECK_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, EXPLAIN_VALUE) values "
             "(21, 102, 4, 'M', '略')");
        exec("insert into ICOM_CHECK_QUESTION_TABLE values (214, 21, 'D', 'd', 1), (211, 21, 'A', 'a', 0), "
             "(212, 21, 'B', 'b', 1)");

        exec("insert into ICOM_ALL_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, EXPLAIN_VALUE, "
             "UPPER_LEVEL_ID, LEVEL_TYPE) values (31, 103, 1, 'CASE', '', -1, 1), (32, 103, 1, 'Q1', 'X1', 31, 0), "
             "(33, 103, 2, 'Q2', 'X2', 31, NULL), (34, 103, 3, 'Q3', 'X3', 31, 5), (35, 103, 4, 'LONE', '', -1, 0)");
        exec("insert into ICOM_ALL_QUESTION_TABLE values (321, 32, 'A', 'a', 1), (322, 32, 'B', 'b', 0), "
             "(331, 33, 'A', 'a', 0), (332, 33, 'B', 'b', 1), (341, 34, 'A', 'a', 1)");

        exec("insert into ICOM_EXERCISE_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, EXPLAIN_VALUE, "
             "UPPER_LEVEL_ID, LEVEL_TYPE) values (41, 104, 1, 'E41', 'X41', 0, 2), (42, 104, 2, 'GROUP', '', -1, 3), "
             "(43, 104, 3, 'C43', 'X43', 42, 3), (44, 104, 4, 'FREE', '', -1, 6), (45, 104, 5, 'ODD', '', NULL, 3), "
             "(46, 104, 6, 'GROUP7', '', -1, 7), (47, 104, 7, 'C47', 'X47', 46, 7)");
        exec("insert into ICOM_EXERCISE_QUESTION_TABLE values (411, 41, 'A', 'a', 1), (412, 41, 'B', 'b', 1), "
             "(431, 43, 'A', 'a', 1), (471, 47, 'A', 'a', 1), (472, 47, 'B', 'b', 0)");

        exec("insert into ICOM_MAIN_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, UPPER_LEVEL_ID) values "
             "(61, 106, 1, 'F', 0)");

        exec("insert into ICOM_B_RADIO_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, EXPLAIN_VALUE, "
             "UPPER_LEVEL_ID, Answer_Count, ANSWER) values (81, 108, 1, 'OPTS', '', -1, 20, NULL), "
             "(82, 108, 1, 'P1', '略', 81, NULL, 'B'), (83, 108, 2, 'P2', 'PE', 81, NULL, 'C'), "
             "(84, 108, 3, 'OTHER', '', -1, 2, NULL), (85, 108, 3, 'P3', '', 84, NULL, 'A')");

        exec("insert into ICOM_GB_RADIO_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, EXPLAIN_VALUE, "
             "UPPER_LEVEL_ID, Answer_Count, ANSWER) values (91, 109, 1, 'PASS', '', -1, NULL, NULL), "
             "(92, 109, 1, 'H1', '', 91, NULL, NULL), (93, 109, 2, 'SLOT', 'X9', 92, 3, ' C ')");

        // tbl_collect: LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE, notes
        exec("insert into tbl_collect values (11, 1, 101, 1, NULL), (12, 4, 101, 1, NULL), (11, 1, 101, 2, 'n'), "
             "(15, 1, 111, 1, NULL), (21, 2, 102, 3, NULL), (32, 3, 103, 1, NULL), (33, 3, 103, 1, NULL), "
             "(34, 3, 103, 1, NULL), (31, 3, 103, 4, NULL), (31, 3, 103, 4, NULL), (35, 3, 103, 4, NULL), "
             "(41, 4, 104, 1, NULL), (42, 4, 104, 1, NULL), (43, 4, 104, 1, NULL), (44, 4, 104, 1, NULL), "
             "(45, 4, 104, 1, NULL), (47, 4, 104, 1, NULL), (61, 6, 106, 1, NULL), (83, 8, 108, 1, NULL), (83, 8, 108, 1, NULL), "
             "(93, 9, 109, 1, NULL)");
    }

    void exec(const char *sql) { db.exec(u8(sql)); }

    QTemporaryDir dir;
    store::Database db;
};

// ---------------------------------------------------------------- expected text
//
// Written out from the page format, so the builder is checked against text
// it does not share code with (the button row is the template's own).

QString box()
{
    return u8("<div class=\"wk\"  style=\"font-size:16px\" >");
}

QString stem(qint64 id, qint64 code, const char *text)
{
    return u8("<span id=problem_") + n(id) + u8("><p>") + n(code) + u8("、&nbsp&nbsp") + u8(text) +
           u8("</p><div  style=\"DISPLAY: none\" value=\"error\" id=\"result_") + n(id) + u8("\"></div></span>");
}

QString radio(qint64 id, qint64 option, const char *letter, const char *text)
{
    return u8("<input  style=\"cursor:hand;\" onclick=selectAnswer(this) name=\"answer_") + n(id) +
           u8("\"  id=\"answer_select_") + n(option) + u8("\" type=\"radio\" value=\"") + u8(letter) + u8("\" />") +
           u8(letter) + u8("、") + u8(text) + u8("</br></br>");
}

QString check(qint64 id, qint64 option, const char *letter, const char *text)
{
    return u8("<input  style=\"cursor:hand;\" onclick=selectCheckboxAnswer(this) name=\"answer_") + n(id) +
           u8("\"  id=\"answer_select_") + n(option) + u8("\" type=\"checkbox\" value=\"") + u8(letter) +
           u8("\" />") + u8(letter) + u8("、") + u8(text) + u8("</br></br>");
}

QString buttons(qint64 id, bool favourite, bool note = false)
{
    return pages::BuildButtonRow(n(id), favourite ? u8("取消收藏") : u8("收藏本题"),
                                 note ? u8("查看笔记") : u8("添加笔记"));
}

// explain == nullptr: left out by the explanation rule.
QString answer(qint64 id, const char *right, const char *explain)
{
    return u8("<DIV style=\"DISPLAY: none;background-color:#CCE7F5\" id=answer_result_") + n(id) +
           u8(" class=Answer value=\"") + u8(right) + u8("\">正确答案：") + u8(right) +
           (explain ? u8("<p>答案解析：") + u8(explain) + u8("</p></DIV></TD></TR>") : u8("</DIV></TD></TR>"));
}

QString letters(const char *all)
{
    QString out;
    for (const char *p = all; *p; ++p)
        out += u8("<option value=\"") + QLatin1Char(*p) + u8("\">") + QLatin1Char(*p) + u8(" ");
    return out;
}

QString stemParagraph(const char *text)
{
    return u8("<p>") + u8(text) + u8("</p>");
}

// The three sub-questions of stem 31 as a search page lists them.
QString caseChildren(bool favourites)
{
    return stem(32, 1, "Q1") + radio(32, 321, "A", "a") + radio(32, 322, "B", "b") + buttons(32, favourites) +
           answer(32, "A", "X1") + u8("</div>") + stem(33, 2, "Q2") + check(33, 331, "A", "a") +
           check(33, 332, "B", "b") + buttons(33, favourites) + answer(33, "B", "X2") + u8("</div>") +
           stem(34, 3, "Q3") + buttons(34, favourites) + answer(34, "A", "X3") + u8("</div>");
}

} // namespace

class TestCollectionPages : public QObject {
    Q_OBJECT

    std::unique_ptr<Bank> m_bank;

private Q_SLOTS:
    void initTestCase() { m_bank = std::make_unique<Bank>(); }
    void cleanupTestCase() { m_bank.reset(); }

    void pageBodies_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("levelType");
        QTest::addColumn<qint64>("treeId");
        QTest::addColumn<QString>("body");

        // Another node's favourite (15) stays off; 12 is filed under type 4
        // and is still listed, labelled by the node's type 1; 13 was never
        // collected; the explanation with "null" in it is left out.
        QTest::newRow("single answer favourites")
            << 1 << 1 << qint64(101)
            << box() + stem(11, 1, "S1") + radio(11, 111, "A", "a1") + radio(11, 112, "B", "b1") +
                   buttons(11, true, true) + answer(11, "B", "E1") + u8("</div>") + box() + stem(12, 2, "S2") +
                   radio(12, 121, "A", "a2") + buttons(12, false) + answer(12, "A", nullptr) + u8("</div>");
        QTest::newRow("study notes of the same chapter")
            << 2 << 1 << qint64(101)
            << box() + stem(11, 1, "S1") + radio(11, 111, "A", "a1") + radio(11, 112, "B", "b1") +
                   buttons(11, true, true) + answer(11, "B", "E1") + u8("</div>");
        // Options in letter order, right letters joined, "略" left out.
        QTest::newRow("multiple answers, wrong-answer book")
            << 3 << 2 << qint64(102)
            << box() + stem(21, 4, "M") + check(21, 211, "A", "a") + check(21, 212, "B", "b") +
                   check(21, 214, "D", "d") + buttons(21, false) + answer(21, "BD", nullptr) + u8("</div>");
        QTest::newRow("nothing of the kind under the chapter") << 2 << 2 << qint64(102) << QString();

        // Each sub-question under its stem; the inputs follow its own type:
        // 0 radio, NULL check boxes, 5 none (the right letter still shown).
        QTest::newRow("case sub-questions with their stem")
            << 1 << 3 << qint64(103)
            << box() + stemParagraph("CASE") + stem(32, 1, "Q1") + radio(32, 321, "A", "a") +
                   radio(32, 322, "B", "b") + buttons(32, true) + answer(32, "A", "X1") + u8("</div>") + box() +
                   stemParagraph("CASE") + stem(33, 2, "Q2") + check(33, 331, "A", "a") + check(33, 332, "B", "b") +
                   buttons(33, true) + answer(33, "B", "X2") + u8("</div>") + box() + stemParagraph("CASE") +
                   stem(34, 3, "Q3") + buttons(34, true) + answer(34, "A", "X3") + u8("</div>");
        // Search results: the stem stored twice shows twice with every
        // sub-question; a stem without any closes its own box.
        QTest::newRow("search results: stems with all sub-questions")
            << 4 << 3 << qint64(103)
            << box() + stemParagraph("CASE") + caseChildren(true) + box() + stemParagraph("CASE") +
                   caseChildren(true) + box() + stemParagraph("LONE") + u8("</div>");

        // Type 2 check boxes; group 42 with radio buttons for its children;
        // the collected child 43 (a type-3 row itself) under its group's
        // text, and 47 under its type-7 group with check boxes; free text
        // (44) and a type-3 row without UPPER_LEVEL_ID (45) are not shown.
        const QString child43 = stem(43, 3, "C43") + radio(43, 431, "A", "a") + buttons(43, true) +
                                answer(43, "A", "X43") + u8("</div>");
        QTest::newRow("exercise rows by their own type")
            << 1 << 4 << qint64(104)
            << box() + stem(41, 1, "E41") + check(41, 411, "A", "a") + check(41, 412, "B", "b") + buttons(41, true) +
                   answer(41, "AB", "X41") + u8("</div>") + box() + stemParagraph("GROUP") + child43 + box() +
                   stemParagraph("GROUP") + child43 + box() + stemParagraph("GROUP7") + stem(47, 7, "C47") +
                   check(47, 471, "A", "a") + check(47, 472, "B", "b") + buttons(47, true) + answer(47, "A", "X47") +
                   u8("</div>");

        // The whole group once (83 is collected twice), every question with
        // its own row; only 83 is a favourite; 20 letters offer A to O; the
        // other group has nothing collected and stays off.
        const QString ao = letters("ABCDEFGHIJKLMNO");
        QTest::newRow("shared-options group")
            << 1 << 8 << qint64(108)
            << u8("<div class=\"wk\"  style=\"font-size:16px\" <p><div style=\"font-size:18px\">OPTS</p></div>") +
                   u8("<div id = point_1></div><select name=\"cars\"  id=\"problem_82\"> <option value=\"daan\" "
                      "selected>答案 ") +
                   ao +
                   u8("</select><span>1、&nbsp&nbspP1</span><div  style=\"DISPLAY: none\" value=\"error\" "
                      "id=\"result_82\"></div></span>") +
                   buttons(82, false) +
                   u8("<DIV style=\"DISPLAY: none\" id=answer_result_82 class=Answer value=\"B\">正确答案：B"
                      "</DIV></TD></TR>") +
                   u8("<div id = point_2></div><select name=\"cars\"  id=\"problem_83\"> <option value=\"daan\" "
                      "selected>答案 ") +
                   ao +
                   u8("</select><span>2、&nbsp&nbspP2</span><div  style=\"DISPLAY: none\" value=\"error\" "
                      "id=\"result_83\"></div></span>") +
                   buttons(83, true) +
                   u8("<DIV style=\"DISPLAY: none\" id=answer_result_83 class=Answer value=\"C\">正确答案：C"
                      "<p>答案解析：PE</p></DIV></TD></TR>") +
                   u8("</div>");

        // The slot's line and anchor carry the sub-question's number (1),
        // not its own (2); the answer is trimmed; the explanation always shows.
        QTest::newRow("reading answer slot")
            << 1 << 9 << qint64(109)
            << u8("<div style=\"font-size:18px\"><p>PASS</p></div>") +
                   u8("<span   style=\"font-size:16px\" id=problem_92><p>1、&nbsp&nbspH1</p><div  style=\"DISPLAY: "
                      "none\" value=\"error\" id=\"result_92\"></div></span>") +
                   u8("<div nowrap class=\"wk\"  style=\"font-size:16px\" id = point_1> <select name=\"cars\" "
                      "onchange=B_radio_select(this) id=\"problem_93\"> <option value=\"daan\" selected>答案 ") +
                   letters("ABC") +
                   u8("</select><span   style=\"font-size:16px\" id=problem_93>1、&nbsp&nbspSLOT<div  "
                      "style=\"DISPLAY: none\" value=\"error\" id=\"result_93\"></div></span></div>") +
                   buttons(93, true) +
                   u8("<DIV style=\"DISPLAY: none;background-color:#eff9ff\" id=answer_result_93 class=Answer "
                      "value=\"C\">正确答案：C<p>答案解析：X9</p></DIV>") +
                   u8("</div>");
    }
    void pageBodies()
    {
        QFETCH(int, kind);
        QFETCH(int, levelType);
        QFETCH(qint64, treeId);
        QFETCH(QString, body);
        const std::optional<QString> built = CollectionPageBody(m_bank->db, kind, levelType, treeId);
        QVERIFY(built.has_value());
        QCOMPARE(*built, body);
    }

    void levelTypesWithoutLayout_data()
    {
        QTest::addColumn<int>("levelType");
        for (int t : {0, 5, 6, 7, 10, -1})
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(t))) << t;
    }
    void levelTypesWithoutLayout()
    {
        QFETCH(int, levelType);
        // Node 106 holds a favourite, yet a free-text chapter has no page.
        QVERIFY(!CollectionPageBody(m_bank->db, 1, levelType, 106).has_value());
        QVERIFY(!HasCollectionLayout(levelType));
    }

    void databaseErrorsReachTheCaller()
    {
        Bank broken;
        broken.exec("drop table ICOM_CHECK_QUESTION_TABLE");
        QVERIFY_THROWS_EXCEPTION(store::DbError, CollectionPageBody(broken.db, 3, 2, 102));
    }

    // ---------------------------------------------------------------- the tree

    void treeFromCollectTree()
    {
        testsupport::TempProgramFolder folder;
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int depth = 1; depth <= 3; ++depth) {
            QImage img(16, 16, QImage::Format_RGB32);
            img.fill(colours[depth - 1]);
            QVERIFY(img.save(folder.path() + QStringLiteral("images/tree_node_%1.png").arg(depth)));
        }
        Bank b;
        // Rows as the store writes them: the chapter first, then its
        // ancestors; a second favourite chapter under the same nodes; a
        // search result elsewhere; a repeated row.
        b.exec("insert into COLLECT_TREE values (102, 10, 1, '多选', 2, 1), (10, 1, 1, '药理学', 0, 1), "
               "(1, -1, 1, '药学', 0, 1), (101, 10, 1, '单选', 1, 1), (103, 10, 1, '病例', 3, 4), "
               "(101, 10, 1, '单选', 1, 1)");

        const QList<CollectNode> nodes = ReadCollectTree(b.db, 1);
        QCOMPARE(nodes.size(), 5);
        QCOMPARE(nodes.at(0).treeId, 102);
        QCOMPARE(nodes.at(0).parentId, 10);
        QCOMPARE(nodes.at(0).title, u8("多选"));
        QCOMPARE(nodes.at(0).levelType, u8("2"));

        QTreeWidget tree;
        FillCollectionTree(tree, nodes);
        QCOMPARE(tree.topLevelItemCount(), 1);
        QTreeWidgetItem *top = tree.topLevelItem(0);
        QCOMPARE(top->text(0), u8("药学"));
        QVERIFY(top->icon(0).isNull());
        QCOMPARE(top->childCount(), 1);
        QTreeWidgetItem *second = top->child(0);
        QCOMPARE(second->childCount(), 2);
        // Siblings in row order; a repeated node once.
        QCOMPARE(second->child(0)->text(0), u8("多选"));
        QCOMPARE(second->child(1)->text(0), u8("单选"));
        QCOMPARE(second->child(1)->data(0, kTreeIdRole).toLongLong(), 101);
        QCOMPARE(second->child(1)->data(0, kLevelTypeRole).toString(), u8("1"));
        QCOMPARE(second->child(1)->toolTip(0), u8("单选"));
        // Pictures by depth: 1 below the top, 2 for chapters.
        QCOMPARE(second->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
        QCOMPARE(second->child(0)->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::green));

        // Search results come in node order.
        b.exec("insert into COLLECT_TREE values (109, 10, 1, '阅读', 9, 4), (10, 1, 1, '药理学', 0, 4)");
        const QList<CollectNode> found = ReadCollectTree(b.db, 4);
        QCOMPARE(found.size(), 3);
        QCOMPARE(found.at(0).treeId, 10);
        QCOMPARE(found.at(1).treeId, 103);
        QCOMPARE(found.at(2).treeId, 109);
        QVERIFY(ReadCollectTree(b.db, 2).isEmpty());
    }

    void treeSurvivesBrokenParents()
    {
        // 5 and 6 name each other as parent; 7 names itself; 8 hangs below 6.
        QTreeWidget tree;
        FillCollectionTree(tree, {{5, 6, u8("甲"), u8("0")},
                                  {6, 5, u8("乙"), u8("0")},
                                  {7, 7, u8("丙"), u8("1")},
                                  {8, 6, u8("丁"), u8("1")}});
        int shown = 0;
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            ++shown;
        QCOMPARE(shown, 4);
        // The loop is cut where it would close: 6 becomes a top node.
        QCOMPARE(tree.topLevelItemCount(), 2);
        QCOMPARE(tree.topLevelItem(0)->text(0), u8("乙"));
        QCOMPARE(tree.topLevelItem(0)->childCount(), 2);
        QCOMPARE(tree.topLevelItem(0)->child(0)->text(0), u8("甲"));
        QCOMPARE(tree.topLevelItem(0)->child(1)->text(0), u8("丁"));
        QCOMPARE(tree.topLevelItem(1)->text(0), u8("丙"));
    }
};

QTEST_MAIN(TestCollectionPages)
#include "tst_collectionpages.moc"
