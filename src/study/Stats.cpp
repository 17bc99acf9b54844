#include "study/Stats.h"

#include "store/Codes.h"
#include "store/Database.h"
#include "store/ExamDate.h"
#include "study/AnswerKey.h"
#include "study/Review.h"
#include "study/StudyLog.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

namespace study {

using store::Database;
using store::Statement;

namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

// An hour on one question is a candidate away from the desk: longer times
// count as an hour, so they move a median as little as a long answer does.
constexpr qint64 kLongestSeconds = 3600;

// The chapter kinds whose answers are marked, in the bank's order.
constexpr int kMarkedKinds[] = {store::NodeKind::Single,       store::NodeKind::Multiple,
                                store::NodeKind::CaseGroup,    store::NodeKind::Exercise,
                                store::NodeKind::SharedOption, store::NodeKind::Reading};

const char *const kStatsTables[] = {"ZT_STATS_MARK", "ZT_STATS_BANK", "ZT_STATS_DAY", "ZT_STATS_PACE",
                                   "ZT_STATS_ITEM"};

bool statsTablesExist(const Database &db)
{
    for (const char *table : kStatsTables)
        if (!db.tableExists(QLatin1String(table)))
            return false;
    return true;
}

// Thrown inside a refresh when its progress says stop: the savepoint
// undoes what the refresh wrote.
struct Stopped {};

// The refresh's progress, told in thousandths and asked whether to go on.
class Steps {
public:
    explicit Steps(const SumsProgress &progress) : m_progress(progress) {}

