#include "collections/CollectionStore.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "study/Review.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>

using study::AnswerRecord;
using study::AnswerSource;
using study::ScheduleRules;
using testsupport::rowsText;
using testsupport::scalar;

namespace {

const QDate kDay(2026, 12, 14);

// The collections' own writer, as the application passes it.
const study::BookWriter fileInBook = collections::FileInWrongBook;

AnswerRecord answer(qint64 levelId, bool right, const QDateTime &at, AnswerSource source = AnswerSource::Practice)
{
    AnswerRecord a;
    a.levelId = levelId;
    a.levelType = store::NodeKind::Single;
    a.treeId = 111;
    a.answer = right ? QStringLiteral("B") : QStringLiteral("A");
    a.right = right;
    a.seconds = source == AnswerSource::Exam ? std::nullopt : std::optional<int>(12);
    a.source = source;
    a.at = at;
    return a;
}

QDateTime on(const QDate &day, int hour = 20)
{
    return QDateTime(day, QTime(hour, 0));
}

} // namespace

class TestReview : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScratchDatabase> m_scratch;
    ScheduleRules m_rules;

    store::Database &db() { return m_scratch->db; }

    std::optional<QDate> give(const AnswerRecord &a) { return study::recordAnswer(db(), a, m_rules, fileInBook); }

    qint64 bookRows(qint64 levelId)
    {
        return scalar(db(), QStringLiteral("select count(*) from tbl_collect where FUNCTION_TYPE=3 and LEVEL_ID=%1")
                                .arg(levelId));
    }

