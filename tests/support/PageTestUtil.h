#pragma once

// Helpers for tests that show pages and windows: page script, element
// attributes, real clicks, modal windows and tree items.

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace pages {
class PageView;
}

namespace testsupport {

// Runs `script` in the view's page and waits (up to `timeoutMs`) for its value.
QVariant evaluate(pages::PageView &view, const QString &script, int timeoutMs = 20000);

// Attribute `attribute` of element `id`, read by page script; empty when the
// page has no such element.
QString attributeOf(pages::PageView &view, const QString &id, const QString &attribute = QStringLiteral("value"));

// The centre of element `id` in the view's coordinates, scrolled into sight;
// (-1, -1) when the page has no such element.
QPoint centreOf(pages::PageView &view, const QString &id);

// Clicks element `id` of the view with the mouse, as a user would, until
// `reacted` holds: the first clicks may land before the view takes input, so
// it tries again after each click that went unanswered for two seconds.
// False when the element is missing or nothing reacted.
bool clickInPage(pages::PageView &view, const QString &id, const std::function<bool()> &reacted, int tries = 10);

// Runs `act` on the next modal window as soon as it is up (the caller then
// starts what opens it).
void onNextModal(const std::function<void(QWidget *)> &act);

// Runs `act` on the next widget of class `className` (by its meta-object
// name) that is shown from now on, as soon as control is back in the event
// loop after its showing: unlike a poll, it cannot miss a window that comes
// and goes quickly, nor take another window for it.
void onNextShown(const char *className, const std::function<void(QWidget *)> &act);

// While it lives, runs `act` on every widget of class `className` shown, as
// onNextShown does, and counts them: for a window that may or may not come
// (a question asked only once), which a test answers and then counts.
class AnswerEachShown : public QObject {
public:
    AnswerEachShown(const char *className, std::function<void(QWidget *)> act);
    ~AnswerEachShown() override;
    int shown() const { return m_shown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QByteArray m_className;
    std::function<void(QWidget *)> m_act;
    int m_shown = 0;
};

// The cells of `table` from column `firstColumn` on, row by row, joined by
// "|" (empty for a cell without an item).
QStringList tableLines(const QTableWidget *table, int firstColumn = 0);

// The first item of `tree` whose `role` data is `value`; nullptr when none is.
QTreeWidgetItem *findTreeItem(QTreeWidget *tree, int role, qint64 value);

// The visible top-level windows of a class (by its meta-object name).
QList<QWidget *> visibleWindowsOf(const char *className);

// Waits up to five seconds for a visible window of the class; the last one
// shown, or null.
QWidget *waitForWindowOf(const char *className);

template <typename T>
QPointer<T> waitForWindow(const char *className)
{
    return QPointer<T>(qobject_cast<T *>(waitForWindowOf(className)));
}

} // namespace testsupport
