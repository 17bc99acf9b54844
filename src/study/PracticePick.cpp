#include "study/PracticePick.h"

#include "base/SplitMix.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "study/AnswerKey.h"
#include "study/ReviewHistory.h"
#include "study/StudyLog.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace study {

namespace {

struct KeyHash {
    std::size_t operator()(const ItemKey &k) const noexcept
    {
        return std::hash<qint64>()(k.levelId * 31 + k.kind);
    }
};

struct Node {
    qint64 parent = 0;
    qint64 order = 0;
};

// Where each node of the question-bank tree stands in the syllabus: a walk
// down from the top, children by ORDERNUMBER.
struct Syllabus {
    std::unordered_map<qint64, Node> nodes;
    std::unordered_map<qint64, std::vector<qint64>> children;
    std::unordered_map<qint64, qint64> rank;

    qint64 rankOf(qint64 treeId) const
    {
        const auto it = rank.find(treeId);
        return it == rank.end() ? std::numeric_limits<qint64>::max() : it->second;
    }
};

Syllabus readSyllabus(store::Database &db)
{
    Syllabus s;
    if (!db.tableExists(QStringLiteral("ICOM_QUESTION_TREE_TABLE")))
        return s;
    store::Statement st = db.prepare(
        QStringLiteral("select TREE_ID, ICO_TREE_ID, ORDERNUMBER from ICOM_QUESTION_TREE_TABLE"));
    while (st.next())
        s.nodes[st.integer(0)] = Node{st.isNull(1) ? store::kTopNode : st.integer(1), st.integer(2)};
    std::vector<qint64> tops;
    for (const auto &[id, node] : s.nodes) {
        if (node.parent != id && s.nodes.contains(node.parent))
            s.children[node.parent].push_back(id);
        else
            tops.push_back(id);
    }
    const auto byOrder = [&s](qint64 a, qint64 b) {
        const Node &na = s.nodes.at(a);
        const Node &nb = s.nodes.at(b);
        return na.order != nb.order ? na.order < nb.order : a < b;
    };
    std::sort(tops.begin(), tops.end(), byOrder);
    for (auto &[parent, kids] : s.children)
        std::sort(kids.begin(), kids.end(), byOrder);
    // Depth first without recursion: a bank's tree may be deep, and a
    // parent loop in a damaged file must not run for ever.
    std::vector<qint64> stack(tops.rbegin(), tops.rend());
    qint64 next = 0;
    while (!stack.empty()) {
        const qint64 id = stack.back();
        stack.pop_back();
        if (!s.rank.try_emplace(id, next).second)
            continue;
        ++next;
        const auto kids = s.children.find(id);
        if (kids != s.children.end())
            stack.insert(stack.end(), kids->second.rbegin(), kids->second.rend());
    }
    return s;
}

// The chapters under the scope's nodes, the nodes themselves included.
std::unordered_set<qint64> chaptersIn(const Syllabus &s, const std::vector<qint64> &scope)
{
    std::unordered_set<qint64> out;
    std::vector<qint64> stack;
    for (const qint64 id : scope) {
        if (!s.nodes.contains(id))
            throw PracticeError(QStringLiteral("the question-bank tree has no node %1").arg(id));
        stack.push_back(id);
    }
    while (!stack.empty()) {
        const qint64 id = stack.back();
        stack.pop_back();
        if (!out.insert(id).second)
            continue;
        const auto kids = s.children.find(id);
        if (kids != s.children.end())
            stack.insert(stack.end(), kids->second.begin(), kids->second.end());
    }
    return out;
}

struct Item {
    qint64 levelId = 0;
    int kind = 0;
    qint64 treeId = 0;
    qint64 code = 0;
    qint64 rank = 0;
    int questions = 0;
    bool inPool = false;
};

struct Question {
    qint64 levelId = 0;
    std::size_t item = 0;
};

struct Bank {
    std::vector<Item> items;
    std::vector<Question> questions;
};

// Rows of a kind's table: a group row (UPPER_LEVEL_ID -1) is an item and
// no question, its sub-rows are its questions; a row under no group is an
// item and its own question.
void readKind(store::Database &db, int kind, Bank &bank)
{
    const store::NodeKindTables *t = store::tablesFor(kind);
    if (!t || !db.tableExists(QLatin1String(t->questionTable))) {
        qCInfo(lcStudy) << "no question table of kind" << kind << "to pick practice from";
        return;
    }
    const bool grouped = kind == store::NodeKind::CaseGroup || kind == store::NodeKind::SharedOption;
    store::Statement st = db.prepare(
        QStringLiteral("select LEVEL_ID, TREE_ID, LEVEL_CODE, %1 from %2")
            .arg(grouped ? QStringLiteral("UPPER_LEVEL_ID") : QStringLiteral("null"), QLatin1String(t->questionTable)));
    struct SubRow {
        qint64 levelId;
        qint64 upper;
    };
    std::vector<SubRow> subs;
    std::unordered_map<qint64, std::size_t> groups;
    while (st.next()) {
        const qint64 upper = st.isNull(3) ? 0 : st.integer(3);
        if (upper != 0 && upper != store::kGroupRow) {
            subs.push_back({st.integer(0), upper});
            continue;
        }
        Item item;
        item.levelId = st.integer(0);
        item.kind = kind;
        item.treeId = st.integer(1);
        item.code = st.isNull(2) ? 0 : st.integer(2);
        if (upper == store::kGroupRow) {
            groups.emplace(item.levelId, bank.items.size());
        } else {
            item.questions = 1;
            bank.questions.push_back({item.levelId, bank.items.size()});
        }
        bank.items.push_back(item);
    }
    qint64 orphans = 0;
    for (const SubRow &sub : subs) {
        const auto group = groups.find(sub.upper);
        if (group == groups.end()) {
            ++orphans;
            continue;
        }
        ++bank.items[group->second].questions;
        bank.questions.push_back({sub.levelId, group->second});
    }
    if (orphans > 0)
        qCWarning(lcStudy) << orphans << "questions of kind" << kind << "name a group the bank does not have; "
                           << "left out of practice sets";
}

// What the log says of each question: answered, ever wrong, last right.
struct Answers {
    std::vector<std::uint8_t> answered;
    std::vector<std::uint8_t> everWrong;
    std::vector<std::uint8_t> lastRight;
};

// One pass over the log in the order the answers were given, each folded
// into its question: the log is not held whole.
Answers readAnswers(store::Database &db, const Bank &bank)
{
    const std::size_t n = bank.questions.size();
    Answers a{std::vector<std::uint8_t>(n), std::vector<std::uint8_t>(n), std::vector<std::uint8_t>(n)};
    if (!db.tableExists(QStringLiteral("ZT_REVIEW_LOG")))
        return a;
    std::unordered_map<ItemKey, std::size_t, KeyHash> index;
    index.reserve(n);
    for (std::size_t q = 0; q < n; ++q)
        index.emplace(ItemKey{bank.questions[q].levelId, bank.items[bank.questions[q].item].kind}, q);
    store::Statement st =
        db.prepare(QStringLiteral("select LEVEL_ID, LEVEL_TYPE, IS_RIGHT from ZT_REVIEW_LOG order by ID"));
    while (st.next()) {
        const auto it = index.find(ItemKey{st.integer(0), bankKindOf(st.integer(1))});
        if (it == index.end())
            continue;
        const bool right = st.integer(2) != 0;
        a.answered[it->second] = 1;
        a.everWrong[it->second] |= right ? 0 : 1;
        a.lastRight[it->second] = right ? 1 : 0;
    }
    return a;
}

// The book and the favourites hold a question by its id, under whichever
// level type it was filed (a case question answered in the exam and in its
// chapter is one question); a group filed as a whole counts as well.
std::unordered_set<qint64> collected(store::Database &db, int function)
{
    std::unordered_set<qint64> out;
    if (!db.tableExists(QStringLiteral("tbl_collect")))
        return out;
    store::Statement st = db.prepare(QStringLiteral("select LEVEL_ID from tbl_collect where FUNCTION_TYPE=?1"));
    st.bind(1, function);
    while (st.next())
        out.insert(st.integer(0));
    return out;
}

// 薄弱章节: a chapter's share right is the share of its answered questions
// whose last answer was right; only chapters with kWeakChapterMinAnswered
// questions answered or more are ranked. The weakest chapters are taken,
// from the lowest share up (ties in syllabus order), until they hold the
// set's count of items: a set of twenty is not cut short to the one
// weakest chapter's eight questions, nor does it reach into chapters that
// are going well while the weakest ones have enough.
std::unordered_set<qint64> weakChapters(const Bank &bank, const Answers &answers, int count)
{
    struct Chapter {
        qint64 treeId = 0;
        qint64 rank = 0;
        int answered = 0;
        int right = 0;
        int items = 0;
    };
    std::unordered_map<qint64, Chapter> chapters;
    for (const Item &item : bank.items) {
        Chapter &c = chapters[item.treeId];
        c.treeId = item.treeId;
        c.rank = item.rank;
        c.items += item.questions > 0 ? 1 : 0;
    }
    for (std::size_t q = 0; q < bank.questions.size(); ++q) {
        if (!answers.answered[q])
            continue;
        Chapter &c = chapters[bank.items[bank.questions[q].item].treeId];
        ++c.answered;
        c.right += answers.lastRight[q];
    }
    std::vector<Chapter> ranked;
    for (const auto &[id, c] : chapters)
        if (c.answered >= kWeakChapterMinAnswered)
            ranked.push_back(c);
    std::sort(ranked.begin(), ranked.end(), [](const Chapter &a, const Chapter &b) {
        // a.right / a.answered < b.right / b.answered, without rounding.
        const qint64 l = qint64(a.right) * b.answered;
        const qint64 r = qint64(b.right) * a.answered;
        if (l != r)
            return l < r;
        return a.rank != b.rank ? a.rank < b.rank : a.treeId < b.treeId;
    });
    std::unordered_set<qint64> out;
    int held = 0;
    for (const Chapter &c : ranked) {
        if (held >= count)
            break;
        out.insert(c.treeId);
        held += c.items;
    }
    return out;
}

} // namespace

