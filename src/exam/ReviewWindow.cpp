/*
 * Shows a paper's review in one page view, with four exclusive filter buttons (all, wrong,
 * unanswered, flagged) on keys 1–4, and paging by buttons or keys. setFilter rebuilds m_listed
 * from m_items, rewrites the whole page, and keeps the current question when the new list still
 * holds it. moveTo updates the position label and runs a page script that brings the question into
 * view, emitting questionShown when the page finds it. m_index is -1 when nothing is listed, and
 * currentNumber is then 0, which every move treats as "no question".
 */
#include "exam/ReviewWindow.h"

#include "exam/ExamLog.h"
#include "exam/ExamWidgets.h"
#include "pages/PageView.h"
#include "ui/Accessible.h"
#include "ui/Chrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace exam {

namespace {

// Flagged breaks out to the return after the switch, so every filter value gets a text.
QString emptyText(ReviewFilter filter)
{
    switch (filter) {
    case ReviewFilter::All:
        return QStringLiteral("试卷中没有题目。");
    case ReviewFilter::Wrong:
        return QStringLiteral("没有答错的题目。");
    case ReviewFilter::Unanswered:
        return QStringLiteral("没有未答的题目。");
    case ReviewFilter::Flagged:
        break;
    }
    return QStringLiteral("没有已标记的题目。");
}

const QString kButtonStyle = QStringLiteral(
    "QPushButton { background: white; color: #1f3b4c; border: 1px solid #92b4cf; border-radius: 4px; padding: 4px 14px; }"
    "QPushButton:hover { background: #e3f1fa; }"
    "QPushButton:checked { background: #21aff3; color: white; border-color: #0f99db; }"
    // The focus ring is a pixel wider than the plain border; the padding
    // gives that pixel back, so the text keeps the room it was sized for.
    "QPushButton:focus { border: 2px solid #0f6fa8; padding: 3px 13px; }"
    "QPushButton:disabled { color: #a0a8b0; border-color: #c9dbe6; }");

} // namespace

ReviewWindow::ReviewWindow(QList<ReviewItem> items, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      m_items(std::move(items))
{
    setObjectName(QStringLiteral("ReviewWindow"));
    setWindowTitle(QStringLiteral("答题回顾"));
    // The window deletes itself on close; an owner holding it in a QPointer then sees null and
    // builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlFilters"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#pnlFilters { background: #eef5f9; border-bottom: 1px solid #c9dbe6; }"
                                      "QLabel { color: #1f3b4c; }"));
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(8);
    btnAll = filterButton(QStringLiteral("全部"), ReviewFilter::All, Qt::Key_1);
    btnWrong = filterButton(QStringLiteral("答错"), ReviewFilter::Wrong, Qt::Key_2);
    btnUnanswered = filterButton(QStringLiteral("未答"), ReviewFilter::Unanswered, Qt::Key_3);
    btnFlagged = filterButton(QStringLiteral("已标记"), ReviewFilter::Flagged, Qt::Key_4);
    for (QPushButton *b : {btnAll, btnWrong, btnUnanswered, btnFlagged})
        line->addWidget(b);
    line->addSpacing(12);

    // The counts are taken once from every item; the filters never change them. The bool flagged
    // adds 0 or 1.
    int right = 0, wrong = 0, unanswered = 0, flagged = 0;
    for (const ReviewItem &item : m_items) {
        right += item.state == ReviewState::Right;
        wrong += item.state == ReviewState::Wrong;
        unanswered += item.state == ReviewState::Unanswered;
        flagged += item.flagged;
    }
    lblCounts = new QLabel(QStringLiteral("共 %1 题：答对 %2 · 答错 %3 · 未答 %4 · 已标记 %5")
                               .arg(m_items.size())
                               .arg(right)
                               .arg(wrong)
                               .arg(unanswered)
                               .arg(flagged),
                           bar);
    lblCounts->setObjectName(QStringLiteral("lblCounts"));
    lblCounts->setFont(ui::textFont(13));
    line->addWidget(lblCounts);
    line->addStretch(1);

    btnPrev = new QPushButton(QStringLiteral("上一题"), bar);
    btnPrev->setObjectName(QStringLiteral("btnPrev"));
    btnNext = new QPushButton(QStringLiteral("下一题"), bar);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    lblPosition = new QLabel(bar);
    lblPosition->setObjectName(QStringLiteral("lblPosition"));
    lblPosition->setFont(ui::textFont(14, true));
    // Reserving room for "000 / 000" keeps the label, and the buttons beside it, from shifting as
    // the numbers change, for lists of up to 999.
    lblPosition->setMinimumWidth(lblPosition->fontMetrics().horizontalAdvance(QStringLiteral("000 / 000")));
    lblPosition->setAlignment(Qt::AlignCenter);
    for (QPushButton *b : {btnPrev, btnNext}) {
        b->setFont(ui::textFont(14));
        b->setStyleSheet(kButtonStyle);
        // Not auto-default, so the paging buttons never become the dialog's default button that
        // Enter presses.
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
    }
    line->addWidget(btnPrev);
    line->addWidget(lblPosition);
    line->addWidget(btnNext);
    connect(btnPrev, &QPushButton::clicked, this, &ReviewWindow::previousQuestion);
    connect(btnNext, &QPushButton::clicked, this, &ReviewWindow::nextQuestion);
    root->addWidget(bar);

    view = new pages::PageView(this);
    view->setPageName(QStringLiteral("答题回顾"));
    view->setZoomKind(QStringLiteral("exam_review"));
    view->setObjectName(QStringLiteral("wbReview"));
    root->addWidget(view, 1);
    // Filters first, then the paging buttons, then the page.
    QWidget *order[] = {btnAll, btnWrong, btnUnanswered, btnFlagged, btnPrev, btnNext, view};
    for (qsizetype i = 0; i + 1 < std::ssize(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    auto *hint =
        new QLabel(QStringLiteral("PageUp / PageDown 或 ← / → 翻题，Home / End 到首尾；1–4 切换筛选；Esc 关闭"), this);
    hint->setObjectName(QStringLiteral("lblKeys"));
    hint->setFont(ui::textFont(12));
    hint->setStyleSheet(QStringLiteral("QLabel { color: #52697a; background: #eef5f9; padding: 4px 12px; "
                                       "border-top: 1px solid #c9dbe6; }"));
    root->addWidget(hint);

    // Pairs each key with a member function to connect; the page keys and the arrow keys share the
    // same moves.
    const struct {
        QKeySequence key;
        void (ReviewWindow::*move)();
    } keys[] = {{QKeySequence(Qt::Key_PageDown), &ReviewWindow::nextQuestion},
                {QKeySequence(Qt::Key_Right), &ReviewWindow::nextQuestion},
                {QKeySequence(Qt::Key_PageUp), &ReviewWindow::previousQuestion},
                {QKeySequence(Qt::Key_Left), &ReviewWindow::previousQuestion},
                {QKeySequence(Qt::Key_Home), &ReviewWindow::firstQuestion},
                {QKeySequence(Qt::Key_End), &ReviewWindow::lastQuestion}};
    for (const auto &k : keys)
        connect(new QShortcut(k.key, this), &QShortcut::activated, this, k.move);

    // Most of the screen it opens on: the questions are long.
    const QRect area = (parent ? parent->screen() : screen())->availableGeometry();
    resize(std::max(std::min(980, area.width()), area.width() * 3 / 4),
           std::max(std::min(680, area.height()), area.height() * 5 / 6));
    move(area.center() - QPoint(width() / 2, height() / 2));

    // Runs last because setFilter writes to the view and updates the buttons and labels, which
    // must all exist by then.
    setFilter(ReviewFilter::All);
}

QPushButton *ReviewWindow::filterButton(const QString &text, ReviewFilter filter, int key)
{
    auto *b = new QPushButton(text, this);
    b->setCheckable(true);
    ui::markOneOfMany(b);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setFont(ui::textFont(14, true));
    b->setStyleSheet(kButtonStyle);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(QStringLiteral("快捷键 %1").arg(QKeySequence(key).toString()));
    // No button group: a group takes every unchecked button out of the tab
    // order. setFilter keeps exactly one checked.
    m_filterButtons.append({b, filter});
    // Each lambda captures its own filter by value, so clicking the button and pressing its number
    // key select the same list.
    connect(b, &QPushButton::clicked, this, [this, filter] { setFilter(filter); });
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this, filter] { setFilter(filter); });
    return b;
}

