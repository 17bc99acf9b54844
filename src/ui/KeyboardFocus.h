#pragma once

// How the skin's drawn buttons (toolbar pictures, the exam's buttons and
// board cells) behave from the keyboard as Qt's push buttons do.

#include <Qt>

class QKeyEvent;
class QPainter;
class QRect;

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

} // namespace ui
