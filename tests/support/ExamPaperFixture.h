#pragma once

// A paper written straight into the exam's working tables, with the shape a
// test needs (how many questions per part, how groups are cut), so scoring,
// paging and the part rules can be checked on exact counts. Rows go in as
// assembly writes them: top-level rows of the four blocks first, then the
// sub-questions numbered on without a gap.

#include "store/Database.h"
#include "store/Schema.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

struct PaperShape {
    int singles = 0;
    QList<int> sharedOption; // sub-questions per group
    QList<int> sharedStem;
    QList<int> cases;
};

// Question-bank nodes the paper's questions are filed under: top 1, area 10,
// chapters 11 (single), 13 (stems), 17 (cases), 18 (shared options).
inline void writeExamTree(store::Database &db)
{
    store::Statement st = db.prepare(QStringLiteral(
        "insert into ICOM_QUESTION_TREE_TABLE (TREE_ID, ICO_TREE_ID, TREE_TITLE, ORDERNUMBER, LEVEL_TYPE, SUBJECT_ID) "
        "values (?, ?, ?, ?, ?, 1)"));
    const struct {
        int id, parent;
        const char *title;
        int kind;
    } nodes[] = {{1, -1, "top", 0}, {10, 1, "area", 0}, {11, 10, "singles", 1},
                 {13, 10, "stems", 3},  {17, 10, "cases", 3}, {18, 10, "lists", 8}};
    int order = 0;
    for (const auto &n : nodes) {
        st.bindAll(n.id, n.parent, QString::fromUtf8(n.title), ++order, n.kind).run();
        st.reset();
    }
}

// The four parts of the exam as the demo bank configures them.
inline void writeExamParts(store::Database &db)
{
    store::Statement st = db.prepare(QStringLiteral(
        "insert into problem_type_config (CONFIG_ID, SUBJECT_TYPE_ID, SUBJECT_TYPE_TITLE, Real_Type_id) values (?, ?, ?, ?)"));
    const struct {
        int config, subject;
        const char *title;
        int real;
    } parts[] = {{1, 1, "单选题", 1}, {2, 8, "共用备选答案", 98}, {3, 3, "共用题干单选题", 93}, {4, 7, "案例分析题", 97}};
    for (const auto &p : parts) {
        st.bindAll(p.config, p.subject, QString::fromUtf8(p.title), p.real).run();
        st.reset();
    }
}

inline qint64 singleLevelId(int i) { return 1000 + i; }
inline qint64 groupLevelId(int kind, int g) { return qint64(kind) * 10000 + g * 100; }

// Options of a question row: letters from `letters`, right ones in `right`;
// QUESTION_ID = LEVEL_ID × 10 + letter index.
inline void writePaperOptions(store::Database &db, qint64 levelId, const QString &letters, const QString &right)
{
    store::Statement st = db.prepare(QStringLiteral("insert into ICOM_Person_Machine_Answer (LEVEL_ID, QUESTION_ID, "
                                                    "QUESTION_VALUE, IF_RIGHT, QUESTION_CODE) values (?, ?, ?, ?, ?)"));
    for (const QChar c : letters) {
        st.bindAll(levelId, levelId * 10 + (c.unicode() - 'A'), QStringLiteral("opt %1%2").arg(levelId).arg(c),
                   right.contains(c) ? 1 : 0, QString(c))
            .run();
        st.reset();
    }
}

