// The main window's widgets: title strip, toolbar, the four pages and the
// status bar, built once by the constructor.

#include "app/MainWindow.h"

#include "app/QuestionWiring.h"

#include "base/Settings.h"
#include "pages/PageView.h"
#include "study/PlanCard.h"
#include "ui/Chrome.h"
#include "ui/KeyboardFocus.h"
#include "ui/Palette.h"
#include "ui/PictureButton.h"
#include "ui/Pictures.h"
#include "ui/QuietView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace app {

namespace {

// The three fixed strips take 34 + 113 + 33 = 180 of the window's 706 pixels, leaving 526 for the
// pages at the smallest size.
constexpr int kTitleHeight = 34;
constexpr int kToolbarHeight = 113;
constexpr int kBottomHeight = 33;
// The tree's starting width on the split pages; the right pane starts with the rest of kWidth,
// 1033 − 256 = 777.
constexpr int kTreeWidth = 256;

// Qt uses the first family in the list that is installed, so the same text falls back across
// systems. Sizes are in pixels so that the text keeps its place on the pictures, which are laid
// out in pixels.
QFont uiFont(int pixelSize, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Tahoma")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

} // namespace

void TFrm_Main::buildTitleStrip(QVBoxLayout *root)
{
    rzpnlTop = new ui::PicturePanel(QStringLiteral("rzpnlTop.png"), palette::strip, this);
    rzpnlTop->setObjectName(QStringLiteral("rzpnlTop"));
    rzpnlTop->setFixedHeight(kTitleHeight);
    // eventFilter calls layoutTitleButtons on each resize of the strip, so the three buttons
    // follow its right end when the window is maximised or restored.
    rzpnlTop->installEventFilter(this);
    ui::makeDragHandle(rzpnlTop);

    auto *logo = new QLabel(rzpnlTop);
    logo->setPixmap(ui::loadPicture(QStringLiteral("logo.png")));
    logo->move(15, 3);
    logo->adjustSize();
    // Mouse presses on the logo go to the strip beneath it, so the logo does not cover part of the
    // strip.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);

    Label1 = new QLabel(rzpnlTop);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(uiFont(12, true));
    Label1->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // The label's size is not set here: loadContent sets the subject text and then calls
    // adjustSize.
    Label1->move(113, 9);
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Kept as a member because layoutTitleButtons places these buttons again after each resize.
    m_titleButtons = ui::makeTitleButtons(rzpnlTop);
    imgMin = m_titleButtons.min;
    imgMax = m_titleButtons.max;
    imgClose = m_titleButtons.close;
    connect(imgMin, &PictureButton::clicked, this, &TFrm_Main::imgMinClick);
    connect(imgMax, &PictureButton::clicked, this, &TFrm_Main::imgMaxClick);
    connect(imgClose, &PictureButton::clicked, this, &TFrm_Main::imgCloseClick);
    root->addWidget(rzpnlTop);
}

void TFrm_Main::layoutTitleButtons()
{
    // The three x positions are given against the designed width kWidth. The strip's current width
    // is passed alongside them.
    m_titleButtons.place(rzpnlTop->width(), kWidth, {934, 967, 998}, 0);
}

void TFrm_Main::buildToolbar(QVBoxLayout *root)
{
    pnlTool = new ui::PicturePanel(QStringLiteral("pnlTool.jpg"), palette::strip, this);
    pnlTool->setObjectName(QStringLiteral("pnlTool"));
    pnlTool->setFixedHeight(kToolbarHeight);
    auto *row = new QHBoxLayout(pnlTool);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The spoken names are the captions drawn on the pictures.
    const struct {
        // A pointer to the member the button is stored in; the loop writes each new button through
        // it, so one loop fills eight fields.
        PictureButton *TFrm_Main::*field;
        const char *name;
        const char *spoken;
    } buttons[] = {
        {&TFrm_Main::Img_HomePage, "Img_HomePage", "首页"},
        {&TFrm_Main::Img_KaoSTK, "Img_KaoSTK", "考试题库"},
        {&TFrm_Main::Img_KaoSTG, "Img_KaoSTG", "考试大纲"},
        {&TFrm_Main::Img_MySC, "Img_MySC", "我的收藏"},
        {&TFrm_Main::ImgPeopleMachine, "ImgPeopleMachine", "模拟考试"},
        {&TFrm_Main::Img_ProblemSearch, "Img_ProblemSearch", "试题搜索"},
        {&TFrm_Main::Img_ErrorProblem, "Img_ErrorProblem", "错题集"},
        {&TFrm_Main::Img_SoftUpdate, "Img_SoftUpdate", "软件升级"},
    };
    bool first = true;
    for (const auto &b : buttons) {
        auto *button = new PictureButton(QString::fromLatin1(b.name), QStringLiteral(".jpg"), pnlTool);
        button->setAccessibleName(QString::fromUtf8(b.spoken));
        // The first button is 110 wide and the other seven are 111: 110 + 7 × 111 = 887 pixels,
        // which leaves 146 of the 1033 for the stretch.
        button->setFixedSize(first ? 110 : 111, kToolbarHeight);
        first = false;
        this->*b.field = button;
        row->addWidget(button);
    }
    // The width left over stays empty at the right end instead of widening the buttons.
    row->addStretch(1);
    Img_KaoSTK->setToolTip(QStringLiteral("这是我的提示"));
    // The hint stays for the mouse; a screen reader hears what the page holds.
    Img_KaoSTK->setAccessibleDescription(QStringLiteral("按章节练习题库中的题目，也可导入和导出题库"));
    // Only these three are connected here; ImgPeopleMachine and Img_SoftUpdate are connected in
    // connectServices.
    connect(Img_HomePage, &PictureButton::clicked, this, &TFrm_Main::Img_HomePageClick);
    connect(Img_KaoSTK, &PictureButton::clicked, this, &TFrm_Main::Img_KaoSTKClick);
    connect(Img_KaoSTG, &PictureButton::clicked, this, &TFrm_Main::Img_KaoSTGClick);
    root->addWidget(pnlTool);
}

namespace {

// `content` above a strip of buttons at its right end.
QWidget *withButtonBar(QWidget *content, std::initializer_list<QPushButton *> buttons)
{
    // The holder has no parent here; buildSplitPage puts it into its splitter. Its name is the
    // content's name plus "Holder", for example CRDBGrid1Holder.
    auto *holder = new QWidget;
    holder->setObjectName(content->objectName() + QStringLiteral("Holder"));
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    content->setParent(holder);
    column->addWidget(content, 1);
    auto *bar = new QWidget(holder);
    bar->setStyleSheet(QStringLiteral("background: #eef5fa;"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    // The stretch comes before the buttons, so the buttons sit at the bar's right end.
    row->addStretch(1);
    for (QPushButton *b : buttons) {
        b->setParent(bar);
        row->addWidget(b);
    }
    column->addWidget(bar);
    return holder;
}

} // namespace

QWidget *TFrm_Main::buildSplitPage(const QString &name, QTreeWidget *&tree, QWidget *right)
{
    // Parented to the window for now; buildPages moves it into the page stack.
    auto *panel = new QWidget(this);
    panel->setObjectName(name);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, panel);
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);
    tree = new ui::QuietView<QTreeWidget>(splitter);
    // The page name decides the tree's name. Any name other than the first two gives
    // dxDBTreeView3.
    tree->setObjectName(name == QLatin1String("rzpnlKaoSDG") ? QStringLiteral("dxDBTreeView1")
                        : name == QLatin1String("rzpnlKaoSProblem") ? QStringLiteral("dxDBTreeView2")
                                                                    : QStringLiteral("dxDBTreeView3"));
    tree->setHeaderHidden(true);
    tree->setAccessibleName(name == QLatin1String("rzpnlKaoSDG")        ? QStringLiteral("大纲目录")
                            : name == QLatin1String("rzpnlKaoSProblem") ? QStringLiteral("题库目录")
                                                                        : QStringLiteral("分类目录"));
    tree->setMinimumWidth(120);
    QFont treeFont;
    treeFont.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    treeFont.setPixelSize(16);
    tree->setFont(treeFont);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setMouseTracking(true); // hot tracking
    tree->setStyleSheet(QStringLiteral("QTreeWidget { background: white; } QTreeWidget::item:hover { color: #0F99DB; }"));
    // A click on a node, or Enter on the current one, shows what it holds.
    void (TFrm_Main::*open)(QTreeWidgetItem *) = nullptr;
    // For any other page, open stays null and no click or Enter handler is connected here.
    if (name == QLatin1String("rzpnlKaoSDG"))
        open = &TFrm_Main::dxDBTreeView1Click;
    else if (name == QLatin1String("rzpnlKaoSProblem"))
        open = &TFrm_Main::dxDBTreeView2Click;
    if (open) {
        connect(tree, &QTreeWidget::itemClicked, this, open);
        // The current item is read when Enter is pressed, so the handler acts on the node the
        // keyboard is on and not the one current when it was connected.
        ui::onEnterKey(tree, [this, tree, open] {
            if (tree->currentItem())
                (this->*open)(tree->currentItem());
        });
    }
    right->setParent(splitter);
    splitter->addWidget(tree);
    splitter->addWidget(right);
    // Only the right pane grows with the window; the tree keeps the width the user gave it.
    splitter->setStretchFactor(1, 1);
    // The first sizes are {256, 777}. The splitter shares out its actual width in these
    // proportions.
    splitter->setSizes({kTreeWidth, kWidth - kTreeWidth});
    layout->addWidget(splitter);
    return panel;
}

void TFrm_Main::buildPages(QVBoxLayout *root)
{
    // The four pages share one column. showPage hides all but one, and hidden widgets take no room
    // in the layout, so the shown page fills the column.
    auto *content = new QWidget(this);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);

