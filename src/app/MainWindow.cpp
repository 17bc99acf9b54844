#include "app/MainWindow.h"

#include "app/AppLog.h"
#include "app/MainLogic.h"
#include "app/QuestionWiring.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/ProgramFolder.h"
#include "base/Settings.h"
#include "exam/ExamWindow.h"
#include "pages/PageView.h"
#include "pages/PracticeWindow.h"
#include "store/BankSize.h"
#include "store/ChapterList.h"
#include "store/DmSqlite.h"
#include "store/ExamDate.h"
#include "study/PlanCard.h"
#include "study/PlanWindow.h"
#include "study/ReviewWindow.h"
#include "study/StatsWindow.h"
#include "ui/Accessible.h"
#include "ui/Chrome.h"
#include "ui/Desktop.h"
#include "ui/KeyboardFocus.h"
#include "ui/Dialogs.h"
#include "ui/PictureButton.h"
#include "ui/Pictures.h"
#include "ui/TreeFill.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

using ui::InfoDlg;
using ui::OKCancelDlg;

TFrm_Main *Frm_Main = nullptr;

TFrm_Main::TFrm_Main(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    ExePath = base::ProgramFolder::path();

    setObjectName(QStringLiteral("TFrm_Main"));
    setWindowTitle(QStringLiteral("墨岚题苑"));
    // Enter presses the focused button in every window of the program.
    ui::enableEnterOnButtons();
    resize(kWidth, kHeight);
    setMinimumSize(kWidth, kHeight);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildTitleStrip(root);
    buildToolbar(root);
    buildPages(root);
    buildStatusBar(root);
    orderHomeTabs();
    for (QAbstractItemView *view : std::initializer_list<QAbstractItemView *>{dxDBTreeView1, dxDBTreeView2,
                                                                             dxDBTreeView3, CRDBGrid1})
        ui::keepCurrentRow(view);
    connectCollections();

    Timer2.setSingleShot(true);
    Timer2.setInterval(1000);
    connectServices();

    // The card reads only a few scalars unless the day has turned.
    m_dayTimer.setInterval(60 * 1000);
    connect(&m_dayTimer, &QTimer::timeout, this, [this] {
        if (m_contentLoaded && !rzpnlMain_Home->isHidden())
            refreshPlanCard();
    });
    m_dayTimer.start();

    showPage(rzpnlMain_Home);
}

TFrm_Main::~TFrm_Main()
{
    if (Frm_Main == this)
        Frm_Main = nullptr;
}

void TFrm_Main::runModal()
{
    // Runs like a modal window (its own loop, which ends with it) without
    // blocking input: practice windows opened from it are top-level windows
    // of their own that must stay usable beside it.
    // Placed before it is mapped: a window moved between being made and
    // being mapped can lose the race with a window manager's framing and
    // keep reporting the screen's corner as its place.
    if (!m_shownOnce)
        ui::centreOnScreen(this);
    show();
    QEventLoop loop;
    connect(this, &TFrm_Main::closed, &loop, &QEventLoop::quit);
    loop.exec();
}

void TFrm_Main::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutTitleButtons();
    if (!m_shownOnce) {
        m_shownOnce = true;
        ui::centreOnScreen(this);
        FormShow();
        // The keyboard starts on the toolbar's first page, never on the
        // title's 最小化, where one Enter would hide the whole program.
        Img_HomePage->setFocus(Qt::OtherFocusReason);
    }
}

void TFrm_Main::prepare()
{
    startBrowser();
    loadContent();
}

void TFrm_Main::startBrowser()
{
    // The pages of all browsers share one renderer process (PageScheme.h);
    // a blank page starts it now, in parallel with the rest of start-up, so
    // that the first page the user opens does not wait for it.
    if (WebBrowser1->browserPage()->pageText().isNull())
        pages::WritePage(*WebBrowser1, QString());
}

