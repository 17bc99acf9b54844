#include "pages/RequestGuard.h"

#include "base/ProgramFolder.h"
#include "pages/PageScheme.h"
#include "pages/PagesLog.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineProfile>

namespace pages {

namespace {

// The real path of `path`, following links as far as the path exists, so
// neither ".." nor a link can lead out of the folder unseen.
QString resolvedPath(const QString &path)
{
    QFileInfo info(QDir::cleanPath(path));
    QString tail;
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            break;
        tail = QLatin1Char('/') + info.fileName() + tail;
        info = QFileInfo(parent);
    }
    const QString head = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    return QDir::cleanPath(head + tail);
}

// Addresses that are refused only once each; a page that retries forever
// cannot fill the log, and a page that names endless addresses stops being
// logged after this many.
constexpr int kMaxLogged = 500;

} // namespace

bool isAllowedPageRequest(const QUrl &url, const QString &programFolder)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QString::fromLatin1(pageSchemeName()) || scheme == QLatin1String("data"))
        return true;
    if (scheme == QLatin1String("about"))
        return url.path() == QLatin1String("blank");
    if (scheme != QLatin1String("file") || !url.host().isEmpty() || programFolder.isEmpty())
        return false;
    const QString folder = resolvedPath(programFolder);
    const QString file = resolvedPath(url.toLocalFile());
    return file.startsWith(folder + QLatin1Char('/'));
}

RequestGuard::RequestGuard(QObject *parent) : QWebEngineUrlRequestInterceptor(parent)
{
}

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    if (isAllowedPageRequest(url, base::ProgramFolder::path()))
        return;
    info.block(true);
    const QString address = url.toDisplayString(QUrl::RemoveUserInfo);
    if (m_logged.size() < kMaxLogged && !m_logged.contains(address)) {
        m_logged.insert(address);
        qCWarning(lcPages).noquote() << "page request refused:" << address;
    }
}

void RequestGuard::ensureInstalled(QWebEngineProfile *profile)
{
    if (profile->findChild<RequestGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    profile->setUrlRequestInterceptor(new RequestGuard(profile));
}

} // namespace pages
