/*
 * A frameless window for practising one chapter: the rendered chapter page on the left, a
 * scrollable column of numbered answer boxes and counters on the right. On the first show,
 * FormShow renders and writes the page and builds one box per question. Page commands arrive
 * through commandRequested at wb1BeforeNavigate2. Statistics commands read the answer state back
 * from the page, recolour the box, recount and feed the answer capture. Other commands go to
 * PageButtons. Closing flushes the capture, and the window deletes itself.
 */
#include "pages/PracticeWindow.h"

#include "base/Log.h"
#include "pages/Commands.h"
#include "pages/PageKeys.h"
#include "pages/PageView.h"
#include "pages/PagesLog.h"
#include "pages/PracticeLayout.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "ui/Accessible.h"
#include "ui/Chrome.h"
#include "ui/Dialogs.h"
#include "ui/KeyboardFocus.h"
#include "ui/Palette.h"
#include "ui/PictureButton.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace pages {

// Each constructor points this at the new window; the QPointer becomes null once that window is
// deleted.
QPointer<TFrm_Problem> Frm_Problem;

namespace {

// With the 712 px design height, the column's minimum height is 712 - 34 - 33 = 645.
constexpr int kTitleHeight = 34;
constexpr int kBottomHeight = 33;
constexpr int kColumnWidth = 220;

// Labels are placed at absolute positions with no layout; a width of 0 sizes the label to its text
// instead of fixing it.
QLabel *label(QWidget *parent, const QString &text, QColor colour, QPoint at, int width = 0)
{
    auto *l = new QLabel(text, parent);
    l->setFont(ui::stripFont(13));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->move(at);
    if (width > 0)
        l->setFixedWidth(width);
    else
        l->adjustSize();
    return l;
}

QWidget *legendChip(QWidget *parent, QColor colour, int left)
{
    auto *chip = new QWidget(parent);
    // All chips share y 76 and a 25x17 size, so the three sit on one line above their captions.
    chip->setGeometry(left, 76, 25, 17);
    // Without auto-fill the palette's Window colour would not be painted, and the chip would be
    // invisible.
    chip->setAutoFillBackground(true);
    QPalette pal = chip->palette();
    pal.setColor(QPalette::Window, colour);
    chip->setPalette(pal);
    return chip;
}

} // namespace

// ------------------------------------------------------------------ AnswerBox

AnswerBox::AnswerBox(int number, QWidget *parent) : QWidget(parent), m_number(number)
{
    setObjectName(QStringLiteral("Dy_panel") + QString::number(number));
    setFixedSize(kBoxSize, kBoxSize);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("第%1题").arg(number));
    ui::markPressable(this);
    // Called here so a screen reader has a name before the state first changes.
    describe();
}

// Builds a name such as "第3题，未答" and is rerun by setState, so the spoken text follows the colour.
void AnswerBox::describe()
{
    // The colour's meaning, in words, for a screen reader.
    const char16_t *how = m_state == State::Right ? u"回答正确" : m_state == State::Wrong ? u"回答错误" : u"未答";
    setAccessibleName(QStringLiteral("第%1题，%2").arg(m_number).arg(QString::fromUtf16(how)));
}

// The accessibility press emits the same signal as a mouse release inside the box.
void AnswerBox::click()
{
    Q_EMIT clicked(m_number);
}

QColor AnswerBox::colour() const
{
    switch (m_state) {
    case State::Right:
        return kBoxRight;
    case State::Wrong:
        return kBoxWrong;
    case State::Untouched:
        break;
    }
    // Untouched boxes use the palette's Button colour, the same source as the third legend chip.
    // The return sits after the switch so every enum value yields a colour.
    return palette().color(QPalette::Button);
}

void AnswerBox::setState(State state)
{
    m_state = state;
    describe();
    update();
}

void AnswerBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px antialiased border on pixel centres, so it is not clipped
    // at the widget edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QColor(0x8a, 0xa4, 0xb8));
    p.setBrush(colour());
    p.drawRoundedRect(r, 3, 3);
    // Coloured boxes get white bold digits; untouched ones get normal black digits.
    p.setPen(m_state == State::Untouched ? Qt::black : Qt::white);
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(m_state != State::Untouched);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
}

void AnswerBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left release still inside the box counts, so pressing and dragging off it cancels the
    // jump.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked(m_number);
    QWidget::mouseReleaseEvent(event);
}

// ------------------------------------------------------------------ TFrm_Problem

