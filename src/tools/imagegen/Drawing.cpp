// The pictures of the program: the drawing kit and the table of every file.

#include "tools/imagegen/Drawing.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSet>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace imagegen {

// --- the skin -------------------------------------------------------------------





QFont sans(qreal px, bool bold)
{
    QFont f;
    // Families are tried in order, so Chinese text finds a Noto CJK face where one is installed,
    // and DejaVu Sans serves as the last fallback.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("DejaVu Sans")});
    // The size is set in pixels, not points, so the pictures do not depend on the screen's DPI; a
    // fractional request such as 15.6 rounds to 16.
    f.setPixelSize(qRound(px));
    f.setBold(bold);
    // Outlines are not snapped to the pixel grid, so the text keeps the same shapes whatever size
    // or scale it is drawn at.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont serif(qreal px, bool bold)
{
    // Starting from sans() carries over the pixel size, boldness and hinting; only the family list
    // is replaced.
    QFont f = sans(px, bold);
    // A missing serif CJK face falls back to the sans CJK face before DejaVu Serif, so Chinese
    // headings still find CJK glyphs.
    f.setFamilies({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Serif")});
    return f;
}

QString u(const char *utf8)
{
    // The drawing code passes its Chinese labels as UTF-8 literals; decoding them explicitly keeps
    // the result independent of the locale's codec.
    return QString::fromUtf8(utf8);
}

void text(QPainter &p, const QRectF &r, int flags, const QString &s, const QFont &font, const QColor &colour)
{
    // Font and pen are set inside save/restore, so the caller's painter state is unchanged after
    // the call.
    p.save();
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, flags, s);
    p.restore();
}

QColor alpha(QColor c, int a)
{
    // The colour is taken by value, so the caller's colour keeps its own alpha; `a` runs from 0
    // (clear) to 255 (opaque).
    c.setAlpha(a);
    return c;
}

QPainterPath rounded(const QRectF &r, qreal radius)
{
    QPainterPath path;
    // The same radius is used on both axes, in the rectangle's own units.
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A soft shadow under a rounded card.
void shadow(QPainter &p, const QRectF &r, qreal radius, int spread, int strength)
{
    // The shadow is a stack of translucent rounded rectangles that grow outwards, so overlaps
    // darken towards the card's edge.
    p.save();
    p.setPen(Qt::NoPen);
    // Outer rings are drawn first and the smaller ones over them. With spread 5 and strength 12
    // (the calendar's), the alphas are 12/5+1=3, 4, 5, 7 and 13 from outside in, by integer
    // division.
    for (int i = spread; i >= 1; --i) {
        p.setBrush(QColor(10, 50, 70, strength / i + 1));
        // Each ring is moved 2 units down (-i+2 at the top, i+2 at the bottom), so the shadow
        // shows more below the card than above it.
        p.drawRoundedRect(r.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
    }
    p.restore();
}

void card(QPainter &p, const QRectF &r, qreal radius, const QColor &fill)
{
    // The shadow goes first, so the card's fill covers its inner part and only the fringe stays
    // visible.
    shadow(p, r, radius);
    p.save();
    p.setPen(QPen(skin::hairline, 1));
    p.setBrush(fill);
    // Insetting by half a unit puts the 1-unit outline on pixel centres, so it draws crisp and
    // stays inside `r`.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

// Strips are stretched by the windows: only vertical gradients and full-width
// lines, so they stay clean at any width.
void titleStrip(QPainter &p, const QRectF &r, qreal stripHeight)
{
    // The gradient runs from y 0 to `stripHeight`, not over `r`. A piece of the strip therefore
    // gets the colours it would have at that height in the full strip; chromeButton relies on
    // this.
    QLinearGradient g(0, 0, 0, stripHeight);
    g.setColorAt(0, skin::titleTop);
    g.setColorAt(1, skin::titleBottom);
    p.fillRect(r, g);
    // A 1-unit light line on the strip's top row, at y 0 whatever `r.top()` is.
    p.fillRect(QRectF(r.left(), 0, r.width(), 1), QColor(255, 255, 255, 34));
}

void toolbarBackground(QPainter &p, const QRectF &r)
{
    // The gradient is fixed to the 113-unit toolbar height, not to `r`. The full strip and each
    // button picture (toolbarButton paints this behind itself) therefore get identical bands and
    // meet without a seam.
    QLinearGradient g(0, 0, 0, 113);
    g.setColorAt(0, skin::toolTop);
    g.setColorAt(0.55, QColor(0x12, 0x69, 0x89));
    g.setColorAt(1, skin::toolBottom);
    p.fillRect(r, g);
    // Dark then light lines on the top two rows, and a dark line on row 112, the last row of a
    // 113-high strip.
    p.fillRect(QRectF(r.left(), 0, r.width(), 1), QColor(0, 0, 0, 60));
    p.fillRect(QRectF(r.left(), 1, r.width(), 1), QColor(255, 255, 255, 30));
    p.fillRect(QRectF(r.left(), 112, r.width(), 1), QColor(0, 0, 0, 70));
}

// --- line glyphs, drawn in a 48 × 48 box ------------------------------------------


void glyphHome(QPainter &p)
{
    QPainterPath roof;
    roof.moveTo(5, 24);
    roof.lineTo(24, 7);
    roof.lineTo(43, 24);
    // The roof is an open path, and the walls below start under it at y 20, so the house's outline
    // has no line across its top.
    p.drawPath(roof);
    QPainterPath body;
    body.moveTo(11, 20);
    body.lineTo(11, 41);
    body.lineTo(37, 41);
    body.lineTo(37, 20);
    p.drawPath(body);
    // The door stands on the floor line at y 41.
    p.drawRoundedRect(QRectF(20, 28, 8, 13), 1.5, 1.5);
}

void glyphBank(QPainter &p)
{
    // Two sheets: the back one shows only where the front does not cover it.
    const QRectF front(8, 11, 25, 32);
    p.save();
    // The clip is the whole 48-unit box minus the front sheet grown by 3 units. The back sheet is
    // cut away there, leaving a gap around the front sheet instead of a line crossing it.
    QPainterPath clip;
    clip.addRect(0, 0, 48, 48);
    QPainterPath frontArea;
    frontArea.addRoundedRect(front.adjusted(-3, -3, 3, 3), 4, 4);
    p.setClipPath(clip.subtracted(frontArea));
    p.drawRoundedRect(QRectF(16, 4, 25, 32), 3, 3);
    // Restoring drops the clip before the front sheet and its lines are drawn.
    p.restore();
    p.drawRoundedRect(front, 3, 3);
    // The lines at y 20 and 27 (below 30) run to x 27; the one at y 34 stops at x 23, so the last
    // line is shorter.
    for (qreal y : {20.0, 27.0, 34.0})
        p.drawLine(QPointF(14, y), QPointF(y < 30 ? 27 : 23, y));
}

void glyphOutline(QPainter &p)
{
    // The board, then the clip on its top edge, which overlaps the board's outline.
    p.drawRoundedRect(QRectF(10, 8, 28, 35), 3, 3);
    p.drawRoundedRect(QRectF(18, 4, 12, 8), 2, 2);
    for (qreal y : {20.0, 28.0, 36.0}) {
        // With the round-cap pen drawGlyph sets, a point becomes a round dot the size of the pen
        // width: a bullet before each line.
        p.drawPoint(QPointF(16.5, y));
        p.drawLine(QPointF(22, y), QPointF(32, y));
    }
}

void glyphStar(QPainter &p)
{
    QPainterPath star;
    // Ten vertices alternate between the outer radius 18.5 (even i) and the inner radius 8 (odd
    // i). They step 36° apart from -90°, so the first point is the top tip.
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 ? 8.0 : 18.5;
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(24 + r * std::cos(a), 25.5 + r * std::sin(a));
        // The first vertex starts the path and the others extend it; closeSubpath then joins the
        // last inner vertex back to the top.
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
}

void glyphExam(QPainter &p)
{
    // A screen on a stand, with a tick mark in the middle of the screen.
    p.drawRoundedRect(QRectF(5, 7, 38, 26), 3, 3);
    p.drawLine(QPointF(24, 33), QPointF(24, 39));
    p.drawLine(QPointF(15, 40.5), QPointF(33, 40.5));
    QPainterPath tick;
    tick.moveTo(16, 20);
    tick.lineTo(21.5, 25);
    tick.lineTo(32, 14.5);
    p.drawPath(tick);
}

void glyphSearch(QPainter &p)
{
    p.drawEllipse(QPointF(21, 21), 12.5, 12.5);
    // The handle's pen is 1.45 times the ring's width. The change lasts only until drawGlyph's
    // restore.
    QPen pen = p.pen();
    pen.setWidthF(pen.widthF() * 1.45);
    p.setPen(pen);
    p.drawLine(QPointF(30.5, 30.5), QPointF(41, 41));
}

void glyphWrongBook(QPainter &p)
{
    p.drawRoundedRect(QRectF(9, 5, 30, 38), 3, 3);
    // The vertical line at x 15 is the book's spine; the cross and the line below it sit on the
    // cover to its right.
    p.drawLine(QPointF(15, 5), QPointF(15, 43));
    p.drawLine(QPointF(22, 14), QPointF(32, 24));
    p.drawLine(QPointF(32, 14), QPointF(22, 24));
    p.drawLine(QPointF(21, 33), QPointF(33, 33));
}

void glyphUpdate(QPainter &p)
{
    // Arc angles are in sixteenths of a degree. The arc starts at 60° and runs 300° round to 0°,
    // leaving a gap at the upper right where the arrowhead sits.
    p.drawArc(QRectF(7, 7, 34, 34), 60 * 16, 300 * 16);
    QPainterPath head;
    head.moveTo(33.5, 3.5);
    head.lineTo(32.5, 10.5);
    head.lineTo(39.5, 11.5);
    p.drawPath(head);
    // An upward arrow inside the circle: the shaft, then the head.
    p.drawLine(QPointF(24, 32), QPointF(24, 16));
    QPainterPath arrow;
    arrow.moveTo(18, 22);
    arrow.lineTo(24, 16);
    arrow.lineTo(30, 22);
    p.drawPath(arrow);
}

void glyphNotes(QPainter &p)
{
    p.drawRoundedRect(QRectF(8, 6, 26, 36), 3, 3);
    for (qreal y : {15.0, 22.0, 29.0})
        p.drawLine(QPointF(14, y), QPointF(27, y));
    // The pencil is a closed outline from its top right end down to the point at (25, 42); it is
    // filled with whatever brush drawGlyph set.
    QPainterPath pen;
    pen.moveTo(41, 17);
    pen.lineTo(27, 36);
    pen.lineTo(25, 42);
    pen.lineTo(30.5, 39);
    pen.lineTo(44.5, 20);
    pen.closeSubpath();
    p.drawPath(pen);
}

void glyphBackup(QPainter &p)
{
    // A storage cylinder: the top ellipse, the left side full height, and the right side stopping
    // at y 22 to leave room for the arrow.
    p.drawEllipse(QRectF(9, 6, 30, 9));
    p.drawLine(QPointF(9, 10.5), QPointF(9, 36.5));
    p.drawLine(QPointF(39, 10.5), QPointF(39, 22));
    // The lower arcs start at 180° (the left side) and stop before the arrow's column: 110° for
    // the middle band, 60° for the bottom.
    p.drawArc(QRectF(9, 16, 30, 9), 180 * 16, 110 * 16);
    p.drawArc(QRectF(9, 32, 30, 9), 180 * 16, 60 * 16);
    // an arrow into the store
    p.drawLine(QPointF(34, 26), QPointF(34, 43));
    QPainterPath head;
    head.moveTo(28.5, 37.5);
    head.lineTo(34, 43);
    head.lineTo(39.5, 37.5);
    p.drawPath(head);
}

void glyphRestore(QPainter &p)
{
    // The same cylinder as glyphBackup; only the arrow differs.
    p.drawEllipse(QRectF(9, 6, 30, 9));
    p.drawLine(QPointF(9, 10.5), QPointF(9, 36.5));
    p.drawLine(QPointF(39, 10.5), QPointF(39, 22));
    p.drawArc(QRectF(9, 16, 30, 9), 180 * 16, 110 * 16);
    p.drawArc(QRectF(9, 32, 30, 9), 180 * 16, 60 * 16);
    // The line runs up from 43 to 26, and the head sits at its top end, so the arrow points out of
    // the store.
    p.drawLine(QPointF(34, 43), QPointF(34, 26));
    QPainterPath head;
    head.moveTo(28.5, 31.5);
    head.lineTo(34, 26);
    head.lineTo(39.5, 31.5);
    p.drawPath(head);
}

void glyphGlobe(QPainter &p)
{
    // The outline, a narrow ellipse as the meridian, the equator, and two arcs for the latitudes
    // above and below it.
    p.drawEllipse(QPointF(24, 24), 17, 17);
    p.drawEllipse(QPointF(24, 24), 7.5, 17);
    p.drawLine(QPointF(7, 24), QPointF(41, 24));
    p.drawArc(QRectF(10, 6, 28, 12), 200 * 16, 140 * 16);
    p.drawArc(QRectF(10, 30, 28, 12), 20 * 16, 140 * 16);
}

void glyphCloudBank(QPainter &p)
{
    QPainterPath cloud;
    // The cloud is four cubic bumps from the bottom left round to the bottom right; closeSubpath
    // draws its flat base.
    cloud.moveTo(14, 35);
    cloud.cubicTo(6, 35, 5, 24, 13, 22.5);
    cloud.cubicTo(13.5, 13, 25, 9.5, 30, 17);
    cloud.cubicTo(37, 14.5, 43, 20, 40.5, 26);
    cloud.cubicTo(45, 28, 43.5, 35, 37.5, 35);
    cloud.closeSubpath();
    p.drawPath(cloud);
    p.drawLine(QPointF(18, 28), QPointF(30, 28));
    p.drawLine(QPointF(18, 23), QPointF(26, 23));
}

void glyphPhone(QPainter &p)
{
    // The body, the earpiece slot near the top, and a dot for the home button near the bottom.
    p.drawRoundedRect(QRectF(14, 4, 20, 40), 4, 4);
    p.drawLine(QPointF(21, 9), QPointF(27, 9));
    p.drawPoint(QPointF(24, 38.5));
}

// Draws `glyph` into `box` with a round pen of `width` (in 48-unit space).
void glyphChart(QPainter &p)
{
    // axes, three bars and a rising line over them
    p.drawLine(QPointF(8, 6), QPointF(8, 41));
    p.drawLine(QPointF(8, 41), QPointF(42, 41));
    p.drawRect(QRectF(14, 29, 6, 12));
    p.drawRect(QRectF(24, 22, 6, 19));
    p.drawRect(QRectF(34, 15, 6, 26));
    // The rising line over the bars, as one open polyline.
    p.drawPolyline(QPolygonF({QPointF(13, 20), QPointF(22, 13), QPointF(29, 15), QPointF(40, 6)}));
}

void drawGlyph(QPainter &p, Glyph glyph, const QRectF &box, const QColor &colour, qreal width, const QBrush &fill)
{
    p.save();
    p.translate(box.topLeft());
    // Glyphs are drawn in a 48-unit box, and this scale maps that box onto `box`. The pen width
    // scales too: 2.8 in a 44-unit box comes out near 2.8 × 44 / 48 ≈ 2.57 pixels.
    p.scale(box.width() / 48.0, box.height() / 48.0);
    // Round caps and joins give the line ends and corners of every glyph the same rounded look;
    // single points come out as dots.
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    glyph(p);
    // The restore undoes the transform, pen and brush, including any pen change made inside the
    // glyph (glyphSearch widens its pen).
    p.restore();
}

// --- window chrome ---------------------------------------------------------------


void chromeGlyph(QPainter &p, Chrome kind, const QRectF &r, const QColor &colour)
{
    p.save();
    // The pen width is fixed at 1.6 and the shapes are placed around the centre of `r`, so the
    // glyph keeps its size whatever size `r` has.
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    switch (kind) {
    case Chrome::Min:
        // A minimise bar 4 units below the centre.
        p.drawLine(c + QPointF(-5, 4), c + QPointF(5, 4));
        break;
    case Chrome::Max:
        p.drawRoundedRect(QRectF(c.x() - 5, c.y() - 4.5, 10, 9), 1, 1);
        p.drawLine(c + QPointF(-5, -3), c + QPointF(5, -3));
        break;
    case Chrome::Restore:
        // The restore glyph is a front frame lower left, and the visible part of a back frame
        // drawn as a polyline, so the back frame does not cross the front one.
        p.drawRoundedRect(QRectF(c.x() - 5.5, c.y() - 2, 8.5, 7), 1, 1);
        p.drawPolyline(QPolygonF({c + QPointF(-2.5, -2), c + QPointF(-2.5, -5), c + QPointF(5.5, -5),
                                  c + QPointF(5.5, 2), c + QPointF(3, 2)}));
        break;
    case Chrome::Close:
        p.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
        p.drawLine(c + QPointF(4.5, -4.5), c + QPointF(-4.5, 4.5));
        break;
    }
    p.restore();
}

// A 27 × 22 title button. With `opaque` the strip behind it is painted too
// (pictures stored as JPEG have no transparency).
void chromeButton(QPainter &p, const QRectF &r, Chrome kind, State state, bool opaque, qreal stripTop)
{
    if (opaque) {
        p.save();
        // The painter moves up by `stripTop` while the rectangle moves down by the same amount.
        // The fill lands on `r` as before, but titleStrip's gradient, which starts at y 0, now
        // starts at the strip's top, and the pixels match the strip behind the button.
        p.translate(0, -stripTop);
        titleStrip(p, r.translated(0, stripTop));
        p.restore();
    }
    const QRectF face = r.adjusted(1, 1, -1, -1);
    // In the normal state no face is drawn, so only the glyph shows over the strip (or over
    // nothing).
    if (state != State::Normal) {
        // Close turns coral on hover; the other buttons get a translucent white. When pressed,
        // close darkens by 25% and the others get a translucent black.
        QColor fill = kind == Chrome::Close ? skin::coral : QColor(255, 255, 255, 46);
        if (state == State::Pressed)
            fill = kind == Chrome::Close ? skin::coral.darker(125) : QColor(0, 0, 0, 60);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(face, 3, 3);
        p.restore();
    }
    // When pressed, the glyph moves half a unit down and right to look pushed in.
    const QPointF shift = state == State::Pressed ? QPointF(0.5, 0.5) : QPointF();
    chromeGlyph(p, kind, r.translated(shift), Qt::white);
}

// --- toolbar ---------------------------------------------------------------------

void toolbarButton(QPainter &p, const QRectF &r, Glyph glyph, const QString &label, State state)
{
    toolbarBackground(p, r);
    // a faint divider on the right edge
    QLinearGradient div(0, 14, 0, 99);
    div.setColorAt(0, QColor(255, 255, 255, 0));
    div.setColorAt(0.5, QColor(255, 255, 255, 38));
    div.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(r.right() - 1, 14, 1, 85), div);

    // The face keeps 5 units of margin on the left and 6 on the other sides.
    const QRectF face = r.adjusted(5, 6, -6, -6);
    p.save();
    if (state == State::Hover) {
        QLinearGradient g(0, face.top(), 0, face.bottom());
        g.setColorAt(0, QColor(255, 255, 255, 52));
        g.setColorAt(1, QColor(255, 255, 255, 18));
        p.setBrush(g);
        p.setPen(QPen(QColor(255, 255, 255, 80), 1));
        // Hover gives a light translucent face with a light outline; half-unit insets keep the
        // 1-unit pen crisp.
        p.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    } else if (state == State::Pressed) {
        QLinearGradient g(0, face.top(), 0, face.bottom());
        g.setColorAt(0, QColor(0, 20, 35, 95));
        g.setColorAt(1, QColor(0, 20, 35, 45));
        p.setBrush(g);
        p.setPen(QPen(QColor(0, 0, 0, 70), 1));
        p.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        p.setPen(QPen(QColor(0, 0, 0, 50), 2));
        p.drawLine(QPointF(face.left() + 8, face.top() + 2), QPointF(face.right() - 8, face.top() + 2));
    }
    p.restore();

    // The disc, glyph, label and marker all move by one unit when pressed, so the whole content
    // looks pushed in.
    const QPointF shift = state == State::Pressed ? QPointF(1, 1) : QPointF();
    const QColor glyphColour = state == State::Normal ? QColor(0xdd, 0xf3, 0xfb) : Qt::white;
    // The glyph box is 44 units wide, so centre minus 22 centres it. Vertical positions in this
    // function are absolute (19, 41, 78) and fit the 113-high pictures the table asks for.
    const qreal gx = r.center().x() - 22;
    // a soft disc behind the glyph
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, state == State::Normal ? 20 : 34));
    // The disc's centre y 41 equals the glyph box's top 19 plus half its 44 height, so disc and
    // glyph share a centre.
    p.drawEllipse(QPointF(r.center().x(), 41) + shift, 29, 29);
    p.restore();
    drawGlyph(p, glyph, QRectF(gx, 19, 44, 44).translated(shift), glyphColour, 2.8);
    text(p, QRectF(r.left(), 78, r.width(), 24).translated(shift), Qt::AlignCenter, label, sans(15, true),
         state == State::Normal ? QColor(0xe8, 0xf6, 0xfc) : Qt::white);
    // Hover and pressed get a short accent bar 10 units above the bottom, centred under the label.
    if (state != State::Normal) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(skin::accent);
        p.drawRoundedRect(QRectF(r.center().x() - 18, r.bottom() - 10, 36, 3).translated(shift), 1.5, 1.5);
        p.restore();
    }
}

// --- message box -------------------------------------------------------------------


// The kind's icon in a 64-unit box; drawn at any size.
void badge(QPainter &p, const QRectF &r, Badge kind)
{
    p.save();
    p.translate(r.topLeft());
    // Everything below is drawn in a 64-unit box. Pen widths scale with it.
    p.scale(r.width() / 64.0, r.height() / 64.0);
    // Below 24 pixels wide, the drop shadow and gloss are left out and the outline is drawn
    // thicker. A 1.2-unit outline would shrink below a pixel there: 1.2 × 20 / 64 ≈ 0.4.
    const bool small = r.width() < 24;

    QColor top, bottom;
    switch (kind) {
    case Badge::Info:
        top = QColor(0x55, 0xc6, 0xf8);
        bottom = QColor(0x14, 0x86, 0xd6);
        break;
    case Badge::Warning:
        top = QColor(0xff, 0xc9, 0x4d);
        bottom = QColor(0xf0, 0x8a, 0x00);
        break;
    case Badge::Error:
        top = QColor(0xf4, 0x72, 0x6c);
        bottom = QColor(0xcc, 0x2b, 0x2b);
        break;
    case Badge::Question:
        top = QColor(0x2e, 0xc4, 0xc9);
        bottom = QColor(0x0d, 0x78, 0x94);
        break;
    }
    QPainterPath shape;
    // The warning badge is a triangle whose corners are rounded with short cubic curves; the other
    // kinds are circles.
    if (kind == Badge::Warning) {
        shape.moveTo(32, 5);
        shape.cubicTo(35, 5, 36.5, 6.5, 38, 9);
        shape.lineTo(60, 50);
        shape.cubicTo(62, 54, 59.5, 58, 55, 58);
        shape.lineTo(9, 58);
        shape.cubicTo(4.5, 58, 2, 54, 4, 50);
        shape.lineTo(26, 9);
        shape.cubicTo(27.5, 6.5, 29, 5, 32, 5);
    } else {
        shape.addEllipse(QRectF(4, 4, 56, 56));
    }
    if (!small) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 30, 50, 40));
        // The shadow is the same shape moved 2 units down, drawn before the badge so the badge
        // covers most of it.
        p.drawPath(shape.translated(0, 2));
    }
    QLinearGradient g(0, 4, 0, 60);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    // The outline is the bottom colour darkened by 15%.
    p.setPen(QPen(bottom.darker(115), small ? 2.5 : 1.2));
    p.drawPath(shape);
    if (!small) {
        // a gloss on the upper half
        QPainterPath gloss;
        gloss.addEllipse(QRectF(12, 7, 40, 22));
        QLinearGradient gg(0, 7, 0, 29);
        gg.setColorAt(0, QColor(255, 255, 255, 90));
        gg.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(gg);
        // Intersecting with the shape keeps the gloss inside the badge; otherwise it would spill
        // past the triangle's narrow top.
        p.drawPath(gloss.intersected(shape));
    }

    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    switch (kind) {
    case Badge::Info:
        p.drawEllipse(QPointF(32, 18.5), 4.6, 4.6);
        p.drawRoundedRect(QRectF(27.8, 26, 8.4, 24), 3, 3);
        break;
    case Badge::Warning:
        p.drawRoundedRect(QRectF(28.6, 21, 6.8, 21), 3, 3);
        p.drawEllipse(QPointF(32, 49), 3.9, 3.9);
        break;
    case Badge::Error:
        // The error cross is two strokes with round caps, not a filled shape.
        p.setPen(QPen(Qt::white, 7.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(22.5, 22.5), QPointF(41.5, 41.5));
        p.drawLine(QPointF(41.5, 22.5), QPointF(22.5, 41.5));
        break;
    case Badge::Question: {
        QPainterPath q;
        q.moveTo(23.5, 24.5);
        q.cubicTo(23.5, 17.5, 28, 14, 32.5, 14);
        q.cubicTo(37.5, 14, 41.5, 17.5, 41.5, 22.5);
        q.cubicTo(41.5, 28, 36.5, 29.5, 34, 32);
        q.cubicTo(32.8, 33.2, 32.3, 34.6, 32.3, 38);
        // The question mark's hook is a stroked open path, so the brush is cleared before drawing
        // it; the dot below is filled.
        p.setPen(QPen(Qt::white, 6.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(q);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(32.3, 47.5), 4.2, 4.2);
        break;
    }
    }
    p.restore();
}

void msgboxTitle(QPainter &p, const QRectF &r)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, skin::titleTop);
    g.setColorAt(1, skin::titleBottom);
    p.fillRect(r, g);
    // A light line on the top row, placed at x 0 and y 0, so `r` is taken to start at the origin.
    p.fillRect(QRectF(0, 0, r.width(), 1), QColor(255, 255, 255, 40));
    // a thin accent line where the body starts
    p.fillRect(QRectF(0, r.height() - 2, r.width(), 2), alpha(skin::accent, 200));
}

