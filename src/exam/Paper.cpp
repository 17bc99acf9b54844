#include "exam/Paper.h"

#include "exam/ExamLog.h"
#include "exam/RandomSource.h"
#include "store/Codes.h"
#include "store/Database.h"

#include <QList>
#include <QVariant>

#include <QElapsedTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace exam {

namespace {

using store::Database;
using store::Statement;

// Where a part's items, their sub-questions and their options live in the bank.
struct PartSource {
    const char *candidates;   // rowids of every item the part may draw
    const char *item;         // one item by rowid
    const char *subQuestions; // a group's sub-questions by its LEVEL_ID; nullptr: none
    const char *itemOptions;  // option table of the item itself; nullptr: none
    const char *subOptions;   // option table of the sub-questions; nullptr: none
};

// The columns every item and sub-question query returns, in this order.
enum Column { LevelId, SubjectId, UpperLevelId, LevelValue, ExplainValue, TreeId, ConfigId, Answer };

// Only shared-option rows carry a drop-down answer; the other tables have no such column.
const PartSource kSources[] = {
    {"select rowid from ICOM_RADIO_LEVEL_TABLE",
     "select LEVEL_ID, SUBJECT_ID, NULL, LEVEL_VALUE, EXPLAIN_VALUE, TREE_ID, CONFIG_ID, NULL "
     "from ICOM_RADIO_LEVEL_TABLE where rowid = ?",
     nullptr, "ICOM_RADIO_QUESTION_TABLE", nullptr},
    {"select rowid from ICOM_B_RADIO_LEVEL_TABLE where UPPER_LEVEL_ID = -1",
     "select LEVEL_ID, SUBJECT_ID, UPPER_LEVEL_ID, LEVEL_VALUE, EXPLAIN_VALUE, TREE_ID, CONFIG_ID, ANSWER "
     "from ICOM_B_RADIO_LEVEL_TABLE where rowid = ?",
     "select LEVEL_ID, SUBJECT_ID, UPPER_LEVEL_ID, LEVEL_VALUE, EXPLAIN_VALUE, TREE_ID, CONFIG_ID, ANSWER "
     "from ICOM_B_RADIO_LEVEL_TABLE where UPPER_LEVEL_ID = ? order by LEVEL_CODE, rowid",
     "ICOM_CHECK_QUESTION_TABLE", nullptr},
    {"select rowid from ICOM_ALL_LEVEL_TABLE where UPPER_LEVEL_ID = -1 and LEVEL_TYPE = 0",
     "select LEVEL_ID, SUBJECT_ID, UPPER_LEVEL_ID, LEVEL_VALUE, EXPLAIN_VALUE, TREE_ID, CONFIG_ID, NULL "
     "from ICOM_ALL_LEVEL_TABLE where rowid = ?",
     "select LEVEL_ID, SUBJECT_ID, UPPER_LEVEL_ID, LEVEL_VALUE, EXPLAIN_VALUE, TREE_ID, CONFIG_ID, NULL "
     "from ICOM_ALL_LEVEL_TABLE where UPPER_LEVEL_ID = ? order by LEVEL_CODE, rowid",
     nullptr, "ICOM_ALL_QUESTION_TABLE"},
    {"select rowid from ICOM_ALL_LEVEL_TABLE where UPPER_LEVEL_ID = -1 and LEVEL_TYPE = 1",
     "select LEVEL_ID, SUBJECT_ID, UPPER_LEVEL_ID, LEVEL_VALUE, EXPLAIN_VALUE, TREE_ID, CONFIG_ID, NULL "
     "from ICOM_ALL_LEVEL_TABLE where rowid = ?",
     "select LEVEL_ID, SUBJECT_ID, UPPER_LEVEL_ID, LEVEL_VALUE, EXPLAIN_VALUE, TREE_ID, CONFIG_ID, NULL "
     "from ICOM_ALL_LEVEL_TABLE where UPPER_LEVEL_ID = ? order by LEVEL_CODE, rowid",
     nullptr, "ICOM_ALL_QUESTION_TABLE"},
};
static_assert(std::size(kSources) == kPaperParts.size());

// Options keep the order the bank stores them in.
QString copyOptionsSql(const char *optionTable)
{
    return QStringLiteral("insert into ICOM_Person_Machine_Answer "
                          "(LEVEL_ID, QUESTION_ID, QUESTION_VALUE, IF_RIGHT, QUESTION_CODE) "
                          "select LEVEL_ID, QUESTION_ID, QUESTION_VALUE, IF_RIGHT, QUESTION_CODE from %1 "
                          "where LEVEL_ID = ? order by rowid")
        .arg(QLatin1String(optionTable));
}

struct Row {
    QVariant levelId, subjectId, upperLevelId, levelValue, explainValue, treeId, configId, answer;
};

Row readRow(const Statement &st)
{
    return Row{st.value(LevelId),      st.value(SubjectId), st.value(UpperLevelId), st.value(LevelValue),
               st.value(ExplainValue), st.value(TreeId),    st.value(ConfigId),     st.value(Answer)};
}

class Assembler {
public:
    explicit Assembler(Database &db)
        : m_db(db),
          m_insertRow(db.prepare(QStringLiteral(
              "insert into ICOM_Person_Machine (LEVEL_ID, SUBJECT_ID, UPPER_LEVEL_ID, LEVEL_VALUE, LEVEL_CODE, "
              "EXPLAIN_VALUE, LEVEL_TYPE, LSID, TREE_ID, SERINO, ANSWER, IF_TRUE, CONFIG_ID) "
              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
    {
    }

    // Draws `part.count` items (all there are when the bank holds fewer), in
    // random order, and numbers them from the block's first LSID.
    QList<std::pair<QVariant, int>> drawItems(const PaperPart &part, const PartSource &source, RandomSource &random)
    {
        QList<qint64> candidates;
        Statement list = m_db.prepare(QString::fromLatin1(source.candidates));
        while (list.next())
            candidates.append(list.integer(0));
        // The rowids come in whatever order the cheapest index gives (reading
        // them from an index spares decrypting every page of a large table);
        // sorted, the draw depends on the seed and the bank alone.
        std::sort(candidates.begin(), candidates.end());

        // A partial Fisher-Yates shuffle: a uniform sample without repetition, in random order.
        const qsizetype take = std::min<qsizetype>(part.count, candidates.size());
        for (qsizetype i = 0; i < take; ++i) {
            const auto j = i + static_cast<qsizetype>(random.below(static_cast<quint64>(candidates.size() - i)));
            std::swap(candidates[i], candidates[j]);
        }

        Statement item = m_db.prepare(QString::fromLatin1(source.item));
        std::optional<Statement> options;
        if (source.itemOptions)
            options.emplace(m_db.prepare(copyOptionsSql(source.itemOptions)));

        QList<std::pair<QVariant, int>> groups; // LEVEL_ID and LSID of each drawn item
        for (qsizetype i = 0; i < take; ++i) {
            item.reset();
            item.bind(1, candidates[i]);
            if (!item.next())
                continue;
            Row row = readRow(item);
            row.upperLevelId = QVariant(); // a top-level row names no group
            if (part.kind != store::PaperKind::SharedOption)
                row.answer = QVariant();
            const int lsid = part.firstItemLsid + static_cast<int>(groups.size());
            insert(row, lsid, lsid, part.kind, QString::number(lsid));
            if (options)
                copyOptions(*options, row.levelId);
            groups.append({row.levelId, lsid});
        }
        return groups;
    }

    // Copies the sub-questions of the drawn groups, numbering them on from `lastLsid`.
    int copySubQuestions(const PaperPart &part, const PartSource &source,
                         const QList<std::pair<QVariant, int>> &groups, int &lastLsid)
    {
        Statement subs = m_db.prepare(QString::fromLatin1(source.subQuestions));
        std::optional<Statement> options;
        if (source.subOptions)
            options.emplace(m_db.prepare(copyOptionsSql(source.subOptions)));

        int copied = 0;
        for (const auto &[groupId, groupLsid] : groups) {
            subs.reset();
            subs.bind(1, groupId);
            int position = 0;
            while (subs.next()) {
                const Row row = readRow(subs);
                ++position;
                ++lastLsid;
                ++copied;
                insert(row, position, lastLsid, part.subKind,
                       QStringLiteral("%1.%2").arg(groupLsid).arg(position));
                if (options)
                    copyOptions(*options, row.levelId);
            }
        }
        return copied;
    }

private:
    void insert(const Row &row, int levelCode, int lsid, int kind, const QString &serino)
    {
        m_insertRow.bind(1, row.levelId)
            .bind(2, row.subjectId)
            .bind(3, row.upperLevelId)
            .bind(4, row.levelValue)
            .bind(5, levelCode)
            .bind(6, row.explainValue)
            .bind(7, kind)
            .bind(8, lsid)
            .bind(9, row.treeId)
            .bind(10, serino)
            .bind(11, row.answer)
            .bind(12, store::AnswerState::Unanswered)
            .bind(13, row.configId);
        m_insertRow.run();
    }

    static void copyOptions(Statement &options, const QVariant &levelId)
    {
        options.bind(1, levelId);
        options.run();
    }

    Database &m_db;
    Statement m_insertRow;
};

} // namespace

PaperSummary assemblePaper(store::Database &db, RandomSource &random)
{
    QElapsedTimer timer;
    timer.start();
    // A savepoint, so a caller can start the exam's session in the same
    // commit; alone it commits as a transaction would.
    store::Savepoint transaction(db, "draw_paper");
    db.exec(QStringLiteral("delete from ICOM_Person_Machine"));
    db.exec(QStringLiteral("delete from ICOM_Person_Machine_Answer"));

    Assembler assembler(db);
    PaperSummary summary;
    std::array<QList<std::pair<QVariant, int>>, kPaperParts.size()> drawn;
    for (std::size_t p = 0; p < kPaperParts.size(); ++p) {
        drawn[p] = assembler.drawItems(kPaperParts[p], kSources[p], random);
        summary.drawn[p] = static_cast<int>(drawn[p].size());
    }
    const qint64 drawMs = timer.elapsed();

    // Single-answer items are questions themselves; the groups' sub-questions
    // follow them without a gap, so question k is always LSID k.
    int lastLsid = summary.drawn[0];
    summary.questions[0] = summary.drawn[0];
    for (std::size_t p = 1; p < kPaperParts.size(); ++p)
        summary.questions[p] = assembler.copySubQuestions(kPaperParts[p], kSources[p], drawn[p], lastLsid);
    summary.questionCount = lastLsid;
    const qint64 copyMs = timer.elapsed();

    transaction.release();
    qCDebug(lcExam) << "paper drawn:" << summary.questionCount << "questions; items drawn in" << drawMs
                    << "ms, groups filled by" << copyMs << "ms, kept by" << timer.elapsed() << "ms";
    return summary;
}

} // namespace exam
