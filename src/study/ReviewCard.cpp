/*
 * Builds the home page's review card and fills it from the schedule's outlook. cardTexts turns an
 * Outlook into the three strings the card shows. The constructor lays out the count row, the week
 * line, the outlook line and the start button, then calls refresh with no database so the card
 * starts out showing dashes. refresh reads the rules from the settings and the outlook for the
 * rules' own study day; if that read throws a DbError, the card falls back to dashes. Both the
 * button and a left click released inside the frame emit openRequested.
 */
#include "study/ReviewCard.h"

#include "store/Database.h"
#include "study/CardLabels.h"
#include "study/StudyLog.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace study {

CardTexts cardTexts(const Outlook &outlook)
{
    CardTexts t;
    t.due = QString::number(outlook.dueToday);
    t.week = QStringLiteral("未来7天 %1 题").arg(outlook.dueNextWeek);
    // The cases are checked in order: no scheduled items, then no retention figure (no exam date
    // today or ahead), then exam today. For example, a retention of 0.857 gives lround(85.7) = 86,
    // so the line reads "考试日预计掌握 86%".
    if (outlook.scheduled == 0)
        t.outlook = QStringLiteral("答错和收藏的题会在这里安排复习");
    else if (!outlook.examRetention)
        t.outlook = QStringLiteral("设置考试日期后可预测掌握程度");
    else if (outlook.examToday)
        t.outlook = QStringLiteral("今天考试，预计掌握 %1%").arg(static_cast<int>(std::lround(*outlook.examRetention * 100)));
    else
        t.outlook = QStringLiteral("考试日预计掌握 %1%").arg(static_cast<int>(std::lround(*outlook.examRetention * 100)));
    return t;
}

ReviewCard::ReviewCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ReviewCard"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("打开今日复习"));
    setAccessibleName(QStringLiteral("今日复习"));
    setStyleSheet(QStringLiteral("#ReviewCard { background: white; border: 1px solid #cfe1ec; border-radius: 8px; }"));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);

    Lbl_Due = cardLabel(this, "Lbl_Due", 30, true, "#21AFF3");
    auto *dueUnit = cardLabel(this, "Lbl_DueUnit", 13, false, "#1f3b4c");
    dueUnit->setText(QStringLiteral("题待复习"));
    auto *dueRow = new QHBoxLayout;
    dueRow->setSpacing(6);
    dueRow->addWidget(Lbl_Due, 0, Qt::AlignBottom);
    dueRow->addWidget(dueUnit, 0, Qt::AlignBottom);
    dueRow->addStretch(1);
    grid->addLayout(dueRow, 0, 0);

    Lbl_Week = cardLabel(this, "Lbl_Week", 13, false, "#4a6b7c");
    grid->addWidget(Lbl_Week, 1, 0);
    Lbl_Outlook = cardLabel(this, "Lbl_Outlook", 13, true, "#2fb97a");
    Lbl_Outlook->setWordWrap(true);
    grid->addWidget(Lbl_Outlook, 2, 0, 1, 2);

    Btn_Start = new QPushButton(QStringLiteral("开始复习 ›"), this);
    Btn_Start->setObjectName(QStringLiteral("Btn_Start"));
    Btn_Start->setFont(cardFont(13, true));
    Btn_Start->setCursor(Qt::PointingHandCursor);
    Btn_Start->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: #21AFF3; border: 1px solid #0F99DB; border-radius: 13px; "
        "padding: 3px 12px; }"
        "QPushButton:hover { background: #4EBFF5; }"
        // The focus ring is a pixel wider than the plain border; the padding
        // gives that pixel back, so the text keeps the room it was sized for.
        "QPushButton:focus { border: 2px solid #0a3d57; padding: 2px 11px; }"));
    grid->addWidget(Btn_Start, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    // Signal to signal: a button click is forwarded as the card's own openRequested, so callers
    // connect to one signal only.
    connect(Btn_Start, &QPushButton::clicked, this, &ReviewCard::openRequested);

    // Without a database, refresh takes its fallback branch, so the labels show dashes before any
    // real data is read.
    refresh(nullptr);
}

std::optional<Outlook> ReviewCard::refresh(store::Database *db)
{
    std::optional<Outlook> read;
    if (db) {
        // A DbError from either the settings or the outlook read is caught here, which leaves read
        // empty and sends refresh into the dash branch below.
        try {
            const ScheduleRules rules = ScheduleRules::fromSettings(*db);
            read = outlook(*db, rules, rules.today());
        } catch (const store::DbError &e) {
            qCWarning(lcStudy) << "review card not filled:" << e.message();
        }
    }
    // The outlook line is emptied, but its style sheet is left as the last successful refresh set
    // it.
    if (!read) {
        Lbl_Due->setText(QStringLiteral("–"));
        Lbl_Week->setText(QStringLiteral("未来7天 – 题"));
        Lbl_Outlook->setText(QString());
        return read;
    }
    const CardTexts t = cardTexts(*read);
    Lbl_Due->setText(t.due);
    Lbl_Week->setText(t.week);
    Lbl_Outlook->setText(t.outlook);
    // A figure stands out; a hint of what will appear does not.
    Lbl_Outlook->setStyleSheet(read->examRetention
                                   ? QStringLiteral("color: #2fb97a; background: transparent; border: none; font-weight: bold;")
                                   : QStringLiteral("color: #6b8695; background: transparent; border: none; font-weight: normal;"));
    return read;
}

void ReviewCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The release point must lie inside the card, so a press that is dragged off the card and
    // released elsewhere does not open the review. The event is still passed to QFrame afterwards.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT openRequested();
    QFrame::mouseReleaseEvent(event);
}

} // namespace study
