#include "ui/PictureButton.h"

#include "ui/Accessible.h"
#include "ui/KeyboardFocus.h"
#include "ui/Palette.h"
#include "ui/Pictures.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

PictureButton::PictureButton(const QString &name, const QString &restExt, QWidget *parent)
    : PictureButton(name, restExt, QStringLiteral(".jpg"), false, Fallback::None, QString(), parent)
{
}

PictureButton::PictureButton(const QString &name, const QString &text, Fallback fallback, QWidget *parent)
    : PictureButton(name, QStringLiteral(".png"), QStringLiteral(".png"), true, fallback, text, parent)
{
}

PictureButton::PictureButton(const QString &name, const QString &restExt, const QString &activeExt, bool whileHeld,
                             Fallback fallback, const QString &text, QWidget *parent)
    : QWidget(parent), m_restExt(restExt), m_activeExt(activeExt), m_whileHeld(whileHeld), m_fallback(fallback)
{
    installAccessibleFactory();
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFace(name, text);
}

void PictureButton::setFace(const QString &name, const QString &text)
{
    m_name = name;
    m_text = text;
    setAccessibleName(text);
    // The old face's pictures must not stand in for the new one's.
    m_picture = QPixmap();
    m_current.clear();
    refresh();
}

void PictureButton::setRestingPicture(const QString &fileName, bool keepOnLeave)
{
    // With keepOnLeave false the picture shows now, but the next refresh replaces it.
    m_resting = keepOnLeave ? fileName : QString();
    showPicture(fileName);
}

void PictureButton::refresh()
{
    const int s = state();
    // With name "msgbox_ok" and both extensions ".png", state 1 gives "msgbox_ok_1.png" and state
    // 2 gives "msgbox_ok_2.png".
    if (s == 1 && !m_resting.isEmpty())
        showPicture(m_resting);
    else
        showPicture(m_name + QStringLiteral("_%1").arg(s) + (s == 1 ? m_restExt : m_activeExt));
}

void PictureButton::showPicture(const QString &fileName)
{
    // A failed load leaves m_current unchanged, so the next call tries the file again.
    if (fileName != m_current) {
        const QPixmap pm = loadPicture(fileName);
        if (!pm.isNull()) {
            m_picture = pm;
            m_current = fileName;
        }
    }
    update();
}

QSize PictureButton::sizeHint() const
{
    // The device-independent size makes a high-DPI picture hint its logical size.
    return m_picture.isNull() ? QWidget::sizeHint() : m_picture.deviceIndependentSize().toSize();
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_picture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), m_picture);
    } else if (m_fallback != Fallback::None) {
        paintStandIn(p);
    }
    if (m_focusFrame && hasFocus())
        paintFocusFrame(p, rect());
}

void PictureButton::click()
{
    Q_EMIT clicked();
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    if (!isPressKey(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepting keeps the press from reaching the parent. The key press also turns on the frame so
    // keyboard users see where the focus is.
    event->accept();
    m_focusFrame = true;
    update();
    click();
}

void PictureButton::focusInEvent(QFocusEvent *event)
{
    m_focusFrame = frameAfterFocusIn(event->reason(), m_focusFrame);
    update();
    QWidget::focusInEvent(event);
}

void PictureButton::focusOutEvent(QFocusEvent *event)
{
    // The repaint removes the frame, since hasFocus is now false.
    update();
    QWidget::focusOutEvent(event);
}

void PictureButton::paintStandIn(QPainter &p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const int s = state();
    // The half-pixel inset lays the one-pixel border on whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_fallback == Fallback::Cross) {
        // States above 1 get a red ground, darker at state 3.
        if (s > 1)
            p.fillRect(rect(), s == 3 ? QColor(0xb8, 0x2e, 0x2e) : QColor(0xd9, 0x48, 0x48));
        p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = r.center();
        p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
        p.drawLine(c + QPointF(5, -5), c + QPointF(-5, 5));
        return;
    }
    QLinearGradient g(0, 0, 0, height());
    QColor border;
    QColor ink;
    if (m_fallback == Fallback::Accent) {
        const QColor top = s == 2 ? palette::accent.lighter(112) : (s == 3 ? palette::accentDark : palette::accent);
        g.setColorAt(0, top.lighter(108));
        g.setColorAt(1, top.darker(110));
        border = palette::accentDark.darker(110);
        ink = Qt::white;
    } else {
        g.setColorAt(0, s == 3 ? QColor(0xe2, 0xea, 0xf0) : Qt::white);
        g.setColorAt(1, s == 2 ? QColor(0xe8, 0xf5, 0xfd) : QColor(0xe6, 0xed, 0xf2));
        border = s == 2 ? palette::accent : QColor(0xaf, 0xc3, 0xd1);
        ink = QColor(0x23, 0x40, 0x52);
    }
    p.setPen(border);
    p.setBrush(g);
    p.drawRoundedRect(r, 5, 5);
    p.setFont(font());
    p.setPen(ink);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

void PictureButton::setDown(bool down)
{
    // The early return keeps each one-pixel shift paired with its shift back.
    if (down == m_down)
        return;
    m_down = down;
    if (m_whileHeld)
        move(pos() + (down ? QPoint(1, 1) : QPoint(-1, -1)));
    refresh();
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    refresh();
    QWidget::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    if (!m_whileHeld)
        m_down = false; // the pressed picture lasts until the mouse leaves
    refresh();
    QWidget::leaveEvent(event);
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_held = true;
        setDown(true);
    }
    event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A release without a press on this button is ignored.
    if (event->button() != Qt::LeftButton || !m_held)
        return;
    m_held = false;
    if (m_whileHeld)
        setDown(false);
    // A button that moved back on release still counts a release on its old place.
    const int slack = m_whileHeld ? 1 : 0;
    // For a 120×35 held button the test rectangle runs from -1 to 120, so a release at x = -1
    // still clicks.
    if (rect().adjusted(-slack, -slack, slack, slack).contains(event->position().toPoint()))
        click();
}

void PictureButton::changeEvent(QEvent *event)
{
    // Disabling the button mid-press clears the press, so it does not stay sunk or shifted.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_held = false;
        setDown(false);
    }
    QWidget::changeEvent(event);
}

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    installAccessibleFactory();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void LinkLabel::click()
{
    Q_EMIT clicked();
}

void LinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    // The frame is painted after the label's own paint, so it lies on top.
    if (m_focusFrame && hasFocus()) {
        QPainter p(this);
        paintFocusFrame(p, rect());
    }
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // No press tracking here: any left release inside the label clicks before QLabel handles it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    if (!isPressKey(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    m_focusFrame = true;
    update();
    click();
}

void LinkLabel::focusInEvent(QFocusEvent *event)
{
    m_focusFrame = frameAfterFocusIn(event->reason(), m_focusFrame);
    update();
    QLabel::focusInEvent(event);
}

void LinkLabel::focusOutEvent(QFocusEvent *event)
{
    update();
    QLabel::focusOutEvent(event);
}

} // namespace ui
