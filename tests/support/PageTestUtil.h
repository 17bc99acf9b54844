#pragma once

#include <QPoint>
#include <QString>
#include <QVariant>

namespace pages {
class PageView;
}

namespace testsupport {

// Runs `script` in the view's page and waits (up to `timeoutMs`) for its value.
QVariant evaluate(pages::PageView &view, const QString &script, int timeoutMs = 20000);

// The centre of element `id` in the view's coordinates, scrolled into sight;
// (-1, -1) when the page has no such element.
QPoint centreOf(pages::PageView &view, const QString &id);

} // namespace testsupport