    void at(int permille)
    {
        if (m_progress && !m_progress(std::clamp(permille, 0, 1000)))
            throw Stopped{};
    }
    // In a loop: told every 1024th time round, so a stop waits for no more
    // than that many rows.
    void every(qint64 i, qint64 total, int from, int to)
    {
        if ((i & 1023) == 0)
            at(from + static_cast<int>((to - from) * static_cast<double>(i) / static_cast<double>(std::max<qint64>(total, 1))));
    }

private:
    const SumsProgress &m_progress;
};

qint64 scalarOf(Database &db, const QString &sql)
{
    Statement st = db.prepare(sql);
    return st.next() && !st.isNull(0) ? st.integer(0) : 0;
}

struct DaySum {
    qint64 answers = 0;
    qint64 right = 0;
};

struct ItemSum {
    qint64 answers = 0;
    qint64 lastLogId = 0;
    bool lastRight = false;
};

// The log rows after one mark up to another, summed in memory.
struct LogSums {
    std::map<std::pair<QString, int>, DaySum> days;
    std::map<std::tuple<QString, int, qint64>, qint64> pace;
    QHash<QPair<int, qint64>, ItemSum> items;
    qint64 rows = 0;
};

// Read in slices of statements of their own, outside any transaction: the
// file's lock is let go between slices, so answers given meanwhile in
// another window are written without waiting for the whole log. The first
// 60 % of the progress.
LogSums readLogRows(Database &db, qint64 mark, qint64 lastLog, Steps &steps)
{
    constexpr qint64 kSlice = 65536;
    LogSums sums;
    Statement rows = db.prepare(QStringLiteral("select ID, LEVEL_ID, LEVEL_TYPE, STUDY_DAY, IS_RIGHT, SECONDS from "
                                               "ZT_REVIEW_LOG where ID > ?1 and ID <= ?2 order by ID limit ?3"));
    qint64 last = mark;
    for (;;) {
        rows.bindAll(last, lastLog, kSlice);
        qint64 inSlice = 0;
        while (rows.next()) {
            ++inSlice;
            last = rows.integer(0);
            steps.every(last - mark, lastLog - mark, 0, 600);
            const int kind = bankKindOf(rows.integer(2));
            const QString day = rows.text(3);
            const bool right = rows.integer(4) != 0;
            DaySum &d = sums.days[{day, kind}];
            ++d.answers;
            d.right += right ? 1 : 0;
            if (!rows.isNull(5))
                ++sums.pace[{day, kind, std::clamp(rows.integer(5), qint64(0), kLongestSeconds)}];
            ItemSum &item = sums.items[{kind, rows.integer(1)}];
            ++item.answers;
            item.lastLogId = last;
            item.lastRight = right;
        }
        rows.reset();
        sums.rows += inSlice;
        if (inSlice < kSlice)
            break;
    }
    return sums;
}

// Adds what readLogRows summed to the tables: the next 35 % of the progress.
void writeLogSums(Database &db, const LogSums &sums, Steps &steps)
{
    if (sums.rows == 0)
        return;
    const auto &days = sums.days;
    const auto &pace = sums.pace;
    const auto &items = sums.items;
    const qint64 entries = static_cast<qint64>(days.size() + pace.size()) + items.size();
    qint64 written = 0;

    // The library this program is built with predates upsert: a row is made
    // when missing, then added to.
    Statement newDay = db.prepare(QStringLiteral(
        "insert or ignore into ZT_STATS_DAY (STUDY_DAY, KIND, ANSWERS, RIGHT_ANSWERS) values (?1, ?2, 0, 0)"));
    Statement addDay = db.prepare(QStringLiteral("update ZT_STATS_DAY set ANSWERS = ANSWERS + ?3, RIGHT_ANSWERS = "
                                                 "RIGHT_ANSWERS + ?4 where STUDY_DAY = ?1 and KIND = ?2"));
    for (const auto &[k, d] : days) {
        steps.every(written++, entries, 600, 950);
        newDay.bindAll(k.first, qint64(k.second)).run();
        newDay.reset();
        addDay.bindAll(k.first, qint64(k.second), d.answers, d.right).run();
        addDay.reset();
    }
    Statement newPace = db.prepare(QStringLiteral(
        "insert or ignore into ZT_STATS_PACE (STUDY_DAY, KIND, SECONDS, ANSWERS) values (?1, ?2, ?3, 0)"));
    Statement addPace = db.prepare(QStringLiteral("update ZT_STATS_PACE set ANSWERS = ANSWERS + ?4 where "
                                                  "STUDY_DAY = ?1 and KIND = ?2 and SECONDS = ?3"));
    for (const auto &[k, n] : pace) {
        steps.every(written++, entries, 600, 950);
        newPace.bindAll(std::get<0>(k), qint64(std::get<1>(k)), std::get<2>(k)).run();
        newPace.reset();
        addPace.bindAll(std::get<0>(k), qint64(std::get<1>(k)), std::get<2>(k), n).run();
        addPace.reset();
    }
    Statement newItem = db.prepare(QStringLiteral("insert or ignore into ZT_STATS_ITEM (KIND, LEVEL_ID, ANSWERS, "
                                                  "LAST_LOG_ID, LAST_RIGHT, TREE_ID) values (?1, ?2, 0, 0, 0, ?3)"));
    Statement addItem = db.prepare(QStringLiteral("update ZT_STATS_ITEM set ANSWERS = ANSWERS + ?3, LAST_LOG_ID = ?4, "
                                                  "LAST_RIGHT = ?5 where KIND = ?1 and LEVEL_ID = ?2"));
    std::map<int, Statement> chapterOf;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        steps.every(written++, entries, 600, 950);
        const int kind = it.key().first;
        newItem.bindAll(qint64(kind), it.key().second);
        if (const store::NodeKindTables *tables = store::tablesFor(kind)) {
            auto place = chapterOf.find(kind);
            if (place == chapterOf.end())
                place = chapterOf
                            .emplace(kind, db.prepare(QStringLiteral("select TREE_ID from ") +
                                                      QLatin1String(tables->questionTable) +
                                                      QStringLiteral(" where LEVEL_ID = ?1")))
                            .first;
            Statement &find = place->second;
            find.bind(1, it.key().second);
            if (find.next() && !find.isNull(0))
                newItem.bind(3, find.integer(0));
            else
                newItem.bindNull(3);
            find.reset();
        } else {
            newItem.bindNull(3);
        }
        newItem.run();
        newItem.reset();
        addItem.bindAll(qint64(it.key().first), it.key().second, it->answers, it->lastLogId,
                        qint64(it->lastRight ? 1 : 0))
            .run();
        addItem.reset();
    }
    qCDebug(lcStudy) << "study sums took in" << sums.rows << "log rows";
}

