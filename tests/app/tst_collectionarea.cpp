#include "app/MainWindow.h"
#include "collections/CollectionArea.h"
#include "collections/CollectionStore.h"
#include "collections/NotesWindow.h"
#include "feedback/FeedbackDialog.h"
#include "pages/PageView.h"
#include "pages/PracticeWindow.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "support/BankBuilder.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "tools/qbank/Commands.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"
#include "ui/PlainMessage.h"

#include "TdsPeer.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using namespace app;
using testsupport::BankBuilder;
using testsupport::Question;
using testsupport::attributeOf;
using testsupport::centreOf;
using testsupport::scalar;
using testsupport::u8;

namespace {

constexpr int kWait = 20000;
const QString kKey = QStringLiteral("test-key");

// Question bank: 100 药学 (top) → 110 药理学 → chapters 111 (kind 1, questions
// 1001 and 1002, right answers B and A) and 112 (kind 6, question 1201).
void fillBank(store::Database &db)
{
    BankBuilder(db)
        .node(100, -1, "药学", 1, 0)
        .node(110, 100, "药理学", 1, 0)
        .node(111, 110, "第一章 总论", 1, 1)
        .node(112, 110, "第二章 简答", 2, 6)
        .single(Question(1001, 111, 1, "药物的副作用是指").explain("治疗量下出现"),
                {{10011, "A", "毒性"}, {10012, "B", "治疗量下与治疗目的无关的作用"}}, "B")
        .single(Question(1002, 111, 2, "首过效应主要发生于").explain("口服"),
                {{10021, "A", "口服给药"}, {10022, "B", "静脉注射"}}, "A")
        .freeText(Question(1201, 112, 1, "简述药物的不良反应").under(0));
}

// Favourites 1001 and 1002 in chapter 111 and 1201 in 112; a note on 1001;
// 1002 in the wrong-answer book.
void fillCollections(store::Database &db)
{
    collections::CollectQuestion(db, 1, 1001, 1, 111);
    collections::CollectQuestion(db, 1, 1002, 1, 111);
    collections::CollectQuestion(db, 1, 1201, 6, 112);
    collections::SaveStudyNote(db, 1001, 1, 111, u8("记住"));
    collections::CollectQuestion(db, 3, 1002, 1, 111);
}

QTreeWidgetItem *findNode(QTreeWidget *tree, qint64 treeId)
{
    return testsupport::findTreeItem(tree, collections::kTreeIdRole, treeId);
}

// A window on a program folder of its own, shown and past its start.
class Fixture {
public:
    explicit Fixture(const std::function<void(store::Database &)> &fill)
    {
        {
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), kKey);
            fill(db);
        }
        dm.open();
        main.setDataModule(&dm);
        main.show();
        if (!QTest::qWaitForWindowExposed(&main))
            qWarning() << "main window not exposed";
        main.Timer2.stop(); // no update check in tests
    }

    store::Database &db() { return dm.db(); }
    collections::CollectionArea &area() { return *main.collectionArea; }

    // Writes a page the entries may or may not blank.
    bool markPage()
    {
        pages::WritePage(*main.wb2, QStringLiteral("<p id=mark>MARK</p>"));
        return pages::waitForLoad(*main.wb2, kWait);
    }
    bool pageMarked() const { return main.wb2->browserPage()->pageText().contains(QStringLiteral("MARK")); }

    // Clicks a chapter node as the user would and waits for its page.
    bool showChapter(qint64 treeId)
    {
        QTreeWidgetItem *node = findNode(main.dxDBTreeView3, treeId);
        if (!node)
            return false;
        main.dxDBTreeView3->setCurrentItem(node);
        Q_EMIT main.dxDBTreeView3->itemClicked(node, 0);
        return pages::waitForLoad(*main.wb2, kWait);
    }

    testsupport::TempProgramFolder folder;
    store::TDm_Sqlite dm{folder.path(), kKey};
    TFrm_Main main;
};

void clickEntry(TFrm_Main &main, int kind)
{
    switch (kind) {
    case 1:
        Q_EMIT main.Img_MySC->clicked();
        break;
    case 2:
        Q_EMIT main.img_study_notes->clicked();
        break;
    case 3:
        Q_EMIT main.Img_ErrorProblem->clicked();
        break;
    case 4:
        Q_EMIT main.Img_ProblemSearch->clicked();
        break;
    }
}

