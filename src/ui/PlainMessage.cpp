#include "ui/PlainMessage.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {

namespace {
bool g_recording = false;
QList<QString> g_shown;
} // namespace

void PlainMessage(QWidget *parent, const QString &text, const QString &caption)
{
    if (g_recording) {
        g_shown.append(text);
        return;
    }
    QMessageBox::information(parent, caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text);
}

void PlainMessageSeam::record(bool on)
{
    g_recording = on;
}

const QList<QString> &PlainMessageSeam::shown()
{
    return g_shown;
}

void PlainMessageSeam::reset()
{
    g_recording = false;
    g_shown.clear();
}

} // namespace ui
