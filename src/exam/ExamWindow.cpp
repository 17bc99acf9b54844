#include "exam/ExamWindow.h"

#include "exam/Board.h"
#include "exam/Calculator.h"
#include "exam/ExamLog.h"
#include "exam/ExamPages.h"
#include "exam/ExamWidgets.h"
#include "exam/Paper.h"
#include "exam/ResultsWindow.h"
#include "pages/Commands.h"
#include "pages/PageView.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "ui/Chrome.h"
#include "ui/Pictures.h"
#include "ui/Dialogs.h"
#include "ui/Palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace exam {

QPointer<TFrm_PeopleMachineMain> Frm_PeopleMachineMain;

namespace {

QFont examFont(int pixelSize, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Tahoma")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QLabel *fixedText(QWidget *parent, const QString &text, int pixelSize, const QColor &colour, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setFont(examFont(pixelSize, bold));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->adjustSize();
    return l;
}

const QColor kInk(0x1f, 0x3b, 0x4c);

} // namespace

TFrm_PeopleMachineMain::TFrm_PeopleMachineMain(store::Database &db, ExamServices services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_db(db), m_services(std::move(services)),
      m_clock(kExamMinutes)
{
    setObjectName(QStringLiteral("TFrm_PeopleMachineMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("模拟考试"));
    resize(kDesignWidth, kDesignHeight);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Title bar with the close image.
    rzpnlTop = new ui::PicturePanel(QStringLiteral("exam_title.png"), palette::strip, this);
    rzpnlTop->setObjectName(QStringLiteral("rzpnlTop"));
    rzpnlTop->setFixedHeight(kTitleHeight);
    auto *close = new ExamPictureButton(QStringLiteral("exam_close"), QStringLiteral("×"), QSize(27, 25), rzpnlTop);
    close->setObjectName(QStringLiteral("img2"));
    close->setToolTip(QStringLiteral("关闭"));
    connect(close, &QAbstractButton::clicked, this, &TFrm_PeopleMachineMain::img2Click);
    img2 = close;
    QLabel *caption = fixedText(rzpnlTop, QStringLiteral("卫生专业技术资格考试 · 人机对话模拟考试"), 14, Qt::white, true);
    caption->move(12, 4);
    root->addWidget(rzpnlTop);

    auto *body = new QWidget(this);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *left = new QWidget(body);
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the candidate's fixed details.
    pnlHeader = new ui::PicturePanel(QStringLiteral("exam_header.jpg"), Qt::white, left);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->setFixedHeight(kHeaderHeight);
    const char *const details[] = {"所在教室：01教室",   "姓名：测试考生 ",   "当前场次：测试场次",
                                   "准考证号：0000001 ", "报考专业：测试专业", "座位号：0001号"};
    auto *photo = new QLabel(pnlHeader);
    photo->setPixmap(ui::loadPicture(QStringLiteral("exam_avatar.png")));
    photo->setGeometry(30, 11, 54, 66);
    for (int i = 0; i < 6; ++i) {
        QLabel *l = fixedText(pnlHeader, QString::fromUtf8(details[i]), 15, kInk);
        l->move(118 + (i % 3) * 220, 18 + (i / 3) * 32);
    }
    column->addWidget(pnlHeader);

    // Middle: the browser over its background picture.
    pnlMiddle = new ui::PicturePanel(QStringLiteral("exam_middle.jpg"), QColor(0xf4, 0xf8, 0xfb), left);
    pnlMiddle->setObjectName(QStringLiteral("pnlMiddle"));
    wb1 = new pages::PageView(pnlMiddle);
    wb1->setObjectName(QStringLiteral("wb1"));
    connect(wb1, &pages::PageView::commandRequested, this, &TFrm_PeopleMachineMain::wb1BeforeNavigate2);
    column->addWidget(pnlMiddle, 1);

    // Footer: the four buttons, the clock and the counter.
    pnlFooter = new ui::PicturePanel(QStringLiteral("exam_footer.jpg"), QColor(0xe8, 0xf1, 0xf6), left);
    pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
    pnlFooter->setFixedHeight(kFooterHeight);
    btn_Prev = new ExamPictureButton(QStringLiteral("exam_prev"), QStringLiteral("上一题"), QSize(113, 45), pnlFooter);
    btn_Next = new ExamPictureButton(QStringLiteral("exam_next"), QStringLiteral("下一题"), QSize(113, 45), pnlFooter);
    btn3 = new ExamPictureButton(QStringLiteral("exam_calc"), QStringLiteral("计算器"), QSize(113, 45), pnlFooter);
    btn5 = new ExamPictureButton(QStringLiteral("exam_handin"), QStringLiteral("交卷"), QSize(113, 45), pnlFooter);
    btn_Prev->setObjectName(QStringLiteral("btn_Prev"));
    btn_Next->setObjectName(QStringLiteral("btn_Next"));
    btn3->setObjectName(QStringLiteral("btn3"));
    btn5->setObjectName(QStringLiteral("btn5"));
    connect(btn_Prev, &QAbstractButton::clicked, this, &TFrm_PeopleMachineMain::btn_PrevClick);
    connect(btn_Next, &QAbstractButton::clicked, this, &TFrm_PeopleMachineMain::btn_NextClick);
    connect(btn3, &QAbstractButton::clicked, this, &TFrm_PeopleMachineMain::btn3Click);
    connect(btn5, &QAbstractButton::clicked, this, &TFrm_PeopleMachineMain::btn5Click);

    auto *status = new QWidget(pnlFooter);
    status->setObjectName(QStringLiteral("pnlStatus"));
    auto *line = new QHBoxLayout(status);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(fixedText(status, QStringLiteral("考试总时间是120分钟，剩余时间是："), 15, kInk));
    lbl_time = fixedText(status, QString::number(kExamMinutes), 20, QColor(0xd0, 0x2a, 0x2a), true);
    lbl_time->setObjectName(QStringLiteral("lbl_time"));
    line->addWidget(lbl_time);
    line->addWidget(fixedText(status, QStringLiteral("分钟"), 15, kInk));
    line->addSpacing(36);
    line->addWidget(fixedText(status, QStringLiteral("总题数："), 15, kInk));
    pb1 = new QProgressBar(status);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setTextVisible(false);
    pb1->setFixedSize(220, 16);
    pb1->setRange(0, 1);
    pb1->setValue(0);
    pb1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #92b4cf; border-radius: 3px; background: white; }"
                                      "QProgressBar::chunk { background: #2ea44f; border-radius: 2px; }"));
    line->addWidget(pb1);
    line->addSpacing(6);
    auto *counter = new QHBoxLayout;
    counter->setSpacing(0);
    lbl_answered = fixedText(status, QStringLiteral("0"), 15, kInk, true);
    lbl_answered->setObjectName(QStringLiteral("lbl_answered"));
    counter->addWidget(lbl_answered);
    lbl_total = fixedText(status, QStringLiteral("/0"), 15, kInk, true);
    lbl_total->setObjectName(QStringLiteral("lbl_total"));
    counter->addWidget(lbl_total);
    line->addLayout(counter);
    line->addStretch(1);
    status->setGeometry(40, 112, 820, 30);
    column->addWidget(pnlFooter);
    row->addWidget(left, 1);

    // Right column: the question board.
    ScrollBox1 = new QScrollArea(body);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFixedWidth(kColumnWidth);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    board = new ui::PicturePanel(QStringLiteral("exam_board.jpg"), QColor(0xee, 0xf5, 0xfa), nullptr);
    board->setObjectName(QStringLiteral("Image1"));
    board->setFixedWidth(kColumnWidth);
    board->resize(kColumnWidth, kDesignHeight - kTitleHeight);
    ScrollBox1->setWidget(board);
    ScrollBox1->setWidgetResizable(false);
    const struct {
        QColor colour;
        const char *text;
        QLabel *TFrm_PeopleMachineMain::*field;
    } legend[] = {{kCellAnswered, "已答", &TFrm_PeopleMachineMain::lbl_legendAnswered},
                  {kCellCurrent, "在答", &TFrm_PeopleMachineMain::lbl_legendCurrent},
                  {QColor(), "未答", &TFrm_PeopleMachineMain::lbl_legendOpen}};
    for (int i = 0; i < 3; ++i) {
        auto *swatch = new LegendSwatch(legend[i].colour, board);
        swatch->move(14 + i * 68, 24);
        QLabel *l = fixedText(board, QString::fromUtf8(legend[i].text), 13, kInk);
        l->move(14 + i * 68 + 30, 23);
        this->*legend[i].field = l;
    }
    row->addWidget(ScrollBox1);
    root->addWidget(body, 1);
    for (QWidget *w : {pnlMiddle, pnlFooter, rzpnlTop, static_cast<QWidget *>(ScrollBox1)})
        w->installEventFilter(this);

    // FormCreate: the clock runs from the window's creation.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TFrm_PeopleMachineMain::tmrtime1Timer);
    m_clock.start();
    m_timer.start();

    Frm_PeopleMachineMain = this;
}

TFrm_PeopleMachineMain::~TFrm_PeopleMachineMain() = default;

BoardCellWidget *TFrm_PeopleMachineMain::cell(int n) const
{
    for (BoardCellWidget *c : m_cells)
        if (c->tag() == n)
            return c;
    return nullptr;
}

void TFrm_PeopleMachineMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fillScreenWhenMaximised(this);
    if (m_formShown)
        return;
    m_formShown = true;
    FormShow();
}

