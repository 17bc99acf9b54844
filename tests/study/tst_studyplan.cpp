#include "exam/Paper.h"
#include "exam/Scoring.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "study/ExamForecast.h"
#include "study/MemoryWeights.h"
#include "study/PlanSummary.h"
#include "study/StudyPlan.h"
#include "study/SyntheticLearner.h"
#include "study/WeightsFitter.h"
#include "support/BankBuilder.h"
#include "support/ExamPaperFixture.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace study;
using testsupport::Question;

namespace {

const QString kKey = QStringLiteral("x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff'");
const QDate kToday(2027, 3, 1);

qint32 dayOf(int offset)
{
    return static_cast<qint32>(kToday.addDays(offset).toJulianDay());
}

// The exam's own rules, with the counts drawn per part replaced where a test
// needs a draw that leaves questions out.
PaperRules examRules(std::array<int, 4> counts = {20, 5, 5, 5})
{
    PaperRules rules;
    for (std::size_t i = 0; i < exam::kPaperParts.size(); ++i) {
        const exam::PaperPart &p = exam::kPaperParts[i];
        rules.parts.push_back({p.kind, p.subKind == 0 ? p.kind : p.subKind, counts[i]});
    }
    rules.valueCents = &exam::questionValueCents;
    return rules;
}

double weightOf(const Blueprint &bp, std::span<const BankQuestion> bank, qint64 levelId, int kind)
{
    for (std::size_t i = 0; i < bank.size(); ++i)
        if (bank[i].key == ItemKey{levelId, kind})
            return bp.weight[i];
    return -1.0;
}

// `n` single-answer questions 1..n of chapter 11 with five options.
std::vector<BankQuestion> singles(int n)
{
    std::vector<BankQuestion> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(BankQuestion{ItemKey{i, store::NodeKind::Single}, 11, AnswerForm::Single, 5, 0.2});
    return out;
}

// A paper of one part drawing `count` of the single answers, each worth
// `cents`; `count` 0: no paper described.
Blueprint singlesPaper(std::span<const BankQuestion> bank, int count, qint64 cents = 100)
{
    if (count == 0)
        return blueprintOf({}, {}, bank);
    PaperPartSource part{1, QStringLiteral("单选题"), 1, {}};
    for (const BankQuestion &q : bank)
        part.groups.push_back({q.key});
    PaperRules rules;
    rules.parts.push_back({1, 1, count});
    rules.valueCents = [cents](qint64, int, qint64) { return cents; };
    return blueprintOf(std::span(&part, 1), rules, bank);
}

StudyModel modelOf(int questions, int drawn, const std::vector<LoggedAnswer> &log)
{
    std::vector<BankQuestion> bank = singles(questions);
    Blueprint bp = singlesPaper(bank, drawn);
    return StudyModel::build(std::move(bank), std::move(bp), historyOf(log), fsrs::Parameters{});
}

LoggedAnswer answer(qint64 id, int dayOffset, bool right)
{
    return LoggedAnswer{ItemKey{id, store::NodeKind::Single}, dayOf(dayOffset), right};
}

QList<qint64> idsOf(const StudyPlan &plan, bool fresh)
{
    QList<qint64> out;
    for (const PlanItem &item : plan.items)
        if (item.fresh == fresh)
            out << item.key.levelId;
    return out;
}

} // namespace

