/*
 * Builds small question banks in temporary keyed databases, draws exam papers from them with
 * exam::assemblePaper and checks the rows written to ICOM_Person_Machine and
 * ICOM_Person_Machine_Answer. fillBank writes a bank of a given BankShape, and assemblePaper runs
 * with a seeded exam::RandomSource. checkPaper then verifies every rule that holds whatever was
 * drawn: numbering, part order, serinos, answers, copied options and copied columns. The
 * individual tests add what depends on the draw: part caps, reproducibility for one seed,
 * replacement of an earlier paper, rollback when an insert fails, and banks too small to fill a
 * part.
 */
#include "base/Settings.h"
#include "exam/Paper.h"
#include "exam/RandomSource.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "support/BankBuilder.h"
#include "support/TestSupport.h"
#include "tools/qbank/BankSource.h"
#include "tools/qbank/BankWriter.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

using store::Database;
using store::Statement;
using testsupport::Option;
using testsupport::Question;
using testsupport::scalar;
using testsupport::Table;

namespace {

// Every bank file is created with the key constant defined in base::Settings.
const QString kKey = QString::fromUtf8(base::Settings::kDefaultDatabaseKey);

// Sub-question counts per group of each group kind; the bank also holds a
// group of no kind (NULL LEVEL_TYPE), which no part may draw.
struct BankShape {
    // Number of single-answer questions; singleId gives them ids 1001, 1002, and so on.
    int singles = 0;
    // One entry per shared-option group, giving its number of sub-questions; a 0 still writes the
    // group row, with no sub-questions under it, as smallBank's data uses.
    QList<int> sharedOption;
    // Same layout for shared-stem and case-analysis groups, both written by fillBank's caseGroups.
    QList<int> sharedStem;
    QList<int> cases;
};

// Single ids start at 1001, so singleId(16) is 1016.
qint64 singleId(int i) { return 1000 + i; }
// Leaves 100 ids per group for its sub-questions at id + s: groupId(8, 2) is 80200 and its third
// sub-question is 80203. The group of no kind is groupId(5, 0) = 50000, which is why fullPaper
// looks for rows between 50000 and 50099.
qint64 groupId(int kind, int g) { return kind * 10000 + g * 100; }

// Sub-questions go in with their LEVEL_CODE in descending order, so a copy in
// stored order instead of question order shows.
void fillBank(Database &db, const BankShape &shape)
{
    // All inserts go through this one transaction, committed only after the last group is written.
    store::Transaction tx(db);
    testsupport::BankBuilder bank(db);
    // Options `codes` of `levelId`, each with a text of its own.
    auto lettered = [](qint64 levelId, const QString &codes) {
        QList<Option> out;
        for (const QChar c : codes)
            out.append({levelId * 10 + (c.unicode() - 'A'), QString(c), QStringLiteral("opt %1 %2").arg(levelId).arg(c)});
        return out;
    };

    // Singles get LEVEL_CODE i and three options A–C with B as the right one.
    for (int i = 1; i <= shape.singles; ++i)
        bank.single(Question(singleId(i), 11, i, QStringLiteral("single %1").arg(i))
                        .explain(QStringLiteral("ex %1").arg(i))
                        .config(101)
                        .subject(7),
                    lettered(singleId(i), "ABC"), "B");
    // The group row and each of its sub-questions are built from this one template, differing only
    // in id, code and stem.
    auto shared = [](qint64 id, qint64 code, const QString &stem) {
        return Question(id, 18, code, stem).explain(QStringLiteral("e %1").arg(id)).config(105).subject(7).letters(5);
    };
    for (int g = 0; g < shape.sharedOption.size(); ++g) {
        const qint64 id = groupId(8, g);
        bank.sharedOption(shared(id, 1, QStringLiteral("options %1").arg(id)).group());
        // The five options hang on the group row (id), not on its sub-questions, and are passed an
        // empty answer string; each sub-question carries its own right letter instead.
        bank.options(Table::Multiple, id, lettered(id, "ABCDE"), QString());
        // Descending s stores sub-question s before s - 1, so stored order is the reverse of
        // LEVEL_CODE; the answer cycles as 'A' + s % 5, e.g. s = 3 gives D and s = 5 gives A.
        for (int s = shape.sharedOption[g]; s >= 1; --s)
            bank.sharedOption(
                shared(id + s, s, QStringLiteral("b %1").arg(id + s)).under(id).answer(QString(QChar('A' + s % 5))));
    }
    // Writes stem or case groups: kind picks the id block, rowKind is the row-kind value given to
    // every row (NULL for the group no part may draw), sizes the sub-questions per group, and
    // right the right answer among each sub-question's options A–D.
    auto caseGroups = [&](int kind, const QVariant &rowKind, const QList<int> &sizes, const QString &right) {
        auto row = [&](qint64 id, qint64 code, const QString &stem) {
            return Question(id, 13, code, stem)
                .explain(QStringLiteral("e %1").arg(id))
                .config(103)
                .subject(7)
                .rowKind(rowKind);
        };
        for (int g = 0; g < sizes.size(); ++g) {
            const qint64 id = groupId(kind, g);
            bank.caseRow(row(id, 1, QStringLiteral("stem %1").arg(id)).group());
            // Again in descending LEVEL_CODE, each sub-question with its own four options.
            for (int s = sizes[g]; s >= 1; --s)
                bank.caseRow(row(id + s, s, QStringLiteral("sub %1").arg(id + s)).under(id), lettered(id + s, "ABCD"),
                             right);
        }
    };
    caseGroups(3, store::CaseRowKind::SharedStem, shape.sharedStem, "A");
    caseGroups(7, store::CaseRowKind::CaseAnalysis, shape.cases, "AC");
    // One group of two sub-questions with no row kind, ids 50000–50002; no correct paper may
    // contain it.
    caseGroups(5, QVariant(), {2}, "B");
    tx.commit();
}

// One paper row: kind is LEVEL_TYPE, upper the group's LEVEL_ID (NULL on top-level rows); answer
// and ifTrue stay QVariant so NULL can be told apart from a value.
struct PaperRow {
    qint64 levelId;
    QVariant upper;
    int levelCode;
    int kind;
    int lsid;
    QString serino;
    QVariant answer;
    QVariant ifTrue;
};

QList<PaperRow> paperRows(Database &db, const QString &where = QString())
{
    // where is spliced in verbatim and must start with "where"; rowid order is insertion order,
    // which checkPaper checks the numbering against.
    Statement st = db.prepare("select LEVEL_ID, UPPER_LEVEL_ID, LEVEL_CODE, LEVEL_TYPE, LSID, SERINO, ANSWER, "
                              "IF_TRUE from ICOM_Person_Machine "
                              + where + " order by rowid");
    QList<PaperRow> rows;
    while (st.next())
        rows.append({st.integer(0), st.value(1), int(st.integer(2)), int(st.integer(3)), int(st.integer(4)),
                     st.text(5), st.value(6), st.value(7)});
    return rows;
}

QList<PaperRow> questionRows(Database &db)
{
    // Drops the group rows of kinds 8, 3 and 7, keeping singles (kind 1) and the sub-question
    // kinds 98, 93 and 97.
    return paperRows(db, "where LEVEL_TYPE not in (3, 7, 8)");
}

// The whole paper as text, options included, for comparing two papers.
QStringList dump(Database &db)
{
    QStringList out;
    // Paper rows in full, then option rows by their first five columns, both in rowid order, so
    // two dumps match only when both tables hold the same rows in the same order.
    Statement rows = db.prepare("select * from ICOM_Person_Machine order by rowid");
    while (rows.next()) {
        QStringList cells;
        for (int i = 0; i < rows.columnCount(); ++i)
            cells << rows.text(i);
        out << cells.join('|');
    }
    Statement options = db.prepare("select * from ICOM_Person_Machine_Answer order by rowid");
    while (options.next())
        out << QStringLiteral("%1|%2|%3|%4|%5").arg(options.text(0), options.text(1), options.text(2),
                                                     options.text(3), options.text(4));
    return out;
}

QStringList optionsOf(Database &db, const QString &table, qint64 levelId)
{
    // The table name is spliced in so one query reads both the bank's option tables and the
    // paper's; rowid order makes the comparison sensitive to option order too.
    Statement st = db.prepare(QStringLiteral("select QUESTION_ID, QUESTION_VALUE, IF_RIGHT, QUESTION_CODE from %1 "
                                             "where LEVEL_ID = ? order by rowid").arg(table));
    st.bind(1, levelId);
    QStringList out;
    while (st.next())
        out << QStringLiteral("%1|%2|%3|%4").arg(st.text(0), st.text(1), st.text(2), st.text(3));
    return out;
}

// Every column assembly copies from the bank, by paper row kind and the table it comes from.
struct CopiedColumns {
    // Paper LEVEL_TYPE values this entry applies to.
    QList<int> kinds;
    // Bank table in which the paper row's LEVEL_ID is looked up.
    const char *source;
    QStringList columns;
};
const QStringList kCopiedFromEveryRow{"SUBJECT_ID", "LEVEL_VALUE", "EXPLAIN_VALUE", "TREE_ID", "CONFIG_ID"};
// Singles and group rows (8, 3, 7) copy the common columns; sub-questions also copy
// UPPER_LEVEL_ID, and the shared-option group rows (8) and their sub-questions (98) also copy
// ANSWER.
const CopiedColumns kCopied[] = {
    {{1}, "ICOM_RADIO_LEVEL_TABLE", kCopiedFromEveryRow},
    {{8}, "ICOM_B_RADIO_LEVEL_TABLE", kCopiedFromEveryRow + QStringList{"ANSWER"}},
    {{98}, "ICOM_B_RADIO_LEVEL_TABLE", kCopiedFromEveryRow + QStringList{"UPPER_LEVEL_ID", "ANSWER"}},
    {{3, 7}, "ICOM_ALL_LEVEL_TABLE", kCopiedFromEveryRow},
    {{93, 97}, "ICOM_ALL_LEVEL_TABLE", kCopiedFromEveryRow + QStringList{"UPPER_LEVEL_ID"}},
};

// "COLUMN=value" for `columns`, read from the statement's current row from
// result column `first` on; NULL shows as such.
QStringList cells(const Statement &st, const QStringList &columns, int first = 0)
{
    QStringList out;
    for (int i = 0; i < columns.size(); ++i)
        out << columns[i] + QLatin1Char('=') +
                   (st.value(first + i).isNull() ? QStringLiteral("NULL") : st.text(first + i));
    return out;
}

// Each paper row of a copied kind holds what its source row holds, column by column.
void checkCopiedColumns(Database &db)
{
    for (const CopiedColumns &c : kCopied) {
        const QString columns = c.columns.join(QStringLiteral(", "));
        QStringList kinds;
        for (int k : c.kinds)
            kinds << QString::number(k);
        // Result column 0 is LEVEL_ID, used only to find the source row; the compared columns
        // start at 1, hence cells(paper, ..., 1).
        Statement paper = db.prepare(QStringLiteral("select LEVEL_ID, %1 from ICOM_Person_Machine where LEVEL_TYPE in (%2) "
                                                    "order by rowid").arg(columns, kinds.join(QLatin1Char(','))));
        // Prepared once per entry and reset before each rebind so it can be stepped again for the
        // next paper row.
        Statement source = db.prepare(
            QStringLiteral("select %1 from %2 where LEVEL_ID = ?").arg(columns, QLatin1String(c.source)));
        while (paper.next()) {
            source.reset();
            source.bind(1, paper.integer(0));
            // A paper row whose LEVEL_ID has no source row fails here instead of being compared
            // with the previous row's values.
            QVERIFY2(source.next(), qPrintable(QStringLiteral("no source row for %1").arg(paper.integer(0))));
            QCOMPARE(cells(paper, c.columns, 1), cells(source, c.columns));
        }
    }
}

// Checks every rule of a paper that does not depend on which items were drawn.
void checkPaper(Database &db, const exam::PaperSummary &summary)
{
    // Every row, group and question alike, must start unanswered with IF_TRUE 0; group rows are
    // kept by LEVEL_ID for the sub-question checks below.
    const QList<PaperRow> all = paperRows(db);
    QHash<qint64, PaperRow> groups;
    for (const PaperRow &r : all) {
        QCOMPARE(r.ifTrue, QVariant(qint64(0)));
        if (r.kind == 3 || r.kind == 7 || r.kind == 8)
            groups.insert(r.levelId, r);
    }

    // Top-level rows: fixed blocks, numbered in draw order, their own LSID as code and serino.
    const int kinds[] = {1, 8, 3, 7};
    // Index p follows exam::kPaperParts and summary.drawn: singles, shared-option groups, stem
    // groups, case groups.
    for (int p = 0; p < 4; ++p) {
        const QList<PaperRow> top = paperRows(db, QStringLiteral("where LEVEL_TYPE = %1").arg(kinds[p]));
        QCOMPARE(top.size(), summary.drawn[p]);
        for (int i = 0; i < top.size(); ++i) {
            // LSIDs run in a fixed block from each part's firstItemLsid, whatever earlier parts
            // drew; the tests below expect the stem block at 26 and the case block at 31.
            QCOMPARE(top[i].lsid, exam::kPaperParts[p].firstItemLsid + i);
            QCOMPARE(top[i].levelCode, top[i].lsid);
            QCOMPARE(top[i].serino, QString::number(top[i].lsid));
            QVERIFY(top[i].upper.isNull());
            // Only shared-option group rows may carry an answer; singles, stems and cases keep it
            // NULL.
            if (kinds[p] != 8)
                QVERIFY(top[i].answer.isNull());
        }
    }

    // Question rows: 1, 2, 3 … in stored order, the kinds in paper order,
    // sub-questions under their group with its LSID in the serino.
    const QList<PaperRow> questions = questionRows(db);
    QCOMPARE(questions.size(), summary.questionCount);
    const int subKinds[] = {1, 98, 93, 97};
    int expectedKind = 0;
    int lastPosition = 0;
    qint64 lastGroup = -1;
    for (int i = 0; i < questions.size(); ++i) {
        const PaperRow &q = questions[i];
        // Numbers run 1 to n without gaps in rowid order, so a part with few items leaves no hole
        // before the next part.
        QCOMPARE(q.lsid, i + 1);
        // expectedKind only moves forward, so a kind after a later part's kind fails: a 93 row
        // after a 97 row pushes expectedKind to 4.
        while (expectedKind < 4 && q.kind != subKinds[expectedKind])
            ++expectedKind;
        QVERIFY2(expectedKind < 4, qPrintable(QStringLiteral("question %1 out of part order").arg(q.lsid)));
        if (q.kind == 1) {
            QCOMPARE(q.serino, QString::number(q.lsid));
            continue;
        }
        const qint64 upper = q.upper.toLongLong();
        QVERIFY(groups.contains(upper));
        const PaperRow &g = groups.value(upper);
        // Each sub-question's kind must match its group's: 8 gives 98, 3 gives 93, 7 gives 97.
        QCOMPARE(q.kind, g.kind == 8 ? 98 : g.kind == 3 ? 93 : 97);
        // The position counts up while consecutive rows share UPPER_LEVEL_ID and restarts at 1 on
        // a new group; it must equal LEVEL_CODE and follow the group's LSID in the serino, so the
        // second sub-question of group 26 is 26.2.
        lastPosition = upper == lastGroup ? lastPosition + 1 : 1;
        lastGroup = upper;
        QCOMPARE(q.levelCode, lastPosition);
        QCOMPARE(q.serino, QStringLiteral("%1.%2").arg(g.lsid).arg(lastPosition));
        // Shared-option sub-questions carry the bank's ANSWER, which must be non-empty; other
        // sub-questions carry none.
        if (q.kind == 98) {
            Statement bank = db.prepare("select ANSWER from ICOM_B_RADIO_LEVEL_TABLE where LEVEL_ID = ?");
            bank.bind(1, q.levelId);
            QVERIFY(bank.next());
            QCOMPARE(q.answer.toString(), bank.text(0));
            QVERIFY(!q.answer.toString().isEmpty());
        } else {
            QVERIFY(q.answer.isNull());
        }
    }
    int perPart[4] = {};
    for (const PaperRow &q : questions)
        ++perPart[q.kind == 1 ? 0 : q.kind == 98 ? 1 : q.kind == 93 ? 2 : 3];
    for (int p = 0; p < 4; ++p)
        QCOMPARE(perPart[p], summary.questions[p]);

    // Options: copied whole for single-answer questions, shared-option groups
    // and the sub-questions of stems and cases; none for the rest.
    for (const PaperRow &r : all) {
        // Each row's copied options must equal the bank's in content and in rowid order.
        const QStringList copied = optionsOf(db, "ICOM_Person_Machine_Answer", r.levelId);
        switch (r.kind) {
        case 1: QCOMPARE(copied, optionsOf(db, "ICOM_RADIO_QUESTION_TABLE", r.levelId)); break;
        case 8: QCOMPARE(copied, optionsOf(db, "ICOM_CHECK_QUESTION_TABLE", r.levelId)); break;
        case 93:
        case 97: QCOMPARE(copied, optionsOf(db, "ICOM_ALL_QUESTION_TABLE", r.levelId)); break;
        default: QVERIFY(copied.isEmpty()); break;
        }
    }
    // No option row may remain whose LEVEL_ID is not a row of the current paper.
    QCOMPARE(scalar(db, "select count(*) from ICOM_Person_Machine_Answer where LEVEL_ID not in "
                        "(select LEVEL_ID from ICOM_Person_Machine)"),
             0);
    checkCopiedColumns(db);
}

} // namespace

