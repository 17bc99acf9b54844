/*
 * Hands addresses to QDesktopServices unless the DesktopSeam flags divert them. Refusing is
 * checked before recording, so with both on, nothing is opened or kept. These file-scope flags and
 * the list of addresses last until reset.
 */
#include "ui/Desktop.h"

#include "ui/UiLog.h"

#include <QDesktopServices>

namespace ui {

namespace {
bool g_recording = false;
bool g_refusing = false;
QList<QUrl> g_opened;
} // namespace

bool openOnDesktop(const QUrl &url)
{
    if (g_refusing) {
        qCWarning(lcUi) << "the desktop opened nothing for" << url;
        return false;
    }
    if (g_recording) {
        g_opened.append(url);
        return true;
    }
    if (QDesktopServices::openUrl(url))
        return true;
    qCWarning(lcUi) << "the desktop opened nothing for" << url;
    return false;
}

void DesktopSeam::record(bool on)
{
    g_recording = on;
}

const QList<QUrl> &DesktopSeam::opened()
{
    return g_opened;
}

void DesktopSeam::refuse(bool on)
{
    g_refusing = on;
}

void DesktopSeam::reset()
{
    g_recording = false;
    g_refusing = false;
    g_opened.clear();
}

} // namespace ui
