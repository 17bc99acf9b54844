/*
 * Fills an existing bank with a made-up study history. It reads the answerable questions first and
 * upgrades the schema so the target tables exist. Then, inside one transaction, it writes
 * review-log answers spread over the days, wrong-answer-book entries with review cards, and exam
 * hand-ins for each question type in problem_type_config. After the commit it refreshes the study
 * sums. One SplitMix64 seeded from the options makes every random draw, so the output for a seed
 * depends on the order of the draws.
 */
#include "tools/qbank/SynthStudy.h"

#include "exam/ExamHistory.h"
#include "exam/Scoring.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/Migrations.h"
#include "study/Review.h"
#include "study/Stats.h"
#include "tools/qbank/Synth.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qbank {

namespace {

// One answerable question: its id, its tree, and the kind number taken from the query's third
// column.
struct Item {
    qint64 levelId;
    qint64 treeId;
    int kind;
};

// Every question a page marks, with the kind its chapter files it under.
std::vector<Item> answerableItems(store::Database &db)
{
    std::vector<Item> out;
    // Each table gets a fixed kind number (1, 2, 3, 4, 8, 9). Rows whose UPPER_LEVEL_ID is -1 are
    // left out, as are exercise rows of LEVEL_TYPE 6 and shared-option rows without an answer.
    // Ordering by LEVEL_ID matters: the log picks from a prefix of this list and the schedule
    // picks evenly spaced positions in it.
    store::Statement st = db.prepare(QStringLiteral(
        "select LEVEL_ID, TREE_ID, 1 from ICOM_RADIO_LEVEL_TABLE union all "
        "select LEVEL_ID, TREE_ID, 2 from ICOM_CHECK_LEVEL_TABLE union all "
        "select LEVEL_ID, TREE_ID, 3 from ICOM_ALL_LEVEL_TABLE where UPPER_LEVEL_ID <> -1 union all "
        "select LEVEL_ID, TREE_ID, 4 from ICOM_EXERCISE_LEVEL_TABLE where UPPER_LEVEL_ID <> -1 and LEVEL_TYPE <> 6 "
        "union all select LEVEL_ID, TREE_ID, 8 from ICOM_B_RADIO_LEVEL_TABLE where UPPER_LEVEL_ID <> -1 union all "
        "select LEVEL_ID, TREE_ID, 9 from ICOM_GB_RADIO_LEVEL_TABLE where ANSWER is not null and ANSWER <> '' "
        "order by 1"));
    while (st.next())
        out.push_back({st.integer(0), st.integer(1), static_cast<int>(st.integer(2))});
    return out;
}

// Seconds a candidate takes: a typical time per kind, spread log-normally.
qint64 secondsFor(int kind, SplitMix64 &random)
{
    // Kinds not named in the switch keep 45 seconds.
    double typical = 45;
    switch (kind) {
    case store::NodeKind::Multiple:
        typical = 65;
        break;
    case store::NodeKind::CaseGroup:
        typical = 75;
        break;
    case store::NodeKind::SharedOption:
        typical = 35;
        break;
    case store::NodeKind::Reading:
        typical = 90;
        break;
    default:
        break;
    }
    // Twelve uniforms in [0, 1) minus 6 approximate a standard normal. For a Multiple question
    // with normal = 1, the time is 65 * exp(0.45) ≈ 102 seconds, and the result is clamped to
    // 3..900.
    double normal = -6.0;
    for (int i = 0; i < 12; ++i)
        normal += random.below(1000000) / 1e6;
    return std::clamp<qint64>(std::llround(typical * std::exp(0.45 * normal)), 3, 900);
}

} // namespace

