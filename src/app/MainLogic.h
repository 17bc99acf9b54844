#pragma once

#include <QDateTime>
#include <QString>

namespace store {
class Database;
}

namespace app {

// Page codes of the main window's main_function_type.
namespace PageCode {
inline const QString Home = QStringLiteral("99");
inline const QString QuestionBank = QStringLiteral("9");
} // namespace PageCode

// Status panel 1: 25 spaces, "正式版试题量：", the total.
QString bankSizeStatusText(qint64 total);

// Days to the exam as the home page shows them: whole days between the exam
// date and now (fraction dropped), "-" in front when the date has passed.
// Days are calendar days of now's time zone, so a change of daylight-saving
// time in between does not change the count.
QString examDaysText(const QDateTime &examDate, const QDateTime &now);

// The address of the update server's date file for the installed subject.
QString updateInfoUrl(const QString &baseUrl, const QString &subjectFolder);

struct SubjectRow {
    QString id; // shown in the title strip
    QString mz; // the subject's folder on the update server
};
// The first row of kemu; empty texts when it has none.
SubjectRow readSubject(store::Database &db);

} // namespace app
