/*
 * Runs the study simulation. A synthetic bank is written once to a temporary folder, read back
 * into a Scenario, and copied to a fresh database for each pair of policy and learner. Each
 * simulated day sets the program clock to 9:00 and may fit the memory weights. studyDay then
 * spends the day's minutes through Day::take, which records each answer as the program would and
 * moves the clock on. The hidden candidate's true chances, weighted by the paper, give the
 * exam-day score; forecastPoints gives what the log predicts, and their difference is the forecast
 * error.
 */
#include "tools/qbank/PlanSimulate.h"

#include "base/Clock.h"
#include "collections/CollectionStore.h"
#include "store/Database.h"
#include "store/Migrations.h"
#include "study/Chance.h"
#include "study/ExamForecast.h"
#include "study/MemoryWeights.h"
#include "study/Review.h"
#include "study/StudyPlan.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/PlanRules.h"
#include "tools/qbank/QbankLog.h"
#include "tools/qbank/Synth.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <set>

namespace qbank {

namespace {

// Most questions a policy's first choice of a day keeps in the record.
constexpr std::size_t kChoiceRecord = 20;
// The plan is asked again while minutes are left, at most this often a day:
// its own estimate of the seconds is the candidate's pace, not this day's.
constexpr int kPlanRounds = 6;

// Takes the top 53 bits of one draw and scales them by 2^-53, giving an evenly spaced double in
// [0, 1).
double uniform(std::mt19937_64 &random)
{
    return double(random() >> 11) * 0x1.0p-53;
}

double mean(const std::vector<double> &v)
{
    // Empty input gives 0 instead of dividing by zero.
    return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

// Everything each learner's run shares, read once from the bank: the questions, their paper
// weights in bank order, the facts a candidate may see, the syllabus and a map from key to index.
struct Scenario {
    SimBankFacts facts;
    std::vector<study::BankQuestion> bank;
    // Weight of bank[i] on the paper. A zero weight keeps a question out of the syllabus and adds
    // nothing to the score.
    std::vector<double> weight;
    std::vector<int> syllabus; // bank indices in syllabus order
    std::map<study::ItemKey, int> index;

    int indexOf(const study::ItemKey &key) const
    {
        const auto it = index.find(key);
        // Returns -1 for a key not in the bank; callers skip such keys without spending any time.
        return it == index.end() ? -1 : it->second;
    }
    double paperPoints = 0.0;
};

// Keys of the questions the log holds.
std::set<study::ItemKey> answeredInLog(store::Database &db)
{
    std::set<study::ItemKey> out;
    // distinct keeps one key per question, however many times it was answered.
    store::Statement st = db.prepare(QStringLiteral("select distinct LEVEL_ID, LEVEL_TYPE from ZT_REVIEW_LOG"));
    while (st.next())
        out.insert(study::ItemKey{st.integer(0), static_cast<int>(st.integer(1))});
    return out;
}

// One study day's time budget for one candidate. take answers and records questions until the
// spent seconds reach the budget; the caller opens and commits the transaction around it.
class Day {
public:
    Day(store::Database &db, const Scenario &s, SimCandidate &candidate, const study::ScheduleRules &rules,
        const QDate &date, int budgetSeconds)
        : m_db(db), m_s(s), m_candidate(candidate), m_rules(rules), m_date(date),
          m_day(static_cast<qint32>(date.toJulianDay())), m_budget(budgetSeconds)
    {
    }

    // The last answer can overrun the budget: with 1790 of 1800 seconds spent, a 40-second answer
    // is still taken and spent becomes 1830.
    bool timeLeft() const { return m_spent < m_budget; }
    int answers() const { return m_answers; }

    // Answers `q` through the page's path; false once the minutes are used.
    bool take(int q)
    {
        if (!timeLeft())
            return false;
        // The candidate answers from hidden memory. The record then goes through
        // study::recordAnswer with the wrong-book writer, the same path a page takes.
        const SimCandidate::Answer a = m_candidate.answer(q, m_day);
        const study::BankQuestion &b = m_s.bank[static_cast<std::size_t>(q)];
        study::AnswerRecord r;
        r.levelId = b.key.levelId;
        r.levelType = b.key.kind;
        r.treeId = b.treeId;
        r.answer = a.right ? QStringLiteral("right") : QStringLiteral("wrong");
        r.right = a.right;
        r.seconds = a.seconds;
        r.source = study::AnswerSource::Practice;
        // Stamped with the simulated clock, which the caller set to the day's 9:00 and which each
        // answer moves on.
        r.at = base::Clock::now();
        study::recordAnswer(m_db, r, m_rules, collections::FileInWrongBook);
        // The clock moves on by the answer's seconds times 1000, so successive answers get later
        // timestamps.
        base::Clock::advance(qint64(a.seconds) * 1000);
        m_spent += a.seconds;
        ++m_answers;
        return true;
    }

private:
    store::Database &m_db;
    const Scenario &m_s;
    SimCandidate &m_candidate;
    const study::ScheduleRules &m_rules;
    QDate m_date;
    // Julian day number that the candidate's memory is asked on.
    qint32 m_day = 0;
    int m_budget = 0;
    int m_spent = 0;
    int m_answers = 0;
};

std::vector<study::ItemKey> recordOf(const std::vector<study::ItemKey> &keys)
{
    // Keeps at most the first kChoiceRecord keys: 35 keys give 20, and 8 give 8.
    return {keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), kChoiceRecord))};
}

