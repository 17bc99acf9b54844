/*
 * Tests the notes window and the question markup it shows, against one scratch question bank
 * shared by every test function. initTestCase builds the bank once; init then empties both
 * collection tables and resets the message seams, so each test starts with no notes and no
 * recorded dialogs. questionBody compares notesQuestionBody's markup directly for each level type,
 * while the window tests open a TFrm_Notes through openNotes, answer its message boxes in advance
 * through MessageBoxSeam, and read the stored rows back with noteRows, noteNodes or snapshot. The
 * last test opens the same window modally from the practice window by a navigation and watches it
 * from inside that modal loop.
 */
#include "collections/NotesPage.h"
#include "collections/NotesWindow.h"
#include "collections/PageCommands.h"
#include "pages/PageView.h"
#include "pages/PracticeWindow.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "support/BankBuilder.h"
#include "support/HostileText.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "ui/KeyboardFocus.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PlainMessage.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using collections::TFrm_Notes;
using testsupport::attributeOf;
using testsupport::BankBuilder;
using testsupport::evaluate;
using testsupport::Question;

namespace {

// Timeout in milliseconds for page loads and QTRY waits; the practice-window guard waits four
// times this, 80000 ms.
constexpr int kWait = 20000;

// Question-bank nodes: top 100, second level 110, and under it one chapter
// per level type (111 single, 112 multiple, 113 case, 114 exercise,
// 118 shared options, 119 reading).
void fillBank(store::Database &db)
{
    // Each chapter below hangs under 110 and 100, which is why every save test expects the path
    // 100, 110 and the chapter id in COLLECT_TREE.
    BankBuilder b(db);
    b.node(100, -1, "药学", 1, 0)
        .node(110, 100, "药理学", 1, 0)
        .node(111, 110, "单选", 1, 1)
        .node(112, 110, "多选", 2, 2)
        .node(113, 110, "病例", 3, 3)
        .node(114, 110, "练习", 4, 4)
        .node(118, 110, "配伍", 5, 8)
        .node(119, 110, "阅读", 6, 9);
    // Options are inserted out of letter order: the page lists them A, B, ….
    b.single(Question(501, 111, 1, "阿司匹林属于<b>哪类</b>？").explain("解析"),
             {{5011, "B", "解热镇痛药"}, {5010, "A", "抗生素"}}, "B");
    // Answer "AB" marks both options correct; the markup test for type 2 shows check boxes
    // whichever letters are right.
    b.multiple(Question(601, 112, 2, "多选题干"), {{6010, "A", "甲"}, {6011, "B", "乙"}}, "AB");
    // Case table: stems 700 (shared stem, kind 0), 710 (case, kind 1),
    // 720 (kind not recorded), 730 (kind 5); 741 names a stem that is gone.
    b.caseRow(Question(700, 113, 1, "共用题干").group().rowKind(0))
        .caseRow(Question(701, 113, 1, "子题一").under(700).rowKind(0), {{7011, "B", "乙"}, {7010, "A", "甲"}}, "B")
        .caseRow(Question(710, 113, 2, "病例摘要").group().rowKind(1))
        .caseRow(Question(711, 113, 2, "子题二").under(710).rowKind(1), {{7110, "A", "甲"}}, "A")
        .caseRow(Question(720, 113, 3, "无类").group())
        .caseRow(Question(721, 113, 3, "子题三").under(720), {{7210, "A", "甲"}}, "A")
        .caseRow(Question(730, 113, 4, "他类").group().rowKind(5))
        .caseRow(Question(731, 113, 4, "子题四").under(730).rowKind(5), {{7310, "A", "甲"}}, "A")
        .caseRow(Question(741, 113, 5, "孤题").under(749).rowKind(0), {{7410, "A", "甲"}}, "A");
    // letters(5) is the count the drop-down offers: the type 8 row for 801 expects exactly A to E.
    b.sharedOption(Question(800, 118, 0, "A.阿托品 B.吗啡 C.肾上腺素 D.地西泮 E.青霉素").group().letters(5))
        .sharedOption(Question(801, 118, 1, "有机磷中毒解救").under(800).answer("A"))
        .sharedOption(Question(810, 118, 0, "二十个备选").group().letters(20))
        .sharedOption(Question(811, 118, 2, "题二").under(810).answer("O"));
    // Exercise rows in every form, groups in the same table.
    b.exercise(Question(901, 114, 1, "练单").group().rowKind(1), {{9011, "B", "乙"}, {9010, "A", "甲"}}, "B")
        .exercise(Question(902, 114, 2, "练多").group().rowKind(2), {{9020, "A", "甲"}}, "A")
        .exercise(Question(910, 114, 0, "练案例").group().rowKind(3))
        .exercise(Question(911, 114, 3, "练子单").under(910).rowKind(3), {{9110, "A", "甲"}}, "A")
        .exercise(Question(912, 114, 4, "练子多").under(910).rowKind(7), {{9120, "A", "甲"}}, "A")
        .exercise(Question(920, 114, 0, "练备选").group().rowKind(8).letters(3))
        .exercise(Question(921, 114, 5, "练配伍").under(920).rowKind(8))
        .exercise(Question(930, 114, 6, "练简答").group().rowKind(6));
    // A reading group with no options; types 9 and 6 give empty markup even for this existing id.
    b.reading(Question(990, 119, 1, "阅读题").group());
}

// The read-only stem every option question starts with.
QString stem(const QString &id, const QString &code, const QString &text)
{
    // Builds the expected opening of a question: the id twice (span and hidden result div), then
    // code and text after "、&nbsp&nbsp". For id 501, code 1 the paragraph reads
    // "1、&nbsp&nbsp阿司匹林…". Empty code and text give "<p>、&nbsp&nbsp</p>", as a question that is
    // not found produces. The spacing, including the two blanks in "<div  style", must match the
    // page's markup exactly.
    return QStringLiteral("<span id=problem_") + id + QStringLiteral("><p>") + code + QStringLiteral("、&nbsp&nbsp") + text +
           QStringLiteral("</p><div  style=\"DISPLAY: none\" value=\"error\" id=\"result_") + id +
           QStringLiteral("\"></div></span>");
}

// Every row of the two collection tables, in a stable order.
QString snapshot(store::Database &db)
{
    // Collects every column of every row, so a comparison of two snapshots catches any insert,
    // update, delete or reordering in either table.
    QString out;
    // rowid order keeps the listing stable between two calls on unchanged tables.
    for (const char *sql : {"select LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE, notes from tbl_collect order by rowid",
                            "select TREE_ID, ICO_TREE_ID, FUNCTION_TYPE from COLLECT_TREE order by rowid"}) {
        store::Statement st = db.prepare(QString::fromLatin1(sql));
        while (st.next()) {
            for (int i = 0; i < st.columnCount(); ++i)
                out += (st.isNull(i) ? QStringLiteral("NULL") : st.text(i)) + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
        // The separator keeps a row moved from one table to the other from looking unchanged.
        out += QStringLiteral("--\n");
    }
    return out;
}

} // namespace

// One database and one temporary folder serve all test functions; tests that alter the schema must
// restore it before returning.
class TestNotes : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempProgramFolder> m_folder;
    // Filled once by initTestCase; only tbl_collect and COLLECT_TREE are cleared between tests, so
    // the question tables stay as fillBank wrote them.
    store::Database m_db;

