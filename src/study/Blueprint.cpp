/*
 * Reads the exam's parts from problem_type_config and each part's groups of question keys from the
 * level table its rule draws from. blueprintOf then prices every bank question: its points if
 * drawn, and those points times its chance of being drawn, plus each part's points and share of
 * the paper. readPaperSources comes first, and the bank must be in key order because bankIndexOf
 * searches it by halves. Parts are priced in config order, each passing its usual value to the
 * next as previousCents. With no parts, no valueCents or no part with questions, every question is
 * drawn and a hundred points are shared evenly.
 */
#include "study/Blueprint.h"

#include "store/Codes.h"
#include "store/Database.h"
#include "study/StudyLog.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace study {

namespace {

// Where the paper draws each kind of row from: the bank's table, the group
// rows' own LEVEL_TYPE where the table holds two kinds of group, and the
// bank kind of the questions.
struct DrawSource {
    int drawnKind;
    const char *table;
    int groupRowKind; // -1: any
    int bankKind;
    // The kind every key read from this table gets, sub-questions included.
    bool grouped;
};

// Shared stems and cases live in one table, so only groupRowKind keeps one part from taking the
// other's groups.
const DrawSource kDrawSources[] = {
    {store::PaperKind::Single, "ICOM_RADIO_LEVEL_TABLE", -1, store::NodeKind::Single, false},
    {store::PaperKind::SharedOption, "ICOM_B_RADIO_LEVEL_TABLE", -1, store::NodeKind::SharedOption, true},
    {store::PaperKind::SharedStem, "ICOM_ALL_LEVEL_TABLE", store::CaseRowKind::SharedStem, store::NodeKind::CaseGroup,
     true},
    {store::PaperKind::CaseAnalysis, "ICOM_ALL_LEVEL_TABLE", store::CaseRowKind::CaseAnalysis,
     store::NodeKind::CaseGroup, true},
};

const DrawSource *drawSourceOf(int drawnKind)
{
    for (const DrawSource &s : kDrawSources)
        if (s.drawnKind == drawnKind)
            return &s;
    // No source for the drawn kind: readPaperSources leaves the part without groups, which ends
    // the paper at that part.
    return nullptr;
}

std::vector<std::vector<ItemKey>> readGroups(store::Database &db, const DrawSource &source)
{
    std::vector<std::vector<ItemKey>> groups;
    const QString table = QLatin1String(source.table);
    if (!db.tableExists(table))
        return groups;
    if (!source.grouped) {
        // The paper draws by rowid; the order here is only for repeatable output.
        store::Statement st = db.prepare(QStringLiteral("select LEVEL_ID from %1 order by rowid").arg(table));
        while (st.next())
            groups.push_back({ItemKey{st.integer(0), source.bankKind}});
        return groups;
    }
    QString groupSql = QStringLiteral("select LEVEL_ID from %1 where UPPER_LEVEL_ID = %2").arg(table).arg(store::kGroupRow);
    if (source.groupRowKind >= 0)
        groupSql += QStringLiteral(" and LEVEL_TYPE = %1").arg(source.groupRowKind);
    store::Statement groupRows = db.prepare(groupSql + QStringLiteral(" order by rowid"));
    // Maps a group row's LEVEL_ID to its slot in groups, so sub-rows can be placed in one pass.
    QHash<qint64, qsizetype> groupOf;
    while (groupRows.next()) {
        groupOf.insert(groupRows.integer(0), static_cast<qsizetype>(groups.size()));
        groups.emplace_back();
    }
    if (groups.empty())
        return groups;
    // LEVEL_CODE then rowid order becomes the order of each group's members; sub-rows of a group
    // row not picked above, such as the other kind in a shared table, find no slot and are
    // dropped.
    store::Statement subs = db.prepare(
        QStringLiteral("select LEVEL_ID, UPPER_LEVEL_ID from %1 where UPPER_LEVEL_ID <> %2 order by LEVEL_CODE, rowid")
            .arg(table)
            .arg(store::kGroupRow));
    while (subs.next()) {
        const auto g = groupOf.constFind(subs.integer(1));
        if (g != groupOf.constEnd())
            groups[static_cast<std::size_t>(*g)].push_back(ItemKey{subs.integer(0), source.bankKind});
    }
    return groups;
}

// Binary search, so bank must be sorted ascending by key; -1 when the key is not there.
qsizetype bankIndexOf(std::span<const BankQuestion> bank, const ItemKey &key)
{
    const auto it = std::lower_bound(bank.begin(), bank.end(), key,
                                     [](const BankQuestion &q, const ItemKey &k) { return q.key < k; });
    return it != bank.end() && it->key == key ? it - bank.begin() : -1;
}

// Every question drawn, a hundred points shared evenly.
Blueprint evenBlueprint(std::span<const BankQuestion> bank)
{
    // Each question is a group of one, drawn for sure, so value equals weight: with 4 questions
    // groupStart is 0,1,2,3,4 and each weighs 25. An empty bank gives one part with no members and
    // no points.
    Blueprint bp;
    const auto n = bank.size();
    const double each = n > 0 ? 100.0 / double(n) : 0.0;
    bp.value.assign(n, each);
    bp.weight.assign(n, each);
    BlueprintPart part;
    for (std::size_t i = 0; i < n; ++i) {
        part.members.push_back(static_cast<qint32>(i));
        part.groupStart.push_back(static_cast<qint32>(i + 1));
    }
    part.candidates = static_cast<int>(n);
    part.draws = part.candidates;
    part.title = QStringLiteral("全部题目");
    part.points = n > 0 ? 100.0 : 0.0;
    part.share = n > 0 ? 1.0 : 0.0;
    bp.parts.push_back(std::move(part));
    bp.paperPoints = bp.parts.front().points;
    return bp;
}

} // namespace

