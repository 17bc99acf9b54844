#include "study/ReviewWindow.h"

#include "pages/Commands.h"
#include "pages/PageView.h"
#include "pages/Renderers.h"
#include "store/Database.h"
#include "study/AnswerKey.h"
#include "study/StudyLog.h"
#include "ui/Dialogs.h"
#include "ui/KeyboardFocus.h"
#include "ui/Palette.h"
#include "ui/PictureButton.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace study {

namespace {

constexpr int kTitleHeight = 34;
constexpr int kBottomHeight = 40;

QString remainingText(int n)
{
    return QStringLiteral("今日剩余 %1 题").arg(n);
}

// The page once the day's questions are done; our own text, in the pages' box look.
const QString kFinishedBody = QStringLiteral(
    "<div class=\"wk\" style=\"font-size:18px; text-align:center; padding:40px;\">"
    "<p><b>今日复习已完成</b></p>"
    "<p style=\"font-size:15px; color:#4a6b7c;\">答错的题和收藏的题会按记忆规律再次安排复习。</p></div>");

} // namespace

ReviewWindow::ReviewWindow(store::Database &db, pages::QuestionActions actions, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_db(db),
      m_actions(std::move(actions)),
      m_capture(pages::AnswerPlace::Review, [this](const pages::PageAnswer &answer) { keep(answer); })
{
    setObjectName(QStringLiteral("ReviewWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("今日复习"));
    resize(kWidth, kHeight);
    setMinimumSize(640, 400);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    const ui::TitleStrip title = ui::makeTitleStrip(this, QStringLiteral("今日复习"), kTitleHeight);
    m_top = title.strip;
    Lbl_Title = title.title;
    m_titleButtons = title.buttons;
    ui::wireTitleButtons(this, m_titleButtons);
    root->addWidget(m_top);

    wb1 = new pages::PageView(this);
    wb1->setZoomKind(QStringLiteral("review"));
    wb1->setPageName(QStringLiteral("复习题"));
    wb1->setObjectName(QStringLiteral("wb1"));
    root->addWidget(wb1, 1);
    // Every answer given is kept already: Esc closes at once.
    ui::onEscape(this, [this] { close(); });
    m_buttons = std::make_unique<pages::PageButtons>(m_db, *wb1, *this, m_actions);
    connect(wb1, &pages::PageView::commandRequested, this, &ReviewWindow::handleCommand);

    auto *bottom = new ui::PicturePanel(QStringLiteral("Pnl_Bottom.png"), palette::strip, this);
    bottom->setObjectName(QStringLiteral("Pnl_Bottom"));
    bottom->setFixedHeight(kBottomHeight);
    ui::makeDragHandle(bottom);
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(20, 0, 20, 0);
    Lbl_Remaining = new QLabel(bottom);
    Lbl_Remaining->setObjectName(QStringLiteral("Lbl_Remaining"));
    Lbl_Remaining->setFont(ui::stripFont(13));
    Lbl_Remaining->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    row->addWidget(Lbl_Remaining);
    row->addSpacing(24);
    Lbl_Verdict = new QLabel(bottom);
    Lbl_Verdict->setObjectName(QStringLiteral("Lbl_Verdict"));
    Lbl_Verdict->setFont(ui::stripFont(13));
    row->addWidget(Lbl_Verdict);
    row->addStretch(1);
    Btn_Next = new QPushButton(QStringLiteral("下一题"), bottom);
    Btn_Next->setObjectName(QStringLiteral("Btn_Next"));
    Btn_Next->setFont(ui::stripFont(13));
    Btn_Next->setCursor(Qt::PointingHandCursor);
    Btn_Next->setFixedSize(96, 28);
    Btn_Next->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: #21AFF3; border: 1px solid #0F99DB; border-radius: 3px; }"
        "QPushButton:hover { background: #4EBFF5; }"
        "QPushButton:focus { border: 2px solid white; }"
        "QPushButton:disabled { background: #7d9fb0; border-color: #6b8e9f; color: #e3edf2; }"));
    connect(Btn_Next, &QPushButton::clicked, this, &ReviewWindow::nextQuestion);
    row->addWidget(Btn_Next);
    root->addWidget(bottom);

    try {
        // A question the bank no longer has is passed over; its schedule and
        // log stay, should a later bank bring it back.
        pages::QuestionFinder finder(m_db);
        for (const DueItem &item : dueItems(m_db, ScheduleRules::fromSettings(m_db).today())) {
            if (finder.has(item.levelId, bankKindOf(item.levelType)))
                m_items.append(item);
            else
                qCInfo(lcStudy) << "review question" << item.levelId << "of type" << item.levelType
                                << "is not in the bank; passed over";
        }
    } catch (const store::DbError &e) {
        qCWarning(lcStudy) << "due questions not read:" << e.message();
        ui::ErrorDlg(QStringLiteral("今日复习的题目无法读取：%1").arg(e.message()));
    }
    m_remaining = static_cast<int>(m_items.size());
    updateRemaining();
}

ReviewWindow::~ReviewWindow() = default;

std::optional<DueItem> ReviewWindow::current() const
{
    if (m_index < 0 || m_index >= m_items.size())
        return std::nullopt;
    return m_items.at(m_index);
}

void ReviewWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_titleButtons.place(m_top->width(), kWidth, {kWidth - 84, kWidth - 56, kWidth - 27}, 4);
    if (m_shown)
        return;
    m_shown = true;
    ui::centreOnScreen(this);
    showFrom(0);
}

void ReviewWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_titleButtons.place(m_top->width(), kWidth, {kWidth - 84, kWidth - 56, kWidth - 27}, 4);
}

void ReviewWindow::closeEvent(QCloseEvent *event)
{
    // Ticks not yet counted are the candidate's answer as it stands.
    m_capture.flush();
    QWidget::closeEvent(event);
}

void ReviewWindow::showFrom(int index)
{
    for (m_index = index; m_index < m_items.size(); ++m_index) {
        const DueItem &item = m_items.at(m_index);
        std::optional<pages::QuestionPage> page;
        try {
            page = pages::renderQuestion(m_db, item.levelId, bankKindOf(item.levelType));
        } catch (const store::DbError &e) {
            qCWarning(lcStudy) << "review question" << item.levelId << "not rendered:" << e.message();
        }
        if (!page) {
            // Its page cannot be built (a damaged row): passed over like a
            // question that is gone.
            qCWarning(lcStudy) << "review question" << item.levelId << "of type" << item.levelType
                               << "has no page; passed over";
            --m_remaining;
            continue;
        }
        m_context = {page->treeId, item.levelType};
        Lbl_Verdict->clear();
        pages::WritePage(*wb1, page->page.body);
        m_capture.pageShown();
        updateRemaining();
        return;
    }
    showFinished();
}

void ReviewWindow::showFinished()
{
    m_index = static_cast<int>(m_items.size());
    m_remaining = 0;
    Lbl_Verdict->clear();
    pages::WritePage(*wb1, kFinishedBody);
    updateRemaining();
}

void ReviewWindow::nextQuestion()
{
    if (!current())
        return;
    m_capture.flush();
    // A question left without an answer is still due today: it comes back
    // after the others.
    if (!m_capture.counted(current()->levelId))
        m_items.append(*current());
    showFrom(m_index + 1);
}

void ReviewWindow::handleCommand(const QString &url)
{
    const pages::PageCommand cmd = pages::parseCommand(url, pages::CommandSet::Practice);
    if (cmd.kind == pages::PageCommand::Kind::None)
        return;
    if (!cmd.valid) {
        qCWarning(lcStudy) << "malformed page command ignored:" << url;
        return;
    }
    if (cmd.kind == pages::PageCommand::Kind::Statistics)
        m_capture.readFrom(*wb1, cmd.id, m_context);
    else
        m_buttons->handle(cmd, url, m_context);
}

void ReviewWindow::keep(const pages::PageAnswer &answer)
{
    if (m_actions.recordAnswer)
        m_actions.recordAnswer(m_db, answer, this);
    if (const auto item = current(); item && item->levelId == answer.levelId) {
        --m_remaining;
        updateRemaining();
        Lbl_Verdict->setText(answer.right ? QStringLiteral("回答正确") : QStringLiteral("回答错误"));
        Lbl_Verdict->setStyleSheet(answer.right ? QStringLiteral("color: #8ff0b4; background: transparent;")
                                                : QStringLiteral("color: #ffb0a8; background: transparent;"));
        revealAnswer(answer.levelId);
    }
    Q_EMIT answerKept();
}

void ReviewWindow::revealAnswer(qint64 levelId)
{
    const QString id = QString::number(levelId);
    wb1->runScript(QStringLiteral("(function(){var r=document.getElementById(\"answer_result_") + id +
                   QStringLiteral("\");if(r)r.style.display=\"\";var b=document.getElementById(\"display_answer_") +
                   id + QStringLiteral("\");if(b)b.value=\"隐藏答案\";})()"));
}

void ReviewWindow::updateRemaining()
{
    Lbl_Remaining->setText(remainingText(std::max(0, m_remaining)));
    Btn_Next->setEnabled(current().has_value());
}

} // namespace study