TFrm_Problem::TFrm_Problem(store::Database &db, const ChapterRecord &chapter, QuestionActions actions,
                           QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_db(db),
      m_chapter(chapter),
      m_actions(std::move(actions)),
      m_capture(AnswerPlace::Practice, [this](const PageAnswer &answer) {
          // The capture callback does nothing when the application gave no recordAnswer action.
          if (m_actions.recordAnswer)
              m_actions.recordAnswer(m_db, answer, this);
      })
{
    setObjectName(QStringLiteral("TFrm_Problem"));
    // Closing deletes the window, which is why recordVerdict guards its asynchronous callback with
    // a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(chapter.title);
    resize(kWidth, kHeight);
    setMinimumSize(640, 400);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Title strip.
    const ui::TitleStrip title = ui::makeTitleStrip(this, chapter.title, kTitleHeight);
    rzpnlTop = title.strip;
    Lbl_Title = title.title;
    m_titleButtons = title.buttons;
    imgMin = m_titleButtons.min;
    imgMax = m_titleButtons.max;
    imgClose = m_titleButtons.close;
    connect(imgMin, &ui::PictureButton::clicked, this, &TFrm_Problem::imgMinClick);
    connect(imgMax, &ui::PictureButton::clicked, this, &TFrm_Problem::imgMaxClick);
    connect(imgClose, &ui::PictureButton::clicked, this, &TFrm_Problem::imgCloseClick);
    root->addWidget(rzpnlTop);

    // Page on the left, the side column on the right.
    auto *pnl2 = new QWidget(this);
    auto *row = new QHBoxLayout(pnl2);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    wb1 = new PageView(pnl2);
    wb1->setPageName(QStringLiteral("练习题"));
    wb1->setZoomKind(QStringLiteral("practice"));
    wb1->enableQuestionKeys();
    wb1->setAccessibleDescription(kPracticeKeysHelp);
    wb1->setObjectName(QStringLiteral("wb1"));
    // Built after wb1 exists, from the database, the page view, this window and the actions;
    // handles the page's favourite, notes and feedback commands.
    m_buttons = std::make_unique<PageButtons>(m_db, *wb1, *this, m_actions);
    row->addWidget(wb1, 1);

    ScrollBox1 = new QScrollArea(pnl2);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setAccessibleName(QStringLiteral("题号"));
    ScrollBox1->setFixedWidth(kColumnWidth);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // The boxes answer the mouse; from the keyboard N and P in the page walk
    // the questions, so the column is no Tab stop.
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Created without a parent; the scroll area takes ownership through setWidget.
    m_column = new ui::PicturePanel(QStringLiteral("practice_column.png"), QColor(0xee, 0xf5, 0xfa), nullptr);
    m_column->setObjectName(QStringLiteral("Image1"));
    m_column->setFixedWidth(kColumnWidth - 2);
    // Fills the area between the title and bottom strips when there are few boxes; generalPanel
    // raises it for long chapters.
    m_column->setMinimumHeight(kHeight - kTitleHeight - kBottomHeight);
    ScrollBox1->setWidget(m_column);
    row->addWidget(ScrollBox1);
    root->addWidget(pnl2, 1);

    // The design texts are replaced once FormShow and updateCounters run.
    Lbl_Result = label(m_column, kDoneDesignText, kBoxRight, {22, 14});
    Lbl_Not_Result = label(m_column, QStringLiteral("未完成： 0 题"), kBoxWrong, {22, 33});
    LblTotal = label(m_column, QStringLiteral("共    计： 0 题"), Qt::black, {22, 52});
    // Chips sit 64 px apart, at x 8, 72 and 136, with each caption 31 px to the right of its chip.
    legendChip(m_column, kBoxRight, 8);
    legendChip(m_column, kBoxWrong, 72);
    legendChip(m_column, m_column->palette().color(QPalette::Button), 136);
    label(m_column, QStringLiteral("正确"), Qt::black, {39, 78});
    label(m_column, QStringLiteral("错误"), Qt::black, {103, 78});
    label(m_column, QStringLiteral("未答"), Qt::black, {167, 78});

    // Bottom strip with the status texts.
    Pnl_Bottom = new ui::PicturePanel(QStringLiteral("Pnl_Bottom.png"), palette::strip, this);
    Pnl_Bottom->setObjectName(QStringLiteral("Pnl_Bottom"));
    Pnl_Bottom->setFixedHeight(kBottomHeight);
    ui::makeDragHandle(Pnl_Bottom);
    auto *status = new QHBoxLayout(Pnl_Bottom);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(0);
    // Status labels have a fixed width, are transparent and let mouse events through, so presses
    // on them reach the bottom strip.
    auto panel = [&](int width, const QString &text, Qt::Alignment align) {
        auto *l = new QLabel(text, Pnl_Bottom);
        l->setFixedWidth(width);
        l->setFont(ui::stripFont(12));
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        l->setAlignment(align | Qt::AlignVCenter);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        status->addWidget(l);
        return l;
    };
    // Left empty here and kept public for other code to fill.
    StatusPanel1 = panel(440, QString(), Qt::AlignLeft);
    panel(250, QStringLiteral(" 点击右侧题号可跳到对应试题"), Qt::AlignLeft);
    panel(50, QStringLiteral("加油！"), Qt::AlignHCenter);
    status->addStretch(1);
    root->addWidget(Pnl_Bottom);

    // Every address the page asks to open arrives here as a possible command.
    connect(wb1, &PageView::commandRequested, this, &TFrm_Problem::wb1BeforeNavigate2);
    // Nothing is lost by closing: ticks still open count as the window closes.
    ui::onEscape(this, [this] { imgCloseClick(); });
    Frm_Problem = this;
}

TFrm_Problem::~TFrm_Problem() = default;

AnswerBox *TFrm_Problem::box(int n) const
{
    // Indexing is 1-based: with 25 boxes, box(25) is m_boxes[24], while box(0) and box(26) are
    // null.
    return n >= 1 && n <= m_boxes.size() ? m_boxes[n - 1] : nullptr;
}

void TFrm_Problem::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The title buttons are re-placed on every show, but the rest runs only on the first show.
    layoutTitleButtons();
    if (m_shown)
        return;
    m_shown = true;
    // The window is centred before rendering, so the error dialog queued by FormShow appears over
    // a placed window.
    ui::centreOnScreen(this);
    FormShow();
    // The page takes the keys from the start: letters answer, N and P walk.
    wb1->setFocus(Qt::OtherFocusReason);
}

