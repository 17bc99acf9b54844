/*
 * Checks for a newer program release by comparing the [File1] Date of a downloaded ini file with
 * the date in predate.ini in the program folder. The automatic check downloads the update file
 * into the data folder as tmp.ini, compares the dates and offers the download page in a plain
 * question box, logging its failures instead of showing them. The manual check only asks whether
 * the network is reachable and then compares whatever tmp.ini holds from the last download.
 * DownloadToFile blocks its caller in a local event loop, with a single-shot timer that aborts the
 * reply. Tests replace the reachability query through UpdateSeam, which shares one global function
 * with isNetworkConnected.
 */
#include "app/UpdateCheck.h"

#include "app/AppLog.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/ProgramFolder.h"
#include "base/Settings.h"
#include "ui/Desktop.h"
#include "ui/Dialogs.h"
#include "ui/PlainMessage.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>

#include <memory>

namespace app {

namespace {

// When set, this replaces the system reachability query in isNetworkConnected. It is empty by
// default and again after UpdateSeam::reset.
std::function<bool()> g_probe;

// The form is zero-padded and fixed-width, so two dates written this way sort as text in the same
// order as in time. remoteVersionDate also uses its length of ten characters to reject any other
// text.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

bool DownloadToFile(const QString &url, const QString &file, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/html"));
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // An abort ends the reply with an error, so the loop quits through the finished signal and the
    // error check below reports the time-out.
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    deadline.start(timeoutMs);
    // The caller waits as for a blocking request: clicks and keys wait too,
    // so no second check can start inside this one.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcApp).noquote() << "download failed:" << url << reply->errorString();
        return false;
    }
    // The body is read only when the reply finished without an error, and all of it is read at
    // once.
    const QByteArray body = reply->readAll();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short or
    // failed write leaves the old file in place.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit()) {
        qCWarning(lcApp).noquote() << "download not written:" << file << out.errorString();
        return false;
    }
    return true;
}

QString versionDate(const QString &iniFile, const QDate &today)
{
    if (QFileInfo::exists(iniFile)) {
        const QSettings ini(iniFile, QSettings::IniFormat);
        const QVariant value = ini.value(QStringLiteral("File1/Date"));
        // A key that is present wins even when it holds no valid date. Only a missing file or a
        // missing key falls back to today.
        if (value.isValid())
            return value.toString();
    }
    // With no record of the installed date, today is used, so only a remote date later than today
    // counts as newer.
    return today.toString(kDateFormat);
}

QString remoteVersionDate(const QString &iniFile)
{
    if (!QFileInfo(iniFile).isReadable())
        return QString();
    const QSettings ini(iniFile, QSettings::IniFormat);
    const QString value = ini.value(QStringLiteral("File1/Date")).toString().trimmed();
    // The status check, the exact length and the date parse together reject a reply that is not
    // this ini file. An HTML page, for example, has no File1/Date, and the empty value fails the
    // length test.
    if (ini.status() != QSettings::NoError || value.size() != kDateFormat.size() ||
        !QDate::fromString(value, kDateFormat).isValid()) {
        qCInfo(lcApp).noquote() << "no release date in" << iniFile << "- no update assumed";
        return QString();
    }
    return value;
}

bool isNewerVersion(const QString &remoteDate, const QString &localDate)
{
    // This works because both sides are zero-padded yyyy-MM-dd: month 09 sorts before 10 as text,
    // which unpadded 9 would not. Equal dates give false.
    return QString::compare(remoteDate, localDate, Qt::CaseSensitive) > 0;
}

bool updateAvailable(const QDate &today)
{
    // This reads whatever tmp.ini holds: the automatic check downloads the file first, the manual
    // check does not.
    const QString remote = remoteVersionDate(base::ProgramFolder::dataFile(QStringLiteral("tmp.ini")));
    if (remote.isEmpty())
        return false;
    const QString local = versionDate(base::ProgramFolder::file(QStringLiteral("predate.ini")), today);
    return isNewerVersion(remote, local);
}

QString newVersionText(base::FolderMode mode)
{
    const QString how = mode == base::FolderMode::Installed
                            ? QStringLiteral("新版本通过系统的软件包管理器更新，也可以从官方网站的下载页面获取。")
                            : QStringLiteral("请从官方网站的下载页面获取新版本。");
    return QStringLiteral("软件需要更新") + QLatin1Char('\n') + how;
}

bool openDownloadPage(const std::function<void(const QString &)> &tell)
{
    const QString url = base::Settings::downloadPageUrl();
    qCInfo(lcApp).noquote() << "opening the download page" << url;
    if (ui::openOnDesktop(QUrl(url)))
        return true;
    tell(QStringLiteral("无法打开下载页面，请在浏览器中访问：%1").arg(url));
    return false;
}

void automaticUpdateCheck(QWidget *owner, const QString &updateInfoUrl)
{
    try {
        // A failed download returns quietly before any comparison, so an older tmp.ini is not
        // consulted in that case.
        if (!DownloadToFile(updateInfoUrl, base::ProgramFolder::dataFile(QStringLiteral("tmp.ini"))))
            return;
        if (!updateAvailable(base::Clock::today()))
            return;
        const QString caption = QStringLiteral("信息");
        // True means the user picked the first button. A failure to open the page is then reported
        // in a plain message that uses the same caption.
        if (ui::PlainQuestion(owner, newVersionText(base::ProgramFolder::mode()), caption,
                              QStringLiteral("打开下载页面"), QStringLiteral("以后再说")))
            openDownloadPage([owner, caption](const QString &message) { ui::PlainMessage(owner, message, caption); });
    } catch (const std::exception &e) {
        // The check runs unasked; it never interrupts the user with its own failures.
        qCWarning(lcApp) << "update check failed:" << e.what();
    }
}

void manualUpdateCheck()
{
    // Without a network the user is told so and the comparison is skipped.
    if (!isNetworkConnected()) {
        InfoDlg(QStringLiteral("请检查网络连接"));
        return;
    }
    if (!updateAvailable(base::Clock::today())) {
        InfoDlg(QStringLiteral("已经是最新版本"));
        return;
    }
    const QString text = newVersionText(base::ProgramFolder::mode()) + QLatin1Char('\n') + openDownloadPageQuestion();
    // The answer 1 is taken as the OK choice of OKCancelDlg.
    if (OKCancelDlg(text) == 1)
        openDownloadPage([](const QString &message) { InfoDlg(message); });
}

bool isNetworkConnected()
{
    if (g_probe)
        return g_probe();
    // The backend is loaded once per process, on the first call. The result is kept even when
    // loading failed, so a missing backend is not tried again.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation *info = loaded ? QNetworkInformation::instance() : nullptr;
    // Without a backend that knows, the computer counts as connected.
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void UpdateSeam::setNetworkProbe(std::function<bool()> probe)
{
    // The probe applies to every later isNetworkConnected call until reset.
    g_probe = std::move(probe);
}

void UpdateSeam::reset()
{
    g_probe = nullptr;
}

} // namespace app
