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

} // namespace store
