/*
 * Turns the study model into what the home card shows. planSummary plans the day, sets the pass
 * line and, only for an exam date today or ahead, the days left and the score forecast.
 * planCardTexts then renders that summary as four strings, leaving the outlook empty when there is
 * no forecast.
 */
#include "study/PlanSummary.h"

#include <cmath>

namespace study {

namespace {

QString whole(double value)
{
    // Rounds half away from zero, so 64.5 shows as 65.
    return QString::number(static_cast<qint64>(std::lround(value)));
}

} // namespace

PlanSummary planSummary(const StudyModel &model, const QDate &today, const QDate &examDay, int minutes)
{
    PlanSummary s;
    // The last field is the one PlanWindow passes as countSpentToday; the card always passes true.
    s.plan = planDay(model, {today, examDay, minutes, true});
    // Example: a paper of 100 points gives a pass line of 60.
    s.passLine = kPassShare * model.blueprint.paperPoints;
    // An invalid or past exam date leaves no forecast and daysLeft at -1.
    if (examDay.isValid() && examDay >= today) {
        s.daysLeft = static_cast<int>(today.daysTo(examDay));
        s.examToday = examDay == today;
        s.forecast = forecastScore(model, examDay);
    }
    return s;
}

PlanCardTexts planCardTexts(const PlanSummary &s)
{
    PlanCardTexts t;
    t.count = QString::number(s.plan.items.size());
    if (s.plan.items.empty())
        t.plan = s.plan.answeredToday > 0 ? QStringLiteral("今日计划已完成，可以再来一些")
                                         : QStringLiteral("今天没有需要学习的题");
    else
        t.plan = QStringLiteral("复习 %1 题 · 新题 %2 题 · 约 %3 分钟")
                     .arg(s.plan.reviews)
                     .arg(s.plan.fresh)
                     .arg(std::max<qint64>(1, static_cast<qint64>(std::ceil(s.plan.seconds / 60.0))));
    if (!s.forecast) {
        t.forecast = QStringLiteral("设置考试日期后可预测考试得分");
        // Without a forecast, outlook stays empty.
        return t;
    }
    t.forecast = QStringLiteral("预计考试得分 %1 分（%2–%3）")
                     .arg(whole(s.forecast->expected), whole(s.forecast->low), whole(s.forecast->high));
    t.outlook = QStringLiteral("及格线 %1 分 · %2")
                    .arg(whole(s.passLine),
                         s.examToday ? QStringLiteral("今天考试") : QStringLiteral("距考试 %1 天").arg(s.daysLeft));
    return t;
}

} // namespace study