void TFrm_PeopleMachineMain::FormShow()
{
    try {
        RandomSource random = m_services.random ? m_services.random() : RandomSource::fromClock();
        assemblePaper(m_db, random);
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "no paper drawn:" << e.message();
        ErrorDlg(QStringLiteral("试卷生成失败：") + e.message());
        return;
    }
    try {
        BuildCard();
        PageSql = exam::PageSql();
        CountSql = exam::CountSql();
        PageSize = kPageSize;
        CurrentNo = 1;
        HandedIn = false;
        noticed = NoticeFlags();
        m_total = ProblemTotal(m_db);
        lbl_total->setText(QStringLiteral("/") + QString::number(m_total));
        pb1->setRange(0, std::max(1, m_total));
        updateAnswered(0);
        FirstProblem();
        applyButtonRule();
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "exam window not prepared:" << e.message();
        ErrorDlg(QStringLiteral("试卷读取失败：") + e.message());
    }
    placeBrowser();
}

void TFrm_PeopleMachineMain::BuildCard()
{
    qDeleteAll(m_cells);
    m_cells.clear();
    qDeleteAll(m_boardTitles);
    m_boardTitles.clear();
    const BoardLayout layout = exam::BuildCard(m_db);
    for (const BoardTitle &t : layout.titles) {
        auto *l = new QLabel(t.text, board);
        l->setFont(examFont(12, true));
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(palette().color(QPalette::WindowText).name()));
        l->setWordWrap(true);
        l->setGeometry(t.geometry);
        l->setToolTip(t.text);
        l->show();
        m_boardTitles.append(l);
    }
    for (const BoardCell &c : layout.cells) {
        auto *w = new BoardCellWidget(c.number, c.caption, board);
        w->setGeometry(c.geometry);
        connect(w, &BoardCellWidget::clicked, this, &TFrm_PeopleMachineMain::Dy_panelClick);
        w->show();
        m_cells.append(w);
    }
    m_boardBottom = layout.bottom + 24;
    placeBrowser();
}

