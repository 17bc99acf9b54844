// The simulated exam's pictures: the entry screens (backgrounds, the login
// panel, the cards, the help picture, the picture buttons), the exam
// window's strips, board and buttons, and the results window's title strip.
// Pictures that the windows stretch hold only vertical gradients and
// full-width lines; everything with text or shapes is drawn at the size the
// window shows it.

#include "tools/imagegen/Drawing.h"

#include <QLinearGradient>
#include <QRadialGradient>

namespace imagegen {

namespace {

const QColor kExamBlue(0x1a, 0x6f, 0xa8);
const QColor kGreen(0x2e, 0xa4, 0x4f);
const QColor kRed(0xe0, 0x3b, 0x3b);

// The background of both entry screens: a calm blue field with soft light.
void entryBackground(QPainter &p, const QRectF &r)
{
    // The gradient runs from y 0 to r.height() in painter coordinates, not from r.top(), so it
    // lines up with r only when r starts at the origin, as the full-picture rectangle does.
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, QColor(0x16, 0x6d, 0x9c));
    g.setColorAt(0.55, QColor(0x0f, 0x57, 0x82));
    g.setColorAt(1, QColor(0x0a, 0x3d, 0x5e));
    p.fillRect(r, g);
    p.save();
    p.setPen(Qt::NoPen);
    // The glow sits at mid-width, 18% down, with a radius of 55% of the width; for the 1280 × 800
    // backgrounds that is centre (640, 144) and radius 704. Its alpha fades from 46 to 0, so the
    // brush leaves pixels past the radius untouched.
    QRadialGradient glow(QPointF(r.width() * 0.5, r.height() * 0.18), r.width() * 0.55);
    glow.setColorAt(0, QColor(255, 255, 255, 46));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(glow);
    p.drawRect(r);
    // faint horizon lines
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    // Eight lines, 14 pixels apart, start at 72% of the height; at 800 pixels high they fall at y
    // 576, 590, … 674. The spacing is fixed and does not follow the height.
    for (int i = 0; i < 8; ++i) {
        const qreal y = r.height() * 0.72 + i * 14;
        p.drawLine(QPointF(0, y), QPointF(r.width(), y));
    }
    // Restoring returns the pen and brush to the caller, which draws on the same painter
    // afterwards.
    p.restore();
}

// A medical cross inside a ring: the emblem of the exam.
void emblem(QPainter &p, const QPointF &c, qreal radius, const QColor &colour)
{
    p.save();
    // All sizes follow the radius. The ring's pen is 8% of it, and the faded inner ring sits at
    // 82%. The cross arms are 2a long and 2b thick, where a is half and b is 0.17 of the radius.
    // At radius 46 that gives bars of about 15.6 × 46 with corners of about 3.1.
    p.setPen(QPen(colour, radius * 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, radius, radius);
    p.setPen(QPen(alpha(colour, 120), radius * 0.03));
    p.drawEllipse(c, radius * 0.82, radius * 0.82);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal a = radius * 0.5;
    const qreal b = radius * 0.17;
    p.drawRoundedRect(QRectF(c.x() - b, c.y() - a, 2 * b, 2 * a), b * 0.4, b * 0.4);
    p.drawRoundedRect(QRectF(c.x() - a, c.y() - b, 2 * a, 2 * b), b * 0.4, b * 0.4);
    p.restore();
}

// A white panel with a thin frame and a coloured band at its top.
void framedPanel(QPainter &p, const QRectF &r, const QString &heading)
{
    // The insets are 6 on the sides, 4 at the top and 8 at the bottom. The same face rectangle
    // feeds the card, the clip and the band, so they all share its 6-pixel rounding.
    const QRectF face = r.adjusted(6, 4, -6, -8);
    card(p, face, 6);
    p.save();
    // Without this clip, the square band fill would spill past the card's rounded top corners.
    p.setClipPath(rounded(face, 6));
    QLinearGradient band(0, face.top(), 0, face.top() + 40);
    band.setColorAt(0, kExamBlue.lighter(112));
    band.setColorAt(1, kExamBlue);
    p.fillRect(QRectF(face.left(), face.top(), face.width(), 40), band);
    p.restore();
    // The heading sits in the same 40-pixel band as the gradient, inset 18 pixels on each side.
    text(p, QRectF(face.left() + 18, face.top(), face.width() - 36, 40), Qt::AlignLeft | Qt::AlignVCenter, heading,
         sans(16, true), Qt::white);
}

// Everything after the card uses fixed coordinates suited to the 771 × 338 picture, not values
// taken from r. A new size in addExamPictures means moving the disc, emblem, texts and rules by
// hand.
void loginPanel(QPainter &p, const QRectF &r)
{
    const QRectF face = r.adjusted(4, 3, -4, -6);
    card(p, face, 8);
    p.save();
    p.setPen(QPen(QColor(0xc7, 0xd9, 0xe5), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(face.adjusted(8, 8, -8, -8), 5, 5);
    p.restore();
    // left: the emblem over a pale disc
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe9, 0xf4, 0xfb));
    // The disc spans y 86 to 250 around centre 168, while the emblem sits 16 pixels higher at 152.
    // This leaves the caption row (y 212–236) inside the disc.
    p.drawEllipse(QPointF(100, 168), 82, 82);
    p.restore();
    emblem(p, QPointF(100, 152), 46, kExamBlue);
    text(p, QRectF(20, 212, 160, 24), Qt::AlignCenter, u("人机对话 模拟考试"), sans(15, true), kExamBlue);
    // right: a rule under the title, the field's underline
    p.fillRect(QRectF(190, 112, 530, 1), skin::hairline);
    text(p, QRectF(190, 120, 530, 24), Qt::AlignLeft | Qt::AlignVCenter,
         u("请输入准考证号，点击“登录考场”进入考生信息确认"), sans(13), skin::muted);
    // This underline is 1.5 pixels thick and runs from x 380 to 590, under the field the window
    // places there.
    p.fillRect(QRectF(380, 205, 210, 1.5), QColor(0x92, 0xb4, 0xcf));
}

void seatCard(QPainter &p, const QRectF &r)
{
    framedPanel(p, r, u("考生座位信息"));
    // The panel's band ends at r.top() + 44, so a body top of r.top() + 60 leaves a 16-pixel gap
    // below it.
    const QRectF body = r.adjusted(24, 60, -24, -28);
    text(p, QRectF(body.left(), body.top() + 6, body.width(), 22), Qt::AlignHCenter | Qt::AlignVCenter,
         u("您的座位号"), sans(15), skin::muted);
    text(p, QRectF(body.left(), body.top() + 30, body.width(), 92), Qt::AlignCenter, QStringLiteral("0001"),
         sans(72, true), kExamBlue);
    p.fillRect(QRectF(body.left(), body.top() + 132, body.width(), 1), skin::hairline);
    const QStringList notes = {u("请核对座位号与准考证号是否一致"), u("考试开始后请勿离开座位"),
                               u("如有疑问请举手示意监考老师")};
    for (int i = 0; i < notes.size(); ++i) {
        // The notes start 146 pixels into the body, 30 pixels apart. The bullet's centre at y + 11
        // is the middle of each 22-pixel text row.
        const qreal y = body.top() + 146 + i * 30;
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(skin::accent);
        p.drawEllipse(QPointF(body.left() + 8, y + 11), 3.5, 3.5);
        p.restore();
        text(p, QRectF(body.left() + 20, y, body.width() - 20, 22), Qt::AlignLeft | Qt::AlignVCenter, notes[i],
             sans(14), skin::ink);
    }
}

void statusCard(QPainter &p, const QRectF &r)
{
    framedPanel(p, r, u("考试数据状态"));
    const QRectF body = r.adjusted(24, 64, -24, -28);
    // items and states are parallel lists. The loop counts items and indexes states with the same
    // i, so states needs at least as many entries.
    const QStringList items = {u("试卷数据"), u("考试题库"), u("考试计时"), u("答题记录"), u("考试机")};
    const QStringList states = {u("已就绪"), u("已加载"), u("120 分钟"), u("自动保存"), u("运行正常")};
    for (int i = 0; i < items.size(); ++i) {
        // Rows are 44 pixels apart, so the fifth starts 176 pixels into the body. Each disc is
        // centred 16 pixels down its row, with radius 11, and the tick is drawn inside it.
        const qreal y = body.top() + i * 44;
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(kGreen, 40));
        p.drawEllipse(QPointF(body.left() + 12, y + 16), 11, 11);
        p.setPen(QPen(kGreen, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(body.left() + 6.5, y + 16);
        tick.lineTo(body.left() + 10.5, y + 20);
        tick.lineTo(body.left() + 17.5, y + 11.5);
        p.drawPath(tick);
        p.restore();
        text(p, QRectF(body.left() + 34, y + 4, 140, 24), Qt::AlignLeft | Qt::AlignVCenter, items[i], sans(15),
             skin::ink);
        text(p, QRectF(body.left() + 150, y + 4, body.width() - 150, 24), Qt::AlignRight | Qt::AlignVCenter, states[i],
             sans(15, true), kGreen.darker(115));
        // The separator at y + 36 is skipped after the last row, so only four lines divide five
        // rows.
        if (i + 1 < items.size())
            p.fillRect(QRectF(body.left(), y + 36, body.width(), 1), alpha(skin::hairline, 200));
    }
}

void detailsPanel(QPainter &p, const QRectF &r)
{
    framedPanel(p, r, u("考生信息确认"));
    // the photo placeholder
    const QRectF photo(352, 62, 118, 148);
    p.save();
    p.setPen(QPen(QColor(0xb8, 0xcb, 0xd8), 1, Qt::DashLine));
    p.setBrush(QColor(0xf1, 0xf6, 0xf9));
    // The half-pixel inset puts the 1-pixel dashed pen on pixel centres, so the outline stays
    // sharp.
    p.drawRect(photo.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc9, 0xd8, 0xe2));
    p.drawEllipse(QPointF(photo.center().x(), photo.top() + 52), 24, 26);
    QPainterPath shoulders;
    shoulders.moveTo(photo.left() + 18, photo.bottom() - 8);
    shoulders.cubicTo(photo.left() + 22, photo.top() + 86, photo.right() - 22, photo.top() + 86, photo.right() - 18,
                      photo.bottom() - 8);
    // Closing the subpath joins the curve's end back to its start, giving the shoulders a flat
    // base 8 pixels above the box's bottom.
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    p.restore();
    text(p, QRectF(photo.left(), photo.bottom() + 4, photo.width(), 22), Qt::AlignCenter, u("考生照片"), sans(13),
         skin::muted);
    // lines under the detail rows
    for (int i = 0; i < 11; ++i)
        p.fillRect(QRectF(18, 92 + i * 36, i < 5 ? 318 : 455, 1), alpha(skin::hairline, 170));
    // This line is tied to the picture's bottom edge, unlike the rows above it, which use fixed y
    // values.
    text(p, QRectF(18, r.height() - 40, r.width() - 36, 22), Qt::AlignLeft | Qt::AlignVCenter,
         u("请核对以上信息，确认无误后点击“开始考试”"), sans(13), skin::muted);
}

void seatSmall(QPainter &p, const QRectF &r)
{
    const QRectF face = r.adjusted(4, 3, -4, -6);
    card(p, face, 6);
    emblem(p, QPointF(face.center().x(), face.top() + 48), 30, kExamBlue);
    text(p, QRectF(face.left(), face.top() + 86, face.width(), 22), Qt::AlignCenter, u("座位号"), sans(15), skin::muted);
    text(p, QRectF(face.left(), face.top() + 108, face.width(), 60), Qt::AlignCenter, QStringLiteral("0001"),
         sans(46, true), kExamBlue);
    text(p, QRectF(face.left(), face.bottom() - 32, face.width(), 22), Qt::AlignCenter, u("01教室 · 测试场次"),
         sans(13), skin::ink);
}

// A swatch and its label in the help picture.
void helpSwatch(QPainter &p, qreal x, qreal y, const QColor &c, const QString &label)
{
    p.save();
    p.setPen(QPen(QColor(0x8a, 0xa4, 0xb8), 1));
    p.setBrush(c);
    // The half-pixel offset keeps the 1-pixel outline sharp. The label starts 29 pixels in,
    // leaving a 5-pixel gap after the 24-pixel swatch.
    p.drawRect(QRectF(x + 0.5, y + 0.5, 24, 16));
    p.restore();
    text(p, QRectF(x + 29, y - 2, 56, 20), Qt::AlignLeft | Qt::AlignVCenter, label, sans(12), skin::ink);
}

// The board's flag: an amber corner, top right.
void flagCorner(QPainter &p, const QRectF &cell)
{
    // The triangle's legs run 10 pixels left and 10 pixels down from the cell's top-right corner.
    // The half pixel keeps the 1-pixel outline on pixel centres.
    const QPointF corner(cell.right(), cell.top() + 0.5);
    const QPointF tri[] = {corner, corner - QPointF(10, 0), corner + QPointF(0, 10)};
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x6b, 0x45, 0x00), 1));
    p.setBrush(QColor(0xf5, 0xa6, 0x23));
    p.drawPolygon(tri, 3);
    p.restore();
}

