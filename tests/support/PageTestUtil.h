#pragma once

#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>

namespace pages {
class PageView;
}

namespace testsupport {

// Runs `script` in the view's page and waits (up to `timeoutMs`) for its value.
QVariant evaluate(pages::PageView &view, const QString &script, int timeoutMs = 20000);

// The centre of element `id` in the view's coordinates, scrolled into sight;
// (-1, -1) when the page has no such element.
QPoint centreOf(pages::PageView &view, const QString &id);

// Clicks element `id` of the view with the mouse, as a user would, until
// `reacted` holds: the first clicks may land before the view takes input, so
// it tries again after each click that went unanswered for two seconds.
// False when the element is missing or nothing reacted.
bool clickInPage(pages::PageView &view, const QString &id, const std::function<bool()> &reacted, int tries = 10);

} // namespace testsupport
