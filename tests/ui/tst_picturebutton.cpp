/*
 * Drives PictureButton with synthetic mouse and key events and checks which picture it shows,
 * where it sits and how many clicks it emits after each step. It also checks the keyboard focus
 * frame, resting pictures, changing the face, keeping presses away from the parent, and how
 * loadPicture warns and matches names. Each test gets a fresh temporary program folder with an
 * images subfolder. Pictures are solid-colour files named from a prefix plus _1, _2 or _3. In the
 * tables these show at rest, under the mouse and while pressed. Data-driven rows list Expect steps
 * that are applied in order to one button.
 */
#include "support/TestSupport.h"
#include "ui/PictureButton.h"
#include "ui/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using ui::PictureButton;

namespace {

// Inside this void helper, a failed QVERIFY marks the test failed but returns only from the
// helper.
void writePicture(const QString &folder, const QString &name, QColor colour)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    QVERIFY(img.save(folder + QStringLiteral("images/") + name));
}

// One step of the mouse on a button, and what the button shows after it.
enum class Step { Enter, Press, Release, ReleaseOutside, Leave };

// The button's expected state right after its step.
struct Expect {
    Step step;
    const char *picture; // currentPicture()
    QPoint shift;        // where it sits against its place at rest
    int clicks;          // clicks so far
};

// Counts the presses that reach a widget, as the title strip's drag handle would.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    // It only counts and returns false, so the press is still delivered as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

// The handler that was installed before recordWarning, kept so other messages can be passed on to
// it.
QtMessageHandler g_previous = nullptr;
QStringList g_warnings;

// Keeps warnings for the test to inspect and sends every other message type to the earlier
// handler.
void recordWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
    else
        g_previous(type, context, message);
}

} // namespace

// Needed so that QTest::addColumn and QFETCH can hold a list of Expect values.
Q_DECLARE_METATYPE(QList<Expect>)