// What each question is worth on the exam, the score to expect on the exam
// day, and the day's plan.
class TestStudyPlan : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Chapters: 11 singles (four), 12 multiple answers, 18 two option lists
    // (two and three questions), 13 one shared stem (two questions); no cases.
    void writeBank(store::Database &db, bool withParts)
    {
        testsupport::writeExamTree(db);
        if (withParts)
            testsupport::writeExamParts(db);
        testsupport::BankBuilder b(db);
        b.node(12, 10, QStringLiteral("multiple"), 7, store::NodeKind::Multiple);
        for (int i = 1; i <= 4; ++i)
            b.single(Question(1000 + i, 11, i, QStringLiteral("题")), testsupport::letteredOptions(1000 + i, 5),
                     QStringLiteral("A"));
        b.multiple(Question(2001, 12, 1, QStringLiteral("题")), testsupport::letteredOptions(2001, 4),
                   QStringLiteral("AB"))
            .sharedOption(Question(81, 18, 1, QStringLiteral("A..E")).group().letters(5))
            .sharedOption(Question(82, 18, 2, QStringLiteral("一")).under(81).answer(QStringLiteral("A")))
            .sharedOption(Question(83, 18, 3, QStringLiteral("二")).under(81).answer(QStringLiteral("B")))
            .sharedOption(Question(84, 18, 4, QStringLiteral("A..E")).group().letters(5))
            .sharedOption(Question(85, 18, 5, QStringLiteral("一")).under(84).answer(QStringLiteral("A")))
            .sharedOption(Question(86, 18, 6, QStringLiteral("二")).under(84).answer(QStringLiteral("B")))
            .sharedOption(Question(87, 18, 7, QStringLiteral("三")).under(84).answer(QStringLiteral("C")))
            .caseRow(Question(301, 13, 1, QStringLiteral("共用题干")).group().rowKind(store::CaseRowKind::SharedStem))
            .caseRow(Question(302, 13, 2, QStringLiteral("一")).under(301).rowKind(store::CaseRowKind::SharedStem),
                     testsupport::letteredOptions(302, 5), QStringLiteral("A"))
            .caseRow(Question(303, 13, 3, QStringLiteral("二")).under(301).rowKind(store::CaseRowKind::SharedStem),
                     testsupport::letteredOptions(303, 5), QStringLiteral("B"));
    }