// One study day under `policy`; returns the first choice of the day.
std::vector<study::ItemKey> studyDay(SimPolicy policy, store::Database &db, const Scenario &s, Day &day,
                                     const QDate &date, const QDate &examDay, int minutes, std::size_t &cursor)
{
    // The keys the day's choice began with: the plan's first list, or each key a review or chapter
    // pass offered, trimmed by recordOf.
    std::vector<study::ItemKey> first;
    switch (policy) {
    case SimPolicy::Plan:
        // The model is read again each round so the plan sees the answers just recorded. A plan
        // whose keys are all outside the bank spends no time, and kPlanRounds bounds such rounds.
        for (int round = 0; round < kPlanRounds && day.timeLeft(); ++round) {
            const study::StudyModel model = study::readStudyModel(db, examPaperRules());
            const study::StudyPlan plan = study::planDay(model, {date, examDay, minutes, true});
            if (plan.items.empty())
                break;
            if (round == 0)
                for (const study::PlanItem &item : plan.items)
                    first.push_back(item.key);
            for (const study::PlanItem &item : plan.items) {
                const int q = s.indexOf(item.key);
                // Ends this round when the budget is used; timeLeft in the round loop then ends
                // the day.
                if (q >= 0 && !day.take(q))
                    break;
            }
        }
        break;
    case SimPolicy::Review: {
        // Due items come first. A key is recorded even when time runs out on it, because take then
        // returns false without answering.
        for (const study::DueItem &due : study::dueItems(db, date)) {
            const study::ItemKey key{due.levelId, static_cast<int>(due.levelType)};
            first.push_back(key);
            const int q = s.indexOf(key);
            if (q >= 0 && !day.take(q))
                break;
        }
        // After the due reviews, new questions are those with no row in the log, walked in
        // syllabus order until time is up.
        const std::set<study::ItemKey> seen = answeredInLog(db);
        for (int q : s.syllabus) {
            if (!day.timeLeft())
                break;
            const study::ItemKey key = s.bank[static_cast<std::size_t>(q)].key;
            if (seen.count(key) != 0)
                continue;
            first.push_back(key);
            day.take(q);
        }
        break;
    }
    case SimPolicy::Chapters:
        // cursor lives across days, so the syllabus resumes where the last day stopped and wraps
        // around: with 3 questions and cursor 4, the next one is syllabus[1].
        while (day.timeLeft() && !s.syllabus.empty()) {
            const int q = s.syllabus[cursor % s.syllabus.size()];
            first.push_back(s.bank[static_cast<std::size_t>(q)].key);
            day.take(q);
            ++cursor;
        }
        break;
    }
    return recordOf(first);
}

double truePoints(const Scenario &s, const SimCandidate &c, qint32 day)
{
    // Sums weight times true chance over the whole bank; the caller scales the result to 100.
    double points = 0.0;
    for (std::size_t i = 0; i < s.weight.size(); ++i)
        points += s.weight[i] * c.trueChance(static_cast<int>(i), day);
    return points;
}

