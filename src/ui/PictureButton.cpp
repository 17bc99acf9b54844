#include "ui/PictureButton.h"

#include "base/Log.h"
#include "base/ProgramFolder.h"
#include "ui/UiLog.h"

#include <QMouseEvent>
#include <QPixmap>

namespace ui {

PictureButton::PictureButton(const QString &componentName, const QString &leaveExt, QWidget *parent)
    : QLabel(parent), m_name(componentName), m_leaveExt(leaveExt)
{
    setObjectName(componentName);
    setCursor(Qt::PointingHandCursor);
    setScaledContents(true);
    showPicture(m_name + QStringLiteral("_1") + m_leaveExt);
}

QString PictureButton::pictureFile(const QString &fileName)
{
    return base::ProgramFolder::picture(QStringLiteral("images/") + fileName);
}

void PictureButton::showPicture(const QString &fileName)
{
    QPixmap pm;
    if (!pm.load(pictureFile(fileName))) {
        // The button keeps the picture it had.
        qCWarning(lcUi) << "button picture missing:" << fileName;
        return;
    }
    setPixmap(pm);
    m_current = fileName;
}

void PictureButton::setRestingPicture(const QString &fileName, bool keepOnLeave)
{
    m_resting = keepOnLeave ? fileName : QString();
    showPicture(fileName);
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    showPicture(m_name + QStringLiteral("_2.jpg"));
    QLabel::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent *event)
{
    showPicture(m_resting.isEmpty() ? m_name + QStringLiteral("_1") + m_leaveExt : m_resting);
    QLabel::leaveEvent(event);
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        showPicture(m_name + QStringLiteral("_3.jpg"));
    QLabel::mousePressEvent(event);
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace ui
