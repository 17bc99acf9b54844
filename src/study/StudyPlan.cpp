/*
 * Builds one day's study plan by scoring each weighted bank question as a review or as a new
 * question, ranking the candidates by expected exam-day gain per second, and taking them until the
 * day's minutes are spent. The minutes setting is read and written through base::Settings. planDay
 * first fixes the target day and the recall bar. It then collects candidates, picks them by ratio,
 * and reorders the picks into study order while summing counts and seconds into the StudyPlan.
 */
#include "study/StudyPlan.h"

#include "base/Settings.h"

#include <algorithm>
#include <map>
#include <utility>

namespace study {

namespace {

// One question competing for today's minutes: its bank index, whether it was never answered, its
// expected exam-day gain and the seconds its kind takes.
struct Candidate {
    std::size_t index;
    bool fresh;
    double gain;
    double seconds;
};

} // namespace

QString dailyMinutesKey()
{
    return QStringLiteral("study/daily_minutes");
}

int dailyMinutes()
{
    const int minutes = base::Settings::value(dailyMinutesKey(), kDefaultDailyMinutes).toInt();
    // A stored value outside the range falls back to the default rather than being clamped, unlike
    // keepDailyMinutes, which clamps before storing.
    return minutes >= kMinDailyMinutes && minutes <= kMaxDailyMinutes ? minutes : kDefaultDailyMinutes;
}

bool dailyMinutesKept()
{
    // Reading with an invalid default tells a stored setting from an absent one: only a stored
    // value comes back valid.
    return base::Settings::value(dailyMinutesKey(), QVariant()).isValid();
}

bool keepDailyMinutes(int minutes)
{
    return base::Settings::setValue(dailyMinutesKey(), std::clamp(minutes, kMinDailyMinutes, kMaxDailyMinutes));
}

double StudyPlan::gain() const
{
    double sum = 0.0;
    for (const PlanItem &item : items)
        sum += item.gain;
    return sum;
}

StudyPlan planDay(const StudyModel &model, const PlanRequest &request)
{
    StudyPlan plan;
    plan.today = request.today;
    // An exam day already past counts as no exam, so the target becomes kNoExamHorizonDays from
    // today.
    const bool exam = request.examDay.isValid() && request.examDay >= request.today;
    plan.target = exam ? request.examDay : request.today.addDays(kNoExamHorizonDays);
    const auto today = static_cast<qint32>(request.today.toJulianDay());
    const auto target = static_cast<qint32>(plan.target.toJulianDay());
    // Whole days from today to the target by Julian day numbers; e.g. today 100 and exam 103 give
    // 3, which is cramming since kCramDays is 3.
    const int daysLeft = target - today;
    const fsrs::Parameters &p = model.parameters;
    const double retention = p.desiredRetention;
    const bool cramming = exam && daysLeft <= kCramDays;
    // While cramming, a question counts as safe only at the higher of the desired retention and
    // kExamBar.
    const double bar = cramming ? std::max(retention, kExamBar) : retention;
    const fsrs::RecallCurve recall(p);

    // A new question learned today, and reviewed once at the best of a few
    // later days: its chance on the day. Questions of one chapter and kind
    // share it, so it is worked out once for each first-sight chance.
    std::map<std::pair<double, double>, double> learnedOf;
    // The first answer is right with chance `first` and wrong otherwise, and each of the two
    // starting memories is followed to the target. The result is the expected right chance there,
    // with the guess folded in.
    const auto learned = [&](double first, double guess) {
        // try_emplace inserts a 0 placeholder only for a new pair, so a repeated pair returns the
        // stored result at once.
        const auto [it, added] = learnedOf.try_emplace({first, guess}, 0.0);
        if (!added)
            return it->second;
        const fsrs::MemoryState start[2] = {fsrs::initialState(fsrs::Grade::Good, p),
                                            fsrs::initialState(fsrs::Grade::Again, p)};
        const double startChance[2] = {first, 1.0 - first};
        double best = 0.0;
        // With fewer than two days left there is no later day to review on, so the result is the
        // target-day recall straight from today's first answer.
        if (daysLeft < 2) {
            for (int o = 0; o < 2; ++o)
                best += startChance[o] * chanceRight(recall(daysLeft, start[o].stability), guess);
        }
        for (int k = 1; daysLeft >= 2 && k < kLaterReviewPoints; ++k) {
            // Review points at the fifths of the days left for k from 1 to 4; e.g. 10 days left
            // gives days 2, 4, 6 and 8, and 2 days left gives day 1 four times through the max.
            const int at = std::max(1, daysLeft * k / kLaterReviewPoints);
            double onDay = 0.0;
            for (int o = 0; o < 2; ++o) {
                const double right = chanceRight(recall(at, start[o].stability), guess);
                const double good = fsrs::nextState(start[o], at, fsrs::Grade::Good, p).stability;
                const double again = fsrs::nextState(start[o], at, fsrs::Grade::Again, p).stability;
                // The target-day recall mixes the memory after a right and after a wrong answer at
                // the review, each by its chance then, before the guess is folded in.
                onDay += startChance[o] * chanceRight(right * recall(daysLeft - at, good) +
                                                          (1.0 - right) * recall(daysLeft - at, again),
                                                      guess);
            }
            // Keeps the best review day, not an average over them.
            best = std::max(best, onDay);
        }
        it->second = best;
        return best;
    };

    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < model.bank.size(); ++i) {
        const qint32 h = model.answered[i];
        // Counted as answered today only with a history entry (h >= 0), a last day of today or
        // later, and an answer the model records for today. The tally comes before the weight
        // check, so weightless questions count too.
        const bool answeredToday = h >= 0 && model.lastDay(i) >= today && model.answeredOn(i, today);
        plan.answeredToday += answeredToday ? 1 : 0;
        const double weight = model.blueprint.weight[i];
        // A question without weight adds nothing to the exam score and never enters the plan.
        if (weight <= 0.0)
            continue;
        const BankQuestion &q = model.bank[i];
        if (h < 0) {
            // Against leaving it unseen, whose chance stays what is known at
            // first sight. The later review is paid from a later day's
            // minutes, where it competes as any review does.
            const double first = model.firstSight.chance(q.key.kind, q.treeId);
            // Weight times the rise from the first-sight chance to the learned chance; only a
            // positive rise makes it a candidate.
            const double gain = weight * (learned(first, q.guess) - first);
            if (gain > 0.0)
                candidates.push_back({i, true, gain, model.pace.secondsOf(q.key.kind)});
            continue;
        }
        if (answeredToday)
            continue;
        const ItemMemory &m = model.memory[static_cast<std::size_t>(h)];
        // Clamped at 0, so a last day after today reads as just reviewed.
        const int elapsed = std::max(today - m.lastDay, 0);
        // Recall on the target day if it is not reviewed again, measured from its last answer.
        const double onExam = recall(target - m.lastDay, m.stability);
        if (onExam >= bar)
            continue; // safe for the exam day
        const double now = recall(elapsed, m.stability);
        // Outside cramming, a review is due only once today's recall is at or below the desired
        // retention. While cramming, every question that is not safe is due.
        if (!cramming && now > retention)
            continue; // not due: it waits for its day
        const fsrs::MemoryState state{m.stability, m.difficulty};
        const double rightNow = chanceRight(now, q.guess);
        const double afterRight = recall(daysLeft, fsrs::nextState(state, elapsed, fsrs::Grade::Good, p).stability);
        const double afterWrong = recall(daysLeft, fsrs::nextState(state, elapsed, fsrs::Grade::Again, p).stability);
        // Today's answer is right by its recall now and the guess. The target-day recall mixes the
        // stabilities after Good and Again by that chance.
        const double after = chanceRight(rightNow * afterRight + (1.0 - rightNow) * afterWrong, q.guess);
        // Measured against not reviewing: the right chance from the current memory on the target
        // day.
        const double gain = weight * (after - chanceRight(onExam, q.guess));
        if (gain > 0.0)
            candidates.push_back({i, false, gain, model.pace.secondsOf(q.key.kind)});
    }