std::vector<PracticeItem> pickPractice(store::Database &db, const PracticeSettings &settings)
{
    if (settings.count < 1)
        throw PracticeError(QStringLiteral("a set needs a count of 1 or more, not %1").arg(settings.count));
    std::vector<int> kinds = settings.kinds.empty() ? std::vector<int>(kPracticeKinds.begin(), kPracticeKinds.end())
                                                    : settings.kinds;
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    for (const int k : kinds)
        if (std::find(kPracticeKinds.begin(), kPracticeKinds.end(), k) == kPracticeKinds.end())
            throw PracticeError(QStringLiteral("no practice set holds questions of kind %1 (kinds: 1, 2, 3, 8)").arg(k));

    const Syllabus syllabus = readSyllabus(db);
    const std::unordered_set<qint64> scope = chaptersIn(syllabus, settings.scope);

    Bank all;
    for (const int k : kinds)
        readKind(db, k, all);
    // Only the items in scope that hold a question; their questions follow.
    Bank bank;
    std::vector<std::size_t> kept(all.items.size(), std::numeric_limits<std::size_t>::max());
    for (std::size_t i = 0; i < all.items.size(); ++i) {
        Item item = all.items[i];
        if (item.questions == 0 || (!settings.scope.empty() && !scope.contains(item.treeId)))
            continue;
        item.rank = syllabus.rankOf(item.treeId);
        kept[i] = bank.items.size();
        bank.items.push_back(item);
    }
    for (const Question &q : all.questions)
        if (kept[q.item] != std::numeric_limits<std::size_t>::max())
            bank.questions.push_back({q.levelId, kept[q.item]});

    const PracticePool pool = settings.pool;
    if (pool == PracticePool::All) {
        for (Item &item : bank.items)
            item.inPool = true;
    } else if (pool == PracticePool::Book || pool == PracticePool::Favourites) {
        const auto ids = collected(db, pool == PracticePool::Book ? store::CollectKind::WrongBook
                                                                  : store::CollectKind::Favourite);
        for (Item &item : bank.items)
            item.inPool = ids.contains(item.levelId);
        for (const Question &q : bank.questions)
            bank.items[q.item].inPool = bank.items[q.item].inPool || ids.contains(q.levelId);
    } else {
        const Answers answers = readAnswers(db, bank);
        std::unordered_set<qint64> weak;
        if (pool == PracticePool::Weak)
            weak = weakChapters(bank, answers, settings.count);
        for (std::size_t q = 0; q < bank.questions.size(); ++q) {
            Item &item = bank.items[bank.questions[q].item];
            switch (pool) {
            case PracticePool::Never:
                item.inPool = item.inPool || !answers.answered[q];
                break;
            case PracticePool::Wrong:
                item.inPool = item.inPool || answers.everWrong[q];
                break;
            case PracticePool::LastWrong:
                item.inPool = item.inPool || (answers.answered[q] && !answers.lastRight[q]);
                break;
            case PracticePool::Weak:
                item.inPool = weak.contains(item.treeId);
                break;
            default:
                break;
            }
        }
    }

    // The pool in syllabus order: the order a syllabus set keeps, and a
    // base for the shuffle that does not hang on the order rows are read in.
    std::vector<const Item *> chosen;
    for (const Item &item : bank.items)
        if (item.inPool)
            chosen.push_back(&item);
    std::sort(chosen.begin(), chosen.end(), [](const Item *a, const Item *b) {
        if (a->rank != b->rank)
            return a->rank < b->rank;
        if (a->treeId != b->treeId)
            return a->treeId < b->treeId;
        if (a->kind != b->kind)
            return a->kind < b->kind;
        return a->code != b->code ? a->code < b->code : a->levelId < b->levelId;
    });
    const std::size_t take = std::min(chosen.size(), static_cast<std::size_t>(settings.count));
    if (settings.order == PracticeOrder::Random) {
        // The first `take` steps of a Fisher-Yates shuffle.
        base::SplitMix random(settings.seed);
        for (std::size_t i = 0; i < take; ++i)
            std::swap(chosen[i], chosen[i + random.below(chosen.size() - i)]);
    }
    std::vector<PracticeItem> out;
    out.reserve(take);
    for (std::size_t i = 0; i < take; ++i)
        out.push_back(PracticeItem{chosen[i]->levelId, chosen[i]->kind});
    qCDebug(lcStudy) << "practice set of" << out.size() << "items from a pool of" << chosen.size();
    return out;
}

QString practicePoolName(PracticePool pool)
{
    switch (pool) {
    case PracticePool::Never:
        return QStringLiteral("never");
    case PracticePool::Wrong:
        return QStringLiteral("wrong");
    case PracticePool::Book:
        return QStringLiteral("book");
    case PracticePool::Favourites:
        return QStringLiteral("favourites");
    case PracticePool::LastWrong:
        return QStringLiteral("lastwrong");
    case PracticePool::Weak:
        return QStringLiteral("weak");
    case PracticePool::All:
        break;
    }
    return QStringLiteral("all");
}

std::optional<PracticePool> practicePoolFromName(const QString &name)
{
    for (const PracticePool p : {PracticePool::Never, PracticePool::Wrong, PracticePool::Book, PracticePool::Favourites,
                                 PracticePool::LastWrong, PracticePool::Weak, PracticePool::All})
        if (practicePoolName(p) == name)
            return p;
    return std::nullopt;
}

} // namespace study
