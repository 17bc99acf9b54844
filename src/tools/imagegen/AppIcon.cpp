// The icon the desktop shows in its menus and task bar: the emblem of the
// title strip's logo (a capsule on the accent blue) over an open book.

#include "tools/imagegen/Drawing.h"

#include <QLinearGradient>

namespace imagegen {

void appIcon(QPainter &p, const QRectF &r)
{
    // Drawn on a 256-unit square and scaled, so every size keeps its proportions.
    p.save();
    p.translate(r.topLeft());
    p.scale(r.width() / 256.0, r.height() / 256.0);
    const QRectF tile(12, 12, 232, 232);
    QLinearGradient g(0, tile.top(), 0, tile.bottom());
    g.setColorAt(0, QColor(0x4c, 0xc4, 0xf7));
    g.setColorAt(0.55, skin::accentDark);
    g.setColorAt(1, skin::titleBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 20, 35, 50));
    p.drawRoundedRect(tile.translated(0, 5), 52, 52);
    p.setBrush(g);
    p.drawRoundedRect(tile, 52, 52);
    p.setBrush(QColor(255, 255, 255, 36));
    p.drawRoundedRect(QRectF(tile.left() + 14, tile.top() + 10, tile.width() - 28, 70), 40, 40);
    openBook(p, QPointF(128, 136), 84, 78);
    capsule(p, QPointF(128, 92), -35, 132, 50);
    p.restore();
}

} // namespace imagegen