void helpPicture(QPainter &p, const QRectF &r)
{
    const QRectF face = r.adjusted(3, 2, -3, -5);
    card(p, face, 6);
    text(p, QRectF(face.left() + 12, face.top() + 8, face.width() - 24, 24), Qt::AlignLeft | Qt::AlignVCenter,
         u("操作说明"), sans(16, true), kExamBlue);
    p.fillRect(QRectF(face.left() + 12, face.top() + 36, face.width() - 24, 1), skin::hairline);
    const struct {
        const char *key;
        const char *what;
    } rows[] = {{"上一题", "前一道题（←）"},
                {"下一题", "后一道题（→）"},
                {"标记", "标记待回看（Ctrl+F）"},
                {"计算器", "打开计算器"},
                {"交卷", "交卷评分（Ctrl+Enter）"}};
    text(p, QRectF(face.left() + 12, face.top() + 40, face.width() - 24, 20), Qt::AlignLeft | Qt::AlignVCenter,
         u("鼠标、键盘均可操作（括号内为按键）"), sans(11), skin::muted);
    // The count of 5 matches the rows table. Only i == 4, the hand-in row, is drawn as a primary
    // button.
    for (int i = 0; i < 5; ++i) {
        // Rows are 24 pixels apart from top + 60, so the last ends at top + 178, just above the
        // option-keys line at top + 182.
        const qreal y = face.top() + 60 + i * 24;
        const QRectF key(face.left() + 12, y, 58, 22);
        pushButton(p, key, u(rows[i].key), i == 4, State::Normal);
        text(p, QRectF(key.right() + 6, y, face.width() - 88, 22), Qt::AlignLeft | Qt::AlignVCenter, u(rows[i].what),
             sans(11), skin::ink);
    }
    // Every option has its letter key, however long the list; the first nine also a digit.
    text(p, QRectF(face.left() + 12, face.top() + 182, face.width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter,
         u("选项键：字母 A、B、C… 或 1–9"), sans(11), skin::ink);
    const qreal y = face.top() + 208;
    p.fillRect(QRectF(face.left() + 12, y - 5, face.width() - 24, 1), skin::hairline);
    text(p, QRectF(face.left() + 12, y, face.width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter, u("题号颜色："),
         sans(11), skin::muted);
    // The swatches in each row are 68 pixels apart, and the second row is 20 pixels below the
    // first.
    helpSwatch(p, face.left() + 12, y + 20, kGreen, u("已答"));
    helpSwatch(p, face.left() + 80, y + 20, QColor(0xf0, 0xf0, 0xf0), u("未答"));
    helpSwatch(p, face.left() + 148, y + 20, kRed, u("在答"));
    helpSwatch(p, face.left() + 12, y + 40, QColor(0xf0, 0xf0, 0xf0), u("已标记"));
    // The cell's right edge (x + 25) meets the outer edge of the "已标记" swatch just above, so the
    // amber corner lands on that swatch's top right.
    flagCorner(p, QRectF(face.left() + 12, y + 40, 25, 17));
}

// The exam window's button faces: a glyph-free, confident push button.
void examButton(QPainter &p, const QRectF &r, const QString &label, bool primary, State s)
{
    // All exam buttons go through this one call, so changing their look here changes them
    // together.
    pushButton(p, r, label, primary, s);
}

void examClose(QPainter &p, const QRectF &r, State s)
{
    // In the Normal state the button draws only the white cross. Pressed gets a dark red face, and
    // every other state gets coral.
    if (s != State::Normal) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(s == State::Pressed ? QColor(0xb8, 0x2c, 0x2c) : skin::coral);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
        p.restore();
    }
    p.save();
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = r.center();
    // The two strokes form a 10 × 10 cross on the rectangle's centre, whatever its size.
    p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
    p.drawLine(c + QPointF(5, -5), c + QPointF(-5, 5));
    p.restore();
}

void verticalFill(QPainter &p, const QRectF &r, const QColor &top, const QColor &bottom)
{
    // Like entryBackground's gradient, this one is measured from y 0, so it fits r only when r
    // starts at the origin.
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

void examHeader(QPainter &p, const QRectF &r)
{
    verticalFill(p, r, QColor(0xf7, 0xfb, 0xfd), QColor(0xe4, 0xef, 0xf6));
    // The 2-pixel rule is placed from r.height(), so it stays on the bottom edge at any height.
    p.fillRect(QRectF(0, r.height() - 2, r.width(), 2), QColor(0xc4, 0xd8, 0xe6));
}

void examFooter(QPainter &p, const QRectF &r)
{
    verticalFill(p, r, QColor(0xe9, 0xf2, 0xf8), QColor(0xd9, 0xe8, 0xf1));
    // A dark line with a translucent white line just below it forms the strip's top edge. The
    // third line is fixed at y 96, not derived from the height.
    p.fillRect(QRectF(0, 0, r.width(), 1), QColor(0xc4, 0xd8, 0xe6));
    p.fillRect(QRectF(0, 1, r.width(), 1), QColor(255, 255, 255, 160));
    p.fillRect(QRectF(0, 96, r.width(), 1), alpha(QColor(0xc4, 0xd8, 0xe6), 160));
}

void examBoard(QPainter &p, const QRectF &r)
{
    verticalFill(p, r, QColor(0xf2, 0xf7, 0xfb), QColor(0xe6, 0xef, 0xf5));
    p.fillRect(QRectF(0, 0, 1, r.height()), QColor(0xc4, 0xd8, 0xe6));
    // The board's left border runs the full height. Its cross line is fixed at y 52.
    p.fillRect(QRectF(0, 52, r.width(), 1), QColor(0xc4, 0xd8, 0xe6));
}

void avatar(QPainter &p, const QRectF &r)
{
    p.save();
    p.setPen(QPen(QColor(0xb8, 0xcb, 0xd8), 1));
    p.setBrush(Qt::white);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc9, 0xd8, 0xe2));
    // In the 54 × 66 picture the head is centred 26 pixels down. The shoulder curve ends 4 pixels
    // above the bottom, and its control points pull it up to top + 44, as in detailsPanel's photo.
    p.drawEllipse(QPointF(r.center().x(), r.top() + 26), 13, 14);
    QPainterPath shoulders;
    shoulders.moveTo(r.left() + 9, r.bottom() - 4);
    shoulders.cubicTo(r.left() + 12, r.top() + 44, r.right() - 12, r.top() + 44, r.right() - 9, r.bottom() - 4);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    p.restore();
}

} // namespace

