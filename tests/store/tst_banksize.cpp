#include "store/BankSize.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace store;
using testsupport::Table;

// Chapters whose counts differ from their row counts, so a row count, a
// count that keeps free-text group rows or one that adds kind 9 all fail.
class TestBankSize : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Database m_db;

    void tree(qint64 id, qint64 parent, int kind) { testsupport::BankBuilder(m_db).node(id, parent, "t", 1, kind); }

    // Rows the database numbers, each with its LEVEL_CODE and, where the table
    // has the column, its UPPER_LEVEL_ID.
    void rows(Table table, qint64 treeId, std::initializer_list<std::pair<qint64, qint64>> codeAndUpper)
    {
        testsupport::BankBuilder bank(m_db);
        const bool upper = table != Table::Single && table != Table::Multiple;
        for (const auto &[code, up] : codeAndUpper) {
            testsupport::Question q(QVariant(), treeId, code);
            if (upper)
                q.under(up);
            bank.question(table, q);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        testsupport::createDatabase(m_db, m_dir.filePath(QStringLiteral("b.db3")), QStringLiteral("k"));
        tree(1, kTopNode, 0);
        tree(11, 1, NodeKind::Single);       // codes 1, 2, 5: counts 5, not 3
        rows(Table::Single, 11, {{1, 0}, {2, 0}, {5, 0}});
        tree(19, 1, NodeKind::Single);       // a second chapter of the same kind
        rows(Table::Single, 19, {{1, 0}, {2, 0}, {3, 0}});
        tree(12, 1, NodeKind::Multiple);     // no rows: null, adds nothing
        tree(13, 1, NodeKind::Subjective);   // the group row's 9 is left out: 2
        rows(Table::FreeText, 13, {{9, -1}, {1, 1300}, {2, 1300}});
        tree(14, 1, NodeKind::Reading);      // kind 9 never adds: its 7 is ignored
        rows(Table::Reading, 14, {{7, -1}});
        tree(15, 1, NodeKind::SharedOption); // group rows count here: 3
        rows(Table::SharedOption, 15, {{1, -1}, {1, 1500}, {2, 1500}, {3, 1500}});
        tree(16, 1, NodeKind::CaseGroup);
        rows(Table::Case, 16, {{4, -1}});
        tree(17, 1, NodeKind::Exercise);
        rows(Table::Exercise, 17, {{6, 0}});
        tree(18, 1, 7);                      // a kind without a question table
        // Rows of chapter 11 stored under another chapter do not leak into it.
        rows(Table::Single, 99, {{40, 0}});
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
        testsupport::createDatabase(db, m_dir.filePath(QStringLiteral("e.db3")), QStringLiteral("k"));
        QCOMPARE(questionBankSize(db), 0);
    }
};

QTEST_GUILESS_MAIN(TestBankSize)
#include "tst_banksize.moc"
