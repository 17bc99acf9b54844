#include "exam/ExamWidgets.h"

#include "ui/Chrome.h"
#include "ui/Pictures.h"
#include "ui/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace exam {

QFont examFont(int pixelSize, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Tahoma")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

void fillScreenWhenMaximised(QWidget *window)
{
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
    setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < 3; ++i)
        m_pictures[i] = ui::loadPicture(pictureBase + QStringLiteral("_%1.png").arg(i + 1));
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
    const int state = !isEnabled() ? 0 : isDown() || isChecked() ? 2 : m_hover ? 1 : 0;
    if (!m_pictures[state].isNull()) {
        p.drawPixmap(rect(), m_pictures[state]);
        return;
    }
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

BoardCellWidget::BoardCellWidget(int number, const QString &caption, QWidget *parent)
    : QWidget(parent), m_number(number), m_caption(caption)
{
    setObjectName(QStringLiteral("Dy_panel") + QString::number(number));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("第%1题").arg(caption.isEmpty() ? QString::number(number) : caption));
}

void BoardCellWidget::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

QColor BoardCellWidget::colour() const
{
    return m_colour.isValid() ? m_colour : palette().color(QPalette::Button);
}

void BoardCellWidget::setFlagged(bool flagged)
{
    if (m_flagged == flagged)
        return;
    m_flagged = flagged;
    setToolTip(QStringLiteral("第%1题").arg(m_caption.isEmpty() ? QString::number(m_number) : m_caption) +
               (flagged ? QStringLiteral("（已标记）") : QString()));
    update();
}

void paintFlagMark(QPainter &p, const QRect &cell)
{
    // An amber corner that reads on green, red and the face colour alike.
    const QPointF corner(cell.right() + 0.5, cell.top() + 0.5);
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
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QColor(0x8a, 0xa4, 0xb8));
    p.setBrush(colour());
    p.drawRoundedRect(r, 3, 3);
    p.setPen(Qt::black);
    QFont f = font();
    f.setPixelSize(m_caption.size() > 3 ? 10 : 12);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, m_caption);
    if (m_flagged)
        paintFlagMark(p, rect());
}

void BoardCellWidget::mouseReleaseEvent(QMouseEvent *event)
{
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
    p.setBrush(m_colour.isValid() ? m_colour : palette().color(QPalette::Button));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (m_flagged)
        paintFlagMark(p, rect());
}

} // namespace exam
