#pragma once

// What assistive technology (a screen reader over AT-SPI) learns of the
// skin's own widgets, and the care the item views need for it.

class QAbstractItemView;

namespace ui {

// Picture buttons and link labels are drawn, not made of Qt's buttons, so a
// screen reader would take them for an unnamed picture or a piece of text.
// This tells it they are push buttons, with their names and a press action.
// Called by their constructors; once per program is enough.
void installAccessibleFactory();

// Keeps `view` on a current row whenever its model has rows. A screen reader
// walking a table that has none can bring the program down (Qt 6.4). The row
// is made current without being selected, so nothing the user chose changes.
void keepCurrentRow(QAbstractItemView *view);

} // namespace ui
