/*
 * Builds the frameless score dialog: a title strip, a six-column grid of per-part scores closed by
 * a bold total row, a line of history totals, and a bottom bar with two buttons. Each time the
 * dialog is shown, FormShow reads either the working tables (m_handInId 0) or one kept hand-in,
 * fills the grid, and fitToContents grows the fixed size to the text before placeButtons
 * repositions the buttons. Every way out (left button, close image, Escape through reject) goes
 * through ShowResultColours, which calls the board callback only when one was set and then
 * accepts. The review window is built on the first 答题回顾 click and reused while it stays open.
 * showHandIn brings forward a visible dialog for the same hand-in instead of opening a second one.
 */
#include "exam/ResultsWindow.h"

#include "exam/ExamHistory.h"
#include "exam/ExamLog.h"
#include "exam/ExamReview.h"
#include "exam/ExamWidgets.h"
#include "store/Database.h"
#include "ui/Accessible.h"
#include "ui/Chrome.h"
#include "ui/Dialogs.h"
#include "ui/Pictures.h"
#include "ui/Palette.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace exam {

namespace {

// These heights are both set on the widgets and summed in fitToContents, so the computed window
// height follows any change to them.
constexpr int kTitleHeight = 34;
constexpr int kBottomHeight = 44;
constexpr int kRowHeight = 26;
// The narrowest a number column may be: its heading and a little air.
constexpr int kNumberColumn = 80;
// The part names' column is at least as wide as the design's.
constexpr int kNameColumn = 60;

const QString kButtonStyle = QStringLiteral("QPushButton { background: #21aff3; color: white; border: 1px solid #0f99db; "
                                            "border-radius: 4px; } QPushButton:hover { background: #4ebff5; }");

} // namespace

// A hand-in id of 0 selects the working-table path in every method that tests m_handInId.
TFrm_Knowledge::TFrm_Knowledge(store::Database &db, QWidget *parent) : TFrm_Knowledge(db, 0, parent) {}

