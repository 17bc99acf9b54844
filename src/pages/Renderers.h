#pragma once

// The chapter renderers: each reads one chapter of the question bank and
// builds the body of its practice page (PageTemplate's composePage adds the
// head). They only read the database and build text, so a window, the
// command-line previewer and the tests all get the same bytes.
//
// A renderer's statements are prepared once per chapter and rebound per
// question. Database errors propagate as store::DbError; no page is built.

#include "pages/Fragments.h"
#include "store/Database.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace store {
class Database;
}

namespace pages {

// One answerable question of a page, in page order.
struct PageQuestion {
    qint64 levelId = 0;
    qint64 levelCode = 0;       // its number on the page (the numbered box)
    AnswerInput input = AnswerInput::None;
    bool hasAnchor = false;     // the page has point_<levelCode> to jump to
};

struct ChapterPage {
    // False when the chapter's kind has no page: the browser stays empty.
    bool rendered = false;
    QString body;
    QList<PageQuestion> questions;
};

// Kinds 1 (radio options) and 2 (check boxes); nothing for other kinds.
ChapterPage Single_Multi_Problem(store::Database &db, int tableFlag, qint64 treeId);
// Kind 3: case texts and shared stems with their sub-questions.
ChapterPage CaseAnalyse(store::Database &db, int tableFlag, qint64 treeId);
// Kind 6: free-text questions.
ChapterPage Subjective(store::Database &db, int tableFlag, qint64 treeId);
// Kind 8: shared option lists with drop-down answers.
ChapterPage B_Radio(store::Database &db, int tableFlag, qint64 treeId);
// Kind 9: passages, headings and drop-down questions.
ChapterPage English_new(store::Database &db, int tableFlag, qint64 treeId);
// Kind 4: a mixed exercise chapter; favourites and notes are looked up
// under the chapter's kind (4) whatever each row's own kind.
ChapterPage ExerciseChapter(store::Database &db, qint64 treeId);

// Picks the renderer by the chapter's kind; kinds without one (0, 5, 7,
// above 9) give a page that is not rendered.
ChapterPage renderChapter(store::Database &db, qint64 treeId, int nodeKind);

// One question of the bank on a page of its own, in its chapter's look: the
// group text it belongs to (a shared stem, the shared options, a passage and
// its heading) and only that question. The chapter it lives in comes along.
struct QuestionPage {
    qint64 treeId = 0;
    ChapterPage page;
};

// Nothing when the bank has no question `levelId` among the rows of kind
// `nodeKind`, or when that kind has no page.
std::optional<QuestionPage> renderQuestion(store::Database &db, qint64 levelId, int nodeKind);

// Whether the bank has a question among the rows of a kind; one statement
// per kind, prepared at its first use, for a run of look-ups.
class QuestionFinder {
public:
    explicit QuestionFinder(store::Database &db) : m_db(db) {}
    bool has(qint64 levelId, int nodeKind);

private:
    store::Database &m_db;
    std::map<int, store::Statement> m_byKind;
};

// LEVEL_TYPE of a question-bank node; empty when the node does not exist.
std::optional<int> chapterKind(store::Database &db, qint64 treeId);

} // namespace pages
