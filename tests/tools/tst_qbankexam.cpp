/*
 * Runs the qbank exam sub-commands in-process through qbank::run and checks each one against the
 * library code it fronts. assemble draws a paper into ICOM_Person_Machine, page prints
 * exam::examQuestionPage's body, handin prints the score table and writes tbl_collect and the
 * review tables, and history lists earlier hand-ins. initTestCase builds the demo database from
 * the bank sources once, along with an eight-question paper used by the refusal cases. Other tests
 * build their own paper files with paperDb or work on a copy of the demo. cleanup resets
 * base::Clock, which the history test sets. The last test starts the built program as a separate
 * process and checks its standard output.
 */
#include "base/Clock.h"
#include "exam/ExamPages.h"
#include "exam/Scoring.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "support/ExamPaperFixture.h"
#include "support/TestSupport.h"
#include "tools/qbank/BankSource.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/Commands.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Raw keys: nothing to derive, so each fixture opens at once.
const QString kKey = QStringLiteral("x'0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef'");

// Exit code plus everything one run wrote to its out and err streams.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// The key is appended only when there are arguments, so an empty list reaches run as just "exam";
// the no-sub-command refusal case depends on that.
Run qbankExam(const QStringList &args)
{
    Run r;
    QTextStream out(&r.out, QIODevice::WriteOnly);
    QTextStream err(&r.err, QIODevice::WriteOnly);
    const QStringList key = args.isEmpty() ? QStringList() : QStringList{QStringLiteral("--key"), kKey};
    r.code = qbank::run(QStringList{QStringLiteral("exam")} + args + key, out, err);
    // QTextStream buffers its writes, and r is copied out before the streams are destroyed.
    // Without these flushes the returned strings could be cut short.
    out.flush();
    err.flush();
    return r;
}

// Opens its own connection for each query, so it reads whatever the command committed. The
// connection closes when db goes out of scope.
QStringList rows(const QString &path, const QString &sql)
{
    store::Database db;
    db.open(path, kKey);
    return testsupport::rowsText(db, sql);
}

} // namespace

class TestQbankExam : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_demo;
    QString m_paper;

    // Writes a paper of the given shape into a fresh exam database in the temporary directory. The
    // numbers match the score table's counts: {4, {3}, {2}, {2}} gives 4 single answers, 3
    // shared-option, 2 shared-stem and 2 case questions, and {2, {2}, {2}, {2}} gives 8 questions
    // in all.
    QString paperDb(const testsupport::PaperShape &shape, const QString &name)
    {
        const QString path = m_dir.filePath(name);
        store::Database db;
        testsupport::openExamDatabase(db, path, kKey);
        testsupport::writePaper(db, shape);
        return path;
    }

