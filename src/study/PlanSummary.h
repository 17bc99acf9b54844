#pragma once

// What the home page says of the day's study: the plan's size and the
// exam-day score to expect, against the pass line and the days left.

#include "study/ExamForecast.h"
#include "study/StudyPlan.h"

#include <optional>

namespace study {

// The pass line: three fifths of the paper's points, as the statistics
// draw it.
inline constexpr double kPassShare = 0.6;

struct PlanSummary {
    StudyPlan plan;
    // With an exam date today or ahead.
    std::optional<ScoreForecast> forecast;
    // -1 without an exam date today or ahead. Counted here from the dates;
    // a screen beside the home page's countdown puts in the countdown's own
    // count (Outlook::daysToExam), so that the two never disagree.
    int daysLeft = -1;
    bool examToday = false; // the exam is on the plan's day
    double passLine = 0.0;
};

PlanSummary planSummary(const StudyModel &model, const QDate &today, const QDate &examDay, int minutes);

struct PlanCardTexts {
    QString count;    // the plan's questions
    QString plan;     // "复习 3 题 · 新题 12 题 · 约 15 分钟"
    QString forecast; // "预计考试得分 72 分（65–79）"
    QString outlook;  // "及格线 60 分 · 距考试 30 天"
};

PlanCardTexts planCardTexts(const PlanSummary &summary);

} // namespace study