// ------------------------------------------------------------------ paging

bool TFrm_PeopleMachineMain::showPage(const PagingStep &step)
{
    ExamPage page;
    try {
        page = ShowProblem(m_db, pageQuery(step.offset, PageSize), HandedIn);
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "page at" << step.offset << "not shown:" << e.message();
        return false;
    }
    if (!page.found)
        return false;
    pages::WriteExamPage(*wb1, page.body);
    CurrentNo = step.currentNo;
    m_shown = page.number;
    Q_EMIT pageShown(page.number);
    return true;
}

void TFrm_PeopleMachineMain::FirstProblem()
{
    if (showPage(pagingStep(Paging::First, CurrentNo)))
        if (BoardCellWidget *c = cell(1))
            c->setColour(kCellCurrent);
}

void TFrm_PeopleMachineMain::GotoProblem()
{
    showPage(pagingStep(Paging::Goto, CurrentNo));
}

void TFrm_PeopleMachineMain::PrevProblem()
{
    showPage(pagingStep(Paging::Prev, CurrentNo));
}

void TFrm_PeopleMachineMain::NextProblem()
{
    showPage(pagingStep(Paging::Next, CurrentNo));
}

void TFrm_PeopleMachineMain::applyButtonRule()
{
    // At or past the last page (an empty paper has none) there is no Next.
    btn_Next->setEnabled(CurrentNo < PageCount(m_db));
    btn_Prev->setEnabled(CurrentNo >= 2);
}