void TFrm_Problem::FormShow()
{
    try {
        // The chapter's levelType is passed as the node kind that picks the renderer.
        m_page = renderChapter(m_db, m_chapter.treeId, m_chapter.levelType);
        // An unrendered page, from a kind with no renderer, is not written, but the capture is
        // still told the page is shown.
        if (m_page.rendered)
            WritePage(*wb1, m_page.body);
        m_capture.pageShown();
        // The browser holds the page; a second copy of a large chapter's
        // text in every open window would only take memory.
        m_page.body = QString();
    } catch (const std::exception &e) {
        // The page is not written; the boxes still show the chapter's size.
        qCWarning(lcPages) << "chapter" << m_chapter.treeId << "not rendered:" << e.what();
        // Reset so page() reports no questions after a failure.
        m_page = ChapterPage();
        // Told over the window once it is up, so a blank page is not taken
        // for an empty chapter.
        const QString text =
            QStringLiteral("本章试题无法显示（%1）：%2").arg(m_chapter.title, QString::fromUtf8(e.what()));
        // The zero-delay timer holds the dialog until the event loop runs, after the show has
        // finished.
        QTimer::singleShot(0, this, [text] { ErrorDlg(text); });
    }
    // Boxes come from the chapter's stored count, not from the rendered questions, so they appear
    // even when rendering failed.
    generalPanel(m_chapter.problemCount);
    LblTotal->setText(totalText(m_chapter.problemCount));
    Lbl_Not_Result->setText(notDoneText(m_chapter.problemCount));
    // The fixed width replaces the size label() fitted to the design text, so longer numbers are
    // not clipped.
    for (QLabel *l : {Lbl_Result, Lbl_Not_Result, LblTotal})
        l->setFixedWidth(131);
}

void TFrm_Problem::generalPanel(int total)
{
    // Deleting the old boxes first lets generalPanel be called again without stacking boxes;
    // deletion also drops their connections.
    qDeleteAll(m_boxes);
    m_boxes.clear();
    int bottom = 0;
    for (int n = 1; n <= total; ++n) {
        auto *b = new AnswerBox(n, m_column);
        b->move(boxPosition(n, total));
        connect(b, &AnswerBox::clicked, this, &TFrm_Problem::BtnOnclick);
        b->show();
        m_boxes.append(b);
        bottom = std::max(bottom, b->geometry().bottom());
    }
    // The 12 px margin sits below the lowest box. For 25 boxes the last row's top is 4*30+110 =
    // 230 and its bottom 256, so 268 stays under 645 and the minimum remains 645.
    m_column->setMinimumHeight(std::max(kHeight - kTitleHeight - kBottomHeight, bottom + 12));
}

