#pragma once

// The text of the home page's study cards, drawn one way on each card.

class QLabel;
class QWidget;

namespace study {

// A label of a card in `colour`; clicks pass through to the card, which opens its window.
QLabel *cardLabel(QWidget *parent, const char *name, int pixelSize, bool bold, const char *colour);

} // namespace study
