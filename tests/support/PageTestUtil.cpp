/*
 * Drives web pages and Qt windows from tests by spinning the event loop. Page scripts answer
 * asynchronously, and QTest::qWaitFor waits for their answers. Element positions come from script
 * and feed real mouse clicks. Windows are caught in one of three ways: by polling for the active
 * modal, by a one-shot application-wide event filter, or by a long-lived filter that answers every
 * matching window. Waiting helpers return a fallback on time-out (an invalid value, false, null or
 * (-1, -1)) and never fail the test themselves.
 */
#include "support/PageTestUtil.h"

#include "pages/PageView.h"

#include <QApplication>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace testsupport {

QVariant evaluate(pages::PageView &view, const QString &script, int timeoutMs)
{
    // The result sits behind a shared pointer, so a callback that arrives after the time-out still
    // writes into live memory and not into this returned frame.
    auto out = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    view.runScript(script, [out](const QVariant &v) {
        out->first = true;
        out->second = v;
    });
    // On time-out only a warning is logged, and the returned QVariant is invalid.
    if (!QTest::qWaitFor([&] { return out->first; }, timeoutMs))
        qWarning() << "no answer for script" << script;
    return out->second;
}

QString attributeOf(pages::PageView &view, const QString &id, const QString &attribute)
{
    return evaluate(view, QStringLiteral("document.getElementById(") + pages::jsStringLiteral(id) +
                              QStringLiteral(").getAttribute(") + pages::jsStringLiteral(attribute) +
                              QStringLiteral(")"))
        .toString();
}

QPoint centreOf(pages::PageView &view, const QString &id)
{
    // The element is scrolled into view first so its bounding rectangle is in the visible
    // viewport. A missing element yields an empty array, which the size check turns into (-1, -1).
    const QVariantList r =
        evaluate(view, QStringLiteral("(function(){var e=document.getElementById(") + pages::jsStringLiteral(id) +
                           QStringLiteral(");if(!e)return [];e.scrollIntoView();var r=e.getBoundingClientRect();"
                                          "return [r.left+r.width/2, r.top+r.height/2];})()"))
            .toList();
    if (r.size() != 2)
        return QPoint(-1, -1);
    return QPoint(qRound(r[0].toDouble()), qRound(r[1].toDouble()));
}

bool clickInPage(pages::PageView &view, const QString &id, const std::function<bool()> &reacted, int tries)
{
    // The window is raised and activated before clicking. Clicks go to the view's focus proxy, and
    // without one there is nothing to click.
    if (QWidget *w = view.window()) {
        w->raise();
        w->activateWindow();
    }
    QWidget *input = view.focusProxy();
    if (!input)
        return false;
    const QPoint at = centreOf(view, id);
    if (at.x() < 0)
        return false;
    // Each try waits up to 2000 ms, so the default 10 tries give up after about 20 seconds.
    for (int i = 0; i < tries; ++i) {
        QTest::mouseClick(input, Qt::LeftButton, {}, at);
        if (QTest::qWaitFor(reacted, 2000))
            return true;
    }
    return false;
}

void onNextModal(const std::function<void(QWidget *)> &act)
{
    // Polls every 10 ms until a modal widget is active, then stops and schedules its own deletion
    // before running act, so act runs once.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            act(w);
        }
    });
    poll->start();
}

namespace {

// One-shot, application-wide filter. The first Show of a widget inheriting the class removes the
// filter, schedules act and deletes the watcher.
class ShowWatch : public QObject {
public:
    ShowWatch(const char *className, std::function<void(QWidget *)> act) : m_className(className), m_act(std::move(act))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && watched->inherits(m_className.constData())) {
            qApp->removeEventFilter(this);
            QPointer<QWidget> shown(static_cast<QWidget *>(watched));
            // The zero-delay timer runs act after the showing has finished. act is copied into the
            // lambda because the watcher is about to be deleted, and the QPointer skips act if the
            // widget is destroyed in between.
            QTimer::singleShot(0, qApp, [shown, act = m_act] {
                if (shown)
                    act(shown);
            });
            deleteLater();
        }
        // Always returns false, so the Show event still reaches the widget.
        return false;
    }

private:
    QByteArray m_className;
    std::function<void(QWidget *)> m_act;
};

} // namespace

void onNextShown(const char *className, const std::function<void(QWidget *)> &act)
{
    new ShowWatch(className, act);
}

AnswerEachShown::AnswerEachShown(const char *className, std::function<void(QWidget *)> act)
    : m_className(className), m_act(std::move(act))
{
    // The filter stays installed until the destructor, so every matching Show is counted.
    qApp->installEventFilter(this);
}

AnswerEachShown::~AnswerEachShown()
{
    qApp->removeEventFilter(this);
}

bool AnswerEachShown::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType() && watched->inherits(m_className.constData())) {
        ++m_shown;
        QPointer<QWidget> shown(static_cast<QWidget *>(watched));
        // With this object as the timer's context, a call still pending is dropped if the watcher
        // is destroyed first.
        QTimer::singleShot(0, this, [shown, act = m_act] {
            if (shown)
                act(shown);
        });
    }
    return false;
}

QStringList tableLines(const QTableWidget *table, int firstColumn)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = firstColumn; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QTreeWidgetItem *findTreeItem(QTreeWidget *tree, int role, qint64 value)
{
    // The iterator visits every item, children included, in depth-first order.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, role).toLongLong() == value)
            return *it;
    return nullptr;
}

QList<QWidget *> visibleWindowsOf(const char *className)
{
    QList<QWidget *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits(className) && w->isVisible())
            found << w;
    return found;
}

QWidget *waitForWindowOf(const char *className)
{
    QWidget *found = nullptr;
    // On time-out `found` stays null, which the caller checks.
    (void)QTest::qWaitFor([&] {
        const QList<QWidget *> ws = visibleWindowsOf(className);
        // Takes the last match in topLevelWidgets() order.
        found = ws.isEmpty() ? nullptr : ws.last();
        return found != nullptr;
    }, 5000);
    return found;
}

} // namespace testsupport
