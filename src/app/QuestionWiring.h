#pragma once

#include "pages/QuestionActions.h"

namespace exam {
struct ExamServices;
}

namespace app {

class TFrm_Main;

// What the buttons of a question page do, joined from the subsystems that
// keep favourites and notes and that take error reports. Error reports name
// the subject and the chapter last opened as `mainWindow` knows them when the
// report is made.
pages::QuestionActions questionActions(TFrm_Main *mainWindow);

// What the simulated exam files its wrong answers with.
exam::ExamServices examServices();

} // namespace app
