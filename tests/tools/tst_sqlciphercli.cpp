#include "base/Settings.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Question-bank maintainers inspect a built bank with the sqlcipher shell;
// the file must open there with the program's key and only with it.
class TestSqlcipherCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_db;

    // Returns "<no shell>" when the shell does not start, so the test's checks fail showing that
    // text; output is trimmed after up to 30 seconds.
    QString runShell(const QString &key, const QString &sql)
    {
        QProcess shell;
        shell.start(QStringLiteral("sqlcipher"), {m_db});
        if (!shell.waitForStarted())
            return QStringLiteral("<no shell>");
        shell.write(QStringLiteral("PRAGMA key='%1';\n%2\n").arg(key, sql).toUtf8());
        shell.closeWriteChannel();
        shell.waitForFinished(30000);
        return QString::fromUtf8(shell.readAllStandardOutput() + shell.readAllStandardError()).trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A missing shell fails the run instead of skipping it.
        if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty())
            QFAIL("the sqlcipher shell is not installed (scripts/setup.sh installs it)");
        m_db = m_dir.filePath(QStringLiteral("Qm_Data.db3"));
        QProcess qbank;
        // The build runs as a separate process for up to two minutes and must exit 0 and leave the
        // file in place.
        qbank.start(QStringLiteral(ZT_QBANK),
                    {QStringLiteral("build"), testsupport::sourceDir() + QStringLiteral("/data/bank"), m_db});
        QVERIFY(qbank.waitForFinished(120000));
        QCOMPARE(qbank.exitCode(), 0);
        QVERIFY(QFileInfo::exists(m_db));
    }

    void opensWithTheProgramsKey()
    {
        const QString out = runShell(QString::fromLatin1(base::Settings::kDefaultDatabaseKey),
                                     QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE;\nselect ID from kemu;"));
        const QStringList lines = out.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 2, qPrintable(out));
        QVERIFY2(lines[0].toInt() >= 40, qPrintable(out));
        QVERIFY2(lines[1].contains(QStringLiteral("医药中级")), qPrintable(out));
    }

    void refusesAnotherKey()
    {
        const QString out = runShell(QStringLiteral("not-the-key"), QStringLiteral("select count(*) from kemu;"));
        // Either wording from the shell is accepted as a refusal of the key.
        QVERIFY2(out.contains(QStringLiteral("not a database"), Qt::CaseInsensitive) ||
                     out.contains(QStringLiteral("encrypted"), Qt::CaseInsensitive),
                 qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TestSqlcipherCli)
#include "tst_sqlciphercli.moc"
