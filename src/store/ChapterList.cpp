/*
 * Builds, stores and reads back the chapter list of a question-bank node. listChapters reads the
 * node's children in ORDERNUMBER order and counts each through one shared ChapterCounter;
 * storeChapterList replaces the contents of tbl_temp_threetree with those rows; readChapterList
 * returns what was last stored. buildChapterList runs the first two in that order.
 */
#include "store/ChapterList.h"

#include "store/BankSize.h"
#include "store/Database.h"

namespace store {

QList<ChapterRow> listChapters(Database &db, qint64 nodeTreeId)
{
    Statement children = db.prepare(QStringLiteral(
        "select ORDERNUMBER,tree_id,tree_title,level_type from ICOM_QUESTION_TREE_TABLE a where a.ico_tree_id=?1 "
        "order by ORDERNUMBER"));
    children.bind(1, nodeTreeId);
    ChapterCounter counter(db);

    QList<ChapterRow> rows;
    // Labels follow row position, not ORDERNUMBER: orders 5, 7, 9 become 第1章, 第2章, 第3章.
    int n = 0;
    while (children.next()) {
        ChapterRow row;
        row.orderNumber = children.integer(0);
        row.treeId = children.integer(1);
        row.title = children.text(2);
        row.levelType = static_cast<int>(children.integer(3));
        row.chapters = QStringLiteral("第") + QString::number(++n) + QStringLiteral("章");
        row.problemCount = counter.count(row.levelType, row.treeId);
        rows.append(row);
    }
    return rows;
}

void storeChapterList(Database &db, const QList<ChapterRow> &rows)
{
    // If any statement throws before commit, the Transaction destructor rolls back, so the delete
    // below is undone too.
    Transaction tx(db);
    db.exec(QStringLiteral("delete from tbl_temp_threetree"));
    Statement insert = db.prepare(QStringLiteral(
        "insert into tbl_temp_threetree (TREE_ID, TREE_TITLE, LEVEL_TYPE, PROBLEM_COUNT, CHAPTERS, ORDERNUMBER) "
        "values (?1, ?2, ?3, ?4, ?5, ?6)"));
    for (const ChapterRow &row : rows) {
        // reset clears the previous row's bindings before the next bindAll.
        insert.reset();
        insert.bindAll(row.treeId, row.title, row.levelType, row.problemCount, row.chapters, row.orderNumber);
        insert.run();
    }
    tx.commit();
}

QList<ChapterRow> buildChapterList(Database &db, qint64 nodeTreeId)
{
    // Counted before anything is written: a failure to count leaves the
    // previous list as it was.
    const QList<ChapterRow> rows = listChapters(db, nodeTreeId);
    storeChapterList(db, rows);
    return rows;
}

QList<ChapterRow> readChapterList(Database &db)
{
    Statement st = db.prepare(QStringLiteral("select * from tbl_temp_threetree order by ORDERNUMBER"));
    QList<ChapterRow> rows;
    while (st.next()) {
        ChapterRow row;
        // Columns are looked up by name, case-insensitively, so the column order of select * does
        // not matter.
        row.treeId = st.integer(QStringLiteral("TREE_ID"));
        row.title = st.text(QStringLiteral("TREE_TITLE"));
        row.levelType = static_cast<int>(st.integer(QStringLiteral("LEVEL_TYPE")));
        row.problemCount = st.integer(QStringLiteral("PROBLEM_COUNT"));
        row.chapters = st.text(QStringLiteral("CHAPTERS"));
        row.orderNumber = st.integer(QStringLiteral("ORDERNUMBER"));
        rows.append(row);
    }
    return rows;
}

} // namespace store
