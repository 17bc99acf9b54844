/*
 * Runs the day's review one question page at a time: the due list is read once at construction,
 * and the first page is drawn when the window is first shown. Answers reach keep() through the
 * AnswerCapture callback. keep() records the answer, counts it off and reveals the right answer.
 * nextQuestion() and showFrom() walk m_items, with m_index as the cursor. Each later activation
 * calls refreshDue(), which rebuilds m_items around the shown question with m_index reset to 0.
 * m_remaining is kept by hand alongside these steps, and updateRemaining() must follow each change
 * so the label and both buttons match current().
 */
#include "study/ReviewWindow.h"

#include "pages/Commands.h"
#include "pages/PageView.h"
#include "pages/Renderers.h"
#include "store/Database.h"
#include "study/AnswerKey.h"
#include "study/OneQuestionFrame.h"
#include "study/StudyLog.h"
#include "ui/Dialogs.h"
#include "ui/KeyboardFocus.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace study {

namespace {

// The count shown in the bottom strip; callers clamp it at zero first.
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

// m_index starts at -1, so current() is empty and both buttons are disabled until showEvent draws
// the first page.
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

    // The frame builds the window's widgets; the pointers taken here stay valid as children of
    // this window, which deletes itself on close.
    const OneQuestionFrame frame = buildOneQuestionFrame(this, QStringLiteral("今日复习"), QStringLiteral("复习题"));
    m_top = frame.title.strip;
    Lbl_Title = frame.title.title;
    m_titleButtons = frame.title.buttons;
    wb1 = frame.page;
    // Every answer given is kept already: Esc closes at once.
    ui::onEscape(this, [this] { close(); });
    m_buttons = std::make_unique<pages::PageButtons>(m_db, *wb1, *this, m_actions);
    connect(wb1, &pages::PageView::commandRequested, this, &ReviewWindow::handleCommand);

    QHBoxLayout *row = frame.bottomRow;
    Lbl_Remaining = makeStripLabel(frame.bottom, "Lbl_Remaining", 13);
    row->addWidget(Lbl_Remaining);
    row->addSpacing(24);
    Lbl_Verdict = makeStripLabel(frame.bottom, "Lbl_Verdict", 13);
    row->addWidget(Lbl_Verdict);
    row->addSpacing(24);
    Lbl_Missing = makeStripLabel(frame.bottom, "Lbl_Missing", 12, QStringLiteral("#e3edf2"));
    Lbl_Missing->hide();
    row->addWidget(Lbl_Missing);
    row->addStretch(1);
    Btn_Submit = makeStripButton(frame.bottom, QStringLiteral("提交"), "Btn_Submit");
    row->addWidget(Btn_Submit);
    row->addSpacing(8);
    Btn_Next = makeStripButton(frame.bottom, QStringLiteral("下一题"), "Btn_Next");
    row->addWidget(Btn_Next);
    connect(Btn_Submit, &QPushButton::clicked, this, &ReviewWindow::submitAnswer);
    connect(Btn_Next, &QPushButton::clicked, this, &ReviewWindow::nextQuestion);

    // The study day comes from the schedule settings, not the calendar date.
    const QDate today = ScheduleRules::fromSettings(m_db).today();
    m_items = readDue(today);
    m_remaining = static_cast<int>(m_items.size());
    updateRemaining();
}

QList<DueItem> ReviewWindow::readDue(const QDate &today)
{
    QList<DueItem> items;
    try {
        QList<DueItem> notInBank;
        // Questions the bank has lost come back in notInBank and are left out of items, so
        // m_remaining never counts them.
        items = dueItems(m_db, today, &notInBank);
        // Recorded only on a successful reading: after a DbError the old day and write count stay,
        // so the next refreshDue tries again.
        m_readDay = today;
        m_readWrites = m_db.totalChanges();
        // Left out of every count; said here, once per reading that finds them.
        if (!notInBank.isEmpty()) {
            QStringList ids;
            for (const DueItem &item : notInBank)
                ids << QStringLiteral("%1/%2").arg(item.levelId).arg(item.levelType);
            qCInfo(lcStudy).noquote() << notInBank.size()
                                      << "scheduled questions are not in the bank and are left out of the review:"
                                      << ids.join(QLatin1Char(' '));
            Lbl_Missing->setText(QStringLiteral("另有 %1 题已不在题库中，不计入复习").arg(notInBank.size()));
        }
        Lbl_Missing->setVisible(!notInBank.isEmpty());
    } catch (const store::DbError &e) {
        qCWarning(lcStudy) << "due questions not read:" << e.message();
        // On failure the window opens with an empty list and goes straight to the finished page.
        ui::ErrorDlg(QStringLiteral("今日复习的题目无法读取：%1").arg(e.message()));
    }
    return items;
}

void ReviewWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_shown keeps activation before the first showEvent from reading the list twice.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_shown)
        refreshDue();
}

void ReviewWindow::refreshDue()
{
    QDate today;
    qint64 writes = -1;
    try {
        today = ScheduleRules::fromSettings(m_db).today();
        // Any write on this connection, such as an answer kept in another window, changes this
        // count and forces a new reading.
        writes = m_db.totalChanges();
    } catch (const store::DbError &e) {
        qCWarning(lcStudy) << "due questions not read again:" << e.message();
        return;
    }
    if (today == m_readDay && writes == m_readWrites)
        return;
    const QList<DueItem> fresh = readDue(today);
    using Key = QPair<qint64, qint64>;
    const auto keyOf = [](const DueItem &i) { return Key{i.levelId, i.levelType}; };
    QSet<Key> due;
    for (const DueItem &i : fresh)
        due.insert(keyOf(i));

    // Rebuilding puts the shown question at index 0. Items before m_index are dropped, because
    // they were answered or passed over; a passed-over unanswered item was re-appended after
    // m_index by nextQuestion.
    const std::optional<DueItem> shown = current();
    const bool shownAnswered = shown && m_capture.counted(shown->levelId);
    // The shown question stays while it is still due or was answered here
    // (its answer is on screen); one answered elsewhere goes.
    const bool keepShown = shown && (shownAnswered || due.contains(keyOf(*shown)));
    QSet<Key> placed;
    if (shown)
        placed.insert(keyOf(*shown));
    QList<DueItem> rest;
    // Those still due keep their order (a question passed over stays behind
    // the others); questions newly due come last.
    for (qsizetype i = m_index + 1; i < m_items.size(); ++i) {
        const Key k = keyOf(m_items.at(i));
        if (due.contains(k) && !placed.contains(k)) {
            rest.append(m_items.at(i));
            placed.insert(k);
        }
    }
    for (const DueItem &i : fresh) {
        const Key k = keyOf(i);
        // m_answered keeps a question answered here from coming back if the schedule still lists
        // it as due.
        if (!placed.contains(k) && !m_answered.contains(k)) {
            rest.append(i);
            placed.insert(k);
        }
    }
    qCDebug(lcStudy) << "review list read again:" << rest.size() << "questions after the one shown";
    // Example: items [A,B,C,D] with B shown, and fresh due {B,D,E}. C goes, D stays, and E is
    // appended, so rest is [D,E]. B is unanswered, so the list becomes [B,D,E] with m_remaining 3.
    // The page is not redrawn, so ticks on B survive.
    if (keepShown) {
        m_items = QList<DueItem>{*shown} + rest;
        m_index = 0;
        m_remaining = static_cast<int>(rest.size()) + (shownAnswered ? 0 : 1);
        updateRemaining();
        return;
    }
    if (shown)
        qCInfo(lcStudy) << "review question" << shown->levelId << "was answered elsewhere; moving on";
    const bool finished = !shown;
    // Ticks left on a question answered elsewhere are not an answer of today.
    m_capture.pageShown();
    m_items = rest;
    m_remaining = static_cast<int>(rest.size());
    // With the finished page already showing and nothing newly due, the page stays and only the
    // count is redrawn.
    if (finished && rest.isEmpty()) {
        updateRemaining();
        return;
    }
    showFrom(0);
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
    // Rebuilt on every show and resize because the title buttons' places depend on the strip's
    // current width.
    m_titleButtons.place(m_top->width(), kWidth, {kWidth - 84, kWidth - 56, kWidth - 27}, 4);
    if (m_shown)
        return;
    m_shown = true;
    ui::centreOnScreen(this);
    showFrom(0);
    // The keyboard starts in the question, so its letters answer at once.
    wb1->setFocus(Qt::OtherFocusReason);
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
    // Loops past items whose page cannot be built, so one bad row never stops the review; past the
    // end, the finished page is shown.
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
            // Unlike a normal answer, a skipped item is only counted off here and is not added to
            // m_answered.
            --m_remaining;
            continue;
        }
        // The chapter context is what submitAnswer and page commands pass on with each answer.
        m_context = {page->treeId, item.levelType};
        Lbl_Verdict->clear();
        pages::WritePage(*wb1, page->page.body);
        // Resets the capture so ticks from the previous page are not counted against this
        // question.
        m_capture.pageShown();
        updateRemaining();
        return;
    }
    showFinished();
}

