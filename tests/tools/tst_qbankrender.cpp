/*
 * Tests the qbank tool's render and feedback page commands. Each run is in-process through
 * qbank::run or through the built ZT_QBANK executable, and standard output must match, byte for
 * byte, what the page renderers return when called directly on the same database. initTestCase
 * builds one bank opened with kKey under a temporary "prog/data/" folder, so every test shares
 * that fixture and the program folder the tool derives from its path. Each _data function supplies
 * rows that its test runs, checking the exit code, a phrase on standard error and standard output,
 * which must stay empty whenever the tool reports a problem. The last test walks the demo bank
 * under testsupport::appDir() instead of the fixture.
 */
#include "base/Settings.h"
#include "collections/CollectionPages.h"
#include "collections/CollectionStore.h"
#include "feedback/FeedbackPage.h"
#include "pages/PageTemplate.h"
#include "pages/Renderers.h"
#include "store/Database.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"
#include "tools/qbank/Commands.h"
#include "tools/qbank/Render.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using testsupport::CommandRun;
using testsupport::Question;

// Raw keys: nothing to derive, so the fixture opens instantly.
const QString kKey = QStringLiteral("x'0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef'");
// A second well-formed key, so the wrong-key rows get past argument parsing: they expect exit 1
// and a key message, not the usage exit 2.
const QString kOtherKey = QStringLiteral("x'fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210'");

// Puts the subcommand word first and runs qbank::run in-process through testsupport::runCommand;
// the feedback tests pass "feedback" here and make "page" the first argument, so one helper drives
// both subcommands.
CommandRun render(const QStringList &args, const QString &command = QStringLiteral("render"))
{
    return testsupport::runCommand(qbank::run, QStringList{command} + args);
}

} // namespace

class TestQbankRender : public QObject {
    Q_OBJECT

private:
    // Holds the whole fixture and lives as long as the test object, so the bank built once in
    // initTestCase serves every test.
    QTemporaryDir m_dir;
    // PageHead and BaseElement are built from this value and compared with what the tool derives
    // from m_db.
    QString m_folder; // the program folder of the fixture, with "/"
    // Sits inside a "data" folder so that qbank::programFolderOf maps it back to m_folder.
    QString m_db;

