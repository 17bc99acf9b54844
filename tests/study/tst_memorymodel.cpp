#include "study/Chance.h"
#include "study/FsrsFit.h"
#include "study/ReviewHistory.h"
#include "study/SyntheticLearner.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cmath>

using namespace study;
using study::fsrs::Weights;

namespace {

constexpr qint32 kDay0 = 2461042;

LoggedAnswer at(qint64 id, qint32 day, bool right, int kind = 1)
{
    return LoggedAnswer{ItemKey{id, kind}, kDay0 + day, right};
}

// Hidden weights well away from the defaults in what right-or-wrong answers
// can tell: first stabilities, growth on recall, lapses, the curve's decay.
Weights hiddenWeights()
{
    Weights w = fsrs::kDefaultWeights;
    w[0] = 1.0;
    w[2] = 6.0;
    w[8] = 2.3;
    w[10] = 1.3;
    w[11] = 0.8;
    w[20] = 0.5;
    return w;
}

} // namespace

// The memory model of every answered question, and its weights fitted to
// the candidate's own log.
class TestMemoryModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each question's answers replayed in the order given, grouped however
    // they were interleaved, through the scheduler's own steps.
    void replayFollowsTheScheduler()
    {
        const std::vector<LoggedAnswer> log{at(7, 0, false), at(3, 0, true), at(7, 0, true), at(3, 4, true),
                                            at(7, 1, true),  at(3, 2, false), at(7, 9, false), at(9, 5, true, 2)};
        const ReviewHistory h = historyOf(log);
        QCOMPARE(h.itemCount(), 3);
        QCOMPARE(h.answerCount(), 8);
        QCOMPARE(recallAnswerCount(h), 3); // 3 on day 4, 7 on days 1 and 9; not 3's day 2 (clock set back)

        fsrs::Parameters p;
        p.w = hiddenWeights();
        const std::vector<ItemMemory> m = replayMemory(h, p);
        // 7: Again, Good the same day, Good a day later, Again eight days on.
        std::optional<fsrs::MemoryState> s7;
        s7 = fsrs::review(s7, 0, fsrs::Grade::Again, p);
        s7 = fsrs::review(s7, 0, fsrs::Grade::Good, p);
        s7 = fsrs::review(s7, 1, fsrs::Grade::Good, p);
        s7 = fsrs::review(s7, 8, fsrs::Grade::Again, p);
        const qsizetype i7 = h.indexOf(ItemKey{7, 1});
        QCOMPARE(m[static_cast<std::size_t>(i7)].stability, s7->stability);
        QCOMPARE(m[static_cast<std::size_t>(i7)].difficulty, s7->difficulty);
        QCOMPARE(m[static_cast<std::size_t>(i7)].lastDay, kDay0 + 9);
        QCOMPARE(m[static_cast<std::size_t>(i7)].reps, 4);
        QCOMPARE(m[static_cast<std::size_t>(i7)].lapses, 2);
        // 3: the answer dated before the one before it counts as the same day.
        std::optional<fsrs::MemoryState> s3;
        s3 = fsrs::review(s3, 0, fsrs::Grade::Good, p);
        s3 = fsrs::review(s3, 4, fsrs::Grade::Good, p);
        s3 = fsrs::review(s3, 0, fsrs::Grade::Again, p);
        const qsizetype i3 = h.indexOf(ItemKey{3, 1});
        QCOMPARE(m[static_cast<std::size_t>(i3)].stability, s3->stability);
        QCOMPARE(m[static_cast<std::size_t>(i3)].lastDay, kDay0 + 4);
        QCOMPARE(h.indexOf(ItemKey{9, 1}), -1); // kinds keep questions apart
        QVERIFY(h.indexOf(ItemKey{9, 2}) >= 0);
    }

    void guessRule_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("options");
        QTest::addColumn<double>("guess");
        QTest::newRow("one of five") << int(AnswerForm::Single) << 5 << 0.2;
        QTest::newRow("one of four") << int(AnswerForm::Single) << 4 << 0.25;
        QTest::newRow("options unknown") << int(AnswerForm::Single) << 0 << 0.2;
        QTest::newRow("any set of five") << int(AnswerForm::Multiple) << 5 << 1.0 / 31.0;
        QTest::newRow("any set of four") << int(AnswerForm::Multiple) << 4 << 1.0 / 15.0;
        QTest::newRow("free text") << int(AnswerForm::FreeText) << 5 << 0.0;
    }
    void guessRule()
    {
        QFETCH(int, form);
        QFETCH(int, options);
        QFETCH(double, guess);
        QCOMPARE(guessChance(static_cast<AnswerForm>(form), options), guess);
        QCOMPARE(chanceRight(0.6, guess), 0.6 + 0.4 * guess);
    }

    // The figures on a log small enough to work by hand: with no guessing,
    // each prediction is the curve after the days since.
    void scoresOfAHandLog()
    {
        // Two questions first answered on day 0: a right one seen again on
        // day 3 (right) and a wrong one on day 2 (wrong) and day 5 (right).
        const ReviewHistory h =
            historyOf({at(1, 0, true), at(2, 0, false), at(2, 2, false), at(1, 3, true), at(2, 5, true)});
        const fsrs::Parameters p;
        const double r1 = fsrs::retrievability(3, p.w[2], p);
        const double r2 = fsrs::retrievability(2, p.w[0], p);
        const double s2 = fsrs::review(fsrs::review(std::nullopt, 0, fsrs::Grade::Again), 2, fsrs::Grade::Again).stability;
        const double r3 = fsrs::retrievability(3, s2, p);
        const fsrs::PredictionScore all = fsrs::scoreWeights(h, {}, p.w);
        QCOMPARE(all.answers, 3);
        QVERIFY(std::abs(all.logLoss - (-std::log(r1) - std::log(1 - r2) - std::log(r3)) / 3) < 1e-12);
        // Right answers at r1 and r3, the wrong one at r2: ranked by hand.
        QCOMPARE(all.auc, (r1 > r2 ? 0.5 : 0.0) + (r3 > r2 ? 0.5 : 0.0));
        // From log position 3 on: the answers of day 3 and day 5.
        const fsrs::PredictionScore late = fsrs::scoreWeights(h, {}, p.w, 3);
        QCOMPARE(late.answers, 2);
        QVERIFY(std::isnan(fsrs::scoreWeights(h, {}, p.w, 4).auc)); // only a right answer left
        // A guess lifts every prediction.
        const std::vector<double> guess{0.2, 0.2};
        QVERIFY(std::abs(fsrs::scoreWeights(h, guess, p.w, 4).logLoss + std::log(chanceRight(r3, 0.2))) < 1e-12);
    }

    // The later fifth of the recall answers is held out, whatever the
    // order questions came in.
    void heldOutIsTheLaterFifth()
    {
        std::vector<LoggedAnswer> log;
        for (int q = 0; q < 10; ++q)
            log.push_back(at(q, 0, true));
        for (int q = 9; q >= 0; --q)
            log.push_back(at(q, 3, q % 2 == 0));
        const ReviewHistory h = historyOf(log);
        // Positions 10–19 are the recall answers; the later two start at 18.
        QCOMPARE(fsrs::heldOutStart(h, 0.2), 18);
        QCOMPARE(fsrs::scoreWeights(h, {}, fsrs::kDefaultWeights, fsrs::heldOutStart(h, 0.2)).answers, 2);
        QCOMPARE(fsrs::heldOutStart(historyOf({at(1, 0, true)}), 0.2), std::numeric_limits<qint32>::max());
    }

    // A log generated by a learner with known weights: the fit lands where
    // the truth predicts as well, and better than the defaults.
    void fitRecoversHiddenWeights()
    {
        SyntheticLogOptions o;
        o.hidden = hiddenWeights();
        o.questions = 1200;
        o.days = 90;
        o.seed = 7;
        const SyntheticLog log = syntheticLog(o);
        const qsizetype recall = recallAnswerCount(log.history);
        QVERIFY2(recall >= 3000, qPrintable(QString::number(recall)));

        QElapsedTimer timer;
        timer.start();
        const fsrs::FitReport r = fsrs::fitWeights(log.history, log.guess);
        qInfo() << "fit of" << r.trainingAnswers << "answers:" << r.iterations << "iterations," << timer.elapsed() << "ms";
        QCOMPARE(r.outcome, fsrs::FitOutcome::Fitted);
        QCOMPARE(r.inUse, r.fitted);
        const qint32 cut = fsrs::heldOutStart(log.history, 0.2);
        const fsrs::PredictionScore truth = fsrs::scoreWeights(log.history, log.guess, o.hidden, cut);
        qInfo() << "held-out log loss: truth" << truth.logLoss << "fit" << r.fit.logLoss << "defaults" << r.defaults.logLoss;
        qInfo() << "fitted" << QList<double>(r.fitted.begin(), r.fitted.end());
        QCOMPARE(r.fit.answers, truth.answers);
        QVERIFY(r.fit.logLoss < r.defaults.logLoss);
        QVERIFY(r.fit.logLoss <= truth.logLoss * 1.01);
        // What the weights are for: the chance of recall a month after each
        // question's last answer comes near the truth's, nearer than the
        // defaults'.
        fsrs::Parameters truthP;
        truthP.w = o.hidden;
        fsrs::Parameters fitP;
        fitP.w = r.fitted;
        const std::vector<ItemMemory> truthM = replayMemory(log.history, truthP);
        const std::vector<ItemMemory> fitM = replayMemory(log.history, fitP);
        const std::vector<ItemMemory> defaultM = replayMemory(log.history);
        double fitGap = 0.0;
        double defaultGap = 0.0;
        for (std::size_t i = 0; i < truthM.size(); ++i) {
            const double truthR = fsrs::retrievability(30, truthM[i].stability, truthP);
            fitGap += std::abs(fsrs::retrievability(30, fitM[i].stability, fitP) - truthR);
            defaultGap += std::abs(fsrs::retrievability(30, defaultM[i].stability) - truthR);
        }
        qInfo() << "mean recall gap a month on: fit" << fitGap / truthM.size() << "defaults" << defaultGap / truthM.size();
        QVERIFY(fitGap < 0.5 * defaultGap);
        // The fit never judged itself on what it was judged by: it lowered
        // its own objective on the earlier part.
        QVERIFY(fsrs::fitObjective(log.history, log.guess, r.fitted, cut) <
                fsrs::fitObjective(log.history, log.guess, fsrs::kDefaultWeights, cut));
        for (std::size_t j = 0; j < r.fitted.size(); ++j)
            QVERIFY(r.fitted[j] >= fsrs::lowestWeights()[j] && r.fitted[j] <= fsrs::highestWeights()[j]);
    }

    // Too few answers of questions seen on an earlier day: nothing is fitted.
    void shortLogKeepsTheDefaults()
    {
        SyntheticLogOptions o;
        o.hidden = hiddenWeights();
        o.questions = 200;
        o.days = 20;
        o.newPerDay = 10;
        const SyntheticLog log = syntheticLog(o);
        const qsizetype recall = recallAnswerCount(log.history);
        QVERIFY2(recall > 50 && recall < 400, qPrintable(QString::number(recall)));
        const fsrs::FitReport r = fsrs::fitWeights(log.history, log.guess);
        QCOMPARE(r.outcome, fsrs::FitOutcome::TooFewAnswers);
        QCOMPARE(r.inUse, fsrs::kDefaultWeights);
        QVERIFY(std::isnan(r.fit.logLoss));
        QVERIFY(r.defaults.answers > 0); // the defaults are still scored
    }

    // The fit learns from the earlier part alone: turning every held-out
    // answer round changes how it is judged, never what it arrives at; and
    // when the later part goes against what the earlier taught, the
    // defaults stay.
    void theLaterFifthOnlyJudges()
    {
        SyntheticLogOptions o;
        o.hidden = hiddenWeights();
        o.questions = 600;
        o.days = 60;
        o.seed = 3;
        const SyntheticLog log = syntheticLog(o);
        fsrs::FitOptions options;
        options.maxIterations = 30;
        const fsrs::FitReport straight = fsrs::fitWeights(log.history, log.guess, options);
        QCOMPARE(straight.outcome, fsrs::FitOutcome::Fitted);

        ReviewHistory turned = log.history;
        const qint32 cut = fsrs::heldOutStart(turned, 0.2);
        for (std::size_t a = 0; a < turned.right.size(); ++a)
            if (turned.position[a] >= cut)
                turned.right[a] = turned.right[a] ? 0 : 1;
        const fsrs::FitReport r = fsrs::fitWeights(turned, log.guess, options);
        QCOMPARE(r.fitted, straight.fitted);
        QCOMPARE(r.outcome, fsrs::FitOutcome::DefaultsBetter);
        QCOMPARE(r.inUse, fsrs::kDefaultWeights);
        QVERIFY(r.fit.logLoss >= r.defaults.logLoss);
    }

    // A fit asked to stop keeps nothing.
    void aStoppedFitKeepsNothing()
    {
        SyntheticLogOptions o;
        o.questions = 600;
        o.days = 60;
        const SyntheticLog log = syntheticLog(o);
        std::atomic<bool> stop{true};
        fsrs::FitOptions options;
        options.stop = &stop;
        const fsrs::FitReport r = fsrs::fitWeights(log.history, log.guess, options);
        QCOMPARE(r.outcome, fsrs::FitOutcome::Stopped);
        QCOMPARE(r.inUse, fsrs::kDefaultWeights);
    }

    // The same seed, the same log; another seed, another.
    void theLearnerRepeatsItsSeed()
    {
        SyntheticLogOptions o;
        o.questions = 100;
        o.days = 15;
        const SyntheticLog a = syntheticLog(o);
        const SyntheticLog b = syntheticLog(o);
        QCOMPARE(a.history.right, b.history.right);
        QCOMPARE(a.history.day, b.history.day);
        o.seed = 2;
        QVERIFY(syntheticLog(o).history.right != a.history.right);
        // Hidden recall falls with the days and is none for a question unseen.
        SyntheticLearner learner(hiddenWeights(), 5);
        learner.answer(0, kDay0, 0.2, 1.0);
        QVERIFY(learner.recall(0, kDay0 + 1) > learner.recall(0, kDay0 + 30));
        QCOMPARE(learner.recall(1, kDay0), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestMemoryModel)
#include "tst_memorymodel.moc"
