#include "support/PageTestUtil.h"

#include "pages/PageView.h"

#include <QtTest>

#include <memory>

namespace testsupport {

QVariant evaluate(pages::PageView &view, const QString &script, int timeoutMs)
{
    auto out = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    view.runScript(script, [out](const QVariant &v) {
        out->first = true;
        out->second = v;
    });
    if (!QTest::qWaitFor([&] { return out->first; }, timeoutMs))
        qWarning() << "no answer for script" << script;
    return out->second;
}

QPoint centreOf(pages::PageView &view, const QString &id)
{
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
    for (int i = 0; i < tries; ++i) {
        QTest::mouseClick(input, Qt::LeftButton, {}, at);
        if (QTest::qWaitFor(reacted, 2000))
            return true;
    }
    return false;
}

} // namespace testsupport
