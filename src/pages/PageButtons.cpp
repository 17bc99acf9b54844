/*
 * Carries out the favourite, feedback and notes commands of a question page by handing each to its
 * callback in the QuestionActions it was given, passing the database, the page view and the window
 * as parent. handle() routes a PageCommand to one of the three and reports whether it took it.
 * Each command first checks that its callback is set, and only logs a warning when it is not.
 * Favourite commands run one at a time through a flag shared with their completion callback, and
 * the notes command relabels the page's notes button once the notes window returns.
 */
#include "pages/PageButtons.h"

#include "pages/PageView.h"
#include "pages/PagesLog.h"
#include "store/Database.h"
#include "ui/Dialogs.h"

namespace pages {

PageButtons::PageButtons(store::Database &db, PageView &view, QWidget &window, const QuestionActions &actions)
    : m_db(db), m_view(view), m_window(window), m_actions(actions)
{
}

void PageButtons::toggleFavourite(qint64 levelId, const ChapterContext &chapter, const QString &url)
{
    // The flag is cleared only by the `done` callback below, so every further press is dropped
    // until that callback has run.
    if (*m_favouritePending) {
        qCInfo(lcPages) << "favourite command ignored, the last one is still at work:" << url;
        return;
    }
    if (!m_actions.toggleFavourite) {
        qCWarning(lcPages) << "favourite command without a collection to keep it:" << url;
        return;
    }
    std::weak_ptr<bool> pending = m_favouritePending;
    // Because the callback holds only a weak reference, it writes nothing once these buttons, and
    // the shared flag with them, are gone.
    auto done = [pending] {
        if (const auto p = pending.lock())
            *p = false;
    };
    *m_favouritePending = true;
    m_actions.toggleFavourite(m_db, m_view, levelId, chapter, &m_window, done);
}

void PageButtons::openNotes(qint64 levelId, const ChapterContext &chapter)
{
    if (!m_actions.openNotes) {
        qCWarning(lcPages) << "notes command without a notes window:" << levelId;
        return;
    }
    // The window, and these buttons with it, may close while the notes
    // window runs: nothing of them is touched afterwards unless it is alive.
    QPointer<PageView> view(&m_view);
    // The reference is copied into a local so that the refresh below reads nothing through these
    // buttons.
    store::Database &db = m_db;
    m_actions.openNotes(db, levelId, chapter, &m_window);
    if (!view)
        return;
    try {
        RefreshNotesLabel(db, *view, levelId);
    } catch (const store::DbError &e) {
        // The label keeps its old text, which may now be wrong: say why.
        qCWarning(lcPages) << "notes label of" << levelId << "not refreshed:" << e.message();
        ErrorDlg(e.message());
    }
}

bool PageButtons::handle(const PageCommand &cmd, const QString &url, const ChapterContext &chapter)
{
    switch (cmd.kind) {
    case PageCommand::Kind::Favourite:
        toggleFavourite(cmd.id, chapter, url);
        return true;
    case PageCommand::Kind::Feedback:
        openFeedback(cmd.id, chapter.levelType);
        return true;
    case PageCommand::Kind::Notes:
        openNotes(cmd.id, chapter);
        return true;
    // False leaves any other command to the caller.
    default:
        return false;
    }
}

void PageButtons::openFeedback(qint64 levelId, qint64 levelType)
{
    if (!m_actions.openFeedback) {
        qCWarning(lcPages) << "feedback command without a feedback dialog:" << levelId;
        return;
    }
    m_actions.openFeedback(m_db, levelId, levelType, &m_window);
}

} // namespace pages
