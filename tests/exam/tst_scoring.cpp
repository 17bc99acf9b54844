/*
 * Tests exam scoring: the per-question value and accuracy arithmetic, the total row of the results
 * grid, and scorePaper over papers written by testsupport::writePaper. scorePaper rewrites
 * TBL_KNOWLEDGE_SCORE with one row per part, taken in problem_type_config's stored order up to the
 * first part without questions. It also files each wrongly answered question through a
 * CollectWriter into tbl_collect and COLLECT_TREE. readScoreRows, scoreGridRows, scoreGridCells
 * and scoreTotal turn the stored rows into grid text. Each test opens its own database file, marks
 * answers with testsupport::answerQuestion, scores the paper and compares the tables as text.
 */
#include "collections/CollectionStore.h"
#include "exam/Scoring.h"
#include "store/Database.h"
#include "support/ExamPaperFixture.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using store::Database;
using store::Statement;

namespace {

// Raw keys: nothing to derive, so each fixture opens at once.
const QString kKey = QStringLiteral("x'0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef'");

// The collections' own writer, as the application passes it.
const exam::CollectWriter kCollect = &collections::CollectQuestion;

} // namespace

class TestScoring : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the files score1.db3, score2.db3, and so on, so no two tests share a database.
    int m_files = 0;

    // A fresh exam database holding only the paper of the given shape.
    std::unique_ptr<Database> paper(const testsupport::PaperShape &shape)
    {
        auto db = std::make_unique<Database>();
        testsupport::openExamDatabase(*db, m_dir.filePath(QStringLiteral("score%1.db3").arg(++m_files)), kKey);
        testsupport::writePaper(*db, shape);
        return db;
    }

    // 20 singles; shared options 17 questions (21–37); stems 8 (38–45); cases 16 (46–61).
    static testsupport::PaperShape examShape() { return {20, {3, 4, 2, 5, 3}, {2, 2, 1, 2, 1}, {3, 3, 4, 3, 3}}; }

