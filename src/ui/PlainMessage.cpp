/*
 * Shows notices and two-button questions in the desktop's own message box. While a test has
 * switched recording on, nothing is shown: each text is appended to a list, and a question takes
 * its answer from a queue. The recording flag, the shown texts and the queued answers are
 * file-wide state that every call shares. They last until reset() clears all three.
 */
#include "ui/PlainMessage.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {
bool g_recording = false;
QList<QString> g_shown;
QList<bool> g_answers;

QString captionOr(const QString &caption)
{
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}
} // namespace

void PlainMessage(QWidget *parent, const QString &text, const QString &caption)
{
    if (g_recording) {
        g_shown.append(text);
        return;
    }
    QMessageBox::information(parent, captionOr(caption), text);
}

bool PlainQuestion(QWidget *parent, const QString &text, const QString &caption, const QString &acceptText,
                   const QString &rejectText)
{
    if (g_recording) {
        g_shown.append(text);
        // Each queued answer is used once, oldest first. An empty queue gives false, the second
        // button.
        return !g_answers.isEmpty() && g_answers.takeFirst();
    }
    QMessageBox box(QMessageBox::Information, captionOr(caption), text, QMessageBox::NoButton, parent);
    QPushButton *accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    box.addButton(rejectText, QMessageBox::RejectRole);
    box.setDefaultButton(accept);
    box.exec();
    // exec() returns only after the box closes. A box closed by Esc or by the window's close has
    // no accept button clicked, so it also gives false.
    return box.clickedButton() == accept;
}

void PlainMessageSeam::record(bool on)
{
    g_recording = on;
}

const QList<QString> &PlainMessageSeam::shown()
{
    return g_shown;
}

void PlainMessageSeam::answerNext(bool accept)
{
    g_answers.append(accept);
}

void PlainMessageSeam::reset()
{
    g_recording = false;
    g_shown.clear();
    g_answers.clear();
}

} // namespace ui