void addExamPictures(QList<Picture> &t)
{
    // entry screens
    t.append({QStringLiteral("exam_login_back.jpg"), {1280, 800}, entryBackground});
    // Both entry screens use one drawing function, so their backgrounds are identical.
    t.append({QStringLiteral("exam_type_back.jpg"), {1280, 800}, entryBackground});
    t.append({QStringLiteral("exam_login_panel.png"), {771, 338}, loginPanel});
    t.append({QStringLiteral("exam_seat_card.png"), {379, 333}, seatCard});
    t.append({QStringLiteral("exam_status_card.png"), {379, 333}, statusCard});
    t.append({QStringLiteral("exam_details_panel.png"), {493, 506}, detailsPanel});
    t.append({QStringLiteral("exam_seat_small.png"), {220, 210}, seatSmall});
    t.append({QStringLiteral("exam_help.png"), {221, 280}, helpPicture});
    // buttonStates takes one extension per entry of this list, and every family here passes three.
    const QStringList png3 = {QStringLiteral(".png"), QStringLiteral(".png"), QStringLiteral(".png")};
    buttonStates(t, QStringLiteral("exam_relogin"), {115, 51}, png3,
                 [](QPainter &p, const QRectF &r, State s) { examButton(p, r, u("重新登录"), false, s); });
    buttonStates(t, QStringLiteral("exam_start"), {115, 51}, png3,
                 [](QPainter &p, const QRectF &r, State s) { examButton(p, r, u("开始考试"), true, s); });

    // exam window
    t.append({QStringLiteral("exam_title.png"), {1070, 27}, [](QPainter &p, const QRectF &r) { titleStrip(p, r, 27); }});
    buttonStates(t, QStringLiteral("exam_close"), {27, 25}, png3, examClose);
    t.append({QStringLiteral("exam_header.jpg"), {851, 88}, examHeader});
    t.append({QStringLiteral("exam_avatar.png"), {54, 66}, avatar});
    t.append({QStringLiteral("exam_middle.jpg"), {851, 437},
              [](QPainter &p, const QRectF &r) { verticalFill(p, r, QColor(0xf4, 0xf8, 0xfb), QColor(0xee, 0xf4, 0xf8)); }});
    t.append({QStringLiteral("exam_footer.jpg"), {851, 175}, examFooter});
    t.append({QStringLiteral("exam_board.jpg"), {219, 700}, examBoard});
    const struct {
        const char *name;
        const char *label;
        bool primary;
    } buttons[] = {{"exam_prev", "上一题", false}, {"exam_next", "下一题", false}, {"exam_calc", "计算器", false},
                   {"exam_handin", "交  卷", true}};
    // The lambdas copy label and primary. The buttons array is local to this function and is gone
    // by the time the table's drawing functions run. The label is also converted once here rather
    // than on every draw.
    for (const auto &b : buttons) {
        const QString label = u(b.label);
        const bool primary = b.primary;
        buttonStates(t, QString::fromLatin1(b.name), {113, 45}, png3,
                     [label, primary](QPainter &p, const QRectF &r, State s) { examButton(p, r, label, primary, s); });
    }
    // The flag button: its pressed picture also shows a flagged question.
    buttonStates(t, QStringLiteral("exam_flag"), {80, 45}, png3,
                 [](QPainter &p, const QRectF &r, State s) { examButton(p, r, u("标  记"), false, s); });

    // results window
    t.append({QStringLiteral("knowledge_title.png"), {553, 34}, [](QPainter &p, const QRectF &r) { titleStrip(p, r); }});
    t.append({QStringLiteral("knowledge_logo.png"), {22, 22}, [](QPainter &p, const QRectF &r) {
                  p.save();
                  p.setPen(Qt::NoPen);
                  p.setBrush(Qt::white);
                  // A white rounded square inset 1 pixel carries the exam glyph, which is inset a
                  // further 2 pixels inside it.
                  p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 5, 5);
                  p.restore();
                  drawGlyph(p, glyphExam, r.adjusted(3, 3, -3, -3), kExamBlue, 4.5);
              }});
}

} // namespace imagegen
