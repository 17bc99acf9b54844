#pragma once

// The favourite, notes and feedback buttons of a question page, carried out
// for the window that shows it: the same in every window with such a page.

#include "pages/Commands.h"
#include "pages/QuestionActions.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace pages {

class PageView;

class PageButtons {
public:
    // `window` shows `view` and is the parent of what the buttons open.
    PageButtons(store::Database &db, PageView &view, QWidget &window, const QuestionActions &actions);

    // Flips the favourite state of `levelId`. A second press while the
    // first is still at work (reading the label, the message box) is
    // ignored: it would read the old label and act again.
    void toggleFavourite(qint64 levelId, const ChapterContext &chapter, const QString &url);
    // Opens the notes window; relabels the page's notes button after it.
    void openNotes(qint64 levelId, const ChapterContext &chapter);
    void openFeedback(qint64 levelId, qint64 levelType);

    // Carries out a favourite, notes or feedback command of the page for a
    // question filed under `chapter`; false for any other command.
    bool handle(const PageCommand &cmd, const QString &url, const ChapterContext &chapter);

private:
    store::Database &m_db;
    PageView &m_view;
    QWidget &m_window;
    const QuestionActions &m_actions;
    // Shared with the callback of a running favourite command, which may
    // outlive these buttons.
    std::shared_ptr<bool> m_favouritePending = std::make_shared<bool>(false);
};

} // namespace pages
