/*
 * Reads everything the plan needs from the database into one StudyModel. scanLog() walks the
 * answer log once and yields answers, per-day seconds and pace sums. StudyModel::build() replays
 * memory and merges the key-ordered bank and history. readStudyModel() then prices each untimed
 * answer at its kind's smoothed pace. Pace draws each kind's mean towards a default until the kind
 * has enough timed answers.
 */
#include "study/StudyModel.h"

#include "store/Database.h"
#include "study/AnswerKey.h"
#include "study/MemoryWeights.h"
#include "study/StudyLog.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace study {

namespace {

// answers follow log order; untimed holds per-day, per-kind counts of answers with NULL seconds,
// priced later once the pace is known.
struct LogScan {
    std::vector<LoggedAnswer> answers;
    Pace pace;
    QHash<qint32, double> timed; // seconds given by day
    struct Untimed {
        qint32 day;
        int kind;
        int answers;
    };
    std::vector<Untimed> untimed;
};

// Lets the unique_ptr finalize the statement on every exit, including the throws below.
struct FinalizeStatement {
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};

// The log in the order given, with its seconds, in one pass over a million
// rows: no text made of the rows, a study day parsed once for the rows of
// that day that follow one another. A row whose study day is not a date is
// left out (and counted).
LogScan scanLog(store::Database &db)
{
    // Columns 0 to 4 are read by index below, so their order here matters.
    static const char sql[] = "select LEVEL_ID, LEVEL_TYPE, STUDY_DAY, IS_RIGHT, SECONDS from ZT_REVIEW_LOG order by ID";
    sqlite3_stmt *raw = nullptr;
    if (const int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &raw, nullptr); rc != SQLITE_OK) {
        sqlite3_finalize(raw);
        throw store::DbError(QStringLiteral("the answer log cannot be read: %1")
                                 .arg(QString::fromUtf8(sqlite3_errmsg(db.handle()))),
                             rc);
    }
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> st(raw);

    LogScan scan;
    // Kinds 0 to 15 are summed in arrays and handed over once at the end; any other kind goes
    // straight to the Pace or to untimed row by row.
    constexpr int kKinds = 16;
    std::array<double, kKinds> kindSeconds{};
    std::array<double, kKinds> kindAnswers{};
    std::array<int, kKinds> untimedOfDay{};
    // Holds the first 10 bytes of the last study day parsed. It is not null-terminated and is
    // compared with memcmp only.
    char dayText[10] = {};
    qint32 day = 0;
    qint32 flushedDay = 0;
    double secondsOfDay = 0.0;
    qint64 skipped = 0;
    // Adds the finished day's seconds and untimed counts. A flushedDay of 0 means no day has
    // started yet.
    const auto flushDay = [&] {
        if (flushedDay == 0)
            return;
        if (secondsOfDay > 0.0)
            scan.timed[flushedDay] += secondsOfDay;
        for (int k = 0; k < kKinds; ++k)
            if (untimedOfDay[static_cast<std::size_t>(k)] > 0)
                scan.untimed.push_back({flushedDay, k, untimedOfDay[static_cast<std::size_t>(k)]});
        untimedOfDay.fill(0);
        secondsOfDay = 0.0;
    };
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        const auto *text = sqlite3_column_text(st.get(), 2);
        // Ten bytes are needed for a yyyy-MM-dd day; shorter or NULL values are skipped.
        if (!text || sqlite3_column_bytes(st.get(), 2) < 10) {
            ++skipped;
            continue;
        }
        // Rows of the same day parse nothing. After an invalid day, day is 0, which forces a new
        // parse on the next row.
        if (day == 0 || std::memcmp(text, dayText, sizeof dayText) != 0) {
            std::memcpy(dayText, text, sizeof dayText);
            // Only the first 10 bytes are parsed, so any text after the date is ignored.
            const QDate date = QDate::fromString(QString::fromLatin1(dayText, sizeof dayText), Qt::ISODate);
            day = date.isValid() ? static_cast<qint32>(date.toJulianDay()) : 0;
        }
        if (day == 0) {
            ++skipped;
            continue;
        }
        // The log need not be grouped by day. A day that comes back later is flushed again: its
        // timed seconds add to the same entry and its untimed counts get another entry.
        if (day != flushedDay) {
            flushDay();
            flushedDay = day;
        }
        const int kind = bankKindOf(sqlite3_column_int64(st.get(), 1));
        scan.answers.push_back(LoggedAnswer{ItemKey{sqlite3_column_int64(st.get(), 0), kind}, day,
                                            sqlite3_column_int64(st.get(), 3) != 0});
        const bool small = kind >= 0 && kind < kKinds;
        if (sqlite3_column_type(st.get(), 4) == SQLITE_NULL) {
            if (small)
                ++untimedOfDay[static_cast<std::size_t>(kind)];
            else
                scan.untimed.push_back({day, kind, 1});
            continue;
        }
        // Seconds are clamped to 0 through kLongest, so 900 becomes 600 and -5 becomes 0. A zero
        // lands in neither the untimed counts nor the pace.
        const auto seconds = static_cast<int>(std::clamp<sqlite3_int64>(sqlite3_column_int64(st.get(), 4), 0, Pace::kLongest));
        secondsOfDay += seconds;
        if (seconds <= 0)
            continue;
        if (small) {
            kindSeconds[static_cast<std::size_t>(kind)] += seconds;
            kindAnswers[static_cast<std::size_t>(kind)] += 1.0;
        } else {
            scan.pace.add(kind, seconds);
        }
    }
    // Any stop other than SQLITE_DONE throws, and the partial scan is discarded.
    if (rc != SQLITE_DONE)
        throw store::DbError(QStringLiteral("the answer log cannot be read: %1")
                                 .arg(QString::fromUtf8(sqlite3_errmsg(db.handle()))),
                             rc);
    // The last day has no following day to flush it.
    flushDay();
    // Kinds with no timed answers pass 0 answers, which Pace::add ignores.
    for (int k = 0; k < kKinds; ++k)
        scan.pace.add(k, kindSeconds[static_cast<std::size_t>(k)], kindAnswers[static_cast<std::size_t>(k)]);
    if (skipped > 0)
        qCWarning(lcStudy) << skipped << "answers of the log have no study day that is a date; left out of the plan";
    return scan;
}

} // namespace

