/*
 * Turns each bank question's chance of a right answer on a day into expected points per part and
 * in total through the blueprint's weights, and an 80 % band either by drawing whole papers or by
 * a normal approximation. The seed in ForecastOptions fixes the draws, so equal chances give an
 * equal band. A forecast is stored as one row per study day plus its part rows inside one
 * savepoint, and read back for the statistics.
 */
#include "study/ExamForecast.h"

#include "base/Clock.h"
#include "base/SplitMix.h"
#include "store/Database.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace study {

namespace {

// z of the 90th percentile of the standard normal.
constexpr double kZ90 = 1.2815515655446004;

// Each question, every one drawn in the even blueprint, is right or wrong on its own, worth its
// value: variance Σ v²·p·(1 − p). 100 one-point questions at p = 0.5 give variance 25 and spread
// 1.28 × 5 ≈ 6.4. The band is clamped to 0 and the paper's points.
void normalBand(const StudyModel &model, const std::vector<double> &chances, ScoreForecast &f)
{
    double variance = 0.0;
    for (std::size_t i = 0; i < chances.size(); ++i) {
        const double v = model.blueprint.value[i];
        variance += v * v * chances[i] * (1.0 - chances[i]);
    }
    const double spread = kZ90 * std::sqrt(variance);
    f.low = std::max(0.0, f.expected - spread);
    f.high = std::min(f.paperPoints, f.expected + spread);
}

void drawnBand(const StudyModel &model, const std::vector<double> &chances, const ForecastOptions &options,
               ScoreForecast &f)
{
    const Blueprint &bp = model.blueprint;
    base::SplitMix random(options.seed);
    // One order of group indices per part, kept between papers; each paper reshuffles only the
    // slots it draws.
    std::vector<std::vector<qint32>> order(bp.parts.size());
    for (std::size_t p = 0; p < bp.parts.size(); ++p) {
        order[p].resize(static_cast<std::size_t>(bp.parts[p].candidates));
        std::iota(order[p].begin(), order[p].end(), 0);
    }
    // At least one paper, so the percentile indices below always have a score.
    std::vector<double> scores(static_cast<std::size_t>(std::max(options.papers, 1)));
    for (double &score : scores) {
        qint64 previousCents = 0;
        score = 0.0;
        for (std::size_t p = 0; p < bp.parts.size(); ++p) {
            const BlueprintPart &part = bp.parts[p];
            std::vector<qint32> &groups = order[p];
            // A partial shuffle of whatever order the last paper left: each
            // step still picks uniformly among the groups not yet taken.
            int questions = 0;
            int right = 0;
            for (int k = 0; k < part.draws; ++k) {
                const auto j = static_cast<std::size_t>(k) + random.below(groups.size() - static_cast<std::size_t>(k));
                // Swapping the pick into slot k keeps the slots before k as this paper's draws, so
                // no group is drawn twice in a part.
                std::swap(groups[static_cast<std::size_t>(k)], groups[j]);
                const auto g = static_cast<std::size_t>(groups[static_cast<std::size_t>(k)]);
                for (auto m = part.groupStart[g]; m < part.groupStart[g + 1]; ++m) {
                    ++questions;
                    right += random.unit() < chances[static_cast<std::size_t>(part.members[static_cast<std::size_t>(m)])]
                                 ? 1
                                 : 0;
                }
            }
            if (questions == 0)
                break; // as the exam scores: nothing after a part without questions
            // Priced by the questions this paper actually drew, not the expected count blueprintOf
            // uses, chaining the previous part's value as the exam does.
            previousCents = bp.valueCents(part.subjectTypeId, questions, previousCents);
            score += double(right) * double(previousCents) / 100.0;
        }
    }
    std::sort(scores.begin(), scores.end());
    // With 2000 papers last is 1999, so the band takes sorted scores 199 and 1800; each end is
    // widened to reach the expected score, which the drawn percentiles may miss.
    const double last = double(scores.size() - 1);
    f.low = std::min(scores[static_cast<std::size_t>(std::floor(0.1 * last))], f.expected);
    f.high = std::max(scores[static_cast<std::size_t>(std::ceil(0.9 * last))], f.expected);
}

} // namespace

std::vector<double> chancesOn(const StudyModel &model, const QDate &day)
{
    const auto jd = static_cast<qint32>(day.toJulianDay());
    std::vector<double> out(model.bank.size());
    // Questions of no weight add nothing to the expected score, so chanceOn is not asked for them.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = model.blueprint.weight[i] > 0.0 ? model.chanceOn(i, jd) : 0.0;
    return out;
}

