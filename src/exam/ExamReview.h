#pragma once

// The answer review after hand-in: every question of the paper with the
// candidate's answer, the right answer, the verdict, its text and the
// explanation, read from the paper's working tables; a filter over them; and
// the page body the review window shows.
//
// Question texts, option texts, group texts and explanations are the bank's
// own HTML and go into the page as stored, as the exam pages do; everything
// else that comes from the tables (answers, labels, part titles) is escaped.

#include <QList>
#include <QSet>
#include <QString>

namespace store {
class Database;
}

namespace exam {

enum class ReviewState { Right, Wrong, Unanswered };

enum class ReviewFilter { All, Wrong, Unanswered, Flagged };

struct ReviewOption {
    QString letter; // QUESTION_CODE
    QString text;   // QUESTION_VALUE, HTML
    bool right = false;
};

struct ReviewItem {
    int number = 0;          // LSID: the question's cell on the board
    int kind = 0;            // LEVEL_TYPE: 1, 93, 97 or 98
    QString caption;         // the board's caption (SERINO), e.g. "21.1"
    QString partTitle;       // the part's title from problem_type_config
    QString groupText;       // the group's text, HTML; for kind 98 its option list
    QString stem;            // LEVEL_VALUE, HTML
    QList<ReviewOption> options; // empty for kind 98: its options are the group's list
    QString userAnswer;      // as stored, empty when unanswered (see isNoAnswer)
    QString rightAnswer;     // the right letters in option order; ANSWER for kind 98
    QString explain;         // EXPLAIN_VALUE, HTML
    ReviewState state = ReviewState::Unanswered;
    bool flagged = false;
};

// No answer given: empty, or the shared-option list put back on "答案".
bool isNoAnswer(const QString &userAnswer);

// The flagged questions' numbers; empty when the bank has no flag table.
QSet<int> readFlaggedNumbers(store::Database &db);

// Every question of the paper in the exam's order. A question is right when
// stored right (IF_TRUE 1) and answered, unanswered when isNoAnswer, wrong
// otherwise. `flagged` holds the numbers (LSID) marked for review.
QList<ReviewItem> readReview(store::Database &db, const QSet<int> &flagged);

bool matchesFilter(const ReviewItem &item, ReviewFilter filter);
QList<ReviewItem> filterReview(const QList<ReviewItem> &items, ReviewFilter filter);

// The state's word in the review: "答对", "答错", "未答".
QString stateText(ReviewState state);

// The review's element id of question `number`: "review_<number>".
QString reviewElementId(int number);

// The page body (for pages::WritePage) listing `items`, one block per
// question with the element id reviewElementId; `emptyText` stands in for an
// empty list.
QString reviewBody(const QList<ReviewItem> &items, const QString &emptyText);

// The script that marks question `number` as the current one and scrolls it
// into sight; its value is true when the page holds that question.
QString showQuestionScript(int number);

} // namespace exam