    // Gives "LEVEL_TYPE|TREE_ID|notes" for each saved note row of one question, one line per row,
    // so a second save that inserted instead of updating would show as two lines. With no row the
    // result is the empty string.
    QString noteRows(qint64 levelId)
    {
        // Saved notes are read from the rows with FUNCTION_TYPE 2, the rows a save produces in
        // these tests.
        store::Statement st = m_db.prepare(QStringLiteral(
            "select LEVEL_TYPE, TREE_ID, notes from tbl_collect where FUNCTION_TYPE=2 and LEVEL_ID=?1 order by rowid"));
        st.bind(1, levelId);
        QStringList rows;
        while (st.next())
            rows << st.text(0) + QLatin1Char('|') + st.text(1) + QLatin1Char('|') + st.text(2);
        return rows.join(QLatin1Char('\n'));
    }

    // Tree ids of the chapter path rows stored for notes, sorted so the expected lists can be
    // written in order.
    QList<qint64> noteNodes()
    {
        store::Statement st =
            m_db.prepare(QStringLiteral("select TREE_ID from COLLECT_TREE where FUNCTION_TYPE=2 order by TREE_ID"));
        QList<qint64> out;
        while (st.next())
            out << st.integer(0);
        return out;
    }

    // A notes window shown without its own modal loop, its page loaded.
    QPointer<TFrm_Notes> openNotes(qint64 levelId, int levelType, qint64 treeId)
    {
        // A QPointer lets tests see the window free itself after close: QTRY_VERIFY(w.isNull())
        // waits for the deletion.
        QPointer<TFrm_Notes> w = new TFrm_Notes(m_db, levelId, levelType, treeId);
        w->show();
        // Only a warning here; a page that did not load then fails the test at its first check on
        // the page or memo.
        if (!QTest::qWaitForWindowExposed(w.data()) || !pages::waitForLoad(*w->WebBrowser1, kWait))
            qWarning() << "notes page did not load";
        return w;
    }

private Q_SLOTS:
    // Runs once before all tests: a fresh folder, a scratch database in it and the question bank.
    void initTestCase()
    {
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        testsupport::createScratchDatabase(m_db, m_folder->databasePath());
        fillBank(m_db);
    }
    // The connection is closed before the folder object is destroyed.
    void cleanupTestCase()
    {
        m_db.close();
        m_folder.reset();
    }
    // Runs before every test: no notes or paths left from the previous one, no queued answers or
    // recorded boxes.
    void init()
    {
        m_db.exec(QStringLiteral("delete from tbl_collect"));
        m_db.exec(QStringLiteral("delete from COLLECT_TREE"));
        ui::MessageBoxSeam::reset();
        // Plain messages are recorded so unreadableNoteCannotBeOverwritten can count them through
        // PlainMessageSeam::shown().
        ui::PlainMessageSeam::record(true);
    }
    void cleanup()
    {
        ui::MessageBoxSeam::reset();
        ui::PlainMessageSeam::reset();
    }

