/*
 * Checks that qbank practice pick prints the same items that study::pickPractice picks for the
 * same settings. initTestCase builds one small bank in three tree nodes, plus a review log and a
 * wrong-question book that give each pool something to choose. printsWhatThePickerPicks parses
 * each argument list into PracticeSettings, runs the picker directly and expects the command's
 * output line for line. The remaining tests pin one concrete set, the help text, and the refusals
 * with their exit codes. Every run goes through qbank::run in-process with the scratch key
 * appended.
 */
#include "store/Codes.h"
#include "store/Database.h"
#include "store/Migrations.h"
#include "study/PracticePick.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"
#include "tools/qbank/Commands.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

using testsupport::CommandRun;
using testsupport::Question;

// --key always comes last, after any options the caller passes.
CommandRun runQbank(const QStringList &args)
{
    return testsupport::runCommand(qbank::run, args + QStringList{QStringLiteral("--key"), testsupport::scratchKey()});
}

} // namespace

// Practice sets from the terminal: what the command prints is what the
// window's picker picks for the same settings.
class TestQbankPractice : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Built once in initTestCase and only read after that, so every row of the data-driven tests
    // sees the same bank.
    QString m_db;

    // Options follow the database file.
    CommandRun pick(const QStringList &more)
    {
        return runQbank(QStringList{QStringLiteral("practice"), QStringLiteral("pick"), m_db} + more);
    }

