// Questions brought in and taken out through the main window's buttons, as a
// teacher or candidate does it: the file dialog, the report, the trees and
// the bank size afterwards.

#include "app/MainWindow.h"
#include "collections/CollectionStore.h"
#include "collections/Search.h"
#include "collections/SearchIndex.h"
#include "exchange/ExchangeDialogs.h"
#include "exchange/Sheet.h"
#include "exchange/Zip.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "support/BankBuilder.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"
#include "ui/FileDialog.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"
#include "ui/PlainMessage.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace app;
using testsupport::Question;
using testsupport::scalar;
using testsupport::u8;

namespace {

const QString kKey = QStringLiteral("test-key");
// Header row of every sheet the tests write: chapter, type, group, stem, the twelve option columns
// A to L, answer and explanation, 18 columns in all. Each data row below must give the same count,
// so the answer letter always lands in the 17th field after ten empty option fields.
const QString kHeader = u8("章节,题型,组号,题干,A,B,C,D,E,F,G,H,I,J,K,L,答案,解析\n");

// 100 题库 → 110 药理学 → 111 第一章 总论: 1001, 1002 (single answer)
void fillFixture(store::Database &db)
{
    // Builds the pharmacology tree, then two single-answer questions, ids 1001 and 1002, in
    // chapter 111 with orders 1 and 2, stems 题干1 and 题干2, four lettered options and answer B.
    // Later checks count on exactly these two questions and three tree rows.
    testsupport::BankBuilder bank(db);
    bank.pharmacologyTree(false);
    for (int i = 0; i < 2; ++i) {
        const qint64 id = 1001 + i;
        bank.single(Question(id, 111, i + 1, QStringLiteral("题干%1").arg(i + 1)).explain("解析").config(1).subject(1),
                    testsupport::letteredOptions(id, 4), "B");
    }
}

// Each test builds its own Fixture, so every test starts from the same two-question bank and never
// sees another test's imports.
struct Fixture : testsupport::OpenProgramFolder {
    Fixture() : OpenProgramFolder(kKey, fillFixture) {}
};

// Flattens a table into one string per row with cells joined by '|', so a whole report can be
// compared with one literal list; every cell is expected to hold an item.
QStringList tableRows(QTableWidget *table)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->item(r, c)->text();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The main window on the fixture's database, shown, its clock stopped.
bool showMain(TFrm_Main &main, Fixture &f)
{
    // The data module is set before the window is shown, so the first pages it builds read the
    // fixture's database.
    main.setDataModule(f.dm.get());
    main.show();
    main.Timer2.stop();
    // Returns whether the window got exposed, so each test can QVERIFY it before clicking
    // anything.
    return QTest::qWaitForWindowExposed(&main);
}

void click(QWidget *w)
{
    // Clicks the widget's centre with no keyboard modifiers held, as a user pressing a button
    // would.
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace

// m_dir is shared by all slots; each test writes under its own file name, so one test's sheet
// never feeds another.
class TestExchangeFlow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void init()
    {
        // Seams are reset before every test; a zero fade lets message boxes appear and close
        // without waiting, and recording collects plain messages in shown() instead of raising a
        // desktop box.
        ui::MessageBoxSeam::reset();
        ui::MessageBoxSeam::setFadeDuration(0);
        ui::PlainMessageSeam::record(true);
        ui::FileDialogSeam::reset();
    }
    void cleanup()
    {
        // Recording and queued file choices are undone after each test, so a choice a test never
        // used does not answer the next test's dialog.
        ui::PlainMessageSeam::reset();
        ui::FileDialogSeam::reset();
    }

    // 导入题库… under the chapter list: the report names the refused row,
    // "导入有效的题目" writes the rest, and the tree and the status bar show it.
    void importsTheValidRowsFromTheChapterPage()
    {
        Fixture f;
        TFrm_Main main;
        QVERIFY(showMain(main, f));
        // Opens the chapter page, the one whose import button the test needs.
        main.Img_KaoSTKClick();
        QVERIFY(main.btnImport->isVisible());
        // The subject node carries its id 110 under Qt::UserRole; clicking its visual rectangle
        // fills the chapter grid with its one chapter.
        QTreeWidgetItem *subject = testsupport::findTreeItem(main.dxDBTreeView2, Qt::UserRole, 110);
        QVERIFY(subject);
        const QRect node = main.dxDBTreeView2->visualItemRect(subject);
        QTest::mouseClick(main.dxDBTreeView2->viewport(), Qt::LeftButton, {}, node.center());
        QTRY_COMPARE(main.CRDBGrid1->rowCount(), 1);
        // The status text is kept now so the bank size shown after the import can be compared with
        // it.
        const QString sizeBefore = main.StatusPanel1->text();

        const QString file = m_dir.filePath(QStringLiteral("teacher.csv"));
        testsupport::writeFile(file, (kHeader + u8("药理学/第二章 导入,单选,,新题一,甲,乙,,,,,,,,,,,A,\n"
                                                   "药理学/第二章 导入,单选,,坏题,甲,乙,,,,,,,,,,,F,\n"))
                                         .toUtf8());
        // The file dialog returns this path the next time it is asked instead of opening.
        ui::FileDialogSeam::chooseNext(file);
        QString summary;
        QStringList rows;
        bool reported = false;
        // The handler runs on the next modal window; any modal that is not the import report is
        // passed over.
        testsupport::onNextModal([&](QWidget *w) {
            auto *report = qobject_cast<exchange::ImportReportDialog *>(w);
            if (!report)
                return;
            reported = true;
            summary = report->summary()->text();
            rows = tableRows(report->table());
            QCOMPARE(report->importButton()->text(), u8("导入有效的题目"));
            click(report->importButton());
        });
        // The click returns only after the report is dealt with, so the captured values are ready
        // when it comes back.
        click(main.btnImport);
        QVERIFY(reported);
        QCOMPARE(summary, u8("可以导入1道题，新建1个章节；1处有错，不能导入。"));
        QCOMPARE(rows, (QStringList{u8("有错|第3行|答案“F”不在选项A–B之中")}));
        QCOMPARE(ui::PlainMessageSeam::shown(), (QStringList{u8("已导入1道题，新建1个章节。")}));

        store::Database &db = f.dm->db();
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE where LEVEL_VALUE = '新题一'")), 1);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE where LEVEL_VALUE = '坏题'")), 0);
        // The chapter named in the sheet's path is created by the import, so its row exists only
        // afterwards.
        const qint64 chapter = scalar(db, QStringLiteral("select TREE_ID from ICOM_QUESTION_TREE_TABLE where TREE_TITLE = '第二章 导入'"));
        QVERIFY(chapter > 0);
        // The chapter list shown before the import has the new chapter and its count.
        QTRY_COMPARE(main.CRDBGrid1->rowCount(), 2);
        QCOMPARE(main.CRDBGrid1->item(1, 1)->text(), u8("第二章 导入"));
        QCOMPARE(main.CRDBGrid1->item(1, 2)->text(), QStringLiteral("1"));
        QVERIFY(main.StatusPanel1->text() != sizeBefore);
        // Two fixture questions plus the one imported make three, which the status bar has to
        // show.
        QVERIFY2(main.StatusPanel1->text().contains(QStringLiteral("3")), qPrintable(main.StatusPanel1->text()));
    }

    // The search index: a mark a crash left after an import's commit is
    // worked off once the window opens, and the rows an import through the
    // button brings are found by the search at once (the search scans while
    // the index lacks them) and are in the index soon after.
    void importedRowsReachTheSearchIndexAfterTheCommit()
    {
        Fixture f;
        store::Database &db = f.dm->db();
        // The index is built first, so question 5001, added after it, is missing from it.
        collections::buildSearchIndex(db);
        testsupport::BankBuilder(db).single(Question(5001, 111, 3, u8("崩溃前导入的题")), testsupport::letteredOptions(5001, 2), "A");
        {
            // Recording the addition in a committed transaction leaves the same mark an import's
            // commit would leave if the program stopped before indexing.
            store::Transaction tx(db);
            collections::SearchIndexAdditions marked;
            marked.add(db, "ICOM_RADIO_LEVEL_TABLE", 5001, QString(), {});
            tx.commit();
        }
        QVERIFY(!collections::searchIndexCurrent(db));
        const auto found = [&db](const QString &text) {
            // found gives "hits indexed" for a finished search and an empty string otherwise, so
            // one compare checks both that the row is found and whether the index supplied it.
            const collections::SearchReport r = collections::runSearch(db, store::CollectKind::SearchResult, {true, true, true}, text);
            return r.outcome == collections::SearchOutcome::Done ? QStringLiteral("%1 %2").arg(r.hits).arg(r.indexed) : QString();
        };
        // "1 0": the row is found by the scan while the index does not hold it yet.
        QCOMPARE(found(u8("崩溃前")), QStringLiteral("1 0"));

        TFrm_Main main;
        QVERIFY(showMain(main, f));
        // Opening the window works the mark off; QTRY waits until the index is current again.
        QTRY_VERIFY(collections::searchIndexCurrent(db));
        QCOMPARE(found(u8("崩溃前")), QStringLiteral("1 1"));

        main.Img_KaoSTKClick();
        const QString file = m_dir.filePath(QStringLiteral("indexed.csv"));
        testsupport::writeFile(file, (kHeader + u8("药理学/第二章 导入,单选,,新导入的题,甲,乙,,,,,,,,,,,A,\n")).toUtf8());
        ui::FileDialogSeam::chooseNext(file);
        testsupport::onNextModal([&](QWidget *w) {
            if (auto *report = qobject_cast<exchange::ImportReportDialog *>(w))
                click(report->importButton());
        });
        click(main.btnImport);
        QCOMPARE(ui::PlainMessageSeam::shown(), (QStringList{u8("已导入1道题，新建1个章节。")}));
        // Found whether or not the index has caught up yet.
        QCOMPARE(found(u8("新导入")).section(QLatin1Char(' '), 0, 0), QStringLiteral("1"));
        QTRY_VERIFY(collections::searchIndexCurrent(db));
        QCOMPARE(found(u8("新导入")), QStringLiteral("1 1"));
        // The row indexed before the import stays in the index after the new one is added.
        QCOMPARE(found(u8("崩溃前")), QStringLiteral("1 1"));
    }

    void cancellingTheReportWritesNothing()
    {
        Fixture f;
        TFrm_Main main;
        QVERIFY(showMain(main, f));
        main.Img_KaoSTKClick();
        const QString file = m_dir.filePath(QStringLiteral("clean.csv"));
        testsupport::writeFile(file, (kHeader + u8("药理学/第一章 总论,单选,,又一题,甲,乙,,,,,,,,,,,A,\n")).toUtf8());
        ui::FileDialogSeam::chooseNext(file);
        bool reported = false;
        testsupport::onNextModal([&](QWidget *w) {
            auto *report = qobject_cast<exchange::ImportReportDialog *>(w);
            if (!report)
                return;
            reported = true;
            // With no refused rows the button reads 导入 rather than 导入有效的题目.
            QCOMPARE(report->importButton()->text(), u8("导入"));
            click(report->cancelButton());
        });
        click(main.btnImport);
        QVERIFY(reported);
        QVERIFY(ui::PlainMessageSeam::shown().isEmpty());
        // Still the fixture's two questions: cancelling the report leaves the database untouched.
        QCOMPARE(scalar(f.dm->db(), QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE")), 2);
    }

    // A long import shows its progress; 取消 there leaves the bank as it was.
    void cancellingALongImportWritesNothing()
    {
        Fixture f;
        TFrm_Main main;
        QVERIFY(showMain(main, f));
        main.Img_KaoSTKClick();
        QString rows = kHeader;
        // 60000 rows make the write long enough for its progress window to come up before it ends.
        for (int i = 0; i < 60000; ++i)
            rows += u8("药理学/第三章 大量,单选,,第%1题,甲,乙,丙,丁,,,,,,,,,C,\n").arg(i);
        const QString file = m_dir.filePath(QStringLiteral("long.csv"));
        testsupport::writeFile(file, rows.toUtf8());
        ui::FileDialogSeam::chooseNext(file);
        bool cancelled = false;
        testsupport::onNextModal([&](QWidget *w) {
            auto *report = qobject_cast<exchange::ImportReportDialog *>(w);
            if (!report)
                return;
            // The write's progress window comes up once the report is accepted;
            // 取消 is pressed as soon as it shows, whatever the machine's pace.
            testsupport::onNextShown("QProgressDialog", [&](QWidget *progress) {
                for (QPushButton *b : progress->findChildren<QPushButton *>())
                    if (b->text() == u8("取消")) {
                        click(b);
                        cancelled = true;
                    }
            });
            click(report->importButton());
        });
        click(main.btnImport);
        QVERIFY(cancelled);
        QCOMPARE(ui::PlainMessageSeam::shown(), (QStringList{u8("导入已取消，题库没有变化。")}));
        QCOMPARE(scalar(f.dm->db(), QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE")), 2);
        // Three tree rows, as in the fixture: the chapter 第三章 大量 that the import would create is
        // not kept either.
        QCOMPARE(scalar(f.dm->db(), QStringLiteral("select count(*) from ICOM_QUESTION_TREE_TABLE")), 3);
    }

    // A long import's progress window is gone when the result is told: the
    // message is not left under a finished bar whose only button is 取消.
    void theResultIsToldAfterTheProgressCloses()
    {
        Fixture f;
        TFrm_Main main;
        QVERIFY(showMain(main, f));
        main.Img_KaoSTKClick();
        QString rows = kHeader;
        // 6000 rows, enough for the progress window to show, yet few enough to finish.
        for (int i = 0; i < 6000; ++i)
            rows += u8("药理学/第四章 较多,单选,,第%1题,甲,乙,丙,,,,,,,,,,B,\n").arg(i);
        const QString file = m_dir.filePath(QStringLiteral("many.csv"));
        testsupport::writeFile(file, rows.toUtf8());
        ui::FileDialogSeam::chooseNext(file);
        ui::PlainMessageSeam::record(false); // the desktop's own box, as the user gets it
        bool progressShown = false;
        QString told;
        QStringList progressOverIt;
        testsupport::onNextModal([&](QWidget *w) {
            auto *report = qobject_cast<exchange::ImportReportDialog *>(w);
            if (!report)
                return;
            testsupport::onNextShown("QProgressDialog", [&](QWidget *) { progressShown = true; });
            // When the result box shows, any progress window still visible is recorded; the list
            // must stay empty.
            testsupport::onNextShown("QMessageBox", [&](QWidget *box) {
                told = qobject_cast<QMessageBox *>(box)->text();
                for (QWidget *progress : testsupport::visibleWindowsOf("QProgressDialog"))
                    progressOverIt << qobject_cast<QProgressDialog *>(progress)->labelText();
                // Pressing Ok ends the box, so the import and the click that started it can
                // return.
                click(qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok));
            });
            click(report->importButton());
        });
        click(main.btnImport);
        QVERIFY(progressShown);
        QCOMPARE(told, u8("已导入6000道题，新建1个章节。"));
        QCOMPARE(progressOverIt, QStringList());
        // 6002 = the fixture's 2 questions + the 6000 imported.
        QCOMPARE(scalar(f.dm->db(), QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE")), 6002);
    }

    // Enter on a focused 导入题库… does what a click does.
    void enterPressesTheImportButton()
    {
        Fixture f;
        TFrm_Main main;
        QVERIFY(showMain(main, f));
        main.Img_KaoSTKClick();
        // The dialog request is recorded and cancelled, so the test sees the request without
        // importing anything.
        ui::FileDialogSeam::cancelNext();
        // The window is made active first, so the focus set on the button takes effect and the key
        // reaches it.
        QApplication::setActiveWindow(&main);
        main.btnImport->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), main.btnImport);
        QTest::keyClick(main.btnImport, Qt::Key_Return);
        // One request, with the import caption, shows Enter took the same path as a click.
        QCOMPARE(ui::FileDialogSeam::requests().size(), 1);
        QCOMPARE(ui::FileDialogSeam::requests().front().caption, u8("导入题库"));
    }

    // 导出… under the favourites takes the favourites out.
    void exportsTheOpenCollection()
    {
        Fixture f;
        // Question 1002 is put among the favourites, so the favourites export holds that one
        // question.
        collections::CollectQuestion(f.dm->db(), store::CollectKind::Favourite, 1002, 1, 111);
        TFrm_Main main;
        QVERIFY(showMain(main, f));
        click(main.Img_MySC);
        QTRY_VERIFY(main.btnExportCollection->isVisible());
        const QString out = m_dir.filePath(QStringLiteral("favourites.xlsx"));
        ui::FileDialogSeam::chooseNext(out);
        click(main.btnExportCollection);
        QCOMPARE(ui::FileDialogSeam::requests().size(), 1);
        // The export asks for a file to save to, not one to open.
        QCOMPARE(ui::FileDialogSeam::requests().front().kind, ui::FileDialogRequest::Kind::Save);
        QVERIFY(QFile::exists(out));
        // The written workbook is read back through the importer's own reader, so the export must
        // be readable as an import.
        const exchange::ImportSet set = exchange::itemsFromSheet(exchange::readXlsxSheet(out), out);
        QCOMPARE(set.items.size(), std::size_t(1));
        QCOMPARE(set.items.front().questions.front().stem, QStringLiteral("题干2"));
        // The chapter path runs from the bank's root 题库 down to the question's chapter.
        QCOMPARE(set.items.front().chapter, (QStringList{u8("题库"), u8("药理学"), u8("第一章 总论")}));
        QVERIFY2(ui::PlainMessageSeam::shown().value(0).startsWith(u8("已导出1道题到")), qPrintable(ui::PlainMessageSeam::shown().value(0)));
    }

    // 导出… under the chapter list takes the chosen chapter out, in the
    // format of the chosen file's kind.
    void exportsTheChosenChapter()
    {
        Fixture f;
        TFrm_Main main;
        QVERIFY(showMain(main, f));
        main.Img_KaoSTKClick();
        QTreeWidgetItem *node = testsupport::findTreeItem(main.dxDBTreeView2, Qt::UserRole, 110);
        QVERIFY(node);
        main.dxDBTreeView2->setCurrentItem(node);
        // The subject is selected and its click handler called directly, which fills the chapter
        // grid as a click on the node would.
        main.dxDBTreeView2Click(node);
        QTRY_COMPARE(main.CRDBGrid1->rowCount(), 1);
        const QRect cell = main.CRDBGrid1->visualItemRect(main.CRDBGrid1->item(0, 1));
        // Clicking the chapter's title cell makes 第一章 总论 the chosen chapter for the export.
        QTest::mouseClick(main.CRDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        // The .apkg extension makes the export write an Anki package, checked below by its
        // collection.anki2 entry.
        const QString out = m_dir.filePath(QStringLiteral("chapter.apkg"));
        ui::FileDialogSeam::chooseNext(out);
        // The button offers the chapter, the subject and the bank; the first is chosen by the keyboard.
        QStringList offered;
        // The export button opens a popup menu that runs its own loop inside click(); this timer
        // fires within that loop, records the offered actions and picks the first with Return.
        auto *poll = new QTimer(this);
        poll->setInterval(10);
        connect(poll, &QTimer::timeout, this, [&, poll] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Stopped and deleted on its first find, so the menu is answered once.
            poll->stop();
            poll->deleteLater();
            for (QAction *a : menu->actions())
                offered << a->text();
            menu->setActiveAction(menu->actions().front());
            QTest::keyClick(menu, Qt::Key_Return);
        });
        poll->start();
        click(main.btnExportChapters);
        QCOMPARE(offered, (QStringList{u8("本章：第一章 总论"), u8("整个“药理学”"), u8("整个题库")}));
        QVERIFY(QFile::exists(out));
        exchange::ZipReader zip(out);
        QVERIFY(zip.contains(QStringLiteral("collection.anki2")));
        // Both fixture questions are in chapter 111, hence 2.
        QVERIFY2(ui::PlainMessageSeam::shown().value(0).startsWith(u8("已导出2道题到")), qPrintable(ui::PlainMessageSeam::shown().value(0)));
    }
};

ZT_PAGES_TEST_MAIN(TestExchangeFlow)
#include "tst_exchangeflow.moc"