Blueprint blueprintOf(std::span<const PaperPartSource> sources, const PaperRules &rules,
                      std::span<const BankQuestion> bank)
{
    if (sources.empty() || !rules.valueCents)
        return evenBlueprint(bank);
    Blueprint bp;
    bp.fromPaper = true;
    bp.valueCents = rules.valueCents;
    bp.value.assign(bank.size(), 0.0);
    bp.weight.assign(bank.size(), 0.0);
    qint64 previousCents = 0;
    for (const PaperPartSource &source : sources) {
        // The first rule for the row's question kind decides the part; a row with no rule stops
        // the paper, so later parts are not scored.
        const auto rule = std::find_if(rules.parts.begin(), rules.parts.end(), [&](const PaperRules::Part &p) {
            return p.questionKind == source.questionKind;
        });
        if (rule == rules.parts.end())
            break;
        BlueprintPart part;
        part.subjectTypeId = source.subjectTypeId;
        part.title = source.title;
        part.drawnKind = rule->drawnKind;
        // Keys the bank lacks are skipped, but the group still gets its groupStart entry, so it
        // stays a candidate even when empty.
        for (const std::vector<ItemKey> &group : source.groups) {
            for (const ItemKey &key : group) {
                const qsizetype i = bankIndexOf(bank, key);
                if (i >= 0)
                    part.members.push_back(static_cast<qint32>(i));
            }
            part.groupStart.push_back(static_cast<qint32>(part.members.size()));
        }
        part.candidates = part.groupCount();
        part.draws = std::min(rule->count, part.candidates);
        const auto total = static_cast<double>(part.members.size());
        if (part.draws <= 0 || part.members.empty())
            break; // the exam scores no part after one without questions

        // Groups are drawn uniformly without repeats: 40 drawn from 200 gives each 0.2.
        const double drawChance = double(part.draws) / double(part.candidates);
        for (int g = 0; g < part.groupCount(); ++g) {
            const auto begin = static_cast<std::size_t>(part.groupStart[static_cast<std::size_t>(g)]);
            const auto end = static_cast<std::size_t>(part.groupStart[static_cast<std::size_t>(g) + 1]);
            const auto size = static_cast<double>(end - begin);
            if (size == 0.0)
                continue;
            // Expected questions on a paper that draws this group: its own size plus the other
            // draws at the mean size of the other groups. With 30 questions in 10 groups, a group
            // of 5 and 4 draws: (30 − 5) / 9 ≈ 2.78, 5 + 3 × 2.78 ≈ 13.3, count 13. For single
            // questions this is just draws.
            const double otherMean = part.candidates > 1 ? (total - size) / double(part.candidates - 1) : 0.0;
            const double questions = size + double(part.draws - 1) * otherMean;
            const int count = std::max(1, static_cast<int>(std::lround(questions)));
            const double value = double(rules.valueCents(part.subjectTypeId, count, previousCents)) / 100.0;
            for (std::size_t m = begin; m < end; ++m) {
                const auto i = static_cast<std::size_t>(part.members[m]);
                bp.value[i] = value;
                bp.weight[i] = value * drawChance;
                part.points += value * drawChance;
            }
        }
        // The part's expected size, draws times mean group size (4 × 30 / 10 = 12), prices the
        // value handed to the next part.
        const int usualCount = std::max(1, static_cast<int>(std::lround(double(part.draws) * total / part.candidates)));
        previousCents = rules.valueCents(part.subjectTypeId, usualCount, previousCents);
        bp.paperPoints += part.points;
        bp.parts.push_back(std::move(part));
    }
    if (bp.parts.empty()) {
        qCInfo(lcStudy) << "the exam's parts find no questions in the bank; every question weighs alike";
        return evenBlueprint(bank);
    }
    for (BlueprintPart &part : bp.parts)
        part.share = bp.paperPoints > 0.0 ? part.points / bp.paperPoints : 0.0;
    return bp;
}

// All config rows are read first, then those whose kind has a rule get their groups. A part whose
// groups fail to read is logged and keeps none, so blueprintOf ends the paper there.
std::vector<PaperPartSource> readPaperSources(store::Database &db, const PaperRules &rules)
{
    std::vector<PaperPartSource> out;
    if (!db.tableExists(QStringLiteral("problem_type_config")))
        return out;
    store::Statement config = db.prepare(
        QStringLiteral("select SUBJECT_TYPE_ID, SUBJECT_TYPE_TITLE, Real_Type_id from problem_type_config"));
    while (config.next()) {
        PaperPartSource part;
        part.subjectTypeId = config.integer(0);
        part.title = config.text(1);
        part.questionKind = static_cast<int>(config.integer(2));
        out.push_back(std::move(part));
    }
    for (PaperPartSource &part : out) {
        const auto rule = std::find_if(rules.parts.begin(), rules.parts.end(), [&](const PaperRules::Part &p) {
            return p.questionKind == part.questionKind;
        });
        if (rule == rules.parts.end())
            continue;
        if (const DrawSource *source = drawSourceOf(rule->drawnKind)) {
            try {
                // Assigned only once the whole read succeeds, so a failure leaves no half-read
                // groups.
                part.groups = readGroups(db, *source);
            } catch (const store::DbError &e) {
                qCWarning(lcStudy) << "the exam's part" << part.subjectTypeId << "not read:" << e.message();
            }
        }
    }
    return out;
}

} // namespace study
