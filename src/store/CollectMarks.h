#pragma once

// Reads of the collection table that the page layer needs as well as the
// collections: whether a question is a favourite or has a note decides the
// labels of its button row.

#include <QSet>

namespace store {

class Database;

// Rows of `kind` (CollectKind) for the question as shown under `levelType`.
int CountCollected(Database &db, int kind, qint64 levelId, qint64 levelType);
// Rows of `kind` for the question under any level type.
int CountCollected(Database &db, int kind, qint64 levelId);

// The favourite and note marks of every question collected under
// `levelType`, read at once for a page of many questions.
struct CollectMarks {
    QSet<qint64> favourites;
    QSet<qint64> notes;
};
CollectMarks ReadCollectMarks(Database &db, qint64 levelType);

} // namespace store