StudySynthResult synthesizeStudy(store::Database &db, const StudySynthOptions &o)
{
    StudySynthResult result;
    store::upgradeSchema(db);
    // With the default 730 days, first is 729 days before last, so the range covers 730 dates
    // inclusive.
    const QDate last = o.lastDay.isValid() ? o.lastDay : QDate::currentDate();
    const int days = std::max(o.logDays, 1);
    const QDate first = last.addDays(-(days - 1));
    // An empty bank skips the log and the schedule, but hand-ins are still written.
    const std::vector<Item> items = answerableItems(db);
    SplitMix64 random(o.seed);

    store::Transaction tx(db);
    if (!items.empty() && o.logRows > 0) {
        store::Statement log = db.prepare(
            QStringLiteral("insert into ZT_REVIEW_LOG (LEVEL_ID, LEVEL_TYPE, ANSWERED_AT, STUDY_DAY, ANSWER, IS_RIGHT, "
                           "SECONDS, SOURCE) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
        // Three of the five entries are practice, so about 60% of answers come from practice.
        const QString sources[] = {QStringLiteral("practice"), QStringLiteral("practice"), QStringLiteral("practice"),
                                   QStringLiteral("review"), QStringLiteral("collection")};
        // Some days more, some less, some none (never the last, so the
        // streak ends today); weekends busier.
        std::vector<double> weight(static_cast<std::size_t>(days));
        double total = 0;
        for (int d = 0; d < days; ++d) {
            const QDate day = first.addDays(d);
            // Each day except the last has a 12% chance of weight 0. Other days weigh 0.3..1.299,
            // plus 0.6 on Saturday and Sunday. The last day always weighs at least 0.3, so total
            // is never zero.
            const bool rest = d != days - 1 && random.below(100) < 12;
            weight[static_cast<std::size_t>(d)] = rest ? 0.0 : 0.3 + random.below(1000) / 1000.0 + (day.dayOfWeek() >= 6 ? 0.6 : 0.0);
            total += weight[static_cast<std::size_t>(d)];
        }
        // A candidate works through the bank: early days favour the first
        // chapters, and accuracy rises over the months.
        qint64 written = 0;
        double cumulative = 0;
        for (int dayIndex = 0; dayIndex < days; ++dayIndex) {
            cumulative += weight[static_cast<std::size_t>(dayIndex)];
            // The running target is rounded from the cumulative weight. For example, 1000 rows
            // with a weight total of 10 and a cumulative of 2.5 gives 250 rows so far. The last
            // day writes up to exactly logRows, which absorbs any rounding.
            const qint64 upTo = dayIndex == days - 1 ? o.logRows : std::llround(o.logRows * cumulative / total);
            const QDate day = first.addDays(dayIndex);
            const double progress = static_cast<double>(dayIndex + 1) / days;
            for (; written < upTo; ++written) {
                // Answers come from a prefix of the items that grows with progress. With 600 items
                // on day 73 of 730, that prefix is the first 60 items, and it is never fewer than
                // 1.
                const auto reach = std::max<std::size_t>(1, static_cast<std::size_t>(progress * static_cast<double>(items.size())));
                const Item &item = items[static_cast<std::size_t>(random.next() % reach)];
                // Accuracy rises linearly, from about 55% on the first day to 85% on the last.
                const bool right = random.below(1000) < static_cast<int>(550 + 300 * progress);
                // Answer times fall between 08:00 and 21:59, with seconds always zero.
                const QString at = day.toString(QStringLiteral("yyyy-MM-dd")) +
                                   QStringLiteral("T%1:%2:00").arg(8 + random.below(14), 2, 10, QLatin1Char('0'))
                                       .arg(random.below(60), 2, 10, QLatin1Char('0'));
                // A right answer is stored as "B" and a wrong one as "A".
                log.bindAll(item.levelId, qint64(item.kind), at, day.toString(QStringLiteral("yyyy-MM-dd")),
                            right ? QStringLiteral("B") : QStringLiteral("A"), qint64(right ? 1 : 0),
                            secondsFor(item.kind, random), sources[random.below(5)]);
                log.run();
                log.reset();
            }
        }
        // Every day's loop writes up to its target, and the last day's target is logRows, so
        // exactly the requested count is written.
        result.logRows = o.logRows;
    }

    if (!items.empty() && o.scheduled > 0) {
        store::Statement book = db.prepare(QStringLiteral(
            "insert into tbl_collect (LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE) values (?1, ?2, ?3, ?4)"));
        store::Statement card = db.prepare(
            QStringLiteral("insert or replace into ZT_REVIEW_CARD (LEVEL_ID, LEVEL_TYPE, STABILITY, DIFFICULTY, "
                           "LAST_DAY, DUE_DAY, REPS, LAPSES) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
        // The count is capped at the number of items. The index i * size / count then spreads the
        // picks evenly without repeats; for example, 1000 items and 250 scheduled takes every
        // fourth item.
        const int count = std::min<int>(o.scheduled, static_cast<int>(items.size()));
        for (int i = 0; i < count; ++i) {
            const Item &item = items[static_cast<std::size_t>(i) * items.size() / static_cast<std::size_t>(count)];
            book.bindAll(item.levelId, qint64(item.kind), item.treeId, qint64(store::CollectKind::WrongBook)).run();
            book.reset();
            // The due day falls from 3 days before last up to 180 days after it, and stability is
            // 1.0..200.9. The previous review day is due minus the whole stability in days, at
            // least 1: dueIn 10 with stability 25.3 puts it 15 days before last. Difficulty is
            // 1.0..9.9, reps 1..12 and lapses 0..3.
            const int dueIn = random.between(-3, 180);
            const double stability = 1.0 + random.below(2000) / 10.0;
            card.bindAll(item.levelId, qint64(item.kind), stability, 1.0 + random.below(90) / 10.0,
                         last.addDays(dueIn - std::max(1, static_cast<int>(stability))).toString(Qt::ISODate),
                         last.addDays(dueIn).toString(Qt::ISODate), qint64(1 + random.below(12)), qint64(random.below(4)))
                .run();
            card.reset();
        }
        result.scheduled = count;
    }

    if (o.handIns > 0) {
        struct Part {
            qint64 id;
            QString title;
            int questions;
            qint64 valueCents;
        };
        QList<Part> parts;
        store::Statement config =
            db.prepare(QStringLiteral("select SUBJECT_TYPE_ID, SUBJECT_TYPE_TITLE from problem_type_config"));
        // The first question type gets 20 questions and every later one gets 15.
        const int sizes[] = {20, 15, 15, 15};
        while (config.next()) {
            const int questions = sizes[std::min<qsizetype>(parts.size(), 3)];
            parts.append({config.integer(0), config.text(1), questions, exam::questionValueCents(config.integer(0), questions, 100)});
        }
        for (int h = 0; h < o.handIns; ++h) {
            const double progress = static_cast<double>(h + 1) / o.handIns;
            QList<exam::ScoreRow> rows;
            for (const Part &p : parts) {
                exam::ScoreRow row;
                row.subjectTypeId = p.id;
                row.title = p.title;
                row.problemTotal = p.questions;
                // The right count moves from about 40% toward 75% of the questions, then gets ±3
                // and is clamped to the range. For example, 20 questions on the final hand-in
                // gives 15 ± 3.
                row.rightTotal = std::clamp(static_cast<int>(std::lround(p.questions * (0.4 + 0.35 * progress))) +
                                                random.between(-3, 3),
                                            0, p.questions);
                row.valueCents = p.valueCents;
                row.scoreTotalCents = p.valueCents * p.questions;
                row.scoreCents = p.valueCents * row.rightTotal;
                rows.append(row);
            }
            // The hand-ins split the range into handIns + 1 equal steps. With 730 days and 3
            // hand-ins, they fall 182, 365 and 547 days after first.
            const QDate day = first.addDays(static_cast<int>(static_cast<qint64>(h + 1) * days / (o.handIns + 1)));
            exam::recordHandIn(db, QDateTime(day, QTime(15, random.below(60))), 60 + random.below(60), rows);
        }
        result.handIns = o.handIns;
    }
    // The commit comes before the refresh, so the sums are computed over the rows just written.
    tx.commit();
    study::refreshStudySums(db);
    return result;
}

} // namespace qbank
