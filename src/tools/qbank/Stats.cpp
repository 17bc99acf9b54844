/*
 * Writes the text reports of the qbank stats commands: row counts per table, chapter and question
 * counts per node kind, per-chapter and per-day study figures, and the exam history. writeStats
 * only reads the database. writeChapterFigures and writeDayFigures first call
 * study::refreshStudySums, so the summaries they read are current. writeExamFigures puts one part
 * column in its header for each problem_type_config row.
 */
#include "tools/qbank/Stats.h"

#include "exam/ExamHistory.h"
#include "store/BankSize.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "study/Stats.h"

#include <map>

namespace qbank {

void writeStats(store::Database &db, QTextStream &out)
{
    out << "database: " << db.path() << '\n';
    // A missing table is reported and skipped, so a partial database still gets a full report.
    for (const QString &table : store::allTables()) {
        if (!db.tableExists(table)) {
            out << "table " << table << ": missing\n";
            continue;
        }
        // Table names come from the schema's own list, never from input.
        store::Statement st = db.prepare(QStringLiteral("select count(*) from %1").arg(table));
        // count(*) always yields exactly one row, so next() is not checked.
        st.next();
        out << "table " << table << ": " << st.integer(0) << " rows\n";
    }

    struct KindStat {
        qint64 chapters = 0;
        qint64 questions = 0;
        qint64 largestId = 0;
        // largest starts below any count, so a kind whose only chapter has zero questions still
        // names that chapter.
        qint64 largest = -1;
    };
    // std::map prints the kinds in ascending order.
    std::map<int, KindStat> kinds;
    store::ChapterCounter counter(db);
    // Selects leaf nodes: tree ids that no row names as its ICO_TREE_ID. The not-null filter
    // matters, because NOT IN over a list holding NULL matches no row. Ordering by TREE_ID,
    // together with the strict > below, gives a tie for largest to the lowest id.
    store::Statement nodes = db.prepare(QStringLiteral(
        "select TREE_ID, LEVEL_TYPE from ICOM_QUESTION_TREE_TABLE "
        "where TREE_ID not in (select ICO_TREE_ID from ICOM_QUESTION_TREE_TABLE where ICO_TREE_ID is not null) "
        "order by TREE_ID"));
    while (nodes.next()) {
        const qint64 id = nodes.integer(0);
        const int kind = static_cast<int>(nodes.integer(1));
        KindStat &k = kinds[kind];
        const qint64 n = counter.count(kind, id);
        ++k.chapters;
        k.questions += n;
        if (n > k.largest) {
            k.largest = n;
            k.largestId = id;
        }
    }
    for (const auto &[kind, k] : kinds) {
        out << "kind " << kind << ": " << k.chapters << " chapters, " << k.questions << " questions";
        // The largest chapter is printed only for kinds store::tablesFor knows. For other kinds
        // only the counts are printed.
        if (store::tablesFor(kind))
            out << ", largest chapter " << k.largestId << " (" << k.largest << ")";
        out << '\n';
    }
    out << "question-bank size: " << store::questionBankSize(db) << '\n';
}

// The tool brings the summaries up to date itself: no window does it here.
void writeChapterFigures(store::Database &db, QTextStream &out)
{
    study::refreshStudySums(db);
    out << "tree_id\ttitle\tquestions\tanswered\tright\n";
    for (const study::ChapterTotal &c : study::chapterTotals(db).chapters)
        out << c.treeId << '\t' << c.title << '\t' << c.questions << '\t' << c.answered << '\t' << c.right << '\n';
}

void writeDayFigures(store::Database &db, const StatsDays &days, QTextStream &out)
{
    study::refreshStudySums(db);
    out << "date\tanswers\tright\n";
    for (const study::DayTotal &d : study::dayTotals(db, days.from, days.to))
        out << d.day.toString(QStringLiteral("yyyy-MM-dd")) << '\t' << d.answers << '\t' << d.right << '\n';
}

void writeExamFigures(store::Database &db, QTextStream &out)
{
    QStringList header{QStringLiteral("handed_in_at"), QStringLiteral("minutes_used"), QStringLiteral("total")};
    // One part_<id> column per problem_type_config row, in the order the query returns them.
    store::Statement config = db.prepare(QStringLiteral("select SUBJECT_TYPE_ID from problem_type_config"));
    while (config.next())
        header << QStringLiteral("part_%1").arg(config.integer(0));
    out << header.join(QLatin1Char('\t')) << '\n';
    for (const QStringList &line : exam::historyTable(db))
        out << line.join(QLatin1Char('\t')) << '\n';
}

} // namespace qbank