// The body and the button strip carry the box's outline on their edges.
void boxEdges(QPainter &p, const QRectF &r, bool bottom)
{
    // The message box is cut into title, body and button strip. Each of the lower two draws the
    // box's 1-unit side edges; only the button strip, the last piece, closes the bottom with
    // `bottom` set.
    p.fillRect(QRectF(0, 0, 1, r.height()), skin::titleBottom);
    p.fillRect(QRectF(r.width() - 1, 0, 1, r.height()), skin::titleBottom);
    if (bottom)
        p.fillRect(QRectF(0, r.height() - 1, r.width(), 1), skin::titleBottom);
}

void msgboxBody(QPainter &p, const QRectF &r)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(0xf7, 0xfb, 0xfd));
    p.fillRect(r, g);
    // a faint halo behind the big icon at (19, 93) of the box
    QRadialGradient halo(QPointF(51, 125 - 33), 52);
    halo.setColorAt(0, alpha(skin::accent, 26));
    halo.setColorAt(1, alpha(skin::accent, 0));
    p.fillRect(r, halo);
    boxEdges(p, r, false);
}

void msgboxButtons(QPainter &p, const QRectF &r)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, QColor(0xf7, 0xfb, 0xfd));
    g.setColorAt(0.3, skin::mist);
    g.setColorAt(1, QColor(0xe6, 0xef, 0xf4));
    p.fillRect(r, g);
    // The text may run down to y 237 of the box; the rule sits below it.
    p.fillRect(QRectF(16, 18, r.width() - 32, 1), alpha(skin::hairline, 160));
    boxEdges(p, r, true);
}

