#include "pages/PageScheme.h"

#include "base/ProgramFolder.h"
#include "pages/PagesLog.h"
#include "store/Database.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace pages {

namespace {

constexpr char kScheme[] = "ztpage";
constexpr char kHost[] = "page";
constexpr char kAssetFolder[] = "/assets/";

struct Store {
    QHash<QString, QByteArray> pages;
    quint64 next = 0;
    QHash<QString, QByteArray> assets; // read once: every statistics page loads the same library
    MediaSource media;
};

Store &store()
{
    static Store s;
    return s;
}

QString keyOf(const QUrl &address)
{
    if (address.scheme() != QLatin1String(kScheme) || address.host() != QLatin1String(kHost))
        return QString();
    return address.path();
}

// The asset a path names, read from the program folder; null when the name
// is not a plain file name of the folder or the file cannot be read.
QByteArray assetBytes(const QString &path)
{
    const QString name = path.mid(static_cast<qsizetype>(qstrlen(kAssetFolder)));
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    if (!plainName.match(name).hasMatch())
        return QByteArray();
    Store &s = store();
    if (const auto it = s.assets.constFind(name); it != s.assets.constEnd())
        return *it;
    QFile file(base::ProgramFolder::file(QStringLiteral("assets/") + name));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPages) << "asset" << name << "cannot be read:" << file.fileName() << file.errorString();
        return QByteArray();
    }
    QByteArray bytes = file.readAll();
    s.assets.insert(name, bytes);
    return bytes;
}

QByteArray assetMimeType(const QString &path)
{
    if (path.endsWith(QStringLiteral(".js")))
        return QByteArrayLiteral("text/javascript;charset=utf-8");
    if (path.endsWith(QStringLiteral(".css")))
        return QByteArrayLiteral("text/css;charset=utf-8");
    return QByteArrayLiteral("application/octet-stream");
}

} // namespace

void setMediaSource(MediaSource source)
{
    store().media = std::move(source);
}

QUrl assetAddress(const QString &name)
{
    QUrl address;
    address.setScheme(QString::fromLatin1(kScheme));
    address.setHost(QString::fromLatin1(kHost));
    address.setPath(QLatin1String(kAssetFolder) + name);
    return address;
}

QByteArray pageSchemeName()
{
    return QByteArray(kScheme);
}

QString examCommandScript()
{
    return QStringLiteral(
        "window.ztExamCommand = function (address) {"
        "  var m = /scbt_(\\d+)/.exec(address);"
        "  var query = '';"
        "  if (m) {"
        "    var answer = document.getElementById('useranswer_' + m[1]);"
        "    var result = document.getElementById('result_' + m[1]);"
        "    query = '?zt_answer=' + encodeURIComponent(answer ? answer.getAttribute('value') || '' : '') +"
        "            '&zt_result=' + encodeURIComponent(result ? result.getAttribute('value') || '' : '');"
        "  }"
        "  window.location.assign(address.replace(/\\/$/, '') + '/' + query);"
        "};");
}

QByteArray pageMimeType()
{
    return QByteArrayLiteral("text/html;charset=utf-8");
}

