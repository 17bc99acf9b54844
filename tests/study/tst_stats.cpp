#include "collections/CollectionStore.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/Migrations.h"
#include "study/ExamForecast.h"
#include "study/Review.h"
#include "study/Stats.h"
#include "study/StatsPage.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"
#include "tools/qbank/Commands.h"

#include <QtTest>

#include <algorithm>
#include <numeric>

using study::AnswerRecord;
using study::AnswerSource;
using testsupport::Question;
using testsupport::scalar;

namespace {

const QDate kToday(2026, 12, 14);

// Two subjects in syllabus order, deliberately stored out of order:
//   120 药剂学 (order 2) → 121 第一章 制剂 (single): 2001, 2002
//   110 药理学 (order 1) → 112 第二章 (cases, kind 3): group 3100 with 3101, 3102
//                        → 111 第一章 (single): 1001, 1002, 1003
//                        → 113 第三章 空章 (single, no questions)
//                        → 114 简答 (free text, never marked)
void fillBank(store::Database &db)
{
    testsupport::BankBuilder bank(db);
    bank.node(100, store::kTopNode, QStringLiteral("题库"), 1, 0)
        .node(120, 100, QStringLiteral("药剂学"), 2, 0)
        .node(121, 120, QStringLiteral("第一章 制剂"), 1, store::NodeKind::Single)
        .node(110, 100, QStringLiteral("药理学"), 1, 0)
        .node(112, 110, QStringLiteral("第二章 案例"), 2, store::NodeKind::CaseGroup)
        .node(111, 110, QStringLiteral("第一章 总论"), 1, store::NodeKind::Single)
        .node(113, 110, QStringLiteral("第三章 空章"), 3, store::NodeKind::Single)
        .node(114, 110, QStringLiteral("简答"), 4, store::NodeKind::Subjective);
    for (const qint64 id : {1001, 1002, 1003})
        bank.single(Question(id, 111, id - 1000, QStringLiteral("题%1").arg(id)), testsupport::letteredOptions(id, 4),
                    QStringLiteral("B"));
    for (const qint64 id : {2001, 2002})
        bank.single(Question(id, 121, id - 2000, QStringLiteral("题%1").arg(id)), testsupport::letteredOptions(id, 4),
                    QStringLiteral("B"));
    bank.caseRow(Question(3100, 112, 0, QStringLiteral("病例")).group().rowKind(store::CaseRowKind::CaseAnalysis));
    for (const qint64 id : {3101, 3102})
        bank.caseRow(Question(id, 112, id - 3100, QStringLiteral("问%1").arg(id)).under(3100).rowKind(store::CaseRowKind::CaseAnalysis),
                     testsupport::letteredOptions(id, 5), QStringLiteral("AC"));
    bank.freeText(Question(4001, 114, 1, QStringLiteral("简答题")).under(0));
}

AnswerRecord answer(qint64 levelId, qint64 levelType, bool right, const QDate &day, std::optional<int> seconds,
                    AnswerSource source = AnswerSource::Practice)
{
    AnswerRecord a;
    a.levelId = levelId;
    a.levelType = levelType;
    a.treeId = 0;
    a.answer = right ? QStringLiteral("B") : QStringLiteral("A");
    a.right = right;
    a.seconds = seconds;
    a.source = source;
    a.at = QDateTime(day, QTime(20, 0));
    return a;
}

// What the summaries must equal: the log read whole by plain SQL.
QStringList daysFromLog(store::Database &db)
{
    return testsupport::rowsText(db, QStringLiteral("select STUDY_DAY, count(*), sum(IS_RIGHT) from ZT_REVIEW_LOG "
                                                    "group by STUDY_DAY order by STUDY_DAY"));
}

// The summaries brought up to date, then read as the window reads them.
QStringList daysFromSums(store::Database &db)
{
    study::refreshStudySums(db);
    QStringList out;
    for (const study::DayTotal &d : study::dayTotals(db))
        out << QStringLiteral("%1|%2|%3").arg(d.day.toString(Qt::ISODate)).arg(d.answers).arg(d.right);
    return out;
}

QString chapterLine(const study::ChapterTotal &c)
{
    return QStringLiteral("%1 %2 %3/%4/%5").arg(c.treeId).arg(c.part).arg(c.questions).arg(c.answered).arg(c.right);
}

} // namespace

