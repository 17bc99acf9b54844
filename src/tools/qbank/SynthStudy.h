#pragma once

// A long preparation written into a bank: answers in the review log, a
// schedule and exam hand-ins, for the statistics window's benchmark and
// screenshots. The same seed gives the same rows.

#include <QDate>

namespace store {
class Database;
}

namespace qbank {

struct StudySynthOptions {
    qint64 logRows = 0;  // answers, spread evenly over the days
    int logDays = 730;   // ending on lastDay
    QDate lastDay;       // invalid: today
    int scheduled = 0;   // questions put in the wrong-answer book with a memory state, due within half a year
    int handIns = 0;     // exam hand-ins, spread over the days
    quint64 seed = 1;
};

struct StudySynthResult {
    qint64 logRows = 0;
    int scheduled = 0;
    int handIns = 0;
};

// Writes everything in one transaction, then brings the statistics' sums up
// to date (as the program's first reading would). DbError propagates.
StudySynthResult synthesizeStudy(store::Database &db, const StudySynthOptions &options);

} // namespace qbank