double forecastPoints(store::Database &db, const QDate &examDay)
{
    // Expected points from the log's model alone; the candidate's hidden state is not consulted.
    const study::StudyModel model = study::readStudyModel(db, examPaperRules());
    return study::forecastScore(model, examDay).expected;
}

// Fits the weights when a fit is due and keeps the outcome, as the program
// does on its thread; whether fitted weights were taken.
bool fitIfDue(store::Database &db)
{
    const study::FitMaterial m = study::readFitMaterial(db);
    // No fit unless fitDue allows it, given the recall answer count and what was kept. A fit that
    // is tried is kept even when its weights are not taken.
    if (!study::fitDue(study::recallAnswerCount(m.history), m.kept))
        return false;
    const study::fsrs::FitReport r = study::fsrs::fitWeights(m.history, m.guess);
    study::keepFit(db, r, base::Clock::now());
    return r.outcome == study::fsrs::FitOutcome::Fitted;
}

Scenario readScenario(store::Database &db)
{
    Scenario s;
    study::StudyModel model = study::readStudyModel(db, examPaperRules());
    s.bank = std::move(model.bank);
    s.weight = model.blueprint.weight;
    s.paperPoints = model.blueprint.paperPoints;
    // The map numbers chapters in ascending treeId order: tree ids 40, 7, 12 become 7→0, 12→1,
    // 40→2, so chapters is 3.
    std::map<qint64, int> chapters;
    for (const study::BankQuestion &b : s.bank)
        chapters.emplace(b.treeId, 0);
    int n = 0;
    for (auto &[tree, index] : chapters)
        index = n++;
    s.facts.chapters = n;
    // s.weight is indexed by bank position, so the blueprint must give one weight for each bank
    // question.
    for (std::size_t i = 0; i < s.bank.size(); ++i) {
        const study::BankQuestion &b = s.bank[i];
        s.facts.guess.push_back(b.guess);
        s.facts.chapter.push_back(chapters.at(b.treeId));
        s.facts.kind.push_back(b.key.kind);
        s.index.emplace(b.key, static_cast<int>(i));
        // A candidate working through the syllabus practises what the exam
        // asks: the synthetic bank also holds kinds and benchmark rows no
        // paper draws, which would only waste the other policies' minutes.
        if (s.weight[i] > 0.0)
            s.syllabus.push_back(static_cast<int>(i));
    }
    // The syllabus runs chapter by chapter in the bank's chapter numbering.
    std::stable_sort(s.syllabus.begin(), s.syllabus.end(), [&](int a, int b) {
        // The sort is stable, so questions of one chapter keep their bank order.
        return s.bank[static_cast<std::size_t>(a)].treeId < s.bank[static_cast<std::size_t>(b)].treeId;
    });
    return s;
}

// The program's clock stands where the simulation left it only while it runs.
struct ClockBack {
    ClockBack() = default;
    ClockBack(const ClockBack &) = delete;
    ClockBack &operator=(const ClockBack &) = delete;
    // Resets in the destructor, so the clock also goes back when simulate throws.
    ~ClockBack() { base::Clock::reset(); }
};

quint64 learnerSeed(quint64 seed, int index)
{
    // Mixes seed and index so that each learner index gets its own stream, the same one under
    // every policy. The +1 keeps seed 0 with index 0 from giving 0.
    return seed * 0x9e37'79b9'7f4a'7c15ull + quint64(index) * 0xbf58'476d'1ce4'e5b9ull + 1;
}

} // namespace

QString policyName(SimPolicy policy)
{
    switch (policy) {
    case SimPolicy::Plan:
        return QStringLiteral("plan");
    case SimPolicy::Review:
        return QStringLiteral("review");
    case SimPolicy::Chapters:
        return QStringLiteral("chapters");
    }
    // Reached only by a value outside the three cases.
    return {};
}

std::optional<SimPolicy> policyFromName(const QString &name)
{
    // An exact, case-sensitive match against policyName, so "Plan" is not accepted.
    for (SimPolicy p : {SimPolicy::Plan, SimPolicy::Review, SimPolicy::Chapters})
        if (policyName(p) == name)
            return p;
    return std::nullopt;
}

