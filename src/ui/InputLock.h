#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace ui {

// While it lives, only `owner`, the windows it owns (its dialogs, a
// calculator, a results window) and modal boxes take the keyboard and the
// mouse; every other window of the program waits. A click or key elsewhere,
// or another window brought up by the window manager (Alt+Tab), brings the
// owner, or the box it shows, back to the front.
//
// Qt's own application modality does the same only as long as the window
// system keeps the owner's native window as it was first made; a page view
// that makes its drawing surface later replaces that window and the other
// windows are free again. This works from the program's own event stream,
// whatever the window manager, or none.
class InputLock : public QObject {
    Q_OBJECT
public:
    explicit InputLock(QWidget *owner);
    ~InputLock() override;
    InputLock(const InputLock &) = delete;
    InputLock &operator=(const InputLock &) = delete;

    // True when `window` (a top-level widget) is one that may take input now.
    bool admits(const QWidget *window) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bringOwnerBack();

    QPointer<QWidget> m_owner;
    bool m_bringing = false;
};

} // namespace ui
