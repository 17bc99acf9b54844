/*
 * Counts, per chapter and per question kind, how often the first recorded answer was right; chance
 * blends these into a smoothed rate for an unseen question.
 */
#include "study/FirstSight.h"

#include <algorithm>

namespace study {

FirstSight::FirstSight(const ReviewHistory &history, std::span<const BankQuestion> bank)
{
    auto it = bank.begin();
    for (std::size_t i = 0; i < history.items.size(); ++i) {
        // The search resumes from the last match, so history.items must come in key order.
        it = std::lower_bound(it, bank.end(), history.items[i],
                              [](const BankQuestion &q, const ItemKey &k) { return q.key < k; });
        if (it == bank.end() || it->key != history.items[i])
            continue; // no longer in the bank: no chapter to count it to
        const auto first = static_cast<std::size_t>(history.first[i]);
        if (first >= static_cast<std::size_t>(history.first[i + 1]))
            continue;
        const int right = history.right[first] ? 1 : 0;
        Count &c = m_chapters[it->treeId];
        ++c.answers;
        c.right += right;
        Count &k = m_kinds[it->key.kind];
        ++k.answers;
        k.right += right;
    }
}

double FirstSight::chance(int kindOf, qint64 treeId) const
{
    const Count k = m_kinds.value(kindOf);
    // With no answers, a kind's rate is kNoAnswers and a chapter's is its kind's; the pulls weigh
    // these priors against the counts.
    const double kindRate = (double(k.right) + kKindPull * kNoAnswers) / (double(k.answers) + kKindPull);
    const Count c = m_chapters.value(treeId);
    return (double(c.right) + kChapterPull * kindRate) / (double(c.answers) + kChapterPull);
}

} // namespace study