TFrm_Knowledge::TFrm_Knowledge(store::Database &db, qint64 handInId, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_db(db), m_handInId(handInId)
{
    setObjectName(QStringLiteral("TFrm_Knowledge"));
    setWindowTitle(QStringLiteral("考试成绩"));
    setModal(true);
    // The design size is only a starting point: fitToContents, run from showEvent, enlarges it
    // once the rows are known and never shrinks below it.
    setFixedSize(kWidth, kHeight);
    // The ID selector styles the dialog itself and not its children; WA_StyledBackground is what
    // makes a QDialog paint the stylesheet background and border.
    setStyleSheet(QStringLiteral("#TFrm_Knowledge { background: white; border: 1px solid #0e5775; }"));
    setAttribute(Qt::WA_StyledBackground);

    auto *root = new QVBoxLayout(this);
    // Side and bottom margins of one pixel keep the dialog's 1 px border visible, while the title
    // strip sits flush with the top edge.
    root->setContentsMargins(1, 0, 1, 1);
    root->setSpacing(0);

    auto *title = new ui::PicturePanel(QStringLiteral("knowledge_title.png"), palette::strip, this);
    title->setObjectName(QStringLiteral("rzpnlTop"));
    title->setFixedHeight(kTitleHeight);
    ui::makeDragHandle(title);
    auto *logo = new QLabel(title);
    logo->setPixmap(ui::loadPicture(QStringLiteral("knowledge_logo.png")));
    logo->move(10, 6);
    logo->adjustSize();
    // Mouse events pass through the logo and caption to the title strip beneath, so dragging over
    // them still moves the window.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *caption = new QLabel(QStringLiteral("知途学"), title);
    caption->setFont(ui::textFont(13, true));
    caption->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // This runs after logo->adjustSize(), so logo->width() is the pixmap's real width; the caption
    // starts 8 px past the logo's 10 px offset.
    caption->move(logo->width() + 18, 8);
    caption->adjustSize();
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Its position is set by placeButtons, which also runs after every resize.
    imgClose = new ExamPictureButton(QStringLiteral("exam_close"), QStringLiteral("×"), QSize(27, 25), title);
    imgClose->setAccessibleName(QStringLiteral("关闭"));
    imgClose->setObjectName(QStringLiteral("imgClose"));
    connect(imgClose, &QAbstractButton::clicked, this, &TFrm_Knowledge::imgCloseClick);
    root->addWidget(title);

    // The score rows' part kind (科目ID) is never shown: it stays out of the
    // table altogether, since a hidden column would still be read out to a
    // screen reader as one of the table's columns.
    grid = new QTableWidget(0, 6, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setAccessibleName(QStringLiteral("各题型成绩"));
    grid->setHorizontalHeaderLabels({QStringLiteral("题型名称"), QStringLiteral("试题数目"), QStringLiteral("答对数目"),
                                     QStringLiteral("总分"), QStringLiteral("得分"), QStringLiteral("正确率")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One Tab stop: the arrows walk the rows, Tab goes on to the buttons.
    grid->setTabKeyNavigation(false);
    // The grid only displays scores: no selection and no focus, so Tab goes from the dialog
    // straight to the buttons.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    ui::keepCurrentRow(grid);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->setFont(ui::textFont(13));
    grid->horizontalHeader()->setFont(ui::textFont(13, true));
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Every column stretches except the part names, which stay fixed at the width fitToContents
    // computes.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grid->setColumnWidth(0, kNameColumn);
    // Scroll bars stay off because fitToContents makes the window tall and wide enough for every
    // row and column.
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #c9dbe6; selection-background-color: #21AFF3; }"
                                       "QHeaderView::section { background: #eef5f9; border: none; "
                                       "border-right: 1px solid #c9dbe6; border-bottom: 1px solid #c9dbe6; padding: 4px; }"));
    root->addWidget(grid, 1);

    lblHistory = new QLabel(this);
    lblHistory->setObjectName(QStringLiteral("lblHistory"));
    lblHistory->setFont(ui::textFont(13));
    lblHistory->setTextFormat(Qt::PlainText);
    lblHistory->setStyleSheet(QStringLiteral("QLabel { color: #1f3b4c; background: white; padding: 6px 10px; "
                                             "border-top: 1px solid #c9dbe6; }"));
    root->addWidget(lblHistory);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("rzpnlBottom"));
    bottom->setFixedHeight(kBottomHeight);
    bottom->setStyleSheet(QStringLiteral("QWidget#rzpnlBottom { background: #eef5f9; border-top: 1px solid #c9dbe6; }"));
    // An earlier hand-in has no exam window whose answers could be looked at.
    SpeedButton1 = new QPushButton(m_handInId ? QStringLiteral("关闭") : QStringLiteral("查看试卷答题情况"), bottom);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFixedSize(225, 33);
    SpeedButton1->setFont(ui::textFont(15, true));
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setStyleSheet(kButtonStyle);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_Knowledge::SpeedButton1Click);
    btnReview = new QPushButton(QStringLiteral("答题回顾"), bottom);
    btnReview->setObjectName(QStringLiteral("btnReview"));
    btnReview->setFixedSize(120, 33);
    btnReview->setFont(ui::textFont(15, true));
    btnReview->setCursor(Qt::PointingHandCursor);
    // Enter presses it once the candidate has moved to it with Tab.
    btnReview->setAutoDefault(true);
    btnReview->setStyleSheet(kButtonStyle);
    connect(btnReview, &QPushButton::clicked, this, &TFrm_Knowledge::btnReviewClick);
    root->addWidget(bottom);
    // This first placement uses the design width; resizeEvent places the buttons again whenever
    // the size changes.
    placeButtons();
}

void TFrm_Knowledge::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeButtons();
}

void TFrm_Knowledge::placeButtons()
{
    // Example: width 553 and a 27 px image give x = 553 − 2 − 27 − 4 = 520, which keeps the image
    // inside the 1 px borders on both sides.
    imgClose->move(width() - 2 - imgClose->width() - 4, 4);
    // The design's button stays in the middle; the review sits to its right.
    const int w = width() - 2;
    SpeedButton1->move((w - SpeedButton1->width()) / 2, 5);
    // Example at width 553: w = 551, SpeedButton1 sits at (551 − 225) / 2 = 163, so the review
    // button would go to 163 + 225 + 16 = 404; the cap 551 − 120 − 8 = 423 is larger, so it stays
    // at 404. On a narrower window the cap keeps it inside the right edge.
    btnReview->move(std::min(SpeedButton1->x() + SpeedButton1->width() + 16, w - btnReview->width() - 8), 5);
}

