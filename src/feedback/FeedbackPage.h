#pragma once

// The question as the error-feedback dialog shows it, without the dialog: a
// page body for WritePage. Nothing in it sends a command or judges an
// answer: the inputs only tick, the drop-downs only choose, and there are no
// buttons. The right answer and its explanation are shown at once, since a
// report is usually about them.

#include <QString>

namespace store {
class Database;
}

namespace feedback {

// The body for question `levelId` as shown under `levelType`:
// - 1, 2: the stem, the options as radio buttons or check boxes, the answer.
// - 3: the shared stem or case text, then the question as for 1 and 2; its
//   group's own kind picks radio buttons (0) or check boxes (1).
// - 4: by the exercise row's own kind: 1 and 2 as above, 3 and 7 under their
//   group's text (radio, check boxes); any other row kind an empty body.
// - 8: the group's options, the question's anchor, a drop-down of the
//   group's letters and the question line; no answer block.
// - 6: the free-text question under its group text, its text area and its
//   explanation, as the practice page shows it.
// - 9: the reading passage, the heading and the drop-down question with its
//   answer, as the practice page shows it.
// - anything else: an empty body.
// A question missing from its table gives the fixed markup with empty texts
// (6 and 9: an empty body). Database errors propagate as store::DbError.
QString feedbackQuestionBody(store::Database &db, qint64 levelId, int levelType);

} // namespace feedback
