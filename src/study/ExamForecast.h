#pragma once

// The score to expect on the exam day, with an 80 % band.
//
// The expected score is the sum over the bank of each question's weight
// (Blueprint.h) times its chance of a right answer on that day with no more
// study (StudyModel::chanceOn). The band covers both what is uncertain: which
// questions the paper draws and whether each drawn one is answered right.
// Whole papers are drawn as the exam draws them — each part's groups
// uniformly without repeats, a part's questions sharing its points as the
// exam scores them — and each drawn question is right or wrong by its chance;
// the band runs from the 10th to the 90th percentile of those papers' scores.
// A bank without a paper (every question counts) has no draw to vary: there
// the band is the normal approximation of the right answers' spread.
//
// Each study day's forecast is kept (ZT_STUDY_FORECAST, one row a day) for
// the statistics' curve over time.

#include "study/StudyModel.h"

#include <QDate>
#include <QList>

#include <span>
#include <vector>

namespace store {
class Database;
}

namespace study {

struct ScoreForecast {
    QDate day; // the day forecast for
    double expected = 0.0;
    double low = 0.0;  // 10th percentile
    double high = 0.0; // 90th percentile
    double paperPoints = 0.0;
    std::vector<double> partExpected; // aligned with the blueprint's parts
};

struct ForecastOptions {
    int papers = 2000;
    quint64 seed = 0x5eed'f0ca'57ull; // one seed: the same log gives the same band
};

// With `chances` from chancesOn (aligned with the bank).
ScoreForecast forecastFromChances(const StudyModel &model, const std::vector<double> &chances, const QDate &day,
                                  const ForecastOptions &options = {});
ScoreForecast forecastScore(const StudyModel &model, const QDate &day, const ForecastOptions &options = {});

// Every bank question's chanceOn(day).
std::vector<double> chancesOn(const StudyModel &model, const QDate &day);

// The day the forecast is for: the exam day while it is today or ahead,
// otherwise today.
QDate forecastDay(const QDate &examDay, const QDate &today);

// Keeps `f` as `studyDay`'s forecast, replacing one kept earlier that day,
// with its expected points per part of `parts` (the blueprint's parts the
// forecast's partExpected is aligned with) where the database has their
// table. Throws DbError when it cannot be written.
void keepForecast(store::Database &db, const QDate &studyDay, const ScoreForecast &f,
                  std::span<const BlueprintPart> parts);

struct KeptForecast {
    QDate studyDay;
    QDate examDay;
    double expected = 0.0;
    double low = 0.0;
    double high = 0.0;
    double paperPoints = 0.0;
};
// In day order; none when the database has no such table.
QList<KeptForecast> keptForecasts(store::Database &db);

struct KeptPart {
    QString title;
    double points = 0.0;   // the part's points on a paper
    double expected = 0.0; // the points it was expected to bring
};
// The parts of `studyDay`'s kept forecast in the paper's order; none when
// none were kept.
QList<KeptPart> keptForecastParts(store::Database &db, const QDate &studyDay);

} // namespace study
