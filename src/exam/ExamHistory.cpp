#include "exam/ExamHistory.h"

#include "exam/ExamLog.h"
#include "store/Database.h"

namespace exam {

using store::Database;
using store::Statement;

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

HistoryEntry readEntry(const Statement &st)
{
    HistoryEntry e;
    e.id = st.integer(QStringLiteral("ID"));
    e.handedInAt = QDateTime::fromString(st.text(QStringLiteral("HANDED_IN_AT")), kTimeFormat);
    e.minutesUsed = static_cast<int>(st.integer(QStringLiteral("MINUTES_USED")));
    e.scoreCents = st.integer(QStringLiteral("SCORE_CENTS"));
    e.scoreTotalCents = st.integer(QStringLiteral("SCORE_TOTAL_CENTS"));
    return e;
}

} // namespace

QString historyTimeText(const QDateTime &at)
{
    return at.toLocalTime().toString(kTimeFormat);
}

void createHistoryTables(Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_EXAM_HISTORY (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "HANDED_IN_AT TEXT NOT NULL, MINUTES_USED INTEGER NOT NULL, SCORE_CENTS INTEGER NOT NULL, "
                           "SCORE_TOTAL_CENTS INTEGER NOT NULL)"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ZT_EXAM_HISTORY_PART (HISTORY_ID INTEGER NOT NULL "
                           "REFERENCES ZT_EXAM_HISTORY (ID), ORDINAL INTEGER NOT NULL, "
                           "SUBJECT_TYPE_ID INTEGER NOT NULL, SUBJECT_TYPE_TITLE TEXT NOT NULL, "
                           "PROBLEM_TOTAL INTEGER NOT NULL, RIGHT_TOTAL INTEGER NOT NULL, "
                           "SCORE_TOTAL_CENTS INTEGER NOT NULL, SCORE_CENTS INTEGER NOT NULL, "
                           "PRIMARY KEY (HISTORY_ID, ORDINAL))"));
}

qint64 recordHandIn(Database &db, const QDateTime &handedInAt, int minutesUsed, const QList<ScoreRow> &parts)
{
    if (minutesUsed < 0) {
        qCWarning(lcExam) << "hand-in recorded with" << minutesUsed << "minutes used; kept as 0";
        minutesUsed = 0;
    }
    createHistoryTables(db);
    qint64 score = 0;
    qint64 worth = 0;
    for (const ScoreRow &p : parts) {
        score += p.scoreCents;
        worth += p.scoreTotalCents;
    }
    Statement entry = db.prepare(QStringLiteral("insert into ZT_EXAM_HISTORY (HANDED_IN_AT, MINUTES_USED, SCORE_CENTS, "
                                                "SCORE_TOTAL_CENTS) values (?1, ?2, ?3, ?4)"));
    entry.bindAll(historyTimeText(handedInAt), minutesUsed, score, worth).run();
    const qint64 id = db.lastInsertRowId();

    Statement part = db.prepare(QStringLiteral(
        "insert into ZT_EXAM_HISTORY_PART (HISTORY_ID, ORDINAL, SUBJECT_TYPE_ID, SUBJECT_TYPE_TITLE, PROBLEM_TOTAL, "
        "RIGHT_TOTAL, SCORE_TOTAL_CENTS, SCORE_CENTS) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    int ordinal = 0;
    for (const ScoreRow &p : parts) {
        part.bindAll(id, ordinal++, p.subjectTypeId, p.title, p.problemTotal, p.rightTotal, p.scoreTotalCents,
                     p.scoreCents)
            .run();
        part.reset();
    }
    qCInfo(lcExam) << "hand-in" << id << "kept in the history:" << formatCents(score) << "of" << formatCents(worth);
    return id;
}

QList<HistoryEntry> readHistory(Database &db)
{
    QList<HistoryEntry> out;
    if (!db.tableExists(QStringLiteral("ZT_EXAM_HISTORY")))
        return out;
    Statement entries = db.prepare(QStringLiteral("select * from ZT_EXAM_HISTORY order by ID"));
    while (entries.next())
        out.append(readEntry(entries));
    if (out.isEmpty() || !db.tableExists(QStringLiteral("ZT_EXAM_HISTORY_PART")))
        return out;

    // One pass over the parts in (entry, ordinal) order, matched to the entries.
    Statement parts = db.prepare(QStringLiteral("select * from ZT_EXAM_HISTORY_PART order by HISTORY_ID, ORDINAL"));
    qsizetype i = 0;
    while (parts.next()) {
        const qint64 owner = parts.integer(QStringLiteral("HISTORY_ID"));
        while (i < out.size() && out[i].id < owner)
            ++i;
        if (i == out.size())
            break;
        if (out[i].id != owner)
            continue;
        ScoreRow p;
        p.subjectTypeId = parts.integer(QStringLiteral("SUBJECT_TYPE_ID"));
        p.title = parts.text(QStringLiteral("SUBJECT_TYPE_TITLE"));
        p.problemTotal = static_cast<int>(parts.integer(QStringLiteral("PROBLEM_TOTAL")));
        p.rightTotal = static_cast<int>(parts.integer(QStringLiteral("RIGHT_TOTAL")));
        p.scoreTotalCents = parts.integer(QStringLiteral("SCORE_TOTAL_CENTS"));
        p.scoreCents = parts.integer(QStringLiteral("SCORE_CENTS"));
        p.accuracy = accuracyPercent(p.rightTotal, p.problemTotal);
        out[i].parts.append(p);
    }
    return out;
}

QList<HistoryEntry> latestHandIns(Database &db, int count)
{
    QList<HistoryEntry> out;
    if (count <= 0 || !db.tableExists(QStringLiteral("ZT_EXAM_HISTORY")))
        return out;
    Statement st = db.prepare(QStringLiteral("select * from ZT_EXAM_HISTORY order by ID desc limit ?1"));
    st.bind(1, count);
    while (st.next())
        out.append(readEntry(st));
    return out;
}

QString recentTotalsLine(const QList<HistoryEntry> &latest)
{
    if (latest.isEmpty())
        return QString();
    QStringList earlier;
    for (const HistoryEntry &e : latest.mid(1, 5))
        earlier << formatCents(e.scoreCents);
    return QStringLiteral("本次成绩：") + formatCents(latest.first().scoreCents) + QStringLiteral("　最近成绩：") +
           (earlier.isEmpty() ? QStringLiteral("这是第一次交卷") : earlier.join(QStringLiteral(" · ")));
}

QList<QStringList> historyTable(Database &db)
{
    QList<qint64> columns;
    Statement config = db.prepare(QStringLiteral("select SUBJECT_TYPE_ID from problem_type_config"));
    while (config.next())
        columns.append(config.integer(0));

    QList<QStringList> out;
    for (const HistoryEntry &e : readHistory(db)) {
        QStringList line{historyTimeText(e.handedInAt), QString::number(e.minutesUsed), formatCents(e.scoreCents)};
        // A part id named twice takes the hand-in's parts of that id in turn.
        QList<bool> used(e.parts.size(), false);
        for (const qint64 subject : columns) {
            QString cell;
            for (qsizetype p = 0; p < e.parts.size(); ++p) {
                if (!used[p] && e.parts[p].subjectTypeId == subject) {
                    used[p] = true;
                    cell = formatCents(e.parts[p].scoreCents);
                    break;
                }
            }
            line << cell;
        }
        out.append(line);
    }
    return out;
}

} // namespace exam