void ReviewWindow::setFilter(ReviewFilter filter)
{
    // Read before m_listed is replaced, so the question in view can be found again in the new
    // list.
    const int before = currentNumber();
    m_filter = filter;
    for (const auto &[button, shows] : m_filterButtons)
        button->setChecked(shows == filter);
    m_listed = filterReview(m_items, filter);
    pages::WritePage(*view, reviewBody(m_listed, emptyText(filter)));
    // The question in view stays current when the new filter keeps it.
    m_index = m_listed.isEmpty() ? -1 : 0;
    for (qsizetype i = 0; i < m_listed.size(); ++i)
        if (m_listed[i].number == before)
            m_index = i;
    qCInfo(lcExam) << "review filter" << static_cast<int>(filter) << ":" << m_listed.size() << "questions";
    moveTo(m_index);
}

QList<int> ReviewWindow::listedNumbers() const
{
    QList<int> out;
    for (const ReviewItem &item : m_listed)
        out.append(item.number);
    return out;
}

int ReviewWindow::currentNumber() const
{
    // Any index outside the list, including -1, yields 0.
    return m_index >= 0 && m_index < m_listed.size() ? m_listed[m_index].number : 0;
}

void ReviewWindow::nextQuestion()
{
    // At the last question this does nothing, so the buttons and keys stop at the ends instead of
    // wrapping.
    if (m_index + 1 < m_listed.size())
        moveTo(m_index + 1);
}

void ReviewWindow::previousQuestion()
{
    if (m_index > 0)
        moveTo(m_index - 1);
}

void ReviewWindow::firstQuestion()
{
    if (!m_listed.isEmpty())
        moveTo(0);
}

void ReviewWindow::lastQuestion()
{
    if (!m_listed.isEmpty())
        moveTo(m_listed.size() - 1);
}

void ReviewWindow::moveTo(qsizetype index)
{
    m_index = index;
    updatePosition();
    const int number = currentNumber();
    // With nothing listed, the label still reads 0 / 0 but no script runs.
    if (number == 0)
        return;
    // The script waits for the page written last, so a move right after a
    // filter change marks the question of the new page.
    QPointer<ReviewWindow> self(this);
    view->runScript(showQuestionScript(number), [self, number](const QVariant &found) {
        if (!self || self->currentNumber() != number)
            return;
        if (found.toBool())
            Q_EMIT self->questionShown(number);
        else
            qCWarning(lcExam) << "review page holds no question" << number;
    });
}

void ReviewWindow::updatePosition()
{
    const qsizetype n = m_listed.size();
    // Example: index 2 of 10 shows "3 / 10"; an empty list shows "0 / 0".
    lblPosition->setText(QStringLiteral("%1 / %2").arg(m_index < 0 ? 0 : m_index + 1).arg(n));
    btnPrev->setEnabled(m_index > 0);
    // Next stays disabled on an empty list because m_index is -1 there.
    btnNext->setEnabled(m_index >= 0 && m_index + 1 < n);
}

} // namespace exam
