#pragma once

// Question counts of chapters and of the whole question bank, as the chapter
// list and the main window's status bar show them.

#include "store/Database.h"

#include <array>

namespace store {

// Runs the count query of a chapter's node kind. Each kind's statement is
// prepared on first use and rebound afterwards, so counting every chapter of
// a large bank prepares at most one statement per kind.
class ChapterCounter {
public:
    explicit ChapterCounter(Database &db);

    // The chapter's count: the largest LEVEL_CODE of its rows (group rows of
    // free-text chapters left out), not a number of rows. 0 when the chapter
    // has no rows or its kind has no question table.
    qint64 count(int nodeKind, qint64 treeId);

private:
    Database &m_db;
    std::array<Statement, 7> m_statements;
};

// The question-bank size of the status bar: the counts of every chapter whose
// node kind is 1, 2, 3, 4, 6 or 8, added up. Kind 9 chapters do not count.
qint64 questionBankSize(Database &db);

} // namespace store
