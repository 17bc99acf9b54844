/*
 * Tests qbank::simulate, which runs simulated learners under one or more study policies over a
 * number of days and reports, for each policy, the choice made on each day and each learner's
 * answer count, exam score and forecast error. Every test starts from the small run built by
 * tiny() and changes only the fields it exercises. ScriptedCandidate replaces the seeded
 * candidates so that two runs differ only in a hidden chance that no policy can observe. The tests
 * check that a seed gives the same run every time, that policies decide from the answer log alone,
 * that the plan does at least as well as studying chapter by chapter, and how the "plan simulate"
 * command reports results and usage errors.
 */
#include "support/TestSupport.h"
#include "tools/qbank/Commands.h"
#include "tools/qbank/PlanSimulate.h"

#include <QtTest>

namespace {

const QString kKey = QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'");

// A deliberately small run so each test stays quick; the fixed seed 5 is what sameSeedSameRun
// repeats and then contrasts with seed 6.
qbank::SimOptions tiny()
{
    qbank::SimOptions o;
    o.learners = 2;
    o.days = 9;
    o.minutes = 12;
    o.questions = 150;
    o.seed = 5;
    o.key = kKey;
    return o;
}

// A candidate whose answers are fixed by the question and the day alone,
// and whose truth is `level`: two of them differ only in what no policy may
// see.
class ScriptedCandidate final : public qbank::SimCandidate {
public:
    explicit ScriptedCandidate(double level) : m_level(level) {}
    // The answer depends only on a hash of question and day, so both levels write the same log. It
    // is right unless (h >> 7) % 3 is 0, which is about two answers in three, and the time is 20 +
    // (h >> 13) % 40, so it lies between 20 and 59.
    Answer answer(int question, qint32 day) override
    {
        const quint64 h = (quint64(question) * 0x9e3779b97f4a7c15ull) ^ (quint64(day) * 0xbf58476d1ce4e5b9ull);
        return {(h >> 7) % 3 != 0, 20 + int((h >> 13) % 40)};
    }
    // This is the only place the level enters. Even questions get the level and odd ones half of
    // it, so 0.9 gives 0.9 and 0.45, and 0.2 gives 0.2 and 0.1. Any score gap between two scripted
    // runs has to come from here.
    double trueChance(int question, qint32) const override { return question % 2 == 0 ? m_level : m_level / 2.0; }

private:
    double m_level;
};

// The maker ignores the bank facts and the learner index, so every learner gets a fresh candidate
// with the same level.
qbank::CandidateMaker scripted(double level)
{
    return [level](const qbank::SimBankFacts &, int) { return std::make_unique<ScriptedCandidate>(level); };
}

} // namespace

// The simulator that measures the plan against other ways to study.
class TestPlanSimulate : public QObject {
    Q_OBJECT

private slots:
    void sameSeedSameRun()
    {
        const qbank::SimResult a = qbank::simulate(tiny());
        const qbank::SimResult b = qbank::simulate(tiny());
        // With policies left at their default, simulate runs three of them.
        QCOMPARE(a.policies.size(), std::size_t(3));
        QCOMPARE(b.policies.size(), a.policies.size());
        for (std::size_t p = 0; p < a.policies.size(); ++p) {
            QCOMPARE(b.policies[p].choices, a.policies[p].choices);
            QCOMPARE(b.policies[p].learners.size(), a.policies[p].learners.size());
            for (std::size_t l = 0; l < a.policies[p].learners.size(); ++l) {
                // Each learner must have answered something, so the equality checks below never
                // compare two empty runs.
                QVERIFY(a.policies[p].learners[l].answers > 0);
                QCOMPARE(b.policies[p].learners[l].answers, a.policies[p].learners[l].answers);
                QCOMPARE(b.policies[p].learners[l].examScore, a.policies[p].learners[l].examScore);
                QCOMPARE(b.policies[p].learners[l].forecastError7, a.policies[p].learners[l].forecastError7);
            }
        }
        // The seed is what makes the candidates: another one makes others.
        qbank::SimOptions other = tiny();
        // One policy is enough for the contrast; the first learner's score under the first policy
        // must move when the seed changes.
        other.seed = 6;
        other.policies = {qbank::SimPolicy::Plan};
        const qbank::SimResult c = qbank::simulate(other);
        QVERIFY(c.policies[0].learners[0].examScore != a.policies[0].learners[0].examScore);
    }