void pushButton(QPainter &p, const QRectF &r, const QString &label, bool primary, State state)
{
    // The face leaves 2 units at the bottom for the drop shadow drawn 1.5 units under it.
    const QRectF face = r.adjusted(1, 1, -1, -2);
    const qreal radius = 6;
    p.save();
    // The drop shadow is left out when pressed, so the button looks flat on the surface.
    if (state != State::Pressed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(10, 50, 70, 30));
        p.drawRoundedRect(face.translated(0, 1.5), radius, radius);
    }
    QLinearGradient g(0, face.top(), 0, face.bottom());
    QColor border;
    QColor ink;
    if (primary) {
        QColor base = skin::accent;
        if (state == State::Hover)
            base = QColor(0x45, 0xbf, 0xf7);
        if (state == State::Pressed)
            base = skin::accentDark;
        // lighter(112) and darker(112) spread the gradient 12% either way around the base; pressed
        // uses 100 and 104, for a flatter face.
        g.setColorAt(0, base.lighter(state == State::Pressed ? 100 : 112));
        g.setColorAt(1, base.darker(state == State::Pressed ? 104 : 112));
        border = skin::accentDark.darker(112);
        ink = Qt::white;
    } else {
        g.setColorAt(0, state == State::Pressed ? QColor(0xdd, 0xe7, 0xee) : Qt::white);
        g.setColorAt(1, state == State::Hover ? QColor(0xe3, 0xf4, 0xfd)
                                              : (state == State::Pressed ? QColor(0xea, 0xf0, 0xf4)
                                                                         : QColor(0xe8, 0xef, 0xf4)));
        // On hover the secondary button takes the accent colour for its border and a dark accent
        // for its label.
        border = state == State::Hover ? skin::accent : QColor(0xb2, 0xc6, 0xd3);
        ink = state == State::Hover ? skin::accentDark.darker(120) : skin::ink;
    }
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    p.drawRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // Normal and hover get a light highlight line under the top edge; pressed gets a dark inner
    // shadow line there instead. Both stop `radius` units from each end, clear of the rounded
    // corners.
    if (state != State::Pressed) {
        p.setPen(QPen(QColor(255, 255, 255, primary ? 90 : 200), 1));
        p.drawLine(QPointF(face.left() + radius, face.top() + 1.5), QPointF(face.right() - radius, face.top() + 1.5));
    } else {
        p.setPen(QPen(QColor(0, 0, 0, 40), 2));
        p.drawLine(QPointF(face.left() + radius, face.top() + 2), QPointF(face.right() - radius, face.top() + 2));
    }
    p.restore();
    // The label moves one unit down when pressed.
    const QPointF shift = state == State::Pressed ? QPointF(0, 1) : QPointF();
    QFont f = sans(16, true);
    // Multi-character labels get 4 units of extra spacing per character; one-character labels such
    // as 是 and 否 get none.
    f.setLetterSpacing(QFont::AbsoluteSpacing, label.size() == 1 ? 0 : 4);
    text(p, face.translated(shift), Qt::AlignCenter, label, f, ink);
}