    // Row names start with the level type passed to notesQuestionBody; each expected string is the
    // exact markup.
    void questionBody_data()
    {
        QTest::addColumn<qint64>("levelId");
        QTest::addColumn<int>("levelType");
        QTest::addColumn<QString>("expected");

        // Markup for an id found in no table: code and text empty, yet the asked id still names
        // the span and result div.
        const QString none = QStringLiteral("<span id=problem_4242><p>、&nbsp&nbsp</p><div  style=\"DISPLAY: none\" "
                                            "value=\"error\" id=\"result_4242\"></div></span>");
        QTest::newRow("1: radio options in letter order, content as stored")
            << qint64(501) << 1
            << stem(QStringLiteral("501"), QStringLiteral("1"), QStringLiteral("阿司匹林属于<b>哪类</b>？")) +
                   QStringLiteral("<input  style=\"cursor:hand;\"  name=\"answer_501\"  id=\"answer_select_5010\" "
                                  "type=\"radio\" value=\"A\" />A、抗生素</br></br>"
                                  "<input  style=\"cursor:hand;\"  name=\"answer_501\"  id=\"answer_select_5011\" "
                                  "type=\"radio\" value=\"B\" />B、解热镇痛药</br></br>");
        QTest::newRow("2: check boxes")
            << qint64(601) << 2
            << stem(QStringLiteral("601"), QStringLiteral("2"), QStringLiteral("多选题干")) +
                   QStringLiteral("<input  style=\"cursor:hand;\"  name=\"answer_601\"  id=\"answer_select_6010\" "
                                  "type=\"checkbox\" value=\"A\" />A、甲</br></br>"
                                  "<input  style=\"cursor:hand;\"  name=\"answer_601\"  id=\"answer_select_6011\" "
                                  "type=\"checkbox\" value=\"B\" />B、乙</br></br>");
        // Types 1 and 2 give the same fallback; only the input type differs when options exist.
        QTest::newRow("1: missing id, fixed markup with empty values") << qint64(4242) << 1 << none;
        QTest::newRow("2: missing id") << qint64(4242) << 2 << none;
        // 601 lives in the multiple-answer table, so asking for it as type 1 finds no row and
        // yields the empty stem with id 601 and no inputs.
        QTest::newRow("1: a question of another table is not found") << qint64(601) << 1
            << stem(QStringLiteral("601"), QString(), QString());

        // Case rows put the stem's text in a paragraph first; note one blank before name= here
        // against two for types 1 and 2.
        QTest::newRow("3: shared stem (kind 0) gives radio buttons")
            << qint64(701) << 3
            << QStringLiteral("<p>共用题干</p>") + stem(QStringLiteral("701"), QStringLiteral("1"), QStringLiteral("子题一")) +
                   QStringLiteral("<input  style=\"cursor:hand;\" name=\"answer_701\"  id=\"answer_select_7010\" "
                                  "type=\"radio\" value=\"A\" />A、甲</br></br>"
                                  "<input  style=\"cursor:hand;\" name=\"answer_701\"  id=\"answer_select_7011\" "
                                  "type=\"radio\" value=\"B\" />B、乙</br></br>");
        QTest::newRow("3: case stem (kind 1) gives check boxes")
            << qint64(711) << 3
            << QStringLiteral("<p>病例摘要</p>") + stem(QStringLiteral("711"), QStringLiteral("2"), QStringLiteral("子题二")) +
                   QStringLiteral("<input  style=\"cursor:hand;\" name=\"answer_711\"  id=\"answer_select_7110\" "
                                  "type=\"checkbox\" value=\"A\" />A、甲</br></br>");
        // 720 was stored without rowKind, and its child still gets radio buttons like kind 0.
        QTest::newRow("3: stem without a kind counts as 0")
            << qint64(721) << 3
            << QStringLiteral("<p>无类</p>") + stem(QStringLiteral("721"), QStringLiteral("3"), QStringLiteral("子题三")) +
                   QStringLiteral("<input  style=\"cursor:hand;\" name=\"answer_721\"  id=\"answer_select_7210\" "
                                  "type=\"radio\" value=\"A\" />A、甲</br></br>");
        // Kind 5 is neither 0 nor 1: the child gets its stem and paragraph but no inputs at all.
        QTest::newRow("3: stem of another kind, no inputs")
            << qint64(731) << 3
            << QStringLiteral("<p>他类</p>") + stem(QStringLiteral("731"), QStringLiteral("4"), QStringLiteral("子题四"));
        // 741 points at 749, which does not exist: the stem paragraph is empty but the child's own
        // options are still listed.
        QTest::newRow("3: stem gone, empty text")
            << qint64(741) << 3
            << QStringLiteral("<p></p>") + stem(QStringLiteral("741"), QStringLiteral("5"), QStringLiteral("孤题")) +
                   QStringLiteral("<input  style=\"cursor:hand;\" name=\"answer_741\"  id=\"answer_select_7410\" "
                                  "type=\"radio\" value=\"A\" />A、甲</br></br>");
        // A missing id in the case table still gets the empty stem paragraph before the fallback
        // markup.
        QTest::newRow("3: missing id") << qint64(4242) << 3 << QStringLiteral("<p></p>") + none;

        // Type 8: the group's text, a point_ div carrying the question's code, then a select named
        // after the question with "daan" first and one option per letter.
        QTest::newRow("8: group text and a drop-down of its five letters")
            << qint64(801) << 8
            << QStringLiteral("<p><div style=\"font-size:18px\">A.阿托品 B.吗啡 C.肾上腺素 D.地西泮 E.青霉素</p></div>"
                              "<div id = point_1></div><select name=\"cars\" id=\"problem_801\"> <option value=\"daan\" "
                              "selected>答案 <option value=\"A\">A <option value=\"B\">B <option value=\"C\">C "
                              "<option value=\"D\">D <option value=\"E\">E </select><span>1、&nbsp&nbsp有机磷中毒解救</span>"
                              "<div  style=\"DISPLAY: none\" value=\"error\" id=\"result_801\"></div></span>");
        // Expected letters A to O, fifteen options, although the group was given twenty.
        QString fifteen;
        for (char c = 'A'; c <= 'O'; ++c)
            fifteen += QStringLiteral("<option value=\"%1\">%1 ").arg(QLatin1Char(c));
        QTest::newRow("8: twenty answers give A to O")
            << qint64(811) << 8
            << QStringLiteral("<p><div style=\"font-size:18px\">二十个备选</p></div><div id = point_2></div>"
                              "<select name=\"cars\" id=\"problem_811\"> <option value=\"daan\" selected>答案 ") +
                   fifteen +
                   QStringLiteral("</select><span>2、&nbsp&nbsp题二</span><div  style=\"DISPLAY: none\" value=\"error\" "
                                  "id=\"result_811\"></div></span>");
        // With no row, point_ and the code are empty and the select holds only the "daan" option.
        QTest::newRow("8: missing id")
            << qint64(4242) << 8
            << QStringLiteral("<p><div style=\"font-size:18px\"></p></div><div id = point_></div><select name=\"cars\" "
                              "id=\"problem_4242\"> <option value=\"daan\" selected>答案 </select><span>、&nbsp&nbsp</span>"
                              "<div  style=\"DISPLAY: none\" value=\"error\" id=\"result_4242\"></div></span>");

        // Type 4 covers every exercise form from one table, chosen by the row's kind: 1 radio, 2
        // check boxes, 3 and 7 under a stem, 8 shared options, 6 nothing.
        QTest::newRow("4: exercise single")
            << qint64(901) << 4
            << stem(QStringLiteral("901"), QStringLiteral("1"), QStringLiteral("练单")) +
                   QStringLiteral("<input  style=\"cursor:hand;\"  name=\"answer_901\"  id=\"answer_select_9010\" "
                                  "type=\"radio\" value=\"A\" />A、甲</br></br>"
                                  "<input  style=\"cursor:hand;\"  name=\"answer_901\"  id=\"answer_select_9011\" "
                                  "type=\"radio\" value=\"B\" />B、乙</br></br>");
        QTest::newRow("4: exercise multiple")
            << qint64(902) << 4
            << stem(QStringLiteral("902"), QStringLiteral("2"), QStringLiteral("练多")) +
                   QStringLiteral("<input  style=\"cursor:hand;\"  name=\"answer_902\"  id=\"answer_select_9020\" "
                                  "type=\"checkbox\" value=\"A\" />A、甲</br></br>");
        QTest::newRow("4: exercise under a stem, kind 3")
            << qint64(911) << 4
            << QStringLiteral("<p>练案例</p>") + stem(QStringLiteral("911"), QStringLiteral("3"), QStringLiteral("练子单")) +
                   QStringLiteral("<input  style=\"cursor:hand;\" name=\"answer_911\"  id=\"answer_select_9110\" "
                                  "type=\"radio\" value=\"A\" />A、甲</br></br>");
        QTest::newRow("4: exercise under a stem, kind 7")
            << qint64(912) << 4
            << QStringLiteral("<p>练案例</p>") + stem(QStringLiteral("912"), QStringLiteral("4"), QStringLiteral("练子多")) +
                   QStringLiteral("<input  style=\"cursor:hand;\" name=\"answer_912\"  id=\"answer_select_9120\" "
                                  "type=\"checkbox\" value=\"A\" />A、甲</br></br>");
        // The drop-down takes its three letters from group 920's letters(3); point_5 is 921's
        // code.
        QTest::newRow("4: exercise shared options, the group's count")
            << qint64(921) << 4
            << QStringLiteral("<p><div style=\"font-size:18px\">练备选</p></div><div id = point_5></div>"
                              "<select name=\"cars\" id=\"problem_921\"> <option value=\"daan\" selected>答案 "
                              "<option value=\"A\">A <option value=\"B\">B <option value=\"C\">C </select>"
                              "<span>5、&nbsp&nbsp练配伍</span><div  style=\"DISPLAY: none\" value=\"error\" "
                              "id=\"result_921\"></div></span>");
        // Kind 6 produces no markup, as does an id absent from the exercise table.
        QTest::newRow("4: exercise of another kind, empty") << qint64(930) << 4 << QString();
        QTest::newRow("4: missing id, empty") << qint64(4242) << 4 << QString();

        // Types 9 and 6 return empty text even for an id that exists.
        QTest::newRow("9: no question query, empty") << qint64(990) << 9 << QString();
        QTest::newRow("6: no question query, empty") << qint64(990) << 6 << QString();
    }
    // Calls the markup builder directly, with no window or page involved.
    void questionBody()
    {
        QFETCH(qint64, levelId);
        QFETCH(int, levelType);
        QFETCH(QString, expected);
        QCOMPARE(collections::notesQuestionBody(m_db, levelId, levelType), expected);
    }

