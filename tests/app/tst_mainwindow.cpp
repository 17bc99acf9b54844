#include "app/MainLogic.h"
#include "app/MainWindow.h"
#include "base/Settings.h"
#include "pages/PageTemplate.h"
#include "pages/PageView.h"
#include "pages/PracticeWindow.h"
#include "store/BankSize.h"
#include "store/ChapterList.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "support/BankBuilder.h"
#include "support/PageTestMain.h"
#include "support/TestSupport.h"
#include "ui/Desktop.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"
#include "ui/TreeFill.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QTimeZone>
#include <QTreeWidget>
#include <QPushButton>
#include <QtTest>

using namespace app;
using ui::LinkLabel;
using testsupport::Question;

namespace {

const QString kKey = QStringLiteral("test-key");

// Tree: 100 题库 (top) → 110 药理学 (second level) → chapters 111..116;
//       100 → 120 药剂学 → chapter 121.
void fillFixture(store::Database &db)
{
    testsupport::BankBuilder bank(db);
    bank.kemu("医药中级（药学）", "yiyao")
        .node(100, -1, "题库", 1, 0)
        .node(110, 100, "药理学", 1, 0)
        .node(120, 100, "药剂学", 2, 0)
        .node(111, 110, "第九章 单选", 3, 1)
        .node(112, 110, "多选 无题", 1, 2)
        .node(113, 110, "种类五", 2, 5)
        .node(114, 110, "主观题", 4, 6)
        .node(115, 110, "阅读", 5, 9)
        .node(116, 110, "配伍", 6, 8)
        .node(121, 120, "单选二", 1, 1);
    // Chapter 111 numbered 1..40 with a gap: the count is the largest number.
    for (int code : {1, 2, 3, 40})
        bank.single(Question(1000 + code, 111, code, QStringLiteral("第%1题的题干").arg(code)));
    bank.single(Question(2001, 121, 7, "q"));
    // Kind 6: group rows do not count.
    bank.freeText(Question(3000, 114, 9).group())
        .freeText(Question(3001, 114, 1).under(3000))
        .freeText(Question(3002, 114, 2).under(3000))
        .reading(Question(4000, 115, 12).group())
        .sharedOption(Question(5000, 116, 5).group())
        .outline(1, QVariant(), "药理学大纲")
        .outline(2, 1, "总论")
        .outline(3, 2, "药效学")
        .outlineText(3, "<p>药物作用</p>");
}

// The practice windows on screen.
QList<pages::TFrm_Problem *> practiceWindows()
{
    QList<pages::TFrm_Problem *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<pages::TFrm_Problem *>(w); p && p->isVisible())
            found << p;
    return found;
}

// Double-clicks the title cell of chapter row `row` as the user does and
// returns the practice window that opened (null when none did).
// The main window on `dm`, shown and active, its update check stopped.
bool showActive(TFrm_Main &main, store::TDm_Sqlite *dm)
{
    if (dm)
        main.setDataModule(dm);
    main.show();
    main.Timer2.stop();
    QApplication::setActiveWindow(&main);
    return QTest::qWaitForWindowActive(&main);
}