HiddenLearner::HiddenLearner(const SimBankFacts &bank, const study::fsrs::Weights &hidden, std::vector<double> prior,
                             quint64 seed)
    : m_bank(bank), m_prior(std::move(prior)), m_learner(hidden, seed)
{
}

SimCandidate::Answer HiddenLearner::answer(int question, qint32 day)
{
    const auto q = static_cast<std::size_t>(question);
    // The chance of knowing a question at first sight comes from its chapter's prior.
    const double prior = m_prior[static_cast<std::size_t>(m_bank.chapter[q])];
    // sure is read before m_learner.answer is called, so the pace reflects memory as it stood
    // before this answer.
    const double sure = m_learner.hasSeen(question) ? m_learner.recall(question, day) : prior;
    const bool right = m_learner.answer(question, day, m_bank.guess[q], prior);
    // A question recalled is answered quickly; one worked out or guessed
    // takes longer. Single answers are the quickest kind.
    const double base = m_bank.kind[q] == 1 ? 35.0 : 55.0;
    // noise is e raised to (2·draw − 1)·0.4: a draw of 0.5 gives 1, and a draw of 0 gives about
    // 0.67.
    const double noise = std::exp((2.0 * m_learner.draw() - 1.0) * 0.4);
    // For example, a single answer (35 s base) with sure 0.6 and noise 1 takes 35 s, and with sure
    // 1 it takes 21 s; no answer takes under 5 s.
    return {right, std::max(5, static_cast<int>(std::lround(base * (1.6 - sure) * noise)))};
}

double HiddenLearner::trueChance(int question, qint32 day) const
{
    const auto q = static_cast<std::size_t>(question);
    // Uses the same known chance as answer, combined with the guess chance by study::chanceRight;
    // nothing is drawn, so this can be const.
    const double known = m_learner.hasSeen(question) ? m_learner.recall(question, day)
                                                      : m_prior[static_cast<std::size_t>(m_bank.chapter[q])];
    return study::chanceRight(known, m_bank.guess[q]);
}

double SimPolicyResult::meanScore() const
{
    std::vector<double> v;
    for (const SimLearnerResult &l : learners)
        v.push_back(l.examScore);
    return mean(v);
}

double SimPolicyResult::scoreSpread() const
{
    // Sample standard deviation (divides by n − 1), so a single learner gives 0 instead of
    // dividing by zero.
    if (learners.size() < 2)
        return 0.0;
    const double m = meanScore();
    double sum = 0.0;
    for (const SimLearnerResult &l : learners)
        sum += (l.examScore - m) * (l.examScore - m);
    return std::sqrt(sum / double(learners.size() - 1));
}

double SimPolicyResult::meanForecastError7() const
{
    std::vector<double> v;
    for (const SimLearnerResult &l : learners)
        v.push_back(l.forecastError7);
    return mean(v);
}

double SimPolicyResult::meanForecastErrorExam() const
{
    std::vector<double> v;
    for (const SimLearnerResult &l : learners)
        v.push_back(l.forecastErrorExam);
    return mean(v);
}

const SimPolicyResult *SimResult::of(SimPolicy policy) const
{
    // nullptr when that policy was not simulated, for example after --policy picked another one.
    for (const SimPolicyResult &p : policies)
        if (p.policy == policy)
            return &p;
    return nullptr;
}

