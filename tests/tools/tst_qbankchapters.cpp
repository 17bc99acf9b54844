/*
 * Tests the qbank "chapters" command, which prints the chapters below a question-bank tree node as
 * numbered, tab-separated rows ending in a question count. initTestCase builds two encrypted
 * databases once in a temporary directory: a hand-built fixture and a demo bank written from the
 * source files under data/bank. The data-driven cases run the command in-process and compare its
 * exit code, stdout and stderr. One test checks that chapterListOf leaves in the database the same
 * list that store::readChapterList returns, and the last runs the built executable on a synthetic
 * bank.
 */
#include "base/Settings.h"
#include "store/ChapterList.h"
#include "store/Database.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"
#include "tools/qbank/BankSource.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/Chapters.h"
#include "tools/qbank/Commands.h"
#include "tools/qbank/Synth.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using testsupport::Question;

// Raw keys: nothing to derive, so the fixtures open at once.
const QString kKey = QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'");
// Differs from kKey, so opening the fixture with it must fail in the "wrong key" case.
const QString kOtherKey = QStringLiteral("x'ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100'");

// Prepends the subcommand name, so each case passes only the command's own arguments and gets back
// the exit code and captured outputs.
testsupport::CommandRun chapters(const QStringList &args)
{
    return testsupport::runCommand(qbank::run, QStringList{QStringLiteral("chapters")} + args);
}

// Builds the expected stdout, with a newline after every row including the last: {"a","b"} gives
// "a\nb\n". An empty list gives an empty string, matching a command that printed nothing.
QString lines(const QStringList &rows)
{
    return rows.isEmpty() ? QString() : rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Node 1 (top) → 10 (second level) → chapters inserted out of order, so the
// output has to follow ORDERNUMBER; 20 is a second-level node without
// chapters.
void fillFixture(store::Database &db)
{
    // Node 104's name holds a real tab, newline and backslash; the expected output prints them as
    // \t, \n and \\, so a name cannot break the tab-separated columns.
    testsupport::BankBuilder(db)
        .node(1, -1, "药学", 1, 0)
        .node(10, 1, "药理学", 1, 0)
        .node(20, 1, "空科目", 2, 0)
        .node(103, 10, "多选", 3, 2)
        .node(101, 10, "单选", 1, 1)
        .node(105, 10, "资料", 5, 5)
        .node(102, 10, "配伍", 2, 8)
        .node(104, 10, "含\t制表\n换行\\斜杠", 4, 1)
        // Single answer: codes 1, 2 and 7 — the count is the largest code, not the rows.
        .single(Question(1, 101, 1, "a").config(1))
        .single(Question(2, 101, 7, "b").config(1))
        .single(Question(3, 101, 2, "c").config(1))
        // Shared options: the group row takes its first question's code.
        .sharedOption(Question(20, 102, 1, "g").config(1).group())
        .sharedOption(Question(21, 102, 1, "x").config(1).under(20))
        .sharedOption(Question(22, 102, 2, "y").config(1).under(20));
    // 103 (multiple answers) has no rows; 105 is of kind 5, which has no question table.
}

} // namespace

class TestQbankChapters : public QObject {
    Q_OBJECT

private:
    // Owns every database file the tests create and removes them with the test object; the two
    // paths below are filled in initTestCase.
    QTemporaryDir m_dir;
    QString m_fixture;
    QString m_demo;

private Q_SLOTS:
    void initTestCase()
    {
        // Stops at once if no temporary directory could be made, since every later path depends on
        // it.
        QVERIFY(m_dir.isValid());
        m_fixture = m_dir.filePath(QStringLiteral("fixture.db3"));
        store::Database db;
        testsupport::createDatabase(db, m_fixture, kKey);
        fillFixture(db);

        m_demo = m_dir.filePath(QStringLiteral("demo.db3"));
        const qbank::LoadResult loaded = qbank::loadSources(testsupport::sourceDir() + QStringLiteral("/data/bank"));
        // Prints each source error before the check, so a failing load shows its cause.
        for (const qbank::SourceError &e : loaded.errors)
            qWarning().noquote() << e.toString();
        QVERIFY(loaded.ok());
        // Written with the same key as the fixture, so listOfANode passes kKey for both files.
        qbank::writeBank(loaded.bank, m_demo, kKey);
    }

    void listOfANode_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("treeId");
        QTest::addColumn<QString>("expected");

