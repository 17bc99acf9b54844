#pragma once

// The favourite, notes and feedback buttons of a question page act on
// subsystems that sit above the page layer (the collections, the feedback
// dialog). A window of this layer that shows such a page is handed these
// actions by the application, which fills them in from those subsystems.

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;

namespace store {
class Database;
}

namespace pages {

class PageView;

// The chapter a page command is filed under: its question-bank node and the
// level type its questions are shown with.
struct ChapterContext {
    qint64 treeId = 0;
    qint64 levelType = 0;
};

// Where on a page an answer was given.
enum class AnswerPlace { Practice, Collection, Review };

// One answer as a page gave it.
struct PageAnswer {
    qint64 levelId = 0;
    ChapterContext chapter;
    QString letters; // the choices, in letter order
    bool right = false; // as the page marked it
    int seconds = 0;    // spent on the question
    AnswerPlace place = AnswerPlace::Practice;
};

struct QuestionActions {
    // The favourite button of `levelId` was pressed in `view`: flip the
    // question's favourite state under `chapter`, relabel the button, tell
    // the user over `parent`; `done` runs last.
    std::function<void(store::Database &db, PageView &view, qint64 levelId, const ChapterContext &chapter,
                       QWidget *parent, std::function<void()> done)>
        toggleFavourite;
    // Opens the notes window on `levelId` filed under `chapter`; returns when it has closed.
    std::function<void(store::Database &db, qint64 levelId, const ChapterContext &chapter, QWidget *parent)>
        openNotes;
    // Opens the error-feedback dialog on `levelId` as shown under `levelType`;
    // returns when it has closed.
    std::function<void(store::Database &db, qint64 levelId, qint64 levelType, QWidget *parent)> openFeedback;
    // Keeps an answer given on a page (the review log, the wrong-answer
    // book); tells the user over `parent` when it cannot.
    std::function<void(store::Database &db, const PageAnswer &answer, QWidget *parent)> recordAnswer;
    // The lines the wrong-answer book shows with its questions (by LEVEL_ID):
    // when each is next due for review.
    std::function<QHash<qint64, QString>(store::Database &db, const QList<qint64> &levelIds, qint64 levelType)>
        reviewLines;
};

// Relabels notes_<levelId> in `view`: "查看笔记" when the question has a study
// note under any level type, else "添加笔记". Database errors propagate.
void RefreshNotesLabel(store::Database &db, PageView &view, qint64 levelId);

} // namespace pages