// --- the splash ----------------------------------------------------------------------

void capsule(QPainter &p, const QPointF &centre, qreal angle, qreal length, qreal thickness)
{
    p.save();
    // Translating to `centre` and rotating by `angle` degrees means `body` can be laid out level
    // and centred on the origin.
    p.translate(centre);
    p.rotate(angle);
    const QRectF body(-length / 2, -thickness / 2, length, thickness);
    // The corner radius of half the thickness makes the ends full semicircles.
    const QPainterPath whole = rounded(body, thickness / 2);
    QPainterPath left;
    left.addRect(QRectF(body.left(), body.top(), length / 2, thickness));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 20, 35, 60));
    // The shadow is offset (2, 4) in the rotated frame, so it turns with the capsule.
    p.drawPath(whole.translated(2, 4));
    QLinearGradient gl(0, body.top(), 0, body.bottom());
    gl.setColorAt(0, QColor(0x6f, 0xd3, 0xff));
    gl.setColorAt(1, skin::accentDark);
    p.setBrush(gl);
    // Clipping the whole shape to the left half rectangle gives the blue half with its rounded
    // end; subtracting the same rectangle gives the white half.
    p.drawPath(whole.intersected(left));
    QLinearGradient gr(0, body.top(), 0, body.bottom());
    gr.setColorAt(0, Qt::white);
    gr.setColorAt(1, QColor(0xd6, 0xe8, 0xf0));
    p.setBrush(gr);
    p.drawPath(whole.subtracted(left));
    p.setBrush(QColor(255, 255, 255, 120));
    // A highlight streak along the upper part. For the logo's capsule (length 17, thickness 7) it
    // starts 2.45 units in, is about 10.5 long and 1.12 high.
    p.drawRoundedRect(QRectF(body.left() + thickness * 0.35, body.top() + thickness * 0.16, length * 0.62,
                             thickness * 0.16),
                      thickness * 0.08, thickness * 0.08);
    p.setPen(QPen(QColor(0, 40, 60, 50), 1));
    // A faint seam at x 0, where the two halves meet.
    p.drawLine(QPointF(0, body.top() + 1), QPointF(0, body.bottom() - 1));
    p.restore();
}

void leafShape(QPainter &p, const QPointF &base, qreal angle, qreal length, const QColor &light, const QColor &dark)
{
    p.save();
    p.translate(base);
    p.rotate(angle);
    QPainterPath leaf;
    leaf.moveTo(0, 0);
    // Two mirrored cubic curves from the base to the tip at `length` make a lens-shaped leaf lying
    // along the x axis before rotation.
    leaf.cubicTo(length * 0.25, -length * 0.32, length * 0.75, -length * 0.3, length, 0);
    leaf.cubicTo(length * 0.75, length * 0.3, length * 0.25, length * 0.32, 0, 0);
    QLinearGradient g(0, -length * 0.3, 0, length * 0.3);
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(leaf);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(length * 0.08, 0), QPointF(length * 0.86, 0));
    // The vein pairs start at 30%, 50% and 70% of the length, each rising 12% of the length to
    // either side of the midrib.
    for (qreal t : {0.3, 0.5, 0.7}) {
        p.drawLine(QPointF(length * t, 0), QPointF(length * (t + 0.12), -length * 0.12));
        p.drawLine(QPointF(length * t, 0), QPointF(length * (t + 0.12), length * 0.12));
    }
    p.restore();
}

void openBook(QPainter &p, const QPointF &spineTop, qreal halfWidth, qreal height)
{
    const qreal x = spineTop.x();
    const qreal y = spineTop.y();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 20, 35, 55));
    QPainterPath shadowPath;
    // The ground shadow lies 6 units below the spine's bottom and is 5% wider than the book.
    shadowPath.addEllipse(QPointF(x, y + height + 6), halfWidth * 1.05, 7);
    p.drawPath(shadowPath);
    // Side -1 draws the left page and +1 the right; every x offset is multiplied by `side` to
    // mirror it.
    for (int side : {-1, 1}) {
        QPainterPath page;
        page.moveTo(x, y + 6);
        // Each page rises from the spine's top, curves above it, and drops to the outer corner at
        // the spine's height.
        page.cubicTo(x + side * halfWidth * 0.35, y - 8, x + side * halfWidth * 0.75, y - 8, x + side * halfWidth, y);
        page.lineTo(x + side * halfWidth, y + height - 6);
        page.cubicTo(x + side * halfWidth * 0.75, y + height - 14, x + side * halfWidth * 0.35, y + height - 14, x,
                     y + height);
        page.closeSubpath();
        // The gradient runs horizontally from the spine outwards, so each page is darker near the
        // spine.
        QLinearGradient g(x, 0, x + side * halfWidth, 0);
        g.setColorAt(0, QColor(0xdc, 0xec, 0xf3));
        g.setColorAt(0.25, Qt::white);
        g.setColorAt(1, QColor(0xf2, 0xf8, 0xfb));
        p.setBrush(g);
        p.setPen(QPen(QColor(0xa9, 0xcb, 0xdb), 1));
        p.drawPath(page);
        p.setPen(QPen(alpha(skin::teal, 110), 1.6, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 4; ++i) {
            // Four lines spaced (height - 26) / 4 apart. With height 78 they sit at y + 12, 25, 38
            // and 51, and each rises 4 units towards the outer edge.
            const qreal ly = y + 12 + i * (height - 26) / 4.0;
            p.drawLine(QPointF(x + side * halfWidth * 0.18, ly + 2), QPointF(x + side * halfWidth * 0.82, ly - 2));
        }
    }
    p.restore();
}