    buildHomePage();
    // buildHomePage makes the home page without a parent, so it joins the column here.
    rzpnlMain_Home->setParent(content);

    // Made without a parent; buildSplitPage reparents it into the syllabus page's splitter.
    WebBrowser1 = new pages::PageView;
    WebBrowser1->setZoomKind(QStringLiteral("syllabus"));
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setPageName(QStringLiteral("大纲内容"));
    rzpnlKaoSDG = buildSplitPage(QStringLiteral("rzpnlKaoSDG"), dxDBTreeView1, WebBrowser1);

    // The grid starts with 0 rows and 3 columns. fillChapterGrid sets the row count, and
    // CRDBGrid1DblClick reads column 0's UserRole data, column 1's title and column 2's count
    // back.
    CRDBGrid1 = new ui::QuietView<QTableWidget>(0, 3);
    CRDBGrid1->setObjectName(QStringLiteral("CRDBGrid1"));
    CRDBGrid1->setAccessibleName(QStringLiteral("章节列表"));
    CRDBGrid1->setHorizontalHeaderLabels({QStringLiteral("章节"), QStringLiteral("标题"), QStringLiteral("总题数")});
    // Whole rows are selected, one at a time, because CRDBGrid1DblClick opens the current row.
    CRDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    CRDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    CRDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One Tab stop: the arrows walk the rows, Tab goes on to the buttons.
    CRDBGrid1->setTabKeyNavigation(false);
    CRDBGrid1->setShowGrid(true);
    CRDBGrid1->setAlternatingRowColors(true);
    CRDBGrid1->verticalHeader()->setVisible(true);
    CRDBGrid1->verticalHeader()->setDefaultSectionSize(24);
    {
        QFont cell = uiFont(13, false);
        cell.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC")});
        CRDBGrid1->setFont(cell);
        QFont title = cell;
        title.setPixelSize(16);
        CRDBGrid1->horizontalHeader()->setFont(title);
    }
    CRDBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    CRDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The three columns take 88 + 548 + 110 = 746 of the right pane's starting 777 pixels.
    CRDBGrid1->setColumnWidth(0, 88);
    CRDBGrid1->setColumnWidth(1, 548);
    CRDBGrid1->setColumnWidth(2, 110);
    CRDBGrid1->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #c9dbe6; selection-background-color: #21AFF3; "
                                            "alternate-background-color: #f4f9fc; }"));
    // The signal's row and column are not used: a double click makes its row current, and
    // CRDBGrid1DblClick works from currentRow. Enter takes the same path.
    connect(CRDBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { CRDBGrid1DblClick(); });
    ui::onEnterKey(CRDBGrid1, [this] { CRDBGrid1DblClick(); });
    btnImport = new QPushButton(QStringLiteral("导入题库…"));
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setToolTip(QStringLiteral("从Excel、CSV、QTI 2.1或Moodle XML文件导入题目"));
    btnExportChapters = new QPushButton(QStringLiteral("导出…"));
    btnExportChapters->setObjectName(QStringLiteral("btnExportChapters"));
    btnExportChapters->setToolTip(QStringLiteral("把选中的章节、左侧选中的科目或整个题库导出为Excel、QTI 2.1或Anki卡组"));
    connect(btnImport, &QPushButton::clicked, this, &TFrm_Main::importQuestions);
    connect(btnExportChapters, &QPushButton::clicked, this, &TFrm_Main::exportChapters);
    // The grid and its two buttons form the right pane, so the import and export buttons stay
    // under the chapter list.
    rzpnlKaoSProblem = buildSplitPage(QStringLiteral("rzpnlKaoSProblem"), dxDBTreeView2,
                                      withButtonBar(CRDBGrid1, {btnImport, btnExportChapters}));

    wb2 = new pages::PageView;
    wb2->setZoomKind(QStringLiteral("collections"));
    wb2->enableQuestionKeys();
    wb2->setObjectName(QStringLiteral("wb2"));
    wb2->setPageName(QStringLiteral("收藏与错题的题目"));
    btnExportCollection = new QPushButton(QStringLiteral("导出…"));
    btnExportCollection->setObjectName(QStringLiteral("btnExportCollection"));
    btnExportCollection->setToolTip(QStringLiteral("把这里的题目导出为Excel、QTI 2.1或Anki卡组"));
    connect(btnExportCollection, &QPushButton::clicked, this, &TFrm_Main::exportCollection);
    rzpnlCommon = buildSplitPage(QStringLiteral("rzpnlCommon"), dxDBTreeView3, withButtonBar(wb2, {btnExportCollection}));

    // setParent also covers the home page, which is already in content. The constructor's
    // showPage(rzpnlMain_Home) then leaves only the home page showing.
    for (QWidget *page : {rzpnlMain_Home, rzpnlKaoSDG, rzpnlKaoSProblem, rzpnlCommon}) {
        page->setParent(content);
        stack->addWidget(page);
    }
    // Stretch 1 gives the pages all the height the three fixed strips leave.
    root->addWidget(content, 1);
}

