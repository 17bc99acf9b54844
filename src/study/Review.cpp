#include "study/Review.h"

#include "base/Clock.h"
#include "base/Settings.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/ExamDate.h"
#include "study/StudyLog.h"

#include <algorithm>
#include <vector>

namespace study {

using store::Database;
using store::Statement;

namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

// The exam files its case-analysis questions under the paper part's type;
// the bank keeps them with the case groups (AnswerKey.h's bankKindOf).
constexpr int kExamCaseAnalysisType = 7;

QString dayText(const QDate &day)
{
    return day.toString(kDayFormat);
}

QDate dayOf(const QString &text)
{
    return QDate::fromString(text, kDayFormat);
}

// An item: LEVEL_ID and level type.
struct ItemKey {
    qint64 levelId;
    qint64 levelType;
    bool operator==(const ItemKey &o) const { return levelId == o.levelId && levelType == o.levelType; }
    bool operator<(const ItemKey &o) const
    {
        return levelId != o.levelId ? levelId < o.levelId : levelType < o.levelType;
    }
};

// The items on the schedule: filed in the wrong-answer book or among the
// favourites, each once whatever the number of its rows, in key order. Read
// from our index of the collections alone and matched against the cards in
// memory: a join of the two tables costs a look-up per item, which on a
// schedule of tens of thousands is what the home page would wait for.
//
// A question the bank no longer has (a bank replaced by a smaller one) is
// left out: no page can show it, so it must not be counted as due, forecast
// or known. Its rows, card and log stay, should a later bank bring it back.
// `missing`, when given, receives those left out.
std::vector<ItemKey> scheduledItems(Database &db, std::vector<ItemKey> *missing = nullptr)
{
    // One pass over the index: each row is kept when the table its level
    // type selects holds its id (a primary-key look-up inside the statement).
    QString inBank;
    for (const store::NodeKindTables &t : store::kNodeKinds) {
        const QString types = t.kind == store::NodeKind::CaseGroup
                                  ? QStringLiteral("%1, %2").arg(t.kind).arg(kExamCaseAnalysisType)
                                  : QString::number(t.kind);
        inBank += (inBank.isEmpty() ? QString() : QStringLiteral(" or ")) +
                  QStringLiteral("(LEVEL_TYPE in (%1) and exists (select 1 from %2 q where q.LEVEL_ID=c.LEVEL_ID))")
                      .arg(types, QLatin1String(t.questionTable));
    }
    Statement st = db.prepare(QStringLiteral("select LEVEL_ID, LEVEL_TYPE, ") + inBank +
                              QStringLiteral(" from tbl_collect c indexed by ZT_COLLECT_SCHEDULE "
                                             "where FUNCTION_TYPE in (?1, ?2)"));
    st.bindAll(qint64(store::CollectKind::Favourite), qint64(store::CollectKind::WrongBook));
    std::vector<ItemKey> out;
    std::vector<ItemKey> gone;
    while (st.next())
        (st.integer(2) != 0 ? out : gone).push_back({st.integer(0), st.integer(1)});
    // Two runs in key order, one per kind: merged, each item once.
    for (std::vector<ItemKey> *v : {&out, &gone}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    if (missing)
        *missing = std::move(gone);
    return out;
}

// Where `key` stands in `items` (sorted); -1 when it is not there.
qsizetype indexOf(const std::vector<ItemKey> &items, const ItemKey &key)
{
    const auto it = std::lower_bound(items.begin(), items.end(), key);
    return it != items.end() && *it == key ? it - items.begin() : -1;
}

// The statements one answer needs, prepared once for a run of answers.
struct Writer {
    explicit Writer(Database &db)
        : log(db.prepare(QStringLiteral("insert into ZT_REVIEW_LOG (LEVEL_ID, LEVEL_TYPE, ANSWERED_AT, STUDY_DAY, "
                                        "ANSWER, IS_RIGHT, SECONDS, SOURCE) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"))),
          member(db.prepare(QStringLiteral("select 1 from tbl_collect where LEVEL_ID=?1 and LEVEL_TYPE=?2 and "
                                           "FUNCTION_TYPE in (?3, ?4) limit 1"))),
          bookType(db.prepare(QStringLiteral("select LEVEL_TYPE from tbl_collect where LEVEL_ID=?1 and "
                                             "FUNCTION_TYPE=?2 order by rowid limit 1"))),
          card(db.prepare(QStringLiteral("select STABILITY, DIFFICULTY, LAST_DAY, REPS, LAPSES from ZT_REVIEW_CARD "
                                         "where LEVEL_ID=?1 and LEVEL_TYPE=?2"))),
          save(db.prepare(QStringLiteral(
              "insert or replace into ZT_REVIEW_CARD (LEVEL_ID, LEVEL_TYPE, STABILITY, DIFFICULTY, LAST_DAY, DUE_DAY, "
              "REPS, LAPSES) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")))
    {
    }

    bool isScheduled(qint64 levelId, qint64 levelType)
    {
        member.bindAll(levelId, levelType, qint64(store::CollectKind::Favourite), qint64(store::CollectKind::WrongBook));
        const bool found = member.next();
        member.reset();
        return found;
    }

    // The level type the wrong-answer book files `levelId` under, whatever
    // type it was answered under; none when the book lacks it.
    std::optional<qint64> filedInBookAs(qint64 levelId)
    {
        bookType.bindAll(levelId, qint64(store::CollectKind::WrongBook));
        std::optional<qint64> type;
        if (bookType.next())
            type = bookType.integer(0);
        bookType.reset();
        return type;
    }

    Statement log;
    Statement member;
    Statement bookType;
    Statement card;
    Statement save;
};

// The item an answer of (levelId, levelType) reviews: itself when it is on
// the schedule; else the wrong-answer book's row of the id, which holds a
// question once whatever type it was answered under (the exam's case
// questions under type 7, their chapter's under 3); none when neither.
std::optional<ItemKey> scheduledAs(Writer &w, qint64 levelId, qint64 levelType)
{
    if (w.isScheduled(levelId, levelType))
        return ItemKey{levelId, levelType};
    if (const std::optional<qint64> filed = w.filedInBookAs(levelId))
        return ItemKey{levelId, *filed};
    return std::nullopt;
}

std::optional<QDate> record(Database &db, Writer &w, const AnswerRecord &a, const ScheduleRules &rules,
                            const BookWriter &book)
{
    const QDate day = studyDay(a.at, rules.dayStartHour);
    // No letters at all is an answer too (a wrong one): kept as an empty text.
    const QString given = a.answer.isNull() ? QStringLiteral("") : a.answer;
    w.log.bindAll(a.levelId, a.levelType, store::formatDateTime(a.at), dayText(day), given, qint64(a.right ? 1 : 0));
    if (a.seconds)
        w.log.bind(7, qint64(std::max(*a.seconds, 0)));
    else
        w.log.bindNull(7);
    w.log.bind(8, sourceName(a.source));
    w.log.run();
    w.log.reset();

    std::optional<ItemKey> item = scheduledAs(w, a.levelId, a.levelType);
    if (!item) {
        // Right answers of questions off the schedule are only logged.
        if (a.right)
            return std::nullopt;
        if (!book)
            throw store::DbError(QStringLiteral("the wrong-answer book cannot be written"));
        book(db, a.levelId, a.levelType, a.treeId);
        item = ItemKey{a.levelId, a.levelType};
    }

    std::optional<fsrs::MemoryState> state;
    int elapsed = 0;
    qint64 reps = 0;
    qint64 lapses = 0;
    w.card.bindAll(item->levelId, item->levelType);
    if (w.card.next() && !w.card.isNull(0) && !w.card.isNull(1)) {
        state = fsrs::MemoryState{w.card.real(0), w.card.real(1)};
        const QDate last = dayOf(w.card.text(2));
        // A clock set back makes a review dated before the last one: it
        // counts as one on the same day.
        elapsed = last.isValid() ? static_cast<int>(std::max<qint64>(last.daysTo(day), 0)) : 0;
        reps = w.card.integer(3);
        lapses = w.card.integer(4);
    }
    w.card.reset();

    const fsrs::Grade grade = a.right ? fsrs::Grade::Good : fsrs::Grade::Again;
    const fsrs::MemoryState next = fsrs::review(state, elapsed, grade, rules.parameters);
    const int interval = fsrs::nextInterval(next.stability, rules.parameters, maxIntervalOn(rules, day));
    const QDate due = day.addDays(interval);
    w.save.bindAll(item->levelId, item->levelType, next.stability, next.difficulty, dayText(day), dayText(due),
                   reps + 1, lapses + (a.right ? 0 : 1));
    w.save.run();
    w.save.reset();
    qCDebug(lcStudy) << "item" << item->levelId << item->levelType << (a.right ? "right" : "wrong") << "→ S" << next.stability
                     << "D" << next.difficulty << "due" << due;
    return due;
}

// A file that could only be read, from before the review's tables existed,
// has nothing scheduled: readers say so rather than fail.
bool hasReviewTables(const Database &db)
{
    return db.tableExists(QStringLiteral("ZT_REVIEW_CARD"));
}

} // namespace

QString sourceName(AnswerSource source)
{
    switch (source) {
    case AnswerSource::Practice:
        return QStringLiteral("practice");
    case AnswerSource::Collection:
        return QStringLiteral("collection");
    case AnswerSource::Review:
        return QStringLiteral("review");
    case AnswerSource::Exam:
        return QStringLiteral("exam");
    }
    return QString();
}

ScheduleRules ScheduleRules::fromSettings(Database &db)
{
    ScheduleRules rules;
    const int hour = base::Settings::value(QStringLiteral("review/day_start_hour"), 4).toInt();
    rules.dayStartHour = hour >= 0 && hour < 24 ? hour : 4;
    const double retention = base::Settings::value(QStringLiteral("review/desired_retention"), 0.9).toDouble();
    // Outside this range the intervals stop making sense (a day, or years).
    if (retention >= 0.7 && retention <= 0.99)
        rules.parameters.desiredRetention = retention;
    else
        qCWarning(lcStudy) << "review/desired_retention" << retention << "is outside 0.7–0.99; 0.9 is used";
    rules.examDay = store::loadExamDate(db);
    return rules;
}

QDate ScheduleRules::today() const
{
    return studyDay(base::Clock::now(), dayStartHour);
}

QDate studyDay(const QDateTime &at, int dayStartHour)
{
    return at.addSecs(-qint64(dayStartHour) * 3600).date();
}

int maxIntervalOn(const ScheduleRules &rules, const QDate &day)
{
    if (rules.examDay.isValid() && rules.examDay > day)
        return static_cast<int>(std::min<qint64>(day.daysTo(rules.examDay), fsrs::kMaxInterval));
    return fsrs::kMaxInterval;
}

std::optional<QDate> recordAnswer(Database &db, const AnswerRecord &answer, const ScheduleRules &rules,
                                  const BookWriter &book)
{
    store::Savepoint sp(db, "zt_review");
    Writer w(db);
    const std::optional<QDate> due = record(db, w, answer, rules, book);
    sp.release();
    return due;
}

void recordAnswers(Database &db, const QList<AnswerRecord> &answers, const ScheduleRules &rules,
                   const BookWriter &book)
{
    store::Savepoint sp(db, "zt_review");
    Writer w(db);
    for (const AnswerRecord &a : answers)
        record(db, w, a, rules, book);
    sp.release();
}

int fitScheduleToExam(Database &db, const QDate &examDay, const QDate &today)
{
    // A date today or past ends the cap: nothing is moved onto a day gone by.
    if (!examDay.isValid() || examDay <= today)
        return 0;
    Statement move = db.prepare(QStringLiteral("update ZT_REVIEW_CARD set DUE_DAY=?1 where DUE_DAY > ?1"));
    move.bind(1, dayText(examDay));
    move.run();
    const int moved = db.changes();
    if (moved > 0)
        qCInfo(lcStudy) << moved << "reviews due after the exam on" << dayText(examDay) << "now fall due on it";
    return moved;
}

void saveExamDate(Database &db, const QDate &date)
{
    store::Savepoint sp(db, "zt_exam_date");
    store::saveExamDate(db, date);
    ScheduleRules rules = ScheduleRules::fromSettings(db);
    fitScheduleToExam(db, date, rules.today());
    sp.release();
}

QList<DueItem> dueItems(Database &db, const QDate &day, QList<DueItem> *notInBank)
{
    if (notInBank)
        notInBank->clear();
    if (!hasReviewTables(db))
        return {};
    std::vector<ItemKey> missing;
    const std::vector<ItemKey> scheduled = scheduledItems(db, notInBank ? &missing : nullptr);
    if (notInBank) {
        for (const ItemKey &k : missing)
            notInBank->append(DueItem{k.levelId, k.levelType, QDate(), false});
    }
    QList<DueItem> out;
    // Reviewed and due, by the due-day index: most overdue first.
    Statement due = db.prepare(QStringLiteral("select LEVEL_ID, LEVEL_TYPE, DUE_DAY from ZT_REVIEW_CARD "
                                              "where DUE_DAY <= ?1 order by DUE_DAY, LEVEL_ID, LEVEL_TYPE"));
    due.bind(1, dayText(day));
    while (due.next()) {
        const ItemKey key{due.integer(0), due.integer(1)};
        if (indexOf(scheduled, key) >= 0)
            out.append(DueItem{key.levelId, key.levelType, dayOf(due.text(2)), true});
    }
    // On the schedule and never answered since: due on `day`, after those.
    std::vector<bool> answered(scheduled.size(), false);
    Statement cards = db.prepare(QStringLiteral("select LEVEL_ID, LEVEL_TYPE from ZT_REVIEW_CARD"));
    while (cards.next())
        if (const qsizetype i = indexOf(scheduled, {cards.integer(0), cards.integer(1)}); i >= 0)
            answered[static_cast<std::size_t>(i)] = true;
    for (std::size_t i = 0; i < scheduled.size(); ++i)
        if (!answered[i])
            out.append(DueItem{scheduled[i].levelId, scheduled[i].levelType, day, false});
    return out;
}

namespace {

// What the outlook reads of every card of the schedule: how many of the
// scheduled items have been answered, and the sum of their chances of
// recall on the exam day. They change only with an answer (a new log row),
// a change of the schedule or of the exam day, so they are kept in a row of
// their own under a key of those, and a home page shown again reads them
// back instead of every card.
struct CardSums {
    int reviewed = 0;
    double known = 0.0;
};

QString sumsKey(const std::vector<ItemKey> &scheduled, qint64 lastLog, const QDate &examDay,
                const fsrs::Parameters &p)
{
    quint64 h = 1469598103934665603ULL; // FNV-1a over the scheduled keys
    for (const ItemKey &k : scheduled) {
        for (const qint64 v : {k.levelId, k.levelType}) {
            h ^= static_cast<quint64>(v);
            h *= 1099511628211ULL;
        }
    }
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(scheduled.size())
        .arg(h, 16, 16, QLatin1Char('0'))
        .arg(lastLog)
        .arg(examDay.isValid() ? dayText(examDay) : QStringLiteral("-"))
        .arg(p.w[20], 0, 'g', 17);
}

CardSums readCardSums(Database &db, const std::vector<ItemKey> &scheduled, const QDate &examDay,
                      const fsrs::Parameters &p)
{
    CardSums sums;
    const fsrs::RecallCurve recall(p);
    Statement st = db.prepare(QStringLiteral("select LEVEL_ID, LEVEL_TYPE, STABILITY, julianday(?1) - julianday(LAST_DAY) "
                                             "from ZT_REVIEW_CARD where STABILITY is not null"));
    st.bind(1, dayText(examDay.isValid() ? examDay : QDate(2000, 1, 1)));
    while (st.next()) {
        if (indexOf(scheduled, {st.integer(0), st.integer(1)}) < 0)
            continue;
        ++sums.reviewed;
        if (examDay.isValid())
            sums.known += recall(st.isNull(3) ? 0.0 : std::max(st.real(3), 0.0), st.real(2));
    }
    return sums;
}

CardSums cardSums(Database &db, const std::vector<ItemKey> &scheduled, const QDate &examDay, const fsrs::Parameters &p)
{
    Statement last = db.prepare(QStringLiteral("select max(ID) from ZT_REVIEW_LOG"));
    last.next();
    const QString key = sumsKey(scheduled, last.integer(0), examDay, p);
    Statement kept = db.prepare(QStringLiteral("select REVIEWED, KNOWN from ZT_REVIEW_SUMS where SUMS_KEY=?1"));
    kept.bind(1, key);
    if (kept.next())
        return CardSums{static_cast<int>(kept.integer(0)), kept.real(1)};
    kept.reset();
    const CardSums sums = readCardSums(db, scheduled, examDay, p);
    try {
        store::Savepoint sp(db, "zt_review_sums");
        db.exec(QStringLiteral("delete from ZT_REVIEW_SUMS"));
        Statement save = db.prepare(QStringLiteral("insert into ZT_REVIEW_SUMS (SUMS_KEY, REVIEWED, KNOWN) values (?1, ?2, ?3)"));
        save.bindAll(key, qint64(sums.reviewed), sums.known);
        save.run();
        sp.release();
    } catch (const store::DbError &e) {
        // Only the next reading is slower for it.
        qCWarning(lcStudy) << "review sums not kept:" << e.message();
    }
    return sums;
}

} // namespace

Outlook outlook(Database &db, const ScheduleRules &rules, const QDate &today, QList<int> *forecast, int forecastDays)
{
    Outlook out;
    if (forecast)
        *forecast = QList<int>(std::max(forecastDays, 1), 0);
    // The exam day itself still looks ahead: what is known that day is the
    // figure the candidate wants most.
    const bool examAhead = rules.examDay.isValid() && rules.examDay >= today;
    if (examAhead) {
        // The count the home page's countdown shows, from the clock's moment
        // when `today` is the clock's study day.
        const QDateTime now = studyDay(base::Clock::now(), rules.dayStartHour) == today
                                  ? base::Clock::now()
                                  : QDateTime(today, QTime(12, 0));
        out.daysToExam = static_cast<int>(std::max<qint64>(store::examDaysLeft(rules.examDay, now), 0));
        out.examToday = rules.examDay == today;
    }
    if (!hasReviewTables(db))
        return out;
    const std::vector<ItemKey> scheduled = scheduledItems(db);
    out.scheduled = static_cast<int>(scheduled.size());
    // Due within the week (or the forecast's days), by the due-day index.
    const int horizon = std::max(7, forecast ? static_cast<int>(forecast->size()) - 1 : 0);
    Statement due = db.prepare(QStringLiteral("select LEVEL_ID, LEVEL_TYPE, DUE_DAY from ZT_REVIEW_CARD "
                                              "where DUE_DAY <= ?1 and STABILITY is not null"));
    due.bind(1, dayText(today.addDays(horizon)));
    while (due.next()) {
        if (indexOf(scheduled, {due.integer(0), due.integer(1)}) < 0)
            continue;
        const QDate day = dayOf(due.text(2));
        const qint64 offset = day.isValid() ? std::max<qint64>(today.daysTo(day), 0) : 0;
        if (offset == 0)
            ++out.dueToday;
        else if (offset <= 7)
            ++out.dueNextWeek;
        if (forecast && offset < forecast->size())
            ++(*forecast)[offset];
    }
    const CardSums sums = cardSums(db, scheduled, examAhead ? rules.examDay : QDate(), rules.parameters);
    // Filed and not answered since: due at once, and not known.
    const int neverAnswered = std::max(out.scheduled - sums.reviewed, 0);
    out.dueToday += neverAnswered;
    if (forecast)
        (*forecast)[0] += neverAnswered;
    if (examAhead && out.scheduled > 0)
        out.examRetention = sums.known / out.scheduled;
    return out;
}

std::optional<QDate> nextDue(Database &db, qint64 levelId, qint64 levelType)
{
    if (!hasReviewTables(db))
        return std::nullopt;
    Statement st = db.prepare(QStringLiteral("select c.DUE_DAY from ZT_REVIEW_CARD c where c.LEVEL_ID=?1 and "
                                             "c.LEVEL_TYPE=?2 and exists (select 1 from tbl_collect t where "
                                             "t.LEVEL_ID=c.LEVEL_ID and t.LEVEL_TYPE=c.LEVEL_TYPE and "
                                             "t.FUNCTION_TYPE in (?3, ?4))"));
    st.bindAll(levelId, levelType, qint64(store::CollectKind::Favourite), qint64(store::CollectKind::WrongBook));
    if (!st.next())
        return std::nullopt;
    return dayOf(st.text(0));
}

QHash<qint64, QString> reviewLines(Database &db, const QList<qint64> &levelIds, qint64 levelType, const QDate &today)
{
    if (!hasReviewTables(db))
        return {};
    Statement st = db.prepare(QStringLiteral("select DUE_DAY from ZT_REVIEW_CARD where LEVEL_ID=?1 and LEVEL_TYPE=?2"));
    Writer w(db);
    QHash<qint64, QString> out;
    for (const qint64 id : levelIds) {
        // The card of the item the page's answers review (the book's row of
        // the id when it was filed under another type).
        const ItemKey item = scheduledAs(w, id, levelType).value_or(ItemKey{id, levelType});
        st.bindAll(item.levelId, item.levelType);
        const QDate due = st.next() ? dayOf(st.text(0)) : QDate();
        st.reset();
        out.insert(id, due.isValid() && due > today ? QStringLiteral("下次复习：") + dayText(due)
                                                    : QStringLiteral("今日待复习"));
    }
    return out;
}

} // namespace study
