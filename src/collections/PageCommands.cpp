/*
 * Carries out the favourite and notes commands of question pages through the collection store.
 * ToggleFavourite reads the button's label from the page asynchronously, then collects or removes
 * the favourite and relabels the button. CollectionActions bundles it with a notes action that
 * opens the modal notes window.
 */
#include "collections/PageCommands.h"

#include "collections/CollectionStore.h"
#include "collections/CollectionsLog.h"
#include "collections/NotesWindow.h"
#include "pages/PageTemplate.h"
#include "pages/PageView.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "ui/PlainMessage.h"

#include <QPointer>

namespace collections {

void ToggleFavourite(store::Database &db, pages::PageView &view, qint64 levelId, const ChapterContext &chapter,
                     QWidget *messageParent, std::function<void()> done)
{
    // The id of the question's favourite button; for example, levelId 42 gives scbt_42.
    const QString buttonId = QStringLiteral("scbt_") + QString::number(levelId);
    // The label arrives in a later callback, when the view or parent may already be gone, so both
    // are guarded pointers.
    QPointer<pages::PageView> page(&view);
    QPointer<QWidget> parent(messageParent);
    store::Database *database = &db;
    view.getElementValue(buttonId, [=](const QString &label, bool found) {
        if (!page)
            return;
        if (!found) {
            qCWarning(lcCollections) << "favourite command for a question without a button:" << levelId;
        } else {
            try {
                // Any label other than the collect label takes the remove branch, not only the
                // uncollect label.
                if (label == pages::labelCollect()) {
                    CollectQuestion(*database, store::CollectKind::Favourite, levelId, chapter.levelType,
                                    chapter.treeId);
                    page->setElementValue(buttonId, pages::labelUncollect());
                    ui::PlainMessage(parent, QStringLiteral("收藏成功"));
                } else {
                    RemoveFavourite(*database, levelId, chapter.treeId);
                    ui::PlainMessage(parent, QStringLiteral("取消收藏成功！"));
                    // The message box ran its own loop; the page may have gone meanwhile.
                    if (page)
                        page->setElementValue(buttonId, pages::labelCollect());
                }
            } catch (const store::DbError &e) {
                qCWarning(lcCollections) << "favourite not changed:" << e.message();
                ui::PlainMessage(parent, e.message());
            }
        }
        // Runs after either branch, after an error, and when the button was missing.
        if (done)
            done();
    });
}

pages::QuestionActions CollectionActions()
{
    pages::QuestionActions actions;
    actions.toggleFavourite = ToggleFavourite;
    actions.openNotes = [](store::Database &db, qint64 levelId, const ChapterContext &chapter, QWidget *parent) {
        // The chapter's level type is narrowed to int for the notes window.
        runNotesWindow(db, levelId, static_cast<int>(chapter.levelType), chapter.treeId, parent);
    };
    return actions;
}

} // namespace collections
