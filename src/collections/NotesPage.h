#pragma once

// What the study-notes window shows and edits, without the window: the
// question as a read-only page body, and the note kept for it.

#include <QString>

namespace store {
class Database;
}

namespace collections {

// The body of the page that shows question `levelId` above its note, read
// from the content tables that `levelType` (the level type of the node the
// question was shown under) selects: 1 single answer, 2 multiple answers,
// 3 a question under a shared stem or case text (with that text), 8 a
// question of a shared-options group (with the group's options and a
// drop-down of its letters), 4 an exercise question in any of its forms.
// The question is only for reading: its inputs judge nothing and send no
// command, and there is no answer or button row.
//
// A question missing from its table gives the same markup with empty texts.
// A level type without question tables (9, 6, unknown ones) gives an empty
// body: the note can still be written. Database errors propagate as
// store::DbError.
QString notesQuestionBody(store::Database &db, qint64 levelId, int levelType);

// The text of the question's study note; empty when it has none.
QString loadStudyNote(store::Database &db, qint64 levelId);

} // namespace collections
