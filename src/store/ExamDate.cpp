#include "store/ExamDate.h"

#include "store/Database.h"

#include <QDateTime>

namespace store {

void saveExamDate(Database &db, const QDate &date)
{
    const QDateTime midnight(date, QTime(0, 0));
    Transaction transaction(db);
    Statement count = db.prepare(QStringLiteral("select count(*) from TBL_SETDATE"));
    const bool empty = !count.next() || count.integer(0) < 1;
    count = Statement();
    Statement write = db.prepare(
        empty ? QStringLiteral("insert into TBL_SETDATE (id, KAOSDATE) values (?1, ?2)")
              // The row the countdown reads: the first one "select * from TBL_SETDATE" returns.
              : QStringLiteral("update TBL_SETDATE set id = ?1, KAOSDATE = ?2 "
                               "where rowid = (select rowid from TBL_SETDATE limit 1)"));
    write.bindAll(qint64(1), midnight).run();
    transaction.commit();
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

} // namespace store
