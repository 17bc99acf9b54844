#pragma once

// Pieces every borderless, skinned window of the program is made of.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

class QKeyEvent;
class QLabel;

class QPushButton;

#include <array>
#include <functional>

namespace ui {

class PictureButton;

// A strip or panel whose background is a stretched picture of the images
// folder; where the picture is missing, `fallback` fills it or paints it.
class PicturePanel : public QWidget {
public:
    using Painter = std::function<void(QPainter &, const QRect &)>;
    PicturePanel(const QString &pictureName, QColor fallback, QWidget *parent);
    PicturePanel(const QString &pictureName, Painter fallback, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    Painter m_fallback;
};

// The minimise, maximise and close pictures of a title strip (27 × 22 each).
struct TitleButtons {
    PictureButton *min = nullptr;
    PictureButton *max = nullptr;
    PictureButton *close = nullptr;

    // Keeps them at their places of the design width, anchored to the right edge.
    void place(int stripWidth, int designWidth, const std::array<int, 3> &designLefts, int top) const;
};
TitleButtons makeTitleButtons(QWidget *strip);

// A press on `strip` moves its window, as a press on a title bar does.
void makeDragHandle(QWidget *strip);

// The bold face of the page windows' strips (titles, counters, status texts).
QFont stripFont(int pixelSize);
// The CJK sans face at a pixel size, as the exam windows and the study cards set their texts.
QFont textFont(int pixelSize, bool bold = false);

// The title strip of a page window: the strip picture (rzpnlTop), a press
// on it moves the window, the title in white at its left, the three title
// buttons. The caller places the buttons and wires them.
struct TitleStrip {
    QWidget *strip = nullptr;
    QLabel *title = nullptr;
    TitleButtons buttons;
};
TitleStrip makeTitleStrip(QWidget *window, const QString &title, int height);

// The title buttons of a page window at work: minimise the program,
// maximise or restore `window`, close it.
void wireTitleButtons(QWidget *window, const TitleButtons &buttons);

// The maximise button of a page window: maximises `window`, or puts it back
// when it is maximised (or full screen, or minimised), and shows on `max`
// the picture of what a next press does.
void toggleMaximised(QWidget *window, PictureButton *max);

// The maximise button's name for a window that is (or is not) maximised:
// a screen reader says 还原 where the picture shows restore.
void nameMaximiseButton(PictureButton *max, bool maximised);

// True for an Esc that the focused part of `area` (a page view, say) left
// unused: a dialog holding it keeps that key instead of closing.
bool escapeLeftBy(const QWidget *area, const QKeyEvent *event);

// The minimise button of every window: the whole program goes to the task
// bar (each of its windows on screen), not only the window pressed.
void minimizeApplication();

// A push button of a dialog whose Enter belongs to a text box: it is never
// the default button, and shows the hand cursor.
QPushButton *dialogButton(const QString &text, const char *name, QWidget *parent);

// Places `window` in the middle of the free area of the screen it is on. A
// window larger than that area (a small laptop, a large scale factor) is
// first shrunk to it, so its title buttons and every edge stay on screen. A
// window not yet given a size takes its natural size first.
void centreOnScreen(QWidget *window);

// Brings `window` back from the task bar (as it was, maximised or not),
// raises it and gives it the keyboard.
void bringToFront(QWidget *window);

} // namespace ui
