#pragma once

// What assistive technology (a screen reader over AT-SPI) learns of the
// skin's own widgets, and the care the item views need for it.

#include <QLabel>
#include <QString>

class QAbstractButton;
class QAbstractItemView;
class QWidget;

namespace ui {

// Picture buttons and link labels are drawn, not made of Qt's buttons, so a
// screen reader would take them for an unnamed picture or a piece of text.
// This tells it they are push buttons, with their names and a press action.
// Called by their constructors; once per program is enough.
void installAccessibleFactory();

// Besides the picture buttons, the factory gives:
// - every top-level window that is no dialog the role of a frame (a plain
//   widget window would read as a "filler" with nothing to say what it is);
// - the widgets marked below their roles.

// `widget` is something to press (a numbered box, a board cell): a push
// button to a screen reader, named by its accessible name, with a press
// action that calls its invokable click(). What its colour shows belongs in
// that name.
void markPressable(QWidget *widget);

// `button` is one of several choices of which exactly one holds (a range, a
// filter): a radio button, checked when it is, rather than a check box.
void markOneOfMany(QAbstractButton *button);

// `picture` is a drawn picture whose text only the eye reads (a panel of
// notes, a card of states): an image to a screen reader, named by its
// heading and described by the rest of its text.
void describePicture(QWidget *picture, const QString &heading, const QString &text);

// A line a screen reader reads out when its text changes, wherever the
// reader is: a verdict, a time warning. Qt 6.4 has no announcement of its
// own, so the change is told as a notification's new name, shown again.
// It takes no room: one pixel under whatever covers it, never a Tab stop.
class LiveRegion : public QLabel {
    Q_OBJECT
public:
    explicit LiveRegion(QWidget *parent);
    // Replaces the text and tells it; the same text again is told again.
    void say(const QString &text);
};

// Keeps `view` on a current row whenever its model has rows. A screen reader
// walking a table that has none can bring the program down (Qt 6.4). The row
// is made current without being selected, so nothing the user chose changes.
void keepCurrentRow(QAbstractItemView *view);

} // namespace ui
