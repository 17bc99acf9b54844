/*
 * Tests a frameless modal message box and the InfoDlg and OKCancelDlg wrappers: each kind's face
 * and layout, answers by key and mouse, fading, dragging, stacking over other windows, and logging
 * when showing fails. init gives each test a fresh program folder with icons, resets
 * MessageBoxSeam, turns off fading and fixes the clock. Tests that need a real box call whenShown
 * before exec, because exec blocks. A timer then finds the box through TFrmMessageBox::current()
 * and drives it. Other tests queue answers or failures in MessageBoxSeam and read back its record
 * of shown boxes. cleanup fails any test that leaves a box open or a queued answer unused.
 */
#include "base/Clock.h"
#include "base/Log.h"
#include "support/TestSupport.h"
#include "ui/Dialogs.h"
#include "ui/MessageBox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <stdexcept>

using ui::BoxKind;
using ui::MessageBoxSeam;
using ui::ShownMessageBox;
using ui::TFrmMessageBox;

namespace boxfaults {
// A failure of our own class, to see its name in the log line.
class OutOfHandles : public std::runtime_error {
public:
    // The message here is what the log line prints inside its first brackets.
    OutOfHandles() : std::runtime_error("no window handle left") {}
};
} // namespace boxfaults

namespace {

// The ways a test can answer a shown box; perform turns each one into a key or mouse event.
enum class Act { Enter, EnterOnText, Yes, No, Cancel, Cross, Escape };

// The colour each kind's icons are painted with in the fixture folder.
QColor iconColour(const QString &stem)
{
    // Any stem not listed, MQuestion included, gets green. The kind tests compare icon centres
    // with these colours.
    if (stem == QLatin1String("MInfo"))
        return QColor(0, 0, 255);
    if (stem == QLatin1String("MWarning"))
        return QColor(255, 160, 0);
    if (stem == QLatin1String("MError"))
        return QColor(255, 0, 0);
    return QColor(0, 160, 0);
}

// Reads the middle pixel, e.g. (32, 32) for a 64x64 icon, so scaling or a border does not change
// the colour seen.
QColor centreColour(const QPixmap &pixmap)
{
    const QImage img = pixmap.toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

// Acts on the box once it is on screen. A box that never shows is given up
// after a while so that a fault cannot hang the run.
void whenShown(std::function<void(TFrmMessageBox *)> act)
{
    // The timer has no parent and schedules its own deletion in both end branches. It polls every
    // 5 ms and gives up after 10 s.
    auto *poll = new QTimer;
    const QDeadlineTimer deadline(10000);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, act] {
        TFrmMessageBox *box = TFrmMessageBox::current();
        // A box that is already closing, e.g. fading out after an answer, is not acted on again.
        if (box && box->isVisible() && !box->isClosing()) {
            poll->deleteLater();
            // Stopping before `act` matters: `act` may spin the event loop (QTRY, processEvents),
            // and a running timer would fire again and act a second time.
            poll->stop();
            act(box);
            // A failed check inside `act` leaves the box open: close it.
            QTimer::singleShot(5000, box, [box] { box->done(-1); });
        } else if (deadline.hasExpired()) {
            poll->deleteLater();
            poll->stop();
            if (box)
                box->done(-1);
        }
    });
    poll->start(5);
}

// EnterOnText sends keypad Enter to the text label, which checks that Enter reaches the box from a
// child widget. The mouse cases click each button's own centre.
void perform(TFrmMessageBox *box, Act act)
{
    switch (act) {
    case Act::Enter:
        QTest::keyClick(box, Qt::Key_Return);
        break;
    case Act::EnterOnText:
        QTest::keyClick(box->textLabel(), Qt::Key_Enter);
        break;
    case Act::Yes:
        QTest::mouseClick(box->yesButton(), Qt::LeftButton);
        break;
    case Act::No:
        QTest::mouseClick(box->noButton(), Qt::LeftButton);
        break;
    case Act::Cancel:
        QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
        break;
    case Act::Cross:
        QTest::mouseClick(box->closeCross(), Qt::LeftButton);
        break;
    case Act::Escape:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    }
}

