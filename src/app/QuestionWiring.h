#pragma once

#include "pages/QuestionActions.h"

namespace exam {
struct ExamServices;
}

namespace app {

// What the buttons of a question page do, joined from the subsystems that
// keep favourites and notes and that take error reports.
pages::QuestionActions questionActions();

// What the simulated exam files its wrong answers with.
exam::ExamServices examServices();

} // namespace app
