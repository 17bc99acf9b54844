#pragma once

#include "ui/Chrome.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QTableWidget;
class QVBoxLayout;

namespace store {
class TDm_Sqlite;
struct ChapterRow;
}

namespace pages {
class PageView;
}

namespace collections {
class CollectionArea;
class SearchIndexCatchUp;
}

namespace ui {
class PictureButton;
class LinkLabel;
}

namespace study {
class PlanCard;
class PlanWindow;
class StatsWindow;
class ReviewWindow;
}

namespace app {

using ui::LinkLabel;
using ui::PictureButton;

// The main window: title strip, toolbar, four pages and the status bar.
class TFrm_Main : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1033;
    static constexpr int kHeight = 706;

    explicit TFrm_Main(QWidget *parent = nullptr);
    ~TFrm_Main() override;

    // The data module the window reads; set once start-up made it.
    void setDataModule(store::TDm_Sqlite *dm) { m_dm = dm; }

    // Reads what the window shows first (subject, exam date, bank size, the
    // two trees) and starts its browser's renderer, so that showing the
    // window later only paints it. Start-up calls it while the splash
    // shows; a window shown without it reads everything when first shown.
    void prepare();
    bool isPrepared() const { return m_contentLoaded; }
    // The part of prepare() that starts the browser's renderer; early in
    // start-up, so that it comes up while the database is read.
    void startBrowser();

    // Shows the window modally and returns when it is closed or hidden.
    void runModal();

    // Shared values other windows read.
    QString ExePath;
    QString main_function_type;
    QString Error_Problem_Id;
    QString UpdateInfoUrl;
    QString SubjectTitle;
    QString CurrentChapterTitle;

    // Components other windows and the tests reach.
    QWidget *rzpnlTop = nullptr;
    QLabel *Label1 = nullptr;
    PictureButton *imgMin = nullptr;
    PictureButton *imgMax = nullptr;
    PictureButton *imgClose = nullptr;
    QWidget *pnlTool = nullptr;
    PictureButton *Img_HomePage = nullptr;
    PictureButton *Img_KaoSTK = nullptr;
    PictureButton *Img_KaoSTG = nullptr;
    PictureButton *Img_MySC = nullptr;
    PictureButton *ImgPeopleMachine = nullptr;
    PictureButton *Img_ProblemSearch = nullptr;
    PictureButton *Img_ErrorProblem = nullptr;
    PictureButton *Img_SoftUpdate = nullptr;
    QWidget *rzpnlMain_Home = nullptr;
    QWidget *rzpnlKaoSDG = nullptr;
    QWidget *rzpnlKaoSProblem = nullptr;
    QWidget *rzpnlCommon = nullptr;
    QTreeWidget *dxDBTreeView1 = nullptr;
    QTreeWidget *dxDBTreeView2 = nullptr;
    QTreeWidget *dxDBTreeView3 = nullptr;
    QTableWidget *CRDBGrid1 = nullptr;
    pages::PageView *WebBrowser1 = nullptr;
    pages::PageView *wb2 = nullptr;
    QWidget *Pnl_Bottom = nullptr;
    QLabel *StatusPanel1 = nullptr;
    QLabel *StatusPanel2 = nullptr;
    QLabel *StatusPanel3 = nullptr;
    QLabel *lbl_showDate = nullptr;
    LinkLabel *Label2 = nullptr;
    LinkLabel *Img_Mnks = nullptr;
    LinkLabel *img_study_notes = nullptr;
    LinkLabel *Image1 = nullptr;
    LinkLabel *Image10 = nullptr;
    LinkLabel *Image17 = nullptr;
    LinkLabel *Image12 = nullptr;
    LinkLabel *Image14 = nullptr;
    LinkLabel *Image15 = nullptr;
    LinkLabel *on_line_problem = nullptr;
    LinkLabel *Img_phone = nullptr;
    LinkLabel *img_stats = nullptr; // 学习统计 in the 学习中心 list
    // Under the chapter list: bring questions in, take the node's out.
    QPushButton *btnImport = nullptr;
    QPushButton *btnExportChapters = nullptr;
    // Under the collection page: take the open collection out.
    QPushButton *btnExportCollection = nullptr;
    // The collection page at work: its tree, browser and entries (MainCollections.cpp).
    collections::CollectionArea *collectionArea = nullptr;
    QTimer Timer2;
    // Looks now and then whether the study day has turned, for a window
    // left open over the day's end.
    QTimer m_dayTimer;

    QWidget *currentPage() const;

    // Actions, public so that other windows and tests can trigger them.
    void showPage(QWidget *panel);
    void Img_HomePageClick();
    void Img_KaoSTKClick();
    void Img_KaoSTGClick();
    void imgMinClick();
    void imgMaxClick();
    void imgCloseClick();
    void ClearCollectionPage();
    void openWebLink(const QString &url);
    // Opens 今日计划 on the day's plan; brings an open one to the front.
    void openPlan();
    // Opens 今日复习 on the questions due today; brings an open one to the front.
    void openReview();
    // The plan card and the due count again; the card works its figures out
    // anew only when the study day or the database has changed.
    void refreshPlanCard();

    study::PlanCard *PlanCard1 = nullptr;
    // "到期复习 N 题 ›" on the card's heading line: the way into 今日复习.
    QPushButton *Btn_DueReview = nullptr;
    QPointer<study::PlanWindow> PlanWindow1;
    QPointer<study::ReviewWindow> ReviewWindow1;
    // Opens 学习统计; brings an open one to the front.
    void openStats();
    QPointer<study::StatsWindow> StatsWindow1;

    // 导入题库…: the file, its report, the write; then the trees and the bank size again.
    void importQuestions();
    // 导出… under the chapter list: the chosen chapter, else the chosen node, else the bank.
    void exportChapters();
    // 导出… under the collection page: the collection it shows.
    void exportCollection();
    int m_collectionKind = 0; // the collection page's kind, 0 before one was opened
    // The search index's documents for what an import wrote (or a crash
    // left undone), added on a thread of its own once the file is open and
    // after each import; stopped while an import or a restore writes.
    void startSearchIndexCatchUp();
    void stopSearchIndexCatchUp();
    collections::SearchIndexCatchUp *m_indexCatchUp = nullptr;

    // Fills the two trees from the data module (after start and after a restore).
    void reloadTrees();
    void dxDBTreeView1Click(QTreeWidgetItem *item);
    void dxDBTreeView2Click(QTreeWidgetItem *item);
    void CRDBGrid1DblClick();
    // Shows the chapter list of tbl_temp_threetree in the grid.
    void showChapterList();
    // Shows `rows` in the grid, the first one current.
    void fillChapterGrid(const QList<store::ChapterRow> &rows);

Q_SIGNALS:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void loadContent();
    void buildTitleStrip(QVBoxLayout *root);
    void buildToolbar(QVBoxLayout *root);
    void buildPages(QVBoxLayout *root);
    void buildHomePage();
    void orderHomeTabs();
    QWidget *buildSplitPage(const QString &name, QTreeWidget *&tree, QWidget *right);
    void buildStatusBar(QVBoxLayout *root);
    void connectCollections();
    void layoutTitleButtons();
    void selectTreePosition1(QTreeWidget *tree);
    // Exam date, backup, restore and update checks (MainServices.cpp).
    void connectServices();

    store::TDm_Sqlite *m_dm = nullptr;
    ui::TitleButtons m_titleButtons;
    bool m_shownOnce = false;
    bool m_contentLoaded = false;
    // A failure to read the database while loading, told once the window shows.
    QString m_loadError;
};

extern TFrm_Main *Frm_Main;

} // namespace app
