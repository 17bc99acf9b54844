#include "PageCommands.h"

#include "CollectionStore.h"
#include "CollectionsLog.h"

#include "app/core/PlainMessage.h"
#include "pages/PageTemplate.h"
#include "pages/PageView.h"
#include "store/Codes.h"
#include "store/Database.h"

#include <QPointer>

namespace collections {

void ToggleFavourite(store::Database &db, pages::PageView &view, qint64 levelId, const ChapterContext &chapter,
                     QWidget *messageParent, std::function<void()> done)
{
    const QString buttonId = QStringLiteral("scbt_") + QString::number(levelId);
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
                if (label == pages::labelCollect()) {
                    CollectQuestion(*database, store::CollectKind::Favourite, levelId, chapter.levelType,
                                    chapter.treeId);
                    page->setElementValue(buttonId, pages::labelUncollect());
                    appcore::PlainMessage(parent, QStringLiteral("收藏成功"));
                } else {
                    RemoveFavourite(*database, levelId, chapter.treeId);
                    appcore::PlainMessage(parent, QStringLiteral("取消收藏成功！"));
                    // The message box ran its own loop; the page may have gone meanwhile.
                    if (page)
                        page->setElementValue(buttonId, pages::labelCollect());
                }
            } catch (const store::DbError &e) {
                qCWarning(lcCollections) << "favourite not changed:" << e.message();
                appcore::PlainMessage(parent, e.message());
            }
        }
        if (done)
            done();
    });
}

void RefreshNotesLabel(store::Database &db, pages::PageView &view, qint64 levelId)
{
    const int count = CountCollected(db, store::CollectKind::StudyNote, levelId);
    view.setElementValue(QStringLiteral("notes_") + QString::number(levelId),
                         count != 0 ? pages::labelViewNote() : pages::labelAddNote());
}

} // namespace collections
