/*
 * Writes the exam date into TBL_SETDATE inside one transaction, and reads it back through
 * readExamDate.
 */
#include "app/ExamDate.h"

#include "app/MainLogic.h"
#include "store/Database.h"

#include <QDateTime>

namespace app {

void saveExamDate(store::Database &db, const QDate &date)
{
    const QDateTime midnight(date, QTime(0, 0));
    store::Transaction transaction(db);
    store::Statement count = db.prepare(QStringLiteral("select count(*) from TBL_SETDATE"));
    // A table with no rows, or a count the statement fails to return, both lead to an insert.
    const bool empty = !count.next() || count.integer(0) < 1;
    // The count statement is released before the write statement is prepared.
    count = store::Statement();
    store::Statement write = db.prepare(
        empty ? QStringLiteral("insert into TBL_SETDATE (id, KAOSDATE) values (?1, ?2)")
              // The row the countdown reads: the first one "select * from TBL_SETDATE" returns.
              : QStringLiteral("update TBL_SETDATE set id = ?1, KAOSDATE = ?2 "
                               "where rowid = (select rowid from TBL_SETDATE limit 1)"));
    // With three rows already present, only the first is rewritten, to id 1 and the new midnight.
    // The other two rows stay as they are.
    write.bindAll(qint64(1), midnight).run();
    transaction.commit();
}

QDate loadExamDate(store::Database &db)
{
    // An invalid date-time from readExamDate gives an invalid QDate.
    return readExamDate(db).date();
}

} // namespace app