// Writes the paper (both working tables emptied first). Singles have options
// A–E with B right; stems A–D with A right; cases A–E with A and C right;
// shared-option question s of a group answers the letter 'A' + s % 5.
inline int writePaper(store::Database &db, const PaperShape &shape)
{
    store::Transaction tx(db);
    db.exec(QStringLiteral("delete from ICOM_Person_Machine"));
    db.exec(QStringLiteral("delete from ICOM_Person_Machine_Answer"));
    db.exec(QStringLiteral("delete from ICOM_B_RADIO_LEVEL_TABLE"));
    store::Statement row = db.prepare(QStringLiteral(
        "insert into ICOM_Person_Machine (LEVEL_ID, SUBJECT_ID, UPPER_LEVEL_ID, LEVEL_VALUE, LEVEL_CODE, "
        "EXPLAIN_VALUE, LEVEL_TYPE, LSID, TREE_ID, SERINO, ANSWER, IF_TRUE, CONFIG_ID) "
        "values (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, NULL)"));
    store::Statement bankGroup = db.prepare(QStringLiteral(
        "insert into ICOM_B_RADIO_LEVEL_TABLE (LEVEL_ID, TREE_ID, LEVEL_CODE, LEVEL_VALUE, UPPER_LEVEL_ID, "
        "Answer_Count) values (?, 18, 1, ?, -1, 5)"));
    auto insert = [&](qint64 id, const QVariant &upper, const QString &value, int code, int kind, int lsid,
                      int tree, const QString &serino, const QVariant &answer) {
        row.bindAll(id, upper, value, code, QStringLiteral("explain %1").arg(id), kind, lsid, tree, serino, answer)
            .run();
        row.reset();
    };

    for (int i = 1; i <= shape.singles; ++i) {
        insert(singleLevelId(i), QVariant(), QStringLiteral("single %1").arg(i), i, 1, i, 11, QString::number(i),
               QVariant());
        writePaperOptions(db, singleLevelId(i), QStringLiteral("ABCDE"), QStringLiteral("B"));
    }
    const struct {
        int kind, sub, first, tree;
        const QList<int> *sizes;
    } groups[] = {{8, 98, 21, 18, &shape.sharedOption}, {3, 93, 26, 13, &shape.sharedStem}, {7, 97, 31, 17, &shape.cases}};
    for (const auto &g : groups)
        for (int i = 0; i < g.sizes->size(); ++i) {
            const qint64 id = groupLevelId(g.kind, i);
            const int lsid = g.first + i;
            insert(id, QVariant(), QStringLiteral("group %1").arg(id), lsid, g.kind, lsid, g.tree,
                   QString::number(lsid), QVariant());
            if (g.kind == 8) {
                bankGroup.bindAll(id, QStringLiteral("list %1").arg(id)).run();
                bankGroup.reset();
            }
        }
    int n = shape.singles;
    for (const auto &g : groups)
        for (int i = 0; i < g.sizes->size(); ++i) {
            const qint64 group = groupLevelId(g.kind, i);
            for (int s = 1; s <= g.sizes->at(i); ++s) {
                const qint64 id = group + s;
                ++n;
                insert(id, group, QStringLiteral("sub %1").arg(id), s, g.sub, n, g.tree,
                       QStringLiteral("%1.%2").arg(g.first + i).arg(s),
                       g.sub == 98 ? QVariant(QString(QChar('A' + s % 5))) : QVariant());
                if (g.sub == 93)
                    writePaperOptions(db, id, QStringLiteral("ABCD"), QStringLiteral("A"));
                else if (g.sub == 97)
                    writePaperOptions(db, id, QStringLiteral("ABCDE"), QStringLiteral("AC"));
            }
        }
    tx.commit();
    return n;
}

// Records an answer as the exam window leaves it.
inline void answerQuestion(store::Database &db, int lsid, int ifTrue, const QString &answer = QString())
{
    store::Statement st = db.prepare(QStringLiteral(
        "update ICOM_Person_Machine set IF_TRUE = ?, USER_ANSWER = ? where LSID = ? and LEVEL_TYPE not in (3, 7, 8)"));
    st.bindAll(ifTrue, answer, lsid).run();
}

// A fresh database file with the schema, the tree and the exam parts.
inline void openExamDatabase(store::Database &db, const QString &path, const QString &key)
{
    db.open(path, key, store::Database::OpenMode::CreateIfMissing);
    store::createSchema(db);
    writeExamTree(db);
    writeExamParts(db);
}

} // namespace testsupport