class TestPaper : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase; every bank file of the run lives inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Incremented per openBank, so each test gets its own file bank1.db3, bank2.db3, and so on.
    int m_files = 0;

    // A fresh database with the schema and the given bank.
    std::unique_ptr<Database> openBank(const BankShape &shape)
    {
        auto db = std::make_unique<Database>();
        testsupport::createDatabase(*db, m_dir->filePath(QStringLiteral("bank%1.db3").arg(++m_files)), kKey);
        fillBank(*db, shape);
        return db;
    }

    // 25 singles, 7 shared-option, 6 stem and 6 case groups: more than every part's cap, so a draw
    // fills the parts to 20, 5, 5 and 5.
    static BankShape fullShape() { return {25, {3, 4, 2, 5, 3, 1, 2}, {2, 3, 4, 2, 3, 2}, {3, 2, 4, 3, 2, 5}}; }

private slots:
    void initTestCase()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void randomSourceIsSplitmix()
    {
        // The published first outputs of splitmix64 seeded with 0.
        exam::RandomSource r(0);
        QCOMPARE(r.next(), Q_UINT64_C(0xE220A8397B1DCDAF));
        QCOMPARE(r.next(), Q_UINT64_C(0x6E789E6AA1B965F4));
        exam::RandomSource s(42);
        // below(n) must stay in [0, n); with n = 1 the only possible value is 0.
        for (int i = 0; i < 1000; ++i)
            QVERIFY(s.below(7) < 7);
        QCOMPARE(s.below(1), quint64(0));
    }

    void fullPaper()
    {
        auto db = openBank(fullShape());
        exam::RandomSource random(7);
        const exam::PaperSummary summary = exam::assemblePaper(*db, random);
        QCOMPARE(summary.drawn, (std::array<int, 4>{20, 5, 5, 5}));
        checkPaper(*db, summary);
        // Index 20 is the 21st question, the first sub-question after the 20 singles, and it lies
        // under the shared-option group numbered 21.
        QCOMPARE(questionRows(*db).at(20).serino, QStringLiteral("21.1"));
        QCOMPARE(questionRows(*db).at(20).lsid, 21);
        // Sub-questions in question order: the fixture's sub-question ids end in their LEVEL_CODE.
        for (const PaperRow &q : questionRows(*db)) {
            // Sub-question ids are group id + LEVEL_CODE, so this holds only if assembly kept each
            // sub-question's LEVEL_CODE while reordering.
            if (q.kind != 1)
                QCOMPARE(q.levelId - q.upper.toLongLong(), qint64(q.levelCode));
        }
        // The group of no kind belongs to neither stems nor cases.
        QCOMPARE(scalar(*db, "select count(*) from ICOM_Person_Machine where LEVEL_ID between 50000 and 50099"), 0);
        // 20 distinct single-answer questions.
        QCOMPARE(scalar(*db, "select count(distinct LEVEL_ID) from ICOM_Person_Machine where LEVEL_TYPE = 1"), 20);
    }

    void drawIsUniformEnough()
    {
        // Over many papers every single-answer question and every group gets drawn,
        // and the first question is not always the same one.
        auto db = openBank(fullShape());
        QSet<qint64> drawn;
        QSet<qint64> first;
        // Each draw replaces the previous paper, so the query below sees only the current one.
        for (quint64 seed = 1; seed <= 40; ++seed) {
            exam::RandomSource random(seed);
            exam::assemblePaper(*db, random);
            // Only singles can hold LSID 1, since group rows are numbered from their own blocks.
            Statement st = db->prepare("select LEVEL_ID, LSID from ICOM_Person_Machine where LEVEL_TYPE in (1, 3, 7, 8)");
            while (st.next()) {
                drawn.insert(st.integer(0));
                if (st.integer(1) == 1)
                    first.insert(st.integer(0));
            }
        }
        // 25 singles plus 7 + 6 + 6 groups: every item of the bank appeared in at least one of the
        // 40 papers.
        QCOMPARE(drawn.size(), 25 + 7 + 6 + 6);
        QVERIFY(first.size() > 5);
    }

    void sameSeedSamePaper()
    {
        auto db = openBank(fullShape());
        exam::RandomSource a(12345);
        // Assembling again into the same database replaces the paper, and with the same seed both
        // dumps, options included, match row for row.
        exam::assemblePaper(*db, a);
        const QStringList first = dump(*db);
        exam::RandomSource b(12345);
        exam::assemblePaper(*db, b);
        QCOMPARE(dump(*db), first);
        exam::RandomSource c(54321);
        exam::assemblePaper(*db, c);
        // A different seed must change at least one row.
        QVERIFY(dump(*db) != first);
    }

    void secondDrawReplacesFirst()
    {
        auto db = openBank(fullShape());
        // A score row outside the paper tables, which assembling must leave in place.
        db->exec("insert into TBL_KNOWLEDGE_SCORE (SUBJECT_TYPE_ID, SCORE) values (1, 12.5)");
        exam::RandomSource random(3);
        exam::assemblePaper(*db, random);
        // Marks the first ten questions as answered; the second draw must drop these answers along
        // with the old rows.
        db->exec("update ICOM_Person_Machine set IF_TRUE = 2, USER_ANSWER = 'A' where LSID <= 10");
        // The same RandomSource continues from where the first draw left it.
        const exam::PaperSummary second = exam::assemblePaper(*db, random);
        checkPaper(*db, second);
        QCOMPARE(scalar(*db, "select count(*) from ICOM_Person_Machine where USER_ANSWER is not null"), 0);
        // Singles are counted once, in questionCount; the group rows of the other three parts come
        // on top.
        QCOMPARE(scalar(*db, "select count(*) from ICOM_Person_Machine"),
                 second.questionCount + second.drawn[1] + second.drawn[2] + second.drawn[3]);
        QCOMPARE(scalar(*db, "select count(*) from TBL_KNOWLEDGE_SCORE"), 1);
    }

    void failedDrawKeepsOldPaper()
    {
        auto db = openBank(fullShape());
        exam::RandomSource random(5);
        exam::assemblePaper(*db, random);
        // An answered row, so the comparison also shows that the old paper's answers survived.
        db->exec("update ICOM_Person_Machine set IF_TRUE = 1, USER_ANSWER = 'B' where LSID = 1");
        const QStringList before = dump(*db);

        // The last part fails, long after both tables were emptied.
        db->exec("create trigger fail_cases before insert on ICOM_Person_Machine when new.LEVEL_TYPE = 97 "
                 "begin select raise(abort, 'disk trouble'); end");
        QVERIFY_THROWS_EXCEPTION(store::DbError, exam::assemblePaper(*db, random));
        // An unchanged dump means the deletes done before the failing insert were undone as well.
        QCOMPARE(dump(*db), before);
        QVERIFY(sqlite3_get_autocommit(db->handle()) != 0); // no transaction left open

        db->exec("drop trigger fail_cases");
        // With the trigger gone, the same connection draws a paper that passes every check.
        checkPaper(*db, exam::assemblePaper(*db, random));
    }

    void smallBank_data()
    {
        QTest::addColumn<int>("singles");
        QTest::addColumn<QList<int>>("sharedOption");
        QTest::addColumn<QList<int>>("sharedStem");
        QTest::addColumn<QList<int>>("cases");
        QTest::addColumn<QList<int>>("questions"); // expected question rows per part

        QTest::newRow("empty bank") << 0 << QList<int>{} << QList<int>{} << QList<int>{} << QList<int>{0, 0, 0, 0};
        // All 3 singles; 5 of 6 shared-option groups of 2 give 10; 5 stem groups of 2 give 10; 5
        // case groups of 1 give 5.
        QTest::newRow("few singles") << 3 << QList<int>{2, 2, 2, 2, 2, 2} << QList<int>{2, 2, 2, 2, 2}
                                     << QList<int>{1, 1, 1, 1, 1} << QList<int>{3, 10, 10, 5};
        // One shared-option group of 4, no stem groups, and both case groups: 2 + 3 = 5.
        QTest::newRow("few groups") << 20 << QList<int>{4} << QList<int>{} << QList<int>{2, 3}
                                    << QList<int>{20, 4, 0, 5};
        // Empty groups still count as drawn: 5 empty shared-option groups give drawn 5 but no
        // questions; stems give 3 + 0 and cases 0 + 2.
        QTest::newRow("group without questions") << 22 << QList<int>{0, 0, 0, 0, 0} << QList<int>{3, 0}
                                                 << QList<int>{0, 2} << QList<int>{20, 0, 3, 2};
    }

    void smallBank()
    {
        QFETCH(int, singles);
        QFETCH(QList<int>, sharedOption);
        QFETCH(QList<int>, sharedStem);
        QFETCH(QList<int>, cases);
        QFETCH(QList<int>, questions);

        auto db = openBank({singles, sharedOption, sharedStem, cases});
        exam::RandomSource random(11);
        const exam::PaperSummary summary = exam::assemblePaper(*db, random);
        // Each part draws its bank count capped at 20 singles or 5 groups.
        QCOMPARE(summary.drawn, (std::array<int, 4>{std::min(singles, 20), int(std::min<qsizetype>(sharedOption.size(), 5)),
                                                    int(std::min<qsizetype>(sharedStem.size(), 5)),
                                                    int(std::min<qsizetype>(cases.size(), 5))}));
        for (int p = 0; p < 4; ++p)
            QCOMPARE(summary.questions[p], questions[p]);
        QCOMPARE(summary.questionCount, questions[0] + questions[1] + questions[2] + questions[3]);
        checkPaper(*db, summary);
    }

    void fewSinglesLeaveNoGap()
    {
        // With only 3 single-answer questions the groups' questions follow as
        // 4, 5, …, while the group rows keep their fixed blocks.
        auto db = openBank({3, {}, {2}, {}});
        exam::RandomSource random(1);
        exam::assemblePaper(*db, random);
        const QList<PaperRow> q = questionRows(*db);
        QCOMPARE(q.size(), 5);
        QCOMPARE(q[3].lsid, 4);
        QCOMPARE(q[3].kind, 93);
        QCOMPARE(q[3].serino, QStringLiteral("26.1"));
        QCOMPARE(q[4].serino, QStringLiteral("26.2"));
    }

    void demoBank()
    {
        // Reads the bank sources from the data/bank directory under the test source tree.
        const qbank::LoadResult loaded = qbank::loadSources(testsupport::sourceDir() + "/data/bank");
        QVERIFY(loaded.ok());
        Database db;
        testsupport::createDatabase(db, m_dir->filePath("demo.db3"), kKey);
        qbank::insertBank(loaded.bank, db);

        for (quint64 seed : {1ULL, 2ULL, 99ULL}) {
            exam::RandomSource random(seed);
            const exam::PaperSummary summary = exam::assemblePaper(db, random);
            QCOMPARE(summary.drawn, (std::array<int, 4>{20, 5, 5, 5}));
            checkPaper(db, summary);
            // Sub-questions of the drawn groups, all of them.
            QCOMPARE(summary.questions[1],
                     int(scalar(db, "select count(*) from ICOM_B_RADIO_LEVEL_TABLE where UPPER_LEVEL_ID in "
                                    "(select LEVEL_ID from ICOM_Person_Machine where LEVEL_TYPE = 8)")));
            QCOMPARE(summary.questions[2] + summary.questions[3],
                     int(scalar(db, "select count(*) from ICOM_ALL_LEVEL_TABLE where UPPER_LEVEL_ID in "
                                    "(select LEVEL_ID from ICOM_Person_Machine where LEVEL_TYPE in (3, 7))")));
            QCOMPARE(scalar(db, "select count(*) from ICOM_Person_Machine where LEVEL_ID = 140360"), 0);
            // The first stem and case sub-questions lie under the first group of their parts,
            // numbered 26 and 31.
            for (const auto &[kind, serino] : {std::pair{93, "26.1"}, std::pair{97, "31.1"}}) {
                Statement first = db.prepare("select SERINO from ICOM_Person_Machine where LEVEL_TYPE = ? "
                                             "order by LSID limit 1");
                first.bind(1, kind);
                QVERIFY(first.next());
                QCOMPARE(first.text(0), QString::fromLatin1(serino));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestPaper)
#include "tst_paper.moc"