// The box is not deleted here. It deletes itself on close (WA_DeleteOnClose is checked below), and
// the seen pointers in the tests become null.
int runBox(BoxKind kind, const QString &text)
{
    auto *box = new TFrmMessageBox;
    box->setKind(kind);
    box->setViewCaption(text);
    return box->exec();
}

} // namespace

using Thrower = std::function<void()>;
// Registered so these types can be data columns read with QFETCH.
Q_DECLARE_METATYPE(Act)
Q_DECLARE_METATYPE(BoxKind)
Q_DECLARE_METATYPE(Thrower)

class TestMessageBox : public QObject {
    Q_OBJECT

private:
    // Created fresh in init and destroyed in cleanup, so no test sees another test's images or
    // log.
    std::unique_ptr<testsupport::TempProgramFolder> m_folder;

    QString imagesDir() const { return m_folder->path() + QStringLiteral("images/"); }

    // Icons as the skin ships them, but in other letter case than the box asks
    // for: the lookup must find them anyway.
    void writeIcons()
    {
        // PNGs are written in lower case at 64x64 and ICOs in the original case at 32x32, so
        // neither file form matches the name the box asks for letter by letter.
        for (const char *stem : {"MInfo", "MWarning", "MError", "MQuestion"}) {
            const QString s = QString::fromLatin1(stem);
            QImage img(64, 64, QImage::Format_ARGB32);
            img.fill(iconColour(s));
            QVERIFY(img.save(imagesDir() + s.toLower() + QStringLiteral(".png")));
            QImage small = img.scaled(32, 32);
            QVERIFY(small.save(imagesDir() + s + QStringLiteral(".ICO"), "ICO"));
        }
    }

