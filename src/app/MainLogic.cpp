/*
 * Small helpers for the main window that build its status and countdown texts and the update
 * file's address, and read the subject row.
 */
#include "app/MainLogic.h"

#include "store/Database.h"
#include "store/ExamDate.h"

#include <QTimeZone>

namespace app {

QString bankSizeStatusText(qint64 total)
{
    // For a total of 1200, the result is 25 spaces, then the label, then "1200".
    return QString(25, QLatin1Char(' ')) + QStringLiteral("正式版试题量：") + QString::number(total);
}

QString examDaysText(const QDateTime &examDate, const QDateTime &now)
{
    // A negated whole number: a passed date shows "-1", but today shows "0", not "-0".
    return QString::number(store::examDaysLeft(examDate, now));
}

QString updateInfoUrl(const QString &baseUrl, const QString &subjectFolder)
{
    // The parts are joined with no separator added, so the base must end with a slash. For
    // example, base "B/" and folder "F" give "B/F/Predate.ini".
    return baseUrl + subjectFolder + QStringLiteral("/Predate.ini");
}

SubjectRow readSubject(store::Database &db)
{
    store::Statement st = db.prepare(QStringLiteral("select * from kemu "));
    SubjectRow row;
    // Only the first row of kemu is read. On an empty table the SubjectRow is returned as
    // default-constructed.
    if (st.next()) {
        row.id = st.text(QStringLiteral("ID"));
        row.mz = st.text(QStringLiteral("mz"));
    }
    return row;
}

} // namespace app
