#pragma once

#include <QDate>

namespace store {
class Database;
}

namespace app {

// Stores the exam date (at midnight) in TBL_SETDATE's one row, id 1: the
// first row is overwritten, a row is added only to an empty table.
void saveExamDate(store::Database &db, const QDate &date);

// The stored exam date, or an invalid date when none is stored.
QDate loadExamDate(store::Database &db);

} // namespace app