void TFrm_PeopleMachineMain::RefreshCard()
{
    applyButtonRule();
    setLegend(false);
    for (const QuestionState &q : questionStates(m_db))
        if (BoardCellWidget *c = cell(q.number))
            c->setColour(q.ifTrue == store::AnswerState::Right || q.ifTrue == store::AnswerState::Wrong ? kCellAnswered
                                                                                                         : QColor());
    if (BoardCellWidget *c = cell(CurrentNo))
        c->setColour(kCellCurrent);
}

void TFrm_PeopleMachineMain::move(int target, void (TFrm_PeopleMachineMain::*pageTurn)())
{
    try {
        const PartCheckResult check = PartCheck(readPartBounds(m_db), noticed, CurrentNo, target);
        for (Notice n : check.notices)
            InfoDlg(noticeText(n));
        if (check.refused) {
            InfoDlg(refusalText());
            return;
        }
        (this->*pageTurn)();
        RefreshCard();
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "move to" << target << "failed:" << e.message();
        ErrorDlg(QStringLiteral("无法读取试卷：") + e.message());
    }
}

void TFrm_PeopleMachineMain::btn_NextClick()
{
    move(CurrentNo + 1, &TFrm_PeopleMachineMain::NextProblem);
}

void TFrm_PeopleMachineMain::btn_PrevClick()
{
    move(CurrentNo - 1, &TFrm_PeopleMachineMain::PrevProblem);
}

void TFrm_PeopleMachineMain::Dy_panelClick(int n)
{
    // Any question of any part may be opened from the board.
    const int before = CurrentNo;
    CurrentNo = n;
    if (!showPage(pagingStep(Paging::Goto, CurrentNo))) {
        qCWarning(lcExam) << "board cell" << n << "names no question of the paper";
        CurrentNo = before;
        return;
    }
    try {
        if (HandedIn)
            applyButtonRule();
        else
            RefreshCard();
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "board not refreshed:" << e.message();
    }
}

// ------------------------------------------------------------------ answers

void TFrm_PeopleMachineMain::wb1BeforeNavigate2(const QString &url)
{
    const pages::PageCommand cmd = pages::parseCommand(url, pages::CommandSet::Exam);
    if (cmd.kind != pages::PageCommand::Kind::ExamAnswer)
        return;
    if (HandedIn || m_handingIn)
        return;
    if (!cmd.valid || cmd.id != m_shown || m_shown != CurrentNo) {
        qCWarning(lcExam) << "answer command for a question not on this page ignored:" << url;
        return;
    }
    const int no = CurrentNo;
    QPointer<TFrm_PeopleMachineMain> self(this);
    wb1->getElementValue(QStringLiteral("useranswer_") + QString::number(cmd.id),
                         [self, no](const QString &answer, bool found) {
                             if (!self)
                                 return;
                             if (!found) {
                                 qCWarning(lcExam) << "page of question" << no << "holds no answer";
                                 return;
                             }
                             self->saveAnswer(no, answer.toUpper());
                         });
}

void TFrm_PeopleMachineMain::saveAnswer(int no, const QString &answer)
{
    QPointer<TFrm_PeopleMachineMain> self(this);
    wb1->getElementValue(QStringLiteral("result_") + QString::number(no),
                         [self, no, answer](const QString &verdict, bool) {
                             // The candidate may have moved on or handed in meanwhile.
                             if (!self || self->HandedIn || self->m_handingIn)
                                 return;
                             try {
                                 const SavedAnswer saved = SaveAnswer(self->m_db, no, verdict, answer);
                                 if (saved.ifTrue != store::AnswerState::Unanswered)
                                     if (BoardCellWidget *c = self->cell(no))
                                         c->setColour(kCellAnswered);
                                 self->updateAnswered(saved.answered);
                             } catch (const store::DbError &e) {
                                 qCWarning(lcExam) << "answer of question" << no << "not stored:" << e.message();
                                 ErrorDlg(QStringLiteral("答案保存失败：") + e.message());
                             }
                         });
}

void TFrm_PeopleMachineMain::updateAnswered(int answered)
{
    lbl_answered->setText(QString::number(answered));
    lbl_answered->adjustSize();
    pb1->setValue(std::min(answered, pb1->maximum()));
}

// ------------------------------------------------------------------ clock, calculator, hand-in

