/*
 * Tests the question search dialog against a small question bank stored in a keyed temporary
 * database. Fixture opens the main window on that database and clicks the search entry. A
 * zero-delay timer then works the dialog from inside its event loop, and the dialog is closed
 * afterwards. Message boxes are answered in advance and recorded through the seams, so tests can
 * check the notices shown and that every queued answer was used. Other tests call the search
 * routine, or build the dialog on a bare database, and check the kind-4 rows in tbl_collect and
 * that the schema keeps its shape.
 */
#include "app/MainWindow.h"
#include "collections/CollectionArea.h"
#include "collections/CollectionStore.h"
#include "collections/Search.h"
#include "collections/SearchDialog.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "support/BankBuilder.h"
#include "support/HostileText.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"
#include "ui/PlainMessage.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using namespace app;
using collections::TFrm_Problem_Search;
using testsupport::BankBuilder;
using testsupport::Question;
using testsupport::u8;

namespace {

// The same key creates the database file and opens it through the data module, so the two must
// stay equal.
const QString kKey = QStringLiteral("test-key");

// 100 药学 → 110 药理学 → chapter 111 (single answer: 1001 "药物的副作用是指"
// with options, case stem 3001 with child 3002) and chapter 112, which holds an older search's result.
void fillBank(store::Database &db)
{
    BankBuilder(db)
        .node(100, -1, "药学", 1, 0)
        .node(110, 100, "药理学", 1, 0)
        .node(111, 110, "第一章 总论", 1, 1)
        .node(112, 110, "第二章 简答", 2, 6)
        .single(Question(1001, 111, 1, "药物的副作用是指"),
                {{10011, "A", "毒性"}, {10012, "B", "治疗量下与治疗目的无关的作用"}}, "B")
        // A case-analysis stem with one child question that has an option.
        .caseRow(Question(3001, 111, 2, "患者，男").group())
        .caseRow(Question(3002, 111, 3, "首选药物").under(3001), {{30021, "A", "阿司匹林"}}, "A");
    // A kind-4 row stored at chapter 112 before any search, so searchRows starts at 1 and tests
    // can see whether a new search replaced it.
    collections::CollectQuestion(db, 4, 1201, 6, 112);
}

bool listed(QTreeWidget *tree, qint64 treeId)
{
    // True when any item of the tree carries treeId under the collection tree-id role.
    return testsupport::findTreeItem(tree, collections::kTreeIdRole, treeId) != nullptr;
}

qint64 searchRows(store::Database &db)
{
    // Counts the stored search results (kind 4); fillBank leaves exactly one.
    return testsupport::scalar(db, QStringLiteral("select count(*) from tbl_collect where FUNCTION_TYPE=4"));
}

class Fixture {
public:
    Fixture()
    {
        {
            // The builder's Database lives only in this block, so the bank is written before dm
            // opens the same file.
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), kKey);
            fillBank(db);
        }
        dm.open();
        main.setDataModule(&dm);
        main.show();
        if (!QTest::qWaitForWindowExposed(&main))
            qWarning() << "main window not exposed";
        main.Timer2.stop(); // no update check in tests
    }

    // Presses the search entry; `use` works the dialog while it is open,
    // which is then closed whatever `use` did.
    void openSearch(const std::function<void(TFrm_Problem_Search &)> &use)
    {
        // Reset on each call, so f.opened reports only on this opening.
        opened = false;
        // Posted before the click, this callback runs once the dialog's own event loop processes
        // events. If no visible dialog is found, opened stays false and the caller's QVERIFY
        // fails.
        QTimer::singleShot(0, &main, [this, use] {
            auto *dialog = main.findChild<TFrm_Problem_Search *>();
            if (!dialog || !dialog->isVisible())
                return;
            opened = true;
            // The guard rejects the dialog even when a failed QCOMPARE returns early from use, so
            // the click below returns and the test does not hang.
            const auto close = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            use(*dialog);
        });
        // Returns only after the dialog has closed, which lets callers check f.opened straight
        // afterwards.
        Q_EMIT main.Img_ProblemSearch->clicked();
    }

    // Members are built in declaration order: folder before dm, which needs its path, and dm
    // before main uses it.
    testsupport::TempProgramFolder folder;
    store::TDm_Sqlite dm{folder.path(), kKey};
    TFrm_Main main;
    bool opened = false;
};

} // namespace

class TestSearchDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Each test starts with no queued answers, no fade delay, and plain messages recorded so
        // shown() lists them.
        ui::MessageBoxSeam::reset();
        ui::MessageBoxSeam::setFadeDuration(0);
        ui::PlainMessageSeam::reset();
        ui::PlainMessageSeam::record(true);
    }
    void cleanup()
    {
        // Every queued answer must have been consumed, so each test's answerNext calls must match
        // the boxes it expects.
        QCOMPARE(ui::MessageBoxSeam::pendingAnswers(), 0);
        ui::PlainMessageSeam::reset();
    }

    void searchThenCloseListsTheResults()
    {
        Fixture f;
        // The too-short and special-character notices.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);

        bool closedByButton = false;
        f.openSearch([&](TFrm_Problem_Search &d) {
            QCOMPARE(d.windowTitle(), u8("试题查找"));
            QCOMPARE(d.size(), QSize(450, 331));
            QVERIFY(d.windowFlags().testFlag(Qt::FramelessWindowHint));
            QCOMPARE(d.focusWidget(), d.Edit1);

            // No scope: the plain box, nothing deleted.
            d.Edit1->setText(u8("副作用"));
            // No scope radio is checked, so the notice goes through the plain-message seam and the
            // older result row survives.
            QTest::mouseClick(d.Button1, Qt::LeftButton);
            QCOMPARE(ui::PlainMessageSeam::shown(), QList<QString>{u8("请选择查询范围！")});
            QCOMPARE(searchRows(f.dm.db()), 1);

            d.RadioProblem->setChecked(true);
            // Two characters padded with spaces are still refused. The count drops to 0, so stored
            // results are cleared even when the text is refused.
            d.Edit1->setText(u8(" 作用 "));
            QTest::mouseClick(d.Button1, Qt::LeftButton);
            QCOMPARE(ui::MessageBoxSeam::lastShown().text, u8("您输入的查询条件不符合,请重新输入，必须大于2个字！"));
            QCOMPARE(searchRows(f.dm.db()), 0);

            d.Edit1->setText(u8("副作'用"));
            QTest::mouseClick(d.Button1, Qt::LeftButton);
            QCOMPARE(ui::MessageBoxSeam::lastShown().text, u8("您输入的查询条件不符合,请不要输入特殊字符！"));

            // A search that finds something says nothing and stays open.
            d.Edit1->setText(u8("副作用"));
            QTest::mouseClick(d.Button1, Qt::LeftButton);
            // Still the two refusal boxes: a successful search adds no notice.
            QCOMPARE(ui::MessageBoxSeam::shown().size(), 2);
            QVERIFY(d.isVisible());
            QCOMPARE(searchRows(f.dm.db()), 1);

            QTest::mouseClick(d.Button3, Qt::LeftButton);
            closedByButton = !d.isVisible();
        });
        QVERIFY(f.opened);
        QVERIFY(closedByButton);
        // Closing switches the main view to kind "4" and lists chapter 111, where question 1001
        // lives. Chapter 112, the older result, is gone.
        QCOMPARE(f.main.main_function_type, u8("4"));
        QVERIFY(f.main.dxDBTreeView3->isEnabled());
        QVERIFY(listed(f.main.dxDBTreeView3, 111));
        QVERIFY(!listed(f.main.dxDBTreeView3, 112));

        // Opened again: the tick stays, the text is gone; the close picture
        // closes it and the same results are listed.
        bool closedByPicture = false;
        f.openSearch([&](TFrm_Problem_Search &d) {
            QVERIFY(d.RadioProblem->isChecked());
            QVERIFY(!d.ReadProblem->isChecked());
            QVERIFY(d.Edit1->text().isEmpty());
            Q_EMIT d.imgClose->clicked();
            closedByPicture = !d.isVisible();
        });
        QVERIFY(f.opened);
        QVERIFY(closedByPicture);
        QVERIFY(listed(f.main.dxDBTreeView3, 111));
        // Results are stored, so closing again adds no notice.
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 2);
    }

    // With no results stored, 关闭查找 tells so as the dialog closes; Esc
    // only closes it (the user backed out), the empty tree disabled alike.
    void escapeClosesWithoutANotice()
    {
        Fixture f;
        // Removes the preloaded row so the search list starts empty.
        collections::ClearCollectKind(f.dm.db(), 4);

        // One answer for the empty-results notice shown when Button3 closes the dialog.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        f.openSearch([](TFrm_Problem_Search &d) { QTest::mouseClick(d.Button3, Qt::LeftButton); });
        QVERIFY(f.opened);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, u8("没有查询到符合条件的记录！"));
        QVERIFY(!f.main.dxDBTreeView3->isEnabled());

        bool closedByEscape = false;
        f.openSearch([&](TFrm_Problem_Search &d) {
            QTest::keyClick(d.Edit1, Qt::Key_Escape);
            closedByEscape = !d.isVisible();
        });
        QVERIFY(f.opened);
        QVERIFY(closedByEscape);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QVERIFY(!f.main.dxDBTreeView3->isEnabled());
    }

    // Every hostile text is bound as it stands or refused with the field's
    // message; no table changes shape. A pasted megabyte is cut to the
    // field's length, a NUL (which would end the pattern early) is refused.
    void hostileSearchTextIsBoundOrRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString refused = u8("您输入的查询条件不符合,请不要输入特殊字符！");
        for (const testsupport::HostileText &h : testsupport::hostileTexts()) {
            // Texts holding a single quote or a NUL expect the special-character refusal; every
            // other row expects no message.
            const bool quote = h.text.contains(QLatin1Char('\'')) || h.text.contains(QChar(u'\0'));
            QTest::newRow(h.name) << h.text << (quote ? refused : QString());
        }
    }
    void hostileSearchTextIsBoundOrRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        const QString schema = testsupport::schemaOf(f.dm.db());
        // The first answer is for the empty-results notice on close; a second is queued only when
        // a refusal is expected.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        if (!message.isEmpty())
            ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        f.openSearch([&](TFrm_Problem_Search &d) {
            d.RadioProblem->setChecked(true);
            d.CommonAnswerProblem->setChecked(true);
            d.ReadProblem->setChecked(true);
            d.Edit1->setText(text);
            QTest::mouseClick(d.Button1, Qt::LeftButton);
            // The field keeps at most kMaxSearchLength characters, so a megabyte paste is cut and
            // the rest is compared unchanged.
            QCOMPARE(d.Edit1->text(), text.left(collections::kMaxSearchLength));
            QVERIFY(d.isVisible());
        });
        QVERIFY(f.opened);
        // Then the empty search-result list says so.
        const auto shown = ui::MessageBoxSeam::shown();
        // When refused, the refusal is the first box and the empty-results notice the second.
        QCOMPARE(shown.size(), message.isEmpty() ? 1 : 2);
        QCOMPARE(message.isEmpty() ? QString() : shown.first().text, message);
        QCOMPARE(searchRows(f.dm.db()), 0);
        // A schema dump taken before the search must match, which shows no table was dropped or
        // altered.
        QCOMPARE(testsupport::schemaOf(f.dm.db()), schema);
    }

    // The LIKE characters keep their meaning and a NUL ends nothing: only
    // the questions that hold the whole text are found.
    void searchTextIsMatchedWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("hits");
        // Question 1001 "药物的副作用是指" is the only single-answer text. Both "副_用" and "药%副" match it
        // through LIKE wildcards.
        QTest::newRow("plain") << u8("副作用") << qint64(1);
        QTest::newRow("underscore stands for one character") << u8("副_用") << qint64(1);
        QTest::newRow("percent stands for any run") << u8("药%副") << qint64(1);
        // Cut at the NUL, the pattern would find every question that ends in "作用是指".
        QTest::newRow("text past a NUL is not dropped") << (u8("作用是指") + QChar(u'\0') + u8("不在")) << qint64(0);
    }
    void searchTextIsMatchedWhole()
    {
        QFETCH(QString, text);
        QFETCH(qint64, hits);
        testsupport::TempProgramFolder folder;
        store::Database db;
        testsupport::createDatabase(db, folder.databasePath(), kKey);
        fillBank(db);
        // Only the single-answer scope is set, so only question 1001 is searched.
        collections::SearchScopes scopes;
        scopes.single = true;
        // Stores matches as kind 4 without the dialog, so searchRows counts only this search's
        // hits.
        collections::runSearch(db, 4, scopes, text);
        QCOMPARE(searchRows(db), hits);
    }

    void bothCaseBoxesSearchOnce_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("common");
        QTest::newRow("案例分析题") << true << false;
        QTest::newRow("共用题干单选题") << false << true;
        QTest::newRow("both") << true << true;
    }
    void bothCaseBoxesSearchOnce()
    {
        QFETCH(bool, read);
        QFETCH(bool, common);
        testsupport::TempProgramFolder folder;
        store::Database db;
        testsupport::createDatabase(db, folder.databasePath(), kKey);
        fillBank(db);

        // Built directly with a database getter and never shown; Button1 still runs the search on
        // this db.
        TFrm_Problem_Search dialog([&db] { return &db; });
        dialog.ReadProblem->setChecked(read);
        dialog.CommonProblem->setChecked(common);
        // "%%%" matches any text, so each scope finds the case stem.
        dialog.Edit1->setText(u8("%%%"));
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);

        // A search that finds something shows no message box.
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
        store::Statement st = db.prepare(QStringLiteral("select LEVEL_ID, LEVEL_TYPE from tbl_collect where FUNCTION_TYPE=4"));
        QVERIFY(st.next());
        // Whichever box or both are ticked, exactly one row is stored: stem 3001 with LEVEL_TYPE
        // 3, so the case is never stored twice.
        QCOMPARE(st.integer(0), 3001);
        QCOMPARE(st.integer(1), 3);
        QVERIFY(!st.next());
    }
};

ZT_PAGES_TEST_MAIN(TestSearchDialog)
#include "tst_searchdialog.moc"