private slots:
    // For these parts a value is the part total divided by the count, rounded to the cent: 20
    // points for shared options and stems, 40 for cases. So 20 / 17 = 1.176 gives 118, 20 / 3
    // gives 667 and 40 / 80 gives 50.
    void questionValue_data()
    {
        QTest::addColumn<qint64>("subject");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("single answer") << qint64(1) << 20 << qint64(100);
        QTest::newRow("shared options of 17") << qint64(8) << 17 << qint64(118);
        QTest::newRow("stems of 8") << qint64(3) << 8 << qint64(250);
        QTest::newRow("stems of 3: 6.666…") << qint64(3) << 3 << qint64(667);
        QTest::newRow("cases of 16") << qint64(7) << 16 << qint64(250);
        QTest::newRow("cases of 80: 0.5 exactly") << qint64(7) << 80 << qint64(50);
        QTest::newRow("cases of 4000: half a cent up") << qint64(7) << 4000 << qint64(1);
        // A subject with no rule returns the third argument unchanged, here -1.
        QTest::newRow("unknown keeps the previous") << qint64(5) << 9 << qint64(-1);
    }

    void questionValue()
    {
        QFETCH(qint64, subject);
        QFETCH(int, count);
        QFETCH(qint64, cents);
        QCOMPARE(exam::questionValueCents(subject, count, -1), cents);
    }

    // Percent rounded half to even: 10/17 = 58.8 gives 59, 2/16 = 12.5 gives 12, 6/16 = 37.5 gives
    // 38, 27/200 = 13.5 gives 14 and 29/200 = 14.5 also gives 14.
    void accuracy_data()
    {
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("percent");
        QTest::newRow("10 of 17") << 10 << 17 << 59;
        QTest::newRow("2 of 16: 0.125 to even") << 2 << 16 << 12;
        QTest::newRow("6 of 16: 0.375 to even") << 6 << 16 << 38;
        QTest::newRow("10 of 16: 0.625 to even") << 10 << 16 << 62;
        QTest::newRow("27 of 200: 0.135 to even") << 27 << 200 << 14;
        QTest::newRow("29 of 200: 0.145 to even") << 29 << 200 << 14;
        QTest::newRow("1 of 3") << 1 << 3 << 33;
        QTest::newRow("2 of 3") << 2 << 3 << 67;
        QTest::newRow("none") << 0 << 20 << 0;
        QTest::newRow("all") << 20 << 20 << 100;
    }

    void accuracy()
    {
        QFETCH(int, right);
        QFETCH(int, count);
        QFETCH(int, percent);
        QCOMPARE(exam::accuracyPercent(right, count), percent);
    }

    // Parts as "count right cents; …", the total row's cells after them.
    void totalRow_data()
    {
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QStringList>("total");
        // Totals 20 + 20.06 + 20 + 40 = 100.06, scores 15 + 11.8 + 10 + 5 = 41.8, and 31 of 61
        // right is 50.8%, which gives 51%; trailing zeros are dropped, as in 41.8.
        QTest::newRow("the exam's four parts") << "20 15 100; 17 10 118; 8 4 250; 16 2 250"
                                               << QStringList{"合计", "61", "31", "100.06", "41.8", "51%"};
        QTest::newRow("17 at 1.18, all right") << "17 17 118" << QStringList{"合计", "17", "17", "20.06", "20.06", "100%"};
        QTest::newRow("17 at 1.18 beside 20 at 1") << "20 0 100; 17 17 118"
                                                 << QStringList{"合计", "37", "17", "40.06", "20.06", "46%"};
        // Each part totals 3 × 6.67 = 20.01; the sum is taken in cents, giving 60.03 rather than
        // 60, and 6 of 9 right is 66.7%, which gives 67%.
        QTest::newRow("thirds add up in cents") << "3 1 667; 3 2 667; 3 3 667"
                                                << QStringList{"合计", "9", "6", "60.03", "40.02", "67%"};
        // 20 right out of 100 is 20%; averaging the rows' 100% and 0% would give 50%.
        QTest::newRow("accuracy over all questions, not the rows' mean")
            << "20 20 100; 80 0 50" << QStringList{"合计", "100", "20", "60", "20", "20%"};
        QTest::newRow("0.125 halves to even") << "8 1 250; 8 1 250" << QStringList{"合计", "16", "2", "40", "5", "12%"};
        // With no rows every cell is zero and the accuracy is 0%.
        QTest::newRow("no parts") << "" << QStringList{"合计", "0", "0", "0", "0", "0%"};
    }

    void totalRow()
    {
        QFETCH(QString, parts);
        QFETCH(QStringList, total);
        QList<exam::ScoreRow> rows;
        for (const QString &part : parts.split(';', Qt::SkipEmptyParts)) {
            const QStringList n = part.split(' ', Qt::SkipEmptyParts);
            QCOMPARE(n.size(), 3);
            exam::ScoreRow r;
            r.title = QStringLiteral("part");
            r.problemTotal = n[0].toInt();
            r.rightTotal = n[1].toInt();
            r.valueCents = n[2].toLongLong();
            // Totals in cents are count or right times the per-question value, so rounding happens
            // once, in the value.
            r.scoreTotalCents = r.problemTotal * r.valueCents;
            r.scoreCents = r.rightTotal * r.valueCents;
            r.accuracy = exam::accuracyPercent(r.rightTotal, r.problemTotal);
            rows.append(r);
        }
        // Only the total row's cells are compared; the parts' titles never appear in them.
        QCOMPARE(exam::scoreGridCells(exam::scoreTotal(rows)), total);
    }

    void examplesOfTheScoreTable()
    {
        auto db = paper(examShape());
        // Part 1: 15 right, 3 wrong. Part 2: 10 of 17 right. Part 3: 4 of 8. Part 4: 2 of 16.
        for (int n = 1; n <= 15; ++n)
            testsupport::answerQuestion(*db, n, 1, "B");
        // Questions 16–18 are wrong; 19 and 20 stay unanswered yet still count among the part's
        // 20.
        for (int n = 16; n <= 18; ++n)
            testsupport::answerQuestion(*db, n, 2, "A");
        for (int n = 21; n <= 30; ++n)
            testsupport::answerQuestion(*db, n, 1);
        for (int n = 38; n <= 41; ++n)
            testsupport::answerQuestion(*db, n, 1);
        testsupport::answerQuestion(*db, 46, 1);
        testsupport::answerQuestion(*db, 47, 1);

        const QList<exam::ScoreRow> scored = exam::scorePaper(*db, kCollect, 0);
        QCOMPARE(scored.size(), 4);
        // 20 / 17 rounds to 1.18 per question and 40 / 16 is exactly 2.5.
        QCOMPARE(scored[1].valueCents, qint64(118));
        QCOMPARE(scored[3].valueCents, qint64(250));
        // Stored numbers are reals; the shared-option total is 17 × 1.18 = 20.06, not 20.
        QCOMPARE(testsupport::rowsText(*db, "select * from TBL_KNOWLEDGE_SCORE"),
                 (QStringList{"1.0|单选题|20.0|15.0|20.0|15.0|75.0", "8.0|共用备选答案|17.0|10.0|20.06|11.8|59.0",
                              "3.0|共用题干单选题|8.0|4.0|20.0|10.0|50.0", "7.0|案例分析题|16.0|2.0|40.0|5.0|12.0"}));
        QCOMPARE(exam::scoreGridRows(*db),
                 (QList<QStringList>{{"单选题", "20", "15", "20", "15", "75%"},
                                     {"共用备选答案", "17", "10", "20.06", "11.8", "59%"},
                                     {"共用题干单选题", "8", "4", "20", "10", "50%"},
                                     {"案例分析题", "16", "2", "40", "5", "12%"}}));
        QCOMPARE(exam::scoreHeadings(),
                 (QStringList{"题型名称", "试题数目", "答对数目", "总分", "得分", "正确率"}));
        // The results grid closes with the parts added up; the table keeps only the parts.
        const QList<exam::ScoreRow> stored = exam::readScoreRows(*db);
        // readScoreRows gives back the four part rows, each formatting to the same cells as the
        // grid's row.
        QCOMPARE(stored.size(), 4);
        for (qsizetype i = 0; i < stored.size(); ++i)
            QCOMPARE(exam::scoreGridCells(stored[i]), exam::scoreGridRows(*db)[i]);
        QCOMPARE(exam::scoreGridCells(exam::scoreTotal(stored)),
                 (QStringList{"合计", "61", "31", "100.06", "41.8", "51%"}));
        // The total row is built in memory only; the table still holds four rows.
        QCOMPARE(testsupport::rowsText(*db, "select count(*) from TBL_KNOWLEDGE_SCORE"), QStringList{"4"});
        // Only the three wrong answers went to the book.
        QCOMPARE(testsupport::rowsText(*db, "select LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE from tbl_collect order by LEVEL_ID"),
                 (QStringList{"1016|1|11|3", "1017|1|11|3", "1018|1|11|3"}));
        // Filing the singles creates the tree path 1, 10, 11, each row naming its parent in
        // ICO_TREE_ID, with -1 at the root.
        QCOMPARE(testsupport::rowsText(*db, "select TREE_ID, ICO_TREE_ID, FUNCTION_TYPE from COLLECT_TREE order by TREE_ID"),
                 (QStringList{"1|-1|3", "10|1|3", "11|10|3"}));
    }

    void nothingAnswered()
    {
        auto db = paper(examShape());
        // A leftover row from earlier scoring; the grid afterwards shows only the four new parts,
        // so scoring removed it.
        db->exec("insert into TBL_KNOWLEDGE_SCORE (SUBJECT_TYPE_ID, SUBJECT_TYPE_TITLE) values (9, 'old')");
        exam::scorePaper(*db, kCollect, 0);
        QCOMPARE(exam::scoreGridRows(*db),
                 (QList<QStringList>{{"单选题", "20", "0", "20", "0", "0%"},
                                     {"共用备选答案", "17", "0", "20.06", "0", "0%"},
                                     {"共用题干单选题", "8", "0", "20", "0", "0%"},
                                     {"案例分析题", "16", "0", "40", "0", "0%"}}));
        // With no wrong answers, neither the book nor its tree gets a row.
        QCOMPARE(testsupport::rowsText(*db, "select count(*) from tbl_collect"), QStringList{"0"});
        QCOMPARE(testsupport::rowsText(*db, "select count(*) from COLLECT_TREE"), QStringList{"0"});
    }

    // A shared-option question goes in under the part's kind 8 with its own LEVEL_ID.
    void wrongSharedOptionQuestion()
    {
        // The two singles are questions 1–2 and the group's sub-questions 3–5, so question 4 is
        // the second sub-question, LEVEL_ID 80002.
        auto db = paper({2, {3}, {}, {}});
        testsupport::answerQuestion(*db, 4, 2, "DAAN");
        exam::scorePaper(*db, kCollect, 0);
        QCOMPARE(testsupport::rowsText(*db, "select LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE from tbl_collect"),
                 QStringList{"80002|8|18|3"});
        // Its tree path is 1, 10, 18.
        QCOMPARE(testsupport::rowsText(*db, "select TREE_ID from COLLECT_TREE where FUNCTION_TYPE = 3 order by TREE_ID"),
                 (QStringList{"1", "10", "18"}));
    }

    void noDuplicatesInTheBook()
    {
        // Questions 1–3 are singles 1001–1003, 4 is the shared-option sub-question and 5–6 are the
        // stem sub-questions, so question 6 is LEVEL_ID 30002.
        auto db = paper({3, {1}, {2}, {}});
        // Question 1002 is already in the book, filed without a tree path.
        db->exec("insert into tbl_collect (LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE) values (1002, 1, 11, 3)");
        // A favourite of 1001 is another kind and does not count.
        db->exec("insert into tbl_collect (LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE) values (1001, 1, 11, 1)");
        // Wrong: 1001 (so far only a favourite), 1002 (already filed) and 30002, which is filed
        // under its group's kind 3.
        testsupport::answerQuestion(*db, 1, 2, "A");
        testsupport::answerQuestion(*db, 2, 2, "A");
        testsupport::answerQuestion(*db, 6, 2, "B");
        exam::scorePaper(*db, kCollect, 0);
        QCOMPARE(testsupport::rowsText(*db, "select LEVEL_ID, LEVEL_TYPE from tbl_collect where FUNCTION_TYPE = 3 order by LEVEL_ID"),
                 (QStringList{"1001|1", "1002|1", "30002|3"}));
        // Trees 11 and 13 under 1 and 10 hold the singles and the stem question.
        QCOMPARE(testsupport::rowsText(*db, "select TREE_ID from COLLECT_TREE where FUNCTION_TYPE = 3 order by TREE_ID"),
                 (QStringList{"1", "10", "11", "13"}));
        // Scoring the same paper again files nothing twice.
        exam::scorePaper(*db, kCollect, 0);
        QCOMPARE(testsupport::rowsText(*db, "select count(*) from tbl_collect where FUNCTION_TYPE = 3"), QStringList{"3"});
        QCOMPARE(testsupport::rowsText(*db, "select count(*) from COLLECT_TREE where FUNCTION_TYPE = 3"), QStringList{"4"});
    }

    // The parts are read in stored order, and scoring stops at the first part
    // without questions.
    void partsInStoredOrderUpToAnEmptyOne()
    {
        // Questions 1–4 are singles, no shared-option questions follow, 5–6 are stem sub-questions
        // and 7–9 case sub-questions.
        auto db = paper({4, {}, {2}, {3}});
        db->exec("delete from problem_type_config");
        // Cases are inserted first; scoring follows this stored order, not the numbers in the
        // first column.
        db->exec("insert into problem_type_config values (4, 7, '案例', 97)");
        db->exec("insert into problem_type_config values (1, 1, '单选', 1)");
        db->exec("insert into problem_type_config values (2, 8, '配伍', 98)");
        db->exec("insert into problem_type_config values (3, 3, '题干', 93)");
        // Question 7 is the first case sub-question, LEVEL_ID 70001.
        testsupport::answerQuestion(*db, 7, 2, "B");
        exam::scorePaper(*db, kCollect, 0);
        // Cases, then singles, then the shared-option part is empty and scoring stops; 3 × 13.33 =
        // 39.99 because each value is rounded to the cent before multiplying.
        QCOMPARE(testsupport::rowsText(*db, "select SUBJECT_TYPE_TITLE, PROBLEM_TOTAL, SCORE_TOTAL from TBL_KNOWLEDGE_SCORE"),
                 (QStringList{"案例|3.0|39.99", "单选|4.0|4.0"}));
        // The stem part after the empty one is not scored, so its wrong answer is not filed either.
        testsupport::answerQuestion(*db, 5, 2, "B");
        // Question 5 is a wrong stem answer, but the stem part lies after the empty one, so only
        // 70001 is in the book.
        exam::scorePaper(*db, kCollect, 0);
        QCOMPARE(testsupport::rowsText(*db, "select LEVEL_ID from tbl_collect order by LEVEL_ID"), QStringList{"70001"});
    }

    void anEmptyPaperScoresNothing()
    {
        // No questions in any part: scorePaper returns no rows and stores none.
        auto db = paper({});
        QVERIFY(exam::scorePaper(*db, kCollect, 0).isEmpty());
        QCOMPARE(testsupport::rowsText(*db, "select count(*) from TBL_KNOWLEDGE_SCORE"), QStringList{"0"});
    }

    // A failure half way leaves the last exam's scores and the book as they were.
    void failureKeepsThePreviousScores()
    {
        // Question 1 is a single and question 3 the first shared-option sub-question; both are
        // wrong, so the writer is called twice.
        auto db = paper({2, {2}, {}, {}});
        db->exec("insert into TBL_KNOWLEDGE_SCORE (SUBJECT_TYPE_ID, SUBJECT_TYPE_TITLE) values (1, 'last exam')");
        testsupport::answerQuestion(*db, 1, 2, "A");
        testsupport::answerQuestion(*db, 3, 2, "B");
        int calls = 0;
        // Passes the first call on to the real writer and throws on the second, after one book
        // entry has been written.
        const exam::CollectWriter failing = [&](Database &d, int kind, qint64 levelId, qint64 levelType, qint64 treeId) {
            if (++calls == 2)
                throw store::DbError(QStringLiteral("disk full"));
            collections::CollectQuestion(d, kind, levelId, levelType, treeId);
        };
        QVERIFY_THROWS_EXCEPTION(store::DbError, exam::scorePaper(*db, failing, 0));
        QCOMPARE(calls, 2);
        // The old score row and the empty book show that both the score writes and the first entry
        // were undone.
        QCOMPARE(testsupport::rowsText(*db, "select SUBJECT_TYPE_TITLE from TBL_KNOWLEDGE_SCORE"), QStringList{"last exam"});
        QCOMPARE(testsupport::rowsText(*db, "select count(*) from tbl_collect"), QStringList{"0"});
        QCOMPARE(testsupport::rowsText(*db, "select count(*) from COLLECT_TREE"), QStringList{"0"});
        // The connection is usable again: no transaction was left open.
        exam::scorePaper(*db, kCollect, 0);
        // Singles and shared options are scored, and scoring stops at the empty stem part, leaving
        // two rows.
        QCOMPARE(testsupport::rowsText(*db, "select count(*) from TBL_KNOWLEDGE_SCORE"), QStringList{"2"});
    }

    void boardColours()
    {
        // Three singles and one stem group with a single sub-question: four questions in all.
        auto db = paper({3, {}, {1}, {}});
        testsupport::answerQuestion(*db, 1, 1, "B");
        testsupport::answerQuestion(*db, 4, 2, "C");
        const QList<exam::QuestionState> states = exam::questionStates(*db);
        // One state per question, numbered from 1; unanswered questions keep ifTrue 0, answered
        // ones the value they were marked with.
        QCOMPARE(states.size(), 4);
        QCOMPARE(states[0].number, 1);
        QCOMPARE(states[0].ifTrue, 1);
        QCOMPARE(states[1].ifTrue, 0);
        QCOMPARE(states[3].number, 4);
        QCOMPARE(states[3].ifTrue, 2);
    }
};

QTEST_GUILESS_MAIN(TestScoring)
#include "tst_scoring.moc"
