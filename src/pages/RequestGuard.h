#pragma once

// Question pages come from the bank file, which we do not vouch for line by
// line. A page may load what the program itself serves and the pictures of
// the program folder, and nothing else: no other scheme, no host, no file
// outside the folder.

#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

class QWebEngineProfile;

namespace pages {

// True for our page scheme, inline data, about:blank, and files that lie
// inside `programFolder` once links and ".." are resolved.
bool isAllowedPageRequest(const QUrl &url, const QString &programFolder);

class RequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit RequestGuard(QObject *parent = nullptr);
    // Refuses what isAllowedPageRequest refuses; each refused address is
    // logged once, however often a page retries it.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // Installs one guard on the profile unless it already has one.
    static void ensureInstalled(QWebEngineProfile *profile);

private:
    QSet<QString> m_logged;
};

} // namespace pages
