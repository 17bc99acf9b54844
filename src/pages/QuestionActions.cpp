/*
 * Relabels a question's notes button from whether the database holds a study note for it.
 */
#include "pages/QuestionActions.h"

#include "pages/PageTemplate.h"
#include "pages/PageView.h"
#include "store/Codes.h"
#include "store/CollectMarks.h"

namespace pages {

void RefreshNotesLabel(store::Database &db, PageView &view, qint64 levelId)
{
    const int count = store::CountCollected(db, store::CollectKind::StudyNote, levelId);
    // The element id is notes_<levelId>, e.g. notes_42; any nonzero count picks the view-note
    // label.
    view.setElementValue(QStringLiteral("notes_") + QString::number(levelId),
                         count != 0 ? labelViewNote() : labelAddNote());
}

} // namespace pages
