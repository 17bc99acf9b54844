#include "study/Fsrs.h"

#include <QtTest>

#include <cmath>

using namespace study::fsrs;

namespace {

bool near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace

// The scheduler against the figures the public FSRS-6 implementations agree on.
class TestFsrs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstReview_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<double>("stability");
        QTest::addColumn<double>("difficulty");
        QTest::newRow("Again") << 1 << 0.212 << 6.4133;
        QTest::newRow("Hard") << 2 << 1.2931 << 5.11217071;
        QTest::newRow("Good") << 3 << 2.3065 << 2.11810397;
        QTest::newRow("Easy") << 4 << 8.2956 << 1.0;
    }
    void firstReview()
    {
        QFETCH(int, grade);
        QFETCH(double, stability);
        QFETCH(double, difficulty);
        const MemoryState s = initialState(*gradeOf(grade));
        QVERIFY2(near(s.stability, stability, 1e-9), qPrintable(QString::number(s.stability, 'g', 12)));
        QVERIFY2(near(s.difficulty, difficulty, 1e-7), qPrintable(QString::number(s.difficulty, 'g', 12)));
        QCOMPARE(review(std::nullopt, 5, *gradeOf(grade)).stability, s.stability);
    }

    // Again then Good five times at gaps 0, 0, 1, 3, 8, 21 days: the second
    // review is a same-day one (the short-term formula), the rest long-term.
    void reviewSequence()
    {
        const int gaps[] = {0, 0, 1, 3, 8, 21};
        const int grades[] = {1, 3, 3, 3, 3, 3};
        std::optional<MemoryState> state;
        for (int i = 0; i < 6; ++i)
            state = review(state, gaps[i], *gradeOf(grades[i]));
        QVERIFY2(near(state->stability, 53.62691, 1e-4), qPrintable(QString::number(state->stability, 'g', 12)));
        QVERIFY2(near(state->difficulty, 6.3574867, 1e-6), qPrintable(QString::number(state->difficulty, 'g', 12)));
    }

    // A second review the same day: S' = S · e^{w17·(G−3+w18)} · S^{−w19},
    // the increase kept at least 1 from Hard up. Worked by hand: with the
    // default weights e^{0.5425·(−0.9088)} · 2.3065^{−0.0658} = 0.6108 ·
    // 0.9465 = 0.5781 for Hard after a first Good (held at 1), and for Again
    // after a first Again 0.212 · e^{0.5425·(−1.9088)} · 0.212^{−0.0658} =
    // 0.08336; with w18 = 1.5 a Hard raises 2.3065 by e^{0.27125} · 0.9465 =
    // 1.2414 to 2.86334.
    void sameDayReview_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<double>("w18");
        QTest::addColumn<double>("stability");
        QTest::newRow("Good, then Hard: held") << 3 << 2 << 0.0912 << 2.3065;
        QTest::newRow("Hard, then Hard: held") << 2 << 2 << 0.0912 << 1.2931;
        QTest::newRow("Again, then Again: lowered") << 1 << 1 << 0.0912 << 0.0833567;
        QTest::newRow("Good, then Hard, large w18: raised") << 3 << 2 << 1.5 << 2.8633438;
    }
    void sameDayReview()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(double, w18);
        QFETCH(double, stability);
        Parameters p;
        p.w[18] = w18;
        const MemoryState after = review(initialState(*gradeOf(first), p), 0, *gradeOf(second), p);
        QVERIFY2(near(after.stability, stability, 1e-6), qPrintable(QString::number(after.stability, 'g', 12)));
    }

    void retrievabilityAndInterval()
    {
        // By the model's definition the chance of recall is 90 % after S days.
        for (double s : {0.212, 2.3065, 53.62691, 400.0})
            QVERIFY(near(retrievability(s, s), 0.9, 1e-12));
        QCOMPARE(retrievability(0, 3.0), 1.0);
        QVERIFY(retrievability(10, 3.0) < retrievability(5, 3.0));
        // The curve for many items gives the same chances.
        const RecallCurve curve;
        for (double s : {0.001, 0.212, 2.3065, 53.62691, 400.0, 36500.0})
            for (double t : {-1.0, 0.0, 0.5, 1.0, 7.0, 60.0, 3650.0})
                QVERIFY2(near(curve(t, s), retrievability(t, s), 1e-12), qPrintable(QStringLiteral("t %1 s %2").arg(t).arg(s)));
        // At 90 % retention the interval is the stability, rounded, at least a day.
        QCOMPARE(nextInterval(53.62691), 54);
        QCOMPARE(nextInterval(2.3065), 2);
        QCOMPARE(nextInterval(0.212), 1);
        // A higher retention asks for sooner reviews, a lower for later ones.
        Parameters strict;
        strict.desiredRetention = 0.95;
        Parameters loose;
        loose.desiredRetention = 0.8;
        QVERIFY(nextInterval(53.62691, strict) < 54);
        QVERIFY(nextInterval(53.62691, loose) > 54);
        // The cap: the days left until the exam, never below one day.
        QCOMPARE(nextInterval(53.62691, {}, 10), 10);
        QCOMPARE(nextInterval(53.62691, {}, 0), 1);
        QCOMPARE(nextInterval(kMaxStability * 10), kMaxInterval);
    }

    void gradesOutsideTheScaleAreRefused()
    {
        QVERIFY(!gradeOf(0));
        QVERIFY(!gradeOf(5));
        QVERIFY(!gradeOf(-1));
        QCOMPARE(*gradeOf(3), Grade::Good);
    }

    // A lapse after a long gap lowers stability; Good raises it; the same-day
    // Again cannot raise it. Difficulty stays within 1–10 whatever comes.
    void directionsAndBounds()
    {
        const MemoryState s{20.0, 5.0};
        QVERIFY(nextState(s, 20, Grade::Again).stability < s.stability);
        QVERIFY(nextState(s, 20, Grade::Good).stability > s.stability);
        QVERIFY(nextState(s, 20, Grade::Easy).stability > nextState(s, 20, Grade::Good).stability);
        QVERIFY(nextState(s, 20, Grade::Hard).stability < nextState(s, 20, Grade::Good).stability);
        QVERIFY(nextState(s, 0, Grade::Again).stability <= s.stability);
        QVERIFY(nextState(s, 0, Grade::Good).stability >= s.stability);
        std::optional<MemoryState> state;
        for (int i = 0; i < 50; ++i)
            state = review(state, i % 3, Grade::Again);
        QVERIFY(state->difficulty <= 10.0 && state->difficulty >= 1.0);
        QVERIFY(state->stability >= kMinStability);
        for (int i = 0; i < 50; ++i)
            state = review(state, 30, Grade::Easy);
        QVERIFY(state->difficulty >= 1.0);
        QVERIFY(state->stability <= kMaxStability);
    }
};

QTEST_GUILESS_MAIN(TestFsrs)
#include "tst_fsrs.moc"