void sparkle(QPainter &p, const QPointF &c, qreal r, int a)
{
    QPainterPath s;
    s.moveTo(c.x(), c.y() - r);
    // Each quad curve uses the centre as its control point, so the four-pointed star has concave
    // sides.
    s.quadTo(c.x(), c.y(), c.x() + r, c.y());
    s.quadTo(c.x(), c.y(), c.x(), c.y() + r);
    s.quadTo(c.x(), c.y(), c.x() - r, c.y());
    s.quadTo(c.x(), c.y(), c.x(), c.y() - r);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, a));
    p.drawPath(s);
    p.restore();
}

void splash(QPainter &p, const QRectF &r)
{
    // The background gradient runs diagonally from the top left to the bottom right corner.
    QLinearGradient bg(0, 0, r.width(), r.height());
    bg.setColorAt(0, QColor(0x08, 0x33, 0x4b));
    bg.setColorAt(0.6, QColor(0x0f, 0x5c, 0x7a));
    bg.setColorAt(1, QColor(0x13, 0x7f, 0x9c));
    p.fillRect(r, bg);
    QRadialGradient glow(QPointF(410, 110), 230);
    glow.setColorAt(0, QColor(0x21, 0xaf, 0xf3, 90));
    glow.setColorAt(1, QColor(0x21, 0xaf, 0xf3, 0));
    p.fillRect(r, glow);
    p.save();
    p.setPen(QPen(QColor(255, 255, 255, 20), 1.2));
    p.setBrush(Qt::NoBrush);
    // Two faint rings around the motif, which centres near (408, 128).
    p.drawEllipse(QPointF(408, 128), 112, 112);
    p.drawEllipse(QPointF(408, 128), 86, 86);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 10));
    p.drawEllipse(QPointF(-30, 300), 170, 170);
    p.restore();

    // the motif: a book, a capsule over it and a leaf
    openBook(p, QPointF(408, 170), 78, 58);
    leafShape(p, QPointF(420, 150), -62, 82, QColor(0x8c, 0xe8, 0xb4), QColor(0x1f, 0x9e, 0x68));
    leafShape(p, QPointF(404, 154), -128, 58, QColor(0x7a, 0xdc, 0xa6), QColor(0x1a, 0x8a, 0x5c));
    capsule(p, QPointF(400, 110), -30, 104, 36);
    sparkle(p, QPointF(330, 70), 7, 170);
    sparkle(p, QPointF(486, 82), 5, 140);
    sparkle(p, QPointF(478, 196), 4, 120);

    // the name
    QFont name = serif(62, true);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.save();
    p.setFont(name);
    // The name is drawn twice: a translucent dark copy 2 units down and right, then white on top,
    // for a drop shadow.
    p.setPen(QColor(0, 20, 35, 90));
    p.drawText(QRectF(38, 52, 260, 84), Qt::AlignLeft | Qt::AlignVCenter, u("知途学"));
    p.setPen(Qt::white);
    p.drawText(QRectF(36, 50, 260, 84), Qt::AlignLeft | Qt::AlignVCenter, u("知途学"));
    p.restore();
    QFont caption = serif(21);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 9);
    text(p, QRectF(40, 134, 260, 30), Qt::AlignLeft | Qt::AlignVCenter, u("墨岚题苑"), caption,
         QColor(0xbf, 0xe8, 0xf7));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(skin::accent);
    p.drawRoundedRect(QRectF(40, 178, 168, 30), 15, 15);
    p.restore();
    text(p, QRectF(40, 178, 168, 30), Qt::AlignCenter, u("医药中级 · 考试练习"), sans(15, true), Qt::white);

    // A faint rule inset 36 units on both sides. The two lines under it share that inset: the
    // right one's box ends at width - 276 + 240 = width - 36.
    p.fillRect(QRectF(36, 240, r.width() - 72, 1), QColor(255, 255, 255, 38));
    text(p, QRectF(36, 246, 240, 24), Qt::AlignLeft | Qt::AlignVCenter,
         u("版本 ") + QStringLiteral(ZT_VERSION), sans(12), QColor(0xa8, 0xd2, 0xe2));
    text(p, QRectF(r.width() - 276, 246, 240, 24), Qt::AlignRight | Qt::AlignVCenter, u("正在启动，请稍候…"),
         sans(12), QColor(0xa8, 0xd2, 0xe2));
}

// --- main window -------------------------------------------------------------------

void logo(QPainter &p, const QRectF &)
{
    // a rounded emblem with a small capsule, then the name
    const QRectF emblem(1, 2, 24, 24);
    QLinearGradient g(0, emblem.top(), 0, emblem.bottom());
    g.setColorAt(0, QColor(0x4c, 0xc4, 0xf7));
    g.setColorAt(1, skin::accentDark);
    p.save();
    p.setPen(QPen(QColor(255, 255, 255, 120), 1));
    p.setBrush(g);
    p.drawRoundedRect(emblem, 6, 6);
    p.restore();
    // The capsule lies on the emblem's centre (13, 14), rotated -35°, only 17 units long.
    capsule(p, emblem.center(), -35, 17, 7);
    text(p, QRectF(31, 0, 64, 28), Qt::AlignLeft | Qt::AlignVCenter, u("知途学"), serif(17, true), Qt::white);
}

void homeSectionTitle(QPainter &p, qreal x, qreal y, const QString &title)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(skin::accent);
    // The bar's 16 units sit 4 units below the top of the 24-unit text line, centring it on the
    // title.
    p.drawRoundedRect(QRectF(x, y + 4, 4, 16), 2, 2);
    p.restore();
    text(p, QRectF(x + 11, y, 200, 24), Qt::AlignLeft | Qt::AlignVCenter, title, sans(16, true), skin::ink);
}

void calendar(QPainter &p, const QRectF &r)
{
    shadow(p, r, 10, 5, 12);
    p.save();
    p.setPen(QPen(skin::hairline, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 10, 10);
    QPainterPath head;
    // Intersecting the card's rounded outline with the top 30-unit band gives a header with
    // rounded top corners and a straight bottom edge.
    head.addRoundedRect(r, 10, 10);
    QPainterPath band;
    band.addRect(QRectF(r.left(), r.top(), r.width(), 30));
    QLinearGradient g(0, r.top(), 0, r.top() + 30);
    g.setColorAt(0, QColor(0x45, 0xbf, 0xf7));
    g.setColorAt(1, skin::accentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(head.intersected(band));
    // rings
    p.setBrush(Qt::white);
    // The two binding rings go from 6 units above the card's top to 8 below it, 28 units in from
    // each side.
    for (qreal x : {r.left() + 28, r.right() - 28}) {
        p.setPen(QPen(QColor(0x0b, 0x5d, 0x82), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, r.top() - 6), QPointF(x, r.top() + 8));
    }
    p.restore();
    text(p, QRectF(r.left(), r.top(), r.width(), 30), Qt::AlignCenter, u("考试日"), sans(14, true), Qt::white);
    // days as dots, one marked
    p.save();
    p.setPen(Qt::NoPen);
    // Seven columns share the width less 12 units of margin on each side. For the 140-wide
    // calendar a cell is 116 / 7 ≈ 16.6 units.
    const qreal cell = (r.width() - 24) / 7.0;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 7; ++col) {
            const QPointF c(r.left() + 12 + cell * (col + 0.5), r.top() + 44 + row * 15);
            // Only the dot at row 2, column 4 is drawn as a coral day; at 140 wide its centre is
            // near (left + 86.6, top + 74).
            if (row == 2 && col == 4) {
                p.setBrush(skin::coral);
                p.drawEllipse(c, 6, 6);
            } else {
                p.setBrush(QColor(0xc9, 0xdb, 0xe6));
                p.drawEllipse(c, 2.2, 2.2);
            }
        }
    }
    p.restore();
}

void featureBox(QPainter &p, const QRectF &r, Glyph glyph, const QColor &tint, const QString &title,
                const QString &line)
{
    const qreal cy = r.center().y();
    p.save();
    p.setPen(QPen(QColor(0xe0, 0xeb, 0xf1), 1));
    p.setBrush(skin::mist);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(tint, 36));
    // The tinted disc is centred at left + 30; the 28-unit glyph box starting at left + 16 has the
    // same centre.
    p.drawEllipse(QPointF(r.left() + 30, cy), 18, 18);
    p.restore();
    drawGlyph(p, glyph, QRectF(r.left() + 16, cy - 14, 28, 28), tint, 3.4);
    // The title sits in the 22 units above the vertical centre, and the second line in the 20
    // units below it.
    text(p, QRectF(r.left() + 56, cy - 22, r.width() - 60, 22), Qt::AlignLeft | Qt::AlignVCenter, title,
         sans(15, true), skin::ink);
    text(p, QRectF(r.left() + 56, cy + 1, r.width() - 60, 20), Qt::AlignLeft | Qt::AlignVCenter, line, sans(12),
         skin::muted);
}

