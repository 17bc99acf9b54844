/*
 * Works through the day's plan one question at a time in a frameless window. makePlan reads the
 * study model and fills the item list, and showFrom walks that list from an index. It passes over
 * items already answered today elsewhere or without a page, and writes the first remaining one.
 * m_capture collects the page's answers and calls keep once an answer counts; keep records it,
 * shows the verdict and reveals the right answer. Next queues an unanswered question again at the
 * end. When the list runs out, the finished page offers more questions from a plan of kMoreMinutes
 * that ignores the time already spent today.
 */
#include "study/PlanWindow.h"

#include "pages/Commands.h"
#include "pages/PageView.h"
#include "pages/Renderers.h"
#include "store/Database.h"
#include "study/OneQuestionFrame.h"
#include "study/Review.h"
#include "study/StudyLog.h"
#include "ui/Dialogs.h"
#include "ui/KeyboardFocus.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <cmath>

namespace study {

namespace {

// Our own pages, in the pages' box look.
QString finishedBody(bool more)
{
    // `more` is true when the plan ran out, and false when an extra plan came back empty.
    return QStringLiteral("<div class=\"wk\" style=\"font-size:18px; text-align:center; padding:40px;\">"
                          "<p><b>%1</b></p><p style=\"font-size:15px; color:#4a6b7c;\">%2</p></div>")
        .arg(more ? QStringLiteral("今日计划已完成") : QStringLiteral("暂时没有更多要学的题"),
             more ? QStringLiteral("还想多学一会儿，点“再来一些”。")
                  : QStringLiteral("今天要复习的题和值得学的新题都已学完。"));
}

} // namespace

PlanWindow::PlanWindow(store::Database &db, pages::QuestionActions actions, PaperRules rules, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_db(db),
      m_actions(std::move(actions)),
      m_rules(std::move(rules)),
      m_capture(pages::AnswerPlace::Review, [this](const pages::PageAnswer &answer) { keep(answer); })
{
    setObjectName(QStringLiteral("PlanWindow"));
    // The window deletes itself on close, which is why the asynchronous read in submitAnswer holds
    // only a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("今日计划"));
    resize(kWidth, kHeight);
    setMinimumSize(640, 400);

    const OneQuestionFrame frame = buildOneQuestionFrame(this, QStringLiteral("今日计划"), QStringLiteral("今日计划的题"));
    m_top = frame.title.strip;
    Lbl_Title = frame.title.title;
    m_titleButtons = frame.title.buttons;
    wb1 = frame.page;
    // Every answer given is kept already: Esc closes at once.
    ui::onEscape(this, [this] { close(); });
    // Page commands other than statistics go through these buttons, against the same database and
    // actions.
    m_buttons = std::make_unique<pages::PageButtons>(m_db, *wb1, *this, m_actions);
    connect(wb1, &pages::PageView::commandRequested, this, &PlanWindow::handleCommand);

    QHBoxLayout *row = frame.bottomRow;
    Lbl_Remaining = makeStripLabel(frame.bottom, "Lbl_Remaining", 13);
    row->addWidget(Lbl_Remaining);
    row->addSpacing(20);
    Lbl_Minutes = makeStripLabel(frame.bottom, "Lbl_Minutes", 13);
    row->addWidget(Lbl_Minutes);
    row->addSpacing(20);
    Lbl_Verdict = makeStripLabel(frame.bottom, "Lbl_Verdict", 13);
    row->addWidget(Lbl_Verdict);
    row->addStretch(1);
    Btn_Submit = makeStripButton(frame.bottom, QStringLiteral("提交"), "Btn_Submit");
    Btn_Next = makeStripButton(frame.bottom, QStringLiteral("下一题"), "Btn_Next");
    Btn_More = makeStripButton(frame.bottom, QStringLiteral("再来一些"), "Btn_More");
    for (QPushButton *b : {Btn_Submit, Btn_Next, Btn_More}) {
        row->addWidget(b);
        row->addSpacing(8);
    }
    // "More" appears only once the plan is finished.
    Btn_More->hide();
    connect(Btn_Submit, &QPushButton::clicked, this, &PlanWindow::submitAnswer);
    connect(Btn_Next, &QPushButton::clicked, this, &PlanWindow::nextQuestion);
    connect(Btn_More, &QPushButton::clicked, this, &PlanWindow::moreQuestions);

    // The first plan counts the time already spent today; its first question is shown on the first
    // show, not here.
    makePlan(dailyMinutes(), true);
}

PlanWindow::~PlanWindow() = default;

void PlanWindow::makePlan(int minutes, bool countSpentToday)
{
    // Items are cleared before the read, so a failure leaves an empty plan and showFrom goes
    // straight to the finished page.
    m_items.clear();
    try {
        const ScheduleRules rules = ScheduleRules::fromSettings(m_db);
        m_today = rules.today();
        const StudyModel model = readStudyModel(m_db, m_rules, rules.parameters.desiredRetention);
        const StudyPlan plan = planDay(model, {m_today, rules.examDay, minutes, countSpentToday});
        m_items = plan.items;
        m_secondsToday = model.secondsByDay.value(static_cast<qint32>(m_today.toJulianDay()));
        qCInfo(lcStudy) << "today's plan:" << plan.reviews << "reviews," << plan.fresh << "new, about"
                        << std::lround(plan.seconds / 60.0) << "minutes";
    } catch (const store::DbError &e) {
        qCWarning(lcStudy) << "today's plan not made:" << e.message();
        ui::ErrorDlg(QStringLiteral("今日计划无法生成：%1").arg(e.message()));
    }
    // An index of -1 leaves current() empty until showFrom picks a question.
    m_remaining = static_cast<int>(m_items.size());
    m_index = -1;
    updateStrip();
}

std::optional<PlanItem> PlanWindow::current() const
{
    // Both -1 (before a question is shown) and the list's size (after the finished page) give no
    // current item.
    if (m_index < 0 || m_index >= static_cast<int>(m_items.size()))
        return std::nullopt;
    return m_items[static_cast<std::size_t>(m_index)];
}

void PlanWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_titleButtons.place(m_top->width(), kWidth, {kWidth - 84, kWidth - 56, kWidth - 27}, 4);
    // Centring, showing the first question and focusing happen on the first show only; the title
    // buttons are placed on every show.
    if (m_shown)
        return;
    m_shown = true;
    ui::centreOnScreen(this);
    showFrom(0);
    // The keyboard starts in the question, so its letters answer at once.
    wb1->setFocus(Qt::OtherFocusReason);
}

void PlanWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_titleButtons.place(m_top->width(), kWidth, {kWidth - 84, kWidth - 56, kWidth - 27}, 4);
}