class TestPictureButton : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;

    // Every test picture is plain blue, and focusFrameShowsForTheKeyboard relies on that to tell
    // picture from frame.
    void write(const QString &name) { writePicture(m_folder->path(), name, Qt::blue); }

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        QVERIFY(m_folder->isValid());
        // Pictures are written into, and looked up from, this images subfolder.
        QVERIFY(QDir().mkpath(m_folder->path() + QStringLiteral("images")));
    }

    void cleanup() { m_folder.reset(); }

    // Toolbar buttons keep the pressed picture after release until the mouse leaves. Push buttons
    // go back to the hover picture on release and sit one pixel lower while held. The
    // missing-picture rows leave out _2 (and for push also _3), and the button keeps the picture
    // it already had.
    void picturesFollowTheMouse_data()
    {
        QTest::addColumn<bool>("push"); // a dialog's push button, else a window's
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<Expect>>("steps");
        // (0,0): the button stays where it rests.
        const QPoint still;
        const QPoint lower(1, 1);
        const QStringList toolbar = {"Img_X_1.jpg", "Img_X_2.jpg", "Img_X_3.jpg"};
        const QStringList push = {"msgbox_ok_1.png", "msgbox_ok_2.png", "msgbox_ok_3.png"};

        QTest::newRow("toolbar: pressed picture stays until the mouse leaves")
            << false << toolbar
            << QList<Expect>{{Step::Enter, "Img_X_2.jpg", still, 0},
                             {Step::Press, "Img_X_3.jpg", still, 0},
                             {Step::Release, "Img_X_3.jpg", still, 1},
                             {Step::Leave, "Img_X_1.jpg", still, 1}};
        QTest::newRow("toolbar: a release away from it is no click")
            << false << toolbar
            << QList<Expect>{{Step::Enter, "Img_X_2.jpg", still, 0},
                             {Step::Press, "Img_X_3.jpg", still, 0},
                             {Step::ReleaseOutside, "Img_X_3.jpg", still, 0},
                             {Step::Leave, "Img_X_1.jpg", still, 0}};
        QTest::newRow("toolbar: a missing picture leaves the one it had")
            << false << QStringList{"Img_X_1.jpg", "Img_X_3.jpg"}
            << QList<Expect>{{Step::Enter, "Img_X_1.jpg", still, 0},
                             {Step::Press, "Img_X_3.jpg", still, 0},
                             {Step::Leave, "Img_X_1.jpg", still, 0}};
        QTest::newRow("push: pressed only while held, one pixel lower")
            << true << push
            << QList<Expect>{{Step::Enter, "msgbox_ok_2.png", still, 0},
                             {Step::Press, "msgbox_ok_3.png", lower, 0},
                             {Step::Release, "msgbox_ok_2.png", still, 1},
                             {Step::Leave, "msgbox_ok_1.png", still, 1}};
        QTest::newRow("push: a release away from it is no click")
            << true << push
            << QList<Expect>{{Step::Press, "msgbox_ok_3.png", lower, 0},
                             {Step::ReleaseOutside, "msgbox_ok_1.png", still, 0}};
        QTest::newRow("push: a missing picture leaves the one it had")
            << true << QStringList{"msgbox_ok_1.png"}
            << QList<Expect>{{Step::Enter, "msgbox_ok_1.png", still, 0},
                             {Step::Press, "msgbox_ok_1.png", lower, 0},
                             {Step::Release, "msgbox_ok_1.png", still, 1}};
    }

    void picturesFollowTheMouse()
    {
        QFETCH(bool, push);
        QFETCH(QStringList, files);
        QFETCH(QList<Expect>, steps);
        for (const QString &f : files)
            write(f);

        QWidget host;
        host.resize(200, 100);
        // Push buttons take a prefix, a text, a fallback and a parent. Toolbar buttons take a
        // prefix, a file extension and a parent.
        PictureButton *button =
            push ? new PictureButton(QStringLiteral("msgbox_ok"), QStringLiteral("确定"), PictureButton::Fallback::Accent,
                                     &host)
                 : new PictureButton(QStringLiteral("Img_X"), QStringLiteral(".jpg"), &host);
        // At (40,30) the release point (-30,-20) falls at (10,10) in the host. That is inside the
        // window but outside the button's 20x20 area, so the release is away from it.
        button->setGeometry(40, 30, 20, 20);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Read after showing, so shifts are measured against the laid-out position.
        const QPoint rest = button->pos();
        // Before any step the button shows the first listed file, which is always its _1 picture.
        QCOMPARE(button->currentPicture(), files.first());
        QSignalSpy clicks(button, &PictureButton::clicked);

        for (const Expect &e : steps) {
            switch (e.step) {
            case Step::Enter: {
                // The enter event is sent straight to the button, so the real cursor position
                // plays no part.
                QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                QCoreApplication::sendEvent(button, &enter);
                break;
            }
            case Step::Press:
                QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
                break;
            case Step::Release:
                QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
                break;
            case Step::ReleaseOutside:
                QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-30, -20));
                break;
            case Step::Leave: {
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(button, &leave);
                break;
            }
            }
            QCOMPARE(button->currentPicture(), QString::fromLatin1(e.picture));
            // For push rows, Press expects rest plus (1,1), and every other step expects rest.
            QCOMPARE(button->pos(), rest + e.shift);
            QCOMPARE(clicks.size(), e.clicks);
        }
    }

    // Each key row is made for both button kinds. Ctrl+Return and a letter must leave the button
    // unpressed.
    void keysPressTheFocusedButton_data()
    {
        QTest::addColumn<bool>("push");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("pressed");
        for (bool push : {false, true}) {
            const char *v = push ? "push" : "toolbar";
            QTest::addRow("%s: Return", v) << push << int(Qt::Key_Return) << 0 << true;
            QTest::addRow("%s: keypad Enter", v) << push << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
            QTest::addRow("%s: Space", v) << push << int(Qt::Key_Space) << 0 << true;
            QTest::addRow("%s: Ctrl+Return belongs to the window", v)
                << push << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
            QTest::addRow("%s: a letter", v) << push << int(Qt::Key_A) << 0 << false;
        }
    }

    void keysPressTheFocusedButton()
    {
        QFETCH(bool, push);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, pressed);

        // The line edit comes first so that Tab moves focus from it to the button. The label shows
        // whether clicked reached the window.
        QWidget host;
        auto *edit = new QLineEdit(&host);
        edit->setGeometry(0, 0, 100, 24);
        PictureButton *button =
            push ? new PictureButton(QStringLiteral("msgbox_ok"), QStringLiteral("确定"), PictureButton::Fallback::Accent,
                                     &host)
                 : new PictureButton(QStringLiteral("Img_X"), QStringLiteral(".jpg"), &host);
        button->setGeometry(10, 40, 60, 30);
        // What the button is for: the window's state changes when it is pressed.
        auto *status = new QLabel(QStringLiteral("未交卷"), &host);
        status->setGeometry(10, 80, 100, 20);
        connect(button, &PictureButton::clicked, status, [status] { status->setText(QStringLiteral("已交卷")); });
        host.resize(200, 120);
        host.show();
        // The window must be active for setFocus and Tab to move keyboard focus.
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        edit->setFocus();

        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        // The key goes to whichever widget has focus, which the previous check shows is the
        // button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(status->text(), pressed ? QStringLiteral("已交卷") : QStringLiteral("未交卷"));
    }

    // Pixel (1,1) shows the blue picture at rest and the white focus frame only when focus came
    // from the keyboard.
    void focusFrameShowsForTheKeyboard()
    {
        for (const char *name : {"Img_X_1.jpg", "Img_X_2.jpg", "Img_X_3.jpg"})
            write(QString::fromLatin1(name));
        QWidget host;
        auto *edit = new QLineEdit(&host);
        edit->setGeometry(0, 0, 100, 24);
        auto *button = new PictureButton(QStringLiteral("Img_X"), QStringLiteral(".jpg"), &host);
        button->setGeometry(10, 40, 40, 40);
        host.resize(200, 100);
        host.show();
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        // grab renders the button as it would paint right now.
        const auto corner = [button] { return QColor(button->grab().toImage().pixel(1, 1)); };
        // Accepts any strong blue rather than one exact value.
        const auto isPicture = [](QColor c) { return c.blue() > 200 && c.red() < 60; };
        QVERIFY(isPicture(corner()));

        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QCOMPARE(corner(), QColor(Qt::white));

        // Where the mouse put the focus the hand is on the button: no frame.
        edit->setFocus();
        // Focus moved by a mouse click shows no frame.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(button->hasFocus());
        QVERIFY(isPicture(corner()));
        // A key pressed on it shows the keyboard is in use again.
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(corner(), QColor(Qt::white));
    }

    void restingPictureStaysAfterLeaving()
    {
        for (const char *name : {"imgMax_1.png", "imgMax_2.jpg", "max1.png", "max2.png"})
            write(QString::fromLatin1(name));
        QWidget host;
        // Declared after host, so it is destroyed first and leaves host on its own.
        PictureButton button(QStringLiteral("imgMax"), QStringLiteral(".png"), &host);
        QCOMPARE(button.currentPicture(), QStringLiteral("imgMax_1.png"));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QEvent leave(QEvent::Leave);

        // With true, the resting picture replaces the button's own _1 picture after hover and
        // leave, as the next steps check.
        button.setRestingPicture(QStringLiteral("max2.png"), true);
        QCOMPARE(button.currentPicture(), QStringLiteral("max2.png"));
        QCoreApplication::sendEvent(&button, &enter);
        QCOMPARE(button.currentPicture(), QStringLiteral("imgMax_2.jpg"));
        QCoreApplication::sendEvent(&button, &leave);
        QCOMPARE(button.currentPicture(), QStringLiteral("max2.png"));

        // Shown now, but the mouse leaving brings back the button's own.
        button.setRestingPicture(QStringLiteral("max1.png"), false);
        QCOMPARE(button.currentPicture(), QStringLiteral("max1.png"));
        QCoreApplication::sendEvent(&button, &enter);
        QCoreApplication::sendEvent(&button, &leave);
        QCOMPARE(button.currentPicture(), QStringLiteral("imgMax_1.png"));
    }

    void newFaceDropsTheOldPictures()
    {
        write(QStringLiteral("msgbox_ok_1.png"));
        // Never shown, so it needs no parent window.
        PictureButton button(QStringLiteral("msgbox_ok"), QStringLiteral("确定"), PictureButton::Fallback::Accent,
                             nullptr);
        QVERIFY(button.hasPictures());
        // Only msgbox_ok_1.png exists, so the new msgbox_yes prefix finds no pictures.
        button.setFace(QStringLiteral("msgbox_yes"), QStringLiteral("是"));
        // Without the Yes pictures it paints its stand-in with the new text,
        // not the OK picture.
        QVERIFY(!button.hasPictures());
        // An empty name means nothing from the old face is kept.
        QCOMPARE(button.currentPicture(), QString());
        QCOMPARE(button.text(), QStringLiteral("是"));
        QCOMPARE(button.accessibleName(), QStringLiteral("是"));
    }

    void pressStaysWithTheButton()
    {
        // A press on a title-strip button is the button's: the strip's drag
        // handle around it must not see it and start moving the window.
        QWidget strip;
        // The filter sees only events sent to the strip itself, so a press that passes up from the
        // button would count.
        PressCounter counter;
        strip.installEventFilter(&counter);
        auto *button = new PictureButton(QStringLiteral("imgClose"), QStringLiteral(".png"), &strip);
        button->setGeometry(10, 0, 27, 22);
        strip.resize(200, 34);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QSignalSpy clicks(button, &PictureButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(counter.presses, 0);
        // A press on the strip away from the button counts once, showing the filter works.
        QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(150, 10));
        QCOMPARE(counter.presses, 1);
    }

    void missingPictureIsLoggedOnce()
    {
        g_warnings.clear();
        // The handler is put back before any check, so a failing check is reported through the
        // usual handler.
        g_previous = qInstallMessageHandler(recordWarning);
        // No such file exists, so both calls return null pixmaps.
        const QPixmap first = ui::loadPicture(QStringLiteral("nowhere_42.png"));
        const QPixmap again = ui::loadPicture(QStringLiteral("nowhere_42.png"));
        qInstallMessageHandler(g_previous);
        QVERIFY(first.isNull() && again.isNull());
        // The second failed load for the same name adds no warning.
        QCOMPARE(g_warnings.size(), 1);
        QVERIFY2(g_warnings.first().contains(QStringLiteral("nowhere_42.png")), qPrintable(g_warnings.first()));
    }

    void picturesAreFoundWhateverTheirCase()
    {
        QImage img(4, 3, QImage::Format_RGB32);
        img.fill(Qt::red);
        // Saved with a different case than the name requested below.
        QVERIFY(img.save(m_folder->path() + QStringLiteral("images/Tree_Node_2.PNG"), "PNG"));
        // A size of 4x3 shows that this very file was loaded.
        QCOMPARE(ui::loadPicture(QStringLiteral("tree_node_2.png")).size(), QSize(4, 3));
    }
};

QTEST_MAIN(TestPictureButton)
#include "tst_picturebutton.moc"
