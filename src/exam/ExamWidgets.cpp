/*
 * Small widgets for the exam window. ExamPictureButton draws itself from three state pictures, or
 * paints a rounded fallback button when they are missing. A BoardCellWidget only reports a click,
 * Enter or Space, an arrow key or a focus-in through its signals; the window decides what to open
 * and where to go. boardNeighbour is the pure geometry the window uses to answer those arrow keys.
 * paintFlagMark draws the same corner on both the cells and the legend swatches.
 */
#include "exam/ExamWidgets.h"

#include "ui/Accessible.h"
#include "ui/Chrome.h"
#include "ui/KeyboardFocus.h"
#include "ui/Pictures.h"
#include "ui/Palette.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <cstdlib>

namespace exam {

void fillScreenWhenMaximised(QWidget *window)
{
    // This only acts on a maximised window whose geometry differs from its screen's available
    // area, and does nothing when there is no screen.
    if (!(window->windowState() & Qt::WindowMaximized))
        return;
    if (const QScreen *s = window->screen(); s && window->geometry() != s->availableGeometry())
        window->setGeometry(s->availableGeometry());
}

ExamPictureButton::ExamPictureButton(const QString &pictureBase, const QString &text, QSize size, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(pictureBase);
    setText(text);
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The pictures <base>_1 to _3 go into m_pictures[0..2]; any that is missing stays a null
    // pixmap and leads to the painted fallback.
    for (int i = 0; i < 3; ++i)
        m_pictures[i] = ui::loadPicture(pictureBase + QStringLiteral("_%1.png").arg(i + 1));
}

void ExamPictureButton::keyPressEvent(QKeyEvent *event)
{
    // Space is the button's own key already; Enter presses as a push button's does.
    if (ui::isPressKey(event) && event->key() != Qt::Key_Space) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ExamPictureButton::focusInEvent(QFocusEvent *event)
{
    // Whether the focus frame shows is decided again at every focus-in, from the reason the focus
    // came.
    m_focusFrame = ui::frameAfterFocusIn(event->reason(), m_focusFrame);
    QAbstractButton::focusInEvent(event);
}

void ExamPictureButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ExamPictureButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ExamPictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    // The picture index is 0 when disabled (faded by the opacity above), 2 when down or checked, 1
    // under the mouse, and 0 otherwise; a checked flag button therefore keeps its pressed picture.
    const int state = !isEnabled() ? 0 : isDown() || isChecked() ? 2 : m_hover ? 1 : 0;
    if (!m_pictures[state].isNull()) {
        p.drawPixmap(rect(), m_pictures[state]);
    } else {
        QColor fill = state == 2 ? palette::accentDark : state == 1 ? palette::accent.lighter(110) : palette::accent;
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        p.setPen(Qt::white);
        QFont f = font();
        f.setPixelSize(16);
        f.setBold(true);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    if (m_focusFrame && hasFocus()) {
        // Opacity goes back to full so the focus frame is never faded with a disabled button.
        p.setOpacity(1.0);
        ui::paintFocusFrame(p, rect());
    }
}

BoardCellWidget::BoardCellWidget(int number, const QString &caption, QWidget *parent)
    : QWidget(parent), m_number(number), m_caption(caption)
{
    // The name is number-based, e.g. Dy_panel12, and matches the cell's tag.
    setObjectName(QStringLiteral("Dy_panel") + QString::number(number));
    setCursor(Qt::PointingHandCursor);
    // Focus only from the keyboard: a click keeps ← and → for the pages.
    setFocusPolicy(Qt::NoFocus);
    ui::markPressable(this);
    describe();
}

void BoardCellWidget::describe()
{
    // What the cell shows, for the mouse (tooltip) and the screen reader
    // (name, with what its colour means in words).
    const QString text = QStringLiteral("第%1题").arg(m_caption.isEmpty() ? QString::number(m_number) : m_caption) +
                         (m_flagged ? QStringLiteral("（已标记）") : QString());
    setToolTip(text);
    QString state;
    // Only the two cell colours carry meaning: the answered green reads as answered, or right
    // after hand-in, and the current red as being answered, or wrong. Every other colour,
    // including the invalid face colour, reads as unanswered.
    if (m_colour == kCellAnswered)
        state = m_results ? QStringLiteral("回答正确") : QStringLiteral("已答");
    else if (m_colour == kCellCurrent)
        state = m_results ? QStringLiteral("回答错误") : QStringLiteral("在答");
    else
        state = QStringLiteral("未答");
    setAccessibleName(text + QStringLiteral("，") + state);
}

void BoardCellWidget::setColour(const QColor &colour)
{
    m_colour = colour;
    describe();
    update();
}

void BoardCellWidget::setShowsResults(bool results)
{
    // There is no repaint here, because painting does not depend on m_results; only the spoken
    // description changes.
    m_results = results;
    describe();
}

void BoardCellWidget::click()
{
    Q_EMIT clicked(m_number);
}

QColor BoardCellWidget::colour() const
{
    return m_colour.isValid() ? m_colour : palette().color(QPalette::Button);
}

void BoardCellWidget::setFlagged(bool flagged)
{
    // Setting the same value again skips the redundant describe and repaint.
    if (m_flagged == flagged)
        return;
    m_flagged = flagged;
    describe();
    update();
}

void paintFlagMark(QPainter &p, const QRect &cell)
{
    // An amber corner that reads on green, red and the face colour alike.
    const QPointF corner(cell.right() + 0.5, cell.top() + 0.5);
    // A triangle with 11-pixel legs in the top-right corner. The half-pixel offsets put its points
    // on pixel centres for the 1-pixel pen, and save/restore leaves the caller's pen and brush as
    // they were.
    const QPointF tri[] = {corner, corner - QPointF(11, 0), corner + QPointF(0, 11)};
    p.save();
    p.setPen(QPen(QColor(0x6b, 0x45, 0x00), 1));
    p.setBrush(QColor(0xf5, 0xa6, 0x23));
    p.drawPolygon(tri, 3);
    p.restore();
}

void BoardCellWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel border inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QColor(0x8a, 0xa4, 0xb8));
    p.setBrush(colour());
    p.drawRoundedRect(r, 3, 3);
    p.setPen(Qt::black);
    QFont f = font();
    // Captions longer than three characters drop to 10 pixels so they fit the cell.
    f.setPixelSize(m_caption.size() > 3 ? 10 : 12);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, m_caption);
    if (m_flagged)
        paintFlagMark(p, rect());
    if (m_focusFrame && hasFocus())
        ui::paintFocusFrame(p, rect());
}

