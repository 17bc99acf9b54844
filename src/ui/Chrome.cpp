/*
 * Builds the parts shared by the borderless, skinned windows: panels painted from a picture with a
 * fallback, and title strips with a drag handle and three picture buttons, plus helpers for fonts,
 * placing, raising and minimising windows. makeTitleStrip puts a PicturePanel, makeDragHandle and
 * makeTitleButtons together. The caller then places the buttons with TitleButtons::place and calls
 * wireTitleButtons. That sends minimise to minimizeApplication, maximise to toggleMaximised (which
 * renames the button through nameMaximiseButton) and close to QWidget::close.
 */
#include "ui/Chrome.h"

#include "ui/Palette.h"
#include "ui/PictureButton.h"
#include "ui/Pictures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace ui {

// The colour is wrapped in a painter that fills the whole rectangle, so paintEvent has a single
// fallback path for both constructors.
PicturePanel::PicturePanel(const QString &pictureName, QColor fallback, QWidget *parent)
    : PicturePanel(pictureName, [fallback](QPainter &p, const QRect &r) { p.fillRect(r, fallback); }, parent)
{
}

// The picture is loaded once here, so each paint only checks whether it came out null.
PicturePanel::PicturePanel(const QString &pictureName, Painter fallback, QWidget *parent)
    : QWidget(parent), m_picture(loadPicture(pictureName)), m_fallback(std::move(fallback))
{
}

void PicturePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The picture is stretched over the whole widget rectangle, with no tiling and no kept aspect
    // ratio.
    if (m_picture.isNull())
        m_fallback(p, rect());
    else
        p.drawPixmap(rect(), m_picture);
}

// Each button keeps its design distance from the right edge. With a design width of 800, a design
// left of 740 and a strip 1000 wide, the button goes to 1000 - (800 - 740) = 940, which is 60 px
// from the right, as in the design.
void TitleButtons::place(int stripWidth, int designWidth, const std::array<int, 3> &designLefts, int top) const
{
    min->move(stripWidth - (designWidth - designLefts[0]), top);
    max->move(stripWidth - (designWidth - designLefts[1]), top);
    close->move(stripWidth - (designWidth - designLefts[2]), top);
}

TitleButtons makeTitleButtons(QWidget *strip)
{
    TitleButtons b;
    b.min = new PictureButton(QStringLiteral("imgMin"), QStringLiteral(".png"), strip);
    b.max = new PictureButton(QStringLiteral("imgMax"), QStringLiteral(".png"), strip);
    b.close = new PictureButton(QStringLiteral("imgClose"), QStringLiteral(".png"), strip);
    for (PictureButton *p : {b.min, b.max, b.close})
        p->setFixedSize(27, 22);
    // These names are what a screen reader says. The maximise button's name is swapped again by
    // nameMaximiseButton when the window state changes.
    b.min->setAccessibleName(QStringLiteral("最小化"));
    b.max->setAccessibleName(QStringLiteral("最大化"));
    b.close->setAccessibleName(QStringLiteral("关闭"));
    return b;
}

namespace {

// Every mouse button press on the watched strip starts the system move of its top-level window.
// The press is consumed even when there is no native window handle yet.
class DragFilter : public QObject {
public:
    explicit DragFilter(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (QWindow *handle = w ? w->window()->windowHandle() : nullptr)
            handle->startSystemMove();
        return true;
    }
};

} // namespace

void makeDragHandle(QWidget *strip)
{
    // The filter is a child of the strip, so it is deleted with the strip. Presses on the strip's
    // children do not pass through this filter.
    strip->installEventFilter(new DragFilter(strip));
}

