#pragma once

#include "pages/QuestionActions.h"

namespace app {

// What the buttons of a question page do, joined from the subsystems that
// keep favourites and notes and that take error reports.
pages::QuestionActions questionActions();

} // namespace app
