// Enter presses the focused push button in every window, once.

#include "ui/Chrome.h"
#include "ui/KeyboardFocus.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

class TestKeyboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every row, so each case below sees Enter handling for all the windows it
    // opens.
    void initTestCase()
    {
        ui::enableEnterOnButtons();
        ui::enableEnterOnButtons(); // a second call changes nothing
    }

    // Three places times four key cases gives twelve rows; `clicks` is how often the focused
    // button must emit clicked, and `other` must never click.
    void enterPressesTheFocusedButtonOnce_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");
        for (const char *where : {"window", "dialog button", "dialog default"}) {
            // A dialog's default button is Qt's own: it takes Return with any modifier, once.
            const bool qtsOwn = qstrcmp(where, "dialog default") == 0;
            QTest::addRow("%s, Return", where) << QString::fromLatin1(where) << int(Qt::Key_Return) << 0 << true << 1;
            QTest::addRow("%s, keypad Enter", where) << QString::fromLatin1(where) << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << 1;
            // Ctrl+Return presses nothing except on the dialog's default button.
            QTest::addRow("%s, Ctrl+Return", where) << QString::fromLatin1(where) << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << (qtsOwn ? 1 : 0);
            // A disabled button cannot take focus, so this key goes to the window and no click may
            // follow.
            QTest::addRow("%s, disabled", where) << QString::fromLatin1(where) << int(Qt::Key_Return) << 0 << false << 0;
        }
    }

    void enterPressesTheFocusedButtonOnce()
    {
        QFETCH(QString, where);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, enabled);
        QFETCH(int, clicks);
        // The window owns its buttons as children, so resetting this pointer deletes them all.
        std::unique_ptr<QWidget> window;
        QPushButton *button = nullptr;
        QPushButton *other = nullptr;
        if (where == QLatin1String("window")) {
            window = std::make_unique<QWidget>();
            button = new QPushButton(QStringLiteral("导入题库…"), window.get());
            other = new QPushButton(QStringLiteral("导出…"), window.get());
        } else {
            auto *dialog = new QDialog;
            window.reset(dialog);
            // The program's dialog buttons are not pressed by Enter in Qt; a default one is.
            button = where == QLatin1String("dialog button") ? ui::dialogButton(QStringLiteral("取消"), "cancel", dialog)
                                                             : new QPushButton(QStringLiteral("确定"), dialog);
            // A second button in the same window shows that the key reaches only the focused
            // button.
            other = ui::dialogButton(QStringLiteral("其他"), "other", dialog);
        }
        auto *column = new QVBoxLayout(window.get());
        column->addWidget(button);
        column->addWidget(other);
        button->setEnabled(enabled);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The window is made active and focus is awaited with QTRY, because a key click only
        // reaches the focus widget of the active window.
        QApplication::setActiveWindow(window.get());
        if (enabled) {
            button->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), button);
        }
        QSignalSpy pressed(button, &QPushButton::clicked);
        QSignalSpy otherPressed(other, &QPushButton::clicked);
        QTest::keyClick(enabled ? static_cast<QWidget *>(button) : window.get(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        // An exact count checks that Enter presses the button once: two handlers both acting on
        // the same key would give 2.
        QCOMPARE(pressed.count(), clicks);
        QCOMPARE(otherPressed.count(), 0);
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