// What the questions' chapters were read against: the row count and the
// highest id of each marked kind's table. An import or a new bank changes
// it; answers never do.
QString bankSignature(Database &db)
{
    QStringList parts;
    for (const int kind : kMarkedKinds) {
        Statement st = db.prepare(QStringLiteral("select count(*), max(LEVEL_ID) from ") +
                                  QLatin1String(store::tablesFor(kind)->questionTable));
        st.next();
        parts << QStringLiteral("%1:%2:%3").arg(kind).arg(st.integer(0)).arg(st.isNull(1) ? 0 : st.integer(1));
    }
    return parts.join(QLatin1Char(' '));
}

struct KindMark {
    qint64 count = 0;
    qint64 highest = 0;
};

// The signature's figures per kind ("1:20:1020 2:…"); empty for a text of
// no signature.
QHash<int, KindMark> kindMarks(const QString &signature)
{
    QHash<int, KindMark> out;
    for (const QString &part : signature.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList f = part.split(QLatin1Char(':'));
        if (f.size() == 3)
            out.insert(f.at(0).toInt(), KindMark{f.at(1).toLongLong(), f.at(2).toLongLong()});
    }
    return out;
}

QString keptSignature(Database &db)
{
    Statement kept = db.prepare(QStringLiteral("select SIGNATURE from ZT_STATS_BANK"));
    return kept.next() ? kept.text(0) : QString();
}

// Places answered questions in their chapters again where the bank changed
// since they were placed, so a question the bank lost or gained counts
// where it stands now. Questions summed from the start in this refresh were
// placed as they were summed. A kind whose table only grew by questions
// above its old highest id (what an import does) places again only the
// answered questions among those: no other one's chapter can have moved.
// The last 5 % of the progress.
void placeItems(Database &db, bool summedFromStart, Steps &steps)
{
    const QString signature = bankSignature(db);
    const QString kept = keptSignature(db);
    if (kept == signature)
        return;
    const QHash<int, KindMark> before = kindMarks(kept);
    const QHash<int, KindMark> now = kindMarks(signature);
    int kindsDone = 0;
    for (const int kind : kMarkedKinds) {
        steps.at(950 + 50 * kindsDone++ / static_cast<int>(std::size(kMarkedKinds)));
        const KindMark n = now.value(kind);
        const auto was = before.constFind(kind);
        if (summedFromStart || (was != before.cend() && was->count == n.count && was->highest == n.highest))
            continue;
        const QString table = QLatin1String(store::tablesFor(kind)->questionTable);
        qint64 above = std::numeric_limits<qint64>::min();
        if (was != before.cend() && n.highest >= was->highest && n.count >= was->count) {
            Statement added = db.prepare(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where LEVEL_ID > ?1"));
            added.bind(1, was->highest);
            if (added.next() && added.integer(0) == n.count - was->count)
                above = was->highest;
        }
        // Read first, written after: the table is not changed under its own reading.
        std::vector<std::pair<qint64, std::optional<qint64>>> moved;
        {
            Statement items = db.prepare(QStringLiteral("select i.LEVEL_ID, i.TREE_ID, (select q.TREE_ID from ") + table +
                                         QStringLiteral(" q where q.LEVEL_ID = i.LEVEL_ID) from ZT_STATS_ITEM i where "
                                                        "i.KIND = ?1 and i.LEVEL_ID > ?2"));
            items.bindAll(qint64(kind), above);
            qint64 read = 0;
            while (items.next()) {
                steps.every(++read, 1 << 20, 950, 950);
                const std::optional<qint64> stored = items.isNull(1) ? std::nullopt : std::optional(items.integer(1));
                const std::optional<qint64> is = items.isNull(2) ? std::nullopt : std::optional(items.integer(2));
                if (stored != is)
                    moved.emplace_back(items.integer(0), is);
            }
        }
        Statement place = db.prepare(QStringLiteral("update ZT_STATS_ITEM set TREE_ID = ?3 where KIND = ?1 and LEVEL_ID = ?2"));
        qint64 done = 0;
        for (const auto &[levelId, treeId] : moved) {
            steps.every(++done, static_cast<qint64>(moved.size()), 950, 950);
            place.bindAll(qint64(kind), levelId);
            if (treeId)
                place.bind(3, *treeId);
            else
                place.bindNull(3);
            place.run();
            place.reset();
        }
        qCInfo(lcStudy) << "answered questions of kind" << kind << "placed again"
                        << (above == std::numeric_limits<qint64>::min() ? QStringLiteral("(all)")
                                                                          : QStringLiteral("(above %1)").arg(above))
                        << ":" << moved.size() << "moved";
    }
    db.exec(QStringLiteral("delete from ZT_STATS_BANK"));
    db.prepare(QStringLiteral("insert into ZT_STATS_BANK (SIGNATURE) values (?1)")).bindAll(signature).run();
}

} // namespace

