/*
 * Shows the past hand-ins read from the database as a table, newest first, and opens the results
 * of the selected one. handInRows turns history entries into five text cells per row, paired with
 * the entry id. fill() loads those rows into the grid and keeps the ids in m_ids in the same
 * order, so a row index maps straight to an id. openCurrent() maps the current row back to its id
 * and passes it to showHandIn. A database error is reported and leaves the table empty.
 */
#include "exam/HistoryWindow.h"

#include "exam/ExamHistory.h"
#include "exam/ExamLog.h"
#include "exam/ExamWidgets.h"
#include "exam/ResultsWindow.h"
#include "store/Database.h"
#include "ui/Accessible.h"
#include "ui/Chrome.h"
#include "ui/Dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace exam {

namespace {

const QString kButtonStyle = QStringLiteral(
    "QPushButton { background: #21aff3; color: white; border: 1px solid #0f99db; border-radius: 4px; padding: 4px 18px; }"
    "QPushButton:hover { background: #4ebff5; }"
    // The focus ring is a pixel wider than the plain border; the padding
    // gives that pixel back, so the text keeps the room it was sized for.
    "QPushButton:focus { border: 2px solid #0f6fa8; padding: 3px 17px; }"
    "QPushButton:disabled { background: #a9c9da; border-color: #a9c9da; }");

} // namespace

// The order here must match the order of the cells built in handInRows: time, minutes used, score,
// full score, review.
QStringList handInHeadings()
{
    return {QStringLiteral("交卷时间"), QStringLiteral("用时（分钟）"), QStringLiteral("得分"), QStringLiteral("满分"),
            QStringLiteral("答题回顾")};
}

QList<HandInRow> handInRows(store::Database &db)
{
    // Ids of hand-ins whose paper was kept; only these get the reviewable label in the last
    // column.
    const QSet<qint64> kept = handInsWithPaper(db);
    const QList<HistoryEntry> history = readHistory(db);
    QList<HandInRow> out;
    // History is walked from its end, so the last entry read becomes row 0, which the lead text
    // calls the most recent.
    for (auto it = history.crbegin(); it != history.crend(); ++it)
        out.append({it->id,
                    {handInTimeText(it->handedInAt), QString::number(it->minutesUsed), formatCents(it->scoreCents),
                     formatCents(it->scoreTotalCents),
                     kept.contains(it->id) ? QStringLiteral("可回顾") : QStringLiteral("试卷未保存")}});
    return out;
}

TFrm_ExamHistory::TFrm_ExamHistory(store::Database &db, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_db(db)
{
    setObjectName(QStringLiteral("TFrm_ExamHistory"));
    setWindowTitle(QStringLiteral("历次成绩"));
    setStyleSheet(QStringLiteral("QDialog#TFrm_ExamHistory { background: white; }"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(10);

    lblLead = new QLabel(this);
    lblLead->setObjectName(QStringLiteral("lblLead"));
    lblLead->setFont(ui::textFont(14));
    lblLead->setWordWrap(true);
    lblLead->setStyleSheet(QStringLiteral("QLabel { color: #1f3b4c; }"));
    root->addWidget(lblLead);

    const QStringList headings = handInHeadings();
    grid = new QTableWidget(0, static_cast<int>(headings.size()), this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setAccessibleName(QStringLiteral("历次交卷"));
    grid->setHorizontalHeaderLabels(headings);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With Tab navigation off, Tab leaves the grid for the buttons instead of moving between
    // cells.
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->setVisible(false);
    grid->setFont(ui::textFont(13));
    grid->horizontalHeader()->setFont(ui::textFont(13, true));
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The time column fits its text; the other four share the rest of the width.
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grid->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #c9dbe6; selection-background-color: #21AFF3; }"
                                       "QHeaderView::section { background: #eef5f9; border: none; "
                                       "border-right: 1px solid #c9dbe6; border-bottom: 1px solid #c9dbe6; padding: 4px; }"));
    ui::keepCurrentRow(grid);
    root->addWidget(grid, 1);
    // A double click opens the row; Enter reaches 查看成绩, the default button.
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { openCurrent(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOpen = new QPushButton(QStringLiteral("查看成绩"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnOpen, btnClose}) {
        b->setFont(ui::textFont(14, true));
        b->setStyleSheet(kButtonStyle);
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    btnOpen->setDefault(true);
    connect(btnOpen, &QPushButton::clicked, this, [this] { openCurrent(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    root->addLayout(buttons);

    // The parent's screen is used when there is a parent; the size is capped to the free area,
    // e.g. a screen 640 wide gives a 640×460 window.
    const QRect area = (parent ? parent->screen() : screen())->availableGeometry();
    resize(std::min(720, area.width()), std::min(460, area.height()));
    fill();
}

void TFrm_ExamHistory::fill()
{
    QList<HandInRow> rows;
    // On a DbError rows stays empty, so the grid is cleared, the empty-history lead is shown and
    // Open is disabled.
    try {
        rows = handInRows(m_db);
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "exam history not read:" << e.message();
        ui::ErrorDlg(QStringLiteral("历次成绩无法读取：") + e.message());
    }
    // Cleared before refilling so m_ids[r] always belongs to grid row r, even when fill runs
    // again.
    m_ids.clear();
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        m_ids.append(rows[r].id);
        for (int c = 0; c < rows[r].cells.size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r].cells[c]);
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            grid->setItem(r, c, item);
        }
    }
    if (rows.isEmpty()) {
        lblLead->setText(QStringLiteral("还没有交过卷。每次交卷后，成绩表和试卷都会保存在这里，可以随时查看和回顾。"));
    } else {
        lblLead->setText(QStringLiteral("共交卷 %1 次，最近的在前。选中一次，按“查看成绩”（或双击、回车）打开它的成绩表，"
                                        "再从成绩表打开答题回顾。")
                             .arg(rows.size()));
        // Selecting the first row lets Enter on the default Open button open the newest hand-in at
        // once.
        grid->setCurrentCell(0, 0);
        grid->selectRow(0);
    }
    btnOpen->setEnabled(!rows.isEmpty());
    grid->setFocus();
}

TFrm_Knowledge *TFrm_ExamHistory::openCurrent()
{
    const int row = grid->currentRow();
    // currentRow is -1 when nothing is current; an index past m_ids is also refused, and both
    // return null.
    if (row < 0 || row >= m_ids.size())
        return nullptr;
    return showHandIn(m_db, m_ids[row], this);
}

} // namespace exam
