#include "app/MainLogic.h"

#include "store/Database.h"

#include <QTimeZone>

namespace app {

QString bankSizeStatusText(qint64 total)
{
    return QString(25, QLatin1Char(' ')) + QStringLiteral("正式版试题量：") + QString::number(total);
}

QString examDaysText(const QDateTime &examDate, const QDateTime &now)
{
    // Counted on the calendar and the clock face, every day 24 hours long:
    // the night a clock is put forward or back must not move the count.
    const QDateTime exam = examDate.toTimeZone(now.timeZone());
    constexpr qint64 kDayMs = 86400000;
    const qint64 difference = (exam.date().toJulianDay() - now.date().toJulianDay()) * kDayMs +
                              (exam.time().msecsSinceStartOfDay() - now.time().msecsSinceStartOfDay());
    const qint64 whole = (difference < 0 ? -difference : difference) / kDayMs;
    // A negated whole number: a passed date shows "-1", but today shows "0", not "-0".
    return QString::number(difference < 0 ? -whole : whole);
}

QString updateInfoUrl(const QString &baseUrl, const QString &subjectFolder)
{
    return baseUrl + subjectFolder + QStringLiteral("/Predate.ini");
}

SubjectRow readSubject(store::Database &db)
{
    store::Statement st = db.prepare(QStringLiteral("select * from kemu "));
    SubjectRow row;
    if (st.next()) {
        row.id = st.text(QStringLiteral("ID"));
        row.mz = st.text(QStringLiteral("mz"));
    }
    return row;
}

} // namespace app
