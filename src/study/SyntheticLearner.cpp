/*
 * Simulates a learner whose memory follows the fsrs model under hidden weights, and generates a
 * study log from it. SyntheticLearner keeps one memory record per question index and grows its
 * vector on demand. Every random choice comes from one seeded 64-bit Mersenne Twister, so a seed
 * replays the same answers. syntheticLog gives each question a kind and a guess chance, then runs
 * the days: due reviews first, capped per day, then new questions. It finally builds a
 * ReviewHistory and a guess vector aligned with its items.
 */
#include "study/SyntheticLearner.h"

#include "store/Codes.h"
#include "study/Chance.h"

#include <algorithm>
#include <cmath>

namespace study {

SyntheticLearner::SyntheticLearner(const fsrs::Weights &hidden, quint64 seed) : m_random(seed)
{
    // The hidden weights are clamped to the model's bounds before any use.
    m_parameters.w = fsrs::clampedWeights(hidden);
}

double SyntheticLearner::draw()
{
    // 53 random bits: the same on every standard library, unlike the
    // library's distributions.
    return double(m_random() >> 11) * 0x1.0p-53;
}

bool SyntheticLearner::hasSeen(int question) const
{
    // Negative and out-of-range indexes read as unseen rather than failing.
    return question >= 0 && static_cast<std::size_t>(question) < m_memory.size() &&
           m_memory[static_cast<std::size_t>(question)].seen;
}

double SyntheticLearner::stability(int question) const
{
    return hasSeen(question) ? m_memory[static_cast<std::size_t>(question)].stability : 0.0;
}

double SyntheticLearner::recall(int question, qint32 day) const
{
    if (!hasSeen(question))
        return 0.0;
    const Memory &m = m_memory[static_cast<std::size_t>(question)];
    // Elapsed days are clamped at 0, so a day before the last answer gives the recall at zero
    // elapsed days.
    return fsrs::retrievability(std::max(day - m.lastDay, 0), m.stability, m_parameters);
}

bool SyntheticLearner::answer(int question, qint32 day, double guess, double known)
{
    if (question < 0)
        return false;
    if (static_cast<std::size_t>(question) >= m_memory.size())
        m_memory.resize(static_cast<std::size_t>(question) + 1);
    Memory &m = m_memory[static_cast<std::size_t>(question)];
    // A seen question is known by its recall on `day`; an unseen one by `known`.
    const double knows = m.seen ? fsrs::retrievability(std::max(day - m.lastDay, 0), m.stability, m_parameters) : known;
    const bool right = draw() < chanceRight(knows, guess);
    const fsrs::Grade grade = right ? fsrs::Grade::Good : fsrs::Grade::Again;
    const std::optional<fsrs::MemoryState> before =
        m.seen ? std::optional(fsrs::MemoryState{m.stability, m.difficulty}) : std::nullopt;
    // A first answer passes no prior state and zero elapsed days.
    const fsrs::MemoryState after = fsrs::review(before, m.seen ? std::max(day - m.lastDay, 0) : 0, grade, m_parameters);
    // lastDay never moves backwards: an answer dated before the last one keeps the later day.
    m = Memory{after.stability, after.difficulty, std::max(day, m.lastDay), true};
    return right;
}

fsrs::Weights scaledWeights(const fsrs::Weights &base, double spread, std::mt19937_64 &random)
{
    fsrs::Weights w = base;
    for (double &v : w) {
        const double u = double(random() >> 11) * 0x1.0p-53;
        // The factor is exp of a uniform value in [-spread, spread]; e.g. spread 0.2 gives factors
        // from about 0.82 to 1.22.
        v *= std::exp((2.0 * u - 1.0) * spread);
    }
    return fsrs::clampedWeights(w);
}

SyntheticLog syntheticLog(const SyntheticLogOptions &o)
{
    SyntheticLog out;
    SyntheticLearner learner(o.hidden, o.seed);
    const auto questions = static_cast<std::size_t>(std::max(o.questions, 0));
    std::vector<int> kind(questions);
    out.questionGuess.resize(questions);
    for (std::size_t q = 0; q < questions; ++q) {
        // Multiple-answer with chance multipleShare, drawn from the learner's sequence so kinds
        // repeat with the seed.
        const bool multiple = learner.draw() < o.multipleShare;
        kind[q] = multiple ? store::NodeKind::Multiple : store::NodeKind::Single;
        out.questionGuess[q] = guessChance(multiple ? AnswerForm::Multiple : AnswerForm::Single, kUsualOptions);
    }
    fsrs::Parameters hidden;
    // Intervals use the learner's own clamped weights, with the rest of Parameters as
    // default-constructed.
    hidden.w = learner.hiddenWeights();
    std::vector<qint32> dueDay(questions, 0);
    std::size_t introduced = 0;
    auto give = [&](std::size_t q, qint32 day) {
        const bool right = learner.answer(static_cast<int>(q), day, out.questionGuess[q], o.known);
        out.answers.push_back(LoggedAnswer{ItemKey{qint64(q) + 1, kind[q]}, day, right});
        // A wrong answer may be retried the same day. The retry logs a second entry and passes no
        // `known`, which only matters for a first answer.
        if (!right && learner.draw() < o.sameDayAgain) {
            const bool again = learner.answer(static_cast<int>(q), day, out.questionGuess[q]);
            out.answers.push_back(LoggedAnswer{ItemKey{qint64(q) + 1, kind[q]}, day, again});
        }
        // The learner's own interval, stretched or shortened up to fourfold
        // at random.
        const double stretch = std::exp((2.0 * learner.draw() - 1.0) * std::log(4.0));
        const int interval = fsrs::nextInterval(learner.stability(static_cast<int>(q)), hidden);
        // The stretch exp(u·ln 4), with u in [-1, 1), runs from 1/4 to 4; e.g. interval 10 and
        // stretch 0.5 give due in 5 days, never under 1.
        dueDay[q] = day + std::max(1, static_cast<int>(std::lround(stretch * interval)));
    };
    for (int d = 0; d < o.days; ++d) {
        const qint32 day = o.firstDay + d;
        std::vector<std::size_t> due;
        for (std::size_t q = 0; q < introduced; ++q)
            if (dueDay[q] <= day)
                due.push_back(q);
        // Most overdue first, as the review window takes them.
        std::stable_sort(due.begin(), due.end(), [&dueDay](std::size_t a, std::size_t b) { return dueDay[a] < dueDay[b]; });
        // At most reviewsPerDay reviews; the rest stay due and, being more overdue, lead the next
        // day's list.
        if (due.size() > static_cast<std::size_t>(std::max(o.reviewsPerDay, 0)))
            due.resize(static_cast<std::size_t>(std::max(o.reviewsPerDay, 0)));
        for (const std::size_t q : due)
            give(q, day);
        // New questions after reviews; `introduced` is how far into the bank the learner has got.
        for (int n = 0; n < o.newPerDay && introduced < questions; ++n)
            give(introduced++, day);
    }
    out.history = historyOf(out.answers);
    out.guess.resize(out.history.items.size());
    for (std::size_t i = 0; i < out.history.items.size(); ++i)
        out.guess[i] = out.questionGuess[static_cast<std::size_t>(out.history.items[i].levelId - 1)];
    return out;
}

} // namespace study
