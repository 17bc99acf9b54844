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
class QRect;

namespace exam {


// A maximised window covers its screen's work area even where no window
// manager carries out the maximising.
void fillScreenWhenMaximised(QWidget *window);

// A button drawn from "<base>_1.png" (rest), "_2" (mouse over) and "_3"
// (pressed); a disabled one is drawn faded. Without its pictures it paints
// itself as a plain rounded button with its text. Tab reaches it (a click
// leaves the focus where it was, so the exam's keys keep working), and
// Enter or Space presses it.
class ExamPictureButton : public QAbstractButton {
    Q_OBJECT
public:
    ExamPictureButton(const QString &pictureBase, const QString &text, QSize size, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QPixmap m_pictures[3];
    bool m_hover = false;
    bool m_focusFrame = false;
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
    // After the hand-in green and red mean right and wrong.
    void setShowsResults(bool results);
    // What a screen reader's press does: opens the question.
    Q_INVOKABLE void click();

    // The board is one stop of the Tab chain: the cell that holds it takes
    // Tab, the others are reached from it by the arrow keys.
    void setTabStop(bool on);

Q_SIGNALS:
    // A click, or Enter or Space on the focused cell.
    void clicked(int number);
    // An arrow key on the focused cell.
    void stepRequested(int number, int key);
    void focused(int number);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void describe();

    int m_number;
    QString m_caption;
    QColor m_colour;
    bool m_flagged = false;
    bool m_results = false;
    bool m_focusFrame = false;
};

// The cell an arrow key (Qt::Key_Left, _Right, _Up, _Down) leads to from
// cells[from] on the board: left and right go to the cell before or after in
// the board's order, up and down to the nearest row above or below and in it
// the cell nearest in x. -1 where there is none.
int boardNeighbour(const QList<QRect> &cells, int from, int key);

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