SumsState studySumsState(Database &db)
{
    SumsState state;
    const qint64 lastLog =
        db.tableExists(QStringLiteral("ZT_REVIEW_LOG")) ? scalarOf(db, QStringLiteral("select max(ID) from ZT_REVIEW_LOG")) : 0;
    state.logRows = lastLog;
    if (!statsTablesExist(db)) {
        state.fromStart = true;
        return state;
    }
    Statement mark = db.prepare(QStringLiteral("select max(LOG_ID) from ZT_STATS_MARK"));
    if (!mark.next() || mark.isNull(0) || mark.integer(0) > lastLog) {
        state.fromStart = true;
        return state;
    }
    state.logRows = lastLog - mark.integer(0);
    state.bankChanged = keptSignature(db) != bankSignature(db);
    return state;
}

namespace {

std::optional<qint64> sumsMark(Database &db)
{
    Statement st = db.prepare(QStringLiteral("select max(LOG_ID) from ZT_STATS_MARK"));
    if (st.next() && !st.isNull(0))
        return st.integer(0);
    return std::nullopt;
}

} // namespace

bool refreshStudySums(Database &db, const SumsProgress &progress)
{
    Steps steps(progress);
    try {
        steps.at(0);
        for (int attempt = 1;; ++attempt) {
            const bool tablesThere = statsTablesExist(db);
            const qint64 lastLog = scalarOf(db, QStringLiteral("select max(ID) from ZT_REVIEW_LOG"));
            const std::optional<qint64> mark = tablesThere ? sumsMark(db) : std::nullopt;
            const qint64 markRow = mark.value_or(0);
            const bool fromStart = !mark || markRow > lastLog;
            const qint64 from = fromStart ? 0 : markRow;
            const LogSums sums = lastLog > from ? readLogRows(db, from, lastLog, steps) : LogSums{};

            store::Savepoint sp(db, "zt_stats");
            // Another reading (a tool on the same file) may have taken the
            // same rows in meanwhile: these sums would then count them twice.
            if (tablesThere && sumsMark(db) != mark && attempt < 3) {
                qCInfo(lcStudy) << "study sums moved on while the log was read; read again";
                continue;
            }
            if (fromStart) {
                if (!tablesThere)
                    qCInfo(lcStudy) << "study sums missing or incomplete; summed from the start";
                else if (!mark)
                    qCInfo(lcStudy) << "study sums without their mark; summed again";
                else
                    qCInfo(lcStudy) << "the review log ends at row" << lastLog << "before the sums' row" << markRow
                                    << "(a database put back from a copy?); summed again";
                for (const char *table : {"ZT_STATS_DAY", "ZT_STATS_PACE", "ZT_STATS_ITEM"})
                    db.exec(QStringLiteral("delete from ") + QLatin1String(table));
            }
            writeLogSums(db, sums, steps);
            if (fromStart || lastLog != from) {
                db.exec(QStringLiteral("delete from ZT_STATS_MARK"));
                db.prepare(QStringLiteral("insert into ZT_STATS_MARK (LOG_ID) values (?1)")).bindAll(lastLog).run();
            }
            placeItems(db, fromStart, steps);
            steps.at(1000);
            sp.release();
            return true;
        }
    } catch (const Stopped &) {
        qCInfo(lcStudy) << "study sums stopped before they were done; nothing of them written";
        return false;
    }
}

