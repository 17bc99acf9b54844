#include "exam/ResultsWindow.h"

#include "exam/ExamLog.h"
#include "exam/ExamWidgets.h"
#include "store/Database.h"
#include "ui/Chrome.h"
#include "ui/Pictures.h"
#include "ui/Palette.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace exam {

namespace {

QFont uiFont(int pixelSize, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Tahoma")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

} // namespace

TFrm_Knowledge::TFrm_Knowledge(store::Database &db, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_db(db)
{
    setObjectName(QStringLiteral("TFrm_Knowledge"));
    setWindowTitle(QStringLiteral("考试成绩"));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    setStyleSheet(QStringLiteral("#TFrm_Knowledge { background: white; border: 1px solid #0e5775; }"));
    setAttribute(Qt::WA_StyledBackground);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(1, 0, 1, 1);
    root->setSpacing(0);

    auto *title = new ui::PicturePanel(QStringLiteral("knowledge_title.png"), palette::strip, this);
    title->setObjectName(QStringLiteral("rzpnlTop"));
    title->setFixedHeight(34);
    ui::makeDragHandle(title);
    auto *logo = new QLabel(title);
    logo->setPixmap(ui::loadPicture(QStringLiteral("knowledge_logo.png")));
    logo->move(10, 6);
    logo->adjustSize();
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *caption = new QLabel(QStringLiteral("知途学"), title);
    caption->setFont(uiFont(13, true));
    caption->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    caption->move(logo->width() + 18, 8);
    caption->adjustSize();
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    imgClose = new ExamPictureButton(QStringLiteral("exam_close"), QStringLiteral("×"), QSize(27, 25), title);
    imgClose->setObjectName(QStringLiteral("imgClose"));
    imgClose->move(kWidth - 2 - 27 - 4, 4);
    connect(imgClose, &QAbstractButton::clicked, this, &TFrm_Knowledge::imgCloseClick);
    root->addWidget(title);

    grid = new QTableWidget(0, 7, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("科目ID"), QStringLiteral("题型名称"), QStringLiteral("试题数目"),
                                     QStringLiteral("答对数目"), QStringLiteral("总分"), QStringLiteral("得分"),
                                     QStringLiteral("正确率")});
    grid->setColumnHidden(0, true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(26);
    grid->setFont(uiFont(13));
    grid->horizontalHeader()->setFont(uiFont(13, true));
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    grid->setColumnWidth(1, 60);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #c9dbe6; selection-background-color: #21AFF3; }"
                                       "QHeaderView::section { background: #eef5f9; border: none; "
                                       "border-right: 1px solid #c9dbe6; border-bottom: 1px solid #c9dbe6; padding: 4px; }"));
    root->addWidget(grid, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("rzpnlBottom"));
    bottom->setFixedHeight(44);
    bottom->setStyleSheet(QStringLiteral("QWidget#rzpnlBottom { background: #eef5f9; border-top: 1px solid #c9dbe6; }"));
    SpeedButton1 = new QPushButton(QStringLiteral("查看试卷答题情况"), bottom);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFixedSize(225, 33);
    SpeedButton1->setFont(uiFont(15, true));
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setStyleSheet(QStringLiteral("QPushButton { background: #21aff3; color: white; border: 1px solid #0f99db; "
                                               "border-radius: 4px; } QPushButton:hover { background: #4ebff5; }"));
    SpeedButton1->move((kWidth - 2 - 225) / 2, 5);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_Knowledge::SpeedButton1Click);
    root->addWidget(bottom);
}

void TFrm_Knowledge::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred over the exam window that handed in, which fills the screen.
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = over ? over->frameGeometry() : screen()->availableGeometry();
    QDialog::move(area.center() - QPoint(width() / 2, height() / 2));
    FormShow();
}

void TFrm_Knowledge::FormShow()
{
    grid->setRowCount(0);
    QList<QStringList> rows;
    try {
        rows = scoreGridRows(m_db);
    } catch (const store::DbError &e) {
        qCWarning(lcExam) << "score table not read:" << e.message();
    }
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            if (c == 0)
                item->setToolTip(rows[r][c]);
            grid->setItem(r, c + 1, item);
        }
    }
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

} // namespace exam