namespace {
// Where the home picture draws its three feature tiles.
constexpr int kTileTop = 208;
} // namespace

void TFrm_Main::buildHomePage()
{
    // Made without a parent and placed by buildPages. For this reason its tab order is set
    // afterwards, by orderHomeTabs.
    rzpnlMain_Home = new ui::PicturePanel(QStringLiteral("rzpnlMain_Home.jpg"), Qt::white, nullptr);
    rzpnlMain_Home->setObjectName(QStringLiteral("rzpnlMain_Home"));
    // The headings and the tip are drawn on the picture: a screen reader
    // hears them from the page's name and description, in reading order.
    rzpnlMain_Home->setAccessibleName(QStringLiteral("首页"));
    rzpnlMain_Home->setAccessibleDescription(
        QStringLiteral("考试倒计时。学习功能：章节练习、收藏笔记、错题集。今日计划。常用网址。"
                       "学习小贴士：每天练习一个章节，做完即看解析；错题当天回顾一遍。"
                       "考前完成几次模拟考试，熟悉四个部分的节奏与时间。学习中心。"));

    // The spoken names are the captions drawn on the pictures; the two
    // pictures without one lie over the backup hint of the home picture.
    auto link = [this](LinkLabel *&field, const char *name, int x, int y, const char *spoken,
                       const char *line = "") {
        // Each link loads the picture named after its object name, and adjustSize then makes the
        // link the picture's size at the given place.
        field = new LinkLabel(rzpnlMain_Home);
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(QString::fromUtf8(spoken));
        // The line drawn under the caption.
        field->setAccessibleDescription(QString::fromUtf8(line));
        field->setPixmap(ui::loadPicture(QString::fromLatin1(name) + QStringLiteral(".png")));
        field->move(x, y);
        field->adjustSize();
        return field;
    };
    // Its only spoken name is the caption; the empty default line gives it an empty description.
    link(Img_Mnks, "Img_Mnks", 319, 329, "开始练习");
    link(img_study_notes, "img_study_notes", 752, 204, "学习笔记", "记录要点 温故知新");
    link(Image1, "Image1", 752, 282, "数据备份", "保存收藏、笔记与错题");
    link(Image12, "Image12", 752, 360, "数据还原", "从备份文件恢复数据");
    link(img_stats, "img_stats", 752, 438, "学习统计", "进度 弱项 成绩走势");
    img_stats->setToolTip(QStringLiteral("学习统计"));
    link(Image14, "Image14", 598, 185, "官方网站");
    link(Image15, "Image15", 598, 225, "在线题库");
    link(on_line_problem, "on_line_problem", 752, 49, "在线题库", "海量试题 在线练习");
    link(Img_phone, "Img_phone", 752, 126, "手机学习", "随时随地 移动刷题");
    // Image10 and Image17 lie over the backup hint near Label2 (244, 118) and run the same backup
    // as Image1, through connectServices.
    link(Image10, "Image10", 245, 102, "数据备份");
    link(Image17, "Image17", 245, 148, "数据备份");
    // Hairlines for the mouse over the hint's text: the keyboard reaches the
    // backup by the tile above, and a Tab stop one pixel high shows no focus.
    for (LinkLabel *hairline : {Image10, Image17})
        hairline->setFocusPolicy(Qt::NoFocus);

    Label2 = new LinkLabel(rzpnlMain_Home);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setText(QStringLiteral("在这里设置[考试]天数"));
    Label2->setFont(uiFont(14, false));
    Label2->setStyleSheet(QStringLiteral("color: #1d5f7a; background: transparent;"));
    Label2->move(244, 118);
    Label2->adjustSize();

    // The figure reads 0 until loadContent writes the days to the exam.
    lbl_showDate = new QLabel(QStringLiteral("0"), rzpnlMain_Home);
    lbl_showDate->setObjectName(QStringLiteral("lbl_showDate"));
    QFont dateFont = uiFont(19, false);
    dateFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC")});
    lbl_showDate->setFont(dateFont);
    lbl_showDate->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
    lbl_showDate->setAlignment(Qt::AlignCenter);
    // A fixed 60 × 26 box with centred text keeps figures of one, two or three digits centred in
    // the picture's frame.
    lbl_showDate->setGeometry(398, 62, 60, 26);

    // 开始练习 opens the question bank page, the same as the toolbar's 考试题库.
    connect(Img_Mnks, &LinkLabel::clicked, this, &TFrm_Main::Img_KaoSTKClick);
    connect(img_stats, &LinkLabel::clicked, this, &TFrm_Main::openStats);

    // Under the picture's 今日计划 heading.
    PlanCard1 = new study::PlanCard(examPaperRules(), rzpnlMain_Home);
    // The card spans x 44 to 306.
    PlanCard1->setGeometry(44, 352, 262, 118);
    connect(PlanCard1, &study::PlanCard::openRequested, this, &TFrm_Main::openPlan);
    // The plan takes the reviews worth doing before the exam; the whole due
    // list stays one click away, at the right end of the heading's line.
    Btn_DueReview = new QPushButton(QStringLiteral("到期复习 – 题 ›"), rzpnlMain_Home);
    Btn_DueReview->setObjectName(QStringLiteral("Btn_DueReview"));
    Btn_DueReview->setAccessibleName(QStringLiteral("今日复习"));
    Btn_DueReview->setToolTip(QStringLiteral("打开今日复习"));
    Btn_DueReview->setFont(uiFont(13, false));
    Btn_DueReview->setCursor(Qt::PointingHandCursor);
    Btn_DueReview->setStyleSheet(QStringLiteral(
        "QPushButton { color: #1d5f7a; background: transparent; border: 1px solid transparent; border-radius: 4px; "
        "padding: 1px 4px; text-align: right; }"
        "QPushButton:hover { color: #0F99DB; text-decoration: underline; }"
        "QPushButton:focus { border: 1px solid #0a3d57; }"));
    // The button's right edge is 166 + 140 = 306, the card's right edge, and its text is
    // right-aligned, so the count ends flush with the card below it.
    Btn_DueReview->setGeometry(166, 322, 140, 24);
    connect(Btn_DueReview, &QPushButton::clicked, this, &TFrm_Main::openReview);

    // The three feature tiles drawn on the home picture do what the toolbar's
    // buttons of the same name do.
    const struct {
        int left;
        PictureButton *button;
        const char *hint;
        const char *line; // drawn under the tile's caption
    } tiles[] = {{44, Img_KaoSTK, "章节练习", "即时判分 附带解析"},
                 {216, Img_MySC, "我的收藏", "收藏笔记：重点难点 随时回顾"},
                 {388, Img_ErrorProblem, "错题集", "查漏补缺 巩固提升"}};
    for (const auto &tile : tiles) {
        auto *hotspot = new LinkLabel(rzpnlMain_Home);
        // Each tile is 160 × 82 at y kTileTop. orderHomeTabs finds the tiles again by this y, so
        // no other direct LinkLabel child of the page may sit at 208.
        hotspot->setGeometry(tile.left, kTileTop, 160, 82);
        hotspot->setToolTip(QString::fromUtf8(tile.hint));
        hotspot->setAccessibleName(QString::fromUtf8(tile.hint));
        hotspot->setAccessibleDescription(QString::fromUtf8(tile.line));
        // Connected signal to signal: a click on the tile emits the toolbar button's clicked
        // signal and runs whatever is connected to it. The toolbar must already exist, so the
        // constructor builds it before the pages.
        connect(hotspot, &LinkLabel::clicked, tile.button, &PictureButton::clicked);
    }
    // Each address is read from the settings at the time of the click, not when the page is built.
    connect(Image14, &LinkLabel::clicked, this, [this] { openWebLink(base::Settings::mainSiteUrl()); });
    connect(Image15, &LinkLabel::clicked, this, [this] { openWebLink(base::Settings::onlineBankUrl()); });
    connect(on_line_problem, &LinkLabel::clicked, this, [this] { openWebLink(base::Settings::onlineBankUrl()); });
    connect(Img_phone, &LinkLabel::clicked, this, [this] { openWebLink(base::Settings::mobileSiteUrl()); });
}

