#pragma once

#include <QList>
#include <QString>

namespace store {

class Database;

// One row of the chapter list (tbl_temp_threetree).
struct ChapterRow {
    qint64 treeId = 0;
    QString title;
    int levelType = 0;
    qint64 problemCount = 0;
    QString chapters; // "第n章"
    qint64 orderNumber = 0;
};

// Refills tbl_temp_threetree with the children of question-bank node
// `nodeTreeId`: labels "第1章", "第2章", … in ORDERNUMBER order, counts from
// the kind's count query (0 when a chapter has no rows or its kind has no
// question table). All inside one transaction: a failure leaves the previous
// list in place. Returns the rows as the grid shows them.
QList<ChapterRow> buildChapterList(Database &db, qint64 nodeTreeId);

// The two halves of buildChapterList: the rows with their counts, read
// without writing anything, and the refill of tbl_temp_threetree with them
// (one transaction; a failure leaves the previous list in place).
QList<ChapterRow> listChapters(Database &db, qint64 nodeTreeId);
void storeChapterList(Database &db, const QList<ChapterRow> &rows);

// The chapter list as stored ("select * from tbl_temp_threetree order by ORDERNUMBER").
QList<ChapterRow> readChapterList(Database &db);

} // namespace store
