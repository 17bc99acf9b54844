#pragma once

#include "base/ProgramFolder.h"

#include <QDate>
#include <QString>

#include <functional>

class QWidget;

namespace app {

// How long a download may take before it is given up. The user-interface
// thread waits for it, so a server that accepts but never answers must not
// hold the program for ever.
inline constexpr int kDownloadTimeoutMs = 10000;

// Downloads `url` and writes the whole body to `file` (created or replaced).
// False on any failure: no connection, an error status, the time-out, a
// write error. A failed request leaves `file` as it was.
bool DownloadToFile(const QString &url, const QString &file, int timeoutMs = kDownloadTimeoutMs);

// The [File1] Date of a version-date file ("yyyy-MM-dd"); `today` in that
// form when the file or the key is missing.
QString versionDate(const QString &iniFile, const QDate &today);

// The [File1] Date of the downloaded file, or an empty text when the file is
// missing, cannot be read, has no such key or does not hold a date written
// "yyyy-MM-dd" (a proxy's or portal's page saved in its place). An unknown
// remote date never counts as a newer version.
QString remoteVersionDate(const QString &iniFile);

// Whether the remote release date is later than the installed one: a plain
// ordinal comparison of the two texts.
bool isNewerVersion(const QString &remoteDate, const QString &localDate);

// The comparison of tmp.ini (the last download) with predate.ini in the
// program folder; false while the remote date is unknown.
bool updateAvailable(const QDate &today);

// What the user is told when a newer version exists. No updater program
// comes with the program: an installed copy is updated by the system's
// package manager, a portable one is downloaded again; either way the
// official site's download page has it.
QString newVersionText(base::FolderMode mode);
inline QString openDownloadPageQuestion() { return QStringLiteral("是否打开官方网站的下载页面？"); }

// Opens the download page in the desktop's browser; `tell` receives a
// message for the user when nothing opened it.
bool openDownloadPage(const std::function<void(const QString &)> &tell);

// The check about a second after the main window shows: download, compare,
// and when newer offer the download page in the desktop's plain box. Silent
// when the download fails or brings no date.
void automaticUpdateCheck(QWidget *owner, const QString &updateInfoUrl);

// The toolbar's check: compares the files as they stand, answers in the
// program's own box.
void manualUpdateCheck();

// Whether the system reports a usable network (not "disconnected").
bool isNetworkConnected();

// Tests: replace the network probe.
class UpdateSeam {
public:
    static void setNetworkProbe(std::function<bool()> probe);
    static void reset();
};

} // namespace app
