/*
 * Shows the day's plan on the home page and keeps it up to date cheaply. refresh reuses the last
 * summary while the database, the study day and the database's change count are all unchanged.
 * Otherwise it reads the study model again, builds the summary and outlook, keeps the forecast and
 * may start a weights fit. showSummary turns the summary, or its absence, into the four labels.
 * When the fitter finishes, it marks the cache stale, so the next refresh works the figures out
 * again. A click on the button, or a left-button release on the card, emits openRequested.
 */
#include "study/PlanCard.h"

#include "store/Database.h"
#include "study/CardLabels.h"
#include "study/Review.h"
#include "study/StudyLog.h"
#include "study/WeightsFitter.h"
#include "ui/Chrome.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace study {

PlanCard::PlanCard(PaperRules rules, QWidget *parent) : QFrame(parent), m_rules(std::move(rules))
{
    setObjectName(QStringLiteral("PlanCard"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("打开今日计划"));
    setAccessibleName(QStringLiteral("今日计划"));
    setStyleSheet(QStringLiteral("#PlanCard { background: white; border: 1px solid #cfe1ec; border-radius: 8px; }"));
    // The fitter is a child of the card, so it is destroyed with it.
    m_fitter = new WeightsFitter(this);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(14, 6, 14, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);

    Lbl_Count = cardLabel(this, "Lbl_Count", 26, true, "#21AFF3");
    auto *unit = cardLabel(this, "Lbl_CountUnit", 13, false, "#1f3b4c");
    unit->setText(QStringLiteral("题 今日计划"));
    auto *countRow = new QHBoxLayout;
    countRow->setSpacing(6);
    countRow->addWidget(Lbl_Count, 0, Qt::AlignBottom);
    countRow->addWidget(unit, 0, Qt::AlignBottom);
    countRow->addStretch(1);
    grid->addLayout(countRow, 0, 0);

    Lbl_Plan = cardLabel(this, "Lbl_Plan", 12, false, "#4a6b7c");
    grid->addWidget(Lbl_Plan, 1, 0, 1, 2);
    Lbl_Forecast = cardLabel(this, "Lbl_Forecast", 13, true, "#2fb97a");
    grid->addWidget(Lbl_Forecast, 2, 0, 1, 2);
    Lbl_Outlook = cardLabel(this, "Lbl_Outlook", 12, false, "#4a6b7c");
    grid->addWidget(Lbl_Outlook, 3, 0, 1, 2);

    Btn_Start = new QPushButton(QStringLiteral("开始学习 ›"), this);
    Btn_Start->setObjectName(QStringLiteral("Btn_Start"));
    Btn_Start->setFont(ui::textFont(13, true));
    Btn_Start->setCursor(Qt::PointingHandCursor);
    Btn_Start->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: #21AFF3; border: 1px solid #0F99DB; border-radius: 13px; "
        "padding: 3px 12px; }"
        "QPushButton:hover { background: #4EBFF5; }"
        "QPushButton:focus { border: 2px solid #0a3d57; padding: 2px 11px; }"));
    grid->addWidget(Btn_Start, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    connect(Btn_Start, &QPushButton::clicked, this, &PlanCard::openRequested);
    // A fit that ends changes what the figures stand on.
    connect(m_fitter, &WeightsFitter::finished, this, [this] { m_readWrites = -1; });

    // The card starts with dashes until the first refresh.
    showSummary(std::nullopt);
}

std::optional<PlanSummary> PlanCard::refresh(store::Database *db)
{
    // Without a database the cache is cleared along with the summary, so a later database is
    // always read fresh.
    if (!db) {
        m_readDb = nullptr;
        m_summary.reset();
        showSummary(m_summary);
        return m_summary;
    }
    try {
        const ScheduleRules rules = ScheduleRules::fromSettings(*db);
        const QDate today = rules.today();
        const qint64 writes = db->totalChanges();
        // A cached summary is reused only when one exists, so a refresh after a failed read always
        // tries again.
        if (db == m_readDb && today == m_readDay && writes == m_readWrites && m_summary)
            return m_summary;
        const StudyModel model = readStudyModel(*db, m_rules, rules.parameters.desiredRetention);
        m_summary = planSummary(model, today, rules.examDay, dailyMinutes());
        const Outlook o = outlook(*db, rules, today);
        m_due = o.dueToday;
        // The outlook's own count replaces the one planSummary worked out from the dates, so the
        // card agrees with the countdown.
        if (m_summary->forecast)
            m_summary->daysLeft = o.daysToExam;
        // The forecast is written only to a writable database that already has the table; the card
        // never creates the table.
        if (m_summary->forecast && !db->isReadOnly() && db->tableExists(QStringLiteral("ZT_STUDY_FORECAST")))
            keepForecast(*db, today, *m_summary->forecast, model.blueprint.parts);
        // The fitter is asked on every recompute; it decides for itself whether a fit is due.
        m_fitter->startIfDue(*db);
        m_readDb = db;
        m_readDay = today;
        // Read after the card's own writes, which change nothing it shows.
        m_readWrites = db->totalChanges();
    } catch (const store::DbError &e) {
        qCWarning(lcStudy) << "plan card not filled:" << e.message();
        m_summary.reset();
        m_readDb = nullptr;
    }
    showSummary(m_summary);
    return m_summary;
}

void PlanCard::showSummary(const std::optional<PlanSummary> &summary)
{
    if (!summary) {
        Lbl_Count->setText(QStringLiteral("–"));
        Lbl_Plan->setText(QString());
        Lbl_Forecast->setText(QString());
        Lbl_Outlook->setText(QString());
        return;
    }
    const PlanCardTexts t = planCardTexts(*summary);
    Lbl_Count->setText(t.count);
    Lbl_Plan->setText(t.plan);
    Lbl_Forecast->setText(t.forecast);
    Lbl_Outlook->setText(t.outlook);
    // A figure stands out; a hint of what will appear does not.
    Lbl_Forecast->setStyleSheet(summary->forecast
                                    ? QStringLiteral("color: #2fb97a; background: transparent; border: none; font-weight: bold;")
                                    : QStringLiteral("color: #6b8695; background: transparent; border: none; font-weight: normal;"));
}

void PlanCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The open request fires only when the release is still inside the card, so pressing and
    // dragging off it opens nothing; the base handler runs in either case.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT openRequested();
    QFrame::mouseReleaseEvent(event);
}

} // namespace study