void Pace::add(int kind, int seconds)
{
    if (seconds > 0)
        add(kind, std::min(seconds, kLongest), 1.0);
}

// Zero or negative answers leave the kind without an entry, so secondsOf() gives it the default.
void Pace::add(int kind, double seconds, double answers)
{
    if (answers <= 0.0)
        return;
    Sum &s = m_kinds[kind];
    s.seconds += seconds;
    s.answers += answers;
}

// Smoothed mean of (seconds + kPull·default) / (answers + kPull). No answers gives 1200/20 = 60;
// five answers totalling 100 s give 1300/25 = 52.
double Pace::secondsOf(int kind) const
{
    const Sum s = m_kinds.value(kind);
    return (s.seconds + kPull * kDefaultSeconds) / (s.answers + kPull);
}

StudyModel StudyModel::build(std::vector<BankQuestion> bank, Blueprint blueprint, ReviewHistory history,
                             const fsrs::Parameters &parameters, Pace pace)
{
    StudyModel m;
    m.bank = std::move(bank);
    m.blueprint = std::move(blueprint);
    m.history = std::move(history);
    m.parameters = parameters;
    m.pace = std::move(pace);
    m.memory = replayMemory(m.history, parameters);
    m.firstSight = FirstSight(m.history, m.bank);
    // -1 stays for bank questions the log never names.
    m.answered.assign(m.bank.size(), -1);
    // Both in key order: one pass.
    std::size_t h = 0;
    for (std::size_t i = 0; i < m.bank.size(); ++i) {
        while (h < m.history.items.size() && m.history.items[h] < m.bank[i].key)
            ++h;
        if (h < m.history.items.size() && m.history.items[h] == m.bank[i].key)
            m.answered[i] = static_cast<qint32>(h);
    }
    return m;
}

// A day before the last answer counts as zero days elapsed, so recall cannot exceed its value on
// the day of that answer.
double StudyModel::chanceOn(std::size_t i, qint32 day) const
{
    const qint32 h = answered[i];
    const BankQuestion &q = bank[i];
    if (h < 0)
        return firstSight.chance(q.key.kind, q.treeId);
    const ItemMemory &mem = memory[static_cast<std::size_t>(h)];
    const double recall = fsrs::retrievability(double(std::max(day - mem.lastDay, 0)), mem.stability, parameters);
    return chanceRight(recall, q.guess);
}

bool StudyModel::answeredOn(std::size_t i, qint32 day) const
{
    const qint32 h = answered[i];
    if (h < 0)
        return false;
    // history.first[h] to first[h+1] is item h's slice of answer days.
    const auto begin = history.day.begin() + history.first[static_cast<std::size_t>(h)];
    const auto end = history.day.begin() + history.first[static_cast<std::size_t>(h) + 1];
    return std::find(begin, end, day) != end;
}

qint32 StudyModel::lastDay(std::size_t i) const
{
    const qint32 h = answered[i];
    return h < 0 ? 0 : memory[static_cast<std::size_t>(h)].lastDay;
}

// Without a log table, the scan stays empty and the pace keeps its default. Three untimed answers
// of a kind with no timed ones then add 180 seconds to their day.
StudyModel readStudyModel(store::Database &db, const PaperRules &rules, double desiredRetention)
{
    std::vector<BankQuestion> bank = readBankQuestions(db);
    Blueprint blueprint = examBlueprint(db, rules, bank);
    LogScan scan;
    if (db.tableExists(QStringLiteral("ZT_REVIEW_LOG")))
        scan = scanLog(db);
    fsrs::Parameters p;
    p.w = keptWeights(db).inUse;
    p.desiredRetention = desiredRetention;
    StudyModel m = StudyModel::build(std::move(bank), std::move(blueprint), historyOf(scan.answers), p, scan.pace);
    m.secondsByDay = std::move(scan.timed);
    // m.pace is the scan's pace copied in by build(), so untimed answers are priced with the same
    // sums.
    for (const LogScan::Untimed &u : scan.untimed)
        m.secondsByDay[u.day] += u.answers * m.pace.secondsOf(u.kind);
    return m;
}

} // namespace study