    void policiesSeeOnlyTheLog_data()
    {
        QTest::addColumn<int>("policy");
        QTest::newRow("plan") << int(qbank::SimPolicy::Plan);
        QTest::newRow("review") << int(qbank::SimPolicy::Review);
        QTest::newRow("chapters") << int(qbank::SimPolicy::Chapters);
    }

    void policiesSeeOnlyTheLog()
    {
        QFETCH(int, policy);
        qbank::SimOptions o = tiny();
        // One learner keeps the answer log to a single scripted candidate per run.
        o.learners = 1;
        o.policies = {qbank::SimPolicy(policy)};
        const qbank::SimResult low = qbank::simulate(o, scripted(0.2));
        const qbank::SimResult high = qbank::simulate(o, scripted(0.9));
        // The hidden truth differs, and the score shows it ...
        QVERIFY(high.policies[0].learners[0].examScore > low.policies[0].learners[0].examScore + 10.0);
        // ... but with the same answers in the log every day's choice is the same.
        QCOMPARE(high.policies[0].choices.size(), std::size_t(o.days));
        // The first day already picks something, so the equality below is not between empty
        // choices.
        QVERIFY(!high.policies[0].choices.front().empty());
        QCOMPARE(high.policies[0].choices, low.policies[0].choices);
        QCOMPARE(high.policies[0].learners[0].answers, low.policies[0].learners[0].answers);
    }

    void planAtLeastAsGoodAsTheSyllabus()
    {
        qbank::SimOptions o = tiny();
        o.learners = 3;
        // r.of is dereferenced without a check, so both policies compared must be listed here.
        o.policies = {qbank::SimPolicy::Plan, qbank::SimPolicy::Chapters};
        const qbank::SimResult r = qbank::simulate(o);
        const double plan = r.of(qbank::SimPolicy::Plan)->meanScore();
        const double chapters = r.of(qbank::SimPolicy::Chapters)->meanScore();
        QVERIFY2(plan >= chapters, qPrintable(QStringLiteral("plan %1, chapters %2").arg(plan).arg(chapters)));
        // A positive chapter score keeps the comparison above from passing with both means at
        // zero.
        QVERIFY(chapters > 0.0);
    }

    void command()
    {
        // The command runs through qbank::run with one learner, eight days, 100 questions and only
        // the review policy.
        const testsupport::CommandRun r = testsupport::runCommand(
            qbank::run, {QStringLiteral("plan"), QStringLiteral("simulate"), QStringLiteral("--learners"),
                         QStringLiteral("1"), QStringLiteral("--days"), QStringLiteral("8"), QStringLiteral("--questions"),
                         QStringLiteral("100"), QStringLiteral("--policy"), QStringLiteral("review"),
                         QStringLiteral("--key"), kKey});
        QCOMPARE(r.code, 0);
        // SkipEmptyParts drops the empty piece after the final newline, leaving a bank line, the
        // header and one row per policy.
        const QStringList lines = r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("bank\t")));
        QCOMPARE(lines.at(1), QStringLiteral("policy\tmean_score\tspread\tforecast_error_7d\tforecast_error_exam"));
        const QStringList cells = lines.at(2).split(QLatin1Char('\t'));
        QCOMPARE(cells.size(), 5);
        QCOMPARE(cells.at(0), QStringLiteral("review"));
        bool ok = false;
        const double score = cells.at(1).toDouble(&ok);
        // The mean score is read as a percentage, so it must parse and lie in (0, 100].
        QVERIFY(ok && score > 0.0 && score <= 100.0);
    }

    void badArguments_data()
    {
        // Each row gives extra arguments after "plan simulate" and a text the error output must
        // contain: the name of the bad option, or "no database file" when a positional file is
        // passed.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("policy") << QStringList{QStringLiteral("--policy"), QStringLiteral("cram")} << QStringLiteral("--policy");
        QTest::newRow("days") << QStringList{QStringLiteral("--days"), QStringLiteral("0")} << QStringLiteral("--days");
        QTest::newRow("learners") << QStringList{QStringLiteral("--learners"), QStringLiteral("two")}
                                  << QStringLiteral("--learners");
        QTest::newRow("file") << QStringList{QStringLiteral("some.db3")} << QStringLiteral("no database file");
    }

    void badArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const testsupport::CommandRun r =
            testsupport::runCommand(qbank::run, QStringList{QStringLiteral("plan"), QStringLiteral("simulate")} + args);
        // A usage error exits with kExitUsage and writes nothing to standard output, as the next
        // check confirms.
        QCOMPARE(r.code, qbank::kExitUsage);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.outText().isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPlanSimulate)
#include "tst_plansimulate.moc"
