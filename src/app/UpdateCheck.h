#pragma once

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

// The updater in the program folder.
QString updaterPath();

// Starts the updater without waiting for it. When it is missing or does not
// start, `tell` receives a message for the user and the result is false.
bool startUpdater(const std::function<void(const QString &)> &tell);

// The check about a second after the main window shows: download, compare,
// tell with the desktop's plain box and start the updater. Silent when the
// download fails or brings no date.
void automaticUpdateCheck(QWidget *owner, const QString &updateInfoUrl);

// The toolbar's check: compares the files as they stand, answers in the
// program's own box.
void manualUpdateCheck();

// Whether the system reports a usable network (not "disconnected").
bool isNetworkConnected();

// Tests: replace the start of the updater and the network probe.
class UpdateSeam {
public:
    using Launcher = std::function<bool(const QString &program)>;
    static void setLauncher(Launcher launcher);
    static void setNetworkProbe(std::function<bool()> probe);
    static void reset();
};

} // namespace app
