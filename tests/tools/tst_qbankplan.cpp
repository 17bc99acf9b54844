#include "store/Codes.h"
#include "store/Database.h"
#include "store/ExamDate.h"
#include "support/BankBuilder.h"
#include "support/ExamPaperFixture.h"
#include "support/TestSupport.h"
#include "tools/qbank/Commands.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

using testsupport::CommandRun;
using testsupport::Question;

const QString kKey = QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'");
const QString kToday = QStringLiteral("2027-03-01");

CommandRun runQbank(const QStringList &args)
{
    return testsupport::runCommand(qbank::run, args + QStringList{QStringLiteral("--key"), kKey});
}

} // namespace

// The day's plan and the exam-day forecast from the terminal.
class TestQbankPlan : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_db;

    // Answers question `id` (right answer A) on `day` as a page would.
    void answer(qint64 id, bool right, const QString &day, const QStringList &more = {})
    {
        const CommandRun r = runQbank(QStringList{QStringLiteral("review"), QStringLiteral("answer"), m_db,
                                               QString::number(id), QStringLiteral("1"),
                                               right ? QStringLiteral("A") : QStringLiteral("B"), QStringLiteral("--on"),
                                               day} +
                                   more);
        QCOMPARE(r.code, 0);
    }

    void setExamDay(const QDate &day)
    {
        store::Database db;
        db.open(m_db, kKey);
        store::saveExamDate(db, day);
    }

    QString plan(const QStringList &more = {})
    {
        const CommandRun r =
            runQbank(QStringList{QStringLiteral("plan"), QStringLiteral("today"), m_db, QStringLiteral("--on"), kToday} + more);
        if (r.code != 0)
            qWarning() << r.err;
        return r.outText();
    }

    QString forecast()
    {
        return runQbank({QStringLiteral("plan"), QStringLiteral("forecast"), m_db, QStringLiteral("--on"), kToday})
            .outText();
    }

