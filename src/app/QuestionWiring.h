#pragma once

#include "pages/QuestionActions.h"

namespace exam {
struct ExamServices;
}

namespace study {
struct ExamFigures;
struct PaperRules;
}

namespace app {

class TFrm_Main;

// What the buttons of a question page do, joined from the subsystems that
// keep favourites and notes and that take error reports. Error reports name
// the subject and the chapter last opened as `mainWindow` knows them when the
// report is made.
pages::QuestionActions questionActions(TFrm_Main *mainWindow);

// Keeps an answer given on a page: marked against the bank's key, logged,
// wrong answers filed in the wrong-answer book, the schedule moved. A
// database error is told in the error box; the page keeps its marking.
void recordPageAnswer(store::Database &db, const pages::PageAnswer &answer, QWidget *parent);

// What the simulated exam files its wrong answers with.
exam::ExamServices examServices();

// The exam history as the statistics window shows it, and the size of a
// paper: the last hand-in's questions, else those of the paper drawn now.
study::ExamFigures examFigures(store::Database &db);

// The exam's paper as the study plan and its forecast weigh questions.
study::PaperRules examPaperRules();

// The score table of an earlier hand-in over `parent`, for the statistics
// window's exam history; its review opens from there.
void openHandIn(store::Database &db, qint64 handInId, QWidget *parent);

} // namespace app