class TestStats : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScratchDatabase> m_scratch;

    store::Database &db() { return m_scratch->db; }

    void give(const QList<AnswerRecord> &answers)
    {
        study::recordAnswers(db(), answers, study::ScheduleRules(), collections::FileInWrongBook);
        QVERIFY(study::refreshStudySums(db()));
    }

    QString answeredLines()
    {
        return testsupport::rowsText(db(), QStringLiteral("select KIND, LEVEL_ID, ifnull(TREE_ID, '-') from ZT_STATS_ITEM "
                                                          "order by KIND, LEVEL_ID"))
            .join(QLatin1Char(' '));
    }

private Q_SLOTS:
    void init()
    {
        m_scratch = std::make_unique<testsupport::ScratchDatabase>();
        fillBank(db());
    }

    // The sums follow the log however it grows: answers after a reading are
    // taken in at the next one, rows written by another hand too, and a log
    // that lost rows (a database put back from a copy) is summed anew.
    void sumsFollowTheLog()
    {
        give({answer(1001, 1, false, kToday.addDays(-2), 30), answer(1001, 1, true, kToday.addDays(-1), 20)});
        QCOMPARE(daysFromSums(db()), daysFromLog(db()));
        give({answer(1002, 1, true, kToday, 40), answer(3101, 7, false, kToday, std::nullopt, AnswerSource::Exam)});
        db().exec(QStringLiteral("insert into ZT_REVIEW_LOG (LEVEL_ID, LEVEL_TYPE, ANSWERED_AT, STUDY_DAY, ANSWER, "
                                 "IS_RIGHT, SECONDS, SOURCE) values (2001, 1, '2026-12-14 21:00:00', '2026-12-14', "
                                 "'B', 1, 15, 'practice')"));
        QCOMPARE(daysFromSums(db()), daysFromLog(db()));
        QCOMPARE(daysFromSums(db()), (QStringList{QStringLiteral("2026-12-12|1|0"), QStringLiteral("2026-12-13|1|1"),
                                                   QStringLiteral("2026-12-14|3|2")}));

        // Put back from an older copy: the last rows are gone.
        db().exec(QStringLiteral("delete from ZT_REVIEW_LOG where ID > 2"));
        QCOMPARE(daysFromSums(db()), daysFromLog(db()));
        give({answer(1003, 1, true, kToday, 10)});
        QCOMPARE(daysFromSums(db()), daysFromLog(db()));
        QCOMPARE(scalar(db(), QStringLiteral("select sum(ANSWERS) from ZT_STATS_ITEM")),
                 scalar(db(), QStringLiteral("select count(*) from ZT_REVIEW_LOG")));
    }

    // Summaries that must be made again from the log: a log from a version
    // without them, one whose version had made only some of them, their
    // mark lost, a log shorter than they are. Each is seen without writing
    // and made right again once the file is opened as the program opens it.
    void damagedSumsAreMadeAgain_data()
    {
        QTest::addColumn<QString>("damage");
        // Set, the file is taken back to before the first step, with these of our tables kept.
        QTest::addColumn<QStringList>("keptOfAnEarlierVersion");
        const QStringList review{"ZT_REVIEW_LOG", "ZT_REVIEW_CARD", "ZT_REVIEW_SUMS"};
        QTest::newRow("an older version's log") << QString() << review;
        QTest::newRow("a day table missing")
            << QString() << review + QStringList{"ZT_STATS_MARK", "ZT_STATS_BANK", "ZT_STATS_PACE", "ZT_STATS_ITEM"};
        QTest::newRow("the mark lost") << QStringLiteral("delete from ZT_STATS_MARK") << QStringList();
        QTest::newRow("a log put back shorter") << QStringLiteral("delete from ZT_REVIEW_LOG where ID > 3") << QStringList();
    }
    void damagedSumsAreMadeAgain()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, keptOfAnEarlierVersion);
        give({answer(1001, 1, false, kToday.addDays(-2), 30), answer(1001, 1, true, kToday.addDays(-1), 20),
              answer(1002, 1, true, kToday, 40), answer(3101, 3, false, kToday, 10), answer(2001, 1, true, kToday, 15)});
        if (!damage.isEmpty())
            db().exec(damage);
        if (!keptOfAnEarlierVersion.isEmpty())
            testsupport::rewindSchema(db(), 0, keptOfAnEarlierVersion);
        const study::SumsState state = study::studySumsState(db());
        QVERIFY(state.fromStart);
        QVERIFY(!state.current());
        store::upgradeSchema(db());
        QVERIFY(study::refreshStudySums(db()));
        QVERIFY(study::studySumsState(db()).current());
        QCOMPARE(daysFromSums(db()), daysFromLog(db()));
        QCOMPARE(scalar(db(), QStringLiteral("select sum(ANSWERS) from ZT_STATS_ITEM")),
                 scalar(db(), QStringLiteral("select count(*) from ZT_REVIEW_LOG")));
        QCOMPARE(scalar(db(), QStringLiteral("select sum(ANSWERS) from ZT_STATS_PACE")),
                 scalar(db(), QStringLiteral("select count(*) from ZT_REVIEW_LOG where SECONDS is not null")));
        QCOMPARE(chapterLine(study::chapterTotals(db()).chapters.first()), QStringLiteral("111 药理学 3/2/2"));
    }

    // A refresh tells its progress up to the end, and one told to stop
    // writes nothing: the figures stay as they were until a refresh ends.
    void refreshTellsItsProgressAndStops()
    {
        give({answer(1001, 1, true, kToday.addDays(-1), 20)});
        const QStringList before = daysFromSums(db());
        study::recordAnswers(db(), {answer(1002, 1, true, kToday, 40), answer(2001, 1, false, kToday, 15)},
                             study::ScheduleRules(), collections::FileInWrongBook);
        QCOMPARE(study::studySumsState(db()).logRows, 2);
        QList<int> told;
        QVERIFY(!study::refreshStudySums(db(), [&](int permille) {
            told.append(permille);
            return permille < 600; // stops once the log is read
        }));
        QVERIFY(told.size() >= 2);
        QCOMPARE(told.first(), 0);
        QVERIFY(std::is_sorted(told.cbegin(), told.cend()));
        QCOMPARE(study::studySumsState(db()).logRows, 2);
        QCOMPARE(study::dayTotals(db()).size(), before.size());
        told.clear();
        QVERIFY(study::refreshStudySums(db(), [&](int permille) {
            told.append(permille);
            return true;
        }));
        QCOMPARE(told.last(), 1000);
        QVERIFY(study::studySumsState(db()).current());
        QCOMPARE(daysFromSums(db()), daysFromLog(db()));
    }

    // The readings only read: on a connection that may not write they
    // give the figures the sums hold, and say what they lack.
    void readingsOnlyRead()
    {
        give({answer(1001, 1, true, kToday, 20), answer(3101, 3, true, kToday, 60)});
        study::recordAnswers(db(), {answer(1002, 1, true, kToday, 40)}, study::ScheduleRules(),
                             collections::FileInWrongBook);
        db().exec(QStringLiteral("PRAGMA query_only = 1"));
        const study::SumsState state = study::studySumsState(db());
        QCOMPARE(state.logRows, 1);
        QVERIFY(!state.fromStart && !state.bankChanged);
        QCOMPARE(study::dayTotals(db()).value(0).answers, 2);
        QCOMPARE(chapterLine(study::chapterTotals(db()).chapters.first()), QStringLiteral("111 药理学 3/1/1"));
        QCOMPARE(study::paceRows(db()).size(), 2);
        QVERIFY(!study::statsMark(db()).isEmpty());
        db().exec(QStringLiteral("PRAGMA query_only = 0"));
    }

    // A bank that grew by an import places again only the answered
    // questions it gained: one answered while the bank lacked it moves into
    // its new chapter, and no other is read again (a chapter planted by hand
    // stays). Any other change to a kind's table places all of that kind.
    void importPlacesOnlyTheQuestionsItAdded()
    {
        give({answer(1001, 1, true, kToday, 20), answer(9001, 1, false, kToday, 20), answer(3101, 3, true, kToday, 20)});
        QCOMPARE(answeredLines(), QStringLiteral("1|1001|111 1|9001|- 3|3101|112"));
        db().exec(QStringLiteral("update ZT_STATS_ITEM set TREE_ID = 121 where LEVEL_ID = 1001"));
        testsupport::BankBuilder(db()).single(Question(9001, 121, 3, QStringLiteral("题9001")),
                                              testsupport::letteredOptions(9001, 4), QStringLiteral("B"));
        QVERIFY(study::studySumsState(db()).bankChanged);
        QVERIFY(study::refreshStudySums(db()));
        QCOMPARE(answeredLines(), QStringLiteral("1|1001|121 1|9001|121 3|3101|112"));
        QCOMPARE(study::chapterTotals(db()).unplaced, 0);

        db().exec(QStringLiteral("delete from ICOM_RADIO_LEVEL_TABLE where LEVEL_ID = 1002"));
        QVERIFY(study::refreshStudySums(db()));
        QCOMPARE(answeredLines(), QStringLiteral("1|1001|111 1|9001|121 3|3101|112"));
        QVERIFY(study::studySumsState(db()).current());
    }

    void daysBetween()
    {
        give({answer(1001, 1, false, kToday.addDays(-10), 5), answer(1001, 1, true, kToday.addDays(-5), 5),
              answer(1002, 1, true, kToday, 5)});
        QCOMPARE(study::dayTotals(db(), kToday.addDays(-5), kToday.addDays(-1)).size(), 1);
        QCOMPARE(study::dayTotals(db(), kToday.addDays(-5)).size(), 2);
        QCOMPARE(study::dayTotals(db(), QDate(), kToday.addDays(-6)).size(), 1);
    }

    // Syllabus order whatever the stored order; the share right is the last
    // answer's; an exam's case question is the same question as in
    // practice; an empty chapter counts 0; free-text chapters are left out;
    // a question the bank lost is counted apart.
    void chaptersInSyllabusOrder()
    {
        give({answer(1001, 1, false, kToday.addDays(-3), 30), answer(1001, 1, true, kToday.addDays(-1), 20),
              answer(1002, 1, true, kToday.addDays(-2), 20), answer(1002, 1, false, kToday, 25),
              answer(3101, 3, true, kToday.addDays(-2), 60),
              answer(3101, 7, false, kToday, std::nullopt, AnswerSource::Exam),
              answer(9999, 1, true, kToday, 5)});
        const study::ChapterTotals totals = study::chapterTotals(db());
        QStringList lines;
        for (const study::ChapterTotal &c : totals.chapters)
            lines << chapterLine(c);
        QCOMPARE(lines, (QStringList{QStringLiteral("111 药理学 3/2/1"), QStringLiteral("112 药理学 2/1/0"),
                                     QStringLiteral("113 药理学 0/0/0"), QStringLiteral("121 药剂学 2/0/0")}));
        QCOMPARE(totals.unplaced, 1);

        // The bank loses a question already answered: it leaves its chapter.
        db().exec(QStringLiteral("delete from ICOM_RADIO_LEVEL_TABLE where LEVEL_ID = 1002"));
        QVERIFY(study::refreshStudySums(db()));
        const study::ChapterTotals after = study::chapterTotals(db());
        QCOMPARE(chapterLine(after.chapters.first()), QStringLiteral("111 药理学 3/1/1"));
        QCOMPARE(after.unplaced, 2);
    }

    void streak_data()
    {
        QTest::addColumn<QList<int>>("daysBack"); // days with answers, counted back from today
        QTest::addColumn<int>("streak");
        QTest::newRow("none") << QList<int>{} << 0;
        QTest::newRow("today only") << QList<int>{0} << 1;
        QTest::newRow("three up to today") << QList<int>{2, 1, 0} << 3;
        QTest::newRow("up to yesterday, nothing yet today") << QList<int>{3, 2, 1} << 3;
        QTest::newRow("a gap breaks it") << QList<int>{4, 3, 1, 0} << 2;
        QTest::newRow("two days ago is over") << QList<int>{3, 2} << 0;
        QTest::newRow("a future day does not count") << QList<int>{-1, 0} << 1;
    }

    void streak()
    {
        QFETCH(QList<int>, daysBack);
        QFETCH(int, streak);
        QList<study::DayTotal> days;
        QList<int> sorted = daysBack;
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        for (const int back : sorted)
            days.append({kToday.addDays(-back), 3, 1});
        QCOMPARE(study::practiceStreak(days, kToday), streak);
    }

    // Medians per kind, from the timed answers only; hours away from the
    // desk count as one.
    void paceMedians()
    {
        give({answer(1001, 1, true, kToday, 10), answer(1002, 1, true, kToday, 30), answer(1003, 1, true, kToday, 20),
              answer(2001, 1, true, kToday, 50000), answer(3101, 3, true, kToday, 40),
              answer(3102, 3, true, kToday, 80), answer(3101, 7, true, kToday, std::nullopt, AnswerSource::Exam),
              answer(2002, 1, true, kToday.addDays(-40), 1)});
        const QList<study::PaceRow> rows = study::paceRows(db(), kToday.addDays(-29), kToday);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).kind, store::NodeKind::Single);
        QCOMPARE(rows.at(0).answers, 4);
        QCOMPARE(rows.at(0).medianSeconds, 25.0);
        QCOMPARE(rows.at(1).kind, store::NodeKind::CaseGroup);
        QCOMPARE(rows.at(1).answers, 2);
        QCOMPARE(rows.at(1).medianSeconds, 60.0);
        QCOMPARE(study::paceRows(db()).at(0).medianSeconds, 20.0);
    }

    // Wrong answers are scheduled; what is due each day, overdue ones today.
    void forecast()
    {
        give({answer(1001, 1, false, kToday.addDays(-5), 5), answer(1002, 1, false, kToday, 5)});
        collections::CollectQuestion(db(), store::CollectKind::Favourite, 2001, 1, 121);
        QList<int> f;
        const study::Outlook o = study::outlook(db(), study::ScheduleRules(), kToday, &f, 30);
        QCOMPARE(o.dueToday, 2);
        QCOMPARE(o.dueNextWeek, 1);
        QCOMPARE(f.size(), 30);
        QCOMPARE(f.at(0), 2); // 1001 overdue since the 10th, 2001 filed and never answered
        QCOMPARE(f.at(1), 1); // 1002, answered wrong today
        QCOMPARE(std::accumulate(f.cbegin(), f.cend(), 0), 3);
    }

    void csv()
    {
        study::StatsTable t{QStringLiteral("chapters"), QStringLiteral("章节"),
                            {QStringLiteral("章节"), QStringLiteral("题数")},
                            {{QStringLiteral("第一章, \"总论\""), QStringLiteral("3")},
                             {QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("—")}}};
        const QByteArray bytes = study::csvBytes(t);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(bytes.mid(3)),
                 QStringLiteral("章节,题数\r\n\"第一章, \"\"总论\"\"\",3\r\n\"'=HYPERLINK(\"\"x\"\")\",—\r\n"));
    }

    // A new candidate: every section says what will appear, no chart is
    // drawn and no number is made up.
    void emptyReportSaysWhatWillAppear()
    {
        const study::StatsReport r =
            study::gatherStats(db(), study::ScheduleRules(), kToday, study::StatsRange::HalfYear, study::ExamFigures{});
        const QString page = study::statsPageText(r, QStringLiteral("ztpage://page/assets/chart.min.js"));
        QCOMPARE(page.count(QStringLiteral("<p class=\"empty\">")), 6);
        QVERIFY(!page.contains(QStringLiteral("<canvas")));
        QVERIFY(!page.contains(QStringLiteral("NaN")));
        QVERIFY2(page.contains(QStringLiteral("题库 4 章、7 题，已做 <b>0%</b>")), qPrintable(page.mid(page.indexOf(QStringLiteral("题库 ")), 60)));
    }

    // 考试预测: with an exam date and forecasts kept, a point and a table
    // row per study day against the pass line, in the CSV tables too;
    // without either, a line that says what will come and no chart. The
    // parts' table is the latest day's, kept again the same day as one.
    void scoreForecastSection_data()
    {
        QTest::addColumn<bool>("examDate");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("says");
        QTest::newRow("no exam date") << false << true << QStringLiteral("在首页设置考试日期后");
        QTest::newRow("nothing kept yet") << true << false << QStringLiteral("首页的今日计划会记下当天");
        QTest::newRow("two study days") << true << true << QStringLiteral("2026-12-14 预测考试日（2027-03-01）得分 <b>61.4</b> 分，80% 的可能在 52–70.2 分之间；满分 100，及格线 60。");
    }
    void scoreForecastSection()
    {
        QFETCH(bool, examDate);
        QFETCH(bool, kept);
        QFETCH(QString, says);
        study::ScheduleRules rules;
        if (examDate)
            rules.examDay = QDate(2027, 3, 1);
        if (kept) {
            std::vector<study::BlueprintPart> parts(2);
            parts[0].title = QStringLiteral("单选题");
            parts[0].points = 60.0;
            parts[1].title = QStringLiteral("病例题");
            parts[1].points = 40.0;
            study::ScoreForecast f;
            f.day = QDate(2027, 3, 1);
            f.paperPoints = 100.0;
            f.expected = 55.0;
            f.low = 45.04;
            f.high = 64.96;
            f.partExpected = {35.0, 20.0};
            study::keepForecast(db(), kToday.addDays(-2), f, parts);
            f.expected = 61.44;
            f.low = 52.0;
            f.high = 70.2;
            f.partExpected = {40.0, 21.44};
            study::keepForecast(db(), kToday, f, parts);
            // Kept again the same day: the day's row and parts replaced, not added.
            study::keepForecast(db(), kToday, f, parts);
        }
        const study::StatsReport r = study::gatherStats(db(), rules, kToday, study::StatsRange::Month, study::ExamFigures{});
        QCOMPARE(r.partForecasts.size(), kept ? 2 : 0);
        const QString page = study::statsPageText(r, QStringLiteral("ztpage://page/assets/chart.min.js"));
        const qsizetype at = page.indexOf(QStringLiteral("<section id=\"score-forecast\""));
        QVERIFY(at >= 0);
        const QString section = page.mid(at, page.indexOf(QStringLiteral("</section>"), at) - at);
        QVERIFY2(section.contains(says), qPrintable(section));
        const bool drawn = examDate && kept;
        QCOMPARE(section.contains(QStringLiteral("<canvas id=\"score-forecast-chart\"")), drawn);
        QCOMPARE(section.count(QStringLiteral("<p class=\"empty\">")), drawn ? 0 : 1);
        QCOMPARE(page.contains(QStringLiteral("\"scoreForecast\"")), drawn);

        const QList<study::StatsTable> tables = study::statsTables(r);
        const auto table = std::find_if(tables.cbegin(), tables.cend(),
                                        [](const study::StatsTable &t) { return t.id == QStringLiteral("score-forecast"); });
        QVERIFY(table != tables.cend());
        QCOMPARE(table->name, QStringLiteral("考试预测"));
        QStringList rows;
        for (const QStringList &row : table->rows)
            rows << row.join(QLatin1Char(','));
        const QStringList expected = kept ? QStringList{QStringLiteral("2026-12-12,2027-03-01,55,45,65,100,60"),
                                                        QStringLiteral("2026-12-14,2027-03-01,61.4,52,70.2,100,60")}
                                          : QStringList{};
        QCOMPARE(rows, expected);

        // The parts: the latest day's, in the paper's order.
        QStringList partRows;
        for (const study::StatsTable &t : tables)
            if (t.id == QStringLiteral("forecast-parts"))
                for (const QStringList &row : t.rows)
                    partRows << row.join(QLatin1Char(','));
        const QStringList expectedParts =
            kept ? QStringList{QStringLiteral("单选题,60,40,67%"), QStringLiteral("病例题,40,21.4,54%")} : QStringList{};
        QCOMPARE(partRows, expectedParts);
        QCOMPARE(section.contains(QStringLiteral("id=\"forecast-parts-table\"")), drawn);
    }

    // Bank text and clock slips: a title that would close the page's script
    // stays text, answers dated ahead are counted apart.
    void hostileTextAndFutureDays()
    {
        db().exec(QStringLiteral("update ICOM_QUESTION_TREE_TABLE set TREE_TITLE = '</script><script>alert(1)</script>' "
                                 "where TREE_ID = 111"));
        give({answer(1001, 1, false, kToday.addDays(3), 5), answer(1002, 1, true, kToday, 5)});
        const study::StatsReport r =
            study::gatherStats(db(), study::ScheduleRules(), kToday, study::StatsRange::Month, study::ExamFigures{});
        QCOMPARE(r.answers, 1);
        QCOMPARE(r.futureAnswers, 1);
        const QString page = study::statsPageText(r, QString());
        QCOMPARE(page.count(QStringLiteral("</script>")), 2); // the data's and the page script's own
        QVERIFY(page.contains(QStringLiteral("另有 1 次作答记在今天以后的日期")));
    }

    // What the page's hand-in addresses open: the hand-in named, and
    // nothing for any other address.
    void handInAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<qint64>("handIn");
        QTest::newRow("as the page writes it") << study::handInAddress(12) << qint64(12);
        QTest::newRow("as the browser reports it") << QStringLiteral("http://stathandin_7/") << qint64(7);
        QTest::newRow("no id") << QStringLiteral("http://stathandin_/") << qint64(0);
        QTest::newRow("id 0") << QStringLiteral("http://stathandin_0/") << qint64(0);
        QTest::newRow("not a number") << QStringLiteral("http://stathandin_1x/") << qint64(0);
        QTest::newRow("beyond any id") << QStringLiteral("http://stathandin_99999999999999999999/") << qint64(0);
        QTest::newRow("a practice page's statistics") << QStringLiteral("http://stat1_123/") << qint64(0);
        QTest::newRow("a dotted host") << QStringLiteral("http://stathandin_3.example/") << qint64(0);
    }

    void handInAddresses()
    {
        QFETCH(QString, address);
        QFETCH(qint64, handIn);
        QCOMPARE(study::handInOfAddress(address), handIn);
    }

    // The tool prints what the window reads, from the same queries.
    void toolPrintsTheFigures()
    {
        give({answer(1001, 1, false, kToday.addDays(-1), 30), answer(1001, 1, true, kToday, 20),
              answer(2001, 1, true, kToday, 20)});
        // The tool opens the same file beside the test's connection.
        const QString path = m_scratch->dir.filePath(QStringLiteral("bank.db3"));
        const auto run = [&](const QStringList &args) {
            return testsupport::runCommand(qbank::run, args + QStringList{QStringLiteral("--key"), testsupport::scratchKey()});
        };
        const testsupport::CommandRun chapters = run({QStringLiteral("stats"), QStringLiteral("chapters"), path});
        QCOMPARE(chapters.code, 0);
        QCOMPARE(chapters.outText(), QStringLiteral("tree_id\ttitle\tquestions\tanswered\tright\n"
                                              "111\t第一章 总论\t3\t1\t1\n112\t第二章 案例\t2\t0\t0\n"
                                              "113\t第三章 空章\t0\t0\t0\n121\t第一章 制剂\t2\t1\t1\n"));
        const testsupport::CommandRun days =
            run({QStringLiteral("stats"), QStringLiteral("days"), path, QStringLiteral("--from"), QStringLiteral("2026-12-14")});
        QCOMPARE(days.outText(), QStringLiteral("date\tanswers\tright\n2026-12-14\t2\t2\n"));
        const testsupport::CommandRun exams = run({QStringLiteral("stats"), QStringLiteral("exams"), path});
        QCOMPARE(exams.code, 0);
        QVERIFY(exams.outText().startsWith(QStringLiteral("handed_in_at\tminutes_used\ttotal")));
        const testsupport::CommandRun bad =
            run({QStringLiteral("stats"), QStringLiteral("days"), path, QStringLiteral("--to"), QStringLiteral("14.12.2026")});
        QCOMPARE(bad.code, 2);
        QVERIFY(bad.err.contains(QStringLiteral("is not a date written YYYY-MM-DD")));
        const testsupport::CommandRun plain = run({QStringLiteral("stats"), path});
        QCOMPARE(plain.code, 0);
        QVERIFY(plain.outText().contains(QStringLiteral("question-bank size: ")));
    }
};

QTEST_GUILESS_MAIN(TestStats)
#include "tst_stats.moc"