QPointer<pages::TFrm_Problem> doubleClickChapter(TFrm_Main &main, int row)
{
    const QList<pages::TFrm_Problem *> before = practiceWindows();
    const QRect cell = main.CRDBGrid1->visualItemRect(main.CRDBGrid1->item(row, 1));
    // (The press of the second click comes as the double-click event.)
    QTest::mouseClick(main.CRDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(main.CRDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    QPointer<pages::TFrm_Problem> opened;
    const bool found = QTest::qWaitFor([&] {
        for (pages::TFrm_Problem *p : practiceWindows())
            if (!before.contains(p))
                opened = p;
        return !opened.isNull();
    }, 5000);
    return found ? opened : nullptr;
}

void writePicture(const QString &folder, const QString &name, QColor colour)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    QVERIFY(img.save(folder + QStringLiteral("images/") + name));
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { ui::MessageBoxSeam::reset(); ui::MessageBoxSeam::setFadeDuration(0); }
    // A test that failed half-way leaves no practice window and no recording to the next.
    void cleanup()
    {
        ui::DesktopSeam::reset();
        for (pages::TFrm_Problem *p : practiceWindows())
            p->close();
        QTRY_VERIFY(practiceWindows().isEmpty());
    }

    void statusText()
    {
        QCOMPARE(bankSizeStatusText(0), QStringLiteral("                         正式版试题量：0"));
        QCOMPARE(bankSizeStatusText(1234), QString(25, QLatin1Char(' ')) + QStringLiteral("正式版试题量：1234"));
    }

    void examDays_data()
    {
        QTest::addColumn<QDateTime>("exam");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("shown");
        const QDateTime afternoon(QDate(2026, 12, 18), QTime(15, 0));
        QTest::newRow("20th from the 18th afternoon") << QDateTime(QDate(2026, 12, 20), QTime(0, 0)) << afternoon << "1";
        QTest::newRow("tomorrow") << QDateTime(QDate(2026, 12, 19), QTime(0, 0)) << afternoon << "0";
        QTest::newRow("today") << QDateTime(QDate(2026, 12, 18), QTime(0, 0)) << afternoon << "0";
        QTest::newRow("yesterday") << QDateTime(QDate(2026, 12, 17), QTime(0, 0)) << afternoon << "-1";
        QTest::newRow("no date stored: now") << afternoon << afternoon << "0";
        QTest::newRow("a year ahead") << QDateTime(QDate(2027, 12, 18), QTime(15, 0)) << afternoon << "365";
        // Across the nights the clocks change (Berlin, 2026-03-29 and 2026-10-25):
        // at midnight the exam is a calendar day away, whatever the hours in between.
        const QTimeZone berlin("Europe/Berlin");
        QTest::newRow("clocks forward, exam tomorrow")
            << QDateTime(QDate(2026, 3, 30), QTime(0, 0), berlin) << QDateTime(QDate(2026, 3, 29), QTime(0, 0), berlin)
            << "1";
        QTest::newRow("clocks forward, a week")
            << QDateTime(QDate(2026, 4, 3), QTime(0, 0), berlin) << QDateTime(QDate(2026, 3, 27), QTime(0, 0), berlin)
            << "7";
        QTest::newRow("clocks forward, passed yesterday")
            << QDateTime(QDate(2026, 3, 29), QTime(0, 0), berlin) << QDateTime(QDate(2026, 3, 30), QTime(0, 0), berlin)
            << "-1";
        QTest::newRow("clocks back, exam tomorrow")
            << QDateTime(QDate(2026, 10, 26), QTime(0, 0), berlin) << QDateTime(QDate(2026, 10, 25), QTime(0, 30), berlin)
            << "0";
        QTest::newRow("clocks back, passed yesterday")
            << QDateTime(QDate(2026, 10, 25), QTime(0, 0), berlin) << QDateTime(QDate(2026, 10, 25), QTime(23, 30), berlin)
            << "0";
        QTest::newRow("clocks back, passed two days")
            << QDateTime(QDate(2026, 10, 24), QTime(0, 0), berlin) << QDateTime(QDate(2026, 10, 25), QTime(23, 30), berlin)
            << "-1";
    }
    void examDays()
    {
        QFETCH(QDateTime, exam);
        QFETCH(QDateTime, now);
        QFETCH(QString, shown);
        QCOMPARE(examDaysText(exam, now), shown);
    }

    void bankSizeCountsKindsButNotReading()
    {
        QTemporaryDir dir;
        store::Database db;
        testsupport::createDatabase(db, dir.filePath(QStringLiteral("b.db3")), kKey);
        QCOMPARE(store::questionBankSize(db), 0);
        fillFixture(db);
        // 40 + 7 (kind 1) + 2 (kind 6, group row left out) + 5 (kind 8); kind 9's 12 is not counted.
        QCOMPARE(store::questionBankSize(db), 54);
    }

    void chapterList()
    {
        QTemporaryDir dir;
        store::Database db;
        testsupport::createDatabase(db, dir.filePath(QStringLiteral("c.db3")), kKey);
        fillFixture(db);

        const QList<store::ChapterRow> rows = store::buildChapterList(db, 110);
        QStringList labels, titles;
        QList<qint64> counts;
        for (const store::ChapterRow &r : rows) {
            labels << r.chapters;
            titles << r.title;
            counts << r.problemCount;
        }
        QCOMPARE(labels, QStringList({"第1章", "第2章", "第3章", "第4章", "第5章", "第6章"}));
        QCOMPARE(titles, QStringList({"多选 无题", "种类五", "第九章 单选", "主观题", "阅读", "配伍"}));
        // No rows → 0; kind without a table → 0 (not the count above it); largest number, not a row count.
        QCOMPARE(counts, QList<qint64>({0, 0, 40, 2, 12, 5}));

        // What the grid reads back is the same, in ORDERNUMBER order.
        const QList<store::ChapterRow> stored = store::readChapterList(db);
        QCOMPARE(stored.size(), rows.size());
        QCOMPARE(stored[2].treeId, 111);
        QCOMPARE(stored[2].chapters, QStringLiteral("第3章"));

        // Opening another node replaces the list.
        QCOMPARE(store::buildChapterList(db, 120).size(), 1);
        QCOMPARE(store::readChapterList(db).size(), 1);
        // A leaf without children empties it.
        QCOMPARE(store::buildChapterList(db, 121).size(), 0);
        QCOMPARE(store::readChapterList(db).size(), 0);
    }

    void failedChapterListKeepsThePreviousOne()
    {
        QTemporaryDir dir;
        store::Database db;
        testsupport::createDatabase(db, dir.filePath(QStringLiteral("d.db3")), kKey);
        fillFixture(db);
        store::buildChapterList(db, 120);
        db.exec(QStringLiteral("drop table ICOM_CHECK_LEVEL_TABLE"));
        QVERIFY_THROWS_EXCEPTION(store::DbError, store::buildChapterList(db, 110));
        const QList<store::ChapterRow> kept = store::readChapterList(db);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].treeId, 121);
        // No transaction is left open: a later write survives closing the file.
        db.exec(QStringLiteral("insert into TBL_SETDATE values (1, '2027-05-22 00:00:00')"));
        db.close();
        db.open(dir.filePath(QStringLiteral("d.db3")), kKey);
        store::Statement st = db.prepare(QStringLiteral("select count(*) from TBL_SETDATE"));
        QVERIFY(st.next());
        QCOMPARE(st.integer(0), 1);
    }

    void windowOnDemoLikeBank()
    {
        testsupport::TempProgramFolder folder;
        {
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), kKey);
            fillFixture(db);
        }
        store::TDm_Sqlite dm(folder.path(), kKey);
        dm.open();

        TFrm_Main main;
        main.setDataModule(&dm);
        QCOMPARE(main.windowTitle(), QStringLiteral("墨岚题苑"));
        QCOMPARE(main.size(), QSize(1033, 706));
        QCOMPARE(main.currentPage(), main.rzpnlMain_Home);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        QCOMPARE(main.Label1->text(), QStringLiteral("医药中级（药学）"));
        QCOMPARE(main.SubjectTitle, QStringLiteral("医药中级（药学）"));
        QVERIFY(main.UpdateInfoUrl.endsWith(QStringLiteral("yiyao/Predate.ini")));
        QCOMPARE(main.StatusPanel1->text(), bankSizeStatusText(54));
        QCOMPARE(main.main_function_type, QStringLiteral("99"));
        QCOMPARE(main.lbl_showDate->text(), QStringLiteral("0"));
        QVERIFY(!main.lbl_showDate->fontInfo().bold()); // the countdown is set in a regular face

        // The home page refuses to maximise.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        main.imgMaxClick();
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("首页不允许最大化！"));
        QVERIFY(!main.isMaximized());

        // The syllabus button leaves the page code as it was.
        main.Img_KaoSTGClick();
        QCOMPARE(main.currentPage(), main.rzpnlKaoSDG);
        QCOMPARE(main.main_function_type, QStringLiteral("99"));

        // A syllabus node with children writes nothing; a leaf shows its text.
        QTreeWidgetItem *top = main.dxDBTreeView1->topLevelItem(0);
        QTreeWidgetItem *leaf = top->child(0)->child(0);
        QCOMPARE(leaf->text(0), QStringLiteral("药效学"));
        QCOMPARE(leaf->toolTip(0), QStringLiteral("药效学"));
        const QString before = main.WebBrowser1->browserPage()->pageText();
        main.dxDBTreeView1Click(top->child(0));
        QCOMPARE(main.WebBrowser1->browserPage()->pageText(), before);
        main.dxDBTreeView1Click(leaf);
        QVERIFY(main.WebBrowser1->browserPage()->pageText().endsWith(
            QStringLiteral("<p>药物作用</p></body></html>")));
        QVERIFY(pages::waitForLoad(*main.WebBrowser1, 20000));

        // Question bank: position 1 in tree order is the second-level node 药理学.
        main.Img_KaoSTKClick();
        QCOMPARE(main.main_function_type, QStringLiteral("9"));
        QCOMPARE(main.currentPage(), main.rzpnlKaoSProblem);
        QCOMPARE(main.dxDBTreeView2->currentItem()->text(0), QStringLiteral("药理学"));
        QCOMPARE(main.CRDBGrid1->rowCount(), 6);
        // The working table takes the list right after the grid shows it.
        QTRY_COMPARE(store::readChapterList(dm.db()).size(), 6);
        QCOMPARE(store::readChapterList(dm.db()).at(2).problemCount, 40);
        QCOMPARE(main.CRDBGrid1->item(2, 0)->text(), QStringLiteral("第3章"));
        QCOMPARE(main.CRDBGrid1->item(2, 2)->text(), QStringLiteral("40"));
        QCOMPARE(main.CRDBGrid1->columnWidth(1), 548);
        // The collection browser never showed a page, so nothing was written to it.
        QVERIFY(main.wb2->browserPage()->pageText().isNull());
        // Once it has shown one, the page switches blank it.
        pages::WritePage(*main.wb2, QStringLiteral("<p>收藏</p>"));
        main.Img_KaoSTKClick();
        QVERIFY(main.wb2->browserPage()->pageText().endsWith(pages::BodyOpen() + pages::BodyClose()));

        // A double click on a chapter opens its practice window: its title,
        // its questions on the page and a box for each number up to the count.
        {
            QPointer<pages::TFrm_Problem> practice = doubleClickChapter(main, 2);
            QVERIFY(practice);
            QCOMPARE(main.CurrentChapterTitle, QStringLiteral("第九章 单选"));
            QCOMPARE(practice->windowTitle(), QStringLiteral("第九章 单选"));
            QCOMPARE(practice->Lbl_Title->text(), QStringLiteral("第九章 单选"));
            QCOMPARE(practice->StatusPanel1->text(), main.StatusPanel1->text());
            QCOMPARE(practice->chapter().treeId, 111);
            QVERIFY(practice->page().rendered);
            QList<qint64> shownIds;
            for (const pages::PageQuestion &q : practice->page().questions)
                shownIds << q.levelId;
            QCOMPARE(shownIds, (QList<qint64>{1001, 1002, 1003, 1040}));
            QVERIFY(pages::waitForLoad(*practice->wb1, 20000));
            const QString written = practice->wb1->browserPage()->pageText();
            for (int code : {1, 2, 3, 40})
                QVERIFY2(written.contains(QStringLiteral("第%1题的题干").arg(code)), qPrintable(written.left(300)));
            QCOMPARE(practice->boxCount(), 40);
            QCOMPARE(practice->box(40)->pos(), QPoint(100, 350)); // seventh row, the rows 40 apart
            QCOMPARE(practice->LblTotal->text(), QStringLiteral("共    计：40题"));
            practice->close();
            QTRY_VERIFY(practice.isNull());
        }

        // Away from home the window maximises; going home restores it.
        main.imgMaxClick();
        QTRY_VERIFY(main.isMaximized());
        main.Img_HomePageClick();
        QTRY_VERIFY(!main.isMaximized());
        QCOMPARE(main.main_function_type, QStringLiteral("99"));

        // The chapter-practice tile of the home picture opens the question bank.
        QWidget *tile = main.rzpnlMain_Home->childAt(QPoint(60, 220));
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(main.main_function_type, QStringLiteral("9"));
        QCOMPARE(main.currentPage(), main.rzpnlKaoSProblem);
        main.Img_HomePageClick();

        // The web links hand their configured addresses to the desktop.
        ui::DesktopSeam::reset();
        ui::DesktopSeam::record(true);
        for (LinkLabel *link : {main.Image14, main.Image15, main.on_line_problem, main.Img_phone})
            QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
        const QList<QUrl> links = ui::DesktopSeam::opened();
        ui::DesktopSeam::reset();
        QCOMPARE(links, (QList<QUrl>{QUrl(base::Settings::mainSiteUrl()), QUrl(base::Settings::onlineBankUrl()),
                                      QUrl(base::Settings::onlineBankUrl()), QUrl(base::Settings::mobileSiteUrl())}));
        QCOMPARE(main.Image14->cursor().shape(), Qt::PointingHandCursor);

        // Cancel (or the cross) leaves the program running.
        ui::MessageBoxSeam::answerNext(ui::ModalResult::Cancel);
        QSignalSpy closed(&main, &TFrm_Main::closed);
        main.imgCloseClick();
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, QStringLiteral("确定退出系统？"));
        QVERIFY(main.isVisible());
        QCOMPARE(closed.size(), 0);
    }

    void failedShowIsTold()
    {
        testsupport::TempProgramFolder folder;
        {
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), kKey);
            fillFixture(db);
            db.exec(QStringLiteral("drop table kemu"));
        }
        store::TDm_Sqlite dm(folder.path(), kKey);
        dm.open();
        TFrm_Main main;
        main.setDataModule(&dm);
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        main.show();
        main.Timer2.stop();
        QTRY_COMPARE(ui::MessageBoxSeam::shown().size(), 1);
        const ui::ShownMessageBox box = ui::MessageBoxSeam::lastShown();
        QCOMPARE(box.kind, ui::BoxKind::Error);
        QVERIFY2(box.text.startsWith(QStringLiteral("题库数据无法读取：")) && box.text.contains(QStringLiteral("kemu")),
                 qPrintable(box.text));
        QCOMPARE(main.StatusPanel1->text(), bankSizeStatusText(0));
        QCOMPARE(ui::MessageBoxSeam::pendingAnswers(), 0);
    }

    void treePictures()
    {
        // Each picture of the list in a colour of its own, so a row's pixels
        // tell which picture the user sees.
        testsupport::TempProgramFolder folder;
        const QColor colours[] = {QColor(0, 255, 255), QColor(128, 0, 255), QColor(255, 0, 255), QColor(255, 128, 0)};
        for (int n = 0; n < 4; ++n) {
            QImage img(16, 16, QImage::Format_RGB32);
            img.fill(colours[n]);
            QVERIFY(img.save(folder.path() + QStringLiteral("images/tree_node_%1.png").arg(n)));
        }
        {
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), kKey);
            fillFixture(db);
            // The syllabus four levels deep: 1 → 2 → 3 → 4.
            db.exec(QStringLiteral("insert into ICOM_OUTLINE_TABLE values (4, 3, '受体')"));
        }
        store::TDm_Sqlite dm(folder.path(), kKey);
        dm.open();
        TFrm_Main main;
        main.setDataModule(&dm);
        main.show();
        main.Timer2.stop();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        // Which of the four pictures a row shows, -1 for none.
        auto pictureShown = [&](QTreeWidget *tree, QTreeWidgetItem *item) {
            const QImage row = tree->viewport()->grab(tree->visualItemRect(item)).toImage().convertToFormat(QImage::Format_RGB32);
            int shown = -1;
            for (int n = 0; n < 4; ++n) {
                int pixels = 0;
                for (int y = 0; y < row.height(); ++y)
                    for (int x = 0; x < row.width(); ++x)
                        pixels += QColor(row.pixel(x, y)) == colours[n] ? 1 : 0;
                if (pixels >= 100) {
                    if (shown != -1)
                        return -2; // two pictures in one row
                    shown = n;
                }
            }
            return shown;
        };
        struct Expected {
            QTreeWidget *tree;
            QString title;
            int depth;
            int normal;
        };
        const Expected rows[] = {
            {main.dxDBTreeView1, QStringLiteral("药理学大纲"), 0, -1}, {main.dxDBTreeView1, QStringLiteral("总论"), 1, 2},
            {main.dxDBTreeView1, QStringLiteral("药效学"), 2, 2},     {main.dxDBTreeView1, QStringLiteral("受体"), 3, -1},
            {main.dxDBTreeView2, QStringLiteral("题库"), 0, -1},       {main.dxDBTreeView2, QStringLiteral("药理学"), 1, 2},
            {main.dxDBTreeView2, QStringLiteral("药剂学"), 1, 2},
        };
        for (const Expected &e : rows) {
            if (e.tree == main.dxDBTreeView1)
                QTest::mouseClick(main.Img_KaoSTG, Qt::LeftButton, {}, QPoint(5, 5));
            else
                QTest::mouseClick(main.Img_KaoSTK, Qt::LeftButton, {}, QPoint(5, 5));
            e.tree->expandAll();
            const QList<QTreeWidgetItem *> found = e.tree->findItems(e.title, Qt::MatchExactly | Qt::MatchRecursive);
            QCOMPARE(found.size(), 1);
            QTreeWidgetItem *item = found.first();
            QCOMPARE(ui::depthOf(item), e.depth);
            e.tree->clearSelection();
            e.tree->setCurrentItem(nullptr);
            QVERIFY2(pictureShown(e.tree, item) == e.normal, qPrintable(e.title));
            // A click on the node: while selected, every node shows picture 3.
            QTest::mouseClick(e.tree->viewport(), Qt::LeftButton, {}, e.tree->visualItemRect(item).center());
            QVERIFY(item->isSelected());
            QVERIFY2(pictureShown(e.tree, item) == 3, qPrintable(e.title));
        }
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 0);
    }

    void homeRestoresTheMaximisePicture()
    {
        testsupport::TempProgramFolder folder;
        for (const char *name : {"imgMax_1.png", "imgMax_2.jpg", "imgMax_3.jpg", "max1.png", "max2.png"})
            writePicture(folder.path(), QLatin1String(name), Qt::darkCyan);
        TFrm_Main main;
        main.show();
        main.Timer2.stop();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QEvent leave(QEvent::Leave);

        QTest::mouseClick(main.Img_KaoSTK, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(main.imgMax, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(main.isMaximized());
        QCoreApplication::sendEvent(main.imgMax, &leave);
        QCOMPARE(main.imgMax->currentPicture(), QStringLiteral("max2.png")); // the restore picture

        QTest::mouseClick(main.Img_HomePage, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!main.isMaximized());
        QCOMPARE(main.imgMax->currentPicture(), QStringLiteral("max1.png"));
        QCoreApplication::sendEvent(main.imgMax, &leave);
        QCOMPARE(main.imgMax->currentPicture(), QStringLiteral("imgMax_1.png"));
    }

    void pictureButtonsSayWhatTheyDo_data()
    {
        QTest::addColumn<QString>("button"); // object name
        QTest::addColumn<QString>("name");
        const char *const rows[][2] = {
            {"Img_HomePage", "首页"},       {"Img_KaoSTK", "考试题库"},       {"Img_KaoSTG", "考试大纲"},
            {"Img_MySC", "我的收藏"},       {"ImgPeopleMachine", "模拟考试"}, {"Img_ProblemSearch", "试题搜索"},
            {"Img_ErrorProblem", "错题集"}, {"Img_SoftUpdate", "软件升级"},   {"imgMin", "最小化"},
            {"imgMax", "最大化"},           {"imgClose", "关闭"},             {"Image1", "数据备份"},
            {"Image12", "数据还原"},        {"img_stats", "学习统计"},        {"Img_Mnks", "开始练习"},
        };
        for (const auto &r : rows)
            QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromUtf8(r[1]);
    }

    void pictureButtonsSayWhatTheyDo()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        TFrm_Main main;
        auto *w = main.findChild<QWidget *>(button);
        QVERIFY(w);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QVERIFY(iface->state().focusable);
    }

    void toolbarWorksFromTheKeyboard()
    {
        testsupport::TempProgramFolder folder;
        TFrm_Main main;
        QVERIFY(showActive(main, nullptr));
        QCOMPARE(main.currentPage(), main.rzpnlMain_Home);

        // From 首页 the next Tab reaches 考试题库; Enter opens its page.
        main.Img_HomePage->setFocus(Qt::TabFocusReason);
        QTest::keyClick(main.Img_HomePage, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), main.Img_KaoSTK);
        QTest::keyClick(main.Img_KaoSTK, Qt::Key_Return);
        QCOMPARE(main.currentPage(), main.rzpnlKaoSProblem);
        // Shift+Tab back to 首页; Space takes the window home.
        QTest::keyClick(main.Img_KaoSTK, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), main.Img_HomePage);
        QTest::keyClick(main.Img_HomePage, Qt::Key_Space);
        QCOMPARE(main.currentPage(), main.rzpnlMain_Home);

        // The maximise button names what its next press does.
        QTest::keyClick(main.Img_HomePage, Qt::Key_Tab);
        QTest::keyClick(main.Img_KaoSTK, Qt::Key_Return);
        QTest::keyClick(main.imgMax, Qt::Key_Return);
        QTRY_VERIFY(main.isMaximized());
        QCOMPARE(QAccessible::queryAccessibleInterface(main.imgMax)->text(QAccessible::Name), QStringLiteral("还原"));
        QTest::keyClick(main.imgMax, Qt::Key_Space);
        QTRY_VERIFY(!main.isMaximized());
        QCOMPARE(QAccessible::queryAccessibleInterface(main.imgMax)->text(QAccessible::Name), QStringLiteral("最大化"));
    }

    void minimiseTakesEveryWindow()
    {
        testsupport::TempProgramFolder folder;
        {
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), kKey);
            fillFixture(db);
        }
        store::TDm_Sqlite dm(folder.path(), kKey);
        dm.open();
        TFrm_Main main;
        main.setDataModule(&dm);
        main.show();
        main.Timer2.stop();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTest::mouseClick(main.Img_KaoSTK, Qt::LeftButton, {}, QPoint(5, 5));
        QPointer<pages::TFrm_Problem> practice = doubleClickChapter(main, 0);
        QVERIFY(practice);
        QVERIFY(QTest::qWaitForWindowExposed(practice.data()));
        QWidget hidden; // a window not on screen stays off it

        auto allMinimised = [&] { return main.isMinimized() && practice->isMinimized(); };
        QTest::mouseClick(main.imgMin, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(allMinimised());
        QVERIFY(!hidden.isVisible());

        main.showNormal();
        practice->showNormal();
        QTRY_VERIFY(!main.isMinimized() && !practice->isMinimized());
        QTest::mouseClick(practice->imgMin, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(allMinimised());
        QVERIFY(!hidden.isVisible());
        practice->close();
        QTRY_VERIFY(practice.isNull());
    }

    // Tab reads the home page as the eye does: after the toolbar the left
    // column from the top (a row left to right), then the middle, then the
    // right column; every control of the page is passed once.
    void homePageTabFollowsTheLayout()
    {
        testsupport::TempProgramFolder folder;
        // The program's pictures: the home page's links are as large as they draw.
        const QDir images(testsupport::appDir() + QStringLiteral("/images"));
        for (const QString &f : images.entryList(QDir::Files))
            QFile::copy(images.filePath(f), folder.path() + QStringLiteral("images/") + f);
        {
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), kKey);
            testsupport::BankBuilder(db).pharmacologyTree(true);
        }
        store::TDm_Sqlite dm(folder.path(), kKey);
        dm.open();
        TFrm_Main main;
        QVERIFY(showActive(main, &dm));
        QWidget *home = main.rzpnlMain_Home;
        QCOMPARE(main.currentPage(), home);
        QList<QWidget *> stops;
        for (QWidget *w : home->findChildren<QWidget *>())
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
                stops << w;
        QVERIFY(stops.size() >= 10);

        main.Img_SoftUpdate->setFocus(Qt::TabFocusReason);
        QList<QWidget *> passed;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *f = QApplication::focusWidget();
            QVERIFY(f);
            if (!home->isAncestorOf(f))
                break;
            passed << f;
        }
        QCOMPARE(passed.size(), stops.size());
        for (QWidget *w : std::as_const(stops))
            QVERIFY2(passed.contains(w), qPrintable(w->objectName() + w->accessibleName()));
        // The columns as the home picture draws them.
        const auto column = [home](QWidget *w) {
            const int x = w->mapTo(home, QPoint(0, 0)).x();
            return x < 560 ? 0 : x < 740 ? 1 : 2;
        };
        for (qsizetype i = 1; i < passed.size(); ++i) {
            QWidget *a = passed[i - 1];
            QWidget *b = passed[i];
            const QPoint pa = a->mapTo(home, QPoint(0, 0));
            const QPoint pb = b->mapTo(home, QPoint(0, 0));
            const auto name = [](QWidget *w) { return w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName(); };
            const QString pair = name(a) + QStringLiteral(" → ") + name(b);
            QVERIFY2(column(a) <= column(b), qPrintable(pair));
            if (column(a) == column(b)) {
                // Side by side when their heights overlap: then left before right.
                const bool sameRow = pa.y() < pb.y() + b->height() && pb.y() < pa.y() + a->height();
                QVERIFY2(sameRow ? pa.x() < pb.x() : pa.y() < pb.y(), qPrintable(pair));
            }
        }
    }

    // Home → 考试题库 → chapter → practice → answers → closed, without the mouse.
    void keyboardAloneFromHomeToAnswers()
    {
        testsupport::TempProgramFolder folder;
        {
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), kKey);
            testsupport::BankBuilder bank(db);
            bank.pharmacologyTree(true);
            const char *const right[] = {"B", "C", "A"};
            for (int i = 0; i < 3; ++i) {
                const qint64 id = 501 + i;
                bank.single(Question(id, i < 2 ? 112 : 111, i + 1, QStringLiteral("题干%1").arg(i + 1)).config(1).subject(1),
                            testsupport::letteredOptions(id, 4), right[i]);
            }
        }
        store::TDm_Sqlite dm(folder.path(), kKey);
        dm.open();
        TFrm_Main main;
        QVERIFY(showActive(main, &dm));

        // The keyboard starts on 首页, not on the title's 最小化.
        QTRY_COMPARE(QApplication::focusWidget(), main.Img_HomePage);
        QTest::keyClick(main.Img_HomePage, Qt::Key_Tab);
        QTest::keyClick(main.Img_KaoSTK, Qt::Key_Return);
        QCOMPARE(main.currentPage(), main.rzpnlKaoSProblem);
        // Tab walks on to the tree, then to the chapter list.
        QList<QWidget *> passed;
        for (int i = 0; i < 30 && QApplication::focusWidget() != main.CRDBGrid1; ++i) {
            QTRY_VERIFY(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            passed << QApplication::focusWidget();
        }
        QCOMPARE(QApplication::focusWidget(), main.CRDBGrid1);
        QVERIFY(passed.contains(main.dxDBTreeView2));
        QCOMPARE(main.CRDBGrid1->rowCount(), 2);
        // The list is one Tab stop: Tab leaves it for 导入题库…, Shift+Tab comes back.
        QTest::keyClick(main.CRDBGrid1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), main.btnImport);
        QTest::keyClick(main.btnImport, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), main.CRDBGrid1);
        // Enter on the tree's current node does what its click does: the list again.
        main.CRDBGrid1->setRowCount(0);
        main.dxDBTreeView2->setFocus(Qt::BacktabFocusReason);
        QTest::keyClick(main.dxDBTreeView2, Qt::Key_Return);
        QCOMPARE(main.CRDBGrid1->rowCount(), 2);
        main.CRDBGrid1->setFocus(Qt::TabFocusReason);
        // ↓ to the second chapter, Enter opens it.
        QCOMPARE(main.CRDBGrid1->currentRow(), 0);
        QTest::keyClick(main.CRDBGrid1, Qt::Key_Down);
        QCOMPARE(main.CRDBGrid1->currentRow(), 1);
        QCOMPARE(main.CRDBGrid1->item(1, 1)->text(), QStringLiteral("第二章 药动学"));
        QTest::keyClick(main.CRDBGrid1, Qt::Key_Return);
        QTRY_COMPARE(practiceWindows().size(), 1);
        QPointer<pages::TFrm_Problem> practice = practiceWindows().first();
        QCOMPARE(practice->Lbl_Title->text(), QStringLiteral("第二章 药动学"));
        QVERIFY(pages::waitForLoad(*practice->wb1, 30000));
        // The page has the keys from the start.
        QTRY_VERIFY(practice->wb1->isAncestorOf(QApplication::focusWidget()));
        QWidget *page = practice->wb1->focusProxy();
        QVERIFY(page);

        // B answers question 1 (right); N goes to question 2, whose key 1 (A) is wrong.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (practice->box(1)->state() != pages::AnswerBox::State::Untouched)
                    return true;
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
                return false;
            }(),
            20000);
        QCOMPARE(practice->box(1)->state(), pages::AnswerBox::State::Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
        QTRY_COMPARE(practice->box(2)->state(), pages::AnswerBox::State::Wrong);
        QCOMPARE(practice->box(1)->state(), pages::AnswerBox::State::Right);

        // Esc, which the page leaves unused, closes the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(practice.isNull() || !practice->isVisible());
    }

    void emptyGridAndEmptyBank()
    {
        testsupport::TempProgramFolder folder;
        {
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), kKey);
        }
        store::TDm_Sqlite dm(folder.path(), kKey);
        dm.open();
        TFrm_Main main;
        main.setDataModule(&dm);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.StatusPanel1->text(), bankSizeStatusText(0));
        QCOMPARE(main.Label1->text(), QString());
        // A tree with no nodes and a grid with no rows: no practice window opens.
        QTest::mouseClick(main.Img_KaoSTK, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(main.CRDBGrid1->rowCount(), 0);
        QTest::mouseDClick(main.CRDBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        main.CRDBGrid1DblClick(); // the handler's own guard, should the signal come without a row
        QTest::qWait(50);
        QVERIFY(practiceWindows().isEmpty());
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 0);
    }
};

ZT_PAGES_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