private Q_SLOTS:
    // Six single answers, the exam's four parts (only the first finds
    // questions here, each a point: the paper is six points).
    void init()
    {
        m_db = m_dir.filePath(QStringLiteral("bank.db3"));
        QFile::remove(m_db);
        store::Database db;
        testsupport::createDatabase(db, m_db, kKey);
        testsupport::writeExamTree(db);
        testsupport::writeExamParts(db);
        testsupport::BankBuilder b(db);
        for (int i = 1; i <= 6; ++i)
            b.single(Question(1000 + i, 11, i, QStringLiteral("题")), testsupport::letteredOptions(1000 + i, 5),
                     QStringLiteral("A"));
    }

    // One question answered right today, five never: each of those by the
    // chapter's first answers, (1 + 10 × ⅔) / 11 = 0.697, so 1 + 5 × 0.697
    // = 4.5 points expected; 3 to 6 right in 80 % of papers. With the exam
    // ten days on, the one answered is recalled 0.774 and right 0.819 of
    // the time: 4.3. Each day's forecast is kept.
    void forecastOfAKnownLog()
    {
        answer(1001, true, kToday);
        {
            // A row whose study day is no date is left out, not read as some day.
            store::Database db;
            db.open(m_db, kKey);
            db.exec(QStringLiteral("insert into ZT_REVIEW_LOG (LEVEL_ID, LEVEL_TYPE, ANSWERED_AT, STUDY_DAY, ANSWER, "
                                   "IS_RIGHT, SECONDS, SOURCE) values (1002, 1, 'x', '2027-3-1', 'B', 0, 20, 'practice')"));
        }
        QCOMPARE(forecast(), QStringLiteral("4.5\t3.0\t6.0\t6.0\n"));
        setExamDay(QDate(2027, 3, 11));
        QCOMPARE(forecast().section(QLatin1Char('\t'), 0, 0), QStringLiteral("4.3"));

        store::Database db;
        db.open(m_db, kKey);
        QCOMPARE(testsupport::scalarText(db, QStringLiteral("select count(*) from ZT_STUDY_FORECAST")),
                 QStringLiteral("1"));
        QCOMPARE(testsupport::scalarText(db, QStringLiteral("select STUDY_DAY || ' ' || EXAM_DAY || ' ' || "
                                                            "round(EXPECTED, 2) from ZT_STUDY_FORECAST")),
                 QStringLiteral("2027-03-01 2027-03-11 4.3"));
    }

    // Due reviews first, then new questions; a second call the same day
    // leaves out what was answered and takes its seconds off the minutes.
    // 1001 was answered ten days ago (recall 0.77: due), 1002 yesterday
    // (0.95: not yet).
    void planLeavesOutWhatWasAnswered()
    {
        answer(1001, true, QStringLiteral("2027-02-19"));
        answer(1002, true, QStringLiteral("2027-02-28"));
        QCOMPARE(plan({QStringLiteral("--minutes"), QStringLiteral("60")}),
                 QStringLiteral("1001\t1\treview\n1003\t1\tnew\n1004\t1\tnew\n1005\t1\tnew\n1006\t1\tnew\n"));

        answer(1001, true, kToday, {QStringLiteral("--seconds"), QStringLiteral("40")});
        answer(1004, false, kToday, {QStringLiteral("--seconds"), QStringLiteral("50")});
        QCOMPARE(plan({QStringLiteral("--minutes"), QStringLiteral("60")}),
                 QStringLiteral("1003\t1\tnew\n1005\t1\tnew\n1006\t1\tnew\n"));
        // Three minutes less the 90 seconds spent: room for two at a minute each.
        QCOMPARE(plan({QStringLiteral("--minutes"), QStringLiteral("3")}).count(QLatin1Char('\n')), 2);
        QCOMPARE(plan({QStringLiteral("--minutes"), QStringLiteral("1")}), QString());
    }

    // 1002, answered right yesterday, is not due for an exam a month away;
    // moved to two days on, its recall then (0.88) falls short of what the
    // last days aim at and its review comes before the exam; once answered
    // that day it is left out.
    void examMovedEarlierBringsTheReview()
    {
        answer(1002, true, QStringLiteral("2027-02-28"));
        setExamDay(QDate(2027, 3, 31));
        QVERIFY(!plan({QStringLiteral("--minutes"), QStringLiteral("60")}).contains(QStringLiteral("1002\t1\treview")));
        setExamDay(QDate(2027, 3, 3));
        QVERIFY(plan({QStringLiteral("--minutes"), QStringLiteral("60")}).startsWith(QStringLiteral("1002\t1\treview\n")));
        // Answered today, even wrong and with the exam this close, it is done for the day.
        answer(1002, false, kToday);
        QVERIFY(!plan({QStringLiteral("--minutes"), QStringLiteral("60")}).contains(QStringLiteral("1002\t")));
    }

    // The seconds are kept in the log as a page keeps them; none given,
    // none kept.
    void answerKeepsItsSeconds()
    {
        answer(1001, true, kToday, {QStringLiteral("--seconds"), QStringLiteral("37")});
        answer(1002, true, kToday);
        store::Database db;
        db.open(m_db, kKey);
        QCOMPARE(testsupport::scalarText(
                     db, QStringLiteral("select group_concat(coalesce(SECONDS, '-'), ' ') from "
                                        "(select SECONDS from ZT_REVIEW_LOG order by ID)")),
                 QStringLiteral("37 -"));
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << QStringList{QStringLiteral("plan")} << QStringLiteral("needs today, forecast or simulate");
        QTest::newRow("unknown") << QStringList{QStringLiteral("plan"), QStringLiteral("week"), QStringLiteral("x.db3")}
                                 << QStringLiteral("unknown plan command");
        QTest::newRow("no file") << QStringList{QStringLiteral("plan"), QStringLiteral("today")}
                                 << QStringLiteral("needs one database file");
        QTest::newRow("bad day") << QStringList{QStringLiteral("plan"), QStringLiteral("forecast"), QStringLiteral("@db"),
                                                QStringLiteral("--on"), QStringLiteral("2027-02-30")}
                                 << QStringLiteral("is not a date");
        QTest::newRow("no minutes") << QStringList{QStringLiteral("plan"), QStringLiteral("today"), QStringLiteral("@db"),
                                                   QStringLiteral("--minutes"), QStringLiteral("0")}
                                    << QStringLiteral("--minutes needs");
        QTest::newRow("minutes on forecast")
            << QStringList{QStringLiteral("plan"), QStringLiteral("forecast"), QStringLiteral("@db"),
                           QStringLiteral("--minutes"), QStringLiteral("5")}
            << QStringLiteral("unknown option --minutes");
        QTest::newRow("bad seconds") << QStringList{QStringLiteral("review"), QStringLiteral("answer"), QStringLiteral("@db"),
                                                    QStringLiteral("1001"), QStringLiteral("1"), QStringLiteral("A"),
                                                    QStringLiteral("--seconds"), QStringLiteral("-3")}
                                     << QStringLiteral("--seconds needs");
    }
    void badInputIsRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        args.replaceInStrings(QStringLiteral("@db"), m_db);
        const CommandRun r = runQbank(args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        store::Database db;
        db.open(m_db, kKey);
        if (db.tableExists(QStringLiteral("ZT_REVIEW_LOG")))
            QCOMPARE(testsupport::scalarText(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG")),
                     QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestQbankPlan)
#include "tst_qbankplan.moc"
