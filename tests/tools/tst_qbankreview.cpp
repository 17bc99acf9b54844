/*
 * Tests the qbank review command. "review replay" reads "item day grade" lines and prints each
 * review's item, day, stability, difficulty and interval. "answer", "due" and "fit" run against a
 * small bank that init() rebuilds before every test function. Answer marks the letters against the
 * bank, logs them in ZT_REVIEW_LOG, files a wrong answer in tbl_collect and prints the verdict and
 * next due day. Fit scores the default and fitted weights on the later part of the log and stores
 * the weights in use in ZT_STUDY_WEIGHTS. writeSyntheticLog fills the log directly, so the fit
 * tests control the learner's memory.
 */
#include "store/Codes.h"
#include "store/Database.h"
#include "study/FsrsFit.h"
#include "study/MemoryWeights.h"
#include "study/SyntheticLearner.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"
#include "tools/qbank/Commands.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

using testsupport::CommandRun;
using testsupport::Question;

// Key of this file's bank; review() appends it to every call.
const QString kKey = QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'");

// Replay needs no database or key: the input bytes are fed through qbank::runReviewWithInput as
// standard input.
CommandRun replay(const QByteArray &input, const QStringList &options = {})
{
    return testsupport::runCommand(
        [input](const QStringList &args, QTextStream &out, QTextStream &err) {
            // The captured input is const inside the lambda, and QTextStream needs a modifiable
            // QByteArray, hence the local copy.
            QByteArray bytes = input;
            QTextStream in(&bytes);
            return qbank::runReviewWithInput(args, in, out, err);
        },
        QStringList{QStringLiteral("replay")} + options);
}

// Adds "--key" and kKey after the caller's arguments, so the tests never pass the key themselves.
CommandRun review(const QStringList &args)
{
    return testsupport::runCommand(qbank::run, QStringList{QStringLiteral("review")} + args +
                                                   QStringList{QStringLiteral("--key"), kKey});
}

// A learner's log written as the answer path writes it, under ids the bank
// does not use, so every guess is its kind's.
study::SyntheticLog writeSyntheticLog(const QString &path, const study::SyntheticLogOptions &o)
{
    // The returned log keeps the history and guesses that the fit tests score against, while the
    // same answers go into the database.
    study::SyntheticLog log = study::syntheticLog(o);
    store::Database db;
    db.open(path, kKey);
    // All rows are inserted under one transaction that is committed once, after the loop.
    store::Transaction tx(db);
    store::Statement st = db.prepare(QStringLiteral(
        "insert into ZT_REVIEW_LOG (LEVEL_ID, LEVEL_TYPE, ANSWERED_AT, STUDY_DAY, ANSWER, IS_RIGHT, SECONDS, SOURCE) "
        "values (?1, ?2, ?3, ?4, ?5, ?6, null, 'practice')"));
    for (const study::LoggedAnswer &a : log.answers) {
        // Answer days are Julian day numbers; each becomes an ISO day for STUDY_DAY and that day
        // at 10:00:00 for ANSWERED_AT.
        const QDate day = QDate::fromJulianDay(a.day);
        // Item 5 is stored as LEVEL_ID 100005, clear of the bank's ids 501 to 702; a right answer
        // is logged as "A" and a wrong one as "B".
        st.bindAll(a.item.levelId + 100000, qint64(a.item.kind), day.toString(Qt::ISODate) + QStringLiteral(" 10:00:00"),
                   day.toString(Qt::ISODate), a.right ? QStringLiteral("A") : QStringLiteral("B"), qint64(a.right));
        st.run();
        // Resetting lets the one prepared statement be reused for the next row.
        st.reset();
    }
    tx.commit();
    return log;
}

// The answers of `review fit` by their first word.
QHash<QString, QStringList> fitLines(const CommandRun &r)
{
    QHash<QString, QStringList> out;
    // Empty lines are skipped; each tab-separated line is keyed by its first field, so
    // "defaults\tL\tR\tA" becomes "defaults" → {L, R, A}, and a repeated first word keeps the
    // later line.
    for (const QString &line : r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList words = line.split(QLatin1Char('\t'));
        out.insert(words.takeFirst(), words);
    }
    return out;
}

