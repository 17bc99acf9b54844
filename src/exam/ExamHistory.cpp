/*
 * Keeps every hand-in in the history tables and reads it back for the windows and the command
 * line. recordHandIn writes one entry row, with totals summed from its parts, then one row per
 * part, and returns the new id. recordHandInPaper needs that id to store the questions, so
 * recordHandIn must run first. Each reader checks that its table exists, so a bank that never
 * recorded a hand-in reads as empty or as nothing. The text helpers turn entries into the lines
 * the windows show, and historyTable lays the entries out against problem_type_config's parts.
 */
#include "exam/ExamHistory.h"

#include "exam/ExamLog.h"
#include "store/Codes.h"
#include "store/Database.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace exam {

using store::Database;
using store::Statement;

namespace {

// Used both to write HANDED_IN_AT and to parse it back. Changing it makes rows already stored
// parse to an invalid QDateTime.
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// Reads the current row by column name, so it serves both the full-history query and the single
// hand-in query.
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

ScoreRow readPart(const Statement &st)
{
    ScoreRow p;
    p.subjectTypeId = st.integer(QStringLiteral("SUBJECT_TYPE_ID"));
    p.title = st.text(QStringLiteral("SUBJECT_TYPE_TITLE"));
    p.problemTotal = static_cast<int>(st.integer(QStringLiteral("PROBLEM_TOTAL")));
    p.rightTotal = static_cast<int>(st.integer(QStringLiteral("RIGHT_TOTAL")));
    p.scoreTotalCents = st.integer(QStringLiteral("SCORE_TOTAL_CENTS"));
    p.scoreCents = st.integer(QStringLiteral("SCORE_CENTS"));
    // Accuracy is not stored; it is worked out again from the two counts on every read.
    p.accuracy = accuracyPercent(p.rightTotal, p.problemTotal);
    return p;
}

const QString kOptionLetter = QStringLiteral("letter");
const QString kOptionText = QStringLiteral("text");
const QString kOptionRight = QStringLiteral("right");

// Stores options as a compact JSON array of objects under the letter/text/right keys.
// optionsFromJson reads the same keys back.
QString optionsJson(const QList<ReviewOption> &options)
{
    QJsonArray out;
    for (const ReviewOption &o : options)
        out.append(QJsonObject{{kOptionLetter, o.letter}, {kOptionText, o.text}, {kOptionRight, o.right}});
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

// Text that does not parse to an array gives no options and logs a warning naming the hand-in and
// question, so one bad row does not lose the rest of the paper. A missing key reads as an empty
// string or false.
QList<ReviewOption> optionsFromJson(const QString &text, qint64 historyId, int number)
{
    QList<ReviewOption> out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!doc.isArray()) {
        qCWarning(lcExam) << "hand-in" << historyId << "question" << number
                          << "has unreadable options:" << error.errorString();
        return out;
    }
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        out.append({o.value(kOptionLetter).toString(), o.value(kOptionText).toString(), o.value(kOptionRight).toBool()});
    }
    return out;
}

// Maps a review state to the stored VERDICT code. Anything not Right or Wrong is stored as
// unanswered.
int verdictCode(ReviewState state)
{
    switch (state) {
    case ReviewState::Right:
        return store::AnswerState::Right;
    case ReviewState::Wrong:
        return store::AnswerState::Wrong;
    case ReviewState::Unanswered:
        break;
    }
    return store::AnswerState::Unanswered;
}

// Any code other than right or wrong, including an unknown one, reads back as unanswered.
ReviewState stateOfCode(qint64 code)
{
    if (code == store::AnswerState::Right)
        return ReviewState::Right;
    if (code == store::AnswerState::Wrong)
        return ReviewState::Wrong;
    return ReviewState::Unanswered;
}

} // namespace

QString historyTimeText(const QDateTime &at)
{
    return at.toLocalTime().toString(kTimeFormat);
}