void TFrm_PeopleMachineMain::tmrtime1Timer()
{
    const int left = m_clock.minutesLeft();
    lbl_time->setText(QString::number(left));
    lbl_time->adjustSize();
    if (left == 0 && m_timer.isActive()) {
        m_timer.stop();
        qCInfo(lcExam) << "time is up: the paper is handed in";
        btn5Click();
    }
}

void TFrm_PeopleMachineMain::btn3Click()
{
    if (!m_calculator) {
        m_calculator = new TFrm_Calculator(this);
        // Low at the right of the question, clear of the board and the buttons.
        const QPoint at = mapToGlobal(QPoint(std::max(0, width() - kColumnWidth - TFrm_Calculator::kWidth - 28),
                                             std::max(kTitleHeight + kHeaderHeight,
                                                      height() - kFooterHeight - TFrm_Calculator::kHeight - 12)));
        m_calculator->move(at);
    }
    m_calculator->show();
    m_calculator->raise();
    m_calculator->activateWindow();
}

void TFrm_PeopleMachineMain::btn5Click()
{
    if (HandedIn || m_handingIn) {
        InfoDlg(handedInText());
        return;
    }
    m_handingIn = true;
    try {
        scorePaper(m_db, m_services.collect);
    } catch (const store::DbError &e) {
        m_handingIn = false;
        qCWarning(lcExam) << "hand-in failed:" << e.message();
        ErrorDlg(QStringLiteral("交卷失败，答题记录仍保留，请再次交卷：") + e.message());
        return;
    }
    // A paper handed in by the button needs no clock any more.
    m_clock.stop();
    m_timer.stop();
    tmrtime1Timer();

    QPointer<TFrm_PeopleMachineMain> self(this);
    auto *results = new TFrm_Knowledge(m_db, this);
    results->setColourBoard([self](const QList<QuestionState> &states) {
        if (self)
            self->showResultColours(states);
    });
    results->exec();
    delete results;
    if (!self)
        return;
    HandedIn = true;
    m_handingIn = false;
}

void TFrm_PeopleMachineMain::setLegend(bool results)
{
    lbl_legendAnswered->setText(results ? QStringLiteral("正确") : QStringLiteral("已答"));
    lbl_legendCurrent->setText(results ? QStringLiteral("错误") : QStringLiteral("在答"));
}

void TFrm_PeopleMachineMain::showResultColours(const QList<QuestionState> &states)
{
    for (const QuestionState &q : states) {
        BoardCellWidget *c = cell(q.number);
        if (!c)
            continue;
        if (q.ifTrue == store::AnswerState::Right)
            c->setColour(kCellAnswered);
        else if (q.ifTrue == store::AnswerState::Wrong)
            c->setColour(kCellCurrent);
    }
    setLegend(true);
}

void TFrm_PeopleMachineMain::img2Click()
{
    // Closing abandons the exam: nothing is scored.
    close();
}

// ------------------------------------------------------------------ layout

void TFrm_PeopleMachineMain::placeBrowser()
{
    const int w = pnlMiddle->width();
    wb1->setGeometry(20, 0, std::max(0, w - 40), pnlMiddle->height());
    img2->move(rzpnlTop->width() - img2->width() - 4, 1);
    const int buttonsWidth = 4 * 113 + 3 * 28;
    const int x0 = std::max(24, (pnlFooter->width() - buttonsWidth) / 2);
    ExamPictureButton *buttons[] = {btn_Prev, btn_Next, btn3, btn5};
    for (int i = 0; i < 4; ++i)
        buttons[i]->move(x0 + i * (113 + 28), 32);
    if (QWidget *status = pnlFooter->findChild<QWidget *>(QStringLiteral("pnlStatus")))
        status->move(x0, 112);
    // The board's picture reaches the bottom of its column, or further when the cells need it.
    board->resize(kColumnWidth, std::max(m_boardBottom, ScrollBox1->viewport()->height()));
}

void TFrm_PeopleMachineMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBrowser();
}

bool TFrm_PeopleMachineMain::eventFilter(QObject *watched, QEvent *event)
{
    // FormResize: the browser follows its background picture's size.
    if (event->type() == QEvent::Resize &&
        (watched == pnlMiddle || watched == pnlFooter || watched == rzpnlTop || watched == ScrollBox1))
        placeBrowser();
    return QWidget::eventFilter(watched, event);
}

} // namespace exam