    // Reference output: opens a fresh Database with kKey on each call and keeps only the body of
    // renderChapter's result, which the tests compare with the tool's UTF-8 output.
    QString body(qint64 treeId, int kind)
    {
        store::Database db;
        db.open(m_db, kKey);
        return pages::renderChapter(db, treeId, kind).body;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.path() + QStringLiteral("/prog/");
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("data")));
        // The file name goes under "data/" so the tool's program folder is "prog/", as
        // programFolderOfADatabase pins down for such paths.
        m_db = m_folder + QStringLiteral("data/Qm_Data.db3");

        store::Database db;
        testsupport::createDatabase(db, m_db, kKey);
        // The last node argument matches the kind the tests pair with each tree id: 100 with kind
        // 1, 400 with kind 4, and 500 with kind 5, which the tool reports as having no question
        // page.
        testsupport::BankBuilder(db)
            .node(1, -1, "药学", 1, 0)
            .node(100, 1, "单选", 1, 1)
            .node(400, 1, "练习", 2, 4)
            .node(500, 1, "空", 3, 5)
            .subjectType(1, 1, "A1型题")
            .single(Question(11, 100, 1, "<img src=\"images/p.png\">药物的治疗指数")
                        .explain("解析\r\n第二行")
                        .config(1),
                    {{1, "A", "ED50/LD50"}, {2, "B", "LD50/ED50"}}, "B")
            .single(Question(12, 100, 2, "首过效应").explain("略").config(1), {{3, "A", "口服"}}, "A");
        // Question 11 a favourite, 12 a note and a wrong answer; a search
        // node whose level type is not a number, and one of kind 5.
        collections::CollectQuestion(db, 1, 11, 1, 100);
        // All three collection rows use type 1 and tree 100, which is what CollectionPageBody(db,
        // kind, 1, 100) later reads.
        collections::SaveStudyNote(db, 12, 1, 100, QStringLiteral("记住"));
        collections::CollectQuestion(db, 3, 12, 1, 100);
        // Both search nodes sit in collection kind 4's tree: node 600's level type "x" and node
        // 500's "5" give the two kind-4 rows of collectionNodesWithoutAPage. Question 42 is placed
        // under group 41, so chapter 400 renders a group with a member.
        testsupport::BankBuilder(db)
            .collectNode(600, -1, 1, "坏", "x", 4)
            .collectNode(500, -1, 1, "空", "5", 4)
            .exercise(Question(41, 400, 1, "配伍").config(1).group().rowKind(8).letters(3))
            .exercise(Question(42, 400, 1, "题").config(1).under(41).rowKind(8));
    }

    void printsExactlyTheBody_data()
    {
        QTest::addColumn<qint64>("treeId");
        QTest::addColumn<int>("kind");

        QTest::newRow("single-answer chapter") << qint64(100) << 1;
        QTest::newRow("exercise chapter") << qint64(400) << 4;
    }

    // The tool must add nothing to the body, not even a trailing newline, and print nothing on
    // standard error.
    void printsExactlyTheBody()
    {
        QFETCH(qint64, treeId);
        QFETCH(int, kind);

        const CommandRun r = render({m_db, QString::number(treeId), QStringLiteral("--key"), kKey});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        const QString expected = body(treeId, kind);
        // Guards against both sides being empty, which would let the byte comparison pass without
        // anything having been rendered.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(r.out, expected.toUtf8());
    }

    // With --page the body is wrapped by composePage in the head of the database's program folder;
    // this run also uses the "--key=value" form, where the other tests use "--key value".
    void pageCarriesTheHeadOfTheDatabasesProgramFolder()
    {
        const CommandRun r = render({QStringLiteral("--page"), m_db, QStringLiteral("100"), QStringLiteral("--key=") + kKey});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, pages::composePage(pages::PageHead(m_folder), body(100, 1)).toUtf8());
        // The composed page could match while pointing elsewhere; finding m_folder's base element
        // shows the head really comes from the database's folder.
        QVERIFY(r.out.contains(pages::BaseElement(m_folder).toUtf8()));
    }

    // Exit 1 marks failures found on opening or reading the database, exit 2 usage errors, and a
    // chapter kind with no page still exits 0 but explains itself on standard error.
    void failuresExplainThemselves_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        const QString db = m_dir.path() + QStringLiteral("/prog/data/Qm_Data.db3");
        QTest::newRow("unknown tree id") << QStringList{db, "999", "--key", kKey} << 1 << QStringLiteral("tree id 999");
        QTest::newRow("wrong key") << QStringList{db, "100", "--key", kOtherKey} << 1 << QStringLiteral("密钥");
        QTest::newRow("missing file") << QStringList{m_dir.path() + "/none.db3", "100", "--key", kKey} << 1
                                      << QStringLiteral("none.db3");
        QTest::newRow("tree id not a number") << QStringList{db, "1a", "--key", kKey} << 2 << QStringLiteral("not a number");
        QTest::newRow("missing tree id") << QStringList{db, "--key", kKey} << 2 << QStringLiteral("usage");
        QTest::newRow("unknown option") << QStringList{db, "100", "--pages", "x"} << 2 << QStringLiteral("--pages");
        // Node 500 exists and opens, so this is reported rather than failed: exit 0, a message,
        // and empty output.
        QTest::newRow("kind without a page") << QStringList{db, "500", "--key", kKey} << 0
                                             << QStringLiteral("kind 5, which has no question page");
    }

    void failuresExplainThemselves()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);

        const CommandRun r = render(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Holds for every row, including the exit-0 one: nothing reaches standard output when the
        // tool has no page to print.
        QCOMPARE(r.out, QByteArray());
    }

    // A separate process also catches anything the real executable writes to standard output
    // outside qbank::run, which the in-process runs cannot see; each run gets up to 60 seconds.
    void theToolWritesNothingElseToStandardOutput()
    {
        QProcess p;
        p.start(QStringLiteral(ZT_QBANK), {QStringLiteral("render"), m_db, QStringLiteral("100"), QStringLiteral("--key"), kKey});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), body(100, 1).toUtf8());

        QProcess bad;
        bad.start(QStringLiteral(ZT_QBANK), {QStringLiteral("render"), m_db, QStringLiteral("999"), QStringLiteral("--key"), kKey});
        QVERIFY(bad.waitForFinished(60000));
        QCOMPARE(bad.exitCode(), 1);
        QCOMPARE(bad.readAllStandardOutput(), QByteArray());
        // The failing run must name the unknown tree id on standard error while keeping standard
        // output empty.
        QVERIFY(bad.readAllStandardError().contains("999"));
    }

    void printsTheCollectionPageOfANode_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("notShown");
        QTest::newRow("favourites") << 1 << "problem_11>" << "problem_12>";
        QTest::newRow("notes") << 2 << "problem_12>" << "problem_11>";
        QTest::newRow("wrong answers") << 3 << "problem_12>" << "problem_11>";
    }

    // The collection kind goes between --collection and the database, and the tree id stays last.
    void printsTheCollectionPageOfANode()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QFETCH(QString, notShown);

        const CommandRun r = render(
            {QStringLiteral("--collection"), QString::number(kind), m_db, QStringLiteral("100"), QStringLiteral("--key"), kKey});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        const QString out = r.outText();
        // Only the kind's own questions, with their buttons.
        QVERIFY2(out.contains(shown) && !out.contains(notShown), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("scbt_")));
        store::Database db;
        db.open(m_db, kKey);
        // Dereferences the result of CollectionPageBody, so it relies on a value being there for
        // kinds 1 to 3 on node 100.
        QCOMPARE(out, *collections::CollectionPageBody(db, kind, 1, 100));

        // The "--collection=N" form combined with --page must wrap exactly the body printed above.
        const CommandRun page = render({QStringLiteral("--page"), QStringLiteral("--collection=") + QString::number(kind),
                                        m_db, QStringLiteral("100"), QStringLiteral("--key"), kKey});
        QCOMPARE(page.code, 0);
        QCOMPARE(page.out, pages::composePage(pages::PageHead(m_folder), out).toUtf8());
    }

    void collectionNodesWithoutAPage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        // Tree id 1 is the root with child nodes: the tool explains why there is no page and exits
        // 0.
        QTest::newRow("node with child nodes") << QStringList{"--collection", "1", "1"} << 0 << "child nodes";
        QTest::newRow("level type without a layout") << QStringList{"--collection", "4", "500"} << 0
                                                     << "level type 5, which has no collection page";
        QTest::newRow("level type not a number") << QStringList{"--collection", "4", "600"} << 1
                                                 << "\"x\", which is not a number";
        QTest::newRow("node not in the kind's tree") << QStringList{"--collection", "2", "400"} << 1
                                                     << "kind 2 has no node 400";
        // Kind 5 is a usage error here (exit 2), while a chapter of kind 5 in
        // failuresExplainThemselves exits 0.
        QTest::newRow("kind out of range") << QStringList{"--collection", "5", "100"} << 2 << "collection kind \"5\"";
        QTest::newRow("kind not a number") << QStringList{"--collection", "fav", "100"} << 2 << "collection kind";
    }

    void collectionNodesWithoutAPage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);

        // The tree id stays last; the database goes before it.
        args.insert(args.size() - 1, m_db);
        const CommandRun r = render(args + QStringList{QStringLiteral("--key"), kKey});
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QByteArray());
    }

    // The feedback dialog's body, from the same code the dialog uses.
    void feedbackPagePrintsTheDialogsBody()
    {
        store::Database db;
        db.open(m_db, kKey);
        // Question 11 of type 1 from the fixture; the answer-line check confirms that the body
        // carries its key B before the tool's output is compared with it.
        const QString expected = feedback::feedbackQuestionBody(db, 11, 1);
        QVERIFY(expected.contains(QStringLiteral("正确答案：B")));
        const CommandRun r = render({QStringLiteral("page"), m_db, QStringLiteral("11"), QStringLiteral("1"),
                              QStringLiteral("--key"), kKey},
                             QStringLiteral("feedback"));
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, expected.toUtf8());

        // The same run as a separate process, so output from outside qbank::run would also break
        // the comparison.
        QProcess p;
        p.start(QStringLiteral(ZT_QBANK), {QStringLiteral("feedback"), QStringLiteral("page"), m_db, QStringLiteral("11"),
                                           QStringLiteral("1"), QStringLiteral("--key"), kKey});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), expected.toUtf8());
    }

    void feedbackPageFailuresExplainThemselves_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString db = m_dir.path() + QStringLiteral("/prog/data/Qm_Data.db3");
        // Without the leading "page" word the arguments fit no feedback form, so this is a usage
        // error.
        QTest::newRow("no page word") << QStringList{db, "11", "1", "--key", kKey} << 2 << QStringLiteral("usage");
        QTest::newRow("id not a number") << QStringList{"page", db, "x1", "1", "--key", kKey} << 2
                                         << QStringLiteral("\"x1\" is not a number");
        QTest::newRow("kind not a number") << QStringList{"page", db, "11", "one", "--key", kKey} << 2
                                           << QStringLiteral("\"one\" is not a number");
        // A well-formed but wrong key fails on opening the database: exit 1, not a usage error.
        QTest::newRow("wrong key") << QStringList{"page", db, "11", "1", "--key", kOtherKey} << 1 << QStringLiteral("密钥");
    }
    void feedbackPageFailuresExplainThemselves()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const CommandRun r = render(args, QStringLiteral("feedback"));
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QByteArray());
    }

    void programFolderOfADatabase_data()
    {
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("folder");

        // A trailing "data" folder is dropped: "/opt/zt/data/Qm_Data.db3" gives "/opt/zt/", with
        // the slash kept.
        QTest::newRow("inside data/") << QStringLiteral("/opt/zt/data/Qm_Data.db3") << QStringLiteral("/opt/zt/");
        // The folder name is matched without regard to case.
        QTest::newRow("DATA in capitals") << QStringLiteral("/opt/zt/DATA/Qm_Data.db3") << QStringLiteral("/opt/zt/");
        // With no "data" folder the file's own folder is the program folder, again ending in "/".
        QTest::newRow("elsewhere") << QStringLiteral("/tmp/banks/b.db3") << QStringLiteral("/tmp/banks/");
    }

    void programFolderOfADatabase()
    {
        QFETCH(QString, db);
        QFETCH(QString, folder);
        QCOMPARE(qbank::programFolderOf(db), folder);
    }

    // Every chapter of the demo bank shows its questions numbered 1, 2, 3…
    // down the page, whatever kinds it mixes: a group's heading carries the
    // number of its first question, so a number may stand twice in a row.
    void demoChaptersNumberDownThePage()
    {
        // Reads the demo bank with the program's default key, not the fixture.
        const QString path = testsupport::appDir() + QStringLiteral("/data/Qm_Data.db3");
        store::Database db;
        db.open(path, QString::fromUtf8(base::Settings::kDefaultDatabaseKey));
        // Captures the number before "、" where a question number is shown: right after a problem
        // anchor, with or without an opening paragraph, or after a closing select and span.
        static const QRegularExpression number(QStringLiteral("(?:id=problem_\\d+>(?:<p>)?|</select><span>)(\\d+)、"));
        store::Statement nodes = db.prepare(QStringLiteral("select TREE_ID from ICOM_QUESTION_TREE_TABLE order by TREE_ID"));
        int chapters = 0;
        while (nodes.next()) {
            const qbank::RenderedChapter page = qbank::renderChapterText(db, nodes.integer(0), false, QString());
            // Nodes that the tool would not render as a chapter are skipped.
            if (!page.hasPage)
                continue;
            QList<int> shown;
            for (const QRegularExpressionMatch &m : number.globalMatch(page.text)) {
                const int n = m.captured(1).toInt();
                // Repeats in a row collapse, so the shown numbers 1 1 2 3 become 1 2 3.
                if (shown.isEmpty() || shown.constLast() != n)
                    shown << n;
            }
            // A rendered chapter with no numbered questions has nothing to check.
            if (shown.isEmpty())
                continue;
            QList<int> expected;
            // The collapsed numbers must be exactly 1 to n, with no gap or restart.
            for (int i = 1; i <= shown.size(); ++i)
                expected << i;
            QVERIFY2(shown == expected, qPrintable(QStringLiteral("chapter %1 shows %2").arg(nodes.integer(0)).arg(
                                                       [&] {
                                                           QStringList t;
                                                           for (int n : shown)
                                                               t << QString::number(n);
                                                           return t.join(QLatin1Char(' '));
                                                       }())));
            ++chapters;
        }
        // Requires at least ten checked chapters, so the test cannot pass by skipping every node.
        QVERIFY(chapters >= 10);
    }
};

// Runs the tests under a Qt core application without a GUI.
QTEST_GUILESS_MAIN(TestQbankRender)
#include "tst_qbankrender.moc"