void TFrm_Knowledge::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow has to run before the move below: it fixes the final size, and the centring uses
    // width() and height().
    FormShow();
    // Centred over the exam window that handed in, which fills the screen.
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = over ? over->frameGeometry() : screen()->availableGeometry();
    QDialog::move(area.center() - QPoint(width() / 2, height() / 2));
    // The keyboard starts on the way on, not on the title's close image.
    SpeedButton1->setFocus(Qt::OtherFocusReason);
}

void TFrm_Knowledge::readWorkingScores(QList<QStringList> &rows, QString &line)
{
    // The total row is appended only when some parts exist, so an empty score table shows no lone
    // total.
    rows = scoreGridRows(m_db);
    // Shown, never stored: the score table keeps exactly the parts.
    if (!rows.isEmpty())
        rows.append(scoreGridCells(scoreTotal(readScoreRows(m_db))));
    line = recentTotalsLine(latestHandIns(m_db, 6));
}

void TFrm_Knowledge::readHandInScores(QList<QStringList> &rows, QString &line)
{
    // When the hand-in is missing, the rows stay empty and m_handedInAt stays invalid, so a later
    // review title carries no time.
    const std::optional<HistoryEntry> entry = readHandIn(m_db, m_handInId);
    if (!entry) {
        qCWarning(lcExam) << "hand-in" << m_handInId << "is not in the history";
        line = QStringLiteral("没有找到这次交卷的记录。");
        return;
    }
    for (const ScoreRow &part : entry->parts)
        rows.append(scoreGridCells(part));
    if (!rows.isEmpty())
        rows.append(scoreGridCells(scoreTotal(entry->parts)));
    line = handInLine(*entry);
    // btnReviewClick uses this time to label the review window of an earlier hand-in.
    m_handedInAt = entry->handedInAt;
}

void TFrm_Knowledge::FormShow()
{
    // The grid is cleared before reading, so a failed read leaves it empty instead of showing the
    // previous rows.
    grid->setRowCount(0);
    QList<QStringList> rows;
    QString history;
    try {
        if (m_handInId)
            readHandInScores(rows, history);
        else
            readWorkingScores(rows, history);
    } catch (const store::DbError &e) {
        // A database error is only logged; the dialog still opens with whatever rows and line were
        // produced before the error.
        qCWarning(lcExam) << "score table not read:" << e.message();
    }
    grid->setRowCount(static_cast<int>(rows.size()));
    QFont totalFont = grid->font();
    totalFont.setBold(true);
    for (int r = 0; r < rows.size(); ++r) {
        // The readers append the total after the parts, so the last row is the one drawn bold on a
        // tinted background.
        const bool total = r == rows.size() - 1;
        for (int c = 0; c < rows[r].size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            // Part names are left-aligned and carry a tooltip; all numbers are centred.
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            if (c == 0)
                item->setToolTip(rows[r][c]);
            if (total) {
                item->setFont(totalFont);
                item->setBackground(QColor(0xee, 0xf5, 0xf9));
            }
            grid->setItem(r, c, item);
        }
    }
    lblHistory->setText(history);
    lblHistory->setToolTip(history);
    // The label is hidden when there is no text, and fitToContents then leaves its height out
    // because it checks isVisibleTo.
    lblHistory->setVisible(!history.isEmpty());
    fitToContents();
}

