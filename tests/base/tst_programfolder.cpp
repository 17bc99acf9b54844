#include "base/ProgramFolder.h"
#include "base/Settings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using base::FolderMode;
using base::ProgramFolder;
using testsupport::writeFile;

// Where the program keeps a user's files, and which settings win, decided as
// the program decides them at start: by the marker file in its folder, and
// with the user's folders under a HOME of the test's own.
class TestProgramFolder : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_program;
    QByteArray m_savedHome;

    QString program(const QString &relative) const { return m_program.path() + QLatin1Char('/') + relative; }
    QString home(const QString &relative) const { return m_home.path() + QLatin1Char('/') + relative; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_program.isValid());
        m_savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_savedHome);
        ProgramFolder::reset();
    }
    void init()
    {
        QFile::remove(program(QLatin1String(ProgramFolder::kPortableMarker)));
        QFile::remove(program(QStringLiteral("settings.ini")));
        QDir(home(QStringLiteral(".config"))).removeRecursively();
        QDir(home(QStringLiteral(".local"))).removeRecursively();
        ProgramFolder::set(m_program.path(), ProgramFolder::SetMode::ByMarker);
    }

    // The marker alone decides, both ways, and it decides where each file goes.
    void markerDecidesTheMode_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::newRow("marker: portable") << true;
        QTest::newRow("no marker: installed") << false;
    }
    void markerDecidesTheMode()
    {
        QFETCH(bool, marker);
        if (marker)
            writeFile(program(QLatin1String(ProgramFolder::kPortableMarker)), "");
        QCOMPARE(ProgramFolder::mode(), marker ? FolderMode::Portable : FolderMode::Installed);
        const QString data = marker ? program(QString()) : home(QStringLiteral(".local/share/zhituxue/"));
        QCOMPARE(ProgramFolder::dataPath(), data);
        QCOMPARE(ProgramFolder::dataFile(QStringLiteral("tmp.ini")), data + QStringLiteral("tmp.ini"));
        QCOMPARE(ProgramFolder::userSettingsFile(), marker ? program(QStringLiteral("settings.ini"))
                                                           : home(QStringLiteral(".config/zhituxue/settings.ini")));
        // The program's own files stay in the program folder either way.
        QCOMPARE(ProgramFolder::file(QStringLiteral("predate.ini")), program(QStringLiteral("predate.ini")));
    }

    // A folder set without the marker rule is portable whatever it holds.
    void aFolderSetForATestIsPortable()
    {
        ProgramFolder::set(m_program.path());
        QCOMPARE(ProgramFolder::mode(), FolderMode::Portable);
        QCOMPARE(ProgramFolder::dataPath(), program(QString()));
    }

    // Installed: the user's file wins key by key; what it lacks comes from
    // the installation, and what neither has from the built-in value.
    void userSettingsOverrideTheInstallation()
    {
        writeFile(program(QStringLiteral("settings.ini")),
                  "[feedback]\nhost=shipped.example\nport=1500\n[web]\nmain_site=http://shipped.example/\n");
        QCOMPARE(base::Settings::feedbackHost(), QStringLiteral("shipped.example"));

        writeFile(home(QStringLiteral(".config/zhituxue/settings.ini")),
                  "[feedback]\nhost=mine.example\n[update]\nbase_url=http://mine.example/u\n");
        QCOMPARE(base::Settings::feedbackHost(), QStringLiteral("mine.example"));
        QCOMPARE(base::Settings::feedbackPort(), 1500);
        QCOMPARE(base::Settings::mainSiteUrl(), QStringLiteral("http://shipped.example/"));
        QCOMPARE(base::Settings::updateBaseUrl(), QStringLiteral("http://mine.example/u/"));
        QCOMPARE(base::Settings::feedbackCatalogue(), QStringLiteral("yiyaofk"));
        QCOMPARE(base::Settings::value(QStringLiteral("nowhere/key"), 7).toInt(), 7);
    }

    // Portable: the program folder's file is the user's; a file under HOME
    // belongs to an installed copy and is not read.
    void portableReadsOnlyItsOwnSettings()
    {
        writeFile(program(QLatin1String(ProgramFolder::kPortableMarker)), "");
        writeFile(program(QStringLiteral("settings.ini")), "[feedback]\nhost=portable.example\n");
        writeFile(home(QStringLiteral(".config/zhituxue/settings.ini")), "[feedback]\nhost=mine.example\nport=9\n");
        QCOMPARE(base::Settings::feedbackHost(), QStringLiteral("portable.example"));
        QCOMPARE(base::Settings::feedbackPort(), 1433);
    }

    // Installed, first start: the template becomes the user's database; a
    // database the user already has is never replaced.
    void installedFirstStartCopiesTheTemplateOnce()
    {
        writeFile(program(QStringLiteral("data/Qm_Data.db3")), "template");
        QCOMPARE(ProgramFolder::prepareDataFolder(), QString());
        const QString mine = home(QStringLiteral(".local/share/zhituxue/data/Qm_Data.db3"));
        QCOMPARE(testsupport::readFile(mine), QByteArray("template"));
        QVERIFY(QFileInfo(home(QStringLiteral(".local/share/zhituxue/log"))).isDir());

        writeFile(mine, "the user's answers");
        writeFile(program(QStringLiteral("data/Qm_Data.db3")), "a newer template");
        QCOMPARE(ProgramFolder::prepareDataFolder(), QString());
        QCOMPARE(testsupport::readFile(mine), QByteArray("the user's answers"));
        QVERIFY(!QFile::exists(mine + QStringLiteral(".part")));
    }
};

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
