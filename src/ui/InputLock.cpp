#include "ui/InputLock.h"

#include "ui/Chrome.h"
#include "ui/UiLog.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace ui {

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool isPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::TouchBegin;
}

} // namespace

InputLock::InputLock(QWidget *owner) : m_owner(owner)
{
    qApp->installEventFilter(this);
}

InputLock::~InputLock()
{
    qApp->removeEventFilter(this);
}

bool InputLock::admits(const QWidget *window) const
{
    if (!m_owner || !window)
        return true;
    // A window the owner made, at any depth.
    for (const QWidget *w = window; w; w = w->parentWidget())
        if (w == m_owner)
            return true;
    // The program's boxes have no parent; a modal one was opened by the owner,
    // since nothing else can be used while it lives. Menus and tooltips
    // belong to whoever opened them.
    return window->isModal() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip;
}

bool InputLock::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_owner || !watched->isWidgetType())
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowActivate) {
        auto *window = static_cast<QWidget *>(watched);
        if (window->isWindow() && !admits(window))
            bringOwnerBack();
        return false;
    }
    if (!isInput(type))
        return false;
    const QWidget *window = static_cast<QWidget *>(watched)->window();
    if (admits(window))
        return false;
    if (isPress(type)) {
        qCInfo(lcUi) << "input for" << window->objectName() << "held back while" << m_owner->objectName() << "runs";
        bringOwnerBack();
    }
    event->accept();
    return true;
}

void InputLock::bringOwnerBack()
{
    if (m_bringing)
        return;
    m_bringing = true;
    // Not from inside the window system's activation: the owner's own turn
    // would be undone by it.
    QTimer::singleShot(0, this, [this] {
        m_bringing = false;
        QWidget *front = QApplication::activeModalWidget();
        if (!front || !admits(front))
            front = m_owner;
        if (!front || !front->isVisible())
            return;
        bringToFront(front);
    });
}

} // namespace ui
