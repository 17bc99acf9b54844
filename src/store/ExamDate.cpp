#include "store/ExamDate.h"

#include "store/Database.h"

#include <QDateTime>
#include <QTimeZone>

namespace store {

void saveExamDate(Database &db, const QDate &date)
{
    const QDateTime midnight(date, QTime(0, 0));
    // A savepoint, so the schedule can be fitted to the date in the same
    // transaction (study::saveExamDate).
    Savepoint transaction(db, "zt_setdate");
    Statement count = db.prepare(QStringLiteral("select count(*) from TBL_SETDATE"));
    const bool empty = !count.next() || count.integer(0) < 1;
    count = Statement();
    Statement write = db.prepare(
        empty ? QStringLiteral("insert into TBL_SETDATE (id, KAOSDATE) values (?1, ?2)")
              // The row the countdown reads: the first one "select * from TBL_SETDATE" returns.
              : QStringLiteral("update TBL_SETDATE set id = ?1, KAOSDATE = ?2 "
                               "where rowid = (select rowid from TBL_SETDATE limit 1)"));
    write.bindAll(qint64(1), midnight).run();
    transaction.release();
}

QDateTime readExamDate(Database &db)
{
    Statement st = db.prepare(QStringLiteral("select * from TBL_SETDATE"));
    return st.next() ? st.dateTime(QStringLiteral("KAOSDATE")) : QDateTime();
}

QDate loadExamDate(Database &db)
{
    return readExamDate(db).date();
}

qint64 examDaysLeft(const QDateTime &examDate, const QDateTime &now)
{
    // Counted on the calendar and the clock face, every day 24 hours long:
    // the night a clock is put forward or back must not move the count.
    const QDateTime exam = examDate.toTimeZone(now.timeZone());
    constexpr qint64 kDayMs = 86400000;
    const qint64 difference = (exam.date().toJulianDay() - now.date().toJulianDay()) * kDayMs +
                              (exam.time().msecsSinceStartOfDay() - now.time().msecsSinceStartOfDay());
    const qint64 whole = (difference < 0 ? -difference : difference) / kDayMs;
    return difference < 0 ? -whole : whole;
}

qint64 examDaysLeft(const QDate &examDay, const QDateTime &now)
{
    return examDaysLeft(QDateTime(examDay, QTime(0, 0), now.timeZone()), now);
}

} // namespace store