// What a feedback dialog opened by a click showed, and what the test did in it.
struct FeedbackSeen {
    qint64 levelId = 0;
    int levelType = 0;
    QString pageText;
};

// Watches for the feedback dialog that a click opens modally; once its page
// is there, records it and lets `act` finish it.
void watchFeedback(QTimer &watch, FeedbackSeen &seen, const std::function<void(feedback::TFrm_Feedback &)> &act)
{
    QObject::connect(&watch, &QTimer::timeout, [&watch, &seen, act] {
        auto *dialog = qobject_cast<feedback::TFrm_Feedback *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !dialog->Wb_ErrorProblem->isReady())
            return;
        watch.stop();
        seen.levelId = dialog->context().levelId;
        seen.levelType = dialog->context().levelType;
        seen.pageText = dialog->Wb_ErrorProblem->browserPage()->pageText();
        act(*dialog);
    });
    watch.start(50);
}

} // namespace

class TestCollectionArea : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ui::MessageBoxSeam::reset();
        ui::MessageBoxSeam::setFadeDuration(0);
        ui::PlainMessageSeam::record(true);
    }
    void cleanup()
    {
        QCOMPARE(ui::MessageBoxSeam::pendingAnswers(), 0);
        ui::PlainMessageSeam::reset();
    }

    void entries_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("clears");
        QTest::addColumn<QString>("firstTop");

        QTest::newRow("favourites, empty") << 1 << false << u8("当前还没有收藏记录！") << true << QString();
        QTest::newRow("study notes, empty") << 2 << false << u8("当前还没有学习笔记！") << false << QString();
        QTest::newRow("wrong-answer book, empty") << 3 << false << QString() << true << QString();
        QTest::newRow("search results, empty") << 4 << false << u8("没有查询到符合条件的记录！") << true << QString();
        QTest::newRow("favourites") << 1 << true << QString() << true << u8("药学");
        QTest::newRow("study notes") << 2 << true << QString() << false << u8("药学");
        QTest::newRow("wrong-answer book") << 3 << true << QString() << true << u8("药学");
    }
    void entries()
    {
        QFETCH(int, kind);
        QFETCH(bool, filled);
        QFETCH(QString, message);
        QFETCH(bool, clears);
        QFETCH(QString, firstTop);

        Fixture f([filled](store::Database &db) {
            fillBank(db);
            if (filled)
                fillCollections(db);
        });
        QCOMPARE(f.main.main_function_type, u8("99"));
        QVERIFY(f.markPage());
        if (!message.isEmpty())
            ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        // The search dialog is closed at once, without a search.
        f.area().setSearchDialog([] { return true; });

        clickEntry(f.main, kind);

        QCOMPARE(f.main.main_function_type, QString::number(kind));
        QCOMPARE(f.main.currentPage(), f.main.rzpnlCommon);
        QCOMPARE(f.main.dxDBTreeView3->isEnabled(), filled);
        QCOMPARE(f.pageMarked(), !clears);
        if (message.isEmpty()) {
            QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
        } else {
            QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
            QCOMPARE(ui::MessageBoxSeam::lastShown().text, message);
        }
        if (filled) {
            QCOMPARE(f.main.dxDBTreeView3->topLevelItemCount(), 1);
            QCOMPARE(f.main.dxDBTreeView3->topLevelItem(0)->text(0), firstTop);
        } else {
            QCOMPARE(f.main.dxDBTreeView3->topLevelItemCount(), 0);
        }
    }

    void treeFollowsTheKind()
    {
        Fixture f([](store::Database &db) {
            fillBank(db);
            fillCollections(db);
        });
        clickEntry(f.main, 1);
        QVERIFY(findNode(f.main.dxDBTreeView3, 111));
        QVERIFY(findNode(f.main.dxDBTreeView3, 112));
        QCOMPARE(findNode(f.main.dxDBTreeView3, 111)->parent(), findNode(f.main.dxDBTreeView3, 110));
        // The wrong-answer book holds chapter 111 only.
        clickEntry(f.main, 3);
        QVERIFY(findNode(f.main.dxDBTreeView3, 111));
        QVERIFY(!findNode(f.main.dxDBTreeView3, 112));
        // Leaving for another page: the code moves on, the tree stays for next time.
        f.main.Img_HomePageClick();
        QCOMPARE(f.main.main_function_type, u8("99"));
    }

    void searchEntryShowsTheDialogThenTheResults()
    {
        Fixture f([](store::Database &db) {
            fillBank(db);
            // An older search's result, still stored.
            collections::CollectQuestion(db, 4, 1002, 1, 111);
        });
        QVERIFY(f.markPage());

        // The dialog runs after the page was cleared and the code set; what it
        // stores is what the tree lists when it closes.
        int runs = 0;
        f.area().setSearchDialog([&] {
            [&] {
                ++runs;
                QCOMPARE(f.main.main_function_type, u8("4"));
                QCOMPARE(f.main.currentPage(), f.main.rzpnlCommon);
                QVERIFY(!f.pageMarked());
                collections::ClearCollectKind(f.db(), 4);
                collections::CollectQuestion(f.db(), 4, 1201, 1, 112);
            }();
            return true;
        });
        clickEntry(f.main, 4);
        QCOMPARE(runs, 1);
        QVERIFY(f.main.dxDBTreeView3->isEnabled());
        QVERIFY(findNode(f.main.dxDBTreeView3, 112));
        QVERIFY(!findNode(f.main.dxDBTreeView3, 111));

        // Closed without searching: the previous results are listed again.
        f.area().setSearchDialog([&] {
            ++runs;
            return true;
        });
        clickEntry(f.main, 4);
        QCOMPARE(runs, 2);
        QVERIFY(findNode(f.main.dxDBTreeView3, 112));
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
    }

    void clickedNodes()
    {
        Fixture f([](store::Database &db) {
            fillBank(db);
            fillCollections(db);
            // A node whose level type is not a number.
            BankBuilder(db).collectNode(113, 110, 1, "坏节点", "x", 1);
        });
        clickEntry(f.main, 1);

        // A chapter shows its favourites with their labels.
        QVERIFY(f.showChapter(111));
        QCOMPARE(attributeOf(*f.main.wb2, u8("scbt_1001")), u8("取消收藏"));
        QCOMPARE(attributeOf(*f.main.wb2, u8("notes_1001")), u8("查看笔记"));
        QCOMPARE(attributeOf(*f.main.wb2, u8("notes_1002")), u8("添加笔记"));
        const QString chapterPage = f.main.wb2->browserPage()->pageText();
        QVERIFY(chapterPage.contains(u8("药物的副作用是指")));

        // A node with children, and a chapter of a kind without a page,
        // leave the page as it was, without a word.
        QTreeWidgetItem *parent = findNode(f.main.dxDBTreeView3, 110);
        Q_EMIT f.main.dxDBTreeView3->itemClicked(parent, 0);
        Q_EMIT f.main.dxDBTreeView3->itemClicked(findNode(f.main.dxDBTreeView3, 112), 0);
        QCOMPARE(f.main.wb2->browserPage()->pageText(), chapterPage);
        QVERIFY(ui::PlainMessageSeam::shown().isEmpty());
        QCOMPARE(f.area().pageChapter()->treeId, 111);

        // A level type that is not a number: "无收藏！", the page stays.
        Q_EMIT f.main.dxDBTreeView3->itemClicked(findNode(f.main.dxDBTreeView3, 113), 0);
        QCOMPARE(ui::PlainMessageSeam::shown(), QList<QString>{u8("无收藏！")});
        QCOMPARE(f.main.wb2->browserPage()->pageText(), chapterPage);

        // A database failure: the same.
        f.db().exec(u8("drop table ICOM_RADIO_QUESTION_TABLE"));
        Q_EMIT f.main.dxDBTreeView3->itemClicked(findNode(f.main.dxDBTreeView3, 111), 0);
        QCOMPARE(ui::PlainMessageSeam::shown().size(), 2);
        QCOMPARE(ui::PlainMessageSeam::shown().last(), u8("无收藏！"));
        QCOMPARE(f.main.wb2->browserPage()->pageText(), chapterPage);
    }

    void qbankPrintsThePageTheAreaWrites_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("favourites") << 1;
        QTest::newRow("notes") << 2;
        QTest::newRow("wrong answers") << 3;
    }
    void qbankPrintsThePageTheAreaWrites()
    {
        QFETCH(int, kind);
        Fixture f([](store::Database &db) {
            fillBank(db);
            fillCollections(db);
        });
        clickEntry(f.main, kind);
        QVERIFY(f.showChapter(111));
        const QString written = f.main.wb2->browserPage()->pageText();

        const testsupport::CommandRun printed = testsupport::runCommand(
            qbank::run, {QStringLiteral("render"), QStringLiteral("--page"), QStringLiteral("--collection"),
                         QString::number(kind), f.folder.databasePath(), QStringLiteral("111"), QStringLiteral("--key"),
                         kKey});
        QCOMPARE(printed.code, 0);
        QCOMPARE(printed.err, QString());
        QCOMPARE(printed.outText(), written);
    }

    void favouriteRemovedFromTheFavouritesPage()
    {
        Fixture f([](store::Database &db) {
            fillBank(db);
            collections::CollectQuestion(db, 1, 1001, 1, 111);
        });
        clickEntry(f.main, 1);
        QVERIFY(f.showChapter(111));
        QCOMPARE(attributeOf(*f.main.wb2, u8("scbt_1001")), u8("取消收藏"));

        // The user selects the top node afterwards; commands from the page
        // still name the chapter the page shows.
        f.main.dxDBTreeView3->setCurrentItem(findNode(f.main.dxDBTreeView3, 100));

        // A real click on the button, through the page's own script.
        f.main.raise();
        f.main.activateWindow();
        QWidget *input = f.main.wb2->focusProxy();
        QVERIFY(input);
        const QPoint button = centreOf(*f.main.wb2, u8("scbt_1001"));
        QVERIFY(button.x() >= 0);
        // Each click toggles, so the next try waits until the last one is
        // surely lost (the first clicks may land before the view takes input).
        const auto told = [] { return !ui::PlainMessageSeam::shown().isEmpty(); };
        for (int tries = 0; tries < 10 && !told(); ++tries) {
            QTest::mouseClick(input, Qt::LeftButton, {}, button);
            if (QTest::qWaitFor(told, 2000))
                break;
        }
        QCOMPARE(ui::PlainMessageSeam::shown(), QList<QString>{u8("取消收藏成功！")});
        QTRY_COMPARE_WITH_TIMEOUT(attributeOf(*f.main.wb2, u8("scbt_1001")), u8("收藏本题"), kWait);
        // The store is pruned up to the top; the question stays on the page
        // and the tree keeps its nodes until the view is opened again.
        QCOMPARE(scalar(f.db(), u8("select count(*) from tbl_collect where FUNCTION_TYPE=1")), 0);
        QCOMPARE(scalar(f.db(), u8("select count(*) from COLLECT_TREE where FUNCTION_TYPE=1")), 0);
        QVERIFY(findNode(f.main.dxDBTreeView3, 111));

        // Added back from the same page: filed under the page's chapter.
        f.area().wb2BeforeNavigate2(u8("http://ctfk1001/"));
        QTRY_COMPARE_WITH_TIMEOUT(ui::PlainMessageSeam::shown().size(), 2, kWait);
        QCOMPARE(ui::PlainMessageSeam::shown().last(), u8("收藏成功"));
        QTRY_COMPARE_WITH_TIMEOUT(attributeOf(*f.main.wb2, u8("scbt_1001")), u8("取消收藏"), kWait);
        QCOMPARE(scalar(f.db(), u8("select count(*) from tbl_collect where FUNCTION_TYPE=1 and LEVEL_ID=1001 and "
                                   "LEVEL_TYPE=1 and TREE_ID=111")),
                 1);
        QCOMPARE(scalar(f.db(), u8("select count(*) from COLLECT_TREE where FUNCTION_TYPE=1")), 3);

        // Opened again after a removal, the chapter is gone from the tree.
        f.area().wb2BeforeNavigate2(u8("http://ctfk1001/"));
        QTRY_COMPARE_WITH_TIMEOUT(ui::PlainMessageSeam::shown().size(), 3, kWait);
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        clickEntry(f.main, 1);
        QCOMPARE(f.main.dxDBTreeView3->topLevelItemCount(), 0);
        QVERIFY(!f.main.dxDBTreeView3->isEnabled());
    }

    void quickSecondFavouriteClickIsIgnored()
    {
        // Question 1001 has a note and is no favourite.
        Fixture f([](store::Database &db) {
            fillBank(db);
            collections::SaveStudyNote(db, 1001, 1, 111, u8("记住"));
        });
        clickEntry(f.main, 2);
        QVERIFY(f.showChapter(111));
        QCOMPARE(attributeOf(*f.main.wb2, u8("scbt_1001")), u8("收藏本题"));
        // The view takes input once an answer click gets through.
        QVERIFY(testsupport::clickInPage(*f.main.wb2, u8("answer_select_10012"),
                                         [&] { return !attributeOf(*f.main.wb2, u8("result_1001")).isEmpty(); }));

        // Two quick clicks on 收藏本题: the second comes while the first is
        // still reading the button's label.
        const QPoint button = centreOf(*f.main.wb2, u8("scbt_1001"));
        QVERIFY(button.x() >= 0);
        QWidget *input = f.main.wb2->focusProxy();
        testsupport::LogLines log({u8("zhitu.collections")});
        QTest::mouseClick(input, Qt::LeftButton, {}, button);
        QTest::mouseClick(input, Qt::LeftButton, {}, button);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(u8("favourite command ignored, the last one is still at work")), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(ui::PlainMessageSeam::shown(), QList<QString>{u8("收藏成功")}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(attributeOf(*f.main.wb2, u8("scbt_1001")), u8("取消收藏"), kWait);
        QTest::qWait(500); // nothing more arrives
        const QString favourites = u8("select count(*) from tbl_collect where FUNCTION_TYPE=1 and LEVEL_ID=1001");
        QCOMPARE(testsupport::scalar(f.db(), favourites), 1);
        QCOMPARE(ui::PlainMessageSeam::shown().size(), 1);

        // Once it is done, the next click acts again.
        f.area().wb2BeforeNavigate2(u8("http://ctfk1001/"));
        QTRY_COMPARE_WITH_TIMEOUT(ui::PlainMessageSeam::shown().size(), 2, kWait);
        QCOMPARE(testsupport::scalar(f.db(), favourites), 0);
        QCOMPARE(ui::PlainMessageSeam::shown().last(), u8("取消收藏成功！"));
    }

    void notesButtonOpensTheNotesWindowAndRelabels()
    {
        Fixture f([](store::Database &db) {
            fillBank(db);
            fillCollections(db);
        });
        clickEntry(f.main, 1);
        QVERIFY(f.showChapter(111));
        QCOMPARE(attributeOf(*f.main.wb2, u8("notes_1002")), u8("添加笔记"));

        // The user clicks 添加笔记 under question 1002, writes a note, saves it and closes the window.
        struct Seen {
            qint64 levelId = 0;
            int levelType = 0;
            qint64 treeId = 0;
            bool saved = false;
        } seen;
        // The notes window runs modally inside the click: act on it once it is up.
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            auto *notes = qobject_cast<collections::TFrm_Notes *>(QApplication::activeModalWidget());
            if (!notes || !notes->isVisible())
                return;
            watch.stop();
            seen.levelId = notes->levelId();
            seen.levelType = notes->levelType();
            seen.treeId = notes->treeId();
            notes->Memo1->insertPlainText(u8("首过效应")); // as an input method commits it
            ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
            QTest::mouseClick(notes->SpeedButton1, Qt::LeftButton);
            seen.saved = ui::MessageBoxSeam::lastShown().text == u8("笔记保存成功！");
            QTest::mouseClick(notes->SpeedButton2, Qt::LeftButton);
        });
        watch.start(50);
        QVERIFY(testsupport::clickInPage(*f.main.wb2, u8("notes_1002"), [&] { return seen.levelId != 0; }));
        QCOMPARE(seen.levelId, qint64(1002));
        QCOMPARE(seen.levelType, 1);
        QCOMPARE(seen.treeId, qint64(111));
        QVERIFY(seen.saved);
        QCOMPARE(f.main.Error_Problem_Id, u8("1002"));
        QCOMPARE(scalar(f.db(), u8("select count(*) from tbl_collect where FUNCTION_TYPE=2 and LEVEL_ID=1002 and "
                                   "notes='首过效应'")),
                 1);
        // Once the window is gone, the button says there is a note.
        QTRY_COMPARE_WITH_TIMEOUT(attributeOf(*f.main.wb2, u8("notes_1002")), u8("查看笔记"), kWait);
    }

    void feedbackButtonOfAPracticePageOpensTheDialogAndSends()
    {
        tdspeer::TdsPeer peer;
        Fixture f([](store::Database &db) {
            fillBank(db);
            db.exec(u8("insert into kemu values ('药学（中级）', 'yaoxue')"));
        });
        testsupport::writeFile(f.folder.path() + QStringLiteral("settings.ini"),
                               "[feedback]\nhost=127.0.0.1\nport=" + QByteArray::number(peer.port()) + "\n");
        // The question bank's chapter 第一章 总论 opens in a practice window.
        f.main.Img_KaoSTKClick();
        f.main.CRDBGrid1->selectRow(0);
        f.main.CRDBGrid1DblClick();
        QPointer<pages::TFrm_Problem> practice = pages::Frm_Problem.data();
        QVERIFY(practice);
        QVERIFY(pages::waitForLoad(*practice->wb1, kWait));

        FeedbackSeen seen;
        QTimer watch;
        watchFeedback(watch, seen, [](feedback::TFrm_Feedback &d) {
            d.faultBox("error_word")->setChecked(true);
            ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
            QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
        });
        QVERIFY(testsupport::clickInPage(*practice->wb1, u8("errorProblem_1002"), [&] { return seen.levelId != 0; }));
        QCOMPARE(seen.levelId, qint64(1002));
        QCOMPARE(seen.levelType, 1);
        QVERIFY(seen.pageText.contains(u8("首过效应主要发生于")));
        QCOMPARE(practice->Error_Problem_Id, u8("1002"));
        QTRY_COMPARE_WITH_TIMEOUT(ui::MessageBoxSeam::lastShown().text, u8("错题反馈成功！"), kWait);
        QCOMPARE(scalar(f.db(), u8("select count(*) from TBL_ERROR_FEEDBACK where LEVEL_ID=1002 and LEVEL_TYPE=1 "
                                  "and error_word=1")),
                 1);
        // The remote row names the subject and the chapter.
        QCOMPARE(peer.rows().size(), 1);
        QCOMPARE(peer.rows().at(0).value(u8("xueke")).toString(), u8("药学（中级）"));
        QCOMPARE(peer.rows().at(0).value(u8("first_row1")).toString(), u8("第一章 总论"));
        practice->close();
    }

    void feedbackButtonOfACollectionPageOpensTheDialog()
    {
        Fixture f([](store::Database &db) {
            fillBank(db);
            fillCollections(db);
        });
        clickEntry(f.main, 1);
        QVERIFY(f.showChapter(111));
        FeedbackSeen seen;
        QTimer watch;
        watchFeedback(watch, seen, [](feedback::TFrm_Feedback &d) {
            d.Memo1->setPlainText(u8("不发了"));
            ui::MessageBoxSeam::answerNext(ui::ModalResult::OK); // yes, give the text up
            QTest::mouseClick(d.SpeedButton2, Qt::LeftButton);
        });
        QVERIFY(testsupport::clickInPage(*f.main.wb2, u8("errorProblem_1001"), [&] { return seen.levelId != 0; }));
        QCOMPARE(seen.levelId, qint64(1001));
        QCOMPARE(seen.levelType, 1);
        QVERIFY(seen.pageText.contains(u8("药物的副作用是指")));
        QCOMPARE(f.main.Error_Problem_Id, u8("1001"));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kWait);
        QCOMPARE(scalar(f.db(), u8("select count(*) from TBL_ERROR_FEEDBACK")), 0);
    }

    void otherCommandsLeaveTheQuestionAlone()
    {
        Fixture f([](store::Database &db) {
            fillBank(db);
            fillCollections(db);
        });
        clickEntry(f.main, 1);
        QVERIFY(f.showChapter(111));
        // The collection browser knows no statistics command; a malformed
        // command changes nothing and is logged.
        const QString page = attributeOf(*f.main.wb2, u8("scbt_1001"));
        testsupport::LogLines log;
        f.area().wb2BeforeNavigate2(u8("http://stat1_1001/"));
        f.area().wb2BeforeNavigate2(u8("http://note12x/"));
        QVERIFY2(log.contains(u8("malformed page command ignored: \"http://note12x/\"")), qPrintable(log.text()));
        QVERIFY2(!log.contains(u8("stat1_1001")), qPrintable(log.text()));
        QCOMPARE(f.main.Error_Problem_Id, QString());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(ui::PlainMessageSeam::shown().isEmpty());
        QCOMPARE(attributeOf(*f.main.wb2, u8("scbt_1001")), page);
    }
};

ZT_PAGES_TEST_MAIN(TestCollectionArea)
#include "tst_collectionarea.moc"
