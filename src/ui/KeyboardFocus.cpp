/*
 * Fills in keyboard behaviour for the skinned windows. enableEnterOnButtons installs, once per
 * application object, a filter that lets Return or Enter click a focused push button that is
 * neither default nor auto-default. Drawn widgets use isPressKey to react to keys, and
 * frameAfterFocusIn with paintFocusFrame to show focus. onEnterKey and onEscape bind those keys to
 * actions.
 */
#include "ui/KeyboardFocus.h"

#include "ui/Palette.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>

namespace ui {

namespace {

class EnterOnButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        // Default and auto-default buttons are left to Qt's own handling, so they are not clicked
        // twice.
        if (!button || !button->isEnabled() || !button->isVisible() || button->autoDefault() || button->isDefault())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad modifier is dropped so the numeric pad's Enter counts. Any other modifier
        // lets the key through.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
            return false;
        // An auto-repeat is still swallowed but does not click, so holding Enter clicks once.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

void enableEnterOnButtons()
{
    // The filter is a child of qApp, so it is deleted with it and the QPointer goes null. A later
    // application object then gets a new filter.
    static QPointer<EnterOnButtons> filter;
    if (filter || !qApp)
        return;
    filter = new EnterOnButtons(qApp);
    qApp->installEventFilter(filter);
}

bool isPressKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return !event->isAutoRepeat() && mods == Qt::NoModifier &&
           (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space);
}

bool frameAfterFocusIn(Qt::FocusReason reason, bool before)
{
    // A mouse focus-in never shows the frame. Window activation and popup closing keep whatever
    // was shown before. Every other reason, such as Tab, shows it.
    switch (reason) {
    case Qt::MouseFocusReason:
        return false;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        return before;
    default:
        return true;
    }
}

void paintFocusFrame(QPainter &p, const QRect &r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    // For a 100×30 rectangle, the white frame is 98×28 at (1,1) and the dotted ink frame inside it
    // is 95×25 at (2,2).
    p.drawRect(r.adjusted(1, 1, -1, -1));
    p.setPen(QPen(palette::ink, 1, Qt::DotLine));
    p.drawRect(r.adjusted(2, 2, -3, -3));
    p.restore();
}

void onEnterKey(QWidget *widget, const std::function<void()> &action)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), widget);
        // Each key gets its own shortcut, and WidgetShortcut makes them fire only while the widget
        // itself has focus.
        shortcut->setContext(Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, widget, action);
    }
}

void onEscape(QWidget *window, const std::function<void()> &close)
{
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, close);
}

} // namespace ui
