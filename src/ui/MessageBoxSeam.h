#pragma once

// What tests see of the message box: pre-answered boxes run their show-time
// set-up and are recorded, but return at once without a modal loop. In a
// process without QApplication (a GUI-less test) the dialogs answer from the
// queue without making a widget; with nothing queued there they fail like a
// box that cannot be made.

#include "ui/BoxKind.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace ui {

// What a box showed, as recorded for tests.
struct ShownMessageBox {
    BoxKind kind = BoxKind::Information;
    QString title;
    QString text;
    QStringList buttons; // the texts of the buttons shown, left to right
    bool cross = true;   // whether the close cross was offered
    int result = ModalResult::None;
};

class MessageBoxSeam {
public:
    // Queues the answer of the next box (first in, first out).
    static void answerNext(int result);
    static int pendingAnswers();
    // The next box's creation calls `thrower` (which throws) instead.
    static void failNext(std::function<void()> thrower);
    // Fade duration in milliseconds (300 unless a test shortens it; 0 = none).
    static void setFadeDuration(int msecs);
    static int fadeDuration();
    // Every box run since the last reset, oldest first.
    static const QList<ShownMessageBox> &shown();
    static ShownMessageBox lastShown();
    // Clears the queue, the record and the failure, and restores the fade.
    static void reset();

private:
    friend class TFrmMessageBox;
    // Throws the queued failure, once.
    static void throwIfFailing();
    // Takes the next queued answer; false when none is queued.
    static bool takeAnswer(int *result);
    // Records a box as shown; the serial finds it again for its result.
    static quint64 record(const ShownMessageBox &shown);
    static void recordResult(quint64 serial, int result);
};

} // namespace ui
