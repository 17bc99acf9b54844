#pragma once

// How the skin's drawn buttons (toolbar pictures, the exam's buttons and
// board cells) behave from the keyboard as Qt's push buttons do.

#include <Qt>

#include <functional>

class QKeyEvent;
class QPainter;
class QRect;
class QWidget;

namespace ui {

// Return, keypad Enter or Space without modifiers: the keys that press a
// focused button.
bool isPressKey(const QKeyEvent *event);

// Whether focus arriving for `reason` shows the focus frame. Focus the mouse
// gave needs none (the hand is on the button); focus that comes back with the
// window keeps what it had (`before`).
bool frameAfterFocusIn(Qt::FocusReason reason, bool before);

// A frame that shows on the dark strips and on white pages alike.
void paintFocusFrame(QPainter &p, const QRect &r);

// Return or keypad Enter while `widget` has the focus runs `action`: what a
// click or double click on a tree's or grid's current row does, for the
// keyboard. (Not the views' activated signal: a double click emits that too,
// and the row would open twice.)
void onEnterKey(QWidget *widget, const std::function<void()> &action);

// From now on Return or keypad Enter on a focused push button presses it, as
// Space does, in every window of the program (Qt leaves it to dialogs, and
// only for their default buttons). Buttons a dialog already presses on Enter
// are left to it, so nothing is pressed twice. Once is enough; later calls do
// nothing.
void enableEnterOnButtons();

// Esc anywhere in `window` runs `close` (which may ask first). A page view
// reports Esc as used, so a window that waited for the key to come back from
// its page would never see it; a drop-down list open in the page is a popup
// of its own and still takes its Esc first.
void onEscape(QWidget *window, const std::function<void()> &close);

} // namespace ui
