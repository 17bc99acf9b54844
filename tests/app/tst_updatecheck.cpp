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

#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using namespace app;

namespace {

const QString kKey = QStringLiteral("test-key");
const QDate kToday(2026, 12, 18);

// A small HTTP server on the loopback interface: answers each GET for a
// known path with 200 and its body, other paths with 404. While `silent`
// it accepts connections and never answers.
class LoopbackServer : public QObject {
public:
    LoopbackServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    void serve(const QString &path, const QByteArray &body) { m_bodies.insert(path, body); }
    void setSilent(bool silent) { m_silent = silent; }
    QList<QByteArray> requests;

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &buffer = m_pending[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        requests.append(buffer);
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        if (m_silent)
            return;
        const QString path = QString::fromLatin1(requestLine.value(1));
        QByteArray reply;
        if (m_bodies.contains(path)) {
            const QByteArray body = m_bodies.value(path);
            reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body;
        } else {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
        }
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<QTcpSocket *> m_sockets;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QHash<QString, QByteArray> m_bodies;
    bool m_silent = false;
};

// An address on the loopback interface where nothing listens.
QString refusedUrl()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return QString();
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/x/Predate.ini").arg(port);
}

QByteArray dateFile(const char *date)
{
    return QByteArray("[File1]\r\nDate=") + date + "\r\n";
}

// What a captive portal answers in place of the date file.
QByteArray portalPage()
{
    return "<!DOCTYPE html>\n<html><head><title>Login</title></head>\n"
           "<body><form action=\"/login\" method=\"post\">[File1] Date=2099-01-01</form></body></html>\n";
}

using testsupport::readFile;
using testsupport::writeFile;

// Records the updater starts instead of starting anything.
struct FakeLauncher {
    QStringList started;
    bool result = true;
    FakeLauncher()
    {
        UpdateSeam::setLauncher([this](const QString &program) {
            started << program;
            return result;
        });
    }
    ~FakeLauncher() { UpdateSeam::setLauncher(nullptr); }
};

void placeUpdater(const testsupport::TempProgramFolder &folder)
{
    writeFile(folder.path() + QStringLiteral("app_upd"), "#!/bin/sh\nexit 0\n");
}

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ui::PlainMessageSeam::reset();
        ui::PlainMessageSeam::record(true);
        ui::MessageBoxSeam::reset();
        ui::MessageBoxSeam::setFadeDuration(0);
        base::Clock::set(QDateTime(kToday, QTime(15, 0)));
    }
    void cleanup()
    {
        UpdateSeam::reset();
        base::Clock::reset();
        ui::PlainMessageSeam::reset();
        QCOMPARE(ui::MessageBoxSeam::pendingAnswers(), 0);
    }

    void comparison_data()
    {
        QTest::addColumn<QByteArray>("remote"); // tmp.ini; empty: no file
        QTest::addColumn<QByteArray>("local");  // predate.ini; empty: no file
        QTest::addColumn<bool>("update");
        QTest::newRow("remote one day later") << dateFile("2026-12-02") << dateFile("2026-12-01") << true;
        QTest::newRow("across a year") << dateFile("2027-01-01") << dateFile("2026-12-31") << true;
        QTest::newRow("equal") << dateFile("2026-12-01") << dateFile("2026-12-01") << false;
        QTest::newRow("local later") << dateFile("2026-12-01") << dateFile("2026-12-02") << false;
        QTest::newRow("no install date: later remote") << dateFile("2026-12-19") << QByteArray() << true;
        QTest::newRow("no install date: older remote") << dateFile("2026-12-01") << QByteArray() << false;
        QTest::newRow("neither file") << QByteArray() << QByteArray() << false;
        // Nothing known about the server's version: no update, however old the install.
        QTest::newRow("no download") << QByteArray() << dateFile("2020-01-01") << false;
        QTest::newRow("no Date key") << QByteArray("[File1]\nVersion=3\n") << dateFile("2020-01-01") << false;
        QTest::newRow("other section") << QByteArray("[File2]\nDate=2030-01-01\n") << dateFile("2020-01-01") << false;
        QTest::newRow("empty date") << QByteArray("[File1]\nDate=\n") << dateFile("2020-01-01") << false;
        QTest::newRow("not a date") << QByteArray("[File1]\nDate=zzzz\n") << dateFile("2020-01-01") << false;
        QTest::newRow("date in another form") << QByteArray("[File1]\nDate=2026/12/19\n") << dateFile("2020-01-01") << false;
        QTest::newRow("a portal's page") << portalPage() << dateFile("2020-01-01") << false;
    }
    void comparison()
    {
        QFETCH(QByteArray, remote);
        QFETCH(QByteArray, local);
        QFETCH(bool, update);
        testsupport::TempProgramFolder folder;
        if (!remote.isEmpty())
            writeFile(folder.path() + QStringLiteral("tmp.ini"), remote);
        if (!local.isEmpty())
            writeFile(folder.path() + QStringLiteral("predate.ini"), local);
        QCOMPARE(updateAvailable(kToday), update);
    }

    void missingDateIsTodayInFileFormat()
    {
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
        writeFile(file, "an older download that is much longer than the new one\n");

        QVERIFY(DownloadToFile(server.url(QStringLiteral("/yiyao/Predate.ini")), file));
        QCOMPARE(readFile(file), dateFile("2027-02-03"));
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
        QVERIFY(!DownloadToFile(url, file, 500));
        QCOMPARE(readFile(file), dateFile("2026-01-01"));

        // And no file appears where there was none.
        const QString fresh = dir.filePath(QStringLiteral("fresh.ini"));
        QVERIFY(!DownloadToFile(url, fresh, 500));
        QVERIFY(!QFile::exists(fresh));
    }

    void automaticCheckStartsTheUpdater_data()
    {
        QTest::addColumn<QByteArray>("remote");
        QTest::addColumn<bool>("update");
        QTest::newRow("newer on the server") << dateFile("2026-12-02") << true;
        QTest::newRow("same as installed") << dateFile("2026-12-01") << false;
        QTest::newRow("reply without a date") << QByteArray("[File2]\nDate=2026-12-09\n") << false;
        QTest::newRow("a portal's page") << portalPage() << false;
    }
    void automaticCheckStartsTheUpdater()
    {
        QFETCH(QByteArray, remote);
        QFETCH(bool, update);
        testsupport::TempProgramFolder folder;
        writeFile(folder.path() + QStringLiteral("predate.ini"), dateFile("2026-12-01"));
        placeUpdater(folder);
        LoopbackServer server;
        server.serve(QStringLiteral("/yiyao/Predate.ini"), remote);
        FakeLauncher launcher;

        automaticUpdateCheck(nullptr, server.url(QStringLiteral("/yiyao/Predate.ini")));
        QCOMPARE(readFile(folder.path() + QStringLiteral("tmp.ini")), remote);
        if (update) {
            QCOMPARE(ui::PlainMessageSeam::shown(), QList<QString>{QStringLiteral("软件需要更新")});
            QCOMPARE(launcher.started, QStringList{folder.path() + QStringLiteral("app_upd")});
        } else {
            QVERIFY(ui::PlainMessageSeam::shown().isEmpty());
            QVERIFY(launcher.started.isEmpty());
        }
        // The automatic check never uses the program's own box.
        QVERIFY(ui::MessageBoxSeam::shown().isEmpty());
    }

    void automaticCheckIsSilentWithoutDownload()
    {
        // The last download said "newer", but today's check could not reach
        // the server: nothing is told and nothing is started.
        testsupport::TempProgramFolder folder;
        writeFile(folder.path() + QStringLiteral("predate.ini"), dateFile("2026-12-01"));
        writeFile(folder.path() + QStringLiteral("tmp.ini"), dateFile("2026-12-05"));
        placeUpdater(folder);
        FakeLauncher launcher;
        automaticUpdateCheck(nullptr, refusedUrl());
        QVERIFY(ui::PlainMessageSeam::shown().isEmpty());
        QVERIFY(launcher.started.isEmpty());
        QCOMPARE(readFile(folder.path() + QStringLiteral("tmp.ini")), dateFile("2026-12-05"));
    }

    void missingUpdaterIsTold()
    {
        testsupport::TempProgramFolder folder;
        writeFile(folder.path() + QStringLiteral("predate.ini"), dateFile("2026-12-01"));
        LoopbackServer server;
        server.serve(QStringLiteral("/p/Predate.ini"), dateFile("2026-12-09"));
        FakeLauncher launcher;
        automaticUpdateCheck(nullptr, server.url(QStringLiteral("/p/Predate.ini")));
        const QList<QString> shown = ui::PlainMessageSeam::shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], QStringLiteral("软件需要更新"));
        QVERIFY2(shown[1].startsWith(QStringLiteral("未找到升级程序")) && shown[1].contains(QStringLiteral("app_upd")),
                 qPrintable(shown[1]));
        QVERIFY(launcher.started.isEmpty());
    }

    void updaterThatDoesNotStartIsTold()
    {
        testsupport::TempProgramFolder folder;
        placeUpdater(folder);
        FakeLauncher launcher;
        launcher.result = false;
        QString told;
        QVERIFY(!startUpdater([&told](const QString &m) { told = m; }));
        QCOMPARE(launcher.started.size(), 1);
        QVERIFY2(told.startsWith(QStringLiteral("升级程序无法启动")), qPrintable(told));
    }

    void realUpdaterRunsDetached()
    {
        testsupport::TempProgramFolder folder;
        const QString program = folder.path() + QStringLiteral("app_upd");
        writeFile(program, "#!/bin/sh\ntouch \"$(dirname \"$0\")/updater-ran\"\n");
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
        QString told;
        QVERIFY(startUpdater([&told](const QString &m) { told = m; }));
        QVERIFY(told.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.path() + QStringLiteral("updater-ran")), 10000);
    }

    void manualCheck_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QByteArray>("remote"); // tmp.ini as the last download left it
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("started");
        QTest::newRow("offline") << false << dateFile("2026-12-09") << "请检查网络连接" << false;
        QTest::newRow("newer") << true << dateFile("2026-12-09") << "软件需要更新" << true;
        QTest::newRow("same") << true << dateFile("2026-12-01") << "已经是最新版本" << false;
        QTest::newRow("never downloaded") << true << QByteArray() << "已经是最新版本" << false;
        QTest::newRow("last download without a date") << true << QByteArray("[File1]\nVersion=9\n") << "已经是最新版本"
                                                      << false;
        QTest::newRow("last download a portal's page") << true << portalPage() << "已经是最新版本" << false;
    }
    void manualCheck()
    {
        QFETCH(bool, online);
        QFETCH(QByteArray, remote);
        QFETCH(QString, told);
        QFETCH(bool, started);
        testsupport::TempProgramFolder folder;
        // Installed long before today: an unknown remote date must not count as today's.
        writeFile(folder.path() + QStringLiteral("predate.ini"), dateFile("2026-12-01"));
        if (!remote.isEmpty())
            writeFile(folder.path() + QStringLiteral("tmp.ini"), remote);
        placeUpdater(folder);
        UpdateSeam::setNetworkProbe([online] { return online; });
        FakeLauncher launcher;

        ui::MessageBoxSeam::answerNext(ui::ModalResult::OK);
        // The toolbar button runs it.
        TFrm_Main main;
        Q_EMIT main.Img_SoftUpdate->clicked();
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        QCOMPARE(ui::MessageBoxSeam::lastShown().text, told);
        QCOMPARE(launcher.started.size(), started ? 1 : 0);
        QVERIFY(ui::PlainMessageSeam::shown().isEmpty());
    }

    void mainWindowChecksOnceAfterShowing()
    {
        testsupport::TempProgramFolder folder;
        LoopbackServer server;
        server.serve(QStringLiteral("/yiyao/Predate.ini"), dateFile("2026-12-09"));
        writeFile(folder.path() + QStringLiteral("settings.ini"),
                  "[update]\nbase_url=" + server.url(QStringLiteral("/")).toUtf8() + "\n");
        writeFile(folder.path() + QStringLiteral("predate.ini"), dateFile("2026-12-01"));
        placeUpdater(folder);
        {
            store::Database db;
            testsupport::createDatabase(db, folder.databasePath(), kKey);
            testsupport::BankBuilder(db).kemu("医药中级", "yiyao");
        }
        store::TDm_Sqlite dm(folder.path(), kKey);
        dm.open();
        FakeLauncher launcher;

        TFrm_Main main;
        main.setDataModule(&dm);
        QVERIFY(launcher.started.isEmpty());
        main.show();
        QCOMPARE(main.UpdateInfoUrl, server.url(QStringLiteral("/yiyao/Predate.ini")));
        QVERIFY(launcher.started.isEmpty()); // not at once: a second later
        QTRY_COMPARE_WITH_TIMEOUT(launcher.started.size(), 1, 10000);
        QCOMPARE(ui::PlainMessageSeam::shown(), QList<QString>{QStringLiteral("软件需要更新")});
        QVERIFY(!main.Timer2.isActive());
        QTest::qWait(1500);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(launcher.started.size(), 1);
    }
};

ZT_PAGES_TEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