void medicineBottle(QPainter &p, const QPointF &c)
{
    p.save();
    const QRectF body(c.x() - 30, c.y() - 22, 60, 70);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 50, 70, 30));
    // The floor shadow is a flat ellipse 4 units below the bottle's base.
    p.drawEllipse(QPointF(c.x(), body.bottom() + 4), 40, 6);
    QLinearGradient g(body.left(), 0, body.right(), 0);
    g.setColorAt(0, QColor(0x2a, 0x9f, 0xc4));
    g.setColorAt(0.45, QColor(0x55, 0xc8, 0xea));
    g.setColorAt(1, QColor(0x17, 0x7a, 0x9b));
    p.setBrush(g);
    p.drawRoundedRect(body, 12, 12);
    // cap
    QLinearGradient cap(0, c.y() - 42, 0, c.y() - 24);
    cap.setColorAt(0, Qt::white);
    cap.setColorAt(1, QColor(0xd3, 0xe3, 0xea));
    p.setBrush(cap);
    p.setPen(QPen(QColor(0xa9, 0xc4, 0xd1), 1));
    p.drawRoundedRect(QRectF(c.x() - 22, c.y() - 42, 44, 18), 5, 5);
    // label with a cross
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(body.left() + 8, c.y() - 4, body.width() - 16, 34), 4, 4);
    // The cross on the label is two overlapping rounded bars in the leaf colour.
    p.setBrush(skin::leaf);
    p.drawRoundedRect(QRectF(c.x() - 3.5, c.y() + 2, 7, 22), 1.5, 1.5);
    p.drawRoundedRect(QRectF(c.x() - 11, c.y() + 9.5, 22, 7), 1.5, 1.5);
    p.setBrush(QColor(255, 255, 255, 70));
    // A translucent strip down the left side of the bottle, as a reflection.
    p.drawRoundedRect(QRectF(body.left() + 6, body.top() + 6, 7, body.height() - 12), 3.5, 3.5);
    p.restore();
    // The capsules are drawn after the restore; capsule() saves and restores the painter itself.
    capsule(p, c + QPointF(40, 38), 25, 34, 13);
    capsule(p, c + QPointF(-42, 42), -15, 30, 11);
}

void homeBackground(QPainter &p, const QRectF &r)
{
    QLinearGradient bg(0, 0, 0, r.height());
    bg.setColorAt(0, skin::pageTop);
    bg.setColorAt(1, skin::pageBottom);
    // Sized in the table as 1033 × 526; the ellipses that follow are only partly inside it and are
    // cut at its edges.
    p.fillRect(r, bg);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x21, 0xaf, 0xf3, 14));
    p.drawEllipse(QPointF(1010, 530), 170, 170);
    p.setBrush(QColor(0x16, 0x9c, 0xb5, 10));
    p.drawEllipse(QPointF(-40, -20), 150, 150);
    p.restore();

    // left card: countdown, features, advice
    const QRectF left(20, 16, 560, 492);
    card(p, left, 10);
    calendar(p, QRectF(62, 46, 140, 104));
    text(p, QRectF(245, 26, 250, 26), Qt::AlignLeft | Qt::AlignVCenter, u("考试倒计时"), sans(17, true), skin::ink);
    text(p, QRectF(245, 62, 145, 26), Qt::AlignRight | Qt::AlignVCenter, u("距离考试还有"), sans(16), skin::ink);
    p.save();
    p.setPen(QPen(QColor(0x9e, 0xd8, 0xf6), 1.2));
    p.setBrush(QColor(0xea, 0xf7, 0xfe));
    // The rounded box sits between the label, right-aligned to end at x 390, and "天", which starts
    // at x 470; the picture draws nothing inside it.
    p.drawRoundedRect(QRectF(393.5, 56.5, 70, 37), 8, 8);
    p.restore();
    text(p, QRectF(470, 62, 40, 26), Qt::AlignLeft | Qt::AlignVCenter, u("天"), sans(16), skin::ink);
    drawGlyph(p, glyphNotes, QRectF(520, 113, 22, 22), alpha(skin::accent, 190), 3.4);

    homeSectionTitle(p, 44, 172, u("学习功能"));
    // Three boxes 160 wide with 12-unit gaps start at x 44, 216 and 388; the last ends at 548,
    // inside the left card, which ends at 580.
    const qreal fw = 160;
    featureBox(p, QRectF(44, 208, fw, 82), glyphBank, skin::accent, u("章节练习"), u("即时判分 附带解析"));
    featureBox(p, QRectF(44 + fw + 12, 208, fw, 82), glyphStar, skin::amber, u("收藏笔记"), u("重点难点 随时回顾"));
    featureBox(p, QRectF(44 + 2 * (fw + 12), 208, fw, 82), glyphWrongBook, skin::coral, u("错题集"),
               u("查漏补缺 巩固提升"));

    // The plan card of the main window sits under this heading, the way
    // into the due reviews at the right end of its line.
    homeSectionTitle(p, 44, 322, u("今日计划"));

    // middle card: a picture, web links, a tip
    const QRectF middle(592, 16, 148, 492);
    card(p, middle, 10);
    // x 666 is the middle card's centre: 592 + 148 / 2.
    medicineBottle(p, QPointF(666, 84));
    homeSectionTitle(p, 600, 152, u("常用网址"));
    p.fillRect(QRectF(604, 275, 124, 1), skin::hairline);
    text(p, QRectF(604, 284, 124, 24), Qt::AlignLeft | Qt::AlignVCenter, u("学习小贴士"), sans(14, true),
         skin::accentDark);
    text(p, QRectF(604, 312, 124, 180), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
         u("每天练习一个章节，做完即看解析；错题当天回顾一遍。考前完成几次模拟考试，熟悉四个部分的节奏与时间。"),
         sans(13), skin::muted);

    // right column: the heading; the tiles are pictures of their own
    homeSectionTitle(p, 752, 16, u("学习中心"));
}

// A link tile of the right column: icon disc, title, line, chevron.
void tile(QPainter &p, const QRectF &r, Glyph glyph, const QColor &tint, const QString &title, const QString &line)
{
    // The face leaves 5 units below for the card's shadow and small margins elsewhere.
    const QRectF face = r.adjusted(3, 2, -3, -5);
    card(p, face, 9);
    p.save();
    QLinearGradient disc(0, face.top() + 12, 0, face.top() + 52);
    disc.setColorAt(0, tint.lighter(118));
    disc.setColorAt(1, tint);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    // The disc is centred at face.left() + 32. The 28-unit glyph box from face.left() + 18 shares
    // that centre, so the white glyph sits inside the disc.
    p.drawEllipse(QPointF(face.left() + 32, face.center().y()), 20, 20);
    p.restore();
    drawGlyph(p, glyph, QRectF(face.left() + 18, face.center().y() - 14, 28, 28), Qt::white, 3.6);
    text(p, QRectF(face.left() + 62, face.top() + 9, 150, 24), Qt::AlignLeft | Qt::AlignVCenter, title, sans(16, true),
         skin::ink);
    text(p, QRectF(face.left() + 62, face.top() + 32, 160, 20), Qt::AlignLeft | Qt::AlignVCenter, line, sans(12),
         skin::muted);
    p.save();
    p.setPen(QPen(QColor(0xa6, 0xbd, 0xca), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c(face.right() - 18, face.center().y());
    // The chevron is a polyline pointing right, 18 units in from the face's right edge.
    p.drawPolyline(QPolygonF({c + QPointF(-3, -6), c + QPointF(3, 0), c + QPointF(-3, 6)}));
    p.restore();
}

// A web link of the middle column.
void webLink(QPainter &p, const QRectF &r, Glyph glyph, const QString &label)
{
    // The half-unit insets keep the 1-unit outline crisp, and the larger bottom inset leaves the
    // last row clear.
    const QRectF face = r.adjusted(0.5, 0.5, -0.5, -1.5);
    p.save();
    QLinearGradient g(0, face.top(), 0, face.bottom());
    g.setColorAt(0, QColor(0xf3, 0xfa, 0xfe));
    g.setColorAt(1, QColor(0xe1, 0xf2, 0xfc));
    p.setPen(QPen(QColor(0xa9, 0xdb, 0xf5), 1));
    p.setBrush(g);
    p.drawRoundedRect(face, 6, 6);
    p.restore();
    drawGlyph(p, glyph, QRectF(face.left() + 10, face.center().y() - 9, 18, 18), skin::accentDark, 3.6);
    text(p, QRectF(face.left() + 34, face.top(), face.width() - 40, face.height()), Qt::AlignLeft | Qt::AlignVCenter,
         label, sans(14, true), skin::accentDark.darker(125));
}

void practiceTile(QPainter &p, const QRectF &r)
{
    const QRectF face = r.adjusted(4, 3, -4, -7);
    // The shadow spreads 6 units at strength 22: alphas from 22/6+1 = 4 on the outside to 23 under
    // the face.
    shadow(p, face, 12, 6, 22);
    QLinearGradient g(face.topLeft(), face.bottomRight());
    g.setColorAt(0, QColor(0x3c, 0xc0, 0xf8));
    g.setColorAt(1, QColor(0x0f, 0x7d, 0xc2));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(face, 12, 12);
    // The clip keeps the two decorative circles, which overhang the corners, inside the rounded
    // face; the restore drops it before the glyph and text.
    p.setClipPath(rounded(face, 12));
    p.setBrush(QColor(255, 255, 255, 24));
    p.drawEllipse(QPointF(face.right() - 20, face.top() + 10), 70, 70);
    p.setBrush(QColor(255, 255, 255, 14));
    p.drawEllipse(QPointF(face.left() + 30, face.bottom() + 20), 60, 60);
    p.restore();
    drawGlyph(p, glyphExam, QRectF(face.left() + 18, face.top() + 18, 50, 50), Qt::white, 3.0);
    text(p, QRectF(face.left() + 80, face.top() + 16, 150, 32), Qt::AlignLeft | Qt::AlignVCenter, u("开始练习"),
         sans(24, true), Qt::white);
    text(p, QRectF(face.left() + 80, face.top() + 48, 150, 22), Qt::AlignLeft | Qt::AlignVCenter,
         u("进入考试题库"), sans(13), QColor(0xdf, 0xf4, 0xfe));
    // The button spans the face less 18 units on each side and is 34 units high; a radius of 17
    // makes its ends half circles.
    const QRectF button(face.left() + 18, face.bottom() - 50, face.width() - 36, 34);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(button, 17, 17);
    p.restore();
    text(p, button, Qt::AlignCenter, u("逐章练习  ›"), sans(15, true), skin::accentDark);
}

void separatorLine(QPainter &p, const QRectF &r)
{
    // The gradient runs along the width, fading from alpha 150 to 30 over the outer 15% at each
    // end.
    QLinearGradient g(0, 0, r.width(), 0);
    g.setColorAt(0, alpha(skin::accent, 30));
    g.setColorAt(0.15, alpha(skin::accent, 150));
    g.setColorAt(0.85, alpha(skin::accent, 150));
    g.setColorAt(1, alpha(skin::accent, 30));
    p.fillRect(r, g);
}

void bottomStrip(QPainter &p, const QRectF &r)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, QColor(0x10, 0x55, 0x72));
    g.setColorAt(1, skin::titleBottom);
    p.fillRect(r, g);
    // Dark then light lines on the top two rows, like the toolbar's top edge.
    p.fillRect(QRectF(0, 0, r.width(), 1), QColor(0, 0, 0, 60));
    p.fillRect(QRectF(0, 1, r.width(), 1), QColor(255, 255, 255, 28));
}

