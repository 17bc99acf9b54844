// What a question page may load: our own scheme and the program folder's
// files, nothing from any host, however the page asks for it.

#include "pages/PageTemplate.h"
#include "pages/PageView.h"
#include "pages/RequestGuard.h"
#include "support/PageTestMain.h"
#include "support/PageTestUtil.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace pages;
using testsupport::evaluate;

namespace {

// Milliseconds allowed both for the page load and for the picture to finish, long enough for a
// slow engine start.
constexpr int kWait = 20000;

// Counts every connection a page might make to it, and answers none.
class LoopbackServer : public QTcpServer {
public:
    // Goes up once per accepted connection; the page test passes only if it is still 0 at the end.
    int connections = 0;

protected:
    // The socket is parented to the server, so it is deleted with it, and closing it at once means
    // no request ever gets an answer.
    void incomingConnection(qintptr descriptor) override
    {
        ++connections;
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->close();
    }
};

// Holds the address part of each refusal logged while the page test runs; it is cleared before the
// view is built.
QStringList g_refusals;
QtMessageHandler g_previous = nullptr;

// Passes every message on to the handler that was installed before, so refusals still reach the
// test log as well as this list.
void recordRefusals(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The check leaves out the trailing space, but the cut keeps it: "page request refused: " is
    // 22 characters, so mid(22) leaves just the address.
    if (message.startsWith(QLatin1String("page request refused:")))
        g_refusals << message.mid(QStringLiteral("page request refused: ").size());
    g_previous(type, context, message);
}

} // namespace

class TestRequestGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs an address with whether the guard should let a page load it when the program
    // folder is /opt/zt/.
    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        const QString folder = QStringLiteral("file:///opt/zt/");
        QTest::newRow("our page") << QStringLiteral("ztpage://page/7") << true;
        QTest::newRow("inline picture") << QStringLiteral("data:image/png;base64,iVBORw0KGgo=") << true;
        QTest::newRow("blank") << QStringLiteral("about:blank") << true;
        QTest::newRow("picture in the folder") << folder + QStringLiteral("images/a.png") << true;
        // x/../y.png comes to data/y.png, which is still inside the folder.
        QTest::newRow("deeper in the folder") << folder + QStringLiteral("data/x/../y.png") << true;
        QTest::newRow("web") << QStringLiteral("http://127.0.0.1:8080/a.png") << false;
        QTest::newRow("secure web") << QStringLiteral("https://example.invalid/a.js") << false;
        QTest::newRow("socket") << QStringLiteral("ws://127.0.0.1:9/") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/a") << false;
        QTest::newRow("other about page") << QStringLiteral("about:settings") << false;
        QTest::newRow("engine page") << QStringLiteral("chrome://gpu") << false;
        QTest::newRow("outside the folder") << QStringLiteral("file:///etc/passwd") << false;
        // From /opt/zt/images the three ".." steps reach the root, so this is really /etc/passwd.
        QTest::newRow("climbing out") << folder + QStringLiteral("images/../../../etc/passwd") << false;
        // A plain text prefix test would pass /opt/zt-other, so the guard has to compare whole
        // folder names.
        QTest::newRow("sibling with the same prefix") << QStringLiteral("file:///opt/zt-other/a.png") << false;
        QTest::newRow("the folder itself") << QStringLiteral("file:///opt/zt") << false;
        // A file address that names a host is refused even though its path lies inside the folder.
        QTest::newRow("file on a host") << QStringLiteral("file://server/opt/zt/images/a.png") << false;
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedPageRequest(QUrl(address), QStringLiteral("/opt/zt/")), allowed);
    }

    // A link inside the folder that points out of it leads out of it.
    void linkOutOfTheFolderIsRefused()
    {
        QTemporaryDir outside;
        testsupport::TempProgramFolder folder;
        testsupport::writeFile(outside.path() + QStringLiteral("/secret.txt"), "secret");
        // The link lives in the folder, but the guard must follow it to where it really points.
        QVERIFY(QFile::link(outside.path(), folder.path() + QStringLiteral("images/escape")));
        QVERIFY(!isAllowedPageRequest(QUrl::fromLocalFile(folder.path() + QStringLiteral("images/escape/secret.txt")),
                                      folder.path()));
        // own.png was never written here, so a path inside the folder is allowed whether or not
        // the file exists.
        QVERIFY(isAllowedPageRequest(QUrl::fromLocalFile(folder.path() + QStringLiteral("images/own.png")),
                                     folder.path()));
    }

    void pageReachesNoHostAndStillShowsItsPictures()
    {
        testsupport::TempProgramFolder folder;
        // Its width of 40 is checked later, which proves the real file loaded rather than a broken
        // picture.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(folder.path() + QStringLiteral("images/own.png")));
        LoopbackServer server;
        // The port is picked by the system, and every outside address in the page is built from
        // it, so any request that got through would be counted.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());

        g_refusals.clear();
        // It is installed before the view exists so that refusals made during the load are caught,
        // and removed before the checks.
        g_previous = qInstallMessageHandler(recordRefusals);
        PageView view;
        view.resize(800, 600);
        view.show();
        // A stored question that names things on a host, twice over, and
        // script that tries the network and a window of its own.
        const QString body = QStringLiteral("<p>题干</p><img id=own src=\"images/own.png\">") +
                             QStringLiteral("<img src=\"%1/picture.png\"><img src=\"%1/picture.png\">").arg(host) +
                             QStringLiteral("<script src=\"%1/script.js\"></script>").arg(host) +
                             QStringLiteral("<iframe src=\"%1/frame.html\"></iframe>").arg(host) +
                             QStringLiteral("<script>try{fetch('%1/fetch');}catch(e){}"
                                            "try{var x=new XMLHttpRequest();x.open('GET','%1/xhr');x.send();}catch(e){}"
                                            "try{new WebSocket('ws://127.0.0.1:%2/');}catch(e){}"
                                            "window.opened=!!window.open('%1/window');</script>")
                                 .arg(host)
                                 .arg(server.serverPort());
        // The same host picture appears twice in the body.
        WritePage(view, body);
        QVERIFY(waitForLoad(view, kWait));
        // A picture counts as complete even when it fails, so the width check below is what shows
        // it really loaded.
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(view, QStringLiteral("document.getElementById('own').complete")).toBool(), kWait);
        QCOMPARE(evaluate(view, QStringLiteral("document.getElementById('own').naturalWidth")).toInt(), 40);
        // window.open gives back null when the new window is refused.
        QCOMPARE(evaluate(view, QStringLiteral("window.opened")).toBool(), false);
        // Give a late request every chance to arrive.
        QTest::qWait(1500);
        qInstallMessageHandler(g_previous);
        QCOMPARE(server.connections, 0);
        // One line per refused address, not one per try.
        QCOMPARE(g_refusals.count(host + QStringLiteral("/picture.png")), 1);
        QVERIFY(g_refusals.contains(host + QStringLiteral("/script.js")));
        QVERIFY(g_refusals.contains(host + QStringLiteral("/frame.html")));
        // removeDuplicates returns how many entries it dropped, so 0 means no address was logged
        // twice.
        QCOMPARE(g_refusals.removeDuplicates(), 0);
    }
};

ZT_PAGES_TEST_MAIN(TestRequestGuard)
#include "tst_requestguard.moc"