    // The drop-down's values come from the page; dispatching a change event is how a user's choice
    // reaches page script.
    void sharedOptionDropDownOffersTheGroupsLettersAndJudgesNothing()
    {
        auto w = openNotes(801, 8, 118);
        QCOMPARE(evaluate(*w->WebBrowser1, QStringLiteral("Array.from(document.getElementById('problem_801').options)"
                                                          ".map(function(o){return o.value;}).join(',')"))
                     .toString(),
                 QStringLiteral("daan,A,B,C,D,E"));
        // Choosing a letter leaves the verdict element alone.
        evaluate(*w->WebBrowser1, QStringLiteral("var s=document.getElementById('problem_801');s.value='A';"
                                                 "s.dispatchEvent(new Event('change'));0"));
        // "error" is the value stem() writes, so an unchanged attribute means no verdict was
        // rendered.
        QCOMPARE(attributeOf(*w->WebBrowser1, QStringLiteral("result_801")), QStringLiteral("error"));
        w->close();
        // close() leads to deletion; the QTRY loop spins events until the QPointer clears.
        QTRY_VERIFY(w.isNull());
    }

    // First save inserts one row and the chapter path; a later save on a new window updates that
    // same row.
    void firstNoteInsertsSecondSaveUpdates()
    {
        auto w = openNotes(501, 1, 111);
        QVERIFY(w->Memo1->toPlainText().isEmpty());
        // The page holds exactly what notesQuestionBody builds for the same id and type.
        QVERIFY(w->WebBrowser1->browserPage()->pageText().contains(collections::notesQuestionBody(m_db, 501, 1)));
        w->Memo1->setPlainText(QStringLiteral("第一次"));
        // Queues the reply for the next message box, here the save confirmation, so the click does
        // not block.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("笔记保存成功！"));
        // The window is checked both alive and visible after the box closes.
        QVERIFY(w && w->isVisible()); // saving does not close
        QCOMPARE(noteRows(501), QStringLiteral("1|111|第一次"));
        // Saving added the chapter 111 and its ancestors 110 and 100.
        QCOMPARE(noteNodes(), (QList<qint64>{100, 110, 111}));
        w->close();
        QTRY_VERIFY(w.isNull());

        // Second visit: the saved text is shown and a save overwrites it.
        w = openNotes(501, 1, 111);
        // The new window reads the stored note into the memo.
        QCOMPARE(w->Memo1->toPlainText(), QStringLiteral("第一次"));
        w->Memo1->setPlainText(QStringLiteral("第二次\n两行"));
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        // Saving the same text again still writes and still says so.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        // Three boxes in all: one save on the first visit and two on the second, since the seam is
        // only reset in init.
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 3);
        // Still one row, holding the newest text with its line break.
        QCOMPARE(noteRows(501), QStringLiteral("1|111|第二次\n两行"));
        // loadStudyNote returns what the memo saved, line break included.
        QCOMPARE(collections::loadStudyNote(m_db, 501), QStringLiteral("第二次\n两行"));
        QCOMPARE(noteNodes(), (QList<qint64>{100, 110, 111}));
        w->close();
        QTRY_VERIFY(w.isNull());
    }

    // Each row opens the window with its own level id, type and chapter; the stored row must carry
    // exactly these.
    void saveFilesTheNoteUnderTheWindowsOwnValues_data()
    {
        QTest::addColumn<qint64>("levelId");
        QTest::addColumn<int>("levelType");
        QTest::addColumn<qint64>("treeId");
        QTest::addColumn<QString>("text");
        QTest::newRow("exercise question") << qint64(911) << 4 << qint64(114) << QStringLiteral("练习要点");
        // The page body is empty for type 9, yet the note is still saved.
        QTest::newRow("reading question: empty page, note still kept") << qint64(990) << 9 << qint64(119) << QStringLiteral("读");
        // 4242 is in no table; the save still writes a row under 111.
        QTest::newRow("question not in its table") << qint64(4242) << 1 << qint64(111) << QStringLiteral("x");
        // An empty memo still creates a row, with empty notes.
        QTest::newRow("empty note is still a note") << qint64(601) << 2 << qint64(112) << QString();
    }
    void saveFilesTheNoteUnderTheWindowsOwnValues()
    {
        QFETCH(qint64, levelId);
        QFETCH(int, levelType);
        QFETCH(qint64, treeId);
        QFETCH(QString, text);
        auto w = openNotes(levelId, levelType, treeId);
        QVERIFY(w->SpeedButton1->isEnabled());
        w->Memo1->setPlainText(text);
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("笔记保存成功！"));
        // Expected row: for 911, type 4 and chapter 114 it reads "4|114|练习要点".
        QCOMPARE(noteRows(levelId), QStringLiteral("%1|%2|%3").arg(levelType).arg(treeId).arg(text));
        // Every chapter used here hangs under 110 and 100, so the path is always these two plus
        // treeId.
        QCOMPARE(noteNodes(), (QList<qint64>{100, 110, treeId}));
        w->close();
        QTRY_VERIFY(w.isNull());
    }

    // Whatever is typed is kept as typed (UTF-8 keeps no lone surrogates),
    // shown again as plain text, and changes no table; a note's markup and
    // script never reach the page.
    void hostileNoteIsKeptAsWritten_data()
    {
        // Supplies the "text" column with the hostile inputs.
        testsupport::addHostileTextRows();
    }
    void hostileNoteIsKeptAsWritten()
    {
        QFETCH(QString, text);
        // Taken before any save so a text that altered the schema would show.
        const QString schema = testsupport::schemaOf(m_db);
        auto w = openNotes(501, 1, 111);
        // A script that ran from the note could change the title; it is compared after reopening.
        const QString title = evaluate(*w->WebBrowser1, QStringLiteral("document.title")).toString();
        w->Memo1->setPlainText(text);
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("笔记保存成功！"));
        w->close();
        QTRY_VERIFY(w.isNull());

        // storedForm gives the text as it comes back from the database, the form the row and memo
        // must hold.
        const QString stored = testsupport::storedForm(text);
        QVERIFY(noteRows(501) == QStringLiteral("1|111|") + stored);
        QCOMPARE(testsupport::schemaOf(m_db), schema);
        w = openNotes(501, 1, 111);
        QVERIFY(w->Memo1->toPlainText() == stored);
        QCOMPARE(evaluate(*w->WebBrowser1, QStringLiteral("document.title")).toString(), title);
        // No part of the note's text shows up in the page's markup.
        QCOMPARE(evaluate(*w->WebBrowser1, QStringLiteral("document.body.innerHTML.indexOf('pwned')")).toInt(), -1);
        w->close();
        QTRY_VERIFY(w.isNull());
    }

    // A note already exists; cancelling an edit must leave both tables exactly as before.
    void cancelLeavesTheStoreUnchanged()
    {
        BankBuilder(m_db).collect(601, 2, 112, store::CollectKind::StudyNote, "旧笔记");
        const QString before = snapshot(m_db);
        auto w = openNotes(601, 2, 112);
        QCOMPARE(w->Memo1->toPlainText(), QStringLiteral("旧笔记"));
        // Typed at the cursor, so only its presence is checked, not where it landed.
        QTest::keyClicks(w->Memo1, QStringLiteral(" changed"));
        // The change is given up only when the user says so: first not, then yes.
        const QString typed = w->Memo1->toPlainText();
        QVERIFY(typed.contains(QStringLiteral(" changed")));
        // Escape asks the discard question; Cancel keeps the window and the edited text.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::Cancel);
        QTest::keyClick(w->Memo1, Qt::Key_Escape);
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->Memo1->toPlainText(), typed);
        // OK on the cancel button gives the change up and closes.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
        QTRY_VERIFY(w.isNull()); // closed and freed
        QCOMPARE(snapshot(m_db), before);
        // Both boxes were the discard question; no save confirmation appeared.
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 2);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, collections::TFrm_Notes::discardQuestionText());
        // An untouched note closes at once.
        auto again = openNotes(601, 2, 112);
        QTest::keyClick(again->Memo1, Qt::Key_Escape);
        QTRY_VERIFY(again.isNull());
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 2);
    }

    // The keyboard in the note: Tab (and Ctrl+Tab) leaves the field without
    // typing a tab, Enter on a focused button presses it; the field has a name.
    void keyboardLeavesTheNoteAndPressesItsButtons()
    {
        // Turns on Enter pressing a focused button, which the Return check below needs.
        ui::enableEnterOnButtons();
        BankBuilder(m_db).collect(601, 2, 112, store::CollectKind::StudyNote, "旧笔记");
        const QString before = snapshot(m_db);
        auto w = openNotes(601, 2, 112);
        QCOMPARE(w->Memo1->accessibleName(), QStringLiteral("学习笔记"));
        // Without an active window QApplication::focusWidget() would report no focus.
        QApplication::setActiveWindow(w);
        // The window is for writing: the keyboard starts in the note.
        QTRY_COMPARE(QApplication::focusWidget(), w->Memo1);
        // Both plain Tab and Ctrl+Tab must move focus; an unchanged memo proves no tab character
        // was typed.
        for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
            w->Memo1->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(w->Memo1, Qt::Key_Tab, mods);
            QVERIFY(QApplication::focusWidget() != w->Memo1);
            QCOMPARE(w->Memo1->toPlainText(), QStringLiteral("旧笔记"));
        }
        // Enter on 取消 (the note unchanged) closes at once and keeps the store.
        w->SpeedButton2->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), w->SpeedButton2);
        // Return on the focused cancel button with the note unchanged closes without a question.
        QTest::keyClick(w->SpeedButton2, Qt::Key_Return);
        QTRY_VERIFY(w.isNull());
        QCOMPARE(snapshot(m_db), before);
    }

    void unreadableNoteCannotBeOverwritten()
    {
        // The note table cannot be read: the window says so and offers no
        // save, so an empty memo never replaces a note it did not show.
        m_db.exec(QStringLiteral("alter table tbl_collect rename to tbl_collect_away"));
        auto w = openNotes(501, 1, 111);
        // One plain message reports the failure; QTRY waits because it may come after the page has
        // loaded.
        QTRY_COMPARE(ui::PlainMessageSeam::shown().size(), 1);
        // With save disabled an empty memo cannot overwrite the note it never showed; cancel stays
        // usable.
        QVERIFY(!w->SpeedButton1->isEnabled());
        QVERIFY(w->SpeedButton2->isEnabled());
        w->close();
        QTRY_VERIFY(w.isNull());
        // Restored because every later test shares this database and expects tbl_collect.
        m_db.exec(QStringLiteral("alter table tbl_collect_away rename to tbl_collect"));
    }

    // Exact geometry at the default size, then after growing the window by 100 both ways.
    void windowLayout()
    {
        auto w = openNotes(501, 1, 111);
        QCOMPARE(w->windowTitle(), QStringLiteral("笔记"));
        QCOMPARE(w->size(), QSize(TFrm_Notes::kWidth, TFrm_Notes::kHeight));
        QCOMPARE(w->Panel1->geometry(), QRect(8, 8, 980, 287));
        QCOMPARE(w->Memo1->geometry(), QRect(8, 301, 979, 165));
        QCOMPARE(w->SpeedButton1->geometry(), QRect(409, 473, 98, 33));
        QCOMPARE(w->SpeedButton2->geometry(), QRect(521, 472, 99, 34));
        QCOMPARE(w->SpeedButton1->text(), QStringLiteral("确定"));
        QCOMPARE(w->SpeedButton2->text(), QStringLiteral("取消"));
        QCOMPARE(w->Image1->geometry(), w->rect());
        // Resizing keeps the buttons at the bottom and gives the rest to page and memo.
        w->resize(TFrm_Notes::kWidth + 100, TFrm_Notes::kHeight + 100);
        QCOMPARE(w->SpeedButton1->geometry(), QRect(459, 573, 98, 33));
        QCOMPARE(w->Panel1->geometry(), QRect(8, 8, 1080, 337));
        QCOMPARE(w->Memo1->geometry(), QRect(8, 351, 1079, 215));
        QCOMPARE(w->Image1->geometry(), w->rect());
        w->close();
        QTRY_VERIFY(w.isNull());
    }

    // Opens the notes window the way the practice page does, by a navigation that runs a modal
    // loop.
    void noteCommandInThePracticeWindow()
    {
        pages::ChapterRecord chapter;
        chapter.treeId = 111;
        chapter.levelType = 1;
        chapter.problemCount = 1;
        chapter.title = QStringLiteral("单选");
        // A one-question chapter of the single-answer table, so the page holds question 501.
        QPointer<pages::TFrm_Problem> practice = new pages::TFrm_Problem(m_db, chapter, collections::CollectionActions());
        practice->show();
        QVERIFY(QTest::qWaitForWindowExposed(practice.data()));
        QVERIFY(pages::waitForLoad(*practice->wb1, kWait));
        // Before any note the page link reads 添加笔记; after saving it must read 查看笔记.
        QCOMPARE(attributeOf(*practice->wb1, QStringLiteral("notes_501")), QStringLiteral("添加笔记"));

        // Filled inside the modal loop and checked after it returns, because QVERIFY there could
        // not end this test function.
        struct Seen {
            qint64 levelId = 0;
            int levelType = 0;
            qint64 treeId = 0;
            bool modal = false;
            bool pageShowsQuestion = false;
            QString memoAtStart;
            QString message;
            bool openAfterSave = false;
        } seen;
        QPointer<TFrm_Notes> notes;
        // A zero timer fires from inside the modal loop that wb1BeforeNavigate2 starts, when the
        // notes window is the active modal widget.
        QTimer::singleShot(0, [&] {
            notes = qobject_cast<TFrm_Notes *>(QApplication::activeModalWidget());
            if (!notes)
                return;
            seen.levelId = notes->levelId();
            seen.levelType = notes->levelType();
            seen.treeId = notes->treeId();
            seen.modal = notes->isModal();
            // Only compared if the page loaded; otherwise pageShowsQuestion stays false and fails
            // below.
            if (pages::waitForLoad(*notes->WebBrowser1, kWait))
                seen.pageShowsQuestion = notes->WebBrowser1->browserPage()->pageText().contains(
                    QStringLiteral("<span id=problem_501><p>1、&nbsp&nbsp阿司匹林属于<b>哪类</b>？</p>"));
            seen.memoAtStart = notes->Memo1->toPlainText();
            QTest::keyClicks(notes->Memo1, QStringLiteral("answer B"));
            ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
            QTest::mouseClick(notes->SpeedButton1, Qt::LeftButton);
            seen.message = ui::MessageBoxSeam::lastShown().text;
            // notes is re-checked since a failing save could have closed and freed the window.
            seen.openAfterSave = notes && notes->isVisible();
            if (notes)
                QTest::mouseClick(notes->SpeedButton2, Qt::LeftButton);
        });
        // Whatever goes wrong above, no modal window is left to block the run.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        guard.start(4 * kWait);

        // The URL names question 501; the call blocks in the modal notes window until it closes.
        practice->wb1BeforeNavigate2(QStringLiteral("http://note501/")); // returns once the notes window closed
        guard.stop();

        // The modal window deleted itself after closing.
        QVERIFY(notes.isNull()); // it freed itself
        QCOMPARE(seen.levelId, qint64(501));
        QCOMPARE(seen.levelType, 1);
        QCOMPARE(seen.treeId, qint64(111));
        QVERIFY(seen.modal);
        QVERIFY(seen.pageShowsQuestion);
        QCOMPARE(seen.memoAtStart, QString());
        QCOMPARE(seen.message, QStringLiteral("笔记保存成功！"));
        QVERIFY(seen.openAfterSave);
        QCOMPARE(noteRows(501), QStringLiteral("1|111|answer B"));
        // The page updates its link after the window closes, so QTRY waits up to kWait for it.
        QTRY_COMPARE_WITH_TIMEOUT(attributeOf(*practice->wb1, QStringLiteral("notes_501")), QStringLiteral("查看笔记"), kWait);
        practice->close();
        QTRY_VERIFY(practice.isNull());
    }
};

ZT_PAGES_TEST_MAIN(TestNotes)
#include "tst_notes.moc"
