#pragma once

#include <QtGlobal>

namespace store {

class Database;

// The question-bank size the status bar shows: over every question-bank node
// of kinds 1, 2, 3, 4, 6 and 8, the sum of its chapter count (the largest
// LEVEL_CODE, not a row count; null counts add nothing).
qint64 questionBankSize(Database &db);

} // namespace store