private Q_SLOTS:
    void init()
    {
        m_scratch = std::make_unique<testsupport::ScratchDatabase>();
        testsupport::BankBuilder bank(db());
        bank.node(110, -1, QStringLiteral("药学"), 1, 0).node(111, 110, QStringLiteral("第一章"), 1, store::NodeKind::Single);
        // The questions the tests answer and file: a schedule counts only
        // what the bank holds.
        for (qint64 id = 501; id <= 530; ++id)
            bank.single(testsupport::Question(id, 111, int(id - 500), QStringLiteral("题干%1").arg(id)),
                        testsupport::letteredOptions(id, 4), QStringLiteral("B"));
        m_rules = ScheduleRules();
    }

    // A first wrong answer files the question in the wrong-answer book once,
    // logs it whole and schedules it for the next day; a right answer the day
    // after is a review that pushes the next one further out.
    void wrongAnswerFilesAndSchedules()
    {
        QCOMPARE(give(answer(501, false, on(kDay))), kDay.addDays(1));
        QCOMPARE(bookRows(501), 1);
        QCOMPARE(rowsText(db(), QStringLiteral("select LEVEL_ID, LEVEL_TYPE, ANSWERED_AT, STUDY_DAY, ANSWER, IS_RIGHT, "
                                               "SECONDS, SOURCE from ZT_REVIEW_LOG")),
                 QStringList{QStringLiteral("501|1|2026-12-14 20:00:00|2026-12-14|A|0|12|practice")});
        const std::optional<QDate> next = give(answer(501, true, on(kDay.addDays(1)), AnswerSource::Collection));
        QVERIFY(next && *next > kDay.addDays(2));
        QCOMPARE(bookRows(501), 1);
        QCOMPARE(study::nextDue(db(), 501, 1), next);
        QCOMPARE(scalar(db(), QStringLiteral("select count(*) from ZT_REVIEW_LOG")), 2);
        QCOMPARE(rowsText(db(), QStringLiteral("select REPS, LAPSES from ZT_REVIEW_CARD")), QStringList{"2|1"});
    }

    // Off the schedule a right answer is only logged.
    void rightAnswerOffTheScheduleIsOnlyLogged()
    {
        QCOMPARE(give(answer(502, true, on(kDay))), std::nullopt);
        QCOMPARE(bookRows(502), 0);
        QCOMPARE(scalar(db(), QStringLiteral("select count(*) from ZT_REVIEW_CARD")), 0);
        QCOMPARE(scalar(db(), QStringLiteral("select IS_RIGHT from ZT_REVIEW_LOG where LEVEL_ID=502")), 1);
        QVERIFY(study::dueItems(db(), kDay).isEmpty());
    }

    // The store follows the memory model answer for answer: a wrong answer,
    // then right ones the same day and 1, 3, 8 and 21 days later, leave the
    // stability of the shared figures and the interval it gives.
    void answersFollowTheModel()
    {
        QDate day = kDay;
        std::optional<QDate> due;
        const int gaps[] = {0, 0, 1, 3, 8, 21};
        for (int i = 0; i < 6; ++i) {
            day = day.addDays(gaps[i]);
            due = give(answer(503, i > 0, on(day, 9 + i)));
        }
        const double s = scalar(db(), QStringLiteral("select cast(STABILITY * 100000 as integer) from ZT_REVIEW_CARD")) / 1e5;
        QVERIFY2(std::abs(s - 53.62691) < 1e-4, qPrintable(QString::number(s)));
        QCOMPARE(due, day.addDays(54));
    }

    // Favourites are on the schedule from the moment they are filed: due at
    // once until first answered; earlier wrong-answer-book rows too.
    void favouritesAndEarlierBookRowsAreDueAtOnce()
    {
        testsupport::BankBuilder(db()).collect(504, 1, 111, store::CollectKind::Favourite)
            .collect(505, 1, 111, store::CollectKind::WrongBook)
            .collect(505, 1, 111, store::CollectKind::WrongBook)
            .collect(506, 1, 111, store::CollectKind::StudyNote);
        const QList<study::DueItem> due = study::dueItems(db(), kDay);
        QCOMPARE(due.size(), 2);
        QCOMPARE(due.at(0).levelId, 504);
        QCOMPARE(due.at(1).levelId, 505);
        QVERIFY(!due.at(0).reviewed && due.at(0).due == kDay);
        // A right answer is the favourite's first review.
        QCOMPARE(give(answer(504, true, on(kDay))), kDay.addDays(2));
        QCOMPARE(bookRows(504), 0);
        QCOMPARE(study::dueItems(db(), kDay).size(), 1);
    }

    // Most overdue first; leaving both collections ends the schedule and
    // keeps the log; filed again, the item goes on from its memory state.
    void dueOrderAndLeavingTheSchedule()
    {
        give(answer(507, false, on(kDay.addDays(-5))));
        give(answer(508, false, on(kDay.addDays(-9))));
        give(answer(509, false, on(kDay)));
        QList<study::DueItem> due = study::dueItems(db(), kDay);
        QCOMPARE(due.size(), 2);
        QCOMPARE(due.at(0).levelId, 508);
        QCOMPARE(due.at(0).due, kDay.addDays(-8));
        QCOMPARE(due.at(1).levelId, 507);
        QCOMPARE(study::dueItems(db(), kDay.addDays(1)).size(), 3);

        db().exec(QStringLiteral("delete from tbl_collect where LEVEL_ID=508"));
        due = study::dueItems(db(), kDay);
        QCOMPARE(due.size(), 1);
        QCOMPARE(study::nextDue(db(), 508, 1), std::nullopt);
        QCOMPARE(scalar(db(), QStringLiteral("select count(*) from ZT_REVIEW_LOG where LEVEL_ID=508")), 1);
        // Answered right while off the schedule: logged, not reviewed.
        QCOMPARE(give(answer(508, true, on(kDay))), std::nullopt);
        QCOMPARE(scalar(db(), QStringLiteral("select REPS from ZT_REVIEW_CARD where LEVEL_ID=508")), 1);
        testsupport::BankBuilder(db()).collect(508, 1, 111, store::CollectKind::Favourite);
        QCOMPARE(study::nextDue(db(), 508, 1), kDay.addDays(-8));
    }

    // The study day begins at four in the morning, or at the hour set.
    void theDayBeginsAtFour_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<int>("startHour");
        QTest::addColumn<QDate>("day");
        QTest::newRow("just after midnight") << QDateTime(kDay, QTime(0, 30)) << 4 << kDay.addDays(-1);
        QTest::newRow("03:59") << QDateTime(kDay, QTime(3, 59, 59)) << 4 << kDay.addDays(-1);
        QTest::newRow("04:00") << QDateTime(kDay, QTime(4, 0)) << 4 << kDay;
        QTest::newRow("late evening") << QDateTime(kDay, QTime(23, 59)) << 4 << kDay;
        QTest::newRow("midnight start") << QDateTime(kDay, QTime(0, 30)) << 0 << kDay;
    }
    void theDayBeginsAtFour()
    {
        QFETCH(QDateTime, at);
        QFETCH(int, startHour);
        QFETCH(QDate, day);
        QCOMPARE(study::studyDay(at, startHour), day);
        m_rules.dayStartHour = startHour;
        give(answer(510, false, at));
        QCOMPARE(testsupport::scalarText(db(), QStringLiteral("select STUDY_DAY from ZT_REVIEW_LOG")),
                 day.toString(Qt::ISODate));
        QCOMPARE(study::nextDue(db(), 510, 1), day.addDays(1));
    }

    // Nothing falls due after an exam date ahead; a past one caps nothing.
    void theExamDateCapsIntervals()
    {
        m_rules.examDay = kDay.addDays(20);
        QDate day = kDay;
        give(answer(511, false, on(day)));
        std::optional<QDate> due;
        for (int i = 0; i < 8; ++i) {
            day = day.addDays(2);
            due = give(answer(511, true, on(day)));
            QVERIFY2(due && *due <= m_rules.examDay, qPrintable(due->toString(Qt::ISODate)));
        }
        QCOMPARE(*due, m_rules.examDay);
        QCOMPARE(study::maxIntervalOn(m_rules, kDay), 20);
        m_rules.examDay = kDay.addDays(-1);
        QCOMPARE(study::maxIntervalOn(m_rules, kDay), study::fsrs::kMaxInterval);
        QVERIFY(*give(answer(511, true, on(day.addDays(30)))) > day.addDays(60));
    }

    // A clock set back: the review counts as one on the same day as the last.
    void aClockSetBackCountsAsTheSameDay()
    {
        give(answer(512, false, on(kDay)));
        const double before = scalar(db(), QStringLiteral("select cast(STABILITY * 1e9 as integer) from ZT_REVIEW_CARD")) / 1e9;
        give(answer(512, true, on(kDay.addDays(-3))));
        const double after = scalar(db(), QStringLiteral("select cast(STABILITY * 1e9 as integer) from ZT_REVIEW_CARD")) / 1e9;
        const double sameDay = study::fsrs::nextState({before, 6.4133}, 0, study::fsrs::Grade::Good).stability;
        QVERIFY2(std::abs(after - sameDay) < 1e-6, qPrintable(QStringLiteral("%1 vs %2").arg(after).arg(sameDay)));
    }

    // The home card's figures: due today, due in the week after, and the
    // mean chance of recall on the exam day.
    void outlookCountsAndRetention()
    {
        m_rules.examDay = kDay.addDays(30);
        give(answer(513, false, on(kDay.addDays(-2))));              // due yesterday
        give(answer(514, false, on(kDay)));                          // due tomorrow
        testsupport::BankBuilder(db()).collect(515, 1, 111, store::CollectKind::Favourite); // never answered
        const study::Outlook o = study::outlook(db(), m_rules, kDay);
        QCOMPARE(o.scheduled, 3);
        QCOMPARE(o.dueToday, 2);
        QCOMPARE(o.dueNextWeek, 1);
        // Counted as the home countdown counts: 29 whole days and a part are left.
        QCOMPARE(o.daysToExam, 29);
        QVERIFY(o.examRetention);
        const double s = study::fsrs::kDefaultWeights[0];
        const double expected =
            (study::fsrs::retrievability(32, s) + study::fsrs::retrievability(30, s) + 0.0) / 3.0;
        QVERIFY2(std::abs(*o.examRetention - expected) < 1e-9, qPrintable(QString::number(*o.examRetention)));
        m_rules.examDay = QDate();
        QVERIFY(!study::outlook(db(), m_rules, kDay).examRetention);
    }

    // The figures kept between readings follow every change that moves them:
    // an answer, a question leaving the schedule, one joining it, another
    // exam date; each reading equals one made with nothing kept.
    void outlookKeptFiguresFollowEveryChange()
    {
        m_rules.examDay = kDay.addDays(40);
        QStringList faults;
        const auto check = [&](const char *step) {
            const study::Outlook kept = study::outlook(db(), m_rules, kDay);
            const study::Outlook again = study::outlook(db(), m_rules, kDay); // read back
            db().exec(QStringLiteral("delete from ZT_REVIEW_SUMS"));
            const study::Outlook fresh = study::outlook(db(), m_rules, kDay);
            const auto same = [](const study::Outlook &a, const study::Outlook &b) {
                return a.scheduled == b.scheduled && a.dueToday == b.dueToday && a.dueNextWeek == b.dueNextWeek &&
                       a.examRetention.has_value() == b.examRetention.has_value() &&
                       (!a.examRetention || std::abs(*a.examRetention - *b.examRetention) < 1e-12);
            };
            if (!same(kept, fresh) || !same(again, fresh))
                faults << QString::fromUtf8(step);
            return fresh;
        };
        give(answer(521, false, on(kDay.addDays(-3))));
        give(answer(522, false, on(kDay.addDays(-1))));
        const study::Outlook first = check("two answers");
        QCOMPARE(first.scheduled, 2);

        give(answer(521, true, on(kDay)));
        const study::Outlook reviewed = check("a review");
        QVERIFY(*reviewed.examRetention > *first.examRetention);

        db().exec(QStringLiteral("delete from tbl_collect where LEVEL_ID=522"));
        QCOMPARE(check("leaving the schedule").scheduled, 1);

        testsupport::BankBuilder(db()).collect(523, 1, 111, store::CollectKind::Favourite);
        const study::Outlook joined = check("a favourite joining");
        QCOMPARE(joined.scheduled, 2);
        QCOMPARE(joined.dueToday, 1);

        m_rules.examDay = kDay.addDays(5);
        const study::Outlook sooner = check("an exam date sooner");
        QVERIFY(*sooner.examRetention > *joined.examRetention);

        // One answered question out, one never answered in: as many as before.
        db().exec(QStringLiteral("delete from tbl_collect where LEVEL_ID=521"));
        testsupport::BankBuilder(db()).collect(524, 1, 111, store::CollectKind::Favourite);
        const study::Outlook swapped = check("one out, one in");
        QCOMPARE(swapped.scheduled, 2);
        QCOMPARE(*swapped.examRetention, 0.0);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
    }

    // An answer of a question the wrong-answer book files under another
    // type (the exam's part type, a chapter's type) reviews the book's row:
    // no second row, no second schedule.
    void anAnswerUnderAnotherTypeReviewsTheBooksRow_data()
    {
        QTest::addColumn<bool>("right");
        QTest::newRow("wrong") << false;
        QTest::newRow("right") << true;
    }
    void anAnswerUnderAnotherTypeReviewsTheBooksRow()
    {
        QFETCH(bool, right);
        give(answer(525, false, on(kDay)));
        AnswerRecord other = answer(525, right, on(kDay.addDays(1)), AnswerSource::Exam);
        other.levelType = 8;
        QVERIFY(give(other));
        QCOMPARE(rowsText(db(), QStringLiteral("select LEVEL_TYPE from tbl_collect where FUNCTION_TYPE=3")),
                 QStringList{QStringLiteral("1")});
        QCOMPARE(rowsText(db(), QStringLiteral("select LEVEL_TYPE, REPS from ZT_REVIEW_CARD")),
                 QStringList{QStringLiteral("1|2")});
        // The log keeps the answer as given.
        QCOMPARE(scalar(db(), QStringLiteral("select count(*) from ZT_REVIEW_LOG where LEVEL_TYPE=8")), 1);
        // The book's page, shown under either type, names the one review day.
        QCOMPARE(study::reviewLines(db(), {525}, 8, kDay), study::reviewLines(db(), {525}, 1, kDay));
    }

    // Questions the bank no longer has are in no figure and are named apart.
    void questionsTheBankLacksAreLeftOut()
    {
        m_rules.examDay = kDay.addDays(10);
        give(answer(526, false, on(kDay.addDays(-1))));
        testsupport::BankBuilder(db()).collect(9001, 1, 111, store::CollectKind::WrongBook)
            .collect(9002, 2, 111, store::CollectKind::Favourite)
            .collect(527, 7, 111, store::CollectKind::WrongBook); // a case question the bank keeps elsewhere
        QList<study::DueItem> gone;
        const QList<study::DueItem> due = study::dueItems(db(), kDay, &gone);
        QCOMPARE(due.size(), 1);
        QCOMPARE(due.at(0).levelId, 526);
        QCOMPARE(gone.size(), 3);
        QList<int> forecast;
        const study::Outlook o = study::outlook(db(), m_rules, kDay, &forecast, 30);
        QCOMPARE(o.scheduled, 1);
        QCOMPARE(o.dueToday, 1);
        QCOMPARE(forecast.value(0), 1);
        QVERIFY(o.examRetention && *o.examRetention > 0.0);
    }

    // A new exam date moves every card due after it onto it; a date passed,
    // or today's, moves nothing.
    void anEarlierExamDateMovesLaterCards()
    {
        give(answer(528, false, on(kDay)));
        give(answer(529, false, on(kDay)));
        db().exec(QStringLiteral("update ZT_REVIEW_CARD set DUE_DAY = case LEVEL_ID when 528 then '2027-01-20' "
                                 "else '2026-12-18' end"));
        QCOMPARE(study::fitScheduleToExam(db(), kDay, kDay), 0);
        QCOMPARE(study::fitScheduleToExam(db(), kDay.addDays(-3), kDay), 0);
        QCOMPARE(study::fitScheduleToExam(db(), QDate(2026, 12, 20), kDay), 1);
        QCOMPARE(rowsText(db(), QStringLiteral("select LEVEL_ID, DUE_DAY from ZT_REVIEW_CARD order by LEVEL_ID")),
                 (QStringList{QStringLiteral("528|2026-12-20"), QStringLiteral("529|2026-12-18")}));
    }

    // The exam's answers arrive together; a failure writes none of them.
    void answersTogetherAllOrNothing()
    {
        const QList<AnswerRecord> paper{answer(516, false, on(kDay), AnswerSource::Exam),
                                        answer(517, true, on(kDay), AnswerSource::Exam)};
        study::recordAnswers(db(), paper, m_rules, fileInBook);
        QCOMPARE(rowsText(db(), QStringLiteral("select LEVEL_ID, IS_RIGHT, coalesce(SECONDS, 'none'), SOURCE from "
                                               "ZT_REVIEW_LOG order by ID")),
                 (QStringList{"516|0|none|exam", "517|1|none|exam"}));
        QCOMPARE(bookRows(516), 1);

        const auto failing = [](store::Database &, qint64, qint64, qint64) {
            throw store::DbError(QStringLiteral("disk full"));
        };
        QVERIFY_THROWS_EXCEPTION(store::DbError, study::recordAnswers(db(), {answer(518, true, on(kDay)),
                                                                              answer(519, false, on(kDay))},
                                                                     m_rules, failing));
        QCOMPARE(scalar(db(), QStringLiteral("select count(*) from ZT_REVIEW_LOG")), 2);
        QCOMPARE(bookRows(519), 0);
    }
};

QTEST_GUILESS_MAIN(TestReview)
#include "tst_review.moc"
