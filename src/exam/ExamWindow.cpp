#include "exam/ExamWindow.h"

#include "exam/Board.h"
#include "exam/Calculator.h"
#include "exam/ExamLog.h"
#include "exam/ExamPages.h"
#include "exam/ExamWidgets.h"
#include "exam/HandInDialog.h"
#include "exam/Paper.h"
#include "exam/ResultsWindow.h"
#include "pages/Commands.h"
#include "pages/PageView.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "ui/Chrome.h"
#include "ui/Pictures.h"
#include "ui/Dialogs.h"
#include "ui/InputLock.h"
#include "ui/MessageBox.h"
#include "ui/Palette.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace exam {

QPointer<TFrm_PeopleMachineMain> Frm_PeopleMachineMain;

namespace {

QLabel *fixedText(QWidget *parent, const QString &text, int pixelSize, const QColor &colour, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setFont(ui::textFont(pixelSize, bold));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->adjustSize();
    return l;
}

const QColor kInk(0x1f, 0x3b, 0x4c);

// How long after a click or key in the page a move still waits for the
// answer that click may have started, before it reads the page itself.
constexpr int kAnswerGraceMs = 350;
// A page that does not answer the read at all (its renderer hung) does not
// hold the candidate back for longer than this.
constexpr int kPageReadTimeoutMs = 3000;
// A page asked for that has not arrived by then is written again.
constexpr int kPageOverdueMs = 5000;
constexpr int kPageRewrites = 2;
// How long the note about a click that was not taken stays over the page.
constexpr int kNoticeMs = 2500;
// The time left is written at least this often (seconds of exam time).
constexpr int kSaveEverySeconds = 15;
// The minutes left at which the time warning comes.
constexpr int kWarnAtMinutes[] = {30, 15, 5, 1};

// [useranswer, result] of question n as the page holds them now.
QString pageAnswerScript(int n)
{
    return QStringLiteral("(function(n){var u=document.getElementById('useranswer_'+n);"
                          "var r=document.getElementById('result_'+n);"
                          "return [u?(u.getAttribute('value')||''):'none',r?(r.getAttribute('value')||''):''];})(%1)")
        .arg(n);
}

// Chooses option `letter` of question n the way a click does, so the page's
// own handlers mark it and send the answer.
QString chooseScript(int n, const QString &letter)
{
    return QStringLiteral(
               "(function(n,l){var s=document.getElementById('problem_'+n);"
               "if(s&&s.tagName=='SELECT'){if(s.disabled)return false;"
               "for(var i=0;i<s.options.length;i++){if(s.options[i].value.toUpperCase()==l){"
               "s.selectedIndex=i;s.dispatchEvent(new Event('change'));return true;}}return false;}"
               "var b=document.getElementsByName('answer_'+n);"
               "for(var j=0;j<b.length;j++){if(b[j].value.toUpperCase()==l){if(b[j].disabled)return false;"
               "b[j].focus();b[j].click();return true;}}return false;})(%1,%2)")
        .arg(n)
        .arg(pages::jsStringLiteral(letter));
}

// Shows the stored letter in a shared-option question's list again; the
// page's own state (nothing chosen on this page yet) stays as it was.
QString showListChoiceScript(int n, const QString &letter)
{
    return QStringLiteral("(function(n,l){var s=document.getElementById('problem_'+n);"
                          "if(!s||s.tagName!='SELECT')return false;"
                          "for(var i=0;i<s.options.length;i++){if(s.options[i].value.toUpperCase()==l){"
                          "s.selectedIndex=i;return true;}}return false;})(%1,%2)")
        .arg(n)
        .arg(pages::jsStringLiteral(letter));
}

// After hand-in nothing in a page can be ticked any more; the page text stays.
const char kLockScript[] = "(function(){var e=document.querySelectorAll('input,select,textarea');"
                           "for(var i=0;i<e.length;i++){e[i].disabled=true;}return e.length;})()";

QString warningText(int minutes)
{
    if (minutes <= 1)
        return QStringLiteral("考试时间仅剩最后1分钟，时间到将自动交卷。");
    return QStringLiteral("距离考试结束还有%1分钟，请合理安排时间。").arg(minutes);
}

} // namespace

