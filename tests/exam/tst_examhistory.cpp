// The exam history: every hand-in kept with its time, minutes and part
// scores, written in the hand-in's own transaction, read back in order.

#include "base/Clock.h"
#include "collections/CollectionStore.h"
#include "exam/ExamHistory.h"
#include "exam/ExamReview.h"
#include "exam/HistoryWindow.h"
#include "exam/Scoring.h"
#include "store/Database.h"
#include "store/Migrations.h"
#include "support/ExamPaperFixture.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using store::Database;

namespace {

// Key handed to testsupport::openExamDatabase for every database this test opens, so each file is
// opened the same way each time.
const QString kKey = QStringLiteral("x'0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef'");

// Writer for the wrong-answer book that scorePaper is normally given; failedHandInWritesNoHistory
// swaps in a writer that throws, to make the book's part of a hand-in fail.
const exam::CollectWriter kCollect = &collections::CollectQuestion;

// Parses ISO text into the times given to base::Clock and compared with stored hand-in times; text
// that does not parse yields an invalid QDateTime and makes those comparisons fail.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Only scoreCents is set, since recentTotalsLine is fed nothing but these entries and the expected
// lines are built from their scores alone.
exam::HistoryEntry entry(qint64 cents)
{
    exam::HistoryEntry e;
    e.scoreCents = cents;
    return e;
}

// Everything the review shows of each question, one line per question.
QStringList reviewLines(const QList<exam::ReviewItem> &items)
{
    // Each line joins twelve fields with '|'; options are comma-joined as letter:text, with
    // ":right" appended to correct ones, and the last field is "flag" or empty, so an unflagged
    // line ends in '|'.
    QStringList out;
    for (const exam::ReviewItem &i : items) {
        QStringList options;
        for (const exam::ReviewOption &o : i.options)
            options << o.letter + QLatin1Char(':') + o.text + (o.right ? QStringLiteral(":right") : QString());
        out << QStringList{QString::number(i.number), QString::number(i.kind), i.caption, i.partTitle, i.groupText,
                           i.stem, options.join(QLatin1Char(',')), i.userAnswer, i.rightAnswer, i.explain,
                           exam::stateText(i.state), i.flagged ? QStringLiteral("flag") : QString()}
                   .join(QLatin1Char('|'));
    }
    return out;
}

void writeFlags(Database &db, const QList<int> &numbers)
{
    // The flag table is created on demand, so this helper works on any test database.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_EXAM_FLAG (LSID INTEGER PRIMARY KEY)"));
    // Clearing first makes the list replace earlier flags rather than add to them; the second
    // paper in everyHandInKeepsItsPaper depends on this so that only question 1 is flagged.
    db.exec(QStringLiteral("delete from ZT_EXAM_FLAG"));
    for (const int n : numbers)
        db.exec(QStringLiteral("insert into ZT_EXAM_FLAG (LSID) values (%1)").arg(n));
}

} // namespace

// Each test builds its own paper, hands it in through exam::scorePaper, and checks the history
// rows, the kept paper and the formatted lines read back from them.
class TestExamHistory : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the databases opened so far, giving each call to paper() a fresh file name, so no
    // test sees another test's hand-ins.
    int m_files = 0;

    // 4 singles (1–4), shared options 3 (5–7), stems 2 (8–9), cases 2 (10–11).
    std::unique_ptr<Database> paper()
    {
        // The file lives in m_dir, which is removed together with the test object.
        auto db = std::make_unique<Database>();
        testsupport::openExamDatabase(*db, m_dir.filePath(QStringLiteral("history%1.db3").arg(++m_files)), kKey);
        // Eleven questions in four parts. Their full marks add up to 400 + 2001 + 2000 + 4000 =
        // 8401 cents, the total in every expected row below.
        testsupport::writePaper(*db, {4, {3}, {2}, {2}});
        return db;
    }