void TFrm_Main::orderHomeTabs()
{
    // Tab reads the home page as the eye does: the left column from the top
    // (the exam date, the three tiles, 今日计划 with its way into 今日复习
    // beside 开始练习), then the
    // middle (常用网址), then the right (学习中心), after the toolbar. The
    // page is made before it joins the window, so this comes once it has.
    QList<QWidget *> reading{Label2};
    // Direct children are returned in the order they were made. Of the page's links, only the
    // three tiles have y == 208, since the others sit at 329, 204, 282, 360, 438, 185, 225, 49,
    // 126, 102, 148 and 118.
    for (QWidget *child : rzpnlMain_Home->findChildren<LinkLabel *>(Qt::FindDirectChildrenOnly))
        if (child->y() == kTileTop)
            reading << child; // the tiles, in the order they were made: left to right
    // Image10 and Image17 are left out; their NoFocus policy keeps them out of the Tab chain
    // anyway.
    reading << Btn_DueReview << PlanCard1->Btn_Start << Img_Mnks << Image14 << Image15 << on_line_problem << Img_phone
            << img_study_notes << Image1 << Image12 << img_stats;
    // The chain starts at the toolbar's last button, so Tab goes from 软件升级 into the home page.
    QWidget *previous = Img_SoftUpdate;
    for (QWidget *w : std::as_const(reading)) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void TFrm_Main::buildStatusBar(QVBoxLayout *root)
{
    Pnl_Bottom = new ui::PicturePanel(QStringLiteral("Pnl_Bottom.png"), palette::strip, this);
    Pnl_Bottom->setObjectName(QStringLiteral("Pnl_Bottom"));
    Pnl_Bottom->setFixedHeight(kBottomHeight);
    ui::makeDragHandle(Pnl_Bottom);
    auto *row = new QHBoxLayout(Pnl_Bottom);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Each panel has a fixed width and passes mouse presses to the status bar beneath it.
    auto panel = [this, row](int width, Qt::Alignment align) {
        auto *l = new QLabel(Pnl_Bottom);
        l->setFont(uiFont(12, true));
        l->setStyleSheet(QStringLiteral("color: white; background: transparent; border-right: 1px solid rgba(255,255,255,60);"));
        l->setFixedWidth(width);
        l->setAlignment(align | Qt::AlignVCenter);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(l);
        return l;
    };
    // The panels take 440 + 250 + 50 = 740 pixels; the stretch fills the rest.
    StatusPanel1 = panel(440, Qt::AlignLeft);
    StatusPanel2 = panel(250, Qt::AlignLeft);
    StatusPanel3 = panel(50, Qt::AlignHCenter);
    row->addStretch(1);
    // Only the host part of the site address is shown. An address without a host leaves only the
    // caption.
    StatusPanel2->setText(QStringLiteral(" 官方网站：") + QUrl(base::Settings::mainSiteUrl()).host());
    // loadContent sets StatusPanel1's text. The second and third panels keep the texts set here.
    StatusPanel3->setText(QStringLiteral("加油！"));
    root->addWidget(Pnl_Bottom);
}

// ------------------------------------------------------------------ show and run

} // namespace app