QList<DayTotal> dayTotals(Database &db, const QDate &from, const QDate &to)
{
    if (!db.tableExists(QStringLiteral("ZT_STATS_DAY")))
        return {};
    Statement st = db.prepare(QStringLiteral("select STUDY_DAY, sum(ANSWERS), sum(RIGHT_ANSWERS) from ZT_STATS_DAY "
                                             "where STUDY_DAY >= ?1 and STUDY_DAY <= ?2 group by STUDY_DAY "
                                             "order by STUDY_DAY"));
    // Day texts sort as dates; these two stand before and after every one.
    st.bindAll(from.isValid() ? from.toString(kDayFormat) : QStringLiteral(""),
               to.isValid() ? to.toString(kDayFormat) : QStringLiteral("\uffff"));
    QList<DayTotal> out;
    while (st.next()) {
        const QDate day = QDate::fromString(st.text(0), kDayFormat);
        if (!day.isValid())
            continue;
        out.append(DayTotal{day, st.integer(1), st.integer(2)});
    }
    return out;
}

int practiceStreak(const QList<DayTotal> &days, const QDate &today)
{
    QDate expected = today;
    int streak = 0;
    for (auto it = days.crbegin(); it != days.crend(); ++it) {
        if (it->day > today || it->answers <= 0)
            continue;
        if (it->day == expected) {
            ++streak;
            expected = expected.addDays(-1);
        } else if (streak == 0 && it->day == today.addDays(-1)) {
            // Nothing yet today: the run up to yesterday still stands.
            streak = 1;
            expected = it->day.addDays(-1);
        } else {
            break;
        }
    }
    return streak;
}

ChapterTotals chapterTotals(Database &db)
{
    struct Node {
        qint64 id;
        qint64 parent;
        QString title;
        int kind;
    };
    QHash<qint64, QList<Node>> children;
    Statement tree = db.prepare(QStringLiteral("select TREE_ID, ICO_TREE_ID, TREE_TITLE, LEVEL_TYPE from "
                                               "ICOM_QUESTION_TREE_TABLE order by ICO_TREE_ID, ORDERNUMBER, TREE_ID"));
    while (tree.next()) {
        const Node n{tree.integer(0), tree.isNull(1) ? store::kTopNode : tree.integer(1), tree.text(2),
                     static_cast<int>(tree.integer(3))};
        children[n.parent].append(n);
    }

    // Answered and right per chapter, from the per-question sums and the
    // chapter each question lives in.
    QHash<qint64, std::pair<qint64, qint64>> byChapter;
    ChapterTotals out;
    if (db.tableExists(QStringLiteral("ZT_STATS_ITEM"))) {
        Statement sums = db.prepare(QStringLiteral("select TREE_ID, count(*), sum(LAST_RIGHT) from ZT_STATS_ITEM where "
                                                   "TREE_ID is not null group by TREE_ID"));
        while (sums.next())
            byChapter.insert(sums.integer(0), {sums.integer(1), sums.integer(2)});
        out.unplaced = scalarOf(db, QStringLiteral("select count(*) from ZT_STATS_ITEM where TREE_ID is null"));
    }
    // Every chapter's count as the chapter list works it out, one query per kind.
    QHash<QPair<int, qint64>, qint64> questions;
    for (const int kind : kMarkedKinds) {
        Statement st = db.prepare(*store::countsByChapterSql(kind));
        while (st.next())
            questions.insert({kind, st.integer(0)}, st.isNull(1) ? 0 : st.integer(1));
    }
    // Depth first in ORDERNUMBER order, as the tree shows it; a node met
    // twice (a damaged tree that loops) is not walked again.
    QSet<qint64> seen;
    std::function<void(qint64, const QString &, int)> walk = [&](qint64 parent, const QString &part, int depth) {
        for (const Node &n : children.value(parent)) {
            if (seen.contains(n.id))
                continue;
            seen.insert(n.id);
            const QString nodePart = depth == 1 ? n.title : part;
            if (std::find(std::begin(kMarkedKinds), std::end(kMarkedKinds), n.kind) != std::end(kMarkedKinds)) {
                const auto [answered, right] = byChapter.value(n.id);
                out.chapters.append(
                    ChapterTotal{n.id, n.title, nodePart, n.kind, questions.value({n.kind, n.id}), answered, right});
            }
            walk(n.id, nodePart, depth + 1);
        }
    };
    walk(store::kTopNode, QString(), 0);
    return out;
}