void BoardCellWidget::setTabStop(bool on)
{
    setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
}

bool BoardCellWidget::event(QEvent *event)
{
    // The window's own keys (← → for the pages, Enter) give way while a
    // cell has the focus: there they walk the board and open a question.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver the key to keyPressEvent instead of firing the
        // window's shortcut. Only bare arrows, or arrows with just the keypad modifier, are taken;
        // Shift+Left still reaches the window.
        const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up ||
                           key->key() == Qt::Key_Down;
        if ((arrow && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) || ui::isPressKey(key)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void BoardCellWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->accept();
        // The cell does not move itself: the window finds the neighbour with boardNeighbour and
        // gives it the focus.
        Q_EMIT stepRequested(m_number, event->key());
        return;
    default:
        break;
    }
    if (ui::isPressKey(event)) {
        event->accept();
        Q_EMIT clicked(m_number);
        return;
    }
    QWidget::keyPressEvent(event);
}

void BoardCellWidget::focusInEvent(QFocusEvent *event)
{
    m_focusFrame = ui::frameAfterFocusIn(event->reason(), m_focusFrame);
    QWidget::focusInEvent(event); // repaints
    // This is emitted after the base class handling; the window answers by making this cell the
    // board's only Tab stop.
    Q_EMIT focused(m_number);
}

int boardNeighbour(const QList<QRect> &cells, int from, int key)
{
    // Left and right step by index within bounds. Any key other than the four arrows, or an index
    // out of range, returns -1.
    if (from < 0 || from >= cells.size())
        return -1;
    if (key == Qt::Key_Left)
        return from > 0 ? from - 1 : -1;
    if (key == Qt::Key_Right)
        return from + 1 < cells.size() ? from + 1 : -1;
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return -1;
    const QRect here = cells[from];
    const bool up = key == Qt::Key_Up;
    // The nearest row in that direction: cells whose top lies beyond this one's.
    int rowTop = -1;
    // For the nearest row beyond, Up keeps the largest top below this cell's top and Down the
    // smallest above it. When no row lies beyond, rowTop stays -1 and the second loop picks
    // nothing.
    for (const QRect &c : cells) {
        const bool beyond = up ? c.top() < here.top() : c.top() > here.top();
        if (beyond && (rowTop < 0 || (up ? c.top() > rowTop : c.top() < rowTop)))
            rowTop = c.top();
    }
    int best = -1;
    for (int i = 0; i < cells.size(); ++i) {
        if (cells[i].top() != rowTop || rowTop < 0)
            continue;
        // Within that row the smallest horizontal distance between centres wins, and the first
        // cell wins a tie. From centre x 50, a row with centres 20, 55 and 90 gives the cell at
        // 55.
        if (best < 0 || std::abs(cells[i].center().x() - here.center().x()) <
                            std::abs(cells[best].center().x() - here.center().x()))
            best = i;
    }
    return best;
}

void BoardCellWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the cell (the mouse dragged off) is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked(m_number);
    QWidget::mouseReleaseEvent(event);
}

LegendSwatch::LegendSwatch(const QColor &colour, QWidget *parent, bool flagged)
    : QWidget(parent), m_colour(colour), m_flagged(flagged)
{
    setFixedSize(25, 17);
}

void LegendSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QColor(0x8a, 0xa4, 0xb8));
    // This follows the cells' rule: an invalid colour is the palette's button face.
    p.setBrush(m_colour.isValid() ? m_colour : palette().color(QPalette::Button));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (m_flagged)
        paintFlagMark(p, rect());
}

} // namespace exam