// --- trees and the practice window ---------------------------------------------------------

void treeFolder(QPainter &p, const QRectF &, bool open)
{
    // Tree icons ignore their rectangle and draw in fixed coordinates for 16 × 16 pictures; the .5
    // values put the 1-unit outlines on pixel centres.
    p.save();
    p.setPen(QPen(QColor(0xb8, 0x7a, 0x10), 1));
    p.setBrush(QColor(0xf6, 0xc3, 0x4f));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    QLinearGradient g(0, 6, 0, 14);
    g.setColorAt(0, QColor(0xff, 0xe0, 0x8a));
    g.setColorAt(1, QColor(0xf4, 0xb7, 0x35));
    p.setBrush(g);
    QPainterPath front;
    // An open folder's front is a shape leaning to the right; a closed one is a plain rectangle
    // over the back.
    if (open) {
        front.moveTo(3.5, 7.5);
        front.lineTo(15.5, 7.5);
        front.lineTo(13.5, 13.5);
        front.lineTo(1.5, 13.5);
    } else {
        front.moveTo(1.5, 6.5);
        front.lineTo(14.5, 6.5);
        front.lineTo(14.5, 13.5);
        front.lineTo(1.5, 13.5);
    }
    front.closeSubpath();
    p.drawPath(front);
    p.restore();
}

void treePage(QPainter &p, const QRectF &, bool selected)
{
    p.save();
    // The selected page is filled with the accent colour and gets white lines; otherwise it is
    // white with teal lines.
    p.setPen(QPen(selected ? skin::accentDark : QColor(0x6f, 0x95, 0xa8), 1));
    p.setBrush(selected ? skin::accent : Qt::white);
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10, 1.5);
    page.lineTo(13.5, 5);
    page.lineTo(13.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.drawPath(page);
    // These two lines mark the folded corner cut at (10, 1.5) to (13.5, 5).
    p.drawLine(QPointF(10, 1.5), QPointF(10, 5));
    p.drawLine(QPointF(10, 5), QPointF(13.5, 5));
    p.setPen(QPen(selected ? Qt::white : skin::teal, 1));
    for (qreal y : {7.5, 9.5, 11.5})
        p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
    p.restore();
}

// The practice window's side column. The column grows with the number of
// question boxes and stretches this picture, so it holds nothing that would
// show the stretch.
void practiceColumn(QPainter &p, const QRectF &r)
{
    // Only a vertical gradient and a full-height hairline on the left edge.
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, QColor(0xfa, 0xfc, 0xfe));
    g.setColorAt(1, QColor(0xe8, 0xf1, 0xf6));
    p.fillRect(r, g);
    p.fillRect(QRectF(0, 0, 1, r.height()), skin::hairline);
}

// The backup and restore dialogs: the path label left of the field at
// (92, 33), a note in the middle, a strip behind the buttons at the bottom.
void pathDialog(QPainter &p, const QRectF &r, Glyph glyph, const QString &label, const QString &note)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, skin::pageTop);
    g.setColorAt(1, skin::pageBottom);
    p.fillRect(r, g);
    // The label box spans x 8 to 88 and is right-aligned, ending 4 units before the field at x 92.
    text(p, QRectF(8, 33, 80, 21), Qt::AlignRight | Qt::AlignVCenter, label, sans(13), skin::ink);
    drawGlyph(p, glyph, QRectF(26, 82, 40, 40), skin::teal, 3.2);
    text(p, QRectF(80, 76, r.width() - 100, 52), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, note, sans(12),
         skin::muted);
    // The button strip fills everything from y 166 down, with a hairline on its top edge.
    p.fillRect(QRectF(0, 166, r.width(), r.height() - 166), skin::mist);
    p.fillRect(QRectF(0, 166, r.width(), 1), skin::hairline);
}

// The notes window: one card behind the question panel (8, 8) and the memo
// (8, 301) with a line between them, and a band behind the two buttons.
void notesBackground(QPainter &p, const QRectF &r)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, skin::pageTop);
    g.setColorAt(1, skin::pageBottom);
    p.fillRect(r, g);
    // The card covers y 3 to 468. The line at y 297 sits just above the memo at y 301, and the
    // button band starts at 469, right below the card.
    card(p, QRectF(3, 3, r.width() - 6, 465), 6);
    p.fillRect(QRectF(8, 297, r.width() - 16, 1), skin::hairline);
    p.fillRect(QRectF(0, 469, r.width(), r.height() - 469), skin::mist);
    p.fillRect(QRectF(0, 469, r.width(), 1), skin::hairline);
    drawGlyph(p, glyphNotes, QRectF(18, 478, 26, 26), skin::amber, 3.0);
    text(p, QRectF(52, 472, 300, 38), Qt::AlignLeft | Qt::AlignVCenter, u("学习笔记"), sans(13, true), skin::muted);
}

// The search dialog's body below its 34-pixel title: the text on top, a
// card behind the four scope boxes (x 52 and 242, y 132 and 170), a band
// behind the two buttons (y 243).
void searchBackground(QPainter &p, const QRectF &r)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, skin::pageTop);
    g.setColorAt(1, skin::pageBottom);
    p.fillRect(r, g);
    // The card spans y 94 to 206 and holds the heading and the hairline at y 125, above the scope
    // boxes at 132 and 170.
    card(p, QRectF(18, 94, r.width() - 36, 112), 6);
    drawGlyph(p, glyphSearch, QRectF(30, 102, 18, 18), skin::teal, 3.6);
    text(p, QRectF(54, 100, 200, 22), Qt::AlignLeft | Qt::AlignVCenter, u("查询范围"), sans(12, true), skin::muted);
    p.fillRect(QRectF(30, 125, r.width() - 60, 1), skin::hairline);
    p.fillRect(QRectF(0, 226, r.width(), r.height() - 226), skin::mist);
    p.fillRect(QRectF(0, 226, r.width(), 1), skin::hairline);
    // With the bottom edge drawn too, this piece closes the dialog's outline on three sides under
    // its title.
    boxEdges(p, r, true);
}

// --- the table -------------------------------------------------------------------------------

// Three rows, "<base>_1<ext1>", "_2<ext2>", "_3<ext3>".
void buttonStates(QList<Picture> &out, const QString &base, QSize size, const QStringList &exts,
                  const std::function<void(QPainter &, const QRectF &, State)> &draw)
{
    // The order fixes the suffixes: _1 is normal, _2 hover, _3 pressed. `exts` needs at least
    // three entries, one for each.
    const State states[] = {State::Normal, State::Hover, State::Pressed};
    for (int i = 0; i < 3; ++i) {
        const State s = states[i];
        // The lambda copies `draw` and `s`, so each picture keeps its own drawing function after
        // this call returns.
        out.append({base + QStringLiteral("_%1").arg(i + 1) + exts[i], size,
                    [draw, s](QPainter &p, const QRectF &r) { draw(p, r, s); }});
    }
}

