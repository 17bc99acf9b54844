#pragma once

// `qbank chapters`: the chapter list a click on a question-bank node builds,
// so bank maintainers can check labels, titles and counts without the
// program.

#include "store/ChapterList.h"

#include <QList>
#include <QString>

class QTextStream;

namespace store {
class Database;
}

namespace qbank {

// Builds the chapter list of node `treeId` exactly as the program's click
// does (tbl_temp_threetree is refilled). Throws ToolError when no node has
// that tree id, store::DbError when the file cannot be read or written. A
// node without children gives an empty list.
QList<store::ChapterRow> chapterListOf(store::Database &db, qint64 treeId);

// One line per chapter, in grid order: label, title and count, separated by
// tabs. Tabs, line breaks and backslashes inside a title are written as
// \t, \n, \r and \\ so that every chapter stays one line of three fields.
void writeChapterList(const QList<store::ChapterRow> &rows, QTextStream &out);

} // namespace qbank