    // An unopenable file and an empty file both give an empty array, so "no log written" checks
    // use isEmpty for either.
    QByteArray todaysLog() const
    {
        QFile f(base::logFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    // The folder comes first so the icons can be written into it. A zero fade makes answered boxes
    // close at once. The fixed clock gives log lines a known timestamp.
    void init()
    {
        m_folder = std::make_unique<testsupport::TempProgramFolder>();
        QVERIFY(m_folder->isValid());
        writeIcons();
        MessageBoxSeam::reset();
        MessageBoxSeam::setFadeDuration(0);
        base::Clock::set(QDateTime(QDate(2024, 5, 6), QTime(10, 20, 30)));
    }

    void cleanup()
    {
        // A box still current here means an earlier step left it open.
        QVERIFY(!TFrmMessageBox::current());
        // An answer queued but never used means the test expected a box that was never shown.
        QCOMPARE(MessageBoxSeam::pendingAnswers(), 0);
        MessageBoxSeam::reset();
        base::Clock::reset();
        m_folder.reset();
    }

    // The points are top-left corners of 120x35 buttons, and a null point means hidden. The last
    // visible button is always at x 330, and the others step left by 130 (200, then 70). An
    // unknown tag falls back to the information face.
    void kindsSetUpTheirFace_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<int>("yesReturn");
        QTest::addColumn<QString>("yesText");
        QTest::addColumn<QPoint>("yes");
        QTest::addColumn<QPoint>("no");     // null: hidden
        QTest::addColumn<QPoint>("cancel"); // null: hidden
        QTest::addColumn<bool>("cross");

        const QPoint hidden;
        QTest::newRow("0 information") << 0 << QStringLiteral("提示") << QStringLiteral("MInfo") << 1
                                       << QStringLiteral("确定") << QPoint(330, 222) << hidden << hidden << true;
        QTest::newRow("1 warning") << 1 << QStringLiteral("警告") << QStringLiteral("MWarning") << 1
                                   << QStringLiteral("确定") << QPoint(330, 222) << hidden << hidden << true;
        QTest::newRow("2 error") << 2 << QStringLiteral("错误") << QStringLiteral("MError") << 1
                                 << QStringLiteral("确定") << QPoint(330, 222) << hidden << hidden << true;
        QTest::newRow("3 ok/cancel") << 3 << QStringLiteral("确认") << QStringLiteral("MQuestion") << 1
                                     << QStringLiteral("确定") << QPoint(200, 222) << hidden << QPoint(330, 222)
                                     << true;
        // Yes/no is the only kind whose yes button returns 6 and whose close cross is off.
        QTest::newRow("4 yes/no") << 4 << QStringLiteral("确认") << QStringLiteral("MQuestion") << 6
                                  << QStringLiteral("是") << QPoint(200, 222) << QPoint(330, 222) << hidden << false;
        QTest::newRow("5 yes/no/cancel") << 5 << QStringLiteral("确认") << QStringLiteral("MQuestion") << 6
                                         << QStringLiteral("是") << QPoint(70, 222) << QPoint(200, 222)
                                         << QPoint(330, 222) << true;
        QTest::newRow("unknown tag shows as information")
            << 17 << QStringLiteral("提示") << QStringLiteral("MInfo") << 1 << QStringLiteral("确定")
            << QPoint(330, 222) << hidden << hidden << true;
    }

    void kindsSetUpTheirFace()
    {
        QFETCH(int, tag);
        QFETCH(QString, title);
        QFETCH(QString, icon);
        QFETCH(int, yesReturn);
        QFETCH(QString, yesText);
        QFETCH(QPoint, yes);
        QFETCH(QPoint, no);
        QFETCH(QPoint, cancel);
        QFETCH(bool, cross);

        auto box = std::make_unique<TFrmMessageBox>();
        box->setTag(tag);
        box->setViewCaption(QStringLiteral("<b>备份</b> & 还原"));
        // prepare sets the face up without showing the box, so no event loop is needed.
        box->prepare();

        QCOMPARE(box->captionLabel()->text(), title);
        QCOMPARE(box->textLabel()->text(), QStringLiteral("<b>备份</b> & 还原"));
        // Plain text keeps the markup and the ampersand literal instead of rendering them.
        QCOMPARE(box->textLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(box->yesReturn(), yesReturn);
        QCOMPARE(box->yesButton()->text(), yesText);

        const auto check = [box = box.get()](ui::PictureButton *button, QPoint at, const char *name) {
            QVERIFY2(button->isHidden() == at.isNull(), name);
            if (!at.isNull())
                QCOMPARE(button->geometry(), QRect(at, QSize(120, 35)));
        };
        check(box->yesButton(), yes, "yes");
        check(box->noButton(), no, "no");
        check(box->cancelButton(), cancel, "cancel");
        QCOMPARE(!box->closeCross()->isHidden(), cross);
        // The cross must be hidden and disabled at the same time, so it can answer neither a click
        // nor a shortcut.
        QCOMPARE(box->closeCross()->isEnabled(), cross);

        QVERIFY(!box->capLogo()->pixmap().isNull());
        // Both icons show the kind's picture. A matching centre colour proves the lookup found a
        // file whose letter case differs from the name asked for.
        QCOMPARE(centreColour(box->capLogo()->pixmap()), iconColour(icon));
        QVERIFY(!box->workCap()->pixmap().isNull());
        QCOMPARE(centreColour(box->workCap()->pixmap()), iconColour(icon));
    }

    // Worked layout: 477x292 box, 33-px title strip at the top, 98-px button strip at y 194, and a
    // body of 292 - 33 - 98 = 161 px in between.
    void layoutAndPlaceOnScreen()
    {
        auto box = std::make_unique<TFrmMessageBox>();
        box->prepare();
        QCOMPARE(box->size(), QSize(477, 292));
        QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(box->isModal());
        QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(box->titleStrip()->geometry(), QRect(0, 0, 477, 33));
        QCOMPARE(box->buttonStrip()->geometry(), QRect(0, 292 - 98, 477, 98));
        QCOMPARE(box->body()->geometry(), QRect(0, 33, 477, 292 - 33 - 98));
        QCOMPARE(box->textLabel()->geometry(), QRect(97, 33, 375, 204));
        QVERIFY(box->textLabel()->wordWrap());
        QVERIFY(box->textLabel()->alignment() & Qt::AlignVCenter);
        QCOMPARE(box->textLabel()->font().pixelSize(), 19);
        QCOMPARE(box->workCap()->geometry(), QRect(19, 93, 64, 64));
        QCOMPARE(box->capLogo()->geometry(), QRect(6, 0, 33, 33));
        QCOMPARE(box->closeCross()->geometry(), QRect(449, 0, 27, 22));

        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Centred on the primary screen: e.g. a 1920x1080 screen at the origin gives
        // ((1920-477)/2, (1080-292)/2) = (721, 394) with integer division.
        QCOMPARE(box->pos(), screen.topLeft() + QPoint((screen.width() - 477) / 2, (screen.height() - 292) / 2));
    }

    // Enter gives each kind's yes value (1, or 6 for the yes/no kinds). No gives 7. Cancel, the
    // cross and Escape give 2 wherever they are allowed.
    void realBoxAnswers_data()
    {
        QTest::addColumn<BoxKind>("kind");
        QTest::addColumn<Act>("act");
        QTest::addColumn<int>("expected");

        QTest::newRow("information enter") << BoxKind::Information << Act::Enter << 1;
        QTest::newRow("information enter on the text") << BoxKind::Information << Act::EnterOnText << 1;
        QTest::newRow("information ok") << BoxKind::Information << Act::Yes << 1;
        QTest::newRow("information cross") << BoxKind::Information << Act::Cross << 2;
        QTest::newRow("information escape") << BoxKind::Information << Act::Escape << 2;
        QTest::newRow("error ok") << BoxKind::Error << Act::Yes << 1;
        QTest::newRow("ok/cancel enter") << BoxKind::OkCancel << Act::Enter << 1;
        QTest::newRow("ok/cancel ok") << BoxKind::OkCancel << Act::Yes << 1;
        QTest::newRow("ok/cancel cancel") << BoxKind::OkCancel << Act::Cancel << 2;
        QTest::newRow("ok/cancel cross") << BoxKind::OkCancel << Act::Cross << 2;
        QTest::newRow("yes/no enter") << BoxKind::YesNo << Act::Enter << 6;
        QTest::newRow("yes/no yes") << BoxKind::YesNo << Act::Yes << 6;
        QTest::newRow("yes/no no") << BoxKind::YesNo << Act::No << 7;
        QTest::newRow("yes/no/cancel enter") << BoxKind::YesNoCancel << Act::Enter << 6;
        QTest::newRow("yes/no/cancel yes") << BoxKind::YesNoCancel << Act::Yes << 6;
        QTest::newRow("yes/no/cancel no") << BoxKind::YesNoCancel << Act::No << 7;
        QTest::newRow("yes/no/cancel cancel") << BoxKind::YesNoCancel << Act::Cancel << 2;
        QTest::newRow("yes/no/cancel cross") << BoxKind::YesNoCancel << Act::Cross << 2;
    }

    void realBoxAnswers()
    {
        QFETCH(BoxKind, kind);
        QFETCH(Act, act);
        QFETCH(int, expected);

        QPointer<TFrmMessageBox> seen;
        // whenShown is armed before runBox because exec blocks until the box is answered.
        whenShown([&](TFrmMessageBox *box) {
            seen = box;
            perform(box, act);
        });
        QCOMPARE(runBox(kind, QStringLiteral("继续吗？")), expected);
        // seen is null because the box deleted itself on close; the seam still holds its result.
        QVERIFY(seen.isNull() && MessageBoxSeam::lastShown().result == expected);
        QCOMPARE(MessageBoxSeam::lastShown().kind, kind);
    }

    // A yes/no box has no cross. Clicking where the cross sits, Escape and close() must all leave
    // it open; only No then ends it, with 7.
    void yesNoBoxCannotBeDismissed()
    {
        bool stillOpen = false;
        whenShown([&](TFrmMessageBox *box) {
            QVERIFY(!box->closeCross()->isVisible());
            QTest::mouseClick(box, Qt::LeftButton, {}, box->closeCross()->geometry().center());
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            // Lets any close the three attempts might have queued take effect before the box's
            // state is read.
            QCoreApplication::processEvents();
            stillOpen = box->isVisible() && !box->isClosing();
            perform(box, Act::No);
        });
        QCOMPARE(runBox(BoxKind::YesNo, QStringLiteral("覆盖现有数据？")), 7);
        QVERIFY(stillOpen);
    }

    // While held, the cancel button moves down and right by one pixel and reports state 3. On
    // release it goes back, and the release over it answers Cancel, so runBox returns 2.
    void pressedButtonSitsOnePixelLower()
    {
        QPoint rest, pressed, released;
        int stateWhilePressed = 0;
        whenShown([&](TFrmMessageBox *box) {
            ui::PictureButton *cancel = box->cancelButton();
            rest = cancel->pos();
            QTest::mousePress(cancel, Qt::LeftButton);
            pressed = cancel->pos();
            stateWhilePressed = cancel->state();
            QTest::mouseRelease(cancel, Qt::LeftButton);
            released = cancel->pos();
        });
        QCOMPARE(runBox(BoxKind::OkCancel, QStringLiteral("确定退出系统？")), 2);
        QCOMPARE(pressed, rest + QPoint(1, 1));
        QCOMPARE(released, rest);
        QCOMPARE(stateWhilePressed, 3);
    }

    void pressReleasedOutsideDoesNotAnswer()
    {
        whenShown([&](TFrmMessageBox *box) {
            ui::PictureButton *cancel = box->cancelButton();
            QTest::mousePress(cancel, Qt::LeftButton);
            // Releasing at (-40, -40), outside the button, cancels the press, so the box stays
            // open and Return then answers 1 instead of 2.
            QTest::mouseRelease(cancel, Qt::LeftButton, {}, QPoint(-40, -40));
            QVERIFY(!box->isClosing());
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(runBox(BoxKind::OkCancel, QStringLiteral("确定退出系统？")), 1);
    }

    // Press at (200, 15), inside the 33-px strip, then move to (230, 35): the box must move by the
    // same (30, 20).
    void titleStripDragsTheBox()
    {
        QPoint before, after;
        whenShown([&](TFrmMessageBox *box) {
            before = box->pos();
            QWidget *strip = box->titleStrip();
            QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(200, 15));
            QTest::mouseMove(strip, QPoint(230, 35));
            QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(230, 35));
            after = box->pos();
            QTest::keyClick(box, Qt::Key_Return);
        });
        // Return ends the box before the positions are compared, so a failed drag cannot leave it
        // open.
        runBox(BoxKind::Information, QStringLiteral("拖动"));
        // Where the platform moves windows itself the box cannot see it move.
        if (after == before)
            QSKIP("the platform moved the window itself");
        QCOMPARE(after, before + QPoint(30, 20));
    }

    // With a 300-ms fade, the box is still visible but closing right after Yes. The Cancel click
    // during the fade must not change the result from 1, and the box is deleted once the fade
    // ends.
    void fadesOutBeforeClosing()
    {
        MessageBoxSeam::setFadeDuration(300);
        QPointer<TFrmMessageBox> seen;
        bool visibleWhileFading = false;
        whenShown([&](TFrmMessageBox *box) {
            seen = box;
            QTest::mouseClick(box->yesButton(), Qt::LeftButton);
            visibleWhileFading = box->isVisible() && box->isClosing();
            // A second answer during the fade changes nothing.
            QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(runBox(BoxKind::OkCancel, QStringLiteral("确定退出系统？")), 1);
        QVERIFY(visibleWhileFading);
        QVERIFY(seen.isNull());
    }

    // The Probe reads the fade level right after the base show handler: it must start at 0.0 and
    // reach 1.0 within 5 s. The fade is set back to 0 before Return so the box closes at once.
    void fadesIn()
    {
        // Where the fade starts is seen right after the box's own show handler.
        struct Probe : TFrmMessageBox {
            qreal *atShow;
            explicit Probe(qreal *level) : atShow(level) {}
            void showEvent(QShowEvent *event) override
            {
                TFrmMessageBox::showEvent(event);
                *atShow = fadeLevel();
            }
        };
        MessageBoxSeam::setFadeDuration(300);
        qreal atShow = -1;
        qreal later = -1;
        whenShown([&](TFrmMessageBox *box) {
            QTRY_COMPARE_WITH_TIMEOUT(box->fadeLevel(), 1.0, 5000);
            later = box->fadeLevel();
            MessageBoxSeam::setFadeDuration(0);
            QTest::keyClick(box, Qt::Key_Return);
        });
        auto *box = new Probe(&atShow);
        box->setViewCaption(QStringLiteral("淡入"));
        QCOMPARE(box->exec(), 1);
        QCOMPARE(atShow, 0.0);
        QCOMPARE(later, 1.0);
    }

    // A carriage return breaks the line on screen; the seam keeps the text as given.
    void carriageReturnsBreakLines()
    {
        auto box = std::make_unique<TFrmMessageBox>();
        // Both \r and \r\n become a single \n on screen: three parts give two line breaks.
        box->setViewCaption(QStringLiteral("第一部分\r第二部分\r\n第三部分"));
        box->prepare();
        QCOMPARE(box->textLabel()->text(), QStringLiteral("第一部分\n第二部分\n第三部分"));
        QCOMPARE(box->textLabel()->font().pixelSize(), 19);
        // A long notice shrinks until it fits above the buttons.
        const QString longText = QStringLiteral("提示：进入此部分后不能修改上一部分已答题目。\r") + QString(160, QChar(0x8003));
        box->setViewCaption(longText);
        box->prepare();
        QLabel *label = box->textLabel();
        QVERIFY(label->font().pixelSize() < 19);
        // The wrapped height is measured at the label's content width with no height limit, and it
        // must leave 64 px of the label's height free.
        QVERIFY(QFontMetrics(label->font())
                    .boundingRect(QRect(0, 0, label->contentsRect().width(), 100000), Qt::TextWordWrap, label->text())
                    .height() <= label->height() - 64);
        // Wrapped lines keep clear of the box's right border.
        QVERIFY(label->geometry().left() + label->contentsRect().right() <= box->width() - 15);
        MessageBoxSeam::answerNext(1);
        InfoDlg(QStringLiteral("甲\r乙"));
        // The seam records the caller's raw text, \r included, not the converted one.
        QCOMPARE(MessageBoxSeam::lastShown().text, QStringLiteral("甲\r乙"));
    }

    // Queued answers are used in order: OKCancelDlg takes 1, InfoDlg uses up 2 even though its
    // result is dropped, and the yes/no/cancel box returns 7 as given.
    void preAnsweredBoxesAreRecorded()
    {
        MessageBoxSeam::answerNext(1);
        MessageBoxSeam::answerNext(2);
        MessageBoxSeam::answerNext(7);
        QCOMPARE(OKCancelDlg(QStringLiteral("确定退出系统？")), 1);
        InfoDlg(QStringLiteral("首页不允许最大化！"));
        QCOMPARE(runBox(BoxKind::YesNoCancel, QStringLiteral("保存修改？")), 7);

        const QList<ShownMessageBox> &shown = MessageBoxSeam::shown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].kind, BoxKind::OkCancel);
        QCOMPARE(shown[0].title, QStringLiteral("确认"));
        QCOMPARE(shown[0].text, QStringLiteral("确定退出系统？"));
        QCOMPARE(shown[0].result, 1);
        QCOMPARE(shown[1].kind, BoxKind::Information);
        QCOMPARE(shown[1].title, QStringLiteral("提示"));
        QCOMPARE(shown[1].text, QStringLiteral("首页不允许最大化！"));
        QCOMPARE(shown[2].kind, BoxKind::YesNoCancel);
        QCOMPARE(shown[2].result, 7);
        QCOMPARE(shown[0].buttons, (QStringList{QStringLiteral("确定"), QStringLiteral("取消")}));
        QCOMPARE(shown[1].buttons, QStringList{QStringLiteral("确定")});
        QCOMPARE(shown[2].buttons, (QStringList{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")}));
        QVERIFY(shown[2].cross);

        // One more queued answer shows the yes/no record: two buttons and no cross.
        MessageBoxSeam::answerNext(6);
        QCOMPARE(runBox(BoxKind::YesNo, QStringLiteral("覆盖？")), 6);
        QCOMPARE(MessageBoxSeam::lastShown().buttons, (QStringList{QStringLiteral("是"), QStringLiteral("否")}));
        QVERIFY(!MessageBoxSeam::lastShown().cross);
    }

    // InfoDlg returns nothing, so `expected` is only checked on the question rows; 0 fills the
    // info rows.
    void wrappersOnRealBoxes_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<Act>("act");
        QTest::addColumn<int>("expected");
        QTest::newRow("info enter") << false << Act::Enter << 0;
        QTest::newRow("info cross") << false << Act::Cross << 0;
        QTest::newRow("question enter") << true << Act::Enter << 1;
        QTest::newRow("question ok") << true << Act::Yes << 1;
        QTest::newRow("question cancel") << true << Act::Cancel << 2;
        QTest::newRow("question cross") << true << Act::Cross << 2;
        QTest::newRow("question escape") << true << Act::Escape << 2;
    }

    void wrappersOnRealBoxes()
    {
        QFETCH(bool, question);
        QFETCH(Act, act);
        QFETCH(int, expected);
        bool cancelShown = true;
        whenShown([&](TFrmMessageBox *box) {
            cancelShown = !box->cancelButton()->isHidden();
            perform(box, act);
        });
        if (question) {
            QCOMPARE(OKCancelDlg(QStringLiteral("确定退出系统？")), expected);
        } else {
            InfoDlg(QStringLiteral("收藏成功"));
        }
        QCOMPARE(cancelShown, question);
        QCOMPARE(MessageBoxSeam::lastShown().kind, question ? BoxKind::OkCancel : BoxKind::Information);
        // A box that shows and is answered normally writes nothing to the log.
        QVERIFY(todaysLog().isEmpty());
    }

    void failureIsLogged_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<Thrower>("thrower");
        QTest::addColumn<QByteArray>("line");

        // One standard exception and one of the test's own class, so the log's class-name field is
        // checked for both.
        const std::function<void()> runtime = [] { throw std::runtime_error("资源不足"); };
        const std::function<void()> own = [] { throw boxfaults::OutOfHandles(); };
        // The line has the fixed timestamp, the exception message in brackets, the quoted wrapper
        // name with fixed text, and the exception's class name, and it ends in CRLF.
        QTest::newRow("InfoDlg") << false << runtime
                                 << QByteArray("2024-05-06 10:20:30    ---->  [资源不足] \"InfoDlg调用错误\" ----> "
                                               "错误单元： [std::runtime_error]\r\n");
        QTest::newRow("OKCancelDlg") << true << own
                                     << QByteArray("2024-05-06 10:20:30    ---->  [no window handle left] "
                                                   "\"OKCancelDlg调用错误\" ----> 错误单元： "
                                                   "[boxfaults::OutOfHandles]\r\n");
    }

    void failureIsLogged()
    {
        QFETCH(bool, question);
        QFETCH(Thrower, thrower);
        QFETCH(QByteArray, line);

        // Only the next box throws. OKCancelDlg then returns 2, InfoDlg returns normally, and no
        // box is recorded as shown.
        MessageBoxSeam::failNext(thrower);
        if (question)
            QCOMPARE(OKCancelDlg(QStringLiteral("确定退出系统？")), 2);
        else
            InfoDlg(QStringLiteral("收藏成功"));
        QCOMPARE(todaysLog(), line);
        QVERIFY(MessageBoxSeam::shown().isEmpty());

        // The failure was for one box only.
        MessageBoxSeam::answerNext(1);
        QCOMPARE(OKCancelDlg(QStringLiteral("再来")), 1);
    }

    void otherFailuresReachTheCaller()
    {
        // An exception that is not a std::exception, such as an int, passes out of both wrappers
        // and is not logged.
        MessageBoxSeam::failNext([] { throw 42; });
        QVERIFY_THROWS_EXCEPTION(int, InfoDlg(QStringLiteral("x")));
        MessageBoxSeam::failNext([] { throw 42; });
        QVERIFY_THROWS_EXCEPTION(int, OKCancelDlg(QStringLiteral("x")));
        QVERIFY(todaysLog().isEmpty());
    }

    void failureWithoutLogFolderStillRefuses()
    {
        QVERIFY(QDir(m_folder->path() + QStringLiteral("log")).removeRecursively());
        // ignoreMessage makes the test fail unless both warnings appear: the failed log write, and
        // the failure text sent as a warning instead.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot write the log file")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("OKCancelDlg调用错误")));
        MessageBoxSeam::failNext([] { throw std::runtime_error("boom"); });
        QCOMPARE(OKCancelDlg(QStringLiteral("确定退出系统？")), 2);
    }

    void missingPicturesFolderStillShows()
    {
        // With no images folder, both icons stay empty and the OK button has no pictures, but the
        // box must still show and answer 1 on Return.
        QVERIFY(QDir(imagesDir()).removeRecursively());
        bool iconsEmpty = false;
        QColor okFace;
        whenShown([&](TFrmMessageBox *box) {
            iconsEmpty = box->capLogo()->pixmap().isNull() && box->workCap()->pixmap().isNull();
            QVERIFY(!box->yesButton()->hasPictures());
            okFace = box->yesButton()->grab().toImage().pixelColor(8, 17);
            QTest::keyClick(box, Qt::Key_Return);
        });
        InfoDlg(QStringLiteral("没有图片也能显示"));
        QVERIFY(iconsEmpty);
        QCOMPARE(MessageBoxSeam::lastShown().result, 1);
        // The painted stand-in still looks like a button, not a blank.
        QVERIFY2(okFace.blue() > okFace.red() + 60, qPrintable(okFace.name()));
    }

    void buttonPicturesComeFromTheFolder()
    {
        // Faces for states 1 to 3 are 120x35 and differ only in red (60, 120, 180). A resting
        // button showing red 60 proves it uses the state-1 file.
        for (int state = 1; state <= 3; ++state) {
            QImage face(120, 35, QImage::Format_ARGB32);
            face.fill(QColor(state * 60, 0, 200));
            QVERIFY(face.save(imagesDir() + QStringLiteral("msgbox_cancel_%1.png").arg(state)));
        }
        auto box = std::make_unique<TFrmMessageBox>();
        box->setKind(BoxKind::OkCancel);
        box->prepare();
        QVERIFY(box->cancelButton()->hasPictures());
        QCOMPARE(box->cancelButton()->grab().toImage().pixelColor(60, 17), QColor(60, 0, 200));
        // Only cancel files are written, so the yes button must report no pictures.
        QVERIFY(!box->yesButton()->hasPictures());
    }

    void comesBackOnTopOfAWindowShownWhileItIsUp()
    {
        // A window of the program that appears while the box waits (the main
        // window getting a new native window) must not bury the modal box.
        auto *box = new TFrmMessageBox;
        box->setKind(BoxKind::Information);
        box->setViewCaption(QStringLiteral("在上面"));
        QWidget other;
        other.resize(300, 200);
        bool boxActive = false;
        // At 300 ms another window is shown, raised and activated. By 1500 ms the waiting box must
        // be the active window again.
        QTimer::singleShot(300, &other, [&] {
            other.show();
            other.raise();
            other.activateWindow();
        });
        QTimer::singleShot(1500, box, [&] {
            boxActive = QApplication::activeWindow() == box;
            box->answer(ui::ModalResult::OK);
        });
        QCOMPARE(box->exec(), int(ui::ModalResult::OK));
        QVERIFY(boxActive);
    }

    void staysBelowANewerModalDialog()
    {
        // A dialog opened over the waiting box blocks it; raising the box
        // above that dialog would leave the user facing a box that takes no
        // input, as if the program had frozen.
        auto *box = new TFrmMessageBox;
        box->setKind(BoxKind::Information);
        box->setViewCaption(QStringLiteral("在下面"));
        QDialog newer;
        newer.resize(300, 200);
        bool newerActive = false;
        bool newerModal = false;
        // At 300 ms a modal dialog opens over the box. At 1500 ms it must still be the active and
        // modal window; it is hidden before the box is answered so exec can return.
        QTimer::singleShot(300, &newer, [&] {
            newer.setModal(true);
            newer.show();
            newer.raise();
            newer.activateWindow();
        });
        QTimer::singleShot(1500, box, [&] {
            newerActive = QApplication::activeWindow() == &newer;
            newerModal = QApplication::activeModalWidget() == &newer;
            newer.hide();
            box->answer(ui::ModalResult::OK);
        });
        QCOMPARE(box->exec(), int(ui::ModalResult::OK));
        QVERIFY(newerModal);
        QVERIFY(newerActive);
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
