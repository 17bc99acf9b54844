#include "store/BankSize.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace store;

// Chapters whose counts differ from their row counts, so a row count, a
// count that keeps free-text group rows or one that adds kind 9 all fail.
class TestBankSize : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Database m_db;

    void tree(qint64 id, qint64 parent, int kind)
    {
        Statement st = m_db.prepare(QStringLiteral(
            "INSERT INTO ICOM_QUESTION_TREE_TABLE (TREE_ID, ICO_TREE_ID, TREE_TITLE, ORDERNUMBER, LEVEL_TYPE, SUBJECT_ID) "
            "VALUES (?1, ?2, 't', 1, ?3, 1)"));
        st.bindAll(id, parent, kind).run();
    }

    void rows(const char *table, qint64 treeId, std::initializer_list<std::pair<qint64, qint64>> codeAndUpper)
    {
        const bool upper = qstrcmp(table, "ICOM_RADIO_LEVEL_TABLE") != 0 && qstrcmp(table, "ICOM_CHECK_LEVEL_TABLE") != 0;
        Statement st = m_db.prepare(
            upper ? QStringLiteral("INSERT INTO %1 (TREE_ID, LEVEL_CODE, UPPER_LEVEL_ID) VALUES (?1, ?2, ?3)").arg(QLatin1String(table))
                  : QStringLiteral("INSERT INTO %1 (TREE_ID, LEVEL_CODE) VALUES (?1, ?2)").arg(QLatin1String(table)));
        for (const auto &[code, up] : codeAndUpper) {
            st.bind(1, treeId).bind(2, code);
            if (upper)
                st.bind(3, up);
            st.run();
            st.reset();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db.open(m_dir.filePath(QStringLiteral("b.db3")), QStringLiteral("k"), Database::OpenMode::CreateIfMissing);
        createSchema(m_db);
        tree(1, kTopNode, 0);
        tree(11, 1, NodeKind::Single);       // codes 1, 2, 5: counts 5, not 3
        rows("ICOM_RADIO_LEVEL_TABLE", 11, {{1, 0}, {2, 0}, {5, 0}});
        tree(19, 1, NodeKind::Single);       // a second chapter of the same kind
        rows("ICOM_RADIO_LEVEL_TABLE", 19, {{1, 0}, {2, 0}, {3, 0}});
        tree(12, 1, NodeKind::Multiple);     // no rows: null, adds nothing
        tree(13, 1, NodeKind::Subjective);   // the group row's 9 is left out: 2
        rows("ICOM_MAIN_LEVEL_TABLE", 13, {{9, -1}, {1, 1300}, {2, 1300}});
        tree(14, 1, NodeKind::Reading);      // kind 9 never adds: its 7 is ignored
        rows("ICOM_GB_RADIO_LEVEL_TABLE", 14, {{7, -1}});
        tree(15, 1, NodeKind::SharedOption); // group rows count here: 3
        rows("ICOM_B_RADIO_LEVEL_TABLE", 15, {{1, -1}, {1, 1500}, {2, 1500}, {3, 1500}});
        tree(16, 1, NodeKind::CaseGroup);
        rows("ICOM_ALL_LEVEL_TABLE", 16, {{4, -1}});
        tree(17, 1, NodeKind::Exercise);
        rows("ICOM_EXERCISE_LEVEL_TABLE", 17, {{6, 0}});
        tree(18, 1, 7);                      // a kind without a question table
        // Rows of chapter 11 stored under another chapter do not leak into it.
        rows("ICOM_RADIO_LEVEL_TABLE", 99, {{40, 0}});
    }

    void chapterCounts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("tree");
        QTest::addColumn<qint64>("count");
        QTest::newRow("largest code, not rows") << NodeKind::Single << qint64(11) << qint64(5);
        QTest::newRow("same kind, rebound") << NodeKind::Single << qint64(19) << qint64(3);
        QTest::newRow("empty chapter") << NodeKind::Multiple << qint64(12) << qint64(0);
        QTest::newRow("free-text group left out") << NodeKind::Subjective << qint64(13) << qint64(2);
        QTest::newRow("reading chapter has a count") << NodeKind::Reading << qint64(14) << qint64(7);
        QTest::newRow("shared options") << NodeKind::SharedOption << qint64(15) << qint64(3);
        QTest::newRow("no question table") << 7 << qint64(18) << qint64(0);
        QTest::newRow("unknown kind") << 42 << qint64(11) << qint64(0);
    }

    void chapterCounts()
    {
        QFETCH(int, kind);
        QFETCH(qint64, tree);
        QFETCH(qint64, count);
        ChapterCounter counter(m_db);
        // Asked twice through the same counter: the reused statement must not
        // keep the previous binding or result.
        QCOMPARE(counter.count(NodeKind::Single, 19), 3);
        QCOMPARE(counter.count(kind, tree), count);
        QCOMPARE(counter.count(kind, tree), count);
    }

    void bankSizeAddsCountedKindsOnly()
    {
        // 5 + 3 (kind 1) + 0 (kind 2) + 2 (kind 6) + 3 (kind 8) + 4 (kind 3) + 6 (kind 4); kind 9 and 7 add nothing.
        QCOMPARE(questionBankSize(m_db), 23);
    }

    void emptyBankIsZero()
    {
        Database db;
        db.open(m_dir.filePath(QStringLiteral("e.db3")), QStringLiteral("k"), Database::OpenMode::CreateIfMissing);
        createSchema(db);
        QCOMPARE(questionBankSize(db), 0);
    }
};

QTEST_GUILESS_MAIN(TestBankSize)
#include "tst_banksize.moc"
