#pragma once

// The generator's drawing kit: every picture is one row of the table that
// pictures() returns, drawn with these pieces in the skin's colours. A new
// family of pictures goes in a file of its own with a function that appends
// its rows, called from pictures().

#include "ui/Palette.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace imagegen {

namespace skin = palette;

enum class State { Normal, Hover, Pressed };

using Draw = std::function<void(QPainter &, const QRectF &)>;

struct Picture {
    QString file;
    QSize size;
    Draw draw;
};

// Every picture of the program, in the order they are written.
QList<Picture> pictures();

// The simulated exam's pictures (ExamPictures.cpp).
void addExamPictures(QList<Picture> &t);
// The error-feedback dialog's background (FeedbackPictures.cpp).
void addFeedbackPictures(QList<Picture> &t);

// Three rows, "<base>_1<ext1>", "_2<ext2>", "_3<ext3>".
void buttonStates(QList<Picture> &out, const QString &base, QSize size, const QStringList &exts,
                  const std::function<void(QPainter &, const QRectF &, State)> &draw);

QFont sans(qreal px, bool bold = false);
QFont serif(qreal px, bool bold = false);
QString u(const char *utf8);
void text(QPainter &p, const QRectF &r, int flags, const QString &s, const QFont &font, const QColor &colour);
QColor alpha(QColor c, int a);
QPainterPath rounded(const QRectF &r, qreal radius);

// A soft shadow under a rounded card, and the card on it.
void shadow(QPainter &p, const QRectF &r, qreal radius, int spread = 6, int strength = 14);
void card(QPainter &p, const QRectF &r, qreal radius = 8, const QColor &fill = Qt::white);

// Strips are stretched by the windows: only vertical gradients and full-width
// lines, so they stay clean at any width.
void titleStrip(QPainter &p, const QRectF &r, qreal stripHeight = 34);
void toolbarBackground(QPainter &p, const QRectF &r);
void bottomStrip(QPainter &p, const QRectF &r);

// Line glyphs in a 64-unit box.
using Glyph = void (*)(QPainter &);
void glyphHome(QPainter &p);
void glyphBank(QPainter &p);
void glyphOutline(QPainter &p);
void glyphStar(QPainter &p);
void glyphExam(QPainter &p);
void glyphSearch(QPainter &p);
void glyphWrongBook(QPainter &p);
void glyphUpdate(QPainter &p);
void glyphNotes(QPainter &p);
void glyphBackup(QPainter &p);
void glyphRestore(QPainter &p);
void glyphGlobe(QPainter &p);
void glyphCloudBank(QPainter &p);
void glyphPhone(QPainter &p);
void glyphChart(QPainter &p);
void drawGlyph(QPainter &p, Glyph glyph, const QRectF &box, const QColor &colour, qreal width = 3.0,
               const QBrush &fill = Qt::NoBrush);

// A 27 × 22 title button. With `opaque` the strip behind it is painted too
// (pictures stored as JPEG have no transparency).
enum class Chrome { Min, Max, Restore, Close };
void chromeButton(QPainter &p, const QRectF &r, Chrome kind, State state, bool opaque, qreal stripTop = 0);

// A rounded push button with its label; `primary` in the accent colour.
void pushButton(QPainter &p, const QRectF &r, const QString &label, bool primary, State state);

// The kind's icon of a message box, drawn at any size.
enum class Badge { Info, Warning, Error, Question };
void badge(QPainter &p, const QRectF &r, Badge kind);

// A two-coloured capsule lying at `angle` degrees, with its shadow.
void capsule(QPainter &p, const QPointF &centre, qreal angle, qreal length, qreal thickness);
// An open book seen from the front, its spine's top at `spineTop`.
void openBook(QPainter &p, const QPointF &spineTop, qreal halfWidth, qreal height);

// The program's icon for the desktop's menus, drawn in a square of any size.
void appIcon(QPainter &p, const QRectF &r);

// The message box's title strip (also the title of other small dialogs).
void msgboxTitle(QPainter &p, const QRectF &r);

} // namespace imagegen
