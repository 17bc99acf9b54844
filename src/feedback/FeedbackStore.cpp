/*
 * Reads and writes a question's error report in the local database table. Each report has one row
 * per question id and level type: ten 0/1 tick columns, a text, and the key. The count of matching
 * rows decides both paths: a load needs exactly one, and a save updates when there is one and
 * inserts otherwise. The column list and the parameter numbering come from kFaultKinds and must
 * match bindReport's order.
 */
#include "feedback/FeedbackStore.h"

#include "store/Database.h"

namespace feedback {

using store::Database;
using store::Statement;

namespace {

// "image_not_show=?1, …, repeat_problem=?10" or "image_not_show, …".
QString faultColumns(bool assignments)
{
    // Numbers follow kFaultKinds order, so tick i binds to ?i+1. This matches bindReport, which
    // binds the ten ticks first.
    QString out;
    for (std::size_t i = 0; i < kFaultCount; ++i) {
        if (i)
            out += QStringLiteral(", ");
        out += QLatin1String(kFaultKinds[i].column);
        if (assignments)
            out += QStringLiteral("=?") + QString::number(i + 1);
    }
    return out;
}

bool ticked(const Statement &st, int column)
{
    // columnIndex gives a negative value for a column the row lacks; that case and NULL both read
    // as unticked.
    if (column < 0 || st.isNull(column))
        return false;
    bool ok = false;
    // Text is compared as a number: "1" and " 1.0 " count as ticked, while "2", "" and "yes" do
    // not.
    const double v = st.text(column).trimmed().toDouble(&ok);
    return ok && v == 1.0;
}

void bindReport(Statement &st, const FeedbackReport &r)
{
    // Binds positions 1–10 for the ticks, 11 for the content, 12 for the level id and 13 for the
    // level type. Both the update and the insert statement use this numbering.
    int i = 0;
    for (const bool tick : r.faults)
        st.bind(++i, qint64(tick ? 1 : 0));
    st.bind(++i, r.content);
    st.bind(++i, r.levelId);
    st.bind(++i, qint64(r.levelType));
}

} // namespace

int countLocalReports(Database &db, qint64 levelId, int levelType)
{
    Statement st =
        db.prepare(QStringLiteral("select count(*) from TBL_ERROR_FEEDBACK where LEVEL_ID=?1 and LEVEL_TYPE=?2"));
    st.bindAll(levelId, qint64(levelType));
    // With no row returned, the count is taken as 0.
    return st.next() ? static_cast<int>(st.integer(0)) : 0;
}

std::optional<FeedbackReport> loadLocalReport(Database &db, qint64 levelId, int levelType)
{
    // Zero or several rows both give nothing, so a duplicated key never yields one of the rows
    // picked arbitrarily.
    if (countLocalReports(db, levelId, levelType) != 1)
        return std::nullopt;
    Statement st = db.prepare(QStringLiteral("select * from TBL_ERROR_FEEDBACK where LEVEL_ID=?1 and LEVEL_TYPE=?2"));
    st.bindAll(levelId, qint64(levelType));
    if (!st.next())
        return std::nullopt;
    FeedbackReport r;
    r.levelId = levelId;
    r.levelType = levelType;
    for (std::size_t i = 0; i < kFaultCount; ++i)
        r.faults[i] = ticked(st, st.columnIndex(QLatin1String(kFaultKinds[i].column)));
    r.content = st.text(QStringLiteral("FEEDBACK_CONTENT"));
    return r;
}

void saveLocalReport(Database &db, const FeedbackReport &report)
{
    store::Transaction tx(db);
    // Counted inside the transaction, so the choice between update and insert and the write itself
    // belong to the same transaction. A count of 0 or of 2 or more takes the insert path.
    if (countLocalReports(db, report.levelId, report.levelType) == 1) {
        Statement st = db.prepare(QStringLiteral("update TBL_ERROR_FEEDBACK set ") + faultColumns(true) +
                                  QStringLiteral(", FEEDBACK_CONTENT=?11 where LEVEL_ID=?12 and LEVEL_TYPE=?13"));
        bindReport(st, report);
        st.run();
    } else {
        Statement st = db.prepare(QStringLiteral("insert into TBL_ERROR_FEEDBACK (") + faultColumns(false) +
                                  QStringLiteral(", FEEDBACK_CONTENT, LEVEL_ID, LEVEL_TYPE) values "
                                                 "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"));
        bindReport(st, report);
        st.run();
    }
    tx.commit();
}

} // namespace feedback