private Q_SLOTS:
    // Tests pin the clock to fixed times; resetting before and after keeps a pinned time from
    // carrying into the next test.
    void init() { base::Clock::reset(); }
    void cleanup() { base::Clock::reset(); }

    void everyHandInIsKept()
    {
        auto db = paper();
        // A freshly written paper starts with no history.
        QCOMPARE(testsupport::scalar(*db, "select count(*) from ZT_EXAM_HISTORY"), 0);
        base::Clock::set(at("2024-03-01T09:30:05"));
        testsupport::answerQuestion(*db, 1, 1, "B");
        testsupport::answerQuestion(*db, 2, 2, "A");
        testsupport::answerQuestion(*db, 6, 1, "C");
        // Only one single-choice answer and one shared-option answer are right: 100 + 667 = 767
        // cents. 667 is one third of 2001, the shared-option part's total.
        exam::scorePaper(*db, kCollect, 95);
        QCOMPARE(testsupport::scalar(*db, "select count(*) from ZT_EXAM_HISTORY"), 1);

        base::Clock::set(at("2024-03-02T14:00:59"));
        // Answering "A" everywhere scores full marks in every part, so the second row's score
        // equals its total, 8401.
        for (int n = 1; n <= 11; ++n)
            testsupport::answerQuestion(*db, n, 1, "A");
        exam::scorePaper(*db, kCollect, 120);

        // The history rows as stored: whole cents, the parts in score-table order.
        QCOMPARE(testsupport::rowsText(*db, "select ID, HANDED_IN_AT, MINUTES_USED, SCORE_CENTS, SCORE_TOTAL_CENTS from ZT_EXAM_HISTORY"),
                 (QStringList{"1|2024-03-01T09:30:05|95|767|8401", "2|2024-03-02T14:00:59|120|8401|8401"}));
        // Parts are numbered by ORDINAL from 0 within each hand-in and carry copies of their
        // titles, so they do not depend on later edits to problem_type_config.
        QCOMPARE(testsupport::rowsText(*db, "select HISTORY_ID, ORDINAL, SUBJECT_TYPE_ID, SUBJECT_TYPE_TITLE, PROBLEM_TOTAL, RIGHT_TOTAL, "
                           "SCORE_TOTAL_CENTS, SCORE_CENTS from ZT_EXAM_HISTORY_PART order by HISTORY_ID, ORDINAL"),
                 (QStringList{"1|0|1|单选题|4|1|400|100", "1|1|8|共用备选答案|3|1|2001|667",
                              "1|2|3|共用题干单选题|2|0|2000|0", "1|3|7|案例分析题|2|0|4000|0",
                              "2|0|1|单选题|4|4|400|400", "2|1|8|共用备选答案|3|3|2001|2001",
                              "2|2|3|共用题干单选题|2|2|2000|2000", "2|3|7|案例分析题|2|2|4000|4000"}));

        const QList<exam::HistoryEntry> history = exam::readHistory(*db);
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[0].handedInAt, at("2024-03-01T09:30:05"));
        QCOMPARE(history[0].minutesUsed, 95);
        QCOMPARE(history[0].scoreCents, qint64(767));
        QCOMPARE(history[0].parts.size(), 4);
        QCOMPARE(history[0].parts[1].title, QStringLiteral("共用备选答案"));
        QCOMPARE(history[0].parts[1].scoreCents, qint64(667));
        QCOMPARE(history[1].parts[3].rightTotal, 2);

        // The newest first, as many as asked for.
        const QList<exam::HistoryEntry> latest = exam::latestHandIns(*db, 1);
        QCOMPARE(latest.size(), 1);
        QCOMPARE(latest[0].id, qint64(2));
        QCOMPARE(exam::latestHandIns(*db, 6).size(), 2);
        // The newest hand-in comes first as the current score and the older one follows as recent,
        // both printed from cents without trailing zeros.
        QCOMPARE(exam::recentTotalsLine(exam::latestHandIns(*db, 6)), QStringLiteral("本次成绩：84.01　最近成绩：7.67"));
    }

    // Each hand-in keeps its paper as the review shows it: a second paper
    // drawn into the working tables, and the bank's texts changed later,
    // leave the first hand-in's questions, answers, verdicts and flags as
    // they were handed in.
    void everyHandInKeepsItsPaper()
    {
        auto db = paper();
        base::Clock::set(at("2024-03-01T09:30:00"));
        testsupport::answerQuestion(*db, 1, 1, "B");
        testsupport::answerQuestion(*db, 2, 2, "A");
        testsupport::answerQuestion(*db, 6, 1, "C");
        testsupport::answerQuestion(*db, 10, 2, "AE");
        writeFlags(*db, {2, 3, 8});
        // Captured before hand-in, so it is the live review of the working tables; the kept paper
        // must match it line for line.
        const QStringList first = reviewLines(exam::readReview(*db, exam::readFlaggedNumbers(*db)));
        QCOMPARE(first.size(), 11);
        // Question 10 was answered AE while the right answer is AC, so its verdict is wrong; it
        // was not flagged, so the line ends in an empty field.
        QCOMPARE(first[9], QStringLiteral("10|97|31.1|案例分析题|group 70000|sub 70001|A:opt 70001A:right,B:opt 70001B,"
                                          "C:opt 70001C:right,D:opt 70001D,E:opt 70001E|AE|AC|explain 70001|答错|"));
        exam::scorePaper(*db, kCollect, 40);

        // Another paper of another shape, answered and flagged otherwise.
        testsupport::writePaper(*db, {2, {}, {}, {1}});
        // Changing the bank texts here makes the second paper's lines differ from the first's, so
        // a mix-up between the two kept papers would show.
        db->exec("update ICOM_Person_Machine set LEVEL_VALUE = '第二卷 ' || LEVEL_VALUE");
        testsupport::answerQuestion(*db, 1, 2, "D");
        writeFlags(*db, {1});
        const QStringList second = reviewLines(exam::readReview(*db, exam::readFlaggedNumbers(*db)));
        QCOMPARE(second.size(), 3);
        base::Clock::set(at("2024-03-02T10:00:00"));
        exam::scorePaper(*db, kCollect, 50);

        // The bank changes afterwards; what was handed in does not.
        db->exec("update ICOM_Person_Machine set LEVEL_VALUE = 'changed', EXPLAIN_VALUE = 'changed'");
        db->exec("update ICOM_Person_Machine_Answer set QUESTION_VALUE = 'changed'");
        db->exec("update problem_type_config set SUBJECT_TYPE_TITLE = 'changed'");

        // Read only after the bank was changed again, so matching lines prove the texts were
        // copied at hand-in.
        const std::optional<QList<exam::ReviewItem>> kept1 = exam::readHandInPaper(*db, 1);
        const std::optional<QList<exam::ReviewItem>> kept2 = exam::readHandInPaper(*db, 2);
        QVERIFY(kept1 && kept2);
        QCOMPARE(reviewLines(*kept1), first);
        QCOMPARE(reviewLines(*kept2), second);
        QCOMPARE(exam::handInsWithPaper(*db), (QSet<qint64>{1, 2}));
        // Id 3 was never handed in, so the lookup yields no value instead of an empty list.
        QVERIFY(!exam::readHandInPaper(*db, 3));

        // Each hand-in's scores, by its id.
        const std::optional<exam::HistoryEntry> one = exam::readHandIn(*db, 1);
        QVERIFY(one);
        QCOMPARE(one->handedInAt, at("2024-03-01T09:30:00"));
        QCOMPARE(one->minutesUsed, 40);
        QCOMPARE(one->parts.size(), 4);
        QCOMPARE(one->parts[0].rightTotal, 1);
        // The second paper had a single case question and no other parts, so its hand-in stores
        // just one part.
        QCOMPARE(exam::readHandIn(*db, 2)->parts.size(), 1);
        QVERIFY(!exam::readHandIn(*db, 3));
        // Minute-precision time, minutes used, then 767 and 8401 cents shown as 7.67 and 84.01.
        QCOMPARE(exam::handInLine(*one), QStringLiteral("2024-03-01 09:30 交卷　用时 40 分钟　成绩：7.67（满分 84.01）"));
    }

    // Hand-ins from before the paper was kept: their scores read as before,
    // they have no paper, and reading creates no table; the next open makes
    // the paper's table and the next hand-in keeps its paper.
    void aHandInFromBeforeThePaperWasKept()
    {
        auto db = paper();
        // The tables are then written by hand in the older shape, which has no paper table, to
        // stand for a bank written before papers were kept.
        testsupport::rewindSchema(*db, 0);
        db->exec("CREATE TABLE ZT_EXAM_HISTORY (ID INTEGER PRIMARY KEY AUTOINCREMENT, HANDED_IN_AT TEXT NOT NULL, "
                 "MINUTES_USED INTEGER NOT NULL, SCORE_CENTS INTEGER NOT NULL, SCORE_TOTAL_CENTS INTEGER NOT NULL)");
        db->exec("CREATE TABLE ZT_EXAM_HISTORY_PART (HISTORY_ID INTEGER NOT NULL, ORDINAL INTEGER NOT NULL, "
                 "SUBJECT_TYPE_ID INTEGER NOT NULL, SUBJECT_TYPE_TITLE TEXT NOT NULL, PROBLEM_TOTAL INTEGER NOT NULL, "
                 "RIGHT_TOTAL INTEGER NOT NULL, SCORE_TOTAL_CENTS INTEGER NOT NULL, SCORE_CENTS INTEGER NOT NULL, "
                 "PRIMARY KEY (HISTORY_ID, ORDINAL))");
        db->exec("insert into ZT_EXAM_HISTORY values (1, '2023-12-30T08:00:00', 100, 6000, 10000)");
        db->exec("insert into ZT_EXAM_HISTORY_PART values (1, 0, 1, '单选题', 10, 6, 1000, 600)");
        QVERIFY(!exam::readHandInPaper(*db, 1));
        QVERIFY(exam::handInsWithPaper(*db).isEmpty());
        // Reading a legacy hand-in must not create the paper's table as a side effect.
        QVERIFY(!db->tableExists(QStringLiteral("ZT_EXAM_HISTORY_QUESTION")));
        QCOMPARE(exam::readHandIn(*db, 1)->parts.value(0).scoreCents, qint64(600));

        // The next hand-in keeps its paper beside it.
        store::upgradeSchema(*db);
        base::Clock::set(at("2024-01-02T09:00:00"));
        // Nothing was answered, so this hand-in scores 0 out of 8401.
        exam::scorePaper(*db, kCollect, 20);
        QVERIFY(!exam::readHandInPaper(*db, 1));
        QCOMPARE(exam::readHandInPaper(*db, 2)->size(), 11);

        // The list of hand-ins: the newest first, and which can be reviewed.
        QList<QStringList> rows;
        QList<qint64> ids;
        for (const exam::HandInRow &r : exam::handInRows(*db)) {
            ids << r.id;
            rows << r.cells;
        }
        QCOMPARE(ids, (QList<qint64>{2, 1}));
        // Cells are time, minutes, score and full marks, with trailing zeros dropped (6000 → "60",
        // 10000 → "100"), and then whether a kept paper exists to review.
        QCOMPARE(rows, (QList<QStringList>{{"2024-01-02 09:00", "20", "0", "84.01", "可回顾"},
                                           {"2023-12-30 08:00", "100", "60", "100", "试卷未保存"}}));
    }

    // A hand-in that fails anywhere, the history's own write and its paper
    // included, leaves the history, the papers, the score table and the
    // book as they were.
    void failedHandInWritesNoHistory_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("the wrong-answer book") << "book";
        QTest::newRow("the history's entry") << "ZT_EXAM_HISTORY";
        QTest::newRow("the history's parts") << "ZT_EXAM_HISTORY_PART";
        QTest::newRow("the paper") << "ZT_EXAM_HISTORY_QUESTION";
    }

    void failedHandInWritesNoHistory()
    {
        QFETCH(QString, failing);
        auto db = paper();
        base::Clock::set(at("2024-03-01T09:00:00"));
        // Without answers this first hand-in still stores one history row and a paper of eleven
        // rows; these snapshots are the baseline the failed hand-in must leave untouched.
        exam::scorePaper(*db, kCollect, 10);
        const QStringList history = testsupport::rowsText(*db, "select * from ZT_EXAM_HISTORY");
        const QStringList parts = testsupport::rowsText(*db, "select * from ZT_EXAM_HISTORY_PART");
        const QStringList papers = testsupport::rowsText(*db, "select * from ZT_EXAM_HISTORY_QUESTION");
        QCOMPARE(history.size(), 1);
        QCOMPARE(papers.size(), 11);

        testsupport::answerQuestion(*db, 1, 1, "B");
        testsupport::answerQuestion(*db, 2, 2, "A");
        exam::CollectWriter collect = kCollect;
        // In the book case the writer throws on each call; in every other case a trigger aborts
        // each insert into the named table, so the failure lands at a different step of the same
        // hand-in.
        if (failing == QLatin1String("book"))
            collect = [](Database &, int, qint64, qint64, qint64) { throw store::DbError(QStringLiteral("disk full")); };
        else
            db->exec(QStringLiteral("CREATE TRIGGER fail_history BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                         .arg(failing));
        base::Clock::set(at("2024-03-01T10:00:00"));
        // The error must reach the caller rather than be swallowed, and everything written before
        // it must be rolled back.
        QVERIFY_THROWS_EXCEPTION(store::DbError, exam::scorePaper(*db, collect, 20));

        QCOMPARE(testsupport::rowsText(*db, "select * from ZT_EXAM_HISTORY"), history);
        QCOMPARE(testsupport::rowsText(*db, "select * from ZT_EXAM_HISTORY_PART"), parts);
        QCOMPARE(testsupport::rowsText(*db, "select * from ZT_EXAM_HISTORY_QUESTION"), papers);
        // The score table and the book must also keep their values from before the failing
        // hand-in, although questions 1 and 2 were answered for it.
        QCOMPARE(testsupport::rowsText(*db, "select SCORE from TBL_KNOWLEDGE_SCORE"), (QStringList{"0.0", "0.0", "0.0", "0.0"}));
        QCOMPARE(testsupport::rowsText(*db, "select count(*) from tbl_collect"), QStringList{"0"});
    }

    // A paper without questions is no exam.
    void anEmptyPaperIsNotKept()
    {
        auto db = paper();
        testsupport::writePaper(*db, {});
        // With no questions there is nothing to score, and no history row is written.
        exam::scorePaper(*db, kCollect, 5);
        QVERIFY(exam::readHistory(*db).isEmpty());
    }

    // Banks from before the history: nothing to read, and reading creates nothing.
    void aBankWithoutTheTables()
    {
        auto db = paper();
        testsupport::rewindSchema(*db, 0);
        QVERIFY(exam::readHistory(*db).isEmpty());
        QVERIFY(exam::latestHandIns(*db, 5).isEmpty());
        // All three readers return empty instead of failing on the missing tables.
        QVERIFY(exam::historyTable(*db).isEmpty());
        QVERIFY(!db->tableExists(QStringLiteral("ZT_EXAM_HISTORY")));
        // The next open makes them, and a hand-in is kept.
        store::upgradeSchema(*db);
        // Even a hand-in with no answers and zero minutes gets a row.
        exam::scorePaper(*db, kCollect, 0);
        QCOMPARE(exam::readHistory(*db).size(), 1);
    }

    // The printed history: a column per part of problem_type_config, in its
    // stored order, whatever order a hand-in scored them in.
    void historyTableFollowsTheParts()
    {
        auto db = paper();
        base::Clock::set(at("2024-05-06T07:08:09"));
        testsupport::answerQuestion(*db, 5, 1, "B");
        testsupport::answerQuestion(*db, 10, 1, "AC");
        // Question 5 earns 667 cents in its part and question 10, answered AC, earns 2000 in its
        // part, so the total is 26.67.
        exam::scorePaper(*db, kCollect, 61);
        // Cells are time, minutes, total, then one score per part in config order: single 0,
        // shared 6.67, stem 0, case 20.
        QCOMPARE(exam::historyTable(*db),
                 (QList<QStringList>{{"2024-05-06T07:08:09", "61", "26.67", "0", "6.67", "0", "20"}}));

        // The parts listed in another order, and a part that hand-in never scored.
        db->exec("delete from problem_type_config");
        // The five rows go in an order that sorts by none of their columns. The expected cells
        // follow this insertion order, and the new part with type 5, never scored by the hand-in,
        // gets an empty cell.
        db->exec("insert into problem_type_config values (4, 7, '案例', 97)");
        db->exec("insert into problem_type_config values (9, 5, '新题型', 95)");
        db->exec("insert into problem_type_config values (2, 8, '配伍', 98)");
        db->exec("insert into problem_type_config values (1, 1, '单选', 1)");
        db->exec("insert into problem_type_config values (3, 3, '题干', 93)");
        QCOMPARE(exam::historyTable(*db),
                 (QList<QStringList>{{"2024-05-06T07:08:09", "61", "26.67", "20", "", "6.67", "0", "0"}}));
    }

    void recentTotalsLine_data()
    {
        QTest::addColumn<QList<qint64>>("newestFirst");
        QTest::addColumn<QString>("line");
        // With no entries the line is empty.
        QTest::newRow("none") << QList<qint64>{} << QString();
        QTest::newRow("the first hand-in") << QList<qint64>{7800} << QStringLiteral("本次成绩：78　最近成绩：这是第一次交卷");
        QTest::newRow("two earlier") << QList<qint64>{7800, 6550, 10006}
                                     << QStringLiteral("本次成绩：78　最近成绩：65.5 · 100.06");
        // Only the five entries after the current one are listed; the seventh (700) is left out.
        QTest::newRow("five earlier at most") << QList<qint64>{100, 200, 300, 400, 500, 600, 700}
                                              << QStringLiteral("本次成绩：1　最近成绩：2 · 3 · 4 · 5 · 6");
    }

    void recentTotalsLine()
    {
        QFETCH(QList<qint64>, newestFirst);
        QFETCH(QString, line);
        QList<exam::HistoryEntry> latest;
        for (const qint64 cents : newestFirst)
            latest.append(entry(cents));
        // Entries arrive newest first, as latestHandIns returns them; the first is the current
        // score and the rest are the recent ones.
        QCOMPARE(exam::recentTotalsLine(latest), line);
    }
};

QTEST_GUILESS_MAIN(TestExamHistory)
#include "tst_examhistory.moc"
