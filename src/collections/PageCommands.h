#pragma once

// What the favourite and notes buttons of a question page do to the
// collections, shared by every window that shows such a page (the practice
// window and the main window's collection browser). The windows differ only
// in the chapter they name and in which window's Error_Problem_Id they set.

#include "pages/QuestionActions.h"

#include <QString>

#include <functional>

class QWidget;

namespace store {
class Database;
}

namespace collections {

using pages::ChapterContext;

// The favourite button of question `levelId` was pressed. Its label in the
// page (scbt_<id>) is the only record of its state: "收藏本题" adds the
// question to the favourites under `chapter` and relabels it "取消收藏";
// "取消收藏" removes every favourite row of the question, prunes the
// chapter's favourite path and relabels it "收藏本题". Each success is
// reported with a plain message box over `messageParent`. A database error
// changes nothing (the store operations are atomic) and is shown instead.
// `done` runs last, also when the page has no such button; it does not run
// when the view is gone before the label could be read.
void ToggleFavourite(store::Database &db, pages::PageView &view, qint64 levelId, const ChapterContext &chapter,
                     QWidget *messageParent, std::function<void()> done = {});

// The favourite and notes actions of a question page, as the collections
// carry them out; the feedback action is left for its own subsystem.
pages::QuestionActions CollectionActions();

} // namespace collections