int TFrm_Problem::notDoneCount() const
{
    int notDone = 0;
    // Counts over the stored question count; a missing box counts as not done.
    for (int n = 1; n <= m_chapter.problemCount; ++n)
        if (const AnswerBox *b = box(n); !b || b->state() == AnswerBox::State::Untouched)
            ++notDone;
    return notDone;
}

void TFrm_Problem::updateCounters()
{
    const int notDone = notDoneCount();
    // Done is derived as total minus not done rather than counted separately.
    Lbl_Result->setText(doneText(m_chapter.problemCount - notDone));
    Lbl_Not_Result->setText(notDoneText(notDone));
    // The total label's text does not change after FormShow, so only these two are re-widthed.
    for (QLabel *l : {Lbl_Result, Lbl_Not_Result})
        l->setFixedWidth(131);
}

void TFrm_Problem::BtnOnclick(int n)
{
    // Sets the page's location hash to #point_<n>, which scrolls to the element with that id. The
    // reading renderer writes point_<code> ids around its questions.
    wb1->runScript(QStringLiteral("function showpoint(){document.location.href = '#") + QStringLiteral("point_") +
                   QString::number(n) + QStringLiteral("';}showpoint();"));
}

// ------------------------------------------------------------------ commands

void TFrm_Problem::wb1BeforeNavigate2(const QString &url)
{
    // Kind None means an ordinary navigation rather than a command, and it is left alone.
    const PageCommand cmd = parseCommand(url, CommandSet::Practice);
    if (cmd.kind == PageCommand::Kind::None)
        return;
    // Malformed commands are logged and dropped.
    if (!cmd.valid) {
        qCWarning(lcPages) << "malformed page command ignored:" << url;
        return;
    }
    if (cmd.kind == PageCommand::Kind::Statistics) {
        // For statistics commands, the command's code is the box number and its id is the
        // question's LEVEL_ID.
        recordVerdict(cmd.code, cmd.id, url);
        return;
    }
    // The question the last feedback or notes command named, for other windows to read.
    if (cmd.kind == PageCommand::Kind::Feedback || cmd.kind == PageCommand::Kind::Notes)
        Error_Problem_Id = QString::number(cmd.id);
    // Everything else is handled by PageButtons, under this window's own chapter.
    m_buttons->handle(cmd, url, context());
}

void TFrm_Problem::recordVerdict(int code, qint64 levelId, const QString &url)
{
    // The answer state is read back asynchronously, and the window may be deleted before the
    // callback runs.
    QPointer<TFrm_Problem> self(this);
    readAnswerState(*wb1, levelId, [self, code, levelId, url](const AnswerState &state, bool found) {
        if (!self)
            return;
        // When the page lacks the named element, nothing is recoloured, counted or captured.
        if (!found) {
            qCWarning(lcPages).noquote() << "statistics command names an element the page lacks:" << url;
            return;
        }
        if (AnswerBox *b = self->box(code)) {
            // A verdict other than "right" or "error" leaves the box as it is, but the counters
            // and capture below still run.
            if (state.verdict == QLatin1String("right")) {
                b->setState(AnswerBox::State::Right);
                self->wb1->announce(QStringLiteral("第%1题 回答正确").arg(code));
            } else if (state.verdict == QLatin1String("error")) {
                b->setState(AnswerBox::State::Wrong);
                self->wb1->announce(QStringLiteral("第%1题 回答错误").arg(code));
            }
        } else {
            qCWarning(lcPages).noquote() << "statistics command names box" << code << "of" << self->boxCount()
                                         << "boxes:" << url;
        }
        // Counters are recomputed from all boxes each time rather than adjusted by one.
        self->updateCounters();
        // Every statistics command reaches the capture, including those whose box number has no
        // box.
        self->m_capture.inputChanged(levelId, self->context(), state);
    });
}

// ------------------------------------------------------------------ chrome

void TFrm_Problem::layoutTitleButtons()
{
    m_titleButtons.place(rzpnlTop->width(), kWidth, {966, 994, 1023}, 4);
}

void TFrm_Problem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTitleButtons();
}

void TFrm_Problem::closeEvent(QCloseEvent *event)
{
    // Ticks not yet counted are the candidate's answer as it stands.
    m_capture.flush();
    QWidget::closeEvent(event);
}

void TFrm_Problem::imgMaxClick()
{
    ui::toggleMaximised(this, imgMax);
}

void TFrm_Problem::imgMinClick()
{
    // Minimises the whole application, not only this window.
    ui::minimizeApplication();
}

void TFrm_Problem::imgCloseClick()
{
    // Goes through closeEvent, so the capture is flushed before the window deletes itself.
    close();
}

} // namespace pages
