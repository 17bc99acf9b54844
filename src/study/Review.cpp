#include "study/Review.h"

#include "base/Settings.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/ExamDate.h"
#include "study/StudyLog.h"

#include <algorithm>

namespace study {

using store::Database;
using store::Statement;

namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

QString dayText(const QDate &day)
{
    return day.toString(kDayFormat);
}

QDate dayOf(const QString &text)
{
    return QDate::fromString(text, kDayFormat);
}

// The items on the schedule: filed in the wrong-answer book or among the
// favourites, each once whatever the number of its rows.
const QString kScheduledItems = QStringLiteral(
    "select distinct LEVEL_ID, LEVEL_TYPE from tbl_collect where FUNCTION_TYPE in (%1, %2)")
                                    .arg(store::CollectKind::Favourite)
                                    .arg(store::CollectKind::WrongBook);

// The statements one answer needs, prepared once for a run of answers.
struct Writer {
    explicit Writer(Database &db)
        : log(db.prepare(QStringLiteral("insert into ZT_REVIEW_LOG (LEVEL_ID, LEVEL_TYPE, ANSWERED_AT, STUDY_DAY, "
                                        "ANSWER, IS_RIGHT, SECONDS, SOURCE) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"))),
          member(db.prepare(QStringLiteral("select 1 from tbl_collect where LEVEL_ID=?1 and LEVEL_TYPE=?2 and "
                                           "FUNCTION_TYPE in (?3, ?4) limit 1"))),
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

    Statement log;
    Statement member;
    Statement card;
    Statement save;
};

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

    if (!w.isScheduled(a.levelId, a.levelType)) {
        // Right answers of questions off the schedule are only logged.
        if (a.right)
            return std::nullopt;
        if (!book)
            throw store::DbError(QStringLiteral("the wrong-answer book cannot be written"));
        book(db, a.levelId, a.levelType, a.treeId);
    }