void TFrm_Main::loadContent()
{
    if (m_contentLoaded)
        return;
    m_contentLoaded = true;
    if (m_dm && m_dm->isOpen()) {
        try {
            store::Database &db = m_dm->db();
            const SubjectRow subject = readSubject(db);
            UpdateInfoUrl = updateInfoUrl(base::Settings::updateBaseUrl(), subject.mz);
            Label1->setText(subject.id);
            Label1->adjustSize();
            const QDateTime exam = store::readExamDate(db);
            const QDateTime now = base::Clock::now();
            lbl_showDate->setText(examDaysText(exam.isValid() ? exam : now, now));
            // The picture around the figure says what it counts; a reader hears it whole.
            lbl_showDate->setAccessibleName(QStringLiteral("距离考试还有 %1 天").arg(lbl_showDate->text()));
            StatusPanel1->setText(bankSizeStatusText(store::questionBankSize(db)));
            reloadTrees();
            // An import's rows a crash left without their index documents.
            startSearchIndexCatchUp();
        } catch (const std::exception &e) {
            qCWarning(lcApp) << "main window could not read the database:" << e.what();
            StatusPanel1->setText(bankSizeStatusText(0));
            // Told once the window is up, so the empty trees and the zero
            // count are not taken for an empty question bank.
            m_loadError = QStringLiteral("题库数据无法读取：%1").arg(QString::fromUtf8(e.what()));
        }
    } else {
        StatusPanel1->setText(bankSizeStatusText(0));
    }
    SubjectTitle = Label1->text();
}

void TFrm_Main::FormShow()
{
    main_function_type = PageCode::Home;
    loadContent();
    if (!m_loadError.isEmpty())
        QTimer::singleShot(0, this, [text = m_loadError] { ErrorDlg(text); });
    Timer2.start();
    qCInfo(lcApp).noquote() << "main window shown:" << StatusPanel1->text();
}

void TFrm_Main::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Back from a practice, review or exam window, or from setting the exam
    // date: the counts may have moved.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_contentLoaded)
        refreshPlanCard();
}

void TFrm_Main::refreshPlanCard()
{
    if (!PlanCard1)
        return;
    PlanCard1->refresh(m_dm && m_dm->isOpen() ? &m_dm->db() : nullptr);
    const int due = PlanCard1->dueReviews();
    const QString count = due < 0 ? QStringLiteral("–") : QString::number(due);
    Btn_DueReview->setText(QStringLiteral("到期复习 %1 题 ›").arg(count));
    Btn_DueReview->setAccessibleDescription(QStringLiteral("到期 %1 题").arg(count));
}

void TFrm_Main::openPlan()
{
    if (PlanWindow1) {
        ui::bringToFront(PlanWindow1);
        return;
    }
    if (!m_dm || !m_dm->isOpen()) {
        ErrorDlg(QStringLiteral("数据库未打开，无法学习"));
        return;
    }
    PlanWindow1 = new study::PlanWindow(m_dm->db(), questionActions(this), examPaperRules());
    connect(PlanWindow1, &study::PlanWindow::answerKept, this, &TFrm_Main::refreshPlanCard);
    connect(PlanWindow1, &QObject::destroyed, this, &TFrm_Main::refreshPlanCard);
    PlanWindow1->show();
}

void TFrm_Main::openReview()
{
    if (ReviewWindow1) {
        ui::bringToFront(ReviewWindow1);
        return;
    }
    if (!m_dm || !m_dm->isOpen()) {
        ErrorDlg(QStringLiteral("数据库未打开，无法复习"));
        return;
    }
    ReviewWindow1 = new study::ReviewWindow(m_dm->db(), questionActions(this));
    connect(ReviewWindow1, &study::ReviewWindow::answerKept, this, &TFrm_Main::refreshPlanCard);
    connect(ReviewWindow1, &QObject::destroyed, this, &TFrm_Main::refreshPlanCard);
    ReviewWindow1->show();
}

void TFrm_Main::openStats()
{
    if (StatsWindow1) {
        ui::bringToFront(StatsWindow1);
        return;
    }
    if (!m_dm || !m_dm->isOpen()) {
        ErrorDlg(QStringLiteral("数据库未打开，无法显示学习统计"));
        return;
    }
    StatsWindow1 = new study::StatsWindow(m_dm->db(), m_dm->key(), examFigures);
    StatsWindow1->setHandInOpener(openHandIn);
    StatsWindow1->show();
}

void TFrm_Main::closeEvent(QCloseEvent *event)
{
    // An exam under way is left through its own summary, never by the way.
    if (exam::askRunningExamBeforeQuit()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    Q_EMIT closed();
}

bool TFrm_Main::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == rzpnlTop && event->type() == QEvent::Resize)
        layoutTitleButtons();
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ pages

QWidget *TFrm_Main::currentPage() const
{
    for (QWidget *p : {rzpnlMain_Home, rzpnlKaoSDG, rzpnlKaoSProblem, rzpnlCommon})
        if (p && !p->isHidden())
            return p;
    return nullptr;
}

void TFrm_Main::showPage(QWidget *panel)
{
    for (QWidget *p : {rzpnlMain_Home, rzpnlKaoSDG, rzpnlKaoSProblem, rzpnlCommon})
        if (p)
            p->hide();
    panel->show();
}