private Q_SLOTS:
    // Any failure here aborts the whole test class, because every later test needs the demo bank
    // or m_paper.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const qbank::LoadResult loaded = qbank::loadSources(testsupport::sourceDir() + "/data/bank");
        QVERIFY(loaded.ok());
        m_demo = m_dir.filePath("demo.db3");
        store::Database db;
        // CreateIfMissing is needed because demo.db3 does not exist yet; every other open in this
        // file is on a file that already exists.
        db.open(m_demo, kKey, store::Database::OpenMode::CreateIfMissing);
        store::createSchema(db);
        qbank::insertBank(loaded.bank, db);
        m_paper = paperDb({2, {2}, {2}, {2}}, "mistakes.db3");
    }

    // Without this reset, the hand-in times set by historyAfterThreeHandIns would leak into later
    // tests.
    void cleanup() { base::Clock::reset(); }

    // The same seed must give the same printed summary and the same stored paper rows.
    void assembleDrawsTheSamePaperForASeed()
    {
        const Run first = qbankExam({"assemble", "--seed", "11", m_demo});
        QCOMPARE(first.code, 0);
        const QStringList paper = rows(m_demo, "select * from ICOM_Person_Machine order by rowid");
        // This uses the "--seed=11" form, so both spellings of the option are covered and must
        // agree.
        const Run second = qbankExam({"assemble", "--seed=11", m_demo});
        QCOMPARE(second.out, first.out);
        QCOMPARE(rows(m_demo, "select * from ICOM_Person_Machine order by rowid"), paper);

        // One line per kind with the rows the paper holds, then the questions.
        const QStringList lines = first.out.split('\n', Qt::SkipEmptyParts);
        // Seven kind lines, then one questions line.
        QCOMPARE(lines.size(), 8);
        // The kinds in the order assemble prints them. Each count must equal the number of paper
        // rows of that LEVEL_TYPE.
        const int kinds[] = {1, 8, 98, 3, 93, 7, 97};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(lines[i], QStringLiteral("kind %1\t%2").arg(kinds[i]).arg(
                                   rows(m_demo, QStringLiteral("select count(*) from ICOM_Person_Machine where "
                                                               "LEVEL_TYPE = %1").arg(kinds[i]))
                                       .first()));
        // Pins the demo bank's paper to 20 rows of kind 1, so a wrong bank load can't pass just
        // because both sides agree.
        QCOMPARE(lines[0], QStringLiteral("kind 1\t20"));
        // The questions line counts every paper row except those of kinds 3, 7 and 8.
        QCOMPARE(lines[7], QStringLiteral("questions\t") +
                               rows(m_demo, "select count(*) from ICOM_Person_Machine where LEVEL_TYPE not in (3,7,8)")
                                   .first());

        // Another seed must change either the summary or the stored rows. Identical counts are
        // allowed as long as the rows differ.
        QVERIFY(qbankExam({"assemble", "--seed", "12", m_demo}).out != first.out ||
                rows(m_demo, "select * from ICOM_Person_Machine order by rowid") != paper);
    }

    // The paper built for each row has 3 single answers, so questions 1–3 are singles, 4–5 shared
    // options, 6–7 shared stem and 8–9 case. Each number below falls in the part its row is named
    // after.
    void pageIsTheExamWindowsBody_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("handedIn");
        QTest::newRow("single answer") << 2 << false;
        QTest::newRow("shared options, handed in") << 4 << true;
        QTest::newRow("shared stem") << 6 << false;
        QTest::newRow("case, handed in") << 8 << true;
    }

    void pageIsTheExamWindowsBody()
    {
        QFETCH(int, number);
        QFETCH(bool, handedIn);
        // A separate file per row keeps answers and hand-in state from carrying over between rows.
        const QString path = paperDb({3, {2}, {2}, {2}}, QStringLiteral("page%1.db3").arg(number));
        QStringList args{"page"};
        if (handedIn)
            args << "--handed-in";
        args << path << QString::number(number);
        const Run r = qbankExam(args);
        QCOMPARE(r.code, 0);
        store::Database db;
        db.open(path, kKey);
        const exam::ExamPage expected = exam::examQuestionPage(db, number, handedIn);
        QVERIFY(expected.found);
        // The command's output must be exactly the body the exam window would render, with nothing
        // added.
        QCOMPARE(r.out, expected.body);
        // The body contains a DISPLAY: none style only when the paper is not handed in.
        QCOMPARE(r.out.contains("DISPLAY: none;background") || r.out.contains("DISPLAY: none;\""), !handedIn);
    }

    void handinPrintsTheScoreTable()
    {
        const QString path = paperDb({4, {3}, {2}, {2}}, "handin.db3");
        {
            // Scoped so this connection is closed before the command opens the same file.
            store::Database db;
            db.open(path, kKey);
            testsupport::answerQuestion(db, 1, 1, "B");
            testsupport::answerQuestion(db, 2, 2, "A");
            testsupport::answerQuestion(db, 5, 1, "B");
        }
        // Questions 1 and 2 are singles (one right, one wrong); question 5 is the second
        // shared-option question (right); everything else is unanswered.
        const Run r = qbankExam({"handin", path});
        QCOMPARE(r.code, 0);
        // Singles are worth one point each: 4 questions, 1 right, scores 1 of 4, 25%. Shared
        // options score 6.67 each: 3 × 6.67 = 20.01 in total, and 1 right gives 6.67, 33%.
        QCOMPARE(r.out, QStringLiteral("题型名称\t试题数目\t答对数目\t总分\t得分\t正确率\n"
                                       "单选题\t4\t1\t4\t1\t25%\n"
                                       "共用备选答案\t3\t1\t20.01\t6.67\t33%\n"
                                       "共用题干单选题\t2\t0\t20\t0\t0%\n"
                                       "案例分析题\t2\t0\t40\t0\t0%\n"));
        // Only the single answered wrong, 1002, is written to tbl_collect.
        QCOMPARE(rows(path, "select LEVEL_ID, LEVEL_TYPE, FUNCTION_TYPE from tbl_collect"), QStringList{"1002|1|3"});
        // Every answered question reaches the review log as the exam marked
        // it, with no time per question; the wrong one is scheduled.
        QCOMPARE(rows(path, "select LEVEL_ID, LEVEL_TYPE, ANSWER, IS_RIGHT, SECONDS is null, SOURCE from ZT_REVIEW_LOG "
                            "order by ID"),
                 (QStringList{"1001|1|B|1|1|exam", "1002|1|A|0|1|exam", "80001|8|B|1|1|exam"}));
        // Only the wrong answer gets a review card, after one repetition.
        QCOMPARE(rows(path, "select LEVEL_ID, LEVEL_TYPE, REPS from ZT_REVIEW_CARD"), QStringList{"1002|1|1"});
    }

    // Three papers drawn and handed in; the history lists them in order.
    void historyAfterThreeHandIns()
    {
        // Works on a copy, so these three hand-ins never reach m_demo.
        const QString path = m_dir.filePath("history.db3");
        QVERIFY(QFile::copy(m_demo, path));
        // minutesShown is what history prints. The second sitting passes no --minutes and expects
        // 0.
        struct Sitting {
            const char *seed;
            const char *at;
            QStringList minutes; // the handin's --minutes, if any
            int rightSingles;    // singles answered right; every other question unanswered
            const char *minutesShown;
        } sittings[] = {{"5", "2024-03-01T09:00:00", {"--minutes", "95"}, 20, "95"},
                        {"6", "2024-03-08T09:00:00", {}, 0, "0"},
                        {"7", "2024-03-15T13:45:30", {"--minutes=120"}, 7, "120"}};
        QStringList expected;
        for (const Sitting &s : sittings) {
            QCOMPARE(qbankExam({"assemble", "--seed", s.seed, path}).code, 0);
            {
                store::Database db;
                db.open(path, kKey);
                // Marks the first rightSingles single answers right directly in the paper table;
                // all other questions stay unanswered.
                db.exec(QStringLiteral("update ICOM_Person_Machine set IF_TRUE = 1, USER_ANSWER = 'B' where "
                                       "LEVEL_TYPE = 1 and LSID <= %1").arg(s.rightSingles));
            }
            // The hand-in takes its time from base::Clock, and history prints that time back as
            // the first column.
            base::Clock::set(QDateTime::fromString(QString::fromLatin1(s.at), Qt::ISODate));
            const Run r = qbankExam(QStringList{"handin"} + s.minutes + QStringList{path});
            QCOMPARE(r.code, 0);
            // The history's part scores are the score table's, in the same order.
            const QStringList table = r.out.split('\n', Qt::SkipEmptyParts).mid(1);
            QCOMPARE(table.size(), 4);
            QStringList parts;
            for (const QString &row : table)
                parts << row.split('\t').at(4);
            // With one point per single, the singles' score equals the number right, e.g. 20 for
            // the first sitting.
            QCOMPARE(parts.first(), QString::number(s.rightSingles));
            // Expected history row: time, minutes, number right, then the four part scores. That
            // is 3 + 4 = 7 columns, which the final check confirms.
            expected << QStringList{QString::fromLatin1(s.at), QString::fromLatin1(s.minutesShown),
                                    QString::number(s.rightSingles)}
                            .join('\t') +
                            '\t' + parts.join('\t');
        }
        const Run history = qbankExam({"history", path});
        QCOMPARE(history.code, 0);
        QVERIFY(history.err.isEmpty());
        QCOMPARE(history.out.split('\n', Qt::SkipEmptyParts), expected);
        // The last history line must also end with a newline.
        QVERIFY(history.out.endsWith('\n'));
        QCOMPARE(expected[0].split('\t').size(), 7);
    }

    // Code 2 marks a malformed command line. Code 1 marks well-formed input that fails against the
    // file, such as question 9 on the eight-question paper or a file that does not exist.
    void mistakesExplainThemselves_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no sub-command") << QStringList{} << 2 << "needs assemble, page, handin or history";
        QTest::newRow("unknown sub-command") << QStringList{"grade", "x.db3"} << 2 << "unknown exam command \"grade\"";
        QTest::newRow("page without a number") << QStringList{"page", "x.db3"} << 2 << "page needs a database file and a number";
        QTest::newRow("switch of another command") << QStringList{"handin", "--handed-in", "x.db3"} << 2
                                                   << "--handed-in belongs to exam page";
        QTest::newRow("seed not a number") << QStringList{"assemble", "--seed", "abc", "@DEMO@"} << 2
                                           << "seed \"abc\" is not a whole number";
        QTest::newRow("number not on the paper") << QStringList{"page", "@PAPER@", "9"} << 1
                                                 << "the current paper has 8 questions; there is no question 9";
        QTest::newRow("number not a number") << QStringList{"page", "@PAPER@", "first"} << 2
                                             << "\"first\" is not a question number";
        QTest::newRow("missing file") << QStringList{"handin", "@MISSING@"} << 1 << "missing.db3";
        QTest::newRow("minutes not a number") << QStringList{"handin", "--minutes", "ten", "@PAPER@"} << 2
                                              << "minutes \"ten\" is not a whole number from 0 to 120";
        QTest::newRow("minutes past the exam") << QStringList{"handin", "--minutes=121", "@PAPER@"} << 2
                                               << "minutes \"121\" is not a whole number from 0 to 120";
        QTest::newRow("minutes of another command") << QStringList{"history", "--minutes", "3", "@PAPER@"} << 2
                                                    << "unknown option --minutes";
        QTest::newRow("history without a file") << QStringList{"history"} << 2 << "history needs one database file";
    }

    void mistakesExplainThemselves()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // Placeholders in the data rows are swapped for real paths before the run.
        args.replaceInStrings("@DEMO@", m_demo);
        args.replaceInStrings("@PAPER@", m_paper);
        args.replaceInStrings("@MISSING@", m_dir.filePath("missing.db3"));
        const Run r = qbankExam(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // A refused command writes nothing to standard output.
        QVERIFY(r.out.isEmpty());
    }

    // The program itself writes exactly the body to standard output.
    void theToolPrintsOnlyTheBody()
    {
        // A paper of two single answers, enough for page 1.
        const QString path = paperDb({2, {}, {}, {}}, "tool.db3");
        QProcess p;
        // ZT_QBANK names the program to start. The key goes after the positional arguments here.
        p.start(QStringLiteral(ZT_QBANK), {"exam", "page", path, "1", "--key", kKey});
        // Fails instead of hanging if the program has not exited within 30 seconds.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        store::Database db;
        db.open(path, kKey);
        // Any extra text on standard output, such as a log line, would break this exact
        // comparison.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), exam::examQuestionPage(db, 1, false).body);
    }
};

// Runs under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestQbankExam)
#include "tst_qbankexam.moc"
