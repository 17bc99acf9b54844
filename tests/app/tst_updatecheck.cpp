/*
 * Tests the update check: whether the date in the last downloaded file beats the install's date,
 * the HTTP download of that file from a loopback server, the automatic check that offers the
 * download page through the plain-message seam, and the toolbar's manual check that asks through
 * the message-box seam. init fixes the clock to kToday and makes the seams record what is shown
 * and opened. Tests read those records back afterwards. cleanup resets the seams and the clock,
 * and fails the test if any queued message-box answer was never used. Date files are written into
 * a temporary program folder, where the code under test reads tmp.ini and predate.ini.
 */
#include "app/MainWindow.h"
#include "app/UpdateCheck.h"
#include "base/Clock.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "support/BankBuilder.h"
#include "support/PageTestMain.h"
#include "support/TestSupport.h"
#include "ui/MessageBoxSeam.h"
#include "ui/PictureButton.h"
#include "ui/PlainMessage.h"
#include "ui/Desktop.h"

#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace app;

namespace {

// The same key is passed to createDatabase and to TDm_Sqlite, so the data module can open the
// database the test built.
const QString kKey = QStringLiteral("test-key");
// This is both the clock's date in init and the date handed to updateAvailable. The "no install
// date" rows depend on it: with no predate.ini, a remote 2026-12-19 is newer and 2026-12-01 is
// not, so a missing install date counts as today.
const QDate kToday(2026, 12, 18);

// A small HTTP server on the loopback interface: answers each GET for a
// known path with 200 and its body, other paths with 404. While `silent`
// it accepts connections and never answers.
class LoopbackServer : public QObject {
public:
    LoopbackServer()
    {
        // Each accepted socket is answered from its own readyRead. A request may arrive in several
        // pieces, so answer buffers per socket and does nothing until the header is complete.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
        // Port 0 lets the system pick a free port, so tests never depend on a fixed one; url()
        // reads back the chosen port.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // Serving the same path again replaces its body.
    void serve(const QString &path, const QByteArray &body) { m_bodies.insert(path, body); }
    void setSilent(bool silent) { m_silent = silent; }
    // Each complete request head, in arrival order, including those that arrive while the server
    // is silent; tests count these to check how many GETs were made.
    QList<QByteArray> requests;

private:
    void answer(QTcpSocket *socket)
    {
        // Bytes are collected per socket until the blank line that ends the header. Request bodies
        // are not awaited, since the client only sends GETs.
        QByteArray &buffer = m_pending[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // The request is recorded before the silent check, so silent runs still count it.
        requests.append(buffer);
        // The request line "GET /path HTTP/1.1" is split at spaces, and element 1 is the path. A
        // malformed line gives an empty path through value(1), which then falls to 404.
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        // The buffer is cleared so that a further request on the same socket starts from nothing.
        buffer.clear();
        // While silent, no reply is written and the connection stays open, so the client can only
        // end by its own time-out.
        if (m_silent)
            return;
        const QString path = QString::fromLatin1(requestLine.value(1));
        QByteArray reply;
        if (m_bodies.contains(path)) {
            const QByteArray body = m_bodies.value(path);
            // Content-Length comes from the body size so the client knows where the body ends;
            // together with Connection: close, the exchange ends after this one reply.
            reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body;
        } else {
            // Content-Length 9 matches the nine bytes of "not found".
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
        }
        socket->write(reply);
        // disconnectFromHost waits until the queued reply has been written before closing the
        // socket.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
    // Partial request heads, keyed by socket.
    QHash<QTcpSocket *, QByteArray> m_pending;
    QHash<QString, QByteArray> m_bodies;
    bool m_silent = false;
};

// An address on the loopback interface where nothing listens.
QString refusedUrl()
{
    // The probe binds a free port and then closes it, so a connect to that port finds nothing
    // listening and is refused. If even listen fails, an empty string is returned.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return QString();
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/x/Predate.ini").arg(port);
}

// For example, dateFile("2026-12-01") gives "[File1]\r\nDate=2026-12-01\r\n", with CRLF line ends
// and the section and key the comparison rows treat as the version date.
QByteArray dateFile(const char *date)
{
    return QByteArray("[File1]\r\nDate=") + date + "\r\n";
}

// What a captive portal answers in place of the date file.
QByteArray portalPage()
{
    // The body holds "[File1] Date=2099-01-01" inside HTML. Rows using it expect no update, so
    // this far-future date must not be picked up from the page.
    return "<!DOCTYPE html>\n<html><head><title>Login</title></head>\n"
           "<body><form action=\"/login\" method=\"post\">[File1] Date=2099-01-01</form></body></html>\n";
}

using testsupport::readFile;
using testsupport::writeFile;

// The address the offer must open: the settings' download page.
const QUrl kDownloadPage(QStringLiteral("http://www.zhituxue.example/download/"));

// What any offer of a new version must never name: an updater program, which
// does not exist here.
void checkNamesNoUpdater(const QString &text)
{
    // The failure message is the whole text, so a failing check shows what was offered.
    QVERIFY2(!text.contains(QStringLiteral("升级程序")) && !text.contains(QStringLiteral("app_upd")), qPrintable(text));
}

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Shown plain messages and opened URLs are recorded, so tests read them back with shown() and
    // opened(). A fade of 0 keeps the message box from delaying the test. The clock's date is
    // kToday, at 15:00.
    void init()
    {
        ui::PlainMessageSeam::reset();
        ui::PlainMessageSeam::record(true);
        ui::MessageBoxSeam::reset();
        ui::MessageBoxSeam::setFadeDuration(0);
        ui::DesktopSeam::reset();
        ui::DesktopSeam::record(true);
        base::Clock::set(QDateTime(kToday, QTime(15, 0)));
    }
    // UpdateSeam::reset also drops any network probe a test set. The last check fails the test if
    // a queued answer was never consumed, that is, if an expected box never appeared.
    void cleanup()
    {
        UpdateSeam::reset();
        base::Clock::reset();
        ui::PlainMessageSeam::reset();
        ui::DesktopSeam::reset();
        QCOMPARE(ui::MessageBoxSeam::pendingAnswers(), 0);
    }

    void comparison_data()
    {
        QTest::addColumn<QByteArray>("remote"); // tmp.ini; empty: no file
        QTest::addColumn<QByteArray>("local");  // predate.ini; empty: no file
        QTest::addColumn<bool>("update");
        // "remote one day later" is newer. "across a year" requires 2027-01-01 to be later than
        // 2026-12-31, which a comparison of month and day alone would get wrong.
        QTest::newRow("remote one day later") << dateFile("2026-12-02") << dateFile("2026-12-01") << true;
        QTest::newRow("across a year") << dateFile("2027-01-01") << dateFile("2026-12-31") << true;
        QTest::newRow("equal") << dateFile("2026-12-01") << dateFile("2026-12-01") << false;
        QTest::newRow("local later") << dateFile("2026-12-01") << dateFile("2026-12-02") << false;
        QTest::newRow("no install date: later remote") << dateFile("2026-12-19") << QByteArray() << true;
        QTest::newRow("no install date: older remote") << dateFile("2026-12-01") << QByteArray() << false;
        // Without both files there is no remote date. Rows from here on expect no update even
        // against a 2020 install: any remote content that does not give a yyyy-MM-dd Date in
        // [File1] counts as no update.
        QTest::newRow("neither file") << QByteArray() << QByteArray() << false;
        // Nothing known about the server's version: no update, however old the install.
        QTest::newRow("no download") << QByteArray() << dateFile("2020-01-01") << false;
        QTest::newRow("no Date key") << QByteArray("[File1]\nVersion=3\n") << dateFile("2020-01-01") << false;
        QTest::newRow("other section") << QByteArray("[File2]\nDate=2030-01-01\n") << dateFile("2020-01-01") << false;
        QTest::newRow("empty date") << QByteArray("[File1]\nDate=\n") << dateFile("2020-01-01") << false;
        QTest::newRow("not a date") << QByteArray("[File1]\nDate=zzzz\n") << dateFile("2020-01-01") << false;
        // Slashes in place of dashes are rejected; only the yyyy-MM-dd form counts.
        QTest::newRow("date in another form") << QByteArray("[File1]\nDate=2026/12/19\n") << dateFile("2020-01-01") << false;
        QTest::newRow("a portal's page") << portalPage() << dateFile("2020-01-01") << false;
    }
    void comparison()
    {
        QFETCH(QByteArray, remote);
        QFETCH(QByteArray, local);
        QFETCH(bool, update);
        // A fresh folder for each row, so one row's files never leak into the next.
        testsupport::TempProgramFolder folder;
        if (!remote.isEmpty())
            writeFile(folder.path() + QStringLiteral("tmp.ini"), remote);
        if (!local.isEmpty())
            writeFile(folder.path() + QStringLiteral("predate.ini"), local);
        QCOMPARE(updateAvailable(kToday), update);
    }

    void missingDateIsTodayInFileFormat()
    {
        // A missing file yields the given fallback date in zero-padded yyyy-MM-dd form: 5 March
        // 2026 gives "2026-03-05". isNewerVersion is strict, so equal dates are not newer.
        QCOMPARE(versionDate(QStringLiteral("/nonexistent/predate.ini"), QDate(2026, 3, 5)), QStringLiteral("2026-03-05"));
        QVERIFY(isNewerVersion(QStringLiteral("2026-12-02"), QStringLiteral("2026-12-01")));
        QVERIFY(!isNewerVersion(QStringLiteral("2026-12-01"), QStringLiteral("2026-12-01")));
    }

    void downloadWritesTheBody()
    {
        LoopbackServer server;
        server.serve(QStringLiteral("/yiyao/Predate.ini"), dateFile("2027-02-03"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tmp.ini"));
        // The old content is longer than the new body, so the exact compare below also catches
        // leftover bytes of it beyond the new end.
        writeFile(file, "an older download that is much longer than the new one\n");

        QVERIFY(DownloadToFile(server.url(QStringLiteral("/yiyao/Predate.ini")), file));
        QCOMPARE(readFile(file), dateFile("2027-02-03"));
        // Exactly one GET, over HTTP/1.1, carrying the Accept header shown.
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(server.requests[0].startsWith("GET /yiyao/Predate.ini HTTP/1.1\r\n"));
        QVERIFY(server.requests[0].contains("\r\nAccept: text/html, */*\r\n"));
    }

    void failedDownloadLeavesTheFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("error status") << "404";
        QTest::newRow("nothing listens") << "refused";
        QTest::newRow("no answer within the time-out") << "silent";
        QTest::newRow("not an address") << "invalid";
    }
    // Four kinds of failure: a 404 status, a refused port, a server that never answers, and a
    // string with no scheme or host. In each case the existing file must keep its content.
    void failedDownloadLeavesTheFile()
    {
        QFETCH(QString, kind);
        LoopbackServer server;
        QString url = server.url(QStringLiteral("/missing/Predate.ini"));
        if (kind == QLatin1String("refused"))
            url = refusedUrl();
        else if (kind == QLatin1String("silent"))
            server.setSilent(true);
        else if (kind == QLatin1String("invalid"))
            url = QStringLiteral("Predate.ini");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tmp.ini"));
        writeFile(file, dateFile("2026-01-01"));
        // The third argument is the time-out in milliseconds, so the silent row must fail within
        // about half a second.
        QVERIFY(!DownloadToFile(url, file, 500));
        QCOMPARE(readFile(file), dateFile("2026-01-01"));

        // And no file appears where there was none.
        const QString fresh = dir.filePath(QStringLiteral("fresh.ini"));
        // The same failure aimed at a path with no file must not create one.
        QVERIFY(!DownloadToFile(url, fresh, 500));
        QVERIFY(!QFile::exists(fresh));
    }

    void automaticCheckOffersTheDownloadPage_data()
    {
        QTest::addColumn<QByteArray>("remote");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("accept");
        QTest::newRow("newer, page opened") << dateFile("2026-12-02") << true << true;
        QTest::newRow("newer, later") << dateFile("2026-12-02") << true << false;
        QTest::newRow("same as installed") << dateFile("2026-12-01") << false << true;
        QTest::newRow("reply without a date") << QByteArray("[File2]\nDate=2026-12-09\n") << false << true;
        QTest::newRow("a portal's page") << portalPage() << false << true;
    }
    // The installed date is fixed at 2026-12-01. update tells whether an offer is expected, and
    // accept is the queued answer to it.
    void automaticCheckOffersTheDownloadPage()
    {
        QFETCH(QByteArray, remote);
        QFETCH(bool, update);
        QFETCH(bool, accept);
        testsupport::TempProgramFolder folder;
        writeFile(folder.path() + QStringLiteral("predate.ini"), dateFile("2026-12-01"));
        LoopbackServer server;
        server.serve(QStringLiteral("/yiyao/Predate.ini"), remote);
        ui::PlainMessageSeam::answerNext(accept);

        automaticUpdateCheck(nullptr, server.url(QStringLiteral("/yiyao/Predate.ini")));
        // tmp.ini equals the served body in every row, even a dateless reply or a portal page, so
        // the download is stored whether or not an offer follows.
        QCOMPARE(readFile(folder.path() + QStringLiteral("tmp.ini")), remote);
        if (update) {
            QCOMPARE(ui::PlainMessageSeam::shown(), QList<QString>{newVersionText(base::FolderMode::Portable)});
            // The download page is opened only when the offer is accepted.
            QCOMPARE(ui::DesktopSeam::opened(), accept ? QList<QUrl>{kDownloadPage} : QList<QUrl>{});
        } else {
            QVERIFY(ui::PlainMessageSeam::shown().isEmpty());
            QVERIFY(ui::DesktopSeam::opened().isEmpty());
        }
        // The automatic check never uses the program's own box.
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
    }

    // tmp.ini here is newer than predate.ini, yet with a refused download the check says nothing
    // and leaves tmp.ini as it was. Only a download made in this check leads to an offer.
    void automaticCheckIsSilentWithoutDownload()
    {
        // The last download said "newer", but today's check could not reach
        // the server: nothing is told and nothing is opened.
        testsupport::TempProgramFolder folder;
        writeFile(folder.path() + QStringLiteral("predate.ini"), dateFile("2026-12-01"));
        writeFile(folder.path() + QStringLiteral("tmp.ini"), dateFile("2026-12-05"));
        ui::PlainMessageSeam::answerNext(true);
        automaticUpdateCheck(nullptr, refusedUrl());
        QVERIFY(ui::PlainMessageSeam::shown().isEmpty());
        QVERIFY(ui::DesktopSeam::opened().isEmpty());
        QCOMPARE(readFile(folder.path() + QStringLiteral("tmp.ini")), dateFile("2026-12-05"));
    }

    // An installed copy is told that its package manager brings the new
    // version, a portable one only of the download page; neither names an
    // updater. The mode is the program folder's marker, the user's files
    // under a HOME of the test's own.
    void offerFollowsTheFolderMode_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::newRow("installed") << false;
        QTest::newRow("portable") << true;
    }
    // HOME points to a temporary folder and the XDG variables are unset, so the user's folders
    // land under it. The scope guard restores HOME and resets ProgramFolder even when a check
    // returns early.
    void offerFollowsTheFolderMode()
    {
        QFETCH(bool, portable);
        QTemporaryDir home;
        QTemporaryDir program;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", savedHome);
            base::ProgramFolder::reset();
        });
        // The marker file makes the folder portable; without it the folder counts as installed.
        if (portable)
            writeFile(program.filePath(QLatin1String(base::ProgramFolder::kPortableMarker)), "");
        writeFile(program.filePath(QStringLiteral("predate.ini")), dateFile("2026-12-01"));
        // The shipped download_page is the address the manual check opens below, in place of
        // kDownloadPage.
        writeFile(program.filePath(QStringLiteral("settings.ini")), "[web]\ndownload_page=http://shipped.example/get\n");
        base::ProgramFolder::set(program.path(), base::ProgramFolder::SetMode::ByMarker);
        QCOMPARE(base::ProgramFolder::mode(), portable ? base::FolderMode::Portable : base::FolderMode::Installed);
        // An empty string means the data folder was prepared without error, in both modes.
        QCOMPARE(base::ProgramFolder::prepareDataFolder(), QString());
        LoopbackServer server;
        server.serve(QStringLiteral("/p/Predate.ini"), dateFile("2026-12-09"));

        automaticUpdateCheck(nullptr, server.url(QStringLiteral("/p/Predate.ini")));
        QCOMPARE(ui::PlainMessageSeam::shown().size(), 1);
        const QString offered = ui::PlainMessageSeam::shown().at(0);
        QVERIFY(offered.startsWith(QStringLiteral("软件需要更新\n")));
        // The package-manager wording appears only in the installed text; the download-page
        // wording appears in both.
        QCOMPARE(offered.contains(QStringLiteral("软件包管理器")), !portable);
        QVERIFY(offered.contains(QStringLiteral("下载页面")));
        checkNamesNoUpdater(offered);

        // The toolbar's check, on the download just made, offers the same.
        UpdateSeam::setNetworkProbe([] { return true; });
        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        manualUpdateCheck();
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, offered + QLatin1Char('\n') + openDownloadPageQuestion());
        // The list holds a single URL, so the automatic offer, with no answer queued, opened
        // nothing; the one URL comes from the accepted manual box.
        QCOMPARE(ui::DesktopSeam::opened(), QList<QUrl>{QUrl(QStringLiteral("http://shipped.example/get"))});
    }

