#include "app/MainLogic.h"

#include "store/Database.h"

#include <cmath>

namespace app {

QString bankSizeStatusText(qint64 total)
{
    return QString(25, QLatin1Char(' ')) + QStringLiteral("正式版试题量：") + QString::number(total);
}

QString examDaysText(const QDateTime &examDate, const QDateTime &now)
{
    const double days = std::fabs(static_cast<double>(now.msecsTo(examDate))) / 86400000.0;
    const qint64 whole = static_cast<qint64>(std::floor(days));
    // A negated whole number: a passed date shows "-1", but today shows "0", not "-0".
    return QString::number(examDate < now ? -whole : whole);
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

QDateTime readExamDate(store::Database &db)
{
    store::Statement st = db.prepare(QStringLiteral("select * from TBL_SETDATE"));
    return st.next() ? st.dateTime(QStringLiteral("KAOSDATE")) : QDateTime();
}

} // namespace app
