#include "app/UpdateCheck.h"

#include "app/AppLog.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/ProgramFolder.h"
#include "ui/Dialogs.h"
#include "ui/PlainMessage.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>

#include <memory>

namespace app {

namespace {

UpdateSeam::Launcher g_launcher;
std::function<bool()> g_probe;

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
    const QByteArray body = reply->readAll();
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
        if (value.isValid())
            return value.toString();
    }
    return today.toString(kDateFormat);
}

QString remoteVersionDate(const QString &iniFile)
{
    if (!QFileInfo(iniFile).isReadable())
        return QString();
    const QSettings ini(iniFile, QSettings::IniFormat);
    const QString value = ini.value(QStringLiteral("File1/Date")).toString().trimmed();
    if (ini.status() != QSettings::NoError || value.size() != kDateFormat.size() ||
        !QDate::fromString(value, kDateFormat).isValid()) {
        qCInfo(lcApp).noquote() << "no release date in" << iniFile << "- no update assumed";
        return QString();
    }
    return value;
}

bool isNewerVersion(const QString &remoteDate, const QString &localDate)
{
    return QString::compare(remoteDate, localDate, Qt::CaseSensitive) > 0;
}

bool updateAvailable(const QDate &today)
{
    const QString remote = remoteVersionDate(base::ProgramFolder::dataFile(QStringLiteral("tmp.ini")));
    if (remote.isEmpty())
        return false;
    const QString local = versionDate(base::ProgramFolder::file(QStringLiteral("predate.ini")), today);
    return isNewerVersion(remote, local);
}

QString updaterPath()
{
    return base::ProgramFolder::file(QStringLiteral("app_upd"));
}

bool startUpdater(const std::function<void(const QString &)> &tell)
{
    const QString program = updaterPath();
    if (!QFileInfo(program).isFile()) {
        qCWarning(lcApp) << "updater missing:" << program;
        tell(QStringLiteral("未找到升级程序：%1").arg(QDir::toNativeSeparators(program)));
        return false;
    }
    const bool started = g_launcher ? g_launcher(program) : QProcess::startDetached(program, {});
    if (!started) {
        qCWarning(lcApp) << "updater did not start:" << program;
        tell(QStringLiteral("升级程序无法启动：%1").arg(QDir::toNativeSeparators(program)));
    }
    return started;
}

void automaticUpdateCheck(QWidget *owner, const QString &updateInfoUrl)
{
    try {
        if (!DownloadToFile(updateInfoUrl, base::ProgramFolder::dataFile(QStringLiteral("tmp.ini"))))
            return;
        if (!updateAvailable(base::Clock::today()))
            return;
        const QString caption = QStringLiteral("信息");
        ui::PlainMessage(owner, QStringLiteral("软件需要更新"), caption);
        startUpdater([owner, caption](const QString &message) { ui::PlainMessage(owner, message, caption); });
    } catch (const std::exception &e) {
        // The check runs unasked; it never interrupts the user with its own failures.
        qCWarning(lcApp) << "update check failed:" << e.what();
    }
}

void manualUpdateCheck()
{
    if (!isNetworkConnected()) {
        InfoDlg(QStringLiteral("请检查网络连接"));
        return;
    }
    if (updateAvailable(base::Clock::today())) {
        InfoDlg(QStringLiteral("软件需要更新"));
        startUpdater([](const QString &message) { InfoDlg(message); });
    } else {
        InfoDlg(QStringLiteral("已经是最新版本"));
    }
}

bool isNetworkConnected()
{
    if (g_probe)
        return g_probe();
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation *info = loaded ? QNetworkInformation::instance() : nullptr;
    // Without a backend that knows, the computer counts as connected.
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void UpdateSeam::setLauncher(Launcher launcher)
{
    g_launcher = std::move(launcher);
}

void UpdateSeam::setNetworkProbe(std::function<bool()> probe)
{
    g_probe = std::move(probe);
}

void UpdateSeam::reset()
{
    g_launcher = nullptr;
    g_probe = nullptr;
}

} // namespace app