    std::optional<fsrs::MemoryState> state;
    int elapsed = 0;
    qint64 reps = 0;
    qint64 lapses = 0;
    w.card.bindAll(a.levelId, a.levelType);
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
    w.save.bindAll(a.levelId, a.levelType, next.stability, next.difficulty, dayText(day), dayText(due), reps + 1,
                   lapses + (a.right ? 0 : 1));
    w.save.run();
    w.save.reset();
    qCDebug(lcStudy) << "item" << a.levelId << a.levelType << (a.right ? "right" : "wrong") << "→ S" << next.stability
                     << "D" << next.difficulty << "due" << due;
    return due;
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

void createReviewTables(Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_REVIEW_LOG (ID INTEGER PRIMARY KEY, LEVEL_ID INTEGER NOT NULL, "
                           "LEVEL_TYPE INTEGER NOT NULL, ANSWERED_AT TEXT NOT NULL, STUDY_DAY TEXT NOT NULL, "
                           "ANSWER TEXT NOT NULL, IS_RIGHT INTEGER NOT NULL, SECONDS INTEGER, SOURCE TEXT NOT NULL)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ZT_REVIEW_LOG_ITEM ON ZT_REVIEW_LOG (LEVEL_ID, LEVEL_TYPE)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ZT_REVIEW_LOG_DAY ON ZT_REVIEW_LOG (STUDY_DAY)"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_REVIEW_CARD (LEVEL_ID INTEGER NOT NULL, "
                           "LEVEL_TYPE INTEGER NOT NULL, STABILITY REAL, DIFFICULTY REAL, LAST_DAY TEXT, "
                           "DUE_DAY TEXT NOT NULL, REPS INTEGER NOT NULL DEFAULT 0, LAPSES INTEGER NOT NULL DEFAULT 0, "
                           "PRIMARY KEY (LEVEL_ID, LEVEL_TYPE))"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ZT_REVIEW_CARD_DUE ON ZT_REVIEW_CARD (DUE_DAY)"));
}

std::optional<QDate> recordAnswer(Database &db, const AnswerRecord &answer, const ScheduleRules &rules,
                                  const BookWriter &book)
{
    createReviewTables(db);
    store::Savepoint sp(db, "zt_review");
    Writer w(db);
    const std::optional<QDate> due = record(db, w, answer, rules, book);
    sp.release();
    return due;
}

void recordAnswers(Database &db, const QList<AnswerRecord> &answers, const ScheduleRules &rules,
                   const BookWriter &book)
{
    createReviewTables(db);
    store::Savepoint sp(db, "zt_review");
    Writer w(db);
    for (const AnswerRecord &a : answers)
        record(db, w, a, rules, book);
    sp.release();
}

QList<DueItem> dueItems(Database &db, const QDate &day)
{
    createReviewTables(db);
    Statement st = db.prepare(
        QStringLiteral("select s.LEVEL_ID, s.LEVEL_TYPE, c.DUE_DAY from (") + kScheduledItems +
        QStringLiteral(") s left join ZT_REVIEW_CARD c on c.LEVEL_ID=s.LEVEL_ID and c.LEVEL_TYPE=s.LEVEL_TYPE "
                       "where c.DUE_DAY is null or c.DUE_DAY <= ?1 "
                       "order by c.DUE_DAY is null, c.DUE_DAY, s.LEVEL_ID, s.LEVEL_TYPE"));
    st.bind(1, dayText(day));
    QList<DueItem> out;
    while (st.next()) {
        DueItem item;
        item.levelId = st.integer(0);
        item.levelType = st.integer(1);
        item.reviewed = !st.isNull(2);
        item.due = item.reviewed ? dayOf(st.text(2)) : day;
        out.append(item);
    }
    return out;
}

Outlook outlook(Database &db, const ScheduleRules &rules, const QDate &today)
{
    createReviewTables(db);
    Outlook out;
    const bool examAhead = rules.examDay.isValid() && rules.examDay > today;
    if (examAhead)
        out.daysToExam = static_cast<int>(today.daysTo(rules.examDay));
    const QString weekEnd = dayText(today.addDays(7));
    const QString todayText = dayText(today);
    Statement st = db.prepare(
        QStringLiteral("select c.DUE_DAY, c.STABILITY, c.LAST_DAY from (") + kScheduledItems +
        QStringLiteral(") s left join ZT_REVIEW_CARD c on c.LEVEL_ID=s.LEVEL_ID and c.LEVEL_TYPE=s.LEVEL_TYPE"));
    double known = 0.0;
    while (st.next()) {
        ++out.scheduled;
        const bool reviewed = !st.isNull(0) && !st.isNull(1);
        const QString due = reviewed ? st.text(0) : todayText;
        if (due <= todayText)
            ++out.dueToday;
        else if (due <= weekEnd)
            ++out.dueNextWeek;
        if (examAhead && reviewed) {
            const QDate last = dayOf(st.text(2));
            const qint64 gap = last.isValid() ? std::max<qint64>(last.daysTo(rules.examDay), 0) : 0;
            known += fsrs::retrievability(static_cast<double>(gap), st.real(1), rules.parameters);
        }
    }
    if (examAhead && out.scheduled > 0)
        out.examRetention = known / out.scheduled;
    return out;
}

std::optional<QDate> nextDue(Database &db, qint64 levelId, qint64 levelType)
{
    if (!db.tableExists(QStringLiteral("ZT_REVIEW_CARD")))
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
    createReviewTables(db);
    Statement st = db.prepare(QStringLiteral("select DUE_DAY from ZT_REVIEW_CARD where LEVEL_ID=?1 and LEVEL_TYPE=?2"));
    QHash<qint64, QString> out;
    for (const qint64 id : levelIds) {
        st.bindAll(id, levelType);
        const QDate due = st.next() ? dayOf(st.text(0)) : QDate();
        st.reset();
        out.insert(id, due.isValid() && due > today ? QStringLiteral("下次复习：") + dayText(due)
                                                    : QStringLiteral("今日待复习"));
    }
    return out;
}

} // namespace study
