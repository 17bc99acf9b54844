#pragma once

// The exam date the user set, kept in TBL_SETDATE.

#include <QDate>
#include <QDateTime>

namespace store {

class Database;

// Stores the exam date (at midnight) in TBL_SETDATE's one row, id 1: the
// first row is overwritten, a row is added only to an empty table.
void saveExamDate(Database &db, const QDate &date);

// KAOSDATE of TBL_SETDATE's first row, or an invalid date-time.
QDateTime readExamDate(Database &db);

// The stored exam date, or an invalid date when none is stored.
QDate loadExamDate(Database &db);

// Days to the exam, the one count every screen shows: the whole days
// between the exam date at midnight and `now`, the fraction dropped,
// negative once the date has passed. The exam tomorrow is 0 in the
// afternoon (less than a whole day is left), and so is the exam day itself;
// a screen that must tell the two apart compares the dates.
qint64 examDaysLeft(const QDateTime &examDate, const QDateTime &now);
qint64 examDaysLeft(const QDate &examDay, const QDateTime &now);

} // namespace store