        // The 第N章 numbers follow output position, not tree id: 101, with order 1, is 第1章 although
        // 103 was inserted first.
        QTest::newRow("chapters in grid order, zero counts, largest code")
            << QStringLiteral("fixture") << QStringLiteral("10")
            << lines({QStringLiteral("第1章\t单选\t7"), QStringLiteral("第2章\t配伍\t2"), QStringLiteral("第3章\t多选\t0"),
                      QStringLiteral("第4章\t含\\t制表\\n换行\\\\斜杠\t0"), QStringLiteral("第5章\t资料\t0")});
        QTest::newRow("top node: its second-level nodes")
            << QStringLiteral("fixture") << QStringLiteral("1")
            << lines({QStringLiteral("第1章\t药理学\t0"), QStringLiteral("第2章\t空科目\t0")});
        // Both a node without children and a chapter itself print nothing and still exit with
        // kExitOk.
        QTest::newRow("node without children") << QStringLiteral("fixture") << QStringLiteral("20") << QString();
        QTest::newRow("chapter itself") << QStringLiteral("fixture") << QStringLiteral("101") << QString();

        // Counts of the demo bank, one chapter of each kind it holds below 10
        // and 40: the number of questions in the sources.
        QTest::newRow("demo 药理学")
            << QStringLiteral("demo") << QStringLiteral("10")
            << lines({QStringLiteral("第1章\t第一章　药物效应动力学与药物代谢动力学\t12"),
                      QStringLiteral("第2章\t第二章　神经系统药物\t12"),
                      QStringLiteral("第3章\t第三章　心血管系统药物（多项选择）\t8"),
                      QStringLiteral("第4章\t第四章　抗菌药物（配伍选择）\t8")});
        QTest::newRow("demo 临床药物治疗学")
            << QStringLiteral("demo") << QStringLiteral("40")
            << lines({QStringLiteral("第1章\t第一章　心血管与内分泌疾病的药物治疗（共用题干）\t9"),
                      QStringLiteral("第2章\t第二章　感染与消化、呼吸系统疾病的药物治疗（共用题干）\t9"),
                      QStringLiteral("第3章\t第三章　案例分析\t21"),
                      QStringLiteral("第4章\t第四章　药品说明书阅读（综合分析）\t9")});
        QTest::newRow("demo free text and exercise")
            << QStringLiteral("demo") << QStringLiteral("30")
            << lines({QStringLiteral("第1章\t第一章　药品管理法律制度\t10"),
                      QStringLiteral("第2章\t第二章　特殊管理药品与处方（配伍选择）\t12"),
                      QStringLiteral("第3章\t第三章　药学服务实务（简答题）\t5")});
    }

    void listOfANode()
    {
        QFETCH(QString, file);
        QFETCH(QString, treeId);
        QFETCH(QString, expected);
        // Any file value other than "demo" selects the fixture.
        const QString path = file == QLatin1String("demo") ? m_demo : m_fixture;
        const testsupport::CommandRun r = chapters({path, treeId, QStringLiteral("--key"), kKey});
        // On failure the message shows the command's stderr.
        QVERIFY2(r.code == qbank::kExitOk, qPrintable(r.err));
        QCOMPARE(r.outText(), expected);
        // A successful run writes nothing to stderr.
        QCOMPARE(r.err, QString());
    }

    // What the command prints is what the program's grid then reads back.
    void listIsLeftInTheFileAsTheProgramLeavesIt()
    {
        store::Database db;
        db.open(m_fixture, kKey);
        // Called directly rather than through the command; it returns the rows and also stores
        // them, which readChapterList then reads back.
        const QList<store::ChapterRow> rows = qbank::chapterListOf(db, 10);
        const QList<store::ChapterRow> stored = store::readChapterList(db);
        QCOMPARE(stored.size(), 5);
        QCOMPARE(stored.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(stored[i].treeId, rows[i].treeId);
            QCOMPARE(stored[i].chapters, rows[i].chapters);
            QCOMPARE(stored[i].problemCount, rows[i].problemCount);
        }
        // The stored list starts with 101, the chapter with the lowest ORDERNUMBER.
        QCOMPARE(stored[0].treeId, 101);

        // A node that does not exist is refused and leaves the last list alone.
        QVERIFY_THROWS_EXCEPTION(qbank::ToolError, qbank::chapterListOf(db, 999));
        QCOMPARE(store::readChapterList(db).size(), 5);
        // A node without children empties it, as the program's click does.
        QVERIFY(qbank::chapterListOf(db, 20).isEmpty());
        QVERIFY(store::readChapterList(db).isEmpty());
    }

    void mistakes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");

        // "@fixture" and "@dir" are placeholders that mistakes() swaps for the paths in the
        // temporary directory.
        QTest::newRow("no such node") << QStringList{QStringLiteral("@fixture"), QStringLiteral("999")} << qbank::kExitFailed
                                      << QStringLiteral("fixture.db3: no question-bank node with tree id 999");
        QTest::newRow("tree id not a number") << QStringList{QStringLiteral("@fixture"), QStringLiteral("1o")}
                                              << qbank::kExitUsage << QStringLiteral("tree id \"1o\" is not a number");
        QTest::newRow("missing tree id") << QStringList{QStringLiteral("@fixture")} << qbank::kExitUsage
                                         << QStringLiteral("usage: qbank chapters <db> <tree_id>");
        // For file and key failures only the file name is required in stderr; the rest of the
        // message is not checked.
        QTest::newRow("missing file") << QStringList{QStringLiteral("@dir/none.db3"), QStringLiteral("10")}
                                      << qbank::kExitFailed << QStringLiteral("none.db3");
        QTest::newRow("wrong key") << QStringList{QStringLiteral("@fixture"), QStringLiteral("10"), QStringLiteral("--key"), kOtherKey}
                                   << qbank::kExitFailed << QStringLiteral("fixture.db3");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("@fixture"), QStringLiteral("10"), QStringLiteral("--page"), QStringLiteral("1")}
                                        << qbank::kExitUsage << QStringLiteral("unknown option --page");
    }

    void mistakes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        // Edits the fetched arguments in place through a reference.
        for (QString &a : args) {
            a.replace(QStringLiteral("@fixture"), m_fixture);
            a.replace(QStringLiteral("@dir"), m_dir.path());
        }
        // Appends the fixture key unless the case gives its own, so "wrong key" keeps kOtherKey
        // and "unknown option" gets --key after --page.
        if (!args.contains(QStringLiteral("--key")))
            args << QStringLiteral("--key") << kKey;
        const testsupport::CommandRun r = chapters(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // A failing run prints nothing to stdout.
        QCOMPARE(r.outText(), QString());
    }

    // The benchmark chapters of a synthetic bank, through the real executable
    // with the default key, as a script runs it.
    void synthBankFromTheCommandLine()
    {
        const QString path = m_dir.filePath(QStringLiteral("synth.db3"));
        qbank::SynthOptions options;
        options.questions = 0;
        // Written with Settings::kDefaultDatabaseKey, and the process below gets no --key, so the
        // executable must open the file with its default key.
        qbank::writeBank(qbank::synthesize(options), path, QString::fromUtf8(base::Settings::kDefaultDatabaseKey));

        QProcess p;
        // Starts the ZT_QBANK executable as a separate process, as a script would, rather than
        // calling qbank::run in-process.
        p.start(QStringLiteral(ZT_QBANK), {QStringLiteral("chapters"), path, QString::number(qbank::kSynthBenchmarkNode)});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
        // Splitting on the trailing newline leaves an empty last element, so three parts mean
        // exactly two chapter rows.
        QCOMPARE(out.size(), 3);
        QCOMPARE(out[2], QString());
        // Field 0 is the chapter label; section(…, 2) takes from the third field to the end, which
        // is the count.
        QCOMPARE(out[0].section(QLatin1Char('\t'), 0, 0), QStringLiteral("第1章"));
        QCOMPARE(out[0].section(QLatin1Char('\t'), 2), QStringLiteral("300"));
        QCOMPARE(out[1].section(QLatin1Char('\t'), 0, 0), QStringLiteral("第2章"));
        QCOMPARE(out[1].section(QLatin1Char('\t'), 2), QStringLiteral("269"));

        // The same QProcess is started again. "-7" parses as a number, so it fails as a missing
        // node with kExitFailed rather than as a usage error.
        p.start(QStringLiteral(ZT_QBANK), {QStringLiteral("chapters"), path, QStringLiteral("-7")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), qbank::kExitFailed);
        QVERIFY(p.readAllStandardOutput().isEmpty());
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("no question-bank node with tree id -7")));
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestQbankChapters)
#include "tst_qbankchapters.moc"