void TFrm_Main::ClearCollectionPage()
{
    // A browser that never showed a page is blank already; writing one would
    // start a renderer process for nothing.
    if (wb2->browserPage()->pageText().isNull())
        return;
    pages::WritePage(*wb2, QString());
}

void TFrm_Main::selectTreePosition1(QTreeWidget *tree)
{
    // Position 0 and 1 in tree order are collapsed, then position 1 is selected.
    QTreeWidgetItemIterator it(tree);
    QTreeWidgetItem *items[2] = {nullptr, nullptr};
    for (int i = 0; i < 2 && *it; ++i, ++it)
        items[i] = *it;
    for (QTreeWidgetItem *item : items)
        if (item)
            item->setExpanded(false);
    // A tree with fewer than two nodes has nothing to open.
    if (items[1]) {
        tree->setCurrentItem(items[1]);
        Q_EMIT tree->itemClicked(items[1], 0);
    }
}

void TFrm_Main::Img_HomePageClick()
{
    if (isMaximized()) {
        showNormal();
        imgMax->setRestingPicture(QStringLiteral("max1.png"), false);
        ui::nameMaximiseButton(imgMax, false);
    }
    main_function_type = PageCode::Home;
    showPage(rzpnlMain_Home);
    refreshPlanCard();
}

void TFrm_Main::Img_KaoSTKClick()
{
    ClearCollectionPage();
    main_function_type = PageCode::QuestionBank;
    showPage(rzpnlKaoSProblem);
    selectTreePosition1(dxDBTreeView2);
}

void TFrm_Main::Img_KaoSTGClick()
{
    ClearCollectionPage();
    showPage(rzpnlKaoSDG);
    if (dxDBTreeView1->topLevelItemCount() > 0)
        selectTreePosition1(dxDBTreeView1);
}

namespace {

// Nodes one and two levels below the top show picture 2; the others (top
// nodes, and syllabus nodes deeper down) keep the tree's default, none. Every
// node shows picture 3 while selected. A node without a picture of its own
// still keeps the picture's room, so its text does not jump when selected.
void decorateTree(QTreeWidget *tree)
{
    const QPixmap selected = ui::loadPicture(QStringLiteral("tree_node_3.png"));
    QPixmap none(selected.isNull() ? QSize(16, 16) : selected.size());
    none.setDevicePixelRatio(selected.isNull() ? 1.0 : selected.devicePixelRatio());
    none.fill(Qt::transparent);
    QIcon levelIcon;
    levelIcon.addPixmap(ui::loadPicture(QStringLiteral("tree_node_2.png")), QIcon::Normal);
    levelIcon.addPixmap(selected, QIcon::Selected);
    QIcon plainIcon;
    plainIcon.addPixmap(none, QIcon::Normal);
    plainIcon.addPixmap(selected, QIcon::Selected);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const int depth = ui::depthOf(*it);
        (*it)->setIcon(0, depth == 1 || depth == 2 ? levelIcon : plainIcon);
    }
}

} // namespace

void TFrm_Main::reloadTrees()
{
    dxDBTreeView1->clear();
    dxDBTreeView2->clear();
    if (!m_dm || !m_dm->isOpen())
        return;

    QList<ui::TreeRow> outline;
    for (const auto &n : m_dm->outlineTree())
        outline.append({n.id, n.parentId, n.title});
    ui::FillTree(*dxDBTreeView1, outline, Qt::UserRole);
    QList<ui::TreeRow> bank;
    for (const auto &n : m_dm->questionTree())
        bank.append({n.treeId, n.parentId, n.title});
    ui::FillTree(*dxDBTreeView2, bank, Qt::UserRole);
    decorateTree(dxDBTreeView1);
    decorateTree(dxDBTreeView2);
    // A restored database brings its own schedule.
    refreshPlanCard();
}

void TFrm_Main::dxDBTreeView1Click(QTreeWidgetItem *item)
{
    if (!item || item->childCount() > 0 || !m_dm || !m_dm->isOpen())
        return;
    QString text;
    try {
        text = m_dm->outlineText(item->data(0, Qt::UserRole).toLongLong());
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "syllabus text not read:" << e.what();
    }
    pages::WritePage(*WebBrowser1, text);
}