private Q_SLOTS:
    // Subject 10: chapter 11 of single answers 101..110, chapter 12 of one
    // shared stem 200 (201, 202) and one shared option list 300 (301, 302).
    // Answered: 101..105 right, 106 and 107 wrong, 201 wrong; 301 right.
    // In the book: 104 and 202.
    void initTestCase()
    {
        // Every test reads this same file, so nothing after initTestCase writes to it.
        m_db = m_dir.filePath(QStringLiteral("bank.db3"));
        store::Database db;
        testsupport::createDatabase(db, m_db, testsupport::scratchKey());
        // upgradeSchema adds what createDatabase leaves out, including the ZT_REVIEW_LOG table the
        // log inserts below need.
        store::upgradeSchema(db);
        testsupport::BankBuilder b(db);
        // Node 10 has parent -1; nodes 11, 12 and 13 sit under it with kinds Single, CaseGroup and
        // SharedOption.
        b.node(10, -1, QStringLiteral("药理学"), 1, 0)
            .node(11, 10, QStringLiteral("总论"), 1, store::NodeKind::Single)
            .node(12, 10, QStringLiteral("综合"), 2, store::NodeKind::CaseGroup)
            .node(13, 10, QStringLiteral("配伍"), 3, store::NodeKind::SharedOption);
        // Single answers 101–110 in node 11, each with five lettered options and answer A.
        for (int i = 1; i <= 10; ++i)
            b.single(Question(100 + i, 11, i, QStringLiteral("题")), testsupport::letteredOptions(100 + i, 5),
                     QStringLiteral("A"));
        // Group row 200 and its two sub-questions 201 and 202, each answered A.
        b.caseRow(Question(200, 12, 1, QStringLiteral("题干")).group().rowKind(store::CaseRowKind::SharedStem))
            .caseRow(Question(201, 12, 2, QStringLiteral("一")).under(200).rowKind(0),
                     testsupport::letteredOptions(201, 5), QStringLiteral("A"))
            .caseRow(Question(202, 12, 3, QStringLiteral("二")).under(200).rowKind(0),
                     testsupport::letteredOptions(202, 5), QStringLiteral("A"));
        // Option list 300 with five letters, and sub-questions 301 (answer B) and 302 (answer C)
        // under it.
        b.sharedOption(Question(300, 13, 1, QStringLiteral("A..E")).group().letters(5))
            .sharedOption(Question(301, 13, 2, QStringLiteral("一")).under(300).answer(QStringLiteral("B")))
            .sharedOption(Question(302, 13, 3, QStringLiteral("二")).under(300).answer(QStringLiteral("C")));
        // One prepared insert is reused for every log row. It is reset after each run so it can be
        // bound and run again.
        store::Statement log = db.prepare(
            QStringLiteral("insert into ZT_REVIEW_LOG (LEVEL_ID, LEVEL_TYPE, ANSWERED_AT, STUDY_DAY, ANSWER, IS_RIGHT, "
                           "SOURCE) values (?1, ?2, '2026-12-01T09:00:00', '2026-12-01', 'A', ?3, 'practice')"));
        // i = 1..5 logs 101–105 right and i = 6, 7 logs 106 and 107 wrong, leaving 108–110 never
        // answered.
        for (int i = 1; i <= 7; ++i) {
            log.bindAll(qint64(100 + i), qint64(1), qint64(i <= 5 ? 1 : 0)).run();
            log.reset();
        }
        // Sub-questions are logged with their group's level type: 3 for the stem's rows, 8 for the
        // option list's.
        log.bindAll(qint64(201), qint64(3), qint64(0)).run();
        log.reset();
        log.bindAll(qint64(301), qint64(8), qint64(1)).run();
        log.reset();
        // The wrong-question book holds 104 and 202.
        b.collect(104, 1, 11, store::CollectKind::WrongBook).collect(202, 3, 12, store::CollectKind::WrongBook);
    }

    // The command's lines for each pool, order, seed and scope are the
    // picker's items, one "level_id<TAB>level type" a line, in its order.
    void printsWhatThePickerPicks_data()
    {
        QTest::addColumn<QStringList>("args");
        // Seven pools, each with two seeded rows of count 4 and one syllabus-order row: 21 rows,
        // plus the scope-and-kinds row.
        for (const char *pool : {"never", "wrong", "book", "favourites", "lastwrong", "weak", "all"}) {
            for (const char *seed : {"1", "2"})
                QTest::addRow("%s seed %s", pool, seed)
                    << QStringList{QStringLiteral("--pool"), QLatin1String(pool), QStringLiteral("--count"),
                                   QStringLiteral("4"), QStringLiteral("--seed"), QLatin1String(seed)};
            QTest::addRow("%s syllabus", pool) << QStringList{QStringLiteral("--pool"), QLatin1String(pool),
                                                              QStringLiteral("--order"), QStringLiteral("syllabus")};
        }
        QTest::newRow("scope and kinds") << QStringList{QStringLiteral("--pool"), QStringLiteral("all"),
                                                        QStringLiteral("--scope"), QStringLiteral("12,13"),
                                                        QStringLiteral("--kinds"), QStringLiteral("8,3"),
                                                        QStringLiteral("--seed"), QStringLiteral("5")};
    }
    void printsWhatThePickerPicks()
    {
        QFETCH(QStringList, args);
        study::PracticeSettings s;
        // Returns the word after the named option, or an empty string when the option is absent.
        const auto value = [&args](const char *name) {
            const qsizetype at = args.indexOf(QLatin1String(name));
            return at < 0 ? QString() : args.at(at + 1);
        };
        // Every pool name in the data rows must parse, because the result is dereferenced without
        // a check.
        s.pool = *study::practicePoolFromName(value("--pool"));
        if (!value("--count").isEmpty())
            s.count = value("--count").toInt();
        if (!value("--seed").isEmpty())
            s.seed = value("--seed").toULongLong();
        if (value("--order") == QLatin1String("syllabus"))
            s.order = study::PracticeOrder::Syllabus;
        // --scope and --kinds are comma lists; empty parts are skipped.
        for (const QString &w : value("--scope").split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.scope.push_back(w.toLongLong());
        for (const QString &w : value("--kinds").split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.kinds.push_back(w.toInt());
        QString expected;
        {
            store::Database db;
            db.open(m_db, testsupport::scratchKey());
            for (const study::PracticeItem &i : study::pickPractice(db, s))
                expected += QStringLiteral("%1\t%2\n").arg(i.levelId).arg(i.levelType);
        }
        const CommandRun r = pick(args);
        QCOMPARE(r.code, qbank::kExitOk);
        // Same items, same order, one "id<TAB>type" line each.
        QCOMPARE(r.outText(), expected);
    }

    // What a candidate would see: the never-answered, in syllabus order,
    // the shared stem once (201 answered, 202 not) and the option list
    // once (302 not answered).
    void neverInSyllabusOrder()
    {
        const CommandRun r = pick({QStringLiteral("--pool"), QStringLiteral("never"), QStringLiteral("--order"),
                                   QStringLiteral("syllabus")});
        QCOMPARE(r.code, qbank::kExitOk);
        // 101–107 are in the log, so the new singles start at 108. The stem and the option list
        // appear as their group rows, with types 3 and 8.
        QCOMPARE(r.outText(), QStringLiteral("108\t1\n109\t1\n110\t1\n200\t3\n300\t8\n"));
        // The book by a sub-question of the stem brings the stem whole.
        QCOMPARE(pick({QStringLiteral("--pool"), QStringLiteral("book"), QStringLiteral("--order"),
                       QStringLiteral("syllabus")})
                     .outText(),
                 QStringLiteral("104\t1\n200\t3\n"));
    }

    // --help is a success, not a usage error, and the usage goes to standard output.
    void helpPrintsTheUsage()
    {
        const CommandRun r = runQbank({QStringLiteral("practice"), QStringLiteral("--help")});
        QCOMPARE(r.code, qbank::kExitOk);
        QVERIFY2(r.outText().startsWith(QStringLiteral("usage: qbank practice pick <db> --pool never|wrong|book|")),
                 qPrintable(r.outText()));
    }

    // A bad value says which, prints the usage and prints no set.
    void badValuesAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString pool = QStringLiteral("--pool");
        // kExitUsage is for a malformed command line. kExitFailed is for a well-formed one the
        // database can't satisfy, like node 99, which is not in the tree.
        QTest::newRow("no pool") << QStringList{} << qbank::kExitUsage << QStringLiteral("needs --pool");
        QTest::newRow("unknown pool") << QStringList{pool, QStringLiteral("undone")} << qbank::kExitUsage
                                      << QStringLiteral("--pool \"undone\" is none of");
        QTest::newRow("kind") << QStringList{pool, QStringLiteral("all"), QStringLiteral("--kinds"), QStringLiteral("1,6")}
                              << qbank::kExitUsage << QStringLiteral("--kinds: 6 is not a kind");
        QTest::newRow("count") << QStringList{pool, QStringLiteral("all"), QStringLiteral("--count"), QStringLiteral("0")}
                               << qbank::kExitUsage << QStringLiteral("--count needs a whole number of 1 or more");
        QTest::newRow("scope word")
            << QStringList{pool, QStringLiteral("all"), QStringLiteral("--scope"), QStringLiteral("11,x")}
            << qbank::kExitUsage << QStringLiteral("--scope needs tree ids");
        QTest::newRow("order") << QStringList{pool, QStringLiteral("all"), QStringLiteral("--order"), QStringLiteral("chapter")}
                               << qbank::kExitUsage << QStringLiteral("--order \"chapter\" is neither");
        QTest::newRow("seed") << QStringList{pool, QStringLiteral("all"), QStringLiteral("--seed"), QStringLiteral("-1")}
                              << qbank::kExitUsage << QStringLiteral("--seed needs a non-negative number");
        QTest::newRow("scope node") << QStringList{pool, QStringLiteral("all"), QStringLiteral("--scope"), QStringLiteral("99")}
                                    << qbank::kExitFailed << QStringLiteral("the question-bank tree has no node 99");
    }
    void badValuesAreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const CommandRun r = pick(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // A refusal prints no set at all, not even a partial one.
        QCOMPARE(r.outText(), QString());
    }
};

// Runs under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestQbankPractice)
#include "tst_qbankpractice.moc"
