#pragma once

// The page of one exam question: the body the exam window loads with
// WriteExamPage, built from the question's row of the paper. Element ids
// carry the question's number (its LSID), which the page script and the
// exam window's answer capture rely on.

#include <QString>

namespace store {
class Database;
}

namespace exam {

struct ExamPage {
    bool found = false; // false: the query returned no question row
    int number = 0;     // the row's LSID
    int kind = 0;       // the row's LEVEL_TYPE
    QString body;
};

// Renders the one question row that `sql` returns (a paging query over
// PageSql). After hand-in the answer blocks are visible and carry no
// explanation. Database errors propagate as store::DbError.
ExamPage ShowProblem(store::Database &db, const QString &sql, bool handedIn);

// The page of question `number` (1-based position on the paper).
ExamPage examQuestionPage(store::Database &db, int number, bool handedIn);

} // namespace exam
