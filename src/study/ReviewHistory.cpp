/*
 * Turns the answer log into ReviewHistory's flat columns and replays them through the FSRS
 * formulas. readReviewHistory reads the rows in ID order, with each day as a Julian day number,
 * and hands them to historyOf. historyOf gives each key a dense id through a hash map, sorts only
 * the distinct keys, then places the answers with a counting sort. recallAnswerCount and
 * replayMemory both walk each item's slice from first[i] to first[i + 1].
 */
#include "study/ReviewHistory.h"

#include "store/Database.h"
#include "study/AnswerKey.h"
#include "study/FsrsFormulas.h"
#include "study/StudyLog.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace study {

namespace {

// Keys that collide, such as levelId 2 with kind 1 and levelId 1 with kind 32 (both give 63), only
// share a bucket, because equality compares both fields.
struct ItemKeyHash {
    std::size_t operator()(const ItemKey &k) const noexcept
    {
        return std::hash<qint64>()(k.levelId * 31 + k.kind);
    }
};

} // namespace

qsizetype ReviewHistory::indexOf(const ItemKey &key) const
{
    // This binary search is valid only because historyOf stores items sorted by the defaulted <=>
    // (levelId first, then kind).
    const auto it = std::lower_bound(items.begin(), items.end(), key);
    return it != items.end() && *it == key ? it - items.begin() : -1;
}

