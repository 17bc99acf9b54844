#pragma once

// Small widgets the exam windows are made of: picture buttons that can be
// disabled, and the numbered cells of the question board.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QPainter;

namespace exam {

// The exam windows' own font: the CJK sans face at a pixel size.
QFont examFont(int pixelSize, bool bold = false);

// A maximised window covers its screen's work area even where no window
// manager carries out the maximising.
void fillScreenWhenMaximised(QWidget *window);

// A button drawn from "<base>_1.png" (rest), "_2" (mouse over) and "_3"
// (pressed); a disabled one is drawn faded. Without its pictures it paints
// itself as a plain rounded button with its text.
class ExamPictureButton : public QAbstractButton {
    Q_OBJECT
public:
    ExamPictureButton(const QString &pictureBase, const QString &text, QSize size, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap m_pictures[3];
    bool m_hover = false;
};

// Board cell colours.
inline const QColor kCellAnswered(0x2e, 0xa4, 0x4f); // green: answered, or right after hand-in
inline const QColor kCellCurrent(0xe0, 0x3b, 0x3b);  // red: shown now, or wrong after hand-in

// One numbered cell of the board: Dy_panel<n>, tag n, the question's serino
// as its caption.
class BoardCellWidget : public QWidget {
    Q_OBJECT
public:
    BoardCellWidget(int number, const QString &caption, QWidget *parent);

    int tag() const { return m_number; }
    QString caption() const { return m_caption; }
    // An invalid colour is the default face colour.
    void setColour(const QColor &colour);
    QColor colour() const;
    bool hasFaceColour() const { return !m_colour.isValid(); }
    // Flagged for review: a mark in the cell's corner, whatever its colour.
    void setFlagged(bool flagged);
    bool isFlagged() const { return m_flagged; }

Q_SIGNALS:
    void clicked(int number);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_number;
    QString m_caption;
    QColor m_colour;
    bool m_flagged = false;
};

// The flag's mark in the top right corner of `cell`.
void paintFlagMark(QPainter &p, const QRect &cell);

// A legend swatch (25 × 17) and its label; `flagged` adds the flag's mark.
class LegendSwatch : public QWidget {
public:
    LegendSwatch(const QColor &colour, QWidget *parent, bool flagged = false);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    bool m_flagged;
};

} // namespace exam
