#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace ui {

// The desktop's own message box with one OK button, for the few notices that
// are not worth the skinned box (favourite added or removed, date saved).
void PlainMessage(QWidget *parent, const QString &text, const QString &caption = QString());

// Tests: while recording, boxes are not shown, only remembered.
class PlainMessageSeam {
public:
    static void record(bool on);
    static const QList<QString> &shown();
    static void reset();
};

} // namespace ui
