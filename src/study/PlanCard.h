#pragma once

// The home page's card of the day's study: the plan (N reviews, M new,
// about K minutes), the exam-day score to expect with its band, the pass
// line and the days left. A click anywhere on it asks for the 今日计划 window.
//
// The figures stand on the whole answer log, so they are worked out again
// only when the study day or the database has changed since the last time.
// Each working-out with an exam date ahead keeps the day's forecast for the
// statistics, and starts a fit of the memory weights when one is due.

#include "study/Blueprint.h"
#include "study/PlanSummary.h"

#include <QDate>
#include <QFrame>

#include <optional>

class QLabel;
class QPushButton;

namespace store {
class Database;
}

namespace study {

class WeightsFitter;

class PlanCard : public QFrame {
    Q_OBJECT
public:
    explicit PlanCard(PaperRules rules, QWidget *parent = nullptr);

    // Works the figures out for the clock's study day unless nothing has
    // changed since; without a database, or when it cannot be read, the
    // card shows dashes. Returns the summary shown.
    std::optional<PlanSummary> refresh(store::Database *db);
    // The questions due for review on the day last worked out; -1 when the
    // card shows dashes.
    int dueReviews() const { return m_summary ? m_due : -1; }

    QLabel *Lbl_Count = nullptr;
    QLabel *Lbl_Plan = nullptr;
    QLabel *Lbl_Forecast = nullptr;
    QLabel *Lbl_Outlook = nullptr;
    QPushButton *Btn_Start = nullptr;

Q_SIGNALS:
    void openRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showSummary(const std::optional<PlanSummary> &summary);

    PaperRules m_rules;
    WeightsFitter *m_fitter = nullptr;
    store::Database *m_readDb = nullptr;
    QDate m_readDay;
    qint64 m_readWrites = -1;
    std::optional<PlanSummary> m_summary;
    int m_due = 0;
};

} // namespace study