ScoreForecast forecastFromChances(const StudyModel &model, const std::vector<double> &chances, const QDate &day,
                                  const ForecastOptions &options)
{
    const Blueprint &bp = model.blueprint;
    ScoreForecast f;
    f.day = day;
    f.paperPoints = bp.paperPoints;
    f.partExpected.assign(bp.parts.size(), 0.0);
    // A part's expected points are its members' weights times their chances; the total is the
    // parts' sum.
    for (std::size_t p = 0; p < bp.parts.size(); ++p)
        for (const qint32 m : bp.parts[p].members)
            f.partExpected[p] += bp.weight[static_cast<std::size_t>(m)] * chances[static_cast<std::size_t>(m)];
    f.expected = std::accumulate(f.partExpected.begin(), f.partExpected.end(), 0.0);
    // Whole papers can only be drawn from a paper blueprint that has the rules' value of a
    // question.
    if (bp.fromPaper && bp.valueCents)
        drawnBand(model, chances, options, f);
    else
        normalBand(model, chances, f);
    return f;
}

ScoreForecast forecastScore(const StudyModel &model, const QDate &day, const ForecastOptions &options)
{
    return forecastFromChances(model, chancesOn(model, day), day, options);
}

QDate forecastDay(const QDate &examDay, const QDate &today)
{
    return examDay.isValid() && examDay >= today ? examDay : today;
}

void keepForecast(store::Database &db, const QDate &studyDay, const ScoreForecast &f,
                  std::span<const BlueprintPart> parts)
{
    const QString day = studyDay.toString(Qt::ISODate);
    // The day's total and its parts change together.
    store::Savepoint transaction(db, "zt_keep_forecast");
    store::Statement st = db.prepare(QStringLiteral(
        "insert or replace into ZT_STUDY_FORECAST (STUDY_DAY, EXAM_DAY, EXPECTED, LOW, HIGH, PAPER_POINTS, KEPT_AT) "
        "values (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    st.bindAll(day, f.day.toString(Qt::ISODate), f.expected, f.low, f.high, f.paperPoints, base::Clock::now());
    st.run();
    if (db.tableExists(QStringLiteral("ZT_STUDY_FORECAST_PART"))) {
        // The day's old part rows go first, since the new forecast may have fewer parts.
        store::Statement clear = db.prepare(QStringLiteral("delete from ZT_STUDY_FORECAST_PART where STUDY_DAY = ?1"));
        clear.bindAll(day);
        clear.run();
        store::Statement part = db.prepare(QStringLiteral(
            "insert into ZT_STUDY_FORECAST_PART (STUDY_DAY, PART, TITLE, POINTS, EXPECTED) values (?1, ?2, ?3, ?4, ?5)"));
        // Stops at the shorter of parts and partExpected; reset lets one statement be bound again
        // for each row.
        for (std::size_t i = 0; i < parts.size() && i < f.partExpected.size(); ++i) {
            // A part's title may be empty, never missing.
            const QString title = parts[i].title.isNull() ? QStringLiteral("") : parts[i].title;
            part.bindAll(day, static_cast<qint64>(i), title, parts[i].points, f.partExpected[i]);
            part.run();
            part.reset();
        }
    }
    transaction.release();
}

QList<KeptForecast> keptForecasts(store::Database &db)
{
    QList<KeptForecast> out;
    if (!db.tableExists(QStringLiteral("ZT_STUDY_FORECAST")))
        return out;
    store::Statement st = db.prepare(QStringLiteral(
        "select STUDY_DAY, EXAM_DAY, EXPECTED, LOW, HIGH, PAPER_POINTS from ZT_STUDY_FORECAST order by STUDY_DAY"));
    // Days are ISO text, so ordering by STUDY_DAY is date order.
    while (st.next())
        out.append(KeptForecast{QDate::fromString(st.text(0), Qt::ISODate), QDate::fromString(st.text(1), Qt::ISODate),
                                st.real(2), st.real(3), st.real(4), st.real(5)});
    return out;
}

QList<KeptPart> keptForecastParts(store::Database &db, const QDate &studyDay)
{
    QList<KeptPart> out;
    if (!db.tableExists(QStringLiteral("ZT_STUDY_FORECAST_PART")))
        return out;
    store::Statement st = db.prepare(
        QStringLiteral("select TITLE, POINTS, EXPECTED from ZT_STUDY_FORECAST_PART where STUDY_DAY = ?1 order by PART"));
    st.bindAll(studyDay.toString(Qt::ISODate));
    while (st.next())
        out.append(KeptPart{st.text(0), st.real(1), st.real(2)});
    return out;
}

} // namespace study
