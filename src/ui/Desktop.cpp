#include "ui/Desktop.h"

#include "ui/UiLog.h"

#include <QDesktopServices>

namespace ui {

namespace {
bool g_recording = false;
QList<QUrl> g_opened;
} // namespace

bool openOnDesktop(const QUrl &url)
{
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

void DesktopSeam::reset()
{
    g_recording = false;
    g_opened.clear();
}

} // namespace ui