void TFrm_Main::dxDBTreeView2Click(QTreeWidgetItem *item)
{
    QCoreApplication::processEvents();
    if (!item || item->childCount() > 0 || !m_dm || !m_dm->isOpen())
        return;
    QList<store::ChapterRow> rows;
    try {
        rows = store::listChapters(m_dm->db(), item->data(0, Qt::UserRole).toLongLong());
    } catch (const store::DbError &e) {
        // The grid keeps what it showed; the list in the file is untouched.
        qCWarning(lcApp) << "chapter list not built:" << e.message();
        ErrorDlg(e.message());
        return;
    }
    fillChapterGrid(rows);
    // The working table takes the list once the grid shows it: writing it
    // ends with the file synced to disk, which the user need not wait for.
    // It is written before any later click is handled, and the practice
    // windows take their chapter from the grid's row.
    QTimer::singleShot(0, this, [this, rows] {
        if (!m_dm || !m_dm->isOpen())
            return;
        try {
            store::storeChapterList(m_dm->db(), rows);
        } catch (const store::DbError &e) {
            qCWarning(lcApp) << "chapter list not stored:" << e.message();
            ErrorDlg(e.message());
        }
    });
}

void TFrm_Main::showChapterList()
{
    fillChapterGrid(store::readChapterList(m_dm->db()));
}

void TFrm_Main::fillChapterGrid(const QList<store::ChapterRow> &rows)
{
    CRDBGrid1->setSortingEnabled(false);
    // One repaint for the whole list instead of one request per cell.
    CRDBGrid1->setUpdatesEnabled(false);
    CRDBGrid1->clearContents();
    CRDBGrid1->setRowCount(static_cast<int>(rows.size()));
    // The rows exist; their cells are filled without a change notice per
    // cell, and the view, repainted whole below, reads them all anyway.
    QSignalBlocker quiet(CRDBGrid1->model());
    for (int r = 0; r < rows.size(); ++r) {
        const store::ChapterRow &row = rows[r];
        auto *label = new QTableWidgetItem(row.chapters);
        label->setData(Qt::UserRole, row.treeId);
        label->setData(Qt::UserRole + 1, row.levelType);
        auto *title = new QTableWidgetItem(row.title);
        auto *count = new QTableWidgetItem(QString::number(row.problemCount));
        label->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        title->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        count->setTextAlignment(Qt::AlignCenter);
        CRDBGrid1->setItem(r, 0, label);
        CRDBGrid1->setItem(r, 1, title);
        CRDBGrid1->setItem(r, 2, count);
    }
    quiet.unblock();
    if (!rows.isEmpty())
        CRDBGrid1->selectRow(0);
    CRDBGrid1->setUpdatesEnabled(true);
}

void TFrm_Main::CRDBGrid1DblClick()
{
    const int r = CRDBGrid1->currentRow();
    // An empty grid has no chapter to open.
    if (r < 0 || !CRDBGrid1->item(r, 0))
        return;
    CurrentChapterTitle = CRDBGrid1->item(r, 1)->text();
    pages::ChapterRecord chapter;
    chapter.treeId = CRDBGrid1->item(r, 0)->data(Qt::UserRole).toLongLong();
    chapter.levelType = CRDBGrid1->item(r, 0)->data(Qt::UserRole + 1).toInt();
    chapter.problemCount = CRDBGrid1->item(r, 2)->text().toInt();
    chapter.title = CurrentChapterTitle;
    if (!m_dm || !m_dm->isOpen())
        return;
    // Each practice window keeps its own chapter; the newest is the current one.
    auto *practice = new pages::TFrm_Problem(m_dm->db(), chapter, questionActions(this));
    practice->StatusPanel1->setText(StatusPanel1->text());
    practice->show();
}

// ------------------------------------------------------------------ chrome

void TFrm_Main::imgMinClick()
{
    ui::minimizeApplication();
}

void TFrm_Main::imgMaxClick()
{
    if (main_function_type == PageCode::Home) {
        InfoDlg(QStringLiteral("首页不允许最大化！"));
        return;
    }
    if (isMaximized()) {
        showNormal();
        imgMax->setRestingPicture(QStringLiteral("max1.png"), false);
        ui::nameMaximiseButton(imgMax, false);
    } else {
        showMaximized();
        imgMax->setRestingPicture(QStringLiteral("max2.png"), true);
        ui::nameMaximiseButton(imgMax, true);
    }
}

void TFrm_Main::imgCloseClick()
{
    if (exam::askRunningExamBeforeQuit())
        return;
    if (OKCancelDlg(QStringLiteral("确定退出系统？")) == 1) {
        hide();
        Q_EMIT closed();
        QCoreApplication::quit();
    }
}

void TFrm_Main::openWebLink(const QString &url)
{
    ui::openOnDesktop(QUrl(url));
}

} // namespace app