QPushButton *dialogButton(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // The EnterOnButtons filter in KeyboardFocus still lets Enter click this button once it has
    // focus, because that filter handles exactly the buttons that are neither auto-default nor
    // default.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

void bringToFront(QWidget *window)
{
    // Only the minimised bit is cleared, so a window minimised while maximised comes back
    // maximised.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void centreOnScreen(QWidget *window)
{
    const QScreen *s = window->screen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    // A window centred before it was first shown still has a widget's
    // initial size; it would grow from the centre down and to the right.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    if (window->width() > area.width() || window->height() > area.height()) {
        // The minimum goes down with it: a window's design size is its
        // minimum on screens that have room, never a reason to lose its edges.
        window->setMinimumSize(window->minimumSize().boundedTo(area.size()));
        window->resize(window->size().boundedTo(area.size()));
    }
    // For a free area of (0,0) 1920×1040 and a window of 800×600, the top-left is (960-400,
    // 520-300) = (560, 220). The max() calls keep the title strip from going above or left of the
    // area.
    const QPoint topLeft = area.center() - QPoint(window->width() / 2, window->height() / 2);
    window->move(std::max(area.left(), topLeft.x()), std::max(area.top(), topLeft.y()));
}

void minimizeApplication()
{
    // Hidden windows stay hidden: minimising would show them.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isWindow() && w->isVisible())
            w->showMinimized();
}

bool escapeLeftBy(const QWidget *area, const QKeyEvent *event)
{
    // This is false when area is null, and false when no widget has focus, because
    // isAncestorOf(nullptr) is false.
    return event->key() == Qt::Key_Escape && area && area->isAncestorOf(QApplication::focusWidget());
}

} // namespace ui

namespace ui {

QFont textFont(int pixelSize, bool bold)
{
    QFont f;
    // The families are tried in order: textFont takes the CJK face first, while stripFont puts
    // Tahoma first so its Latin glyphs win.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Tahoma")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont stripFont(int pixelSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}

TitleStrip makeTitleStrip(QWidget *window, const QString &title, int height)
{
    TitleStrip t;
    // When rzpnlTop.png is missing, the strip is filled with palette::strip.
    t.strip = new PicturePanel(QStringLiteral("rzpnlTop.png"), palette::strip, window);
    t.strip->setObjectName(QStringLiteral("rzpnlTop"));
    t.strip->setFixedHeight(height);
    makeDragHandle(t.strip);
    t.title = new QLabel(title, t.strip);
    t.title->setObjectName(QStringLiteral("Lbl_Title"));
    t.title->setFont(stripFont(13));
    t.title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    t.title->move(20, 8);
    // This is sized after the text and font are set, so the label fits the title.
    t.title->adjustSize();
    // Presses on the title pass through to the strip, so dragging by the title moves the window
    // too.
    t.title->setAttribute(Qt::WA_TransparentForMouseEvents);
    t.buttons = makeTitleButtons(t.strip);
    return t;
}

void wireTitleButtons(QWidget *window, const TitleButtons &buttons)
{
    // Connections use window as their context, so they are dropped when the window is destroyed.
    QObject::connect(buttons.min, &PictureButton::clicked, window, [] { minimizeApplication(); });
    PictureButton *max = buttons.max;
    QObject::connect(max, &PictureButton::clicked, window, [window, max] { toggleMaximised(window, max); });
    QObject::connect(buttons.close, &PictureButton::clicked, window, &QWidget::close);
}

void toggleMaximised(QWidget *window, PictureButton *max)
{
    // Maximised, full screen and minimised all count as not normal and lead to showNormal. Only a
    // normal window gets maximised.
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) {
        window->showNormal();
        max->setRestingPicture(QStringLiteral("Max1.png"), false);
        nameMaximiseButton(max, false);
    } else {
        window->showMaximized();
        max->setRestingPicture(QStringLiteral("max2.png"), true);
        nameMaximiseButton(max, true);
    }
}

void nameMaximiseButton(PictureButton *max, bool maximised)
{
    max->setAccessibleName(maximised ? QStringLiteral("还原") : QStringLiteral("最大化"));
}

} // namespace ui