ReviewHistory historyOf(const std::vector<LoggedAnswer> &answers)
{
    // Each answer's question by a hash of the keys seen so far, then the few
    // distinct keys sorted: a million answers are neither sorted nor searched.
    const std::size_t n = answers.size();
    std::unordered_map<ItemKey, qint32, ItemKeyHash> seen;
    seen.reserve(n / 4 + 16);
    std::vector<ItemKey> keys;
    std::vector<qint32> itemOf(n);
    for (std::size_t i = 0; i < n; ++i) {
        // try_emplace inserts only a key not seen before; the new id is keys.size() taken before
        // the push_back, so ids count up in first-seen order.
        const auto [it, added] = seen.try_emplace(answers[i].item, static_cast<qint32>(keys.size()));
        if (added)
            keys.push_back(answers[i].item);
        itemOf[i] = it->second;
    }
    std::vector<qint32> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted instead of the keys themselves: order[k] is the first-seen id of the k-th
    // smallest key.
    std::sort(order.begin(), order.end(), [&](qint32 a, qint32 b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    std::vector<qint32> rank(keys.size());
    ReviewHistory h;
    h.items.resize(keys.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        // rank inverts order, mapping a first-seen id to its sorted position, which then replaces
        // itemOf's entries.
        rank[static_cast<std::size_t>(order[k])] = static_cast<qint32>(k);
        h.items[k] = keys[static_cast<std::size_t>(order[k])];
    }

    // A counting sort by item keeps each item's answers in the order given.
    h.first.assign(h.items.size() + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        itemOf[i] = rank[static_cast<std::size_t>(itemOf[i])];
        // Each count goes in slot item + 1, so the partial sum makes first[i] the start of item i.
        // For example, counts {_, 2, 3} become first {0, 2, 5}.
        ++h.first[static_cast<std::size_t>(itemOf[i]) + 1];
    }
    std::partial_sum(h.first.begin(), h.first.end(), h.first.begin());
    // next holds each item's next free slot. Because i runs in log order, each item's slice is
    // filled in the order the answers were given.
    std::vector<qint32> next(h.first.begin(), h.first.end() - 1);
    h.day.resize(n);
    h.right.resize(n);
    h.position.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(next[static_cast<std::size_t>(itemOf[i])]++);
        h.day[at] = answers[i].day;
        h.right[at] = answers[i].right ? 1 : 0;
        h.position[at] = static_cast<qint32>(i);
    }
    return h;
}

ReviewHistory readReviewHistory(store::Database &db)
{
    // With no log table, the result is an empty history whose first is just {0}.
    if (!db.tableExists(QStringLiteral("ZT_REVIEW_LOG")))
        return historyOf({});
    // The day as a Julian day number in the statement: a million rows are
    // not parsed as text one by one.
    store::Statement st = db.prepare(QStringLiteral("select LEVEL_ID, LEVEL_TYPE, "
                                                    "cast(julianday(STUDY_DAY) + 0.5 as integer), IS_RIGHT "
                                                    "from ZT_REVIEW_LOG order by ID"));
    std::vector<LoggedAnswer> answers;
    qint64 skipped = 0;
    while (st.next()) {
        // julianday gives NULL when STUDY_DAY is not a date. For a plain date it returns midnight
        // as a half-day fraction, which the added 0.5 and the integer cast turn into the whole day
        // number.
        if (st.isNull(2)) {
            ++skipped;
            continue;
        }
        // The level type is mapped to its bank kind, so the same LEVEL_ID under types of one kind
        // becomes one item.
        answers.push_back(LoggedAnswer{ItemKey{st.integer(0), bankKindOf(st.integer(1))},
                                       static_cast<qint32>(st.integer(2)), st.integer(3) != 0});
    }
    if (skipped > 0)
        qCWarning(lcStudy) << skipped << "answers of the log have no study day that is a date; left out of the memory model";
    return historyOf(answers);
}

qsizetype recallAnswerCount(const ReviewHistory &h)
{
    qsizetype n = 0;
    for (std::size_t i = 0; i < h.items.size(); ++i) {
        const auto begin = static_cast<std::size_t>(h.first[i]);
        const auto end = static_cast<std::size_t>(h.first[i + 1]);
        // An answer counts only when its day is later than every earlier answer of the item; the
        // first answer, same-day repeats and days set back do not count. For example, days 10, 10,
        // 12, 11, 13 count 2.
        qint32 last = begin < end ? h.day[begin] : 0;
        for (std::size_t a = begin + 1; a < end; ++a) {
            n += h.day[a] > last ? 1 : 0;
            last = std::max(last, h.day[a]);
        }
    }
    return n;
}

std::vector<ItemMemory> replayMemory(const ReviewHistory &h, const fsrs::Parameters &p)
{
    namespace f = fsrs::formulas;
    // decay and factor depend only on the weights, so they are computed once and shared by every
    // item.
    const double decay = f::decayOf<double>(p.w);
    const double factor = f::factorOf(decay);
    std::vector<ItemMemory> out(h.items.size());
    for (std::size_t i = 0; i < h.items.size(); ++i) {
        const auto begin = static_cast<std::size_t>(h.first[i]);
        const auto end = static_cast<std::size_t>(h.first[i + 1]);
        if (begin == end)
            continue;
        ItemMemory &m = out[i];
        // A right answer is grade 3 (Good) and a wrong one grade 1 (Again); the first answer seeds
        // stability, clamped difficulty and lapses.
        int grade = h.right[begin] ? 3 : 1;
        m.stability = f::initialStability<double>(grade, p.w);
        m.difficulty = f::clampDifficulty(f::initialDifficulty<double>(grade, p.w));
        m.lastDay = h.day[begin];
        m.lapses = grade == 1 ? 1 : 0;
        for (std::size_t a = begin + 1; a < end; ++a) {
            grade = h.right[a] ? 3 : 1;
            // elapsed is clamped at 0 and lastDay only grows, so an earlier day counts as the same
            // day.
            const int elapsed = std::max(h.day[a] - m.lastDay, 0);
            f::step(m.stability, m.difficulty, elapsed, grade, p.w, factor, decay);
            m.lastDay = std::max(m.lastDay, h.day[a]);
            m.lapses += grade == 1 ? 1 : 0;
        }
        // reps counts every answer of the item, including the first and any same-day ones.
        m.reps = static_cast<qint32>(end - begin);
    }
    return out;
}

} // namespace study