// Rounds to four decimals in log loss, binned RMSE, AUC order, so the comparison with the printed
// figures is made on text.
QStringList figures(const study::fsrs::PredictionScore &s)
{
    return {QString::number(s.logLoss, 'f', 4), QString::number(s.rmseBins, 'f', 4), QString::number(s.auc, 'f', 4)};
}

// Weights are also compared as four-decimal text, never as raw doubles.
QStringList weightWords(const study::fsrs::Weights &w)
{
    QStringList out;
    for (const double v : w)
        out << QString::number(v, 'f', 4);
    return out;
}

} // namespace

// The scheduler and the review log from the terminal.
class TestQbankReview : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_db;

private Q_SLOTS:
    // Qt runs init() before each test function; removing the file first gives every test a fresh
    // bank: 501 single-answer with key B, 601 multiple-answer with key AC, and 702 under the
    // five-letter group 701 with key D.
    void init()
    {
        m_db = m_dir.filePath(QStringLiteral("bank.db3"));
        QFile::remove(m_db);
        store::Database db;
        testsupport::createDatabase(db, m_db, kKey);
        testsupport::BankBuilder(db)
            .node(1, -1, QStringLiteral("药学"), 1, 0)
            .node(101, 1, QStringLiteral("单选"), 1, store::NodeKind::Single)
            .node(102, 1, QStringLiteral("多选"), 2, store::NodeKind::Multiple)
            .node(103, 1, QStringLiteral("配伍"), 3, store::NodeKind::SharedOption)
            .single(Question(501, 101, 1, QStringLiteral("阿司匹林属于")), {{5011, "A", "抗生素"}, {5012, "B", "解热镇痛药"}},
                    QStringLiteral("B"))
            .multiple(Question(601, 102, 1, QStringLiteral("属于β受体阻断药的是")),
                      {{6011, "A", "普萘洛尔"}, {6012, "B", "阿托品"}, {6013, "C", "美托洛尔"}}, QStringLiteral("AC"))
            .sharedOption(Question(701, 103, 1, QStringLiteral("A..E")).group().letters(5))
            .sharedOption(Question(702, 103, 1, QStringLiteral("首选")).under(701).answer(QStringLiteral("D")));
    }

    // The shared figures, line for line: stability, difficulty, interval.
    void replayPrintsEachReview()
    {
        // Items a and b keep separate histories, and the blank line prints nothing, so seven
        // reviews give seven lines. In these rows the interval is the stability rounded to the
        // nearest day and never below 1: 7.8637 gives 8, and 0.2120 gives 1.
        const CommandRun r = replay("a 0 1\na 0 3\na 1 3\n\na 4 3\na 12 3\na 33 3\nb 7 4\n");
        QCOMPARE(r.code, 0);
        QCOMPARE(r.outText(), QStringLiteral("a\t0\t0.2120\t6.4133\t1\n"
                                             "a\t0\t0.2467\t6.4021\t1\n"
                                             "a\t1\t2.0215\t6.3909\t2\n"
                                             "a\t4\t7.8637\t6.3798\t8\n"
                                             "a\t12\t21.9177\t6.3686\t22\n"
                                             "a\t33\t53.6269\t6.3575\t54\n"
                                             "b\t7\t8.2956\t1.0000\t8\n"));
        // A first Good review has stability 2.3065 and interval 2 (see the next test); the cap of
        // 1 lowers the printed interval and leaves the stability as it is.
        QCOMPARE(replay("a 0 3\n", {QStringLiteral("--max-interval"), QStringLiteral("1")}).outText(),
                 QStringLiteral("a\t0\t2.3065\t2.1181\t1\n"));
        // A first Easy review at retention 0.8 must come out with an interval of 28 days.
        QVERIFY(replay("a 0 4\n", {QStringLiteral("--retention"), QStringLiteral("0.8")}).outText().endsWith(
            QStringLiteral("\t28\n")));
    }

    // Input in the output's own form, tab-separated (and with a CRLF end),
    // reads as with spaces; a same-day Hard after Good keeps the stability.
    void replayReadsTabsAndHoldsASameDayHard()
    {
        // Tabs, a CRLF ending and mixed space and tab must parse exactly like single spaces.
        const CommandRun tabs = replay("a\t0\t3\r\na\t0\t2\na \t 1\t3\n");
        QCOMPARE(tabs.code, 0);
        QCOMPARE(tabs.outText(), replay("a 0 3\na 0 2\na 1 3\n").outText());
        // The second line is the same-day Hard: its stability stays at the first review's 2.3065,
        // and its difficulty is printed as 4.7529.
        QCOMPARE(tabs.outText().split(QLatin1Char('\n')).value(1), QStringLiteral("a\t0\t2.3065\t4.7529\t2"));
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("says");
        QTest::newRow("grade 5") << QByteArray("a 0 5\n") << QStringList() << "grade from 1 to 4";
        QTest::newRow("grade 0") << QByteArray("a 0 0\n") << QStringList() << "grade from 1 to 4";
        QTest::newRow("day not a number") << QByteArray("a x 3\n") << QStringList() << "line 1";
        QTest::newRow("two words") << QByteArray("a 3\n") << QStringList() << "line 1";
        QTest::newRow("day going back") << QByteArray("a 5 3\nb 1 3\na 4 3\n") << QStringList() << "line 3: day 4 of a";
        // These two rows have no input lines, so only the option value can be refused.
        QTest::newRow("retention 1") << QByteArray() << QStringList{"--retention", "1"} << "--retention";
        QTest::newRow("interval 0") << QByteArray() << QStringList{"--max-interval", "0"} << "--max-interval";
    }
    void badInputIsRefused()
    {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, options);
        QFETCH(QString, says);
        const CommandRun r = replay(input, options);
        // Every row, bad input or bad option, ends with the usage exit code.
        QCOMPARE(r.code, qbank::kExitUsage);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
    }

    // Answered as a practice page would: marked, logged, filed when wrong,
    // and due again after the interval the replay gives for the same reviews.
    void answerMarksLogsAndSchedules()
    {
        // Question 501's key is B, so A is wrong and is due again the next day.
        CommandRun r = review({QStringLiteral("answer"), m_db, QStringLiteral("501"), QStringLiteral("1"),
                               QStringLiteral("A"), QStringLiteral("--on"), QStringLiteral("2026-12-14")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.outText(), QStringLiteral("wrong\t2026-12-15\n"));
        // Due lines give the question id, its type and its due day.
        r = review({QStringLiteral("due"), m_db, QStringLiteral("--on"), QStringLiteral("2026-12-15")});
        QCOMPARE(r.outText(), QStringLiteral("501\t1\t2026-12-15\n"));

        // The lowercase "b" is taken as B and marked right.
        r = review({QStringLiteral("answer"), m_db, QStringLiteral("501"), QStringLiteral("1"), QStringLiteral("b"),
                    QStringLiteral("--on"), QStringLiteral("2026-12-16")});
        // Replays the same two reviews, Again on day 0 and Good two days later; the fifth field of
        // the second line is the interval the answer must add to its day.
        const QStringList replayed = replay("q 0 1\nq 2 3\n").outText().split(QLatin1Char('\n')).at(1).split(QLatin1Char('\t'));
        QCOMPARE(r.outText(), QStringLiteral("right\t") + QDate(2026, 12, 16).addDays(replayed.at(4).toInt()).toString(Qt::ISODate) +
                                  QStringLiteral("\n"));
        // After the right answer nothing is due on that day.
        QCOMPARE(review({QStringLiteral("due"), m_db, QStringLiteral("--on"), QStringLiteral("2026-12-16")}).outText(),
                 QString());

        store::Database db;
        db.open(m_db, kKey);
        // Only the wrong answer adds a tbl_collect row; the later right one adds none.
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE from tbl_collect")),
                 QStringList{QStringLiteral("501|1|101|3")});
        // Both answers are logged in order, with the letter in capitals, the right flag and the
        // study day.
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select ANSWER, IS_RIGHT, STUDY_DAY from ZT_REVIEW_LOG order by ID")),
                 (QStringList{QStringLiteral("A|0|2026-12-14"), QStringLiteral("B|1|2026-12-16")}));
    }

    // Every letter must be exact; a shared-option answer is its one letter.
    void marking_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QString>("verdict");
        // Letters are compared as a set: "CA" matches key AC, while a missing or extra letter
        // makes the answer wrong.
        QTest::newRow("multiple, exact, any order") << "601" << "2" << "CA" << "right";
        QTest::newRow("multiple, one missing") << "601" << "2" << "A" << "wrong";
        QTest::newRow("multiple, one extra") << "601" << "2" << "ABC" << "wrong";
        QTest::newRow("shared option, right") << "702" << "8" << "D" << "right";
        QTest::newRow("shared option, wrong") << "702" << "8" << "E" << "wrong";
        // "-" stands for giving no letters, which is marked wrong.
        QTest::newRow("no letters at all") << "501" << "1" << "-" << "wrong";
    }
    void marking()
    {
        QFETCH(QString, id);
        QFETCH(QString, type);
        QFETCH(QString, letters);
        QFETCH(QString, verdict);
        const CommandRun r = review({QStringLiteral("answer"), m_db, id, type, letters});
        QCOMPARE(r.code, 0);
        // Only the first tab field, the verdict, is compared.
        QCOMPARE(r.outText().section(QLatin1Char('\t'), 0, 0), verdict);
    }

    // A log long enough, from a learner whose memory is not the defaults':
    // the fit wins on the held-out later fifth, is kept, and its figures are
    // those of the weights it prints.
    void fitOnALearnersLog()
    {
        study::SyntheticLogOptions o;
        // Weights 0, 2, 8 and 20 of the hidden learner differ from the defaults, so fitted weights
        // can predict better than the defaults.
        o.hidden = study::fsrs::kDefaultWeights;
        o.hidden[0] = 1.0;
        o.hidden[2] = 6.0;
        o.hidden[8] = 2.3;
        o.hidden[20] = 0.5;
        o.questions = 700;
        o.days = 70;
        const study::SyntheticLog log = writeSyntheticLog(m_db, o);

        const CommandRun r = review({QStringLiteral("fit"), m_db});
        QCOMPARE(r.code, 0);
        const QHash<QString, QStringList> lines = fitLines(r);
        QCOMPARE(lines.value(QStringLiteral("in use")), QStringList{QStringLiteral("fit")});
        // One cut serves both scorings, so defaults and fit are scored on the same held-out
        // answers.
        const qint32 cut = study::fsrs::heldOutStart(log.history, 0.2);
        const study::fsrs::PredictionScore defaults =
            study::fsrs::scoreWeights(log.history, log.guess, study::fsrs::kDefaultWeights, cut);
        // The answers line gives the number of recall answers, then "held out" and the number of
        // answers scored.
        QCOMPARE(lines.value(QStringLiteral("answers")),
                 (QStringList{QString::number(study::recallAnswerCount(log.history)), QStringLiteral("held out"),
                              QString::number(defaults.answers)}));
        QCOMPARE(lines.value(QStringLiteral("model")),
                 (QStringList{QStringLiteral("log loss"), QStringLiteral("RMSE (bins)"), QStringLiteral("AUC")}));
        QCOMPARE(lines.value(QStringLiteral("defaults")), figures(defaults));

        // The printed weights are the fit's, and predict as the fit line says.
        const QStringList printed = lines.value(QStringLiteral("weights"));
        QCOMPARE(printed.size(), 21);
        // Compared as four-decimal text, the printed weights must differ from the defaults.
        QVERIFY(printed != weightWords(study::fsrs::kDefaultWeights));
        store::Database db;
        db.open(m_db, kKey);
        const QStringList kept =
            testsupport::rowsText(db, QStringLiteral("select WEIGHTS, FITTED, RECALL_ANSWERS from ZT_STUDY_WEIGHTS"));
        // Exactly one row is kept; its WEIGHTS text must parse and give back the printed weights,
        // with FITTED set to 1 and RECALL_ANSWERS equal to the log's count.
        QCOMPARE(kept.size(), 1);
        const QStringList row = kept.first().split(QLatin1Char('|'));
        const std::optional<study::fsrs::Weights> w = study::weightsFromText(row.at(0));
        QVERIFY(w);
        QCOMPARE(weightWords(*w), printed);
        QCOMPARE(row.at(1), QStringLiteral("1"));
        QCOMPARE(row.at(2), QString::number(study::recallAnswerCount(log.history)));
        const study::fsrs::PredictionScore fit = study::fsrs::scoreWeights(log.history, log.guess, *w, cut);
        // Scoring the stored weights again must reproduce the printed fit figures.
        QCOMPARE(lines.value(QStringLiteral("fit")), figures(fit));
        // The fit must beat the defaults on held-out log loss.
        QVERIFY(fit.logLoss < defaults.logLoss);
    }

    // Too short a log: the defaults, no fit, and the reason on the error stream.
    void fitOnAShortLogKeepsTheDefaults()
    {
        study::SyntheticLogOptions o;
        // 150 questions over 15 days at 10 new a day stay below the 400 recall answers that
        // standard error names as needed.
        o.questions = 150;
        o.days = 15;
        o.newPerDay = 10;
        const study::SyntheticLog log = writeSyntheticLog(m_db, o);
        const CommandRun r = review({QStringLiteral("fit"), m_db});
        QCOMPARE(r.code, 0);
        const QHash<QString, QStringList> lines = fitLines(r);
        QCOMPARE(lines.value(QStringLiteral("in use")), QStringList{QStringLiteral("defaults")});
        QCOMPARE(lines.value(QStringLiteral("weights")), weightWords(study::fsrs::kDefaultWeights));
        // Without a fit, its three figures are printed as dashes.
        QCOMPARE(lines.value(QStringLiteral("fit")), (QStringList{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")}));
        QVERIFY2(r.err.contains(QStringLiteral("400 are needed")), qPrintable(r.err));
        store::Database db;
        db.open(m_db, kKey);
        // A row is stored even then: FITTED is 0, the answer count is kept, and FIT_WEIGHTS is
        // null.
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select FITTED, RECALL_ANSWERS, FIT_WEIGHTS is null from ZT_STUDY_WEIGHTS")),
                 QStringList{QStringLiteral("0|%1|1").arg(study::recallAnswerCount(log.history))});
    }

    void fitErrors()
    {
        // review() still appends the key, so this call is "fit --key …" with no database and
        // counts as a usage error.
        CommandRun r = review({QStringLiteral("fit")});
        QCOMPARE(r.code, qbank::kExitUsage);
        QVERIFY2(r.err.contains(QStringLiteral("fit needs one database file")), qPrintable(r.err));
        // A missing file is a failure rather than a usage error, and prints nothing on standard
        // output.
        r = review({QStringLiteral("fit"), m_dir.filePath(QStringLiteral("none.db3"))});
        QCOMPARE(r.code, qbank::kExitFailed);
        QVERIFY(r.out.isEmpty());
    }

    void answerErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("question not in the bank") << QStringList{"999", "1", "A"} << 1 << "no question 999";
        // Question 501 exists, but not with type 6, so the lookup fails with exit 1.
        QTest::newRow("free-text kind") << QStringList{"501", "6", "A"} << 1 << "no question 501 of type 6";
        QTest::newRow("id not a number") << QStringList{"x", "1", "A"} << 2 << "whole numbers";
        // Month 13 makes the date invalid, which is a usage error.
        QTest::newRow("date not a date") << QStringList{"501", "1", "A", "--on", "2026-13-01"} << 2 << "YYYY-MM-DD";
        QTest::newRow("missing letters") << QStringList{"501", "1"} << 2 << "answer needs";
    }
    void answerErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        // Each row is placed after "answer" and the database.
        const CommandRun r = review(QStringList{QStringLiteral("answer"), m_db} + args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestQbankReview)
#include "tst_qbankreview.moc"
