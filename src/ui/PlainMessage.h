#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace ui {

// The desktop's own message box with one OK button, for the few notices that
// are not worth the skinned box (favourite added or removed, date saved).
void PlainMessage(QWidget *parent, const QString &text, const QString &caption = QString());

// The desktop's own box with two buttons named for what they do; true when
// the first is chosen. Esc and the window's close choose the second.
bool PlainQuestion(QWidget *parent, const QString &text, const QString &caption, const QString &acceptText,
                   const QString &rejectText);

// Tests: while recording, boxes are not shown, only remembered; a question
// takes the next queued answer, or the second button when none is queued.
class PlainMessageSeam {
public:
    static void record(bool on);
    static const QList<QString> &shown();
    static void answerNext(bool accept);
    static void reset();
};

} // namespace ui
