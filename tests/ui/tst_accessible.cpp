// What assistive technology learns of the picture buttons and link labels,
// and the current row the item views keep for it.

#include "support/TestSupport.h"
#include "ui/Accessible.h"
#include "ui/PictureButton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

using ui::LinkLabel;
using ui::PictureButton;

namespace {

// A widget that counts its clicks in `clicks`.
using Maker = std::function<QWidget *(QWidget *host, int *clicks)>;

} // namespace

// Registers Maker with Qt's meta-type system so the data column below can hold it and QFETCH can
// read it back.
Q_DECLARE_METATYPE(Maker)

class TestAccessible : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a widget factory with the accessible name a screen reader must hear: set by
    // the caller, taken from the visible text, or taken from the tooltip when nothing else names
    // it. Both PictureButton constructors and both ways of naming a LinkLabel are covered.
    void pressablesArePushButtons_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("name");
        QTest::newRow("window button named by its caller") << Maker([](QWidget *host, int *clicks) {
            auto *b = new PictureButton(QStringLiteral("Img_X"), QStringLiteral(".jpg"), host);
            b->setAccessibleName(QStringLiteral("考试题库"));
            // The host is the connection's context object, so the counter lambda is dropped
            // together with the host and cannot touch `clicks` after the test returns.
            QObject::connect(b, &PictureButton::clicked, host, [clicks] { ++*clicks; });
            return b;
        }) << "考试题库";
        QTest::newRow("dialog button named by its text") << Maker([](QWidget *host, int *clicks) {
            auto *b = new PictureButton(QStringLiteral("msgbox_ok"), QStringLiteral("确定"),
                                        PictureButton::Fallback::Accent, host);
            QObject::connect(b, &PictureButton::clicked, host, [clicks] { ++*clicks; });
            return b;
        }) << "确定";
        // No accessible name and no text are set, so the tooltip is the only source the expected
        // name can come from.
        QTest::newRow("window button without a name says its hint") << Maker([](QWidget *host, int *clicks) {
            auto *b = new PictureButton(QStringLiteral("Img_X"), QStringLiteral(".jpg"), host);
            b->setToolTip(QStringLiteral("软件升级"));
            QObject::connect(b, &PictureButton::clicked, host, [clicks] { ++*clicks; });
            return b;
        }) << "软件升级";
        QTest::newRow("link picture named by its caller") << Maker([](QWidget *host, int *clicks) {
            auto *l = new LinkLabel(host);
            l->setAccessibleName(QStringLiteral("数据备份"));
            QObject::connect(l, &LinkLabel::clicked, host, [clicks] { ++*clicks; });
            return l;
        }) << "数据备份";
        QTest::newRow("link text named by its text") << Maker([](QWidget *host, int *clicks) {
            auto *l = new LinkLabel(host);
            l->setText(QStringLiteral("在这里设置[考试]天数"));
            QObject::connect(l, &LinkLabel::clicked, host, [clicks] { ++*clicks; });
            return l;
        }) << "在这里设置[考试]天数";
    }

    void pressablesArePushButtons()
    {
        QFETCH(Maker, make);
        QFETCH(QString, name);
        testsupport::TempProgramFolder folder; // no pictures: every button paints its stand-in
        QWidget host;
        int clicks = 0;
        QWidget *w = make(&host, &clicks);
        w->setGeometry(10, 10, 80, 30);
        host.show();
        // The checks run only once the host is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        // Focusable is required so keyboard and screen-reader users can reach the control.
        QVERIFY(iface->state().focusable);
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY(actions);
        // The press action is looked up by its standard name, which is the one assistive
        // technology sends.
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // A reader's press is a click; a disabled control ignores it.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicks, 1);
        w->setEnabled(false);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicks, 1);
    }

    // keepCurrentRow must give the table a current cell whenever it has rows, on the first visible
    // column, without selecting anything, and must follow the user's row when rows are inserted
    // above it.
    void tableKeepsACurrentRow()
    {
        QTableWidget table(0, 3);
        // Column 0 is hidden, so the first column on screen is 1, which is why the current column
        // expected below is 1 and not 0.
        table.setColumnHidden(0, true);
        ui::keepCurrentRow(&table);
        QVERIFY(!table.currentIndex().isValid());

        table.setRowCount(4);
        QCOMPARE(table.currentRow(), 0);
        QCOMPARE(table.currentColumn(), 1); // the first column on screen
        // Current, not chosen: what the user picks is still his own.
        QVERIFY(table.selectionModel()->selectedIndexes().isEmpty());

        table.setCurrentCell(2, 1);
        table.insertRow(0);
        // The inserted row holds no items: keeping a current row creates no cells.
        QCOMPARE(table.item(0, 0), nullptr);
        // Worked example: the current row was 2; inserting one row at 0 moves it to 3 instead of
        // resetting it to 0.
        QCOMPARE(table.currentRow(), 3); // the user's row, moved down

        // Emptying the table drops the current index, and refilling it sets row 0 again, so the
        // rule still holds after the table has been empty.
        table.setRowCount(0);
        QVERIFY(!table.currentIndex().isValid());
        table.setRowCount(2);
        QCOMPARE(table.currentRow(), 0);
    }

    void treeKeepsACurrentRowAcrossRefills()
    {
        QTreeWidget tree;
        ui::keepCurrentRow(&tree);
        // Two rounds show that the current row is set again after clear(), not only on the first
        // fill.
        for (int round = 0; round < 2; ++round) {
            tree.clear();
            QVERIFY(!tree.currentIndex().isValid());
            tree.addTopLevelItems({new QTreeWidgetItem({QStringLiteral("药理学")}),
                                   new QTreeWidgetItem({QStringLiteral("药剂学")})});
            QVERIFY(tree.currentItem());
            QCOMPARE(tree.currentItem()->text(0), QStringLiteral("药理学"));
            // As in the table, the first item is made current but not selected.
            QVERIFY(tree.selectedItems().isEmpty());
        }
    }
};

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
