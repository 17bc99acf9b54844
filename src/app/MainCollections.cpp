// The main window's collection page: the controller that fills its tree and
// browser, and the four entries that open it.

#include "app/MainWindow.h"
#include "app/QuestionWiring.h"
#include "collections/CollectionArea.h"
#include "collections/SearchDialog.h"
#include "store/Codes.h"
#include "store/DmSqlite.h"
#include "ui/PictureButton.h"

namespace app {

void TFrm_Main::connectCollections()
{
    collections::MainWindowLink link;
    link.main_function_type = &main_function_type;
    link.Error_Problem_Id = &Error_Problem_Id;
    link.database = [this]() -> store::Database * { return m_dm && m_dm->isOpen() ? &m_dm->db() : nullptr; };
    link.clearCollectionPage = [this] { ClearCollectionPage(); };
    link.showCollectionPanel = [this] { showPage(rzpnlCommon); };
    link.actions = questionActions(this);
    // Made once and reused, so its scope boxes keep their ticks between searches.
    auto *search = new collections::TFrm_Problem_Search(link.database, this);
    collectionArea = new collections::CollectionArea(dxDBTreeView3, wb2, std::move(link), this);
    collectionArea->setSearchDialog([search] {
        search->exec();
        return !search->closedByEscape();
    });

    auto entry = [this](int kind) {
        return [this, kind] {
            m_collectionKind = kind;
            collectionArea->OpenCollectionView(kind);
        };
    };
    connect(Img_MySC, &PictureButton::clicked, this, entry(store::CollectKind::Favourite));
    connect(Img_ProblemSearch, &PictureButton::clicked, this, entry(store::CollectKind::SearchResult));
    connect(Img_ErrorProblem, &PictureButton::clicked, this, entry(store::CollectKind::WrongBook));
    connect(img_study_notes, &LinkLabel::clicked, this, entry(store::CollectKind::StudyNote));
}

} // namespace app
