// The error-feedback dialog's background (997 × 514). The dialog places its
// widgets over it: the question browser at (8, 8, 980 × 287), the fault boxes
// in two columns at x 21 and 259 from y 321, 24 pixels apart, the memo at
// (498, 321, 489 × 113) and the buttons at the bottom centre. The picture
// writes what those widgets do not: the two group titles, the fault texts
// beside the boxes (in the dialog's order) and the thank-you line.

#include "tools/imagegen/Drawing.h"

#include <QLinearGradient>

namespace imagegen {

namespace {

constexpr qreal kFirstRow = 321;
constexpr qreal kRowStep = 24;
constexpr qreal kColumns[] = {21, 259};
constexpr qreal kBoxWidth = 20; // the check box's own square and its gap

const char *const kFaultTexts[] = {
    "试题图片不显示",   "试题不在考试大纲范围内", "试题不属于本学科",       "试题过于陈旧",     "试题有错别字",
    "解题思路与题干不符", "解题思路图片不显示",     "解题思路与答案相互矛盾", "解题思路有错别字", "试题与其他试题重复",
};

// A white card with a title on a tinted band along its top.
void groupCard(QPainter &p, const QRectF &r, const QString &title, Glyph glyph, const QColor &tint)
{
    card(p, r, 6);
    const QRectF band(r.left() + 1, r.top() + 1, r.width() - 2, 20);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(skin::mist);
    p.drawRoundedRect(band, 5, 5);
    p.fillRect(QRectF(band.left(), band.bottom() - 5, band.width(), 5), skin::mist);
    p.restore();
    p.fillRect(QRectF(r.left() + 1, band.bottom(), r.width() - 2, 1), skin::hairline);
    drawGlyph(p, glyph, QRectF(r.left() + 9, r.top() + 3, 15, 15), tint, 4.0);
    text(p, QRectF(r.left() + 30, r.top() + 1, r.width() - 40, 20), Qt::AlignLeft | Qt::AlignVCenter, title,
         sans(12, true), skin::ink);
}

void feedbackBackground(QPainter &p, const QRectF &r)
{
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, skin::pageTop);
    g.setColorAt(1, skin::pageBottom);
    p.fillRect(r, g);

    // Behind the question browser.
    card(p, QRectF(3, 3, r.width() - 6, 295), 6);

    groupCard(p, QRectF(8, 299, 482, 144), u("其他错误反馈"), glyphWrongBook, skin::coral);
    groupCard(p, QRectF(496, 299, 493, 144), u("错误的附加说明"), glyphNotes, skin::amber);

    for (int i = 0; i < 10; ++i) {
        const qreal x = kColumns[i / 5] + kBoxWidth;
        const qreal y = kFirstRow + (i % 5) * kRowStep;
        text(p, QRectF(x, y, 215, 20), Qt::AlignLeft | Qt::AlignVCenter, u(kFaultTexts[i]), sans(12.5), skin::ink);
    }
    // A hairline between the two columns of boxes.
    p.fillRect(QRectF(249, kFirstRow + 2, 1, 4 * kRowStep + 16), skin::hairline);

    p.fillRect(QRectF(0, 469, r.width(), r.height() - 469), skin::mist);
    p.fillRect(QRectF(0, 469, r.width(), 1), skin::hairline);
    drawGlyph(p, glyphStar, QRectF(18, 479, 22, 22), skin::amber, 3.0, skin::amber);
    text(p, QRectF(48, 472, 350, 38), Qt::AlignLeft | Qt::AlignVCenter,
         u("感谢您的反馈，我们会尽快核实并更正！"), sans(13, true), skin::muted);
}

} // namespace

void addFeedbackPictures(QList<Picture> &t)
{
    t.append({QStringLiteral("feedback_back.jpg"), {997, 514}, feedbackBackground});
}

} // namespace imagegen