private Q_SLOTS:
    // Points × chance of being drawn, worked by hand: two of four singles
    // drawn (½ × 1 point); one of two option lists drawn, its questions
    // sharing 20 points with nothing else (the pair at 10, the three at
    // 6.67); the one stem always drawn (10 each). No case groups: the paper
    // ends before that part. Questions no part draws weigh nothing.
    void blueprintWeighsByPointsAndDrawChance()
    {
        store::Database db;
        testsupport::createDatabase(db, m_dir.filePath(QStringLiteral("blueprint.db3")), kKey);
        writeBank(db, true);
        const std::vector<BankQuestion> bank = readBankQuestions(db);

        const Blueprint bp = examBlueprint(db, examRules({2, 1, 5, 5}), bank);
        QVERIFY(bp.fromPaper);
        QCOMPARE(bp.parts.size(), std::size_t(3));
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(weightOf(bp, bank, 1000 + i, store::NodeKind::Single), 0.5);
        QCOMPARE(weightOf(bp, bank, 82, store::NodeKind::SharedOption), 5.0);
        QCOMPARE(weightOf(bp, bank, 83, store::NodeKind::SharedOption), 5.0);
        QCOMPARE(weightOf(bp, bank, 86, store::NodeKind::SharedOption), 3.335);
        QCOMPARE(weightOf(bp, bank, 302, store::NodeKind::CaseGroup), 10.0);
        QCOMPARE(weightOf(bp, bank, 2001, store::NodeKind::Multiple), 0.0);
        const double parts[] = {2.0, 20.005, 20.0};
        for (std::size_t p = 0; p < 3; ++p) {
            QCOMPARE(bp.parts[p].points, parts[p]);
            QCOMPARE(bp.parts[p].share, parts[p] / 42.005);
        }
        QCOMPARE(bp.parts[1].candidates, 2);
        QCOMPARE(bp.parts[1].draws, 1);
        QCOMPARE(bp.paperPoints, 42.005);

        // The exam's counts draw everything this bank has: each single one
        // point, the five option-list questions four each.
        const Blueprint all = examBlueprint(db, examRules(), bank);
        QCOMPARE(weightOf(all, bank, 1003, store::NodeKind::Single), 1.0);
        QCOMPARE(weightOf(all, bank, 87, store::NodeKind::SharedOption), 4.0);
        QCOMPARE(all.paperPoints, 44.0);
    }

    // A bank that describes no paper: every question counts, a hundred
    // points shared evenly.
    void blueprintWithoutPaperSharesEvenly()
    {
        store::Database db;
        testsupport::createDatabase(db, m_dir.filePath(QStringLiteral("even.db3")), kKey);
        writeBank(db, false);
        const std::vector<BankQuestion> bank = readBankQuestions(db);
        const Blueprint bp = examBlueprint(db, examRules(), bank);
        QVERIFY(!bp.fromPaper);
        QCOMPARE(bank.size(), std::size_t(12));
        QCOMPARE(weightOf(bp, bank, 2001, store::NodeKind::Multiple), 100.0 / 12.0);
        QCOMPARE(bp.paperPoints, 100.0);
    }

    // The band's ends from whole papers drawn and answered: the draw alone
    // (two known of four, two drawn: 0, 1 or 2 right with ⅙, ⅔, ⅙), the
    // answers alone (four at even chances: 10th percentile 1, 90th 3), both
    // certain, and the normal spread of a bank without a paper
    // (z₀.₉ × √(4 × 25² × ¼) = 32.04 either side).
    void forecastBand_data()
    {
        QTest::addColumn<int>("drawn");
        QTest::addColumn<QList<double>>("chances");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("draw") << 2 << QList<double>{1, 1, 0, 0} << 1.0 << 0.0 << 2.0;
        QTest::newRow("certain") << 4 << QList<double>{1, 1, 0, 0} << 2.0 << 2.0 << 2.0;
        QTest::newRow("answers") << 4 << QList<double>{0.5, 0.5, 0.5, 0.5} << 2.0 << 1.0 << 3.0;
        QTest::newRow("no paper") << 0 << QList<double>{0.5, 0.5, 0.5, 0.5} << 50.0 << 17.96 << 82.04;
    }
    void forecastBand()
    {
        QFETCH(int, drawn);
        QFETCH(QList<double>, chances);
        QFETCH(double, expected);
        QFETCH(double, low);
        QFETCH(double, high);
        const StudyModel model = [&] {
            std::vector<BankQuestion> bank = singles(4);
            Blueprint bp = singlesPaper(bank, drawn);
            return StudyModel::build(std::move(bank), std::move(bp), historyOf({}), fsrs::Parameters{});
        }();
        const ScoreForecast f =
            forecastFromChances(model, std::vector<double>(chances.begin(), chances.end()), kToday);
        QCOMPARE(f.expected, expected);
        QCOMPARE(std::round(f.low * 100.0) / 100.0, low);
        QCOMPARE(std::round(f.high * 100.0) / 100.0, high);
    }

    // Recall carried forward from the last answer, plus a guess; a question
    // never answered by its chapter's first answers. Question 1 answered
    // right (stability 2.3065) ten days before: recall 0.77437, right with a
    // one-in-five guess 0.81949. Question 2 never: its chapter has one
    // right first answer, its kind's rate (1 + 2 × ½) / 3, the chapter's
    // (1 + 10 × ⅔) / 11 = 0.69697.
    void forecastOfAKnownLog()
    {
        const StudyModel model = modelOf(2, 2, {answer(1, -10, true)});
        const ScoreForecast f = forecastScore(model, kToday);
        QCOMPARE(std::round(model.chanceOn(0, dayOf(0)) * 1e5) / 1e5, 0.81949);
        QCOMPARE(std::round(model.chanceOn(1, dayOf(0)) * 1e5) / 1e5, 0.69697);
        QCOMPARE(std::round(f.expected * 1e4) / 1e4, 1.5165);
        QCOMPARE(f.paperPoints, 2.0);
        QCOMPARE(f.partExpected.size(), std::size_t(1));
        QVERIFY(f.low <= f.expected && f.expected <= f.high);
        // Later, more is forgotten.
        QVERIFY(forecastScore(model, kToday.addDays(30)).expected < f.expected);
    }

    // Reviews when due, not before; a question answered today is left out;
    // new questions after the reviews. Question 1 answered right yesterday
    // is not due (recall 0.96); 2 answered right ten days ago is (0.77); 3
    // was answered today.
    void planReviewsWhatIsDueThenNew()
    {
        const StudyModel model = modelOf(6, 6, {answer(1, -1, true), answer(2, -10, true), answer(3, 0, false)});
        const StudyPlan plan = planDay(model, {kToday, kToday.addDays(60), 60, true});
        QCOMPARE(idsOf(plan, false), QList<qint64>{2});
        QCOMPARE(idsOf(plan, true), (QList<qint64>{4, 5, 6}));
        QVERIFY(!plan.items.front().fresh);
        QCOMPARE(plan.reviews, 1);
        QCOMPARE(plan.fresh, 3);
        QCOMPARE(plan.answeredToday, 1);
        // Without an exam date the same rule keeps a retention of 0.9.
        QCOMPARE(idsOf(planDay(model, {kToday, QDate(), 60, true}), false), QList<qint64>{2});
    }

    // An exam moved close brings the review of question 1 before it: its
    // recall on the exam day two days on would be 0.88, short of the 0.95
    // the last days aim at, though by the usual rule it is not due (0.95
    // today). Question 2 (stability 80 after three right answers, the last
    // two days ago) is safe for that exam and is not reviewed.
    void planCramsBeforeANearExam()
    {
        const StudyModel model = modelOf(
            2, 2, {answer(1, -1, true), answer(2, -30, true), answer(2, -20, true), answer(2, -2, true)});
        QVERIFY(idsOf(planDay(model, {kToday, kToday.addDays(30), 60, true}), false).isEmpty());
        QCOMPARE(idsOf(planDay(model, {kToday, kToday.addDays(2), 60, true}), false), QList<qint64>{1});
    }

    // The minutes bound the plan at the candidate's pace (60 s a question
    // until the log says otherwise), less what was answered today already;
    // what fits is what gains most per second.
    void planFillsTheMinutesByGainPerSecond()
    {
        StudyModel model = modelOf(6, 6, {answer(1, -20, false), answer(2, -9, true)});
        const StudyPlan all = planDay(model, {kToday, kToday.addDays(20), 600, true});
        QCOMPARE(all.items.size(), std::size_t(6));
        QCOMPARE(all.reviews, 2);
        QList<double> gains;
        for (const PlanItem &item : all.items)
            gains << item.gain;
        std::sort(gains.begin(), gains.end(), std::greater<>());
        QVERIFY(gains.first() > gains.last());

        const StudyPlan plan = planDay(model, {kToday, kToday.addDays(20), 2, true});
        QCOMPARE(plan.items.size(), std::size_t(2));
        QCOMPARE(plan.seconds, 120.0);
        QList<double> chosen{plan.items[0].gain, plan.items[1].gain};
        std::sort(chosen.begin(), chosen.end(), std::greater<>());
        QCOMPARE(chosen, gains.mid(0, 2));

        model.secondsByDay.insert(dayOf(0), 90.0);
        QCOMPARE(planDay(model, {kToday, kToday.addDays(20), 2, true}).items.size(), std::size_t(1));
        QCOMPARE(planDay(model, {kToday, kToday.addDays(20), 2, false}).items.size(), std::size_t(2));
        model.secondsByDay.insert(dayOf(0), 500.0);
        QVERIFY(planDay(model, {kToday, kToday.addDays(20), 2, true}).items.empty());
    }

    // The pace per kind follows the log's seconds, drawn towards a minute
    // while there are few, long answers cut to ten minutes.
    void paceFollowsTheLog()
    {
        Pace pace;
        QCOMPARE(pace.secondsOf(1), 60.0);
        for (int i = 0; i < 20; ++i)
            pace.add(1, 20);
        QCOMPARE(pace.secondsOf(1), 40.0);
        pace.add(8, 5000);
        QCOMPARE(pace.secondsOf(8), (600.0 + 20 * 60.0) / 21.0);
        QCOMPARE(pace.secondsOf(3), 60.0);
    }

    // The home card's lines from a plan and a forecast.
    void cardTexts_data()
    {
        QTest::addColumn<int>("daysLeft");
        QTest::addColumn<bool>("examToday");
        QTest::addColumn<bool>("planned");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("a month out") << 30 << false << true
                                     << QStringList{QStringLiteral("5"), QStringLiteral("复习 2 题 · 新题 3 题 · 约 5 分钟"),
                                                    QStringLiteral("预计考试得分 72 分（65–80）"),
                                                    QStringLiteral("及格线 60 分 · 距考试 30 天")};
        QTest::newRow("exam today") << 0 << true << true
                                    << QStringList{QStringLiteral("5"), QStringLiteral("复习 2 题 · 新题 3 题 · 约 5 分钟"),
                                                   QStringLiteral("预计考试得分 72 分（65–80）"),
                                                   QStringLiteral("及格线 60 分 · 今天考试")};
        // Less than a whole day left is 0 days, as the countdown says, but
        // the exam is not today.
        QTest::newRow("the eve's afternoon") << 0 << false << true
                                             << QStringList{QStringLiteral("5"),
                                                            QStringLiteral("复习 2 题 · 新题 3 题 · 约 5 分钟"),
                                                            QStringLiteral("预计考试得分 72 分（65–80）"),
                                                            QStringLiteral("及格线 60 分 · 距考试 0 天")};
        QTest::newRow("no exam date, day done")
            << -1 << false << false
            << QStringList{QStringLiteral("0"), QStringLiteral("今日计划已完成，可以再来一些"),
                           QStringLiteral("设置考试日期后可预测考试得分"), QString()};
    }
    void cardTexts()
    {
        QFETCH(int, daysLeft);
        QFETCH(bool, examToday);
        QFETCH(bool, planned);
        QFETCH(QStringList, lines);
        PlanSummary s;
        if (planned) {
            for (int i = 0; i < 5; ++i)
                s.plan.items.push_back(PlanItem{ItemKey{i, 1}, 11, i >= 2, 0.1, 50.0});
            s.plan.reviews = 2;
            s.plan.fresh = 3;
            s.plan.seconds = 250.0;
        } else {
            s.plan.answeredToday = 4;
        }
        if (daysLeft >= 0) {
            s.daysLeft = daysLeft;
            s.examToday = examToday;
            ScoreForecast f;
            f.expected = 72.4;
            f.low = 65.2;
            f.high = 79.6;
            f.paperPoints = 100.0;
            s.forecast = f;
        }
        s.passLine = 60.0;
        const PlanCardTexts t = planCardTexts(s);
        QCOMPARE((QStringList{t.count, t.plan, t.forecast, t.outlook}), lines);
    }

    // The summary forecasts the exam day only when there is one ahead; the
    // pass line is three fifths of the paper.
    void summaryOfAModel()
    {
        const StudyModel model = modelOf(5, 5, {answer(1, -10, true)});
        const PlanSummary far = planSummary(model, kToday, kToday.addDays(12), 60);
        QCOMPARE(far.daysLeft, 12);
        QVERIFY(!far.examToday);
        QVERIFY(far.forecast);
        QCOMPARE(far.forecast->day, kToday.addDays(12));
        QCOMPARE(far.passLine, 3.0);
        QCOMPARE(far.plan.items.size(), std::size_t(5));
        const PlanSummary none = planSummary(model, kToday, kToday.addDays(-1), 60);
        QVERIFY(!none.forecast);
        QCOMPARE(none.daysLeft, -1);
        const PlanSummary examDay = planSummary(model, kToday, kToday, 60);
        QVERIFY(examDay.examToday && examDay.forecast);
    }

    // A fit due on a learner's log runs on its own thread and is kept when
    // it ends; then none is due. A fitter let go while fitting keeps nothing.
    void weightsAreFittedOnAThread()
    {
        store::Database db;
        testsupport::createDatabase(db, m_dir.filePath(QStringLiteral("fit.db3")), kKey);
        SyntheticLogOptions o;
        o.questions = 700;
        o.days = 70;
        const SyntheticLog log = syntheticLog(o);
        {
            store::Transaction tx(db);
            store::Statement st = db.prepare(QStringLiteral(
                "insert into ZT_REVIEW_LOG (LEVEL_ID, LEVEL_TYPE, ANSWERED_AT, STUDY_DAY, ANSWER, IS_RIGHT, SECONDS, "
                "SOURCE) values (?1, ?2, ?3, ?4, 'A', ?5, 30, 'practice')"));
            for (const LoggedAnswer &a : log.answers) {
                const QString day = QDate::fromJulianDay(a.day).toString(Qt::ISODate);
                st.bindAll(a.item.levelId, qint64(a.item.kind), day + QStringLiteral(" 10:00:00"), day, qint64(a.right));
                st.run();
                st.reset();
            }
            tx.commit();
        }
        {
            auto dropped = std::make_unique<WeightsFitter>();
            QVERIFY(dropped->startIfDue(db));
        }
        QVERIFY(!keptWeights(db).present);

        WeightsFitter fitter;
        QSignalSpy finished(&fitter, &WeightsFitter::finished);
        QVERIFY(fitter.startIfDue(db));
        QVERIFY(fitter.running());
        QVERIFY(!fitter.startIfDue(db));
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!fitter.running());
        const KeptWeights kept = keptWeights(db);
        QVERIFY(kept.present);
        QCOMPARE(kept.recallAnswers, recallAnswerCount(log.history));
        QVERIFY(!fitter.startIfDue(db));
    }
};

QTEST_GUILESS_MAIN(TestStudyPlan)
#include "tst_studyplan.moc"