qint64 recordHandIn(Database &db, const QDateTime &handedInAt, int minutesUsed, const QList<ScoreRow> &parts)
{
    // A negative duration is logged and stored as 0, so MINUTES_USED never goes below zero.
    if (minutesUsed < 0) {
        qCWarning(lcExam) << "hand-in recorded with" << minutesUsed << "minutes used; kept as 0";
        minutesUsed = 0;
    }
    // The entry's totals are the sum of its parts in cents, so they match exactly. For example,
    // parts of 350 and 417 cents store 767.
    qint64 score = 0;
    qint64 worth = 0;
    for (const ScoreRow &p : parts) {
        score += p.scoreCents;
        worth += p.scoreTotalCents;
    }
    Statement entry = db.prepare(QStringLiteral("insert into ZT_EXAM_HISTORY (HANDED_IN_AT, MINUTES_USED, SCORE_CENTS, "
                                                "SCORE_TOTAL_CENTS) values (?1, ?2, ?3, ?4)"));
    entry.bindAll(historyTimeText(handedInAt), minutesUsed, score, worth).run();
    // The id is read straight after the entry insert, before any part row is written. The parts
    // and the paper are keyed by this id.
    const qint64 id = db.lastInsertRowId();

    Statement part = db.prepare(QStringLiteral(
        "insert into ZT_EXAM_HISTORY_PART (HISTORY_ID, ORDINAL, SUBJECT_TYPE_ID, SUBJECT_TYPE_TITLE, PROBLEM_TOTAL, "
        "RIGHT_TOTAL, SCORE_TOTAL_CENTS, SCORE_CENTS) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    // Ordinals follow the order of `parts` from 0, and the readers sort by them to get the
    // score-table order back.
    int ordinal = 0;
    for (const ScoreRow &p : parts) {
        part.bindAll(id, ordinal++, p.subjectTypeId, p.title, p.problemTotal, p.rightTotal, p.scoreTotalCents,
                     p.scoreCents)
            .run();
        // Resetting lets the same prepared statement be bound and run again for the next part.
        part.reset();
    }
    qCInfo(lcExam) << "hand-in" << id << "kept in the history:" << formatCents(score) << "of" << formatCents(worth);
    return id;
}

QList<HistoryEntry> readHistory(Database &db)
{
    QList<HistoryEntry> out;
    // A bank without the table reads as having no hand-ins rather than failing.
    if (!db.tableExists(QStringLiteral("ZT_EXAM_HISTORY")))
        return out;
    Statement entries = db.prepare(QStringLiteral("select * from ZT_EXAM_HISTORY order by ID"));
    while (entries.next())
        out.append(readEntry(entries));
    if (out.isEmpty() || !db.tableExists(QStringLiteral("ZT_EXAM_HISTORY_PART")))
        return out;

    // One pass over the parts in (entry, ordinal) order, matched to the entries.
    Statement parts = db.prepare(QStringLiteral("select * from ZT_EXAM_HISTORY_PART order by HISTORY_ID, ORDINAL"));
    // This is a merge of two id-sorted lists. `i` only moves forward, and a part whose owner has
    // no entry is skipped. For example, with entries 1 and 3, a part owned by 2 moves `i` to entry
    // 3 and is skipped. Parts past the last entry end the loop.
    qsizetype i = 0;
    while (parts.next()) {
        const qint64 owner = parts.integer(QStringLiteral("HISTORY_ID"));
        while (i < out.size() && out[i].id < owner)
            ++i;
        if (i == out.size())
            break;
        if (out[i].id != owner)
            continue;
        out[i].parts.append(readPart(parts));
    }
    return out;
}

std::optional<HistoryEntry> readHandIn(Database &db, qint64 historyId)
{
    if (!db.tableExists(QStringLiteral("ZT_EXAM_HISTORY")))
        return std::nullopt;
    Statement entry = db.prepare(QStringLiteral("select * from ZT_EXAM_HISTORY where ID = ?1"));
    entry.bind(1, historyId);
    // An unknown id gives nothing, not an empty entry.
    if (!entry.next())
        return std::nullopt;
    HistoryEntry out = readEntry(entry);
    // Without the parts table the entry comes back with no parts.
    if (!db.tableExists(QStringLiteral("ZT_EXAM_HISTORY_PART")))
        return out;
    Statement parts = db.prepare(QStringLiteral("select * from ZT_EXAM_HISTORY_PART where HISTORY_ID = ?1 order by ORDINAL"));
    parts.bind(1, historyId);
    while (parts.next())
        out.parts.append(readPart(parts));
    return out;
}

void recordHandInPaper(Database &db, qint64 historyId, const QList<ReviewItem> &items)
{
    Statement row = db.prepare(QStringLiteral(
        "insert into ZT_EXAM_HISTORY_QUESTION (HISTORY_ID, ORDINAL, LSID, LEVEL_TYPE, CAPTION, PART_TITLE, GROUP_VALUE, "
        "LEVEL_VALUE, OPTIONS_JSON, USER_ANSWER, RIGHT_ANSWER, EXPLAIN_VALUE, VERDICT, FLAGGED) "
        "values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)"));
    // Ordinals keep the review order. FLAGGED is stored as 1 or 0.
    int ordinal = 0;
    for (const ReviewItem &item : items) {
        row.bindAll(historyId, ordinal++, item.number, item.kind, item.caption, item.partTitle, item.groupText,
                    item.stem, optionsJson(item.options), item.userAnswer, item.rightAnswer, item.explain,
                    verdictCode(item.state), item.flagged ? 1 : 0)
            .run();
        row.reset();
    }
    qCInfo(lcExam) << "hand-in" << historyId << "kept its paper of" << items.size() << "questions";
}

std::optional<QList<ReviewItem>> readHandInPaper(Database &db, qint64 historyId)
{
    if (!db.tableExists(QStringLiteral("ZT_EXAM_HISTORY_QUESTION")))
        return std::nullopt;
    Statement rows =
        db.prepare(QStringLiteral("select * from ZT_EXAM_HISTORY_QUESTION where HISTORY_ID = ?1 order by ORDINAL"));
    rows.bind(1, historyId);
    QList<ReviewItem> out;
    while (rows.next()) {
        ReviewItem item;
        item.number = static_cast<int>(rows.integer(QStringLiteral("LSID")));
        item.kind = static_cast<int>(rows.integer(QStringLiteral("LEVEL_TYPE")));
        item.caption = rows.text(QStringLiteral("CAPTION"));
        item.partTitle = rows.text(QStringLiteral("PART_TITLE"));
        item.groupText = rows.text(QStringLiteral("GROUP_VALUE"));
        item.stem = rows.text(QStringLiteral("LEVEL_VALUE"));
        // The hand-in id and question number are passed only so a warning can name the bad row.
        item.options = optionsFromJson(rows.text(QStringLiteral("OPTIONS_JSON")), historyId, item.number);
        item.userAnswer = rows.text(QStringLiteral("USER_ANSWER"));
        item.rightAnswer = rows.text(QStringLiteral("RIGHT_ANSWER"));
        item.explain = rows.text(QStringLiteral("EXPLAIN_VALUE"));
        item.state = stateOfCode(rows.integer(QStringLiteral("VERDICT")));
        item.flagged = rows.integer(QStringLiteral("FLAGGED")) != 0;
        out.append(item);
    }
    // Every kept paper has questions: a paper without any is not handed in.
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

QSet<qint64> handInsWithPaper(Database &db)
{
    QSet<qint64> out;
    if (!db.tableExists(QStringLiteral("ZT_EXAM_HISTORY_QUESTION")))
        return out;
    // The single selected column is read by index 0.
    Statement st = db.prepare(QStringLiteral("select distinct HISTORY_ID from ZT_EXAM_HISTORY_QUESTION"));
    while (st.next())
        out.insert(st.integer(0));
    return out;
}

QList<HistoryEntry> latestHandIns(Database &db, int count)
{
    QList<HistoryEntry> out;
    // A count of zero or less returns nothing without running a query.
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
    // The first entry is the hand-in just scored, so up to five entries after it are listed. With
    // only one entry the list is empty, and the line says this is the first hand-in.
    for (const HistoryEntry &e : latest.mid(1, 5))
        earlier << formatCents(e.scoreCents);
    return QStringLiteral("本次成绩：") + formatCents(latest.first().scoreCents) + QStringLiteral("　最近成绩：") +
           (earlier.isEmpty() ? QStringLiteral("这是第一次交卷") : earlier.join(QStringLiteral(" · ")));
}

QString handInTimeText(const QDateTime &at)
{
    // Shown to the minute in local time, while the stored form keeps seconds.
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString handInLine(const HistoryEntry &entry)
{
    return QStringLiteral("%1 交卷　用时 %2 分钟　成绩：%3（满分 %4）")
        .arg(handInTimeText(entry.handedInAt))
        .arg(entry.minutesUsed)
        .arg(formatCents(entry.scoreCents), formatCents(entry.scoreTotalCents));
}

QString paperNotKeptText()
{
    return QStringLiteral("这次考试的试卷没有保存，只能查看成绩，无法答题回顾。");
}

QList<QStringList> historyTable(Database &db)
{
    // The columns come in whatever order the query returns problem_type_config's rows, and there
    // is one cell per row.
    QList<qint64> columns;
    Statement config = db.prepare(QStringLiteral("select SUBJECT_TYPE_ID from problem_type_config"));
    while (config.next())
        columns.append(config.integer(0));

    QList<QStringList> out;
    for (const HistoryEntry &e : readHistory(db)) {
        QStringList line{historyTimeText(e.handedInAt), QString::number(e.minutesUsed), formatCents(e.scoreCents)};
        // A part id named twice takes the hand-in's parts of that id in turn.
        QList<bool> used(e.parts.size(), false);
        // Each column takes the first part with its id that no earlier column used. For example,
        // columns [7, 7] against parts 7→300 and 7→450 cents fill the cells from 300, then 450.
        for (const qint64 subject : columns) {
            // The cell stays empty when this hand-in has no unused part for that id.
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