void shareRendererProcesses()
{
    // By default every page starts a renderer process of its own, some 40
    // MiB each: five practice windows would carry five of them. All our
    // pages are one site (ztpage://page), so one process per site puts them
    // all in one renderer. Each page stays its own browsing context: a page
    // holds no reference to another (script may open no windows), and its
    // navigations, commands included, reach only its own QWebEnginePage.
    // A process model given by the user is left as it is.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char *model : {"--process-per-site-instance", "--process-per-site", "--process-per-tab", "--single-process"})
        if (flags.contains(model))
            return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += "--process-per-site";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

void setFormulasAsMathematics()
{
    // Questions keep their formulas as MathML; this engine's version lays
    // MathML out only with the feature turned on (later versions do it by
    // default). Without it a fraction reads "1 6".
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("MathMLCore"))
        return;
    const QByteArray option = "--enable-blink-features=";
    if (const qsizetype at = flags.indexOf(option); at >= 0) {
        flags.insert(at + option.size(), "MathMLCore,");
    } else {
        if (!flags.isEmpty())
            flags += ' ';
        flags += option + "MathMLCore";
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

void registerPageScheme()
{
    static bool done = false;
    if (done)
        return;
    if (QCoreApplication::instance()) {
        qCWarning(lcPages) << "the page scheme must be registered before the application object is created";
        return;
    }
    done = true;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    shareRendererProcesses();
    setFormulasAsMathematics();
    QWebEngineUrlScheme scheme(pageSchemeName());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QByteArray servedBytes(const QString &pageText)
{
    QByteArray bytes = pageText.toUtf8();
    // An exam answer leaves through a function of the page layer that puts the
    // choice itself into the command, so storing it never depends on reading
    // the page again later.
    bytes.replace("window.location.href('http://scbt_", "ztExamCommand('http://scbt_");
    bytes.replace("window.location.href('", "window.location.assign('");
    return bytes;
}

namespace pagestore {

QUrl put(const QByteArray &bytes)
{
    Store &s = store();
    QUrl address;
    address.setScheme(QString::fromLatin1(kScheme));
    address.setHost(QString::fromLatin1(kHost));
    address.setPath(QLatin1Char('/') + QString::number(++s.next));
    s.pages.insert(address.path(), bytes);
    return address;
}

void remove(const QUrl &address)
{
    const QString key = keyOf(address);
    if (!key.isEmpty())
        store().pages.remove(key);
}

QByteArray bytes(const QUrl &address)
{
    const QString key = keyOf(address);
    return key.isEmpty() ? QByteArray() : store().pages.value(key);
}

int size()
{
    return static_cast<int>(store().pages.size());
}

} // namespace pagestore

PageSchemeHandler::PageSchemeHandler(QObject *parent) : QWebEngineUrlSchemeHandler(parent) {}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl address = job->requestUrl();
    if (job->requestMethod() != "GET") {
        qCWarning(lcPages) << "refused" << job->requestMethod() << "request for" << address;
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString key = keyOf(address);
    if (const std::optional<QString> hash = store::media::hashOfPath(key)) {
        std::optional<store::media::Picture> picture;
        try {
            if (store().media)
                picture = store().media(*hash);
        } catch (const store::DbError &e) {
            qCWarning(lcPages) << "picture" << *hash << "cannot be read:" << e.message();
        }
        // Checked again as served: a bank from elsewhere may hold anything.
        if (picture && !store::media::problemWith(picture->bytes, picture->mime).isEmpty()) {
            qCWarning(lcPages) << "picture" << *hash << "refused:" << store::media::problemWith(picture->bytes, picture->mime);
            picture.reset();
        }
        if (!picture) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *buffer = new QBuffer(job);
        buffer->setData(picture->bytes);
        buffer->open(QIODevice::ReadOnly);
        job->reply(picture->mime.toLatin1(), buffer);
        return;
    }
    if (key.startsWith(QLatin1String(kAssetFolder))) {
        const QByteArray asset = assetBytes(key);
        if (asset.isNull()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *buffer = new QBuffer(job);
        buffer->setData(asset);
        buffer->open(QIODevice::ReadOnly);
        job->reply(assetMimeType(key), buffer);
        return;
    }
    if (key.isEmpty() || !store().pages.contains(key)) {
        qCWarning(lcPages) << "no page at" << address;
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The buffer shares the stored bytes (no copy) and dies with the job.
    auto *buffer = new QBuffer(job);
    buffer->setData(store().pages.value(key));
    buffer->open(QIODevice::ReadOnly);
    qCDebug(lcPages) << "serving" << address << buffer->size() << "bytes";
    job->reply(pageMimeType(), buffer);
}

void PageSchemeHandler::ensureInstalled(QWebEngineProfile *profile)
{
    if (profile->urlSchemeHandler(pageSchemeName()))
        return;
    profile->installUrlSchemeHandler(pageSchemeName(), new PageSchemeHandler(profile));
}

} // namespace pages