void TFrm_Knowledge::fitToContents()
{
    // Whole part names: the first column as wide as its longest text.
    const QFontMetrics cells(grid->font());
    QFont bold = grid->font();
    bold.setBold(true);
    const QFontMetrics boldCells(bold);
    // The name column takes the widest of 60 px, its heading's hint, and each name plus 16 px of
    // padding, measured with bold metrics for the bold total row.
    int names = std::max(kNameColumn, grid->horizontalHeader()->sectionSizeHint(0));
    for (int r = 0; r < grid->rowCount(); ++r)
        if (const QTableWidgetItem *item = grid->item(r, 0))
            names = std::max(names, (item->font().bold() ? boldCells : cells).horizontalAdvance(item->text()) + 16);
    grid->setColumnWidth(0, names);
    // All five number columns are sized to one common width: the widest heading hint, and never
    // less than 80 px.
    int numbers = kNumberColumn;
    for (int c = 1; c < grid->columnCount(); ++c)
        numbers = std::max(numbers, grid->horizontalHeader()->sectionSizeHint(c));

    // Example: names 120 and numbers 80 give 2 + 120 + 5 × 80 = 522, so the width stays at 553;
    // names of 200 give 602.
    const int w = std::max(kWidth, 2 + names + (grid->columnCount() - 1) * numbers);
    // Example with a 30 px header and five rows (four parts and the total): 30 + 130 + 2 = 162;
    // with a 30 px history line the height is 34 + 162 + 30 + 44 + 1 = 271, so the 284 design
    // height holds.
    const int gridHeight = grid->horizontalHeader()->sizeHint().height() + grid->rowCount() * kRowHeight + 2;
    const int historyHeight = lblHistory->isVisibleTo(this) ? lblHistory->sizeHint().height() : 0;
    const int h = std::max(kHeight, kTitleHeight + gridHeight + historyHeight + kBottomHeight + 1);
    setFixedSize(w, h);
    // Called explicitly as well, so the buttons are placed even when the size did not change and
    // no resize event follows.
    placeButtons();
}

// Returns false only after the user has been told why (no kept paper, or a database error), so the
// caller simply opens nothing.
bool TFrm_Knowledge::readReviewItems(QList<ReviewItem> &items)
{
    try {
        if (!m_handInId) {
            // The paper just handed in is rebuilt from the working tables, together with the
            // numbers currently flagged.
            items = readReview(m_db, readFlaggedNumbers(m_db));
            return true;
        }
        std::optional<QList<ReviewItem>> kept = readHandInPaper(m_db, m_handInId);
        if (!kept) {
            qCInfo(lcExam) << "hand-in" << m_handInId << "has no kept paper to review";
            InfoDlg(paperNotKeptText());
            return false;
        }
        items = std::move(*kept);
        return true;
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "review not opened:" << e.message();
        ErrorDlg(QStringLiteral("答题回顾无法读取试卷：") + e.message());
        return false;
    }
}

void TFrm_Knowledge::btnReviewClick()
{
    // m_review is a QPointer and ReviewWindow deletes itself on close, so after a close the next
    // click reads the items again.
    if (!m_review) {
        QList<ReviewItem> items;
        if (!readReviewItems(items))
            return;
        m_review = new ReviewWindow(std::move(items), this);
        if (m_handedInAt.isValid())
            m_review->setWindowTitle(QStringLiteral("答题回顾 · ") + handInTimeText(m_handedInAt));
        // Over the results, which wait until the review is closed.
        m_review->setWindowModality(Qt::WindowModal);
    }
    m_review->show();
    m_review->raise();
    m_review->activateWindow();
}

void TFrm_Knowledge::ShowResultColours()
{
    try {
        if (m_colourBoard)
            m_colourBoard(questionStates(m_db));
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "board not coloured:" << e.message();
    }
    QDialog::accept();
}

void TFrm_Knowledge::SpeedButton1Click()
{
    ShowResultColours();
}

void TFrm_Knowledge::imgCloseClick()
{
    ShowResultColours();
}

TFrm_Knowledge *showHandIn(store::Database &db, qint64 handInId, QWidget *parent)
{
    // Only a visible dialog for the same hand-in is reused; a hidden one waiting for deletion is
    // ignored and a new one opens.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *open = qobject_cast<TFrm_Knowledge *>(top);
        if (open && open->handInId() == handInId && open->isVisible()) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    qCInfo(lcExam) << "score table of hand-in" << handInId << "opened";
    auto *results = new TFrm_Knowledge(db, handInId, parent);
    results->setAttribute(Qt::WA_DeleteOnClose);
    // Over the window it was opened from, which waits; the rest of the program does not.
    results->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // finished fires on the accept that ShowResultColours calls, so the dialog is also freed when
    // it is accepted rather than closed.
    QObject::connect(results, &QDialog::finished, results, &QObject::deleteLater);
    results->show();
    results->raise();
    results->activateWindow();
    return results;
}

} // namespace exam