TFrm_PeopleMachineMain::TFrm_PeopleMachineMain(store::Database &db, ExamServices services, QWidget *parent,
                                               Start start)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_db(db), m_services(std::move(services)),
      m_clock(kExamMinutes), m_start(start)
{
    setObjectName(QStringLiteral("TFrm_PeopleMachineMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("模拟考试"));
    // During the exam nothing else of the program can be used: no looking
    // answers up in the bank or the wrong-answer book. The lock holds where
    // the window system's modality gives way (see InputLock).
    setWindowModality(Qt::ApplicationModal);
    m_inputLock = std::make_unique<ui::InputLock>(this);
    // The window takes the keys itself when nothing in it has the focus, but
    // is no stop of its own in the Tab chain (a stop that shows nothing).
    setFocusPolicy(Qt::ClickFocus);
    resize(kDesignWidth, kDesignHeight);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Title bar with the close image.
    rzpnlTop = new ui::PicturePanel(QStringLiteral("exam_title.png"), palette::strip, this);
    rzpnlTop->setObjectName(QStringLiteral("rzpnlTop"));
    rzpnlTop->setFixedHeight(kTitleHeight);
    auto *close = new ExamPictureButton(QStringLiteral("exam_close"), QStringLiteral("×"), QSize(27, 25), rzpnlTop);
    close->setAccessibleName(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("img2"));
    close->setToolTip(QStringLiteral("关闭"));
    close->setAccessibleName(QStringLiteral("关闭"));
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
    const QString details[] = {QStringLiteral("所在教室：01教室"),
                               QStringLiteral("姓名：测试考生 "),
                               QStringLiteral("当前场次：测试场次"),
                               QStringLiteral("准考证号：") + candidateNumber() + QLatin1Char(' '),
                               QStringLiteral("报考专业：测试专业"),
                               QStringLiteral("座位号：0001号")};
    auto *photo = new QLabel(pnlHeader);
    photo->setPixmap(ui::loadPicture(QStringLiteral("exam_avatar.png")));
    photo->setGeometry(30, 11, 54, 66);
    for (int i = 0; i < 6; ++i) {
        QLabel *l = fixedText(pnlHeader, details[i], 15, kInk);
        l->setObjectName(QStringLiteral("lbl_detail%1").arg(i + 1));
        l->move(118 + (i % 3) * 220, 18 + (i / 3) * 32);
    }
    column->addWidget(pnlHeader);

    // Middle: the browser over its background picture.
    pnlMiddle = new ui::PicturePanel(QStringLiteral("exam_middle.jpg"), QColor(0xf4, 0xf8, 0xfb), left);
    pnlMiddle->setObjectName(QStringLiteral("pnlMiddle"));
    wb1 = new pages::PageView(pnlMiddle);
    wb1->setPageName(QStringLiteral("考试题目"));
    wb1->setZoomKind(QStringLiteral("exam"));
    wb1->setObjectName(QStringLiteral("wb1"));
    connect(wb1, &pages::PageView::commandRequested, this, &TFrm_PeopleMachineMain::wb1BeforeNavigate2);
    connect(wb1->browserPage(), &pages::Page::pageReady, this, &TFrm_PeopleMachineMain::onPageLoaded);
    wb1->installEventFilter(this);
    // Over the page, never in its place: the question does not move when it comes and goes.
    lbl_notice = new QLabel(pnlMiddle);
    lbl_notice->setObjectName(QStringLiteral("lbl_notice"));
    lbl_notice->setFont(ui::textFont(15, true));
    lbl_notice->setAlignment(Qt::AlignCenter);
    lbl_notice->setStyleSheet(QStringLiteral("color: white; background: rgba(31, 59, 76, 225); border-radius: 6px;"
                                             "padding: 6px 14px;"));
    lbl_notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbl_notice->hide();
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(kNoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, lbl_notice, &QWidget::hide);
    m_turnWatch.setSingleShot(true);
    m_turnWatch.setInterval(kPageOverdueMs);
    connect(&m_turnWatch, &QTimer::timeout, this, &TFrm_PeopleMachineMain::pageOverdue);
    column->addWidget(pnlMiddle, 1);

    // Footer: the buttons, the clock and the counter.
    pnlFooter = new ui::PicturePanel(QStringLiteral("exam_footer.jpg"), QColor(0xe8, 0xf1, 0xf6), left);
    pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
    pnlFooter->setFixedHeight(kFooterHeight);
    // The time warnings: a strip in the footer, between the buttons and the
    // clock, that takes no click and covers nothing; the question does not
    // move when it comes and goes.
    lbl_warning = new QLabel(pnlFooter);
    lbl_warning->setObjectName(QStringLiteral("lbl_warning"));
    lbl_warning->setFont(ui::textFont(15, true));
    lbl_warning->setAlignment(Qt::AlignCenter);
    lbl_warning->setAccessibleName(QStringLiteral("时间提醒"));
    lbl_warning->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbl_warning->hide();
    btn_Prev = new ExamPictureButton(QStringLiteral("exam_prev"), QStringLiteral("上一题"), QSize(113, 45), pnlFooter);
    btn_Next = new ExamPictureButton(QStringLiteral("exam_next"), QStringLiteral("下一题"), QSize(113, 45), pnlFooter);
    btn3 = new ExamPictureButton(QStringLiteral("exam_calc"), QStringLiteral("计算器"), QSize(113, 45), pnlFooter);
    btn5 = new ExamPictureButton(QStringLiteral("exam_handin"), QStringLiteral("交卷"), QSize(113, 45), pnlFooter);
    btnFlag = new ExamPictureButton(QStringLiteral("exam_flag"), QStringLiteral("标记"), QSize(80, 45), pnlFooter);
    btn_Prev->setObjectName(QStringLiteral("btn_Prev"));
    btn_Next->setObjectName(QStringLiteral("btn_Next"));
    btn3->setObjectName(QStringLiteral("btn3"));
    btn5->setObjectName(QStringLiteral("btn5"));
    btnFlag->setObjectName(QStringLiteral("btnFlag"));
    btn_Prev->setToolTip(QStringLiteral("上一题（←）"));
    btn_Next->setToolTip(QStringLiteral("下一题（→）"));
    btn5->setToolTip(QStringLiteral("交卷（Ctrl+Enter）"));
    btnFlag->setToolTip(QStringLiteral("标记本题，以便交卷前回看（Ctrl+F）"));
    btnFlag->setCheckable(true);
    connect(btn_Prev, &QAbstractButton::clicked, this, &TFrm_PeopleMachineMain::btn_PrevClick);
    connect(btn_Next, &QAbstractButton::clicked, this, &TFrm_PeopleMachineMain::btn_NextClick);
    connect(btn3, &QAbstractButton::clicked, this, &TFrm_PeopleMachineMain::btn3Click);
    connect(btn5, &QAbstractButton::clicked, this, &TFrm_PeopleMachineMain::btn5Click);
    connect(btnFlag, &QAbstractButton::clicked, this, &TFrm_PeopleMachineMain::btnFlagClick);
    // Tab meets the buttons in the order they stand in the footer.
    const std::array<ExamPictureButton *, 5> footer = footerButtons();
    for (std::size_t i = 1; i < footer.size(); ++i)
        QWidget::setTabOrder(footer[i - 1], footer[i]);

    auto *status = new QWidget(pnlFooter);
    status->setObjectName(QStringLiteral("pnlStatus"));
    auto *line = new QHBoxLayout(status);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(fixedText(status, QStringLiteral("考试总时间是120分钟，剩余时间是："), 15, kInk), 0, Qt::AlignVCenter);
    lbl_time = fixedText(status, QString::number(kExamMinutes), 20, QColor(0xd0, 0x2a, 0x2a), true);
    lbl_time->setObjectName(QStringLiteral("lbl_time"));
    // Room for three digits always, so nothing after it moves when the minutes lose one.
    lbl_time->setFixedWidth(lbl_time->fontMetrics().horizontalAdvance(QStringLiteral("888")) + 8);
    lbl_time->setAlignment(Qt::AlignCenter);
    line->addWidget(lbl_time, 0, Qt::AlignVCenter);
    line->addWidget(fixedText(status, QStringLiteral("分钟"), 15, kInk), 0, Qt::AlignVCenter);
    line->addSpacing(24);
    line->addWidget(fixedText(status, QStringLiteral("总题数："), 15, kInk), 0, Qt::AlignVCenter);
    pb1 = new QProgressBar(status);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setTextVisible(false);
    pb1->setFixedHeight(16);
    pb1->setMinimumWidth(60);
    pb1->setMaximumWidth(220);
    pb1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pb1->setRange(0, 1);
    pb1->setValue(0);
    pb1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #92b4cf; border-radius: 3px; background: white; }"
                                      "QProgressBar::chunk { background: #2ea44f; border-radius: 2px; }"));
    line->addWidget(pb1, 1, Qt::AlignVCenter);
    line->addSpacing(6);
    auto *counter = new QHBoxLayout;
    counter->setSpacing(0);
    lbl_answered = fixedText(status, QStringLiteral("0"), 15, kInk, true);
    lbl_answered->setObjectName(QStringLiteral("lbl_answered"));
    lbl_total = fixedText(status, QStringLiteral("/0"), 15, kInk, true);
    lbl_total->setObjectName(QStringLiteral("lbl_total"));
    // Both halves of the counter share one line box, so their digits sit on one baseline.
    for (QLabel *l : {lbl_answered, lbl_total}) {
        l->setFixedHeight(22);
        l->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    lbl_answered->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_total->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    counter->addWidget(lbl_answered, 0, Qt::AlignVCenter);
    counter->addWidget(lbl_total, 0, Qt::AlignVCenter);
    line->addLayout(counter);
    line->addStretch(0);
    column->addWidget(pnlFooter);
    row->addWidget(left, 1);

    // Right column: the question board. Its scroll bar, when the board is
    // taller than the screen, comes beside the cells, never over them.
    ScrollBox1 = new QScrollArea(body);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // A bar that stands out from the board's pale picture: on a short screen
    // it is the only sign that more questions lie below.
    ScrollBox1->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: #d5e2ec; width: 14px; margin: 0; border-left: 1px solid #b4c8d8; }"
        "QScrollBar::handle:vertical { background: #5f819c; min-height: 36px; border-radius: 5px; margin: 2px 2px 2px 3px; }"
        "QScrollBar::handle:vertical:hover { background: #466a86; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    ScrollBox1->setFixedWidth(kColumnWidth + ScrollBox1->verticalScrollBar()->sizeHint().width());
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The cells take the focus; the area itself would be an empty Tab stop.
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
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
    // Two legend lines above the first part's title: the three colours, then the flag.
    for (int i = 0; i < 3; ++i) {
        auto *swatch = new LegendSwatch(legend[i].colour, board);
        swatch->move(14 + i * 68, 10);
        QLabel *l = fixedText(board, QString::fromUtf8(legend[i].text), 13, kInk);
        l->move(14 + i * 68 + 30, 9);
        this->*legend[i].field = l;
    }
    auto *flagSwatch = new LegendSwatch(QColor(), board, true);
    flagSwatch->move(14, 34);
    lbl_legendFlagged = fixedText(board, QStringLiteral("已标记"), 13, kInk);
    lbl_legendFlagged->setObjectName(QStringLiteral("lbl_legendFlagged"));
    lbl_legendFlagged->move(44, 33);
    row->addWidget(ScrollBox1);
    root->addWidget(body, 1);
    for (QWidget *w : {pnlMiddle, pnlFooter, rzpnlTop, static_cast<QWidget *>(ScrollBox1)})
        w->installEventFilter(this);
    buildShortcuts();

    // FormCreate: the clock runs from the window's creation.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TFrm_PeopleMachineMain::tmrtime1Timer);
    m_clock.start();
    m_timer.start();

    Frm_PeopleMachineMain = this;
}

TFrm_PeopleMachineMain::~TFrm_PeopleMachineMain() = default;

bool askRunningExamBeforeQuit()
{
    TFrm_PeopleMachineMain *w = Frm_PeopleMachineMain;
    if (!w || !w->isUnderWay())
        return false;
    qCInfo(lcExam) << "the program's close waits for the exam under way";
    ui::bringToFront(w);
    w->img2Click();
    return true;
}

void TFrm_PeopleMachineMain::buildShortcuts()
{
    const auto key = [this](const QKeySequence &sequence, auto action) {
        auto *s = new QShortcut(sequence, this);
        // Not while the calculator, a window of its own, has the keys.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_Left), [this] {
        if (btn_Prev->isEnabled())
            btn_PrevClick();
    });
    key(QKeySequence(Qt::Key_Right), [this] {
        if (btn_Next->isEnabled())
            btn_NextClick();
    });
    // With a modifier: every letter is an option's (shared-option lists run to T).
    key(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { btnFlagClick(); });
    // Esc is the close button: it asks first, with the hand-in summary.
    key(QKeySequence(Qt::Key_Escape), [this] { img2Click(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { btn5Click(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] { btn5Click(); });
    // Letters choose an option by its letter, 1–9 by its place.
    for (int i = 0; i < 26; ++i) {
        const QString letter(QChar(u'A' + i));
        key(QKeySequence(Qt::Key(Qt::Key_A + i)), [this, letter] { chooseOption(letter); });
        if (i < 9)
            key(QKeySequence(Qt::Key(Qt::Key_1 + i)), [this, letter] { chooseOption(letter); });
    }
}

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
    // The keyboard starts in the question: letters answer it, a screen
    // reader reads it, and Enter lands on nothing that ends the exam.
    wb1->setFocus(Qt::OtherFocusReason);
}

void TFrm_PeopleMachineMain::FormShow()
{
    SessionProgress progress;
    // A new paper and the session that can take it up again after a crash
    // are kept in one commit: half the waits for the disk, and never a
    // paper without its session.
    std::optional<store::Transaction> newPaper;
    if (m_start == Start::Resume) {
        std::optional<SessionProgress> kept;
        try {
            kept = unfinishedSession(m_db);
        } catch (const store::DbError &e) {
            qCWarning(lcExam) << "unfinished exam not read:" << e.message();
        }
        if (!kept) {
            ErrorDlg(QStringLiteral("没有可以继续的考试。"));
            return;
        }
        progress = *kept;
    } else {
        try {
            RandomSource random = m_services.random ? m_services.random() : RandomSource::fromClock();
            newPaper.emplace(m_db);
            assemblePaper(m_db, random);
        } catch (const store::DbError &e) {
            newPaper.reset();
            qCWarning(lcExam) << "no paper drawn:" << e.message();
            ErrorDlg(QStringLiteral("试卷生成失败：") + e.message());
            return;
        }
    }
    // Without the session tables (a file that can only be read) the exam
    // still runs; it just cannot be taken up again after a crash.
    try {
        m_session = std::make_unique<SessionStore>(m_db);
        if (m_start == Start::NewPaper)
            m_session->begin(m_clock.secondsLeft());
        m_flags = m_start == Start::Resume ? readFlags(m_db) : QSet<int>();
    } catch (const store::DbError &e) {
        m_session.reset();
        qCWarning(lcExam) << "the exam cannot be kept for taking up again:" << e.message();
    }
    if (newPaper) {
        try {
            newPaper->commit();
        } catch (const store::DbError &e) {
            newPaper.reset();
            m_session.reset();
            qCWarning(lcExam) << "no paper kept:" << e.message();
            ErrorDlg(QStringLiteral("试卷生成失败：") + e.message());
            return;
        }
    }
    if (m_start == Start::Resume) {
        m_clock.start(progress.secondsLeft);
        qCInfo(lcExam) << "exam taken up again with" << progress.secondsLeft << "seconds left at question"
                       << progress.currentNo;
    }
    for (int minutes : kWarnAtMinutes)
        if (minutes >= m_clock.minutesLeft() && minutes > 1 && m_start == Start::Resume)
            m_warned.append(minutes);
    tmrtime1Timer();
    try {
        BuildCard();
        PageSql = exam::PageSql();
        CountSql = exam::CountSql();
        PageSize = kPageSize;
        CurrentNo = progress.currentNo;
        HandedIn = false;
        noticed = progress.noticed;
        m_total = ProblemTotal(m_db);
        lbl_total->setText(QStringLiteral("/") + QString::number(m_total));
        pb1->setRange(0, std::max(1, m_total));
        updateAnswered(m_start == Start::Resume ? answeredCount(m_db) : 0);
        if (m_start == Start::Resume) {
            GotoProblem();
            RefreshCard();
        } else {
            FirstProblem();
            applyButtonRule();
        }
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
        auto *l = new QLabel(board);
        l->setFont(ui::textFont(12, true));
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(palette().color(QPalette::WindowText).name()));
        // One line across the board's width: a wrapped second line would
        // fall under the first row of cells. A title longer still is cut
        // short; the tip and a screen reader have it whole.
        QRect place = t.geometry;
        place.setRight(board->width() - 8);
        l->setGeometry(place);
        l->setText(l->fontMetrics().elidedText(t.text, Qt::ElideRight, place.width()));
        l->setAccessibleName(t.text);
        l->setToolTip(t.text);
        l->show();
        m_boardTitles.append(l);
    }
    for (const BoardCell &c : layout.cells) {
        auto *w = new BoardCellWidget(c.number, c.caption, board);
        w->setGeometry(c.geometry);
        w->setFlagged(m_flags.contains(c.number));
        connect(w, &BoardCellWidget::clicked, this, &TFrm_PeopleMachineMain::Dy_panelClick);
        connect(w, &BoardCellWidget::stepRequested, this, &TFrm_PeopleMachineMain::stepOnBoard);
        connect(w, &BoardCellWidget::focused, this, [this](int n) {
            for (BoardCellWidget *other : std::as_const(m_cells))
                other->setTabStop(other->tag() == n);
        });
        w->show();
        m_cells.append(w);
    }
    if (!m_cells.isEmpty())
        m_cells.first()->setTabStop(true);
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
    beginTurn();
    m_pageBody = page.body;
    m_pageRewrites = 0;
    pages::WriteExamPage(*wb1, page.body);
    m_turnWatch.start();
    CurrentNo = step.currentNo;
    m_shown = page.number;
    m_shownKind = page.kind;
    m_pageInput.invalidate();
    btnFlag->setChecked(m_flags.contains(m_shown));
    watchPageInput();
    saveProgress();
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
    // Tab comes onto the board at the question shown, unless the keyboard is
    // walking the board itself.
    const QWidget *focus = QApplication::focusWidget();
    if (!(focus && board->isAncestorOf(focus)) && cell(CurrentNo))
        for (BoardCellWidget *c : std::as_const(m_cells))
            c->setTabStop(c->tag() == CurrentNo);
}

void TFrm_PeopleMachineMain::move(int target, void (TFrm_PeopleMachineMain::*pageTurn)())
{
    try {
        // The part rules hold while the exam runs; a handed-in paper is only read.
        if (!HandedIn) {
            const PartCheckResult check = PartCheck(readPartBounds(m_db), noticed, CurrentNo, target);
            // The clock may run out while a box is up: the hand-in comes
            // first, and no page is turned after it.
            const auto over = [this] { return m_timeUp || HandedIn || m_handingIn; };
            for (Notice n : check.notices) {
                InfoDlg(noticeText(n));
                if (over())
                    return;
            }
            if (check.refused) {
                InfoDlg(refusalText());
                return;
            }
        }
        (this->*pageTurn)();
        if (HandedIn)
            applyButtonRule();
        else
            RefreshCard();
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "move to" << target << "failed:" << e.message();
        ErrorDlg(QStringLiteral("无法读取试卷：") + e.message());
    }
}

void TFrm_PeopleMachineMain::btn_NextClick()
{
    beginTurn();
    afterPageAnswer([this] { move(CurrentNo + 1, &TFrm_PeopleMachineMain::NextProblem); });
}

void TFrm_PeopleMachineMain::btn_PrevClick()
{
    beginTurn();
    afterPageAnswer([this] { move(CurrentNo - 1, &TFrm_PeopleMachineMain::PrevProblem); });
}

void TFrm_PeopleMachineMain::stepOnBoard(int n, int key)
{
    QList<QRect> places;
    int from = -1;
    for (BoardCellWidget *c : std::as_const(m_cells)) {
        if (c->tag() == n)
            from = static_cast<int>(places.size());
        places.append(c->geometry());
    }
    const int to = boardNeighbour(places, from, key);
    if (to < 0)
        return;
    BoardCellWidget *target = m_cells[to];
    target->setTabStop(true);
    target->setFocus(Qt::OtherFocusReason);
    ScrollBox1->ensureWidgetVisible(target);
}

void TFrm_PeopleMachineMain::Dy_panelClick(int n)
{
    beginTurn();
    afterPageAnswer([this, n] { goToCell(n); });
}

void TFrm_PeopleMachineMain::goToCell(int n)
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

void TFrm_PeopleMachineMain::afterPageAnswer(std::function<void()> step)
{
    m_afterLeave.push_back(std::move(step));
    if (m_leaving)
        return;
    m_leaving = true;
    // A click in the page a moment ago may still be on its way as a command:
    // give it that moment, then read what the page holds.
    const int wait = m_pageInput.isValid() && m_pageInput.elapsed() < kAnswerGraceMs
                         ? static_cast<int>(kAnswerGraceMs - m_pageInput.elapsed())
                         : 0;
    if (wait == 0)
        collectPageAnswer();
    else
        QTimer::singleShot(wait, this, &TFrm_PeopleMachineMain::collectPageAnswer);
}

void TFrm_PeopleMachineMain::collectPageAnswer()
{
    const int no = m_shown;
    if (HandedIn || m_handingIn || no == 0 || !wb1->isReady()) {
        finishLeaving();
        return;
    }
    const quint64 generation = ++m_leaveGeneration;
    QPointer<TFrm_PeopleMachineMain> self(this);
    readPageAnswer(no, [self, generation, no](const QString &answer, const QString &verdict) {
        if (!self || generation != self->m_leaveGeneration || !self->m_leaving)
            return;
        if (answer != QLatin1String("none"))
            self->storeAnswer(no, answer, verdict);
        // Out of the engine's script callback before moving on: the hand-in
        // may open windows with pages of their own (the results, the paper's
        // review), and a page asked for from inside that callback never loads.
        // The generation moves on so that the time-out cannot leave twice.
        ++self->m_leaveGeneration;
        QTimer::singleShot(0, self, [self] {
            if (self && self->m_leaving)
                self->finishLeaving();
        });
    });
    QTimer::singleShot(kPageReadTimeoutMs, this, [this, generation] {
        if (!m_leaving || generation != m_leaveGeneration)
            return;
        qCWarning(lcExam) << "the page of question" << m_shown << "did not answer; moving on";
        ++m_leaveGeneration;
        finishLeaving();
    });
}

void TFrm_PeopleMachineMain::finishLeaving()
{
    m_leaving = false;
    // Steps asked for while waiting run in the order they were asked.
    while (!m_afterLeave.empty() && !m_leaving) {
        std::function<void()> step = std::move(m_afterLeave.front());
        m_afterLeave.pop_front();
        step();
    }
    settleTurn();
}

void TFrm_PeopleMachineMain::beginTurn()
{
    if (m_turning)
        return;
    m_turning = true;
    qCDebug(lcExam) << "page turn from question" << m_shown;
}

void TFrm_PeopleMachineMain::settleTurn()
{
    // Still waiting for the page left, for a move asked for meanwhile, or
    // for the page asked for.
    if (!m_turning || m_leaving || !m_afterLeave.empty() || !wb1->isReady())
        return;
    m_turning = false;
    m_turnWatch.stop();
    qCDebug(lcExam) << "page turn ended on question" << m_shown;
    // Letters typed while the page turned are for the question the
    // candidate sees now; they were typed after asking for it.
    const QStringList held = std::exchange(m_heldKeys, {});
    if (!wb1->browserPage()->lastLoadOk())
        return;
    for (const QString &letter : held)
        chooseOption(letter);
}

void TFrm_PeopleMachineMain::pageOverdue()
{
    if (wb1->isReady() || m_pageBody.isEmpty())
        return;
    if (m_pageRewrites >= kPageRewrites) {
        qCWarning(lcExam) << "the page of question" << m_shown << "does not arrive";
        return;
    }
    ++m_pageRewrites;
    qCWarning(lcExam) << "the page of question" << m_shown << "is late; written again";
    pages::WriteExamPage(*wb1, m_pageBody);
    m_turnWatch.start();
}

void TFrm_PeopleMachineMain::dropPageClick()
{
    const QString text = QStringLiteral("正在切换题目，刚才的点击未计入");
    qCInfo(lcExam) << "a click in the page while it turned from question" << m_shown << "was not taken";
    lbl_notice->setText(text);
    lbl_notice->adjustSize();
    placeBrowser();
    lbl_notice->show();
    lbl_notice->raise();
    m_noticeTimer.start();
    wb1->announce(text);
}

void TFrm_PeopleMachineMain::readPageAnswer(int no,
                                            std::function<void(const QString &answer, const QString &verdict)> found)
{
    const QUrl address = wb1->browserPage()->pageAddress();
    QPointer<TFrm_PeopleMachineMain> self(this);
    wb1->runScript(pageAnswerScript(no), [self, address, no, found = std::move(found)](const QVariant &result) {
        if (!self)
            return;
        const QVariantList pair = result.toList();
        // Only what the page of question `no` says counts.
        if (pair.size() != 2 || self->wb1->browserPage()->pageAddress() != address) {
            qCWarning(lcExam) << "page of question" << no << "holds no answer";
            found(QStringLiteral("none"), QString());
            return;
        }
        found(pair.at(0).toString(), pair.at(1).toString());
    });
}

void TFrm_PeopleMachineMain::wb1BeforeNavigate2(const QString &url)
{
    const pages::PageCommand cmd = pages::parseCommand(url, pages::CommandSet::Exam);
    if (cmd.kind != pages::PageCommand::Kind::ExamAnswer)
        return;
    if (HandedIn || m_handingIn)
        return;
    if (!cmd.valid || cmd.id < 1 || cmd.id > m_total) {
        qCWarning(lcExam) << "answer command for no question of the paper ignored:" << url;
        return;
    }
    const int no = static_cast<int>(cmd.id);
    if (cmd.carriesAnswer) {
        // The choice came with the command: it belongs to question `no`
        // whatever page shows by now.
        storeAnswer(no, cmd.answer, cmd.verdict);
        return;
    }
    if (no != m_shown) {
        qCWarning(lcExam) << "answer command for a question not on this page ignored:" << url;
        return;
    }
    QPointer<TFrm_PeopleMachineMain> self(this);
    readPageAnswer(no, [self, no](const QString &answer, const QString &verdict) {
        if (self && answer != QLatin1String("none"))
            self->storeAnswer(no, answer, verdict);
    });
}

void TFrm_PeopleMachineMain::storeAnswer(int no, const QString &answer, const QString &verdict)
{
    // The candidate may have handed in meanwhile.
    if (HandedIn || m_handingIn)
        return;
    try {
        const SavedAnswer saved = SaveAnswer(m_db, no, verdict, answer);
        if (!saved.saved)
            return;
        if (BoardCellWidget *c = cell(no))
            c->setColour(saved.ifTrue != store::AnswerState::Unanswered ? kCellAnswered
                         : no == CurrentNo                                ? kCellCurrent
                                                                          : QColor());
        updateAnswered(saved.answered);
        saveProgress();
        Q_EMIT answerStored(no, normalisedAnswer(answer));
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "answer of question" << no << "not stored:" << e.message();
        ErrorDlg(QStringLiteral("答案保存失败：") + e.message());
    }
}

void TFrm_PeopleMachineMain::onPageLoaded(bool ok)
{
    if (!ok && !m_pageBody.isEmpty() && m_pageRewrites < kPageRewrites) {
        // A page whose loading was cut off would leave the question before
        // on screen while the board and the position have moved on.
        ++m_pageRewrites;
        qCWarning(lcExam) << "the page of question" << m_shown << "did not load; written again";
        pages::WriteExamPage(*wb1, m_pageBody);
        m_turnWatch.start();
        return;
    }
    settleTurn();
    if (!ok || m_shown == 0)
        return;
    if (HandedIn) {
        lockPage();
        return;
    }
    if (m_shownKind != store::PaperKind::SharedOptionSub)
        return;
    try {
        const QString letter = storedAnswer(m_db, m_shown);
        if (!letter.isEmpty())
            wb1->runScript(showListChoiceScript(m_shown, letter));
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "stored choice of question" << m_shown << "not read:" << e.message();
    }
}

void TFrm_PeopleMachineMain::lockPage()
{
    wb1->runScript(QString::fromLatin1(kLockScript));
}

void TFrm_PeopleMachineMain::chooseOption(const QString &letter)
{
    if (HandedIn || m_handingIn || m_shown == 0)
        return;
    if (m_turning) {
        m_heldKeys.append(letter);
        return;
    }
    m_pageInput.restart();
    wb1->runScript(chooseScript(m_shown, letter));
}

void TFrm_PeopleMachineMain::watchPageInput()
{
    QWidget *proxy = wb1->focusProxy();
    if (!proxy || proxy == m_inputWatched)
        return;
    proxy->installEventFilter(this);
    m_inputWatched = proxy;
}

void TFrm_PeopleMachineMain::updateAnswered(int answered)
{
    lbl_answered->setText(QString::number(answered));
    pb1->setValue(std::min(answered, pb1->maximum()));
}

// ------------------------------------------------------------------ flags

void TFrm_PeopleMachineMain::btnFlagClick()
{
    if (HandedIn || m_shown == 0) {
        btnFlag->setChecked(m_flags.contains(m_shown));
        return;
    }
    const int n = m_shown;
    const bool on = !m_flags.contains(n);
    if (on)
        m_flags.insert(n);
    else
        m_flags.remove(n);
    btnFlag->setChecked(on);
    if (BoardCellWidget *c = cell(n))
        c->setFlagged(on);
    if (m_session) {
        try {
            m_session->setFlag(n, on);
        } catch (const store::DbError &e) {
            qCWarning(lcExam) << "flag of question" << n << "not kept:" << e.message();
        }
    }
}

// ------------------------------------------------------------------ clock, calculator, hand-in

void TFrm_PeopleMachineMain::saveProgress()
{
    if (!m_session || HandedIn || m_handingIn)
        return;
    SessionProgress p;
    p.secondsLeft = m_clock.secondsLeft();
    m_savedSeconds = p.secondsLeft;
    p.currentNo = CurrentNo;
    p.noticed = noticed;
    try {
        m_session->save(p);
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "exam progress not kept:" << e.message();
    }
}

void TFrm_PeopleMachineMain::tmrtime1Timer()
{
    const int seconds = m_clock.secondsLeft();
    const int left = m_clock.minutesLeft();
    lbl_time->setText(QString::number(left));
    if (m_clock.isRunning() && !HandedIn) {
        for (int minutes : kWarnAtMinutes) {
            if (left <= minutes && !m_warned.contains(minutes)) {
                // One banner for every mark passed at once (a late tick).
                for (int m : kWarnAtMinutes)
                    if (m >= minutes && !m_warned.contains(m))
                        m_warned.append(m);
                showTimeWarning(left, seconds);
            }
        }
        // Counted in exam time, so the time kept never lags more than that behind.
        if (m_savedSeconds - seconds >= kSaveEverySeconds)
            saveProgress();
    }
    const bool late = seconds <= 5 * 60 && m_clock.isRunning();
    lbl_time->setStyleSheet(late ? QStringLiteral("color: white; background: #d02a2a; border-radius: 4px;")
                                 : QStringLiteral("color: #d02a2a; background: transparent;"));
    if (seconds == 0 && m_timer.isActive()) {
        m_timer.stop();
        qCInfo(lcExam) << "time is up: the paper is handed in";
        timeUp();
    }
}

void TFrm_PeopleMachineMain::showTimeWarning(int minutes, int seconds)
{
    if (seconds == 0)
        return;
    const bool last = minutes <= 1;
    lbl_warning->setText(warningText(minutes));
    lbl_warning->setStyleSheet(last ? QStringLiteral("color: white; background: #c62828;")
                                    : QStringLiteral("color: #5d3b00; background: #ffe08a;"));
    lbl_warning->show();
    wb1->announce(warningText(minutes));
    qCInfo(lcExam) << "time warning:" << minutes << "minutes left";
    if (!last) {
        QPointer<QLabel> banner(lbl_warning);
        const QString text = lbl_warning->text();
        QTimer::singleShot(20000, this, [banner, text] {
            if (banner && banner->text() == text)
                banner->hide();
        });
    }
}

void TFrm_PeopleMachineMain::btn3Click()
{
    if (!m_calculator) {
        m_calculator = new TFrm_Calculator(this);
        // Low at the right of the question, clear of the board and the buttons.
        const QPoint at = mapToGlobal(QPoint(std::max(0, width() - ScrollBox1->width() - TFrm_Calculator::kWidth - 28),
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
    afterPageAnswer([this] { askBeforeEnding(false); });
}

void TFrm_PeopleMachineMain::img2Click()
{
    if (HandedIn || m_handingIn || !m_session) {
        close();
        return;
    }
    afterPageAnswer([this] { askBeforeEnding(true); });
}

void TFrm_PeopleMachineMain::askBeforeEnding(bool closing)
{
    if (HandedIn || m_handingIn || m_summary)
        return;
    HandInSummary summary;
    try {
        summary = summariseHandIn(m_db, m_flags);
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "hand-in summary not read:" << e.message();
    }
    QPointer<TFrm_PeopleMachineMain> self(this);
    auto *dialog = new TFrm_HandInSummary(
        summary, closing ? TFrm_HandInSummary::Purpose::Closing : TFrm_HandInSummary::Purpose::HandIn, this);
    m_summary = dialog;
    ui::centreOnScreen(dialog);
    const int choice = dialog->exec();
    delete dialog;
    if (!self)
        return;
    // The keys work at once again, whatever had the focus before.
    activateWindow();
    if (!focusWidget())
        setFocus();
    if (m_timeUp) {
        // The clock ran out while the candidate was deciding.
        handIn();
        return;
    }
    switch (choice) {
    case TFrm_HandInSummary::GoUnanswered:
        goToCell(summary.firstUnanswered);
        break;
    case TFrm_HandInSummary::GoFlagged:
        goToCell(summary.firstFlagged);
        break;
    case TFrm_HandInSummary::HandIn:
        handIn();
        break;
    case TFrm_HandInSummary::Leave:
        m_leaveConfirmed = true;
        close();
        break;
    default:
        break;
    }
}

void TFrm_PeopleMachineMain::timeUp()
{
    m_timeUp = true;
    // A part rule's box still up would stay behind the results.
    if (ui::TFrmMessageBox *box = ui::TFrmMessageBox::current(); box && box->isVisible()) {
        qCInfo(lcExam) << "time is up: the box still open is closed";
        box->answer(ui::ModalResult::Cancel);
    }
    if (m_summary) {
        // Its own code hands in once it is gone.
        m_summary->done(TFrm_HandInSummary::Continue);
        return;
    }
    afterPageAnswer([this] { handIn(); });
}

void TFrm_PeopleMachineMain::handIn()
{
    if (HandedIn || m_handingIn) {
        InfoDlg(handedInText());
        return;
    }
    m_handingIn = true;
    try {
        const int minutesUsed = (kExamMinutes * 60 - m_clock.secondsLeft() + 59) / 60;
        scorePaper(m_db, m_services.collect, minutesUsed, m_services.logAnswers);
    } catch (const store::DbError &e) {
        m_handingIn = false;
        qCWarning(lcExam) << "hand-in failed:" << e.message();
        ErrorDlg(QStringLiteral("交卷失败，答题记录仍保留，请再次交卷：") + e.message());
        return;
    }
    if (m_session) {
        try {
            m_session->end(SessionState::HandedIn);
        } catch (const store::DbError &e) {
            qCWarning(lcExam) << "exam session not closed:" << e.message();
        }
    }
    // A handed-in paper needs no clock any more, and its page takes no more ticks.
    m_clock.stop();
    m_timer.stop();
    tmrtime1Timer();
    lbl_warning->hide();
    lockPage();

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
        c->setShowsResults(true);
        if (q.ifTrue == store::AnswerState::Right)
            c->setColour(kCellAnswered);
        else if (q.ifTrue == store::AnswerState::Wrong)
            c->setColour(kCellCurrent);
        else if (q.number == CurrentNo)
            // Red now means wrong: the question on screen, if open, shows open.
            c->setColour(QColor());
    }
    setLegend(true);
}

void TFrm_PeopleMachineMain::closeEvent(QCloseEvent *event)
{
    // The window system's close (a key of the desktop) asks as the close image does.
    if (event->spontaneous() && !HandedIn && !m_handingIn && !m_leaveConfirmed && m_session) {
        event->ignore();
        img2Click();
        return;
    }
    // Closing abandons the exam: nothing is scored.
    if (!HandedIn && !m_handingIn && m_session) {
        try {
            m_session->end(SessionState::Abandoned);
        } catch (const store::DbError &e) {
            qCWarning(lcExam) << "exam session not closed:" << e.message();
        }
        qCInfo(lcExam) << "exam left without hand-in";
    }
    m_timer.stop();
    QWidget::closeEvent(event);
}

// ------------------------------------------------------------------ layout

void TFrm_PeopleMachineMain::placeBrowser()
{
    const int w = pnlMiddle->width();
    wb1->setGeometry(20, 0, std::max(0, w - 40), pnlMiddle->height());
    img2->move(rzpnlTop->width() - img2->width() - 4, 1);
    const std::array<ExamPictureButton *, 5> buttons = footerButtons();
    int buttonsWidth = 0;
    for (ExamPictureButton *b : buttons)
        buttonsWidth += b->width();
    const int footerWidth = pnlFooter->width();
    // The gaps shrink on narrow screens so every button stays in the footer.
    const int gap = std::clamp((footerWidth - 48 - buttonsWidth) / 4, 8, 28);
    const int x0 = std::max(16, (footerWidth - buttonsWidth - 4 * gap) / 2);
    int x = x0;
    for (ExamPictureButton *b : buttons) {
        b->move(x, 32);
        x += b->width() + gap;
    }
    if (QWidget *status = pnlFooter->findChild<QWidget *>(QStringLiteral("pnlStatus"))) {
        // The whole status line stays inside the footer: it starts under the
        // buttons where there is room, further left where there is not, and
        // the progress bar gives way first.
        const int natural = status->sizeHint().width();
        const int room = footerWidth - 16;
        const int left = std::max(16, std::min(x0, room - natural));
        status->setGeometry(left, 112, std::max(0, room - left), 30);
    }
    lbl_warning->setGeometry(16, 80, std::max(0, footerWidth - 32), 28);
    if (lbl_notice->isVisible() || !lbl_notice->text().isEmpty()) {
        const QSize hint = lbl_notice->sizeHint();
        const int noticeWidth = std::min(hint.width(), std::max(0, wb1->width() - 16));
        lbl_notice->setGeometry(wb1->x() + (wb1->width() - noticeWidth) / 2,
                                std::max(0, wb1->height() - hint.height() - 24), noticeWidth, hint.height());
    }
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
    switch (event->type()) {
    case QEvent::Resize:
        // FormResize: the browser follows its background picture's size.
        if (watched == pnlMiddle || watched == pnlFooter || watched == rzpnlTop || watched == ScrollBox1)
            placeBrowser();
        break;
    case QEvent::ChildAdded:
        // The view makes the widget that takes the page's input when it first shows one.
        if (watched == wb1)
            QTimer::singleShot(0, this, &TFrm_PeopleMachineMain::watchPageInput);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (watched != m_inputWatched)
            break;
        if (m_turning) {
            // The page on screen is the one being left.
            if (event->type() == QEvent::MouseButtonPress)
                dropPageClick();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            // The page is one Tab stop, as a table is: its options are
            // chosen by their letters, and Tab goes on to the footer's
            // buttons and the board (the engine would keep it in the page).
            // (The view makes its input widget late, at the chain's end, so
            // the way on is named here rather than left to the chain.)
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                QWidget *next = img2;
                if (forward)
                    for (ExamPictureButton *b : footerButtons())
                        if (b->isEnabled() && b->isVisible()) {
                            next = b;
                            break;
                        }
                next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        if (event->type() != QEvent::KeyRelease)
            m_pageInput.restart();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace exam
