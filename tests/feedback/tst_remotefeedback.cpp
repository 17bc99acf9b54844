/*
 * Tests feedback::sendRemoteReport against an in-process TdsPeer that acts as the database server,
 * and RemoteEndpoint::fromSettings against a temporary program folder. Each test starts its own
 * peer, or takes a closed port, so the rows, logins, statements and requests the peer records
 * belong to that test alone. endpointFor and reportOf build the endpoint and report sent, and
 * rowValues flattens a stored row into the insert's column order so a whole row is checked in one
 * comparison. The peer's records are read only after the send has returned, or after the sending
 * thread has finished.
 */
#include "TdsPeer.h"
#include "feedback/RemoteFeedback.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using feedback::RemoteEndpoint;
using feedback::RemoteOutcome;
using feedback::RemoteReport;
using tdspeer::Behaviour;
using tdspeer::TdsPeer;


namespace {

// Mixes a quote, dashes, a semicolon, a percent sign and a non-Latin character, so the login check
// shows it travels as typed and the failure checks can look for it in error text.
const QString kPassword = QStringLiteral("pw-';--%甲");

// Both time-outs take the same value. The failure cases pass 2 seconds so the 9-second bound
// holds, and the cancel cases pass 30 or 60 so that only cancelling can end the send that early.
RemoteEndpoint endpointFor(quint16 port, int timeout = 10)
{
    RemoteEndpoint e;
    e.host = QStringLiteral("127.0.0.1");
    e.port = port;
    e.user = QStringLiteral("feedback");
    e.password = kPassword;
    e.catalogue = QStringLiteral("yiyaofk");
    e.connectTimeoutSeconds = timeout;
    e.commandTimeoutSeconds = timeout;
    return e;
}

// `ticked` holds indexes into report.faults, and every index not listed keeps its default. For
// example, {0, 9} sets faults[0] and faults[9], which appear in rowValues as the 1 under
// image_not_show and the 1 under repeat_problem.
RemoteReport reportOf(qint64 id, int type, std::initializer_list<int> ticked, const QString &text)
{
    RemoteReport r;
    r.lei = feedback::examName();
    r.xueke = QStringLiteral("药学（中级）");
    r.firstRow1 = QStringLiteral("第一章 总论");
    r.report.levelId = id;
    r.report.levelType = type;
    for (int i : ticked)
        r.report.faults[static_cast<std::size_t>(i)] = true;
    r.report.content = text;
    return r;
}

// A port on which nothing listens: bound once, then given back.
quint16 closedPort()
{
    // Binding to port 0 makes the kernel pick a free loopback port, and getsockname reads back the
    // port it picked. The socket never listens and is closed at once, so a connect to that port is
    // refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// The columns the peer's table holds for one row, in the insert's order.
QStringList rowValues(const TdsPeer::Row &row)
{
    // The sixteen names follow the insert's column order, and the fault columns run from
    // image_not_show to repeat_problem in the same order as the indexes of report.faults.
    QStringList out;
    for (const char *c : {"lei", "xueke", "first_row1", "image_not_show", "not_in_outline", "not_in_subject",
                          "old_problem", "error_word", "train_not_stem", "train_not_image", "train_not_answer",
                          "train_error_word", "repeat_problem", "feedback_content", "level_id", "level_type"})
        out << row.value(QLatin1String(c)).toString();
    return out;
}

} // namespace

// Qt Test runs each private slot as a test. A slot named with _data supplies the rows for the slot
// of the same name.
class TestRemoteFeedback : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The report's identity is level id plus level type. With no matching row the send counts and
    // then inserts; with one matching row it counts and then updates, rewriting every column.
    void firstSendInsertsSecondUpdates()
    {
        TdsPeer peer;
        QVERIFY(peer.isListening());
        RemoteReport first = reportOf(1002, 1, {0, 9}, QStringLiteral("图片看不到"));
        const RemoteOutcome a = feedback::sendRemoteReport(endpointFor(peer.port()), first);
        QVERIFY2(a.ok(), qPrintable(a.error));
        QCOMPARE(a.kind, RemoteOutcome::Kind::Inserted);
        QCOMPARE(peer.rows().size(), 1);
        QCOMPARE(rowValues(peer.rows().at(0)),
                 (QStringList{QStringLiteral("医药中级"), QStringLiteral("药学（中级）"), QStringLiteral("第一章 总论"),
                              "1", "0", "0", "0", "0", "0", "0", "0", "0", "1", QStringLiteral("图片看不到"), "1002", "1"}));

        // It logged in as configured, into the catalogue, and ran the two statements.
        QCOMPARE(peer.logins().size(), 1);
        // The peer records one login for each connection, and only one send has been made so far.
        const tdspeer::Login login = peer.logins().at(0);
        QCOMPARE(login.user, QStringLiteral("feedback"));
        QCOMPARE(login.password, kPassword);
        QCOMPARE(login.database, QStringLiteral("yiyaofk"));
        // Exactly two statements are sent, each with the library's fixed SQL text, so no value can
        // be carried in the SQL itself.
        QCOMPARE(peer.statements(), (QStringList{feedback::remoteCountSql(), feedback::remoteInsertSql()}));

        // The update replaces the fault set rather than adding to it: faults 0 and 9 fall back to
        // 0, and only fault 2 (not_in_subject) is 1.
        RemoteReport second = reportOf(1002, 1, {2}, QStringLiteral("改成别的"));
        second.firstRow1 = QStringLiteral("第二章");
        const RemoteOutcome b = feedback::sendRemoteReport(endpointFor(peer.port()), second);
        QVERIFY2(b.ok(), qPrintable(b.error));
        QCOMPARE(b.kind, RemoteOutcome::Kind::Updated);
        QCOMPARE(peer.rows().size(), 1);
        QCOMPARE(rowValues(peer.rows().at(0)),
                 (QStringList{QStringLiteral("医药中级"), QStringLiteral("药学（中级）"), QStringLiteral("第二章"), "0",
                              "0", "1", "0", "0", "0", "0", "0", "0", "0", QStringLiteral("改成别的"), "1002", "1"}));
        // mid(2) skips the first send's count and insert.
        QCOMPARE(peer.statements().mid(2), (QStringList{feedback::remoteCountSql(), feedback::remoteUpdateSql()}));

        // The same question under another level type is another remote row.
        QCOMPARE(feedback::sendRemoteReport(endpointFor(peer.port()), reportOf(1002, 4, {}, QString())).kind,
                 RemoteOutcome::Kind::Inserted);
        QCOMPARE(peer.rows().size(), 2);
        // An empty list means the peer met nothing it could not parse.
        QVERIFY(peer.faults().isEmpty());
    }

