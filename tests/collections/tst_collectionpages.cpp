#include "collections/CollectionArea.h"
#include "collections/CollectionPages.h"
#include "pages/PageTemplate.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

using namespace collections;
using testsupport::BankBuilder;
using testsupport::Question;
using testsupport::u8;

namespace {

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
class Bank : public testsupport::ScratchDatabase {
public:
    Bank()
    {
        BankBuilder b(db);
        b.node(1, -1, "药学", 1, 0)
            .node(10, 1, "药理学", 1, 0)
            .node(101, 10, "单选", 1, 1)
            .node(102, 10, "多选", 2, 2)
            .node(103, 10, "病例", 3, 3)
            .node(104, 10, "综合", 4, 4)
            .node(106, 10, "简答", 5, 6)
            .node(108, 10, "配伍", 6, 8)
            .node(109, 10, "阅读", 7, 9)
            .node(111, 10, "单选二", 8, 1);

        b.single(Question(11, 101, 1, "S1").explain("E1").config(1), {{111, "A", "a1"}, {112, "B", "b1"}}, "B")
            .single(Question(12, 101, 2, "S2").explain("null here").config(1), {{121, "A", "a2"}}, "A")
            .single(Question(13, 101, 3, "S3").explain("").config(1), {{131, "A", "a3"}}, "A")
            .single(Question(15, 111, 1, "S15").explain("").config(1), {{151, "A", "a"}}, "A");

        b.multiple(Question(21, 102, 4, "M").explain("略"), {{214, "D", "d"}, {211, "A", "a"}, {212, "B", "b"}}, "BD");

        b.caseRow(Question(31, 103, 1, "CASE").explain("").group().rowKind(1))
            .caseRow(Question(32, 103, 1, "Q1").explain("X1").under(31).rowKind(0),
                     {{321, "A", "a"}, {322, "B", "b"}}, "A")
            .caseRow(Question(33, 103, 2, "Q2").explain("X2").under(31), {{331, "A", "a"}, {332, "B", "b"}}, "B")
            .caseRow(Question(34, 103, 3, "Q3").explain("X3").under(31).rowKind(5), {{341, "A", "a"}}, "A")
            .caseRow(Question(35, 103, 4, "LONE").explain("").group().rowKind(0));

        b.exercise(Question(41, 104, 1, "E41").explain("X41").under(0).rowKind(2),
                   {{411, "A", "a"}, {412, "B", "b"}}, "AB")
            .exercise(Question(42, 104, 2, "GROUP").explain("").group().rowKind(3))
            .exercise(Question(43, 104, 3, "C43").explain("X43").under(42).rowKind(3), {{431, "A", "a"}}, "A")
            .exercise(Question(44, 104, 4, "FREE").explain("").group().rowKind(6))
            .exercise(Question(45, 104, 5, "ODD").explain("").rowKind(3))
            .exercise(Question(46, 104, 6, "GROUP7").explain("").group().rowKind(7))
            .exercise(Question(47, 104, 7, "C47").explain("X47").under(46).rowKind(7),
                      {{471, "A", "a"}, {472, "B", "b"}}, "A");

        b.freeText(Question(61, 106, 1, "F").under(0));

        b.sharedOption(Question(81, 108, 1, "OPTS").explain("").group().letters(20))
            .sharedOption(Question(82, 108, 1, "P1").explain("略").under(81).answer("B"))
            .sharedOption(Question(83, 108, 2, "P2").explain("PE").under(81).answer("C"))
            .sharedOption(Question(84, 108, 3, "OTHER").explain("").group().letters(2))
            .sharedOption(Question(85, 108, 3, "P3").explain("").under(84).answer("A"));

        b.reading(Question(91, 109, 1, "PASS").explain("").group())
            .reading(Question(92, 109, 1, "H1").explain("").under(91))
            .reading(Question(93, 109, 2, "SLOT").explain("X9").under(92).letters(3).answer(" C "));

        using namespace store::CollectKind;
        b.collect(11, 1, 101, Favourite)
            .collect(12, 4, 101, Favourite)
            .collect(11, 1, 101, StudyNote, "n")
            .collect(15, 1, 111, Favourite)
            .collect(21, 2, 102, WrongBook)
            .collect(32, 3, 103, Favourite)
            .collect(33, 3, 103, Favourite)
            .collect(34, 3, 103, Favourite)
            .collect(31, 3, 103, SearchResult)
            .collect(31, 3, 103, SearchResult)
            .collect(35, 3, 103, SearchResult);
        for (qint64 id : {41, 42, 43, 44, 45, 47})
            b.collect(id, 4, 104, Favourite);
        b.collect(61, 6, 106, Favourite)
            .collect(83, 8, 108, Favourite)
            .collect(83, 8, 108, Favourite)
            .collect(93, 9, 109, Favourite);
    }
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
        broken.db.exec(QStringLiteral("drop table ICOM_CHECK_QUESTION_TABLE"));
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
        BankBuilder(b.db)
            .collectNode(102, 10, 1, "多选", 2, 1)
            .collectNode(10, 1, 1, "药理学", 0, 1)
            .collectNode(1, -1, 1, "药学", 0, 1)
            .collectNode(101, 10, 1, "单选", 1, 1)
            .collectNode(103, 10, 1, "病例", 3, 4)
            .collectNode(101, 10, 1, "单选", 1, 1);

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
        BankBuilder(b.db).collectNode(109, 10, 1, "阅读", 9, 4).collectNode(10, 1, 1, "药理学", 0, 4);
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
