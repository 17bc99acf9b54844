// The home page's service links and the update checks of the main window:
// exam date, backup, restore, and the automatic and manual update checks.

#include "app/BackupDialogs.h"
#include "app/MainWindow.h"
#include "app/QuestionWiring.h"
#include "app/SetDateDialog.h"
#include "app/UpdateCheck.h"
#include "collections/CollectionArea.h"
#include "exam/EntryWindows.h"
#include "store/DmSqlite.h"
#include "ui/Dialogs.h"
#include "ui/PictureButton.h"

#include <QTableWidget>

namespace app {

void TFrm_Main::connectServices()
{
    connect(Label2, &LinkLabel::clicked, this, [this] {
        if (!Frm_SetDate)
            Frm_SetDate = new TFrm_SetDate(m_dm, lbl_showDate, this);
        Frm_SetDate->exec();
        // A new date moves the schedule and the exam-day figure.
        refreshPlanCard();
    });

    const auto backup = [this] {
        if (!Frm_data_bak)
            Frm_data_bak = new TFrm_data_bak(m_dm, this);
        Frm_data_bak->exec();
    };
    for (LinkLabel *link : {Image1, Image10, Image17})
        connect(link, &LinkLabel::clicked, this, backup);

    connect(Image12, &LinkLabel::clicked, this, [this] {
        if (!Frm_data_huiF) {
            Frm_data_huiF = new TFrm_data_huiF(m_dm, this);
            // The trees are read again; the chapter list and the collection
            // page showed rows of the replaced file, and acting on them would
            // use its ids, so they are emptied until used again.
            connect(Frm_data_huiF, &TFrm_data_huiF::restored, this, [this] {
                // The restored file has its own subject, exam date, bank size and trees.
                m_contentLoaded = false;
                m_loadError.clear();
                loadContent();
                CRDBGrid1->setRowCount(0);
                collectionArea->forgetDatabaseRows();
                if (!m_loadError.isEmpty())
                    ErrorDlg(m_loadError);
            });
        }
        // The file is replaced under the catch-up's connection otherwise.
        stopSearchIndexCatchUp();
        Frm_data_huiF->exec();
        startSearchIndexCatchUp();
    });

    connect(Img_SoftUpdate, &PictureButton::clicked, this, [] { manualUpdateCheck(); });

    // A login window, not modal; one exam at a time.
    connect(ImgPeopleMachine, &PictureButton::clicked, this, [this] {
        if (!m_dm || !m_dm->isOpen())
            return;
        exam::openExamEntry(m_dm->db(), examServices());
    });

    // Once per start: the timer is single-shot and stopped before the check.
    connect(&Timer2, &QTimer::timeout, this, [this] {
        Timer2.stop();
        automaticUpdateCheck(this, UpdateInfoUrl);
    });
}

} // namespace app