    // No statement carries a value: every one is a parameter, and arrives as typed.
    void valuesArriveIntact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << QStringLiteral("it's wrong");
        QTest::newRow("percent and comment marks") << QStringLiteral("100% -- '); drop table TBL_ERROR_FEEDBACK; --");
        QTest::newRow("CJK and symbols") << QStringLiteral("答案应为“C”，见《药理学》第3版 😀");
        QTest::newRow("line breaks") << QStringLiteral("第一行\r\n第二行\n");
        QTest::newRow("empty") << QString();
        // 4000 characters is the longest value an nvarchar column takes.
        QTest::newRow("4000 characters, the most nvarchar takes") << QString(4000, QChar(u'药'));
        // 6001 characters in all, so the request has to be split across packets, and the text is
        // longer than that column limit.
        QTest::newRow("4001 characters and more than a packet") << QString(4001, QChar(u'药')) + QString(2000, QChar(u'x'));
    }
    // The same text goes into three parameters. first_Row1 also gets a leading quote, so even the
    // empty row sends a quote.
    void valuesArriveIntact()
    {
        QFETCH(QString, text);
        TdsPeer peer;
        RemoteReport r = reportOf(7, 3, {1}, text);
        r.xueke = text;
        r.firstRow1 = QStringLiteral("章'") + text;
        const RemoteOutcome o = feedback::sendRemoteReport(endpointFor(peer.port()), r);
        QVERIFY2(o.ok(), qPrintable(o.error));
        // Request 0 is the count and request 1 is the insert, with nothing else in between.
        const QList<tdspeer::Request> requests = peer.requests();
        QCOMPARE(requests.size(), 2);
        const tdspeer::Request insert = requests.at(1);
        QCOMPARE(insert.sql, feedback::remoteInsertSql());
        QCOMPARE(insert.param(QStringLiteral("@FEEDBACK_CONTENT")).toString(), text);
        QCOMPARE(insert.param(QStringLiteral("@xueke")).toString(), text);
        QCOMPARE(insert.param(QStringLiteral("@first_Row1")).toString(), QStringLiteral("章'") + text);
        // What the row holds: an empty text stays an empty text, not NULL.
        QCOMPARE(peer.rows().size(), 1);
        const QVariant stored = peer.rows().at(0).value(QStringLiteral("feedback_content"));
        QVERIFY(stored.isValid());
        QCOMPARE(stored.toString(), text);
        QCOMPARE(insert.param(QStringLiteral("@LEVEL_ID")).toLongLong(), 7);
        QCOMPARE(insert.param(QStringLiteral("@not_in_outline")).toLongLong(), 1);
        // Sixteen parameters, one for each column that rowValues reads; the count takes two.
        QCOMPARE(insert.params.size(), 16);
        QCOMPARE(requests.at(0).params.size(), 2);
        QVERIFY(peer.faults().isEmpty());
    }

    // Every way the server can fail ends as a failure, and says why without the password.
    void failures_data()
    {
        // -1 is not a Behaviour; for that row the test uses closedPort and starts no peer.
        QTest::addColumn<int>("behaviour"); // -1: nothing listens
        QTest::addColumn<QString>("step");
        // The error text starts with the step that failed. Refusal, silence and a refused login
        // all fail at connect, while an SQL error or a mute server fails at the first statement,
        // which is the count.
        QTest::newRow("refused port") << -1 << QStringLiteral("connect");
        QTest::newRow("never answers") << int(Behaviour::Silent) << QStringLiteral("connect");
        QTest::newRow("login refused") << int(Behaviour::RefuseLogin) << QStringLiteral("connect");
        QTest::newRow("SQL error") << int(Behaviour::FailSql) << QStringLiteral("count");
        QTest::newRow("statement never answered") << int(Behaviour::MuteAfterLogin) << QStringLiteral("count");
    }
    void failures()
    {
        QFETCH(int, behaviour);
        QFETCH(QString, step);
        std::unique_ptr<TdsPeer> peer;
        quint16 port = 0;
        if (behaviour < 0) {
            port = closedPort();
        } else {
            // A peer exists only for the rows that listen, and it stays alive until the check on
            // its rows.
            peer = std::make_unique<TdsPeer>(static_cast<Behaviour>(behaviour));
            port = peer->port();
        }
        QElapsedTimer clock;
        clock.start();
        // With 2-second time-outs for both connect and command, the 9000 ms bound leaves room
        // beyond both.
        const RemoteOutcome o = feedback::sendRemoteReport(endpointFor(port, 2), reportOf(1, 1, {0}, QStringLiteral("x")));
        QCOMPARE(o.kind, RemoteOutcome::Kind::Failed);
        QVERIFY2(o.error.startsWith(step), qPrintable(o.error));
        QVERIFY(!o.error.contains(kPassword));
        // The time-outs bound the wait.
        QVERIFY2(clock.elapsed() < 9000, qPrintable(QString::number(clock.elapsed())));
        // Each failure comes before the insert, so no row is written.
        if (peer)
            QCOMPARE(peer->rows().size(), 0);
    }

    // Older remote data with two rows for the question: a new row is added.
    void severalRemoteRowsGetAnother()
    {
        // Two rows already share level id 5 and type 8. A count that is neither zero nor one still
        // leads to an insert, which makes three rows.
        TdsPeer peer;
        for (int i = 0; i < 2; ++i)
            peer.addRow({{QStringLiteral("level_id"), qint64(5)}, {QStringLiteral("level_type"), qint64(8)}});
        QCOMPARE(feedback::sendRemoteReport(endpointFor(peer.port()), reportOf(5, 8, {}, QStringLiteral("n"))).kind,
                 RemoteOutcome::Kind::Inserted);
        QCOMPARE(peer.rows().size(), 3);
    }

    // A send waiting on a server that went quiet stops soon after it is asked to.
    void cancelStopsAWaitingSend()
    {
        // The login succeeds and statements then go unanswered. The 30-second time-outs cannot end
        // the send within 5 s; only the flag, set after 700 ms, can.
        TdsPeer peer(Behaviour::MuteAfterLogin);
        std::atomic<bool> cancel{false};
        std::thread trigger([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            cancel = true;
        });
        QElapsedTimer clock;
        clock.start();
        const RemoteOutcome o =
            feedback::sendRemoteReport(endpointFor(peer.port(), 30), reportOf(1, 1, {}, QString()), &cancel);
        // The trigger thread is joined before the checks, so no check can return while it still
        // runs.
        trigger.join();
        QCOMPARE(o.kind, RemoteOutcome::Kind::Cancelled);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    // Cancel reaches a send still trying to log in, and a send stuck there
    // holds no other back: the next one is served meanwhile.
    void cancelStopsAConnectingSendAndNoneWaitsBehindIt()
    {
        // `silent` accepts the connection but never answers the login; `serving` answers normally.
        TdsPeer silent(Behaviour::Silent);
        TdsPeer serving;
        std::atomic<bool> cancel{false};
        std::atomic<bool> firstDone{false};
        RemoteOutcome first;
        QElapsedTimer clock;
        clock.start();
        // The first send gets 60-second time-outs and runs on its own thread while the test thread
        // makes the second send.
        std::thread connecting([&] {
            first = feedback::sendRemoteReport(endpointFor(silent.port(), 60), reportOf(1, 1, {}, QString()), &cancel);
            firstDone = true;
        });
        // A failed check below still ends the attempt before the thread goes.
        const auto stop = qScopeGuard([&] {
            cancel = true;
            connecting.join();
        });
        // The second send starts only after the silent peer has the first connection, so the two
        // sends truly overlap.
        QTRY_COMPARE(silent.connections(), 1);

        const RemoteOutcome second =
            feedback::sendRemoteReport(endpointFor(serving.port()), reportOf(2, 1, {3}, QStringLiteral("下一份")));
        QVERIFY2(second.ok(), qPrintable(second.error));
        QCOMPARE(serving.rows().size(), 1);
        // The second send finished while the first is still waiting, so the first holds nothing
        // that the second needs.
        QVERIFY(!firstDone);

        cancel = true;
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, 10000);
        QCOMPARE(first.kind, RemoteOutcome::Kind::Cancelled);
        QVERIFY2(first.error.contains(QStringLiteral("connect")), qPrintable(first.error));
        // Far short of the sixty seconds the login was allowed.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    }

    void endpointFromSettings()
    {
        // An empty program folder, so fromSettings has no settings.ini to read.
        testsupport::TempProgramFolder folder;
        // Without settings.ini: the built-in values, ten-second time-outs.
        RemoteEndpoint e = RemoteEndpoint::fromSettings();
        QCOMPARE(e.host, QStringLiteral("feedback.zhituxue.example"));
        QCOMPARE(e.port, 1433);
        QCOMPARE(e.user, QStringLiteral("sa"));
        QCOMPARE(e.password, QStringLiteral("mofqralevtz50842"));
        QCOMPARE(e.catalogue, QStringLiteral("yiyaofk"));
        QCOMPARE(e.connectTimeoutSeconds, 10);
        QCOMPARE(e.commandTimeoutSeconds, 10);
        // describe() leaves the password out.
        QVERIFY(!e.describe().contains(e.password));

        // Values under [feedback] replace the built-in ones. describe() shows them as
        // host:port/catalogue as user.
        testsupport::writeFile(folder.path() + QStringLiteral("settings.ini"),
                               "[feedback]\nhost=db.example\nport=14330\nuser=u\npassword=p\ncatalogue=c\n");
        e = RemoteEndpoint::fromSettings();
        QCOMPARE(e.describe(), QStringLiteral("db.example:14330/c as u"));
        QCOMPARE(e.password, QStringLiteral("p"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRemoteFeedback)
#include "tst_remotefeedback.moc"