SimResult simulate(const SimOptions &o, const CandidateMaker &makeCandidate)
{
    // QTemporaryDir removes the folder and every scratch database in it when it goes out of scope.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw ToolError(QStringLiteral("no scratch folder for the simulation: %1").arg(scratch.errorString()));
    const QString bankPath = QDir(scratch.path()).filePath(QStringLiteral("bank.db3"));
    SynthOptions synth;
    synth.questions = o.questions;
    synth.seed = o.seed;
    // One bank serves every run and is built from the same seed as the learners.
    writeBank(synthesize(synth), bankPath, o.key);

    // This connection closes at the end of the block, before the bank file is copied for each
    // learner.
    Scenario s;
    {
        store::Database db;
        db.open(bankPath, o.key);
        store::upgradeSchema(db);
        s = readScenario(db);
    }
    // A paper worth 0 points falls back to 100, which leaves raw points as the score. Otherwise 40
    // points of a 50-point paper give 80.
    const double paper = s.paperPoints > 0.0 ? s.paperPoints : 100.0;
    const auto ofHundred = [paper](double points) { return 100.0 * points / paper; };

    // A maker passed in replaces the default. The default draws hidden weights scaled by
    // weightSpread, plus chapter priors from 0.05 to 0.60, from a generator seeded by learnerSeed.
    const CandidateMaker make = makeCandidate ? makeCandidate : [&o](const SimBankFacts &bank, int index) {
        std::mt19937_64 random(learnerSeed(o.seed, index));
        const study::fsrs::Weights hidden = study::scaledWeights(study::fsrs::kDefaultWeights, o.weightSpread, random);
        std::vector<double> prior(static_cast<std::size_t>(bank.chapters));
        for (double &p : prior)
            p = 0.05 + 0.55 * uniform(random);
        return std::unique_ptr<SimCandidate>(std::make_unique<HiddenLearner>(bank, hidden, std::move(prior), random()));
    };

    // The exam falls on the day after the last study day: with 30 days, study days are offsets 0
    // to 29 and the exam is at offset 30.
    const QDate examDay = o.firstDay.addDays(o.days);
    study::ScheduleRules rules;
    rules.examDay = examDay;

    const ClockBack clockBack;
    SimResult result;
    result.bankQuestions = static_cast<int>(s.bank.size());
    result.weightedQuestions =
        static_cast<int>(std::count_if(s.weight.begin(), s.weight.end(), [](double w) { return w > 0.0; }));
    for (SimPolicy policy : o.policies) {
        SimPolicyResult pr;
        pr.policy = policy;
        for (int learner = 0; learner < o.learners; ++learner) {
            const QString path =
                QDir(scratch.path()).filePath(QStringLiteral("%1-%2.db3").arg(policyName(policy)).arg(learner));
            // Each learner starts from an untouched copy of the bank; QFile::copy fails if the
            // target file already exists.
            if (!QFile::copy(bankPath, path))
                throw ToolError(QStringLiteral("cannot copy the bank to %1").arg(path));
            // With the default maker, the same index gives the same hidden starting state under
            // each policy, and a new candidate is made per run.
            std::unique_ptr<SimCandidate> candidate = make(s.facts, learner);
            SimLearnerResult lr;
            {
                store::Database db;
                db.open(path, o.key);
                std::size_t cursor = 0;
                for (int d = 0; d < o.days; ++d) {
                    const QDate date = o.firstDay.addDays(d);
                    base::Clock::set(QDateTime(date, QTime(9, 0)));
                    // The fit happens at 9:00, before the day's transaction, like the start of a
                    // study day.
                    if (o.fitWeights && fitIfDue(db))
                        ++lr.fits;
                    // Measured when 7 days remain, at d = days − 7; with fewer than 7 days it
                    // stays 0.
                    if (o.days - d == 7)
                        lr.forecastError7 = ofHundred(std::abs(
                            forecastPoints(db, examDay) - truePoints(s, *candidate, qint32(examDay.toJulianDay()))));
                    // Each day's answers go into one transaction, committed after studyDay
                    // returns.
                    store::Transaction tx(db);
                    Day day(db, s, *candidate, rules, date, o.minutes * 60);
                    pr.choices.push_back(studyDay(policy, db, s, day, date, examDay, o.minutes, cursor));
                    tx.commit();
                    lr.answers += day.answers();
                }
                // The clock moves to the exam day before the final forecast, so truth and forecast
                // are both taken for that day.
                base::Clock::set(QDateTime(examDay, QTime(9, 0)));
                const double truth = truePoints(s, *candidate, qint32(examDay.toJulianDay()));
                lr.examScore = ofHundred(truth);
                lr.forecastErrorExam = ofHundred(std::abs(forecastPoints(db, examDay) - truth));
            }
            // Removed only after the block above has closed the connection.
            QFile::remove(path);
            pr.learners.push_back(lr);
            qCInfo(lcQbank) << "simulated" << policyName(policy) << "learner" << learner << ":" << lr.answers
                            << "answers," << lr.fits << "fits taken, exam-day score" << lr.examScore;
        }
        result.policies.push_back(std::move(pr));
    }
    return result;
}

} // namespace qbank
