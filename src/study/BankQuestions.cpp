/*
 * Lists every question in the bank, kind by kind, with its answer form, option count and guess
 * chance, for the memory model. guessesFor matches a review history's items against that list.
 * readBankQuestions runs one statement per kind from questionsSql, and formOf and the option count
 * read its six columns by position. A kind whose tables are missing is skipped, and a kind whose
 * statement fails is logged and skipped, so the list can be partial. The result is sorted by key,
 * which guessesFor relies on.
 */
#include "study/BankQuestions.h"

#include "store/Codes.h"
#include "store/Database.h"
#include "study/StudyLog.h"

#include <algorithm>

namespace study {

namespace {

using store::NodeKind::CaseGroup;
using store::NodeKind::Exercise;
using store::NodeKind::Multiple;
using store::NodeKind::Reading;
using store::NodeKind::SharedOption;
using store::NodeKind::Single;
using store::NodeKind::Subjective;

// What one kind's statement yields per question: LEVEL_ID, TREE_ID, its own
// row kind, its group's row kind, its option rows and its group's letters.
QString questionsSql(const store::NodeKindTables &t)
{
    const QString table = QLatin1String(t.questionTable);
    // A correlated count of each question's option rows; a kind without an option table counts 0.
    const QString optionCount = t.optionTable ? QStringLiteral("(select count(*) from %1 o where o.LEVEL_ID=q.LEVEL_ID)")
                                                    .arg(QLatin1String(t.optionTable))
                                              : QStringLiteral("0");
    switch (t.kind) {
    case Single:
    case Multiple:
        return QStringLiteral("select q.LEVEL_ID, q.TREE_ID, null, null, %1, null from %2 q").arg(optionCount, table);
    case CaseGroup:
        // Rows whose parent is kGroupRow are left out. coalesce turns a null parent into 0 first,
        // since a plain "null <> x" is null and would drop the row. The self-join puts the group
        // row's LEVEL_TYPE in column 3.
        return QStringLiteral("select q.LEVEL_ID, q.TREE_ID, q.LEVEL_TYPE, g.LEVEL_TYPE, %1, null from %2 q "
                              "left join %2 g on g.LEVEL_ID=q.UPPER_LEVEL_ID where coalesce(q.UPPER_LEVEL_ID, 0) <> %3")
            .arg(optionCount, table)
            .arg(store::kGroupRow);
    case Exercise:
        // A row of its own kind at the top is a question; a group's rows
        // (shared stem, case, option list) are not, their sub-rows are.
        return QStringLiteral("select q.LEVEL_ID, q.TREE_ID, q.LEVEL_TYPE, g.LEVEL_TYPE, %1, g.Answer_Count from %2 q "
                              "left join %2 g on g.LEVEL_ID=q.UPPER_LEVEL_ID where coalesce(q.UPPER_LEVEL_ID, 0) <> %3 or "
                              "q.LEVEL_TYPE not in (%4, %5, %6)")
            .arg(optionCount, table)
            .arg(store::kGroupRow)
            .arg(store::ExerciseRowKind::GroupSingle)
            .arg(store::ExerciseRowKind::GroupMultiple)
            .arg(store::ExerciseRowKind::SharedOption);
    case Subjective:
        return QStringLiteral("select q.LEVEL_ID, q.TREE_ID, null, null, 0, null from %1 q where coalesce(q.UPPER_LEVEL_ID, 0) <> %2")
            .arg(table)
            .arg(store::kGroupRow);
    case SharedOption:
    case Reading:
        // Column 5 is the group's Answer_Count: these questions take their letters from the
        // group's shared list.
        return QStringLiteral("select q.LEVEL_ID, q.TREE_ID, null, null, 0, g.Answer_Count from %1 q "
                              "left join %1 g on g.LEVEL_ID=q.UPPER_LEVEL_ID where coalesce(q.UPPER_LEVEL_ID, 0) <> %2")
            .arg(table)
            .arg(store::kGroupRow);
    // Any other kind gets an empty statement, which readBankQuestions skips.
    default:
        return QString();
    }
}

AnswerForm formOf(int kind, const store::Statement &st)
{
    // A null becomes -1, which matches no row kind, so the fallbacks below apply.
    const auto own = st.isNull(2) ? -1 : st.integer(2);
    const auto group = st.isNull(3) ? -1 : st.integer(3);
    switch (kind) {
    case Multiple:
        return AnswerForm::Multiple;
    case Subjective:
        return AnswerForm::FreeText;
    case CaseGroup:
        // A case group's form follows its group: a question under a case-analysis group takes
        // several letters, and any other takes one.
        return group == store::CaseRowKind::CaseAnalysis ? AnswerForm::Multiple : AnswerForm::Single;
    case Exercise:
        if (own == store::ExerciseRowKind::Subjective)
            return AnswerForm::FreeText;
        // An exercise row is Multiple when it is a multiple row itself or sits under a multiple
        // group. Any other row, a shared-option one included, is Single.
        return own == store::ExerciseRowKind::Multiple || group == store::ExerciseRowKind::GroupMultiple
                   ? AnswerForm::Multiple
                   : AnswerForm::Single;
    default:
        return AnswerForm::Single;
    }
}

} // namespace

std::vector<BankQuestion> readBankQuestions(store::Database &db)
{
    std::vector<BankQuestion> out;
    for (const store::NodeKindTables &t : store::kNodeKinds) {
        const QString sql = questionsSql(t);
        // Missing tables make a kind contribute nothing instead of failing the prepare.
        if (sql.isEmpty() || !db.tableExists(QLatin1String(t.questionTable)) ||
            (t.optionTable && !db.tableExists(QLatin1String(t.optionTable))))
            continue;
        try {
            store::Statement st = db.prepare(sql);
            while (st.next()) {
                BankQuestion q;
                q.key = ItemKey{st.integer(0), t.kind};
                q.treeId = st.integer(1);
                q.form = formOf(t.kind, st);
                // Options of its own, else the letters of its group's list.
                q.options = static_cast<int>(st.integer(4) > 0 ? st.integer(4) : st.isNull(5) ? 0 : st.integer(5));
                q.guess = guessChance(q.form, q.options);
                out.push_back(q);
            }
        } catch (const store::DbError &e) {
            qCWarning(lcStudy) << "questions of kind" << t.kind << "not read for the memory model:" << e.message();
        }
    }
    // Sorted by key so that guessesFor can search it with lower_bound.
    std::sort(out.begin(), out.end(), [](const BankQuestion &a, const BankQuestion &b) { return a.key < b.key; });
    return out;
}

// The fallback for an item the bank no longer lists: its kind's form with kUsualOptions options.
double guessOfKind(int kind)
{
    switch (kind) {
    case Multiple:
        return guessChance(AnswerForm::Multiple, kUsualOptions);
    case Subjective:
        return guessChance(AnswerForm::FreeText, 0);
    default:
        return guessChance(AnswerForm::Single, kUsualOptions);
    }
}

std::vector<double> guessesFor(const ReviewHistory &history, std::span<const BankQuestion> bank)
{
    std::vector<double> out(history.items.size());
    auto it = bank.begin();
    for (std::size_t i = 0; i < history.items.size(); ++i) {
        // Both in key order: one pass.
        it = std::lower_bound(it, bank.end(), history.items[i],
                              [](const BankQuestion &q, const ItemKey &k) { return q.key < k; });
        // An item with no matching bank question gets its kind's default guess.
        out[i] = it != bank.end() && it->key == history.items[i] ? it->guess : guessOfKind(history.items[i].kind);
    }
    return out;
}

} // namespace study