QList<Picture> pictures()
{
    QList<Picture> t;

    // start-up
    t.append({QStringLiteral("Splash.jpg"), {521, 283}, splash});

    // message box: the kinds' icons, the strips and the buttons
    const struct {
        const char *stem;
        Badge kind;
    } badges[] = {{"MInfo", Badge::Info}, {"MWarning", Badge::Warning}, {"MError", Badge::Error},
                  {"MQuestion", Badge::Question}};
    for (const auto &b : badges) {
        const Badge kind = b.kind;
        // One drawing serves both sizes: the .png at 64 and the .ico at 32, which is still above
        // badge()'s 24-pixel small limit.
        const Draw draw = [kind](QPainter &p, const QRectF &r) { badge(p, r, kind); };
        t.append({QString::fromLatin1(b.stem) + QStringLiteral(".png"), {64, 64}, draw});
        t.append({QString::fromLatin1(b.stem) + QStringLiteral(".ico"), {32, 32}, draw});
    }
    t.append({QStringLiteral("msgbox_title.png"), {477, 33}, msgboxTitle});
    // The box is 292 high: 33 for the title and 98 for the button strip leave 161 for the body.
    t.append({QStringLiteral("msgbox_body.png"), {477, 292 - 33 - 98}, msgboxBody});
    t.append({QStringLiteral("msgbox_buttons.png"), {477, 98}, msgboxButtons});
    const QStringList png3 = {QStringLiteral(".png"), QStringLiteral(".png"), QStringLiteral(".png")};
    // The close button here is stored as PNG, so it is not opaque and keeps its transparency.
    buttonStates(t, QStringLiteral("msgbox_close"), {27, 22}, png3,
                 [](QPainter &p, const QRectF &r, State s) { chromeButton(p, r, Chrome::Close, s, false); });
    const struct {
        const char *base;
        const char *label;
        bool primary;
    } boxButtons[] = {{"msgbox_ok", "确定", true},
                      {"msgbox_yes", "是", true},
                      {"msgbox_no", "否", false},
                      {"msgbox_cancel", "取消", false},
                      // the choices for an exam the program's end cut short
                      {"msgbox_resume", "继续考试", true},
                      {"msgbox_handin", "交卷", false},
                      {"msgbox_abandon", "放弃考试", false}};
    for (const auto &b : boxButtons) {
        const QString label = u(b.label);
        const bool primary = b.primary;
        // Each entry makes three pictures, such as msgbox_ok_1.png, msgbox_ok_2.png and
        // msgbox_ok_3.png.
        buttonStates(t, QString::fromLatin1(b.base), {120, 35}, png3,
                     [label, primary](QPainter &p, const QRectF &r, State s) { pushButton(p, r, label, primary, s); });
    }

    // main window: strips, logo, window buttons
    t.append({QStringLiteral("rzpnlTop.png"), {1033, 34}, [](QPainter &p, const QRectF &r) { titleStrip(p, r); }});
    t.append({QStringLiteral("logo.png"), {96, 28}, logo});
    t.append({QStringLiteral("Pnl_Bottom.png"), {1033, 33}, bottomStrip});
    const QStringList chromeExts = {QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpg")};
    const struct {
        const char *name;
        Chrome kind;
    } chrome[] = {{"imgMin", Chrome::Min}, {"imgMax", Chrome::Max}, {"imgClose", Chrome::Close}};
    for (const auto &c : chrome) {
        const Chrome kind = c.kind;
        buttonStates(t, QString::fromLatin1(c.name), {27, 22}, chromeExts, [kind](QPainter &p, const QRectF &r, State s) {
            // Normal is stored as PNG and keeps transparency. Hover and pressed are JPEG, so they
            // are drawn opaque with the strip behind them.
            chromeButton(p, r, kind, s, s != State::Normal);
        });
    }
    // max1 shows the maximise glyph and max2 the restore glyph, both in the normal state.
    t.append({QStringLiteral("max1.png"), {27, 22},
              [](QPainter &p, const QRectF &r) { chromeButton(p, r, Chrome::Max, State::Normal, false); }});
    t.append({QStringLiteral("max2.png"), {27, 22},
              [](QPainter &p, const QRectF &r) { chromeButton(p, r, Chrome::Restore, State::Normal, false); }});

    // main window: the toolbar
    t.append({QStringLiteral("pnlTool.jpg"), {1033, 113}, toolbarBackground});
    const struct {
        const char *name;
        Glyph glyph;
        const char *label;
    } tools[] = {{"Img_HomePage", glyphHome, "首页"},           {"Img_KaoSTK", glyphBank, "考试题库"},
                 {"Img_KaoSTG", glyphOutline, "考试大纲"},       {"Img_MySC", glyphStar, "我的收藏"},
                 {"ImgPeopleMachine", glyphExam, "模拟考试"},    {"Img_ProblemSearch", glyphSearch, "试题搜索"},
                 {"Img_ErrorProblem", glyphWrongBook, "错题集"}, {"Img_SoftUpdate", glyphUpdate, "软件升级"}};
    const QStringList jpg3 = {QStringLiteral(".jpg"), QStringLiteral(".jpg"), QStringLiteral(".jpg")};
    // The first toolbar button is 110 wide and the other seven are 111, for 110 + 7 × 111 = 887
    // units in all.
    bool first = true;
    for (const auto &tool : tools) {
        const Glyph glyph = tool.glyph;
        const QString label = u(tool.label);
        buttonStates(t, QString::fromLatin1(tool.name), {first ? 110 : 111, 113}, jpg3,
                     [glyph, label](QPainter &p, const QRectF &r, State s) { toolbarButton(p, r, glyph, label, s); });
        first = false;
    }

    // main window: the home page and its links
    t.append({QStringLiteral("rzpnlMain_Home.jpg"), {1033, 706 - 34 - 113 - 33}, homeBackground});
    t.append({QStringLiteral("Img_Mnks.png"), {240, 150}, practiceTile});
    const struct {
        const char *name;
        Glyph glyph;
        QColor tint;
        const char *title;
        const char *line;
    } tiles[] = {{"on_line_problem", glyphCloudBank, skin::accent, "在线题库", "海量试题 在线练习"},
                 {"Img_phone", glyphPhone, skin::leaf, "手机学习", "随时随地 移动刷题"},
                 {"img_study_notes", glyphNotes, skin::amber, "学习笔记", "记录要点 温故知新"},
                 {"Image1", glyphBackup, skin::teal, "数据备份", "保存收藏、笔记与错题"},
                 {"Image12", glyphRestore, QColor(0x7a, 0x6c, 0xd9), "数据还原", "从备份文件恢复数据"},
                 {"img_stats", glyphChart, skin::coral, "学习统计", "进度 弱项 成绩走势"}};
    for (const auto &tl : tiles) {
        const Glyph glyph = tl.glyph;
        const QColor tint = tl.tint;
        const QString title = u(tl.title);
        const QString line = u(tl.line);
        // [=] copies the glyph, tint and both strings into the lambda, so each tile keeps its own
        // values after the loop.
        t.append({QString::fromLatin1(tl.name) + QStringLiteral(".png"), {256, 72},
                  [=](QPainter &p, const QRectF &r) { tile(p, r, glyph, tint, title, line); }});
    }
    t.append({QStringLiteral("Image14.png"), {136, 32},
              [](QPainter &p, const QRectF &r) { webLink(p, r, glyphGlobe, u("官方网站")); }});
    t.append({QStringLiteral("Image15.png"), {136, 32},
              [](QPainter &p, const QRectF &r) { webLink(p, r, glyphCloudBank, u("在线题库")); }});
    t.append({QStringLiteral("Image10.png"), {300, 1}, separatorLine});
    t.append({QStringLiteral("Image17.png"), {300, 1}, separatorLine});

    // trees: 0 and 1 top levels, 2 below them, 3 selected
    t.append({QStringLiteral("tree_node_0.png"), {16, 16}, [](QPainter &p, const QRectF &r) { treeFolder(p, r, false); }});
    // Node 1 is the open folder; browse.png below reuses the same drawing.
    t.append({QStringLiteral("tree_node_1.png"), {16, 16}, [](QPainter &p, const QRectF &r) { treeFolder(p, r, true); }});
    t.append({QStringLiteral("tree_node_2.png"), {16, 16}, [](QPainter &p, const QRectF &r) { treePage(p, r, false); }});
    t.append({QStringLiteral("tree_node_3.png"), {16, 16}, [](QPainter &p, const QRectF &r) { treePage(p, r, true); }});

    // practice window: its strips and window buttons are the main window's
    t.append({QStringLiteral("practice_column.png"), {218, 712 - 34 - 33}, practiceColumn});

    // backup and restore dialogs, and their browse button
    t.append({QStringLiteral("data_bak.jpg"), {400, 200}, [](QPainter &p, const QRectF &r) {
                  pathDialog(p, r, glyphBackup, u("备份路径："), u("把全部题库与个人数据（收藏、笔记、错题、考试日期）保存为一个备份文件。"));
              }});
    t.append({QStringLiteral("data_huiF.jpg"), {398, 199}, [](QPainter &p, const QRectF &r) {
                  pathDialog(p, r, glyphRestore, u("备份文件："), u("用备份文件替换当前数据；当前的收藏、笔记与错题将被备份中的内容取代。"));
              }});
    t.append({QStringLiteral("browse.png"), {16, 16}, [](QPainter &p, const QRectF &r) { treeFolder(p, r, true); }});

    // study-notes window
    t.append({QStringLiteral("notes_back.jpg"), {997, 514}, notesBackground});

    // search dialog
    t.append({QStringLiteral("search_title.png"), {450, 34}, msgboxTitle});
    // The 331-high dialog less its 34-unit title leaves 297 for the body.
    t.append({QStringLiteral("search_back.jpg"), {450, 331 - 34}, searchBackground});

    // The exam and feedback pictures are appended after all of these, to the same list.
    addExamPictures(t);
    addFeedbackPictures(t);
    return t;
}

} // namespace imagegen
