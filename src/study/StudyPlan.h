#pragma once

// Today's study plan: the questions whose study today raises the expected
// exam-day score most per second, until the day's minutes are used.
//
// The day planned for is the exam day while it is today or ahead; without
// one, a month from today, so that reviews keep the desired retention (0.9
// unless set) as the wrong-answer book's schedule does.
//
// A question answered before is a review. It is taken only when it is due:
// its chance of recall has fallen to the desired retention today. A question
// that is not yet due waits for its day, which is how the reviews still
// possible later are counted: one whose recall would fall below the
// retention before the exam falls due before it, and one whose recall on the
// exam day stays above it is safe and not reviewed at all. In the last
// days before the exam (kCramDays) every question not safe is due and the
// bar of safety rises to kExamBar: the cramming a short gap needs.
//
// The gain of a review today is its weight times the chance of a right
// answer on the exam day after it (as right or wrong today, by its chance
// now) less that chance without it. The gain of a new question is its
// weight times what learning it today adds on the exam day over leaving it
// unseen at its chapter's first-sight chance: the first answer leaves the
// memory of a right or a wrong answer, and the reviews still possible later
// are counted as one review at the best of a few days before the exam.
// Counting no later review made a question learned early look worth no
// more than one learned a week before the exam, so long gaps were spent
// reviewing the first few hundred questions over and over while the rest of
// the bank stayed unseen. Weak chapters still come first. Each gain is
// divided by the seconds its kind takes this candidate.
//
// Questions answered on the day are left out, and the seconds they took are
// taken off the day's minutes: a plan asked for again after some answers is
// the rest of the day's.

#include "study/StudyModel.h"

#include <QDate>

#include <vector>

namespace study {

inline constexpr int kCramDays = 3;
// The days a new question's later review may fall on: the fifths of the
// days left.
inline constexpr int kLaterReviewPoints = 5;
inline constexpr double kExamBar = 0.95;
inline constexpr int kNoExamHorizonDays = 30;
inline constexpr int kDefaultDailyMinutes = 60;

// The setting of the minutes a day (每日学习时间) and its value: the stored
// minutes when they are 5 to 600, else the default.
QString dailyMinutesKey();
int dailyMinutes();
// Whether the candidate has ever been asked: the setting is stored at all.
bool dailyMinutesKept();
// Keeps `minutes` (5 to 600) as the setting; false when it cannot be written.
bool keepDailyMinutes(int minutes);
inline constexpr int kMinDailyMinutes = 5;
inline constexpr int kMaxDailyMinutes = 600;

struct PlanRequest {
    QDate today;
    QDate examDay; // invalid: none set
    int minutes = kDefaultDailyMinutes;
    // Take the seconds already answered today off the minutes; off for
    // more questions asked once the day's are done.
    bool countSpentToday = true;
};

struct PlanItem {
    ItemKey key;
    qint64 treeId = 0;
    bool fresh = false; // never answered before
    double gain = 0.0;  // expected exam-day points
    double seconds = 0.0;
};

struct StudyPlan {
    QDate today;
    QDate target; // the day the plan raises the score of
    std::vector<PlanItem> items; // in study order: reviews, then new questions chapter by chapter
    int reviews = 0;
    int fresh = 0;
    double seconds = 0.0;     // the plan's own, at the candidate's pace
    double spentToday = 0.0;  // seconds answered today before this plan
    int answeredToday = 0;    // questions of the bank answered today before this plan

    double gain() const;
};

StudyPlan planDay(const StudyModel &model, const PlanRequest &request);

} // namespace study