void PlanWindow::closeEvent(QCloseEvent *event)
{
    // Ticks not yet counted are the candidate's answer as it stands.
    m_capture.flush();
    QWidget::closeEvent(event);
}

bool PlanWindow::answeredElsewhereToday(const PlanItem &item)
{
    try {
        // The exam files a case question under its part's type.
        store::Statement st = m_db.prepare(QStringLiteral(
            "select 1 from ZT_REVIEW_LOG where LEVEL_ID = ?1 and (LEVEL_TYPE = ?2 or (?2 = 3 and LEVEL_TYPE = 7)) "
            "and STUDY_DAY = ?3 limit 1"));
        // The study day is compared as ISO text, the form the log's STUDY_DAY is matched in.
        st.bindAll(item.key.levelId, qint64(item.key.kind), m_today.toString(Qt::ISODate));
        return st.next();
    } catch (const store::DbError &e) {
        qCWarning(lcStudy) << "today's answers of question" << item.key.levelId << "not read:" << e.message();
        // A failed read counts as not answered, so the question is shown and not lost.
        return false;
    }
}

void PlanWindow::showFrom(int index)
{
    // The loop leaves m_index on the question shown. Each item passed over lowers m_remaining. If
    // none is left, the finished page is shown.
    for (m_index = index; m_index < static_cast<int>(m_items.size()); ++m_index) {
        const PlanItem &item = m_items[static_cast<std::size_t>(m_index)];
        if (answeredElsewhereToday(item)) {
            qCInfo(lcStudy) << "plan question" << item.key.levelId << "was answered elsewhere today; passed over";
            --m_remaining;
            continue;
        }
        std::optional<pages::QuestionPage> page;
        try {
            page = pages::renderQuestion(m_db, item.key.levelId, item.key.kind);
        } catch (const store::DbError &e) {
            qCWarning(lcStudy) << "plan question" << item.key.levelId << "not rendered:" << e.message();
        }
        if (!page) {
            qCWarning(lcStudy) << "plan question" << item.key.levelId << "of kind" << item.key.kind
                               << "has no page; passed over";
            --m_remaining;
            continue;
        }
        // The context is kept for the commands and answers of this page until the next one is
        // written.
        m_context = {page->treeId, item.key.kind};
        Lbl_Verdict->clear();
        Btn_More->hide();
        pages::WritePage(*wb1, page->page.body);
        m_capture.pageShown();
        updateStrip();
        return;
    }
    showFinished();
}

