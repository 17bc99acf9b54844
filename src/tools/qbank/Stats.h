#pragma once

#include <QTextStream>

namespace store {
class Database;
}

namespace qbank {

// Rows per table, chapters and questions per node kind with the largest
// chapter of each kind, and the question-bank size of the status bar.
// Line forms (stable, for scripts):
//   table <NAME>: <rows> rows
//   kind <k>: <chapters> chapters, <questions> questions, largest chapter <tree id> (<count>)
//   question-bank size: <n>
void writeStats(store::Database &db, QTextStream &out);

} // namespace qbank