QList<PaceRow> paceRows(Database &db, const QDate &from, const QDate &to)
{
    if (!db.tableExists(QStringLiteral("ZT_STATS_PACE")))
        return {};
    Statement st = db.prepare(QStringLiteral("select KIND, SECONDS, sum(ANSWERS) from ZT_STATS_PACE indexed by ZT_STATS_PACE_KIND where STUDY_DAY >= ?1 "
                                             "and STUDY_DAY <= ?2 group by KIND, SECONDS order by KIND, SECONDS"));
    st.bindAll(from.isValid() ? from.toString(kDayFormat) : QStringLiteral(""),
               to.isValid() ? to.toString(kDayFormat) : QStringLiteral("\uffff"));
    // Per kind, the seconds in ascending order with their counts.
    std::map<int, QList<std::pair<qint64, qint64>>> histograms;
    while (st.next())
        histograms[static_cast<int>(st.integer(0))].append({st.integer(1), st.integer(2)});

    QList<PaceRow> out;
    for (const auto &entry : histograms) {
        const int kind = entry.first;
        const QList<std::pair<qint64, qint64>> &histogram = entry.second;
        qint64 total = 0;
        for (const auto &bucket : histogram)
            total += bucket.second;
        if (total <= 0)
            continue;
        // The values at the two middle positions (one when the count is odd).
        auto valueAt = [&histogram](qint64 position) {
            qint64 seen = 0;
            for (const auto &[seconds, n] : histogram) {
                seen += n;
                if (position < seen)
                    return seconds;
            }
            return histogram.last().first;
        };
        const double median = (valueAt((total - 1) / 2) + valueAt(total / 2)) / 2.0;
        out.append(PaceRow{kind, total, median});
    }
    return out;
}

QString statsMark(Database &db)
{
    // Before the first answer the log may not be there yet: this only reads.
    const QString lastLog = db.tableExists(QStringLiteral("ZT_REVIEW_LOG"))
                                ? QStringLiteral("(select max(ID) from ZT_REVIEW_LOG)")
                                : QStringLiteral("null");
    Statement st = db.prepare(QStringLiteral("select ") + lastLog +
                              QStringLiteral(", (select count(*) from tbl_collect where FUNCTION_TYPE in (?1, ?2))"));
    st.bindAll(qint64(store::CollectKind::Favourite), qint64(store::CollectKind::WrongBook));
    st.next();
    QString mark = QStringLiteral("%1|%2").arg(st.isNull(0) ? 0 : st.integer(0)).arg(st.integer(1));
    if (db.tableExists(QStringLiteral("ZT_EXAM_HISTORY")))
        mark += QStringLiteral("|%1").arg(scalarOf(db, QStringLiteral("select max(ID) from ZT_EXAM_HISTORY")));
    return mark + QLatin1Char('|') + store::loadExamDate(db).toString(Qt::ISODate);
}

QString kindName(int kind)
{
    switch (kind) {
    case store::NodeKind::Single:
        return QStringLiteral("单选题");
    case store::NodeKind::Multiple:
        return QStringLiteral("多选题");
    case store::NodeKind::CaseGroup:
        return QStringLiteral("共用题干与案例题");
    case store::NodeKind::Exercise:
        return QStringLiteral("综合练习");
    case store::NodeKind::Subjective:
        return QStringLiteral("简答题");
    case store::NodeKind::SharedOption:
        return QStringLiteral("配伍题");
    case store::NodeKind::Reading:
        return QStringLiteral("资料阅读题");
    default:
        return QStringLiteral("其他题型（%1）").arg(kind);
    }
}

QString percentText(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return QStringLiteral("—");
    return QStringLiteral("%1%").arg(std::llround(100.0 * static_cast<double>(part) / static_cast<double>(whole)));
}

} // namespace study