void PlanWindow::showFinished()
{
    // Setting the index to the list's size empties current(), which disables both Submit and Next.
    m_index = static_cast<int>(m_items.size());
    m_remaining = 0;
    Lbl_Verdict->clear();
    pages::WritePage(*wb1, finishedBody(true));
    Btn_More->show();
    updateStrip();
}

void PlanWindow::moreQuestions()
{
    // The extra plan does not count the time spent today, so it is a fresh kMoreMinutes of study.
    makePlan(kMoreMinutes, false);
    if (m_items.empty()) {
        pages::WritePage(*wb1, finishedBody(false));
        Btn_More->hide();
        return;
    }
    showFrom(0);
}

void PlanWindow::submitAnswer()
{
    const std::optional<PlanItem> item = current();
    // Nothing to submit without a current question, or once its answer is counted.
    if (!item || m_capture.counted(item->key.levelId))
        return;
    QPointer<PlanWindow> self(this);
    const qint64 id = item->key.levelId;
    // The id and context are copied, so the callback judges against the question it was asked for,
    // not whatever is current then.
    const pages::ChapterContext context = m_context;
    pages::readAnswerState(*wb1, id, [self, id, context](const pages::AnswerState &state, bool found) {
        // The page may have moved on while it was read.
        if (!self || !self->current() || self->current()->key.levelId != id || self->m_capture.counted(id))
            return;
        if (!found || state.letters.isEmpty()) {
            self->Lbl_Verdict->setText(QStringLiteral("请先选择答案"));
            self->Lbl_Verdict->setStyleSheet(QStringLiteral("color: #ffe08a; background: transparent;"));
            return;
        }
        self->m_capture.inputChanged(id, context, state);
        // The flush makes the capture count the answer at once, which runs keep.
        self->m_capture.flush();
    });
}

void PlanWindow::nextQuestion()
{
    const std::optional<PlanItem> item = current();
    if (!item)
        return;
    const bool markedBefore = m_capture.counted(item->key.levelId);
    // Example: ticking A and pressing Next counts A and stays on it to show the verdict, and a
    // second press moves on. Leaving A blank turns [A, B] into [A, B, A] and shows B, with the
    // remaining count unchanged.
    m_capture.flush();
    // Ticks marked only now: their verdict and the right answer show first.
    if (!markedBefore && m_capture.counted(item->key.levelId))
        return;
    // A question left without an answer comes back after the others.
    if (!m_capture.counted(item->key.levelId))
        m_items.push_back(*item);
    showFrom(m_index + 1);
}

void PlanWindow::handleCommand(const QString &url)
{
    // Links that are not practice commands come back as None and are ignored without a warning.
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

void PlanWindow::keep(const pages::PageAnswer &answer)
{
    // Recording is optional: without a recordAnswer action the answer still updates the strip and
    // the verdict.
    if (m_actions.recordAnswer)
        m_actions.recordAnswer(m_db, answer, this);
    // Seconds are added for every kept answer, even one for a question that is no longer current.
    m_secondsToday += answer.seconds;
    // Only the current question's answer lowers the remaining count and shows its verdict and
    // answer.
    if (const auto item = current(); item && item->key.levelId == answer.levelId) {
        --m_remaining;
        Lbl_Verdict->setText(answer.right ? QStringLiteral("回答正确") : QStringLiteral("回答错误"));
        Lbl_Verdict->setStyleSheet(answer.right ? QStringLiteral("color: #8ff0b4; background: transparent;")
                                                : QStringLiteral("color: #ffb0a8; background: transparent;"));
        revealAnswer(answer.levelId);
    }
    updateStrip();
    Q_EMIT answerKept();
}

void PlanWindow::revealAnswer(qint64 levelId)
{
    const QString id = QString::number(levelId);
    // The script shows the answer-result element of this question and relabels its answer button;
    // an element not on the page is skipped.
    wb1->runScript(QStringLiteral("(function(){var r=document.getElementById(\"answer_result_") + id +
                   QStringLiteral("\");if(r)r.style.display=\"\";var b=document.getElementById(\"display_answer_") +
                   id + QStringLiteral("\");if(b)b.value=\"隐藏答案\";})()"));
}

void PlanWindow::updateStrip()
{
    // The count is clamped at 0, so a negative remaining value never shows.
    Lbl_Remaining->setText(QStringLiteral("今日计划剩余 %1 题").arg(std::max(0, m_remaining)));
    Lbl_Minutes->setText(QStringLiteral("今日已学 %1 分钟").arg(std::lround(m_secondsToday / 60.0)));
    Btn_Next->setEnabled(current().has_value());
    // Submit stays enabled only while the current question's answer is not yet counted.
    Btn_Submit->setEnabled(current().has_value() && !m_capture.counted(current()->key.levelId));
}

} // namespace study