    // Seconds already spent today, taken off only when the request asks; e.g. 60 minutes with 900
    // seconds spent leave a budget of 2700.
    plan.spentToday = request.countSpentToday ? model.secondsByDay.value(today) : 0.0;
    const double budget = double(request.minutes) * 60.0 - plan.spentToday;
    // Best gain per second first; only as many as the minutes hold need
    // sorting, and a plan holds few of a large bank.
    const auto better = [](const Candidate &a, const Candidate &b) {
        const double ra = a.gain / a.seconds;
        const double rb = b.gain / b.seconds;
        // Equal ratios fall back to bank index, so the order does not depend on the sort.
        return ra != rb ? ra > rb : a.index < b.index;
    };
    std::vector<Candidate> chosen;
    if (budget > 0.0 && !candidates.empty()) {
        double shortest = candidates.front().seconds;
        for (const Candidate &c : candidates)
            shortest = std::min(shortest, c.seconds);
        // At most budget over the shortest seconds, plus one, can be taken, so only that prefix is
        // sorted; e.g. budget 2700 and shortest 30 s sort at most 91.
        const auto most = std::min(candidates.size(), static_cast<std::size_t>(budget / shortest) + 1);
        std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(most), candidates.end(),
                          better);
        double used = 0.0;
        // Takes candidates in ratio order while any budget is left, so the last one taken may run
        // past it.
        for (std::size_t k = 0; k < most && used < budget; ++k) {
            chosen.push_back(candidates[k]);
            used += candidates[k].seconds;
        }
    }

    // Reviews first, most worth it first; then new questions chapter by
    // chapter in the bank's order.
    std::stable_partition(chosen.begin(), chosen.end(), [](const Candidate &c) { return !c.fresh; });
    // After the stable partition, reviews keep their ratio order and new ones follow; this finds
    // where the new ones begin.
    const auto firstNew = std::find_if(chosen.begin(), chosen.end(), [](const Candidate &c) { return c.fresh; });
    std::sort(firstNew, chosen.end(), [&](const Candidate &a, const Candidate &b) {
        const BankQuestion &qa = model.bank[a.index];
        const BankQuestion &qb = model.bank[b.index];
        // New questions are grouped by treeId, and kept in bank order within one.
        return qa.treeId != qb.treeId ? qa.treeId < qb.treeId : a.index < b.index;
    });
    for (const Candidate &c : chosen) {
        const BankQuestion &q = model.bank[c.index];
        plan.items.push_back(PlanItem{q.key, q.treeId, c.fresh, c.gain, c.seconds});
        // The plan's own seconds only; spentToday stays separate.
        plan.seconds += c.seconds;
        ++(c.fresh ? plan.fresh : plan.reviews);
    }
    return plan;
}

} // namespace study