void ReviewWindow::showFinished()
{
    // Setting the index past the end is what makes current() empty, which disables both buttons.
    m_index = static_cast<int>(m_items.size());
    m_remaining = 0;
    Lbl_Verdict->clear();
    pages::WritePage(*wb1, kFinishedBody);
    updateRemaining();
}

void ReviewWindow::submitAnswer()
{
    const std::optional<DueItem> item = current();
    if (!item || m_capture.counted(item->levelId))
        return;
    // The page state is read asynchronously; the window may be closed or moved on before the
    // callback runs, hence the QPointer and the id checks.
    QPointer<ReviewWindow> self(this);
    const qint64 id = item->levelId;
    const pages::ChapterContext context = m_context;
    pages::readAnswerState(*wb1, id, [self, id, context](const pages::AnswerState &state, bool found) {
        // The page may have moved on while it was read.
        if (!self || !self->current() || self->current()->levelId != id || self->m_capture.counted(id))
            return;
        if (!found || state.letters.isEmpty()) {
            self->Lbl_Verdict->setText(QStringLiteral("请先选择答案"));
            self->Lbl_Verdict->setStyleSheet(QStringLiteral("color: #ffe08a; background: transparent;"));
            return;
        }
        self->m_capture.inputChanged(id, context, state);
        // flush counts the answer; the capture's callback is keep().
        self->m_capture.flush();
    });
}

void ReviewWindow::nextQuestion()
{
    if (!current())
        return;
    const qint64 id = current()->levelId;
    // Compared before and after flush to tell whether this press is the one that counted the
    // ticks.
    const bool markedBefore = m_capture.counted(id);
    m_capture.flush();
    // Ticks marked only now: their verdict and the right answer show first.
    if (!markedBefore && m_capture.counted(id))
        return;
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
    // Called for every kept answer, including one for a question no longer shown; only the shown
    // question updates the count and the verdict.
    if (m_actions.recordAnswer)
        m_actions.recordAnswer(m_db, answer, this);
    if (const auto item = current(); item && item->levelId == answer.levelId) {
        // Marks the item so refreshDue will not bring it back today.
        m_answered.insert({item->levelId, item->levelType});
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
    // Shows the page's answer block for this id and relabels its toggle, as the page's own "show
    // answer" button would.
    wb1->runScript(QStringLiteral("(function(){var r=document.getElementById(\"answer_result_") + id +
                   QStringLiteral("\");if(r)r.style.display=\"\";var b=document.getElementById(\"display_answer_") +
                   id + QStringLiteral("\");if(b)b.value=\"隐藏答案\";})()"));
}

void ReviewWindow::updateRemaining()
{
    // Clamped at zero because passed-over pages and refresh arithmetic can push m_remaining below
    // zero.
    Lbl_Remaining->setText(remainingText(std::max(0, m_remaining)));
    Btn_Next->setEnabled(current().has_value());
    // Disabled once the shown question is counted, so one question cannot be submitted twice.
    Btn_Submit->setEnabled(current().has_value() && !m_capture.counted(current()->levelId));
}

} // namespace study
