#pragma once

#include <QDate>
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

// The statistics window's figures, tab-separated, one header line each.
// Per chapter in syllabus order: tree_id, title, questions, answered, right.
void writeChapterFigures(store::Database &db, QTextStream &out);

struct StatsDays {
    QDate from; // invalid: open
    QDate to;
};
// Per study day with answers: date, answers, right.
void writeDayFigures(store::Database &db, const StatsDays &days, QTextStream &out);

// The exam history as `qbank exam history` prints it, under a header line:
// handed_in_at, minutes_used, total, then part_<id> per part of problem_type_config.
void writeExamFigures(store::Database &db, QTextStream &out);

} // namespace qbank