    // When the desktop opens nothing, the user is given the address instead.
    void pageThatDoesNotOpenIsTold()
    {
        testsupport::TempProgramFolder folder;
        // Refusing makes the desktop open nothing, so openDownloadPage returns false and passes a
        // message, ending with the page's address, to the callback.
        ui::DesktopSeam::refuse(true);
        QString told;
        QVERIFY(!openDownloadPage([&told](const QString &m) { told = m; }));
        QCOMPARE(told, QStringLiteral("无法打开下载页面，请在浏览器中访问：") + kDownloadPage.toString());
        checkNamesNoUpdater(told);
    }

    // online feeds the network probe. answer is queued for the box: only a newer date together
    // with answer 1 opens the page.
    void manualCheck_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QByteArray>("remote"); // tmp.ini as the last download left it
        QTest::addColumn<bool>("newer");         // told of the new version (else: `told`)
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("answer");
        // Offline wins even though tmp.ini is newer; the network message is told and nothing is
        // opened.
        QTest::newRow("offline") << false << dateFile("2026-12-09") << false << "请检查网络连接" << 1;
        QTest::newRow("newer, page opened") << true << dateFile("2026-12-09") << true << QString() << 1;
        QTest::newRow("newer, cancelled") << true << dateFile("2026-12-09") << true << QString() << 2;
        QTest::newRow("same") << true << dateFile("2026-12-01") << false << "已经是最新版本" << 1;
        // A missing, dateless or portal tmp.ini is told "up to date" against an install of
        // 2026-12-01, never offered as newer.
        QTest::newRow("never downloaded") << true << QByteArray() << false << "已经是最新版本" << 1;
        QTest::newRow("last download without a date") << true << QByteArray("[File1]\nVersion=9\n") << false
                                                      << "已经是最新版本" << 1;
        QTest::newRow("last download a portal's page") << true << portalPage() << false << "已经是最新版本" << 1;
    }
    void manualCheck()
    {
        QFETCH(bool, online);
        QFETCH(QByteArray, remote);
        QFETCH(bool, newer);
        QFETCH(QString, told);
        QFETCH(int, answer);
        testsupport::TempProgramFolder folder;
        // Installed long before today: an unknown remote date must not count as today's.
        writeFile(folder.path() + QStringLiteral("predate.ini"), dateFile("2026-12-01"));
        if (!remote.isEmpty())
            writeFile(folder.path() + QStringLiteral("tmp.ini"), remote);
        UpdateSeam::setNetworkProbe([online] { return online; });

        ui::MessageBoxSeam::answerNext(answer);
        // The toolbar button runs it.
        TFrm_Main main;
        // The check is started through the main window's toolbar button, so its connection to
        // manualUpdateCheck is exercised.
        Q_EMIT main.Img_SoftUpdate->clicked();
        // Exactly one box appears in every row, whether it is the offer or a notice.
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        if (newer) {
            QCOMPARE(ui::MessageBoxSeam::lastShown().kind, ui::BoxKind::OkCancel);
            QCOMPARE(ui::MessageBoxSeam::lastShown().text,
                     newVersionText(base::FolderMode::Portable) + QLatin1Char('\n') + openDownloadPageQuestion());
        } else {
            QCOMPARE(ui::MessageBoxSeam::lastShown().text, told);
        }
        QCOMPARE(ui::DesktopSeam::opened(), newer && answer == 1 ? QList<QUrl>{kDownloadPage} : QList<QUrl>{});
        // The manual check never uses the plain-message seam.
        QVERIFY(ui::PlainMessageSeam::shown().isEmpty());
    }

    void mainWindowChecksOnceAfterShowing()
    {
        testsupport::TempProgramFolder folder;
        LoopbackServer server;
        server.serve(QStringLiteral("/yiyao/Predate.ini"), dateFile("2026-12-09"));
        // base_url is the server's root. With the subject "yiyao" from the bank, the update URL
        // becomes the root plus "yiyao/Predate.ini", which is what UpdateInfoUrl is compared
        // against.
        writeFile(folder.path() + QStringLiteral("settings.ini"),
                  "[update]\nbase_url=" + server.url(QStringLiteral("/")).toUtf8() + "\n");
        writeFile(folder.path() + QStringLiteral("predate.ini"), dateFile("2026-12-01"));
        {
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), kKey);
            testsupport::BankBuilder(db).kemu("医药中级", "yiyao");
        }
        store::TDm_Sqlite dm(folder.path(), kKey);
        dm.open();
        ui::PlainMessageSeam::answerNext(true);

        TFrm_Main main;
        main.setDataModule(&dm);
        main.show();
        QCOMPARE(main.UpdateInfoUrl, server.url(QStringLiteral("/yiyao/Predate.ini")));
        // Right after show() nothing has been offered yet; the check runs from a timer, and QTRY
        // waits up to 10 s for the page to open.
        QVERIFY(ui::PlainMessageSeam::shown().isEmpty()); // not at once: a second later
        QTRY_COMPARE_WITH_TIMEOUT(ui::DesktopSeam::opened().size(), 1, 10000);
        QCOMPARE(ui::DesktopSeam::opened().at(0), kDownloadPage);
        QCOMPARE(ui::PlainMessageSeam::shown(), QList<QString>{newVersionText(base::FolderMode::Portable)});
        // Once the check has run, the timer is stopped. Waiting a further 1.5 s then proves that
        // no second request and no second page opening follow.
        QVERIFY(!main.Timer2.isActive());
        QTest::qWait(1500);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(ui::DesktopSeam::opened().size(), 1);
    }
};

ZT_PAGES_TEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
