// Questions brought into a bank and taken out again, through the question-bank
// tool's import and export commands as a teacher runs them.

#include "base/Settings.h"
#include "exchange/BankRead.h"
#include "exchange/Export.h"
#include "exchange/Import.h"
#include "exchange/Sheet.h"
#include "exchange/Zip.h"
#include "collections/Search.h"
#include "collections/SearchIndex.h"
#include "store/BankSize.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "tools/qbank/Commands.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace exchange;
using testsupport::u8;

namespace {

// Each sheet row after this header needs the same 18 fields: the chapter path, the kind, the group
// number, the stem, the twelve options A to L, the answer and the explanation. For example, a
// single-answer row with two options leaves fields 7 to 16 empty.
const QString kHeader = u8("章节,题型,组号,题干,A,B,C,D,E,F,G,H,I,J,K,L,答案,解析\n");

// Every bank in these tests is opened with the settings' default key, whether it is a copy of the
// demo bank or one built by the tool.
QString defaultKey()
{
    return QString::fromUtf8(base::Settings::kDefaultDatabaseKey);
}

// Runs the tool's command dispatcher in this process with the given arguments. The tests then read
// the exit code, the printed output and the error text from the returned run.
testsupport::CommandRun qbankRun(const QStringList &args)
{
    return testsupport::runCommand(qbank::run, args);
}

// Every row of every table that holds the bank's questions and tree, as text:
// equal before and after means nothing was written.
QStringList bankRows(store::Database &db)
{
    QStringList out;
    // The ten question and tree tables are listed by name, so any other table (the search indexes,
    // tbl_collect) may change without the lists differing. Ordering by rowid means equal lists
    // need the same rows in the same order.
    for (const char *t : {"ICOM_QUESTION_TREE_TABLE", "ICOM_RADIO_LEVEL_TABLE", "ICOM_CHECK_LEVEL_TABLE", "ICOM_ALL_LEVEL_TABLE",
                          "ICOM_EXERCISE_LEVEL_TABLE", "ICOM_B_RADIO_LEVEL_TABLE", "ICOM_RADIO_QUESTION_TABLE",
                          "ICOM_CHECK_QUESTION_TABLE", "ICOM_ALL_QUESTION_TABLE", "ICOM_EXERCISE_QUESTION_TABLE"})
        out << testsupport::rowsText(db, QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(t)));
    return out;
}

qint64 treeIdOf(store::Database &db, const QString &title)
{
    // Returns the first row the query yields, so a title held by more than one node gives just one
    // of them. A title that no node has gives -1.
    store::Statement st = db.prepare(QStringLiteral("select TREE_ID from ICOM_QUESTION_TREE_TABLE where TREE_TITLE = ?1"));
    st.bind(1, title);
    // next() is false when no row matched, and that case maps to -1. Callers check for a value
    // greater than zero before using the result.
    return st.next() ? st.integer(0) : -1;
}

// The LEVEL_IDs and LEVEL_CODEs of a chapter's rows, as "id|code", in the
// order of their numbers or, with `byId`, in the order they were written.
QStringList chapterRows(store::Database &db, qint64 treeId, const char *table, bool byId = false)
{
    // The table name and the tree id are formatted straight into the SQL, so `table` must be one
    // of the bank's question-table names. In number order, rowid breaks ties between equal
    // LEVEL_CODEs, so the list comes out the same on every read.
    return testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, LEVEL_CODE from %1 where TREE_ID = %2 order by %3")
                                         .arg(QLatin1String(table))
                                         .arg(treeId)
                                         .arg(byId ? QStringLiteral("LEVEL_ID") : QStringLiteral("LEVEL_CODE, rowid")));
}

// The question numbers a page shows, in the order it shows them ("1、", …).
QStringList shownNumbers(const QString &page)
{
    // Matches one to four digits that follow "<p>" or ">" and come before "、", and captures only
    // the digits. For example, "<p>3、" gives "3". The pattern is static, so it is compiled once
    // for all calls.
    static const QRegularExpression number(QStringLiteral("(?:<p>|>)(\\d{1,4})、"));
    QStringList out;
    for (auto it = number.globalMatch(page); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// A Moodle quiz export: a category question naming `category`, then one
// single-answer question.
QByteArray moodleQuiz(const QString &category, const QString &stem)
{
    // %1 goes into the category's text and %2 into the stem's CDATA paragraph. The answer with
    // fraction 100 is the correct one and the one with fraction 0 is wrong, so the file holds one
    // single-answer question under the category.
    return (u8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n<!-- question: 0  -->\n"
               "  <question type=\"category\">\n    <category>\n      <text>%1</text>\n    </category>\n"
               "    <info format=\"moodle_auto_format\">\n      <text></text>\n    </info>\n    <idnumber></idnumber>\n"
               "  </question>\n<!-- question: 12  -->\n  <question type=\"multichoice\">\n    <name>\n      <text>题12</text>\n"
               "    </name>\n    <questiontext format=\"html\">\n      <text><![CDATA[<p>%2</p>]]></text>\n    </questiontext>\n"
               "    <generalfeedback format=\"html\">\n      <text></text>\n    </generalfeedback>\n"
               "    <defaultgrade>1.0000000</defaultgrade>\n    <penalty>0.3333333</penalty>\n    <hidden>0</hidden>\n"
               "    <idnumber></idnumber>\n    <single>true</single>\n    <shuffleanswers>true</shuffleanswers>\n"
               "    <answernumbering>abc</answernumbering>\n"
               "    <answer fraction=\"100\" format=\"html\">\n      <text>甲</text>\n"
               "      <feedback format=\"html\">\n        <text></text>\n      </feedback>\n    </answer>\n"
               "    <answer fraction=\"0\" format=\"html\">\n      <text>乙</text>\n"
               "      <feedback format=\"html\">\n        <text></text>\n      </feedback>\n    </answer>\n"
               "  </question>\n\n</quiz>\n")
                .arg(category, stem))
        .toUtf8();
}

// The words of each search index and how many documents hold each: two
// indexes of the same rows give the same lines.
QStringList indexTerms(store::Database &db)
{
    // For each index, a temporary fts4aux table lists its terms. The rows with col '*' give each
    // term's document count across all columns, as "term|documents", with the index name put in
    // front.
    QStringList out;
    for (const char *index : {collections::kSearchIndexSingle, collections::kSearchIndexShared, collections::kSearchIndexCase}) {
        // The temporary table is dropped before each CREATE because every index reuses its name.
        // The drop after the loop leaves the connection as it was.
        db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.index_terms"));
        db.exec(QStringLiteral("CREATE VIRTUAL TABLE temp.index_terms USING fts4aux(main, %1)").arg(QLatin1String(index)));
        for (const QString &row : testsupport::rowsText(db, QStringLiteral("select term, documents from temp.index_terms "
                                                                             "where col = '*' order by term")))
            out << QLatin1String(index) + QLatin1Char('|') + row;
    }
    db.exec(QStringLiteral("DROP TABLE temp.index_terms"));
    return out;
}

// A teacher's sheet of every kind the search looks at, and one it does not,
// with a word ("骉") the demo bank does not have.
const char *const kIndexedRows = "药理学/第九章　导入,单选,,骉单选题干,骉选项甲,乙,丙,,,,,,,,,,B,解析\n"
                                 "药理学/第十章　配伍,配伍,1,,骉配伍药甲,骉配伍药乙,药丙,,,,,,,,,,,\n"
                                 "药理学/第十章　配伍,配伍,1,骉配伍问一,,,,,,,,,,,,,C,\n"
                                 "药理学/第十章　配伍,配伍,1,骉配伍问二,,,,,,,,,,,,,A,\n"
                                 "药理学/第十一章　案例,案例,7,骉案例病例文字,,,,,,,,,,,,,,\n"
                                 "药理学/第十一章　案例,案例,7,骉案例问,骉案例选项,乙,丙,,,,,,,,,,AC,\n"
                                 "药理学/第十二章　多选,多选,,骉多选题干,甲,乙,丙,,,,,,,,,,AB,\n";

} // namespace

// All slots share one temporary directory, so files are named per test. Data-driven tests reuse
// the same names row after row, which is why demoCopy removes the old copy first.
class TstImport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A copy of the demo bank the test may change.
    QString demoCopy(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        // QFile::copy does not overwrite an existing file. Without this removal, the second row of
        // a data-driven test would keep the bank the first row changed.
        QFile::remove(path);
        // A failed copy only warns. The test then goes on, and its later opens and assertions fail
        // instead.
        if (!QFile::copy(testsupport::appDir() + QStringLiteral("/data/Qm_Data.db3"), path))
            qWarning() << "cannot copy the demo bank";
        // Makes the copy readable and writable by its owner, whatever mode the installed demo file
        // has, so the import can write to it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    QString csv(const QString &name, const QString &rows)
    {
        const QString path = m_dir.filePath(name);
        // Writes the shared header and then the rows as UTF-8. Each row passed in must end with
        // its own newline.
        testsupport::writeFile(path, (kHeader + rows).toUtf8());
        return path;
    }

    // A bank with the demo's subject, question types and exam parts and not one question.
    QString emptyBank(const QString &name)
    {
        // The sources folder holds only the demo's meta file. The build therefore gives the demo's
        // subject, kinds and exam parts, and no question rows.
        const QString sources = m_dir.filePath(name + QStringLiteral("-sources"));
        QDir().mkpath(sources);
        QFile::copy(testsupport::sourceDir() + QStringLiteral("/data/bank/00-meta.json"), sources + QStringLiteral("/00-meta.json"));
        const QString path = m_dir.filePath(name);
        const auto built = qbankRun({QStringLiteral("build"), sources, path});
        // A failed build only prints the tool's error. The caller still gets the path, and its
        // next steps fail on it.
        if (built.code != 0)
            qWarning().noquote() << built.err;
        return path;
    }

private slots:
    void importsNewAndExistingChaptersOfEveryKind()
    {
        const QString bank = demoCopy(QStringLiteral("demo.db3"));
        // Both values are read in their own scope, so this connection is closed before the tool
        // opens the bank. Tree 1101 is the existing chapter that the third sheet row adds to.
        qint64 sizeBefore = 0;
        qint64 lastCodeBefore = 0;
        {
            store::Database db;
            db.open(bank, defaultKey());
            sizeBefore = store::questionBankSize(db);
            lastCodeBefore = testsupport::scalar(db, QStringLiteral("select max(LEVEL_CODE) from ICOM_RADIO_LEVEL_TABLE where TREE_ID = 1101"));
        }
        // Nine rows give seven questions and three new chapters. The shared-option group row
        // (empty stem, options only) and the case row (text, no options) are group rows, not
        // questions. That leaves 2 + 1 + 2 + 1 + 1 = 7 questions, in the new chapters 九, 十 and 十一.
        const QString file = csv(QStringLiteral("new.csv"),
                                 u8("药理学/第九章　导入,单选,,导入的第一题独有词甲乙,甲,乙,丙,,,,,,,,,,B,解析一\n"
                                    "药理学/第九章　导入,单选,,导入的第二题,甲,乙,,,,,,,,,,,A,\n"
                                    "药理学/第一章　药物效应动力学与药物代谢动力学,单选,,补进旧章的题,甲,乙,,,,,,,,,,,B,\n"
                                    "药理学/第十章　配伍,配伍,1,,药A,药B,药C,,,,,,,,,,,\n"
                                    "药理学/第十章　配伍,配伍,1,问一,,,,,,,,,,,,,C,\n"
                                    "药理学/第十章　配伍,配伍,1,问二,,,,,,,,,,,,,A,\n"
                                    "药理学/第十一章　混合,单选,,混合单选,甲,乙,,,,,,,,,,,A,\n"
                                    "药理学/第十一章　混合,案例,7,病例文字,,,,,,,,,,,,,,\n"
                                    "药理学/第十一章　混合,案例,7,病例问,甲,乙,丙,,,,,,,,,,AC,\n"));
        const auto run = qbankRun({QStringLiteral("import"), file, bank});
        QVERIFY2(run.code == 0, qPrintable(run.err + run.outText()));
        // The report must give the same counts: 7 questions imported and 3 chapters created.
        QVERIFY2(run.outText().contains(u8("已导入7道题，新建3个章节")), qPrintable(run.outText()));

        store::Database db;
        db.open(bank, defaultKey());
        // New chapters take the kind of what they hold; a mix makes an exercise chapter.
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select t.TREE_TITLE, t.LEVEL_TYPE, p.TREE_TITLE from ICOM_QUESTION_TREE_TABLE t "
                                                          "join ICOM_QUESTION_TREE_TABLE p on p.TREE_ID = t.ICO_TREE_ID "
                                                          "where t.TREE_TITLE like '%导入' or t.TREE_TITLE like '%配伍' "
                                                          "or t.TREE_TITLE like '%混合' order by t.TREE_ID")),
                 (QStringList{u8("第九章　导入|1|药理学"), u8("第十章　配伍|8|药理学"), u8("第十一章　混合|4|药理学")}));
        // The old chapter goes on counting from its last question.
        QCOMPARE(testsupport::scalar(db, QStringLiteral("select LEVEL_CODE from ICOM_RADIO_LEVEL_TABLE where LEVEL_VALUE = '补进旧章的题'")),
                 lastCodeBefore + 1);
        // The bank's size grows by the seven questions only. The two group rows do not count,
        // which matches the report.
        QCOMPARE(store::questionBankSize(db), sizeBefore + 7);
        // The shared options are the group's stem, as the bank's own groups hold them.
        QCOMPARE(testsupport::scalarText(db, QStringLiteral("select LEVEL_VALUE || '|' || Answer_Count from ICOM_B_RADIO_LEVEL_TABLE "
                                                            "where UPPER_LEVEL_ID = -1 and TREE_ID = %1")
                                                 .arg(treeIdOf(db, u8("第十章　配伍")))),
                 u8("<p>A．药A<br/>B．药B<br/>C．药C</p>|3"));
        // The search index has the new rows.
        const qint64 first = testsupport::scalar(db, QStringLiteral("select LEVEL_ID from ICOM_RADIO_LEVEL_TABLE where LEVEL_VALUE like '导入的第一题%'"));
        QCOMPARE(testsupport::scalar(db, QStringLiteral("select docid from ZT_SEARCH_SINGLE where words match '\"甲乙\"'")), first);
        // The practice page shows them.
        const auto render = qbankRun({QStringLiteral("render"), bank, QString::number(treeIdOf(db, u8("第十一章　混合")))});
        QVERIFY(render.outText().contains(u8("混合单选")));
        QVERIFY(render.outText().contains(u8("病例问")));
        // This connection is closed before the second import runs.
        db.close();

        // A second import of the same file finds every question there already.
        const QStringList before = [&] { store::Database d; d.open(bank, defaultKey()); return bankRows(d); }();
        const auto again = qbankRun({QStringLiteral("import"), file, bank});
        QCOMPARE(again.code, 0);
        // Each of the seven questions must be reported as a duplicate that was skipped. The
        // unchanged rows show that nothing was written, not even the group rows.
        QVERIFY2(again.outText().contains(u8("重复的7道题（题库里已有，跳过）")), qPrintable(again.outText()));
        store::Database after;
        after.open(bank, defaultKey());
        QCOMPARE(bankRows(after), before);
    }

    void refusedRowsWriteNothingUnlessAsked()
    {
        const QString bank = demoCopy(QStringLiteral("refused.db3"));
        const QString file = csv(QStringLiteral("refused.csv"), u8("药理学/第九章　导入,单选,,好题,甲,乙,,,,,,,,,,,A,\n"
                                                                  "药理学/第九章　导入,单选,,坏题,甲,乙,丙,丁,,,,,,,,,F,\n"));
        QStringList before;
        {
            store::Database db;
            db.open(bank, defaultKey());
            before = bankRows(db);
        }
        const auto refused = qbankRun({QStringLiteral("import"), file, bank});
        // One bad row makes the whole file refused with exit code 1. The good row is not written
        // either, as the unchanged rows below show.
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.outText().contains(u8("第3行：答案“F”不在选项A–D之中")), qPrintable(refused.outText()));
        QVERIFY(refused.err.contains(QStringLiteral("nothing was written")));
        {
            store::Database db;
            db.open(bank, defaultKey());
            QCOMPARE(bankRows(db), before);
        }
        // With --valid-rows the good row is written and the bad one left out. The count of the two
        // stems must therefore be 1.
        const auto valid = qbankRun({QStringLiteral("import"), QStringLiteral("--valid-rows"), file, bank});
        QVERIFY2(valid.code == 0, qPrintable(valid.err));
        store::Database db;
        db.open(bank, defaultKey());
        QCOMPARE(testsupport::scalar(db, QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE where LEVEL_VALUE in ('好题', '坏题')")), 1);
    }

    void refusesWhatTheBankCannotTake_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("problem");
        // Each case is refused by what the bank already holds, not by the row's own fields. The
        // cases are: a multiple-answer question for an existing single-answer chapter, a path that
        // names a folder, and a path four levels deep.
        QTest::newRow("kind of an existing chapter")
            << u8("药理学/第一章　药物效应动力学与药物代谢动力学,多选,,题,甲,乙,,,,,,,,,,,AB,\n") << u8("只收单选题，不能放多选题");
        QTest::newRow("a folder") << u8("医药中级/药理学,单选,,题,甲,乙,,,,,,,,,,,A,\n") << u8("“医药中级/药理学”是目录，不是章节");
        QTest::newRow("too deep") << u8("药理学/一/二/三,单选,,题,甲,乙,,,,,,,,,,,A,\n") << u8("太深");
    }

    void refusesWhatTheBankCannotTake()
    {
        QFETCH(QString, row);
        QFETCH(QString, problem);
        // Every row reuses the same bank and sheet names. demoCopy gives each row a fresh bank.
        const QString bank = demoCopy(QStringLiteral("kinds.db3"));
        const auto run = qbankRun({QStringLiteral("import"), csv(QStringLiteral("kinds.csv"), row), bank});
        QCOMPARE(run.code, 1);
        // The expected problem text only has to appear somewhere in the output, so each case names
        // just the part that tells it apart.
        QVERIFY2(run.outText().contains(problem), qPrintable(run.outText()));
    }

    void importedRowsAreIndexedAsTheBankToolIndexesThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hits");
        // Each text starts with 骉, which the demo bank lacks, so a hit can only come from an
        // imported row. The zero cases are the case's own text, which has no options, and a
        // multiple-answer question, which no scope searches.
        QTest::newRow("a question's text") << u8("骉单选题") << 1;
        QTest::newRow("an option's text") << u8("骉选项甲") << 1;
        QTest::newRow("a group's shared options") << u8("骉配伍药") << 1;
        QTest::newRow("the questions of a group") << u8("骉配伍问") << 2;
        QTest::newRow("an option of a case question") << u8("骉案例选项") << 1;
        QTest::newRow("a case's own text (no options)") << u8("骉案例病例") << 0;
        QTest::newRow("a kind no scope searches") << u8("骉多选题") << 0;
    }

    // What an import adds to the index is what the bank tool would have
    // built from the same rows, and the search finds by it exactly what the
    // full scan finds.
    void importedRowsAreIndexedAsTheBankToolIndexesThem()
    {
        QFETCH(QString, text);
        QFETCH(int, hits);
        const QString bank = demoCopy(QStringLiteral("indexed.db3"));
        const auto run = qbankRun({QStringLiteral("import"), csv(QStringLiteral("indexed.csv"), u8(kIndexedRows)), bank});
        QVERIFY2(run.code == 0, qPrintable(run.err + run.outText()));

        store::Database db;
        db.open(bank, defaultKey());
        QVERIFY(collections::hasSearchIndex(db));
        const auto stored = [&] {
            // The search writes its results into tbl_collect under the search-result kind. This
            // reads them back in the order they were written, so two searches can be compared row
            // by row.
            return testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, LEVEL_TYPE, TREE_ID from tbl_collect where FUNCTION_TYPE = %1 "
                                                            "order by rowid")
                                                 .arg(store::CollectKind::SearchResult));
        };
        const collections::SearchScopes all{true, true, true};
        // The full scan is the reference. Its outcome must be Done, and its stored rows are kept
        // to compare with the indexed search.
        const collections::SearchReport scan = runSearch(db, store::CollectKind::SearchResult, all, text, collections::SearchMethod::Scan);
        QCOMPARE(scan.outcome, collections::SearchOutcome::Done);
        const QStringList scanned = stored();
        // Without a method given, the search must use the index (indexed is true), store the very
        // rows the scan stored, and give the expected hit count.
        const collections::SearchReport best = runSearch(db, store::CollectKind::SearchResult, all, text);
        QCOMPARE(best.outcome, collections::SearchOutcome::Done);
        QVERIFY(best.indexed);
        QCOMPARE(stored(), scanned);
        QCOMPARE(best.hits, hits);

        // Filtering on 骉 leaves only the terms the import added, each with its document count. For
        // example, the shared index counts 3 documents for 骉配: the group's own row and its two
        // questions.
        const QStringList imported = indexTerms(db);
        // Groups' own rows have their documents too, as the bank tool gives them.
        QCOMPARE(imported.filter(u8("骉")), (QStringList{u8("ZT_SEARCH_SINGLE|骉单|1"), u8("ZT_SEARCH_SINGLE|骉选|1"), u8("ZT_SEARCH_SHARED|骉配|3"),
                                                          u8("ZT_SEARCH_SHARED|．骉|1"), u8("ZT_SEARCH_CASE|骉案|2")}));
        // Rebuilding every index from scratch must give the same terms and counts as the rows the
        // import added one by one.
        collections::buildSearchIndex(db);
        QCOMPARE(imported, indexTerms(db));
    }

    // Uses the same texts and hit counts as the test above.
    void anInterruptedIndexStillFindsTheImportedRows_data() { importedRowsAreIndexedAsTheBankToolIndexesThem_data(); }

    // The program ends between an import's commit and the end of its index
    // catch-up: the file keeps the mark, the search scans and finds the new
    // rows as the full scan does, a catch-up stopped part-way leaves no
    // documents behind, and one that runs to the end removes the mark and
    // leaves the index the bank tool would build.
    void anInterruptedIndexStillFindsTheImportedRows()
    {
        QFETCH(QString, text);
        QFETCH(int, hits);
        const QString bank = demoCopy(QStringLiteral("behind.db3"));
        // The file is read, planned and written through the library rather than the tool, so the
        // index step after the write can be left out.
        const ImportSet set = readImportFile(csv(QStringLiteral("behind.csv"), u8(kIndexedRows)));
        qint64 firstRow = 0;
        QStringList termsBefore;
        {
            store::Database db;
            db.open(bank, defaultKey());
            QVERIFY(collections::searchIndexCurrent(db));
            termsBefore = indexTerms(db);
            const ImportPlan plan = planImport(db, set);
            collections::SearchIndexAdditions index;
            ImportHooks hooks;
            // Each written row is passed to the additions object. The object then goes out of
            // scope without its additions being applied, as if the program had ended right after
            // the commit.
            hooks.rowWritten = std::bind_front(&collections::SearchIndexAdditions::add, &index);
            // firstRow is the first LEVEL_ID the write gave. The mark is expected to hold this
            // value.
            firstRow = writeImport(db, plan, hooks).firstLevelId;
        }

        store::Database db;
        db.open(bank, defaultKey());
        const collections::SearchScopes all{true, true, true};
        const auto stored = [&] {
            return testsupport::rowsText(db, QStringLiteral("select LEVEL_ID, LEVEL_TYPE, TREE_ID from tbl_collect where FUNCTION_TYPE = %1 "
                                                            "order by rowid")
                                                 .arg(store::CollectKind::SearchResult));
        };
        QCOMPARE(runSearch(db, store::CollectKind::SearchResult, all, text, collections::SearchMethod::Scan).hits, hits);
        const QStringList scanned = stored();
        // What the search gives while the index lacks the rows, and once it has them.
        const auto searchIsExact = [&](bool indexed) {
            const collections::SearchReport best = runSearch(db, store::CollectKind::SearchResult, all, text);
            QCOMPARE(best.outcome, collections::SearchOutcome::Done);
            QCOMPARE(best.hits, hits);
            QCOMPARE(stored(), scanned);
            QCOMPARE(best.indexed, indexed);
        };
        // The mark names the first LEVEL_ID the index lacks. While the mark is there, the search
        // must scan (indexed is false) and still give the exact results.
        QCOMPARE(collections::searchIndexBehindFrom(db), std::optional<qint64>(firstRow));
        searchIsExact(false);
        QCOMPARE(indexTerms(db), termsBefore);

        int asked = 0;
        // The callback allows two steps and stops at the third call. A stopped catch-up returns
        // false, and the unchanged mark and terms show that its part-way work was undone.
        QVERIFY(!collections::catchUpSearchIndex(db, [&] { return ++asked < 3; }));
        QCOMPARE(asked, 3);
        QCOMPARE(collections::searchIndexBehindFrom(db), std::optional<qint64>(firstRow));
        QCOMPARE(indexTerms(db), termsBefore);
        searchIsExact(false);

        // Without a callback the catch-up runs to its end and returns true. The mark is then gone
        // and the search uses the index again.
        QVERIFY(collections::catchUpSearchIndex(db));
        QCOMPARE(collections::searchIndexBehindFrom(db), std::nullopt);
        QVERIFY(collections::searchIndexCurrent(db));
        searchIsExact(true);
        const QStringList caughtUp = indexTerms(db);
        // The terms must now differ from before, by the imported rows, and match a full rebuild
        // exactly.
        QVERIFY(caughtUp != termsBefore);
        collections::buildSearchIndex(db);
        QCOMPARE(caughtUp, indexTerms(db));
    }

    // An import that fails after its last row leaves neither the questions
    // nor their mark that the index lacks them.
    void aFailedImportLeavesNoIndexRows()
    {
        const QString bank = demoCopy(QStringLiteral("failed.db3"));
        const ImportSet set = readImportFile(csv(QStringLiteral("failed.csv"), u8(kIndexedRows)));
        store::Database db;
        db.open(bank, defaultKey());
        const QStringList rowsBefore = bankRows(db);
        const QStringList termsBefore = indexTerms(db);
        const ImportPlan plan = planImport(db, set);
        collections::SearchIndexAdditions index;
        ImportHooks hooks;
        int documents = 0;
        // Counts each document as it is passed to the index. This shows the write reached every
        // row before it was cancelled.
        hooks.rowWritten = [&](store::Database &d, const char *table, qint64 id, const QString &text, const QStringList &options) {
            index.add(d, table, id, text, options);
            ++documents;
        };
        // Cancelled at the report that every row is written.
        QVERIFY_THROWS_EXCEPTION(Cancelled, writeImport(db, plan, hooks, [](qint64 done, qint64 total) { return done < total; }));
        // Seven documents, one for each data row, group rows included. After the cancel, the rows,
        // the mark and the index must all be as they were.
        QCOMPARE(documents, 7);
        QCOMPARE(bankRows(db), rowsBefore);
        QCOMPARE(collections::searchIndexBehindFrom(db), std::nullopt);
        QVERIFY(collections::searchIndexCurrent(db));
        QCOMPARE(indexTerms(db), termsBefore);
        // The phrase that only the imported single-answer row holds must find nothing in the
        // index.
        QCOMPARE(testsupport::scalar(db, QStringLiteral("select count(*) from ZT_SEARCH_SINGLE where words match '\"骉单\"'")), 0);
    }

    void aCancelLeavesTheBankAsItWas()
    {
        const QString bank = demoCopy(QStringLiteral("cancel.db3"));
        QString rows;
        // 1200 distinct stems, from 第0题 to 第1199题, so none is a duplicate and the plan keeps every
        // question.
        for (int i = 0; i < 1200; ++i)
            rows += u8("药理学/第九章　导入,单选,,第%1题,甲,乙,,,,,,,,,,,A,\n").arg(i);
        const ImportSet set = readImportFile(csv(QStringLiteral("cancel.csv"), rows));
        store::Database db;
        db.open(bank, defaultKey());
        const QStringList before = bankRows(db);
        const ImportPlan plan = planImport(db, set);
        QCOMPARE(plan.questions(), 1200);
        int calls = 0;
        // The progress callback allows the first report and cancels at the second. calls == 2
        // shows that the write reports progress more than once over 1200 rows, and the bank must
        // still be unchanged.
        QVERIFY_THROWS_EXCEPTION(Cancelled, writeImport(db, plan, {}, [&](qint64, qint64) { return ++calls < 2; }));
        QCOMPARE(calls, 2);
        QCOMPARE(bankRows(db), before);
    }

    void roundTripGivesTheSamePages_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("suffix");
        // The first column is the format name passed to --format, the second the suffix of the
        // file written. The qti export is written as a .zip.
        QTest::newRow("xlsx") << "xlsx" << "xlsx";
        QTest::newRow("qti") << "qti" << "zip";
    }

    // Exporting the demo bank and importing the file into a bank without
    // questions gives every choice chapter the same page.
    void roundTripGivesTheSamePages()
    {
        QFETCH(QString, format);
        QFETCH(QString, suffix);
        // The installed demo bank is only read here, by the export and by the render of its pages,
        // so it is not copied.
        const QString demo = testsupport::appDir() + QStringLiteral("/data/Qm_Data.db3");
        const QString sheet = m_dir.filePath(QStringLiteral("bank.") + suffix);
        const auto exported = qbankRun({QStringLiteral("export"), QStringLiteral("--format"), format, demo, sheet});
        QVERIFY2(exported.code == 0, qPrintable(exported.err));
        // The export lists what it leaves out. The free-text chapters under 医药中级/ must be among
        // them.
        QVERIFY2(exported.outText().contains(u8("left out: 医药中级/")), qPrintable(exported.outText())); // free-text chapters

        // Each format gets its own empty bank, so the two rows never import into the same file.
        const QString fresh = emptyBank(QStringLiteral("fresh-") + format + QStringLiteral(".db3"));
        const auto imported = qbankRun({QStringLiteral("import"), sheet, fresh});
        QVERIFY2(imported.code == 0, qPrintable(imported.err + imported.outText()));

        store::Database a;
        a.open(demo, defaultKey());
        store::Database b;
        b.open(fresh, defaultKey());
        const QStringList chapters = testsupport::rowsText(
            a, QStringLiteral("select TREE_ID, TREE_TITLE, LEVEL_TYPE from ICOM_QUESTION_TREE_TABLE where LEVEL_TYPE in (1, 2, 3, 4, 8) order by TREE_ID"));
        QVERIFY(chapters.size() >= 5);
        // A mixed chapter's free-text group is the one thing no sheet carries.
        QStringList partial;
        // A left-out line naming a question ("：题目") means a chapter that was only partly exported.
        // For example, "left out: A/B：题目…" gives "B": mid(10) drops "left out: ", the first
        // section keeps the path, and the last '/' part is the chapter title.
        for (const QString &line : exported.outText().split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("left out: ")) && line.contains(u8("：题目")))
                partial << line.mid(10).section(u8("：题目"), 0, 0).section(QLatin1Char('/'), -1);
        QCOMPARE(partial, (QStringList{u8("综合练习（一）")}));
        int compared = 0;
        for (const QString &row : chapters) {
            const QStringList f = row.split(QLatin1Char('|'));
            // A partly exported chapter cannot give the same page, so it is not compared.
            if (partial.contains(f[1]))
                continue;
            const qint64 oldId = f[0].toLongLong();
            // The chapter is found in the new bank by its title alone, so this relies on the title
            // being unique there.
            const qint64 newId = treeIdOf(b, f[1]);
            QVERIFY2(newId > 0, qPrintable(f[1]));
            QCOMPARE(testsupport::scalar(b, QStringLiteral("select LEVEL_TYPE from ICOM_QUESTION_TREE_TABLE where TREE_ID = %1").arg(newId)),
                     f[2].toLongLong());
            // The chapter's kind picks the table that holds its questions.
            const char *table = store::tablesFor(f[2].toInt())->questionTable;
            // The sheet holds the rows in the order of their numbers; the new
            // bank writes them in that order.
            const QStringList oldRows = chapterRows(a, oldId, table);
            // Old rows are listed by number and new rows by the order they were written. Pairing
            // them index by index relies on the import writing the rows in the sheet's number
            // order.
            const QStringList newRows = chapterRows(b, newId, table, true);
            QCOMPARE(newRows.size(), oldRows.size());
            QString expected = qbankRun({QStringLiteral("render"), demo, QString::number(oldId)}).outText();
            // The pages name their questions by LEVEL_ID, which the new bank
            // gives afresh, and number them as the page lists them: where the
            // demo's numbers run out of turn (a mixed chapter whose
            // shared-option group comes before its case in the sources, so
            // its page reads 1, 2, 6, 3, 4, 5), the copy is numbered in turn.
            QHash<QString, QString> ids;
            QHash<QString, QString> codes;
            // Builds the old-to-new maps for LEVEL_IDs and for numbers from the paired rows. Where
            // two old rows share a number, the later pair replaces the earlier one.
            for (qsizetype i = 0; i < oldRows.size(); ++i) {
                ids.insert(oldRows[i].section(QLatin1Char('|'), 0, 0), newRows[i].section(QLatin1Char('|'), 0, 0));
                codes.insert(oldRows[i].section(QLatin1Char('|'), 1), newRows[i].section(QLatin1Char('|'), 1));
            }
            // A number is shown before "、", and names its anchor (point_6) and its answers' commands (stat6_…).
            static const QRegularExpression number(QStringLiteral("\\d{5,}|(?<=<p>|>)\\d{1,4}(?=、)|(?<=point_|stat)\\d{1,4}"));
            QString mapped;
            qsizetype at = 0;
            for (auto it = number.globalMatch(expected); it.hasNext();) {
                const auto m = it.next();
                // Long matches are looked up among the ids and short ones among the numbers. A
                // number missing from its map is kept as it is. For example, an old id 123456
                // paired with 200001 becomes 200001, and a "6" paired with code 6 stays 6.
                const auto &map = m.capturedLength() >= 5 ? ids : codes;
                // Copies the text between the last match and this one, then the mapped number, so
                // the page is rebuilt in order.
                mapped += expected.mid(at, m.capturedStart() - at) + map.value(m.captured(), m.captured());
                at = m.capturedEnd();
            }
            // Appends the rest of the page after the last number.
            mapped += expected.mid(at);
            QString actual = qbankRun({QStringLiteral("render"), fresh, QString::number(newId)}).outText();
            if (format == u"xlsx") {
                // A fragment of bare paragraphs, breaks and text reaches the
                // sheet as its text with line breaks and comes back without
                // its paragraph tags (the page holds it in a paragraph of its
                // own): the pages agree but for those tags.
                static const QRegularExpression paragraphTag(QStringLiteral("</?p>"));
                // Both pages lose their paragraph tags, so the tags cannot make them differ.
                mapped.remove(paragraphTag);
                actual.remove(paragraphTag);
            }
            QCOMPARE(actual, mapped);
            QStringList inTurn;
            // The copy's shown numbers must read 1, 2, 3 … with no gap and in page order.
            for (int n = 1; n <= shownNumbers(actual).size(); ++n)
                inTurn << QString::number(n);
            QCOMPARE(shownNumbers(actual), inTurn);
            ++compared;
        }
        // Every choice chapter except the partly exported one must have been compared.
        QCOMPARE(compared, chapters.size() - partial.size());

        // The imported questions are drawn into exam papers like the bank's own.
        const auto paper = qbankRun({QStringLiteral("exam"), QStringLiteral("assemble"), fresh});
        QVERIFY2(paper.code == 0, qPrintable(paper.err));
        // The exam command ran on the fresh bank, and connection b then reads the papers it drew.
        QVERIFY2(testsupport::scalar(b, QStringLiteral("select count(*) from ICOM_Person_Machine")) > 0, qPrintable(paper.outText()));
    }

    void exportsACollectionWithItsGroups()
    {
        const QString bank = demoCopy(QStringLiteral("collection.db3"));
        qint64 single = 0;
        qint64 sub = 0;
        {
            store::Database db;
            db.open(bank, defaultKey());
            single = testsupport::scalar(db, QStringLiteral("select LEVEL_ID from ICOM_RADIO_LEVEL_TABLE order by LEVEL_ID limit 1"));
            // The first question that sits inside a group (UPPER_LEVEL_ID above zero, unlike a
            // group's own row).
            sub = testsupport::scalar(db, QStringLiteral("select LEVEL_ID from ICOM_ALL_LEVEL_TABLE where UPPER_LEVEL_ID > 0 order by LEVEL_ID limit 1"));
            // Puts both questions into collection 1 and the single-answer question into collection
            // 3 as well. The export of collection 1 must give exactly two items.
            db.exec(QStringLiteral("insert into tbl_collect (LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE) values (%1, 1, 0, 1), (%2, 3, 0, 1), (%1, 1, 0, 3)")
                        .arg(single)
                        .arg(sub));
        }
        const QString out = m_dir.filePath(QStringLiteral("favourites.xlsx"));
        const auto run = qbankRun({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--collection"),
                                   QStringLiteral("1"), bank, out});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // Reads the workbook back with the import's own sheet reader, so what is checked is what
        // an import would take.
        const ImportSet set = itemsFromSheet(readXlsxSheet(out), out);
        QVERIFY(set.refused.empty());
        QCOMPARE(set.items.size(), std::size_t(2));
        QCOMPARE(set.items[0].kind, ItemKind::Single);
        QVERIFY(isGrouped(set.items[1].kind));
        // The grouped item carries the one collected question and the group's non-empty stem.
        QCOMPARE(set.items[1].questions.size(), std::size_t(1)); // the collected question alone, with its group's stem
        QVERIFY(!set.items[1].stem.isEmpty());
    }

    // Whether a question in the file is one the chapter already holds: runs
    // of white space count as one blank and ends as nothing, but text that
    // differs, or moves between the stem and an option, is another question.
    void itemKeysFoldWhiteSpaceOnly_data()
    {
        QTest::addColumn<QString>("stemA");
        QTest::addColumn<QStringList>("optionsA");
        QTest::addColumn<QString>("stemB");
        QTest::addColumn<QStringList>("optionsB");
        QTest::addColumn<bool>("same");
        // Every case compares two single-answer items. Only the stem and options differ.
        const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("the same") << u8("首选药物") << ab << u8("首选药物") << ab << true;
        QTest::newRow("run of blanks") << u8("首选  药物") << ab << u8("首选 \t\n药物") << ab << true;
        QTest::newRow("ends") << u8("  首选药物 ") << QStringList{QStringLiteral(" a"), QStringLiteral("b\n")} << u8("首选药物") << ab << true;
        QTest::newRow("a blank added inside") << u8("首选药物") << ab << u8("首选 药物") << ab << false;
        QTest::newRow("another option") << u8("首选药物") << ab << u8("首选药物") << QStringList{QStringLiteral("a"), QStringLiteral("c")} << false;
        QTest::newRow("text moved into the stem") << u8("首选药物 a") << QStringList{QStringLiteral("b")} << u8("首选药物") << ab << false;
    }

    void itemKeysFoldWhiteSpaceOnly()
    {
        QFETCH(QString, stemA);
        QFETCH(QStringList, optionsA);
        QFETCH(QString, stemB);
        QFETCH(QStringList, optionsB);
        QFETCH(bool, same);
        // Builds a Single item with one question holding the stem and options, the fields the key
        // is built from.
        const auto item = [](const QString &stem, const QStringList &options) {
            Item out;
            out.kind = ItemKind::Single;
            Question q;
            q.stem = stem;
            q.options = options;
            out.questions.push_back(q);
            return out;
        };
        QCOMPARE(itemKey(item(stemA, optionsA)) == itemKey(item(stemB, optionsB)), same);
    }

    void exportListsAChaptersRowsByTheirNumbers_data()
    {
        QTest::addColumn<bool>("wholeBank");
        QTest::newRow("one chapter") << false;
        // Reading the whole bank goes through a different path from reading one chapter, and both
        // must list the rows in the same order.
        QTest::newRow("whole bank") << true; // each table read once for all its chapters
    }

    // Rows whose numbers run against the order they were written in (one
    // without a number, two sharing one) come out as the chapter's page
    // lists them: no number first, then by number, a tie by LEVEL_ID.
    void exportListsAChaptersRowsByTheirNumbers()
    {
        QFETCH(bool, wholeBank);
        const QString bank = demoCopy(QStringLiteral("numbers.db3"));
        store::Database db;
        db.open(bank, defaultKey());
        // The first chapter with at least four single-answer rows, so that ids 0 to 3 exist.
        const qint64 chapter = testsupport::scalar(db, QStringLiteral("select TREE_ID from ICOM_RADIO_LEVEL_TABLE group by TREE_ID "
                                                                      "having count(*) >= 4 order by TREE_ID limit 1"));
        QVERIFY(chapter > 0);
        const QStringList ids = testsupport::rowsText(
            db, QStringLiteral("select LEVEL_ID from ICOM_RADIO_LEVEL_TABLE where TREE_ID = %1 order by LEVEL_ID").arg(chapter));
        // Each row's number becomes 10000000 minus its LEVEL_ID, so rows written later get smaller
        // numbers and the number order runs against the write order.
        db.exec(QStringLiteral("update ICOM_RADIO_LEVEL_TABLE set LEVEL_CODE = 10000000 - LEVEL_ID where TREE_ID = %1").arg(chapter));
        db.exec(QStringLiteral("update ICOM_RADIO_LEVEL_TABLE set LEVEL_CODE = null where LEVEL_ID = %1").arg(ids.at(1)));
        // Rows 0 and 2 share number 5, which is below any number set above, and row 1 has none.
        // With ids 10, 11, 12, 13, the list must read 11 (no number), then 10 and 12 (the tie,
        // broken by LEVEL_ID), then 13.
        db.exec(QStringLiteral("update ICOM_RADIO_LEVEL_TABLE set LEVEL_CODE = 5 where LEVEL_ID in (%1, %2)").arg(ids.at(2), ids.at(0)));
        QStringList expected{ids.at(1), ids.at(0), ids.at(2)};
        // The remaining rows keep their falling numbers, so they come out from the highest
        // LEVEL_ID down.
        for (qsizetype i = ids.size() - 1; i >= 3; --i)
            expected << ids.at(i);

        Selection selection;
        selection.scope = wholeBank ? Selection::Scope::Bank : Selection::Scope::Chapter;
        selection.treeId = chapter;
        QStringList listed;
        for (const Item &item : readItems(db, selection).items)
            if (ids.contains(item.where))
                listed << item.where;
        QCOMPARE(listed, expected);
    }

    // Each kind of file is known by its contents, whatever it is called.
    void readsEveryFormatByItsContents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("skipped");
        // Each name's suffix does not match its contents (a CSV as .txt, a QTI item as .dat), so
        // the format must come from the bytes.
        QTest::newRow("csv") << "a.txt" << (kHeader + u8("药理学/甲,单选,,题,甲,乙,,,,,,,,,,,A,\n")).toUtf8() << 1 << 0;
        QTest::newRow("qti item") << "b.dat"
                                  << QByteArray("<?xml version=\"1.0\"?><assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" "
                                                "identifier=\"q1\" title=\"q\" adaptive=\"false\" timeDependent=\"false\">"
                                                "<responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" baseType=\"identifier\">"
                                                "<correctResponse><value>B</value></correctResponse></responseDeclaration><itemBody>"
                                                "<choiceInteraction responseIdentifier=\"RESPONSE\" shuffle=\"false\" maxChoices=\"1\">"
                                                "<prompt>p</prompt><simpleChoice identifier=\"A\">a</simpleChoice><simpleChoice "
                                                "identifier=\"B\">b</simpleChoice></choiceInteraction></itemBody></assessmentItem>")
                                  << 1 << 0;
        // The essay question has no choices. It is counted as skipped, not refused, next to the
        // one multiple-choice item.
        QTest::newRow("moodle") << "c.xml"
                                << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz><question type=\"category\"><category><text>"
                                              "$course$/top/\xe8\x8d\xaf\xe7\x90\x86\xe5\xad\xa6/x</text></category></question>"
                                              "<question type=\"multichoice\"><name><text>n</text></name><questiontext format=\"html\">"
                                              "<text><![CDATA[<p>stem</p>]]></text></questiontext><single>true</single>"
                                              "<answer fraction=\"100\"><text>a</text></answer><answer fraction=\"0\"><text>b</text></answer>"
                                              "</question><question type=\"essay\"><name><text>e</text></name><questiontext><text>t</text>"
                                              "</questiontext></question></quiz>")
                                << 1 << 1;
    }

    void readsEveryFormatByItsContents()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, items);
        QFETCH(int, skipped);
        const QString path = m_dir.filePath(name);
        testsupport::writeFile(path, bytes);
        const ImportSet set = readImportFile(path);
        // The counts of items read and questions skipped must match, and nothing may be refused.
        QCOMPARE(static_cast<int>(set.items.size()), items);
        QCOMPARE(static_cast<int>(set.skipped.size()), skipped);
        QVERIFY(set.refused.empty());
    }

    // The template the tool writes is a workbook the import reads without a refusal.
    void templateFromTheToolImports()
    {
        // The file name is not ASCII, so both writing and reading the template go through a
        // non-ASCII path.
        const QString path = m_dir.filePath(u8("模板.xlsx"));
        const auto written = qbankRun({QStringLiteral("import"), QStringLiteral("--template"), path});
        QVERIFY2(written.code == 0, qPrintable(written.err));
        const QString bank = demoCopy(QStringLiteral("template.db3"));
        const auto run = qbankRun({QStringLiteral("import"), path, bank});
        QVERIFY2(run.code == 0, qPrintable(run.err + run.outText()));
        // The template's rows must import as 7 questions in one new chapter.
        QVERIFY2(run.outText().contains(u8("已导入7道题，新建1个章节")), qPrintable(run.outText()));
    }

    // A path of one name (a sheet's "练习一", a Moodle category left with
    // one name) would stand where the windows show subjects, with nothing to
    // open: a subject and a chapter of that name take the questions, the
    // report says so, and the same file a second time finds them there.
    void aOneLevelPathGetsASubjectAndChapter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("chapter");
        QTest::addColumn<QString>("stem");
        // A sheet path with one name, and a Moodle category whose expected chapter is its last
        // part, "Multichoice".
        QTest::newRow("sheet") << "one-level.csv" << (kHeader + u8("练习一,单选,,一级路径的题,甲,乙,,,,,,,,,,,A,\n")).toUtf8()
                               << u8("练习一") << u8("一级路径的题");
        QTest::newRow("moodle category")
            << "one-level.xml" << moodleQuiz(u8("$course$/Default for 药学概论/Multichoice"), u8("默认类别里的题"))
            << QStringLiteral("Multichoice") << u8("默认类别里的题");
    }

    void aOneLevelPathGetsASubjectAndChapter()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, chapter);
        QFETCH(QString, stem);
        const QString bank = demoCopy(QStringLiteral("one-level.db3"));
        const QString file = m_dir.filePath(name);
        testsupport::writeFile(file, bytes);
        const auto run = qbankRun({QStringLiteral("import"), file, bank});
        QVERIFY2(run.code == 0, qPrintable(run.err + run.outText()));
        // Two new nodes are expected, a subject and a chapter. The report must name the full path
        // the questions went to under 医药中级.
        QVERIFY2(run.outText().contains(u8("已导入1道题，新建2个章节")), qPrintable(run.outText()));
        QVERIFY2(run.outText().contains(u8("章节“%1”不到章的一级，这些题放进“医药中级/%1/%1”").arg(chapter)), qPrintable(run.outText()));

        qint64 top = 0;
        qint64 subject = 0;
        {
            store::Database db;
            db.open(bank, defaultKey());
            // The node with no parent (ICO_TREE_ID -1). The query takes the first such row.
            top = testsupport::scalar(db, QStringLiteral("select TREE_ID from ICOM_QUESTION_TREE_TABLE where ICO_TREE_ID = -1"));
            store::Statement st = db.prepare(QStringLiteral("select TREE_ID from ICOM_QUESTION_TREE_TABLE where TREE_TITLE = ?1 and ICO_TREE_ID = ?2"));
            st.bind(1, chapter);
            st.bind(2, top);
            subject = st.next() ? st.integer(0) : -1;
        }
        QVERIFY(subject > 0);
        // The top node's list shows the subject; the subject's list the chapter and its count; the chapter opens.
        QVERIFY2(qbankRun({QStringLiteral("chapters"), bank, QString::number(top)}).outText().contains(u8("\t%1\t").arg(chapter)),
                 "the subject is listed under the top node");
        const QStringList rows = qbankRun({QStringLiteral("chapters"), bank, QString::number(subject)}).outText().split(
            QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 1);
        // The subject has exactly one child line, which ends in the chapter's name and a count of
        // 1 question.
        QVERIFY2(rows.front().endsWith(u8("\t%1\t1").arg(chapter)), qPrintable(rows.front()));
        qint64 chapterId = 0;
        {
            store::Database db;
            db.open(bank, defaultKey());
            // The subject's one child is the chapter created for the questions.
            chapterId = testsupport::scalar(db, QStringLiteral("select TREE_ID from ICOM_QUESTION_TREE_TABLE where ICO_TREE_ID = %1").arg(subject));
        }
        QVERIFY(qbankRun({QStringLiteral("render"), bank, QString::number(chapterId)}).outText().contains(stem));

        // The second import must find the question under the same subject and chapter and report
        // it as a duplicate.
        const auto again = qbankRun({QStringLiteral("import"), file, bank});
        QVERIFY2(again.code == 0, qPrintable(again.err + again.outText()));
        QVERIFY2(again.outText().contains(u8("重复的1道题")), qPrintable(again.outText()));
    }

    // Chapter names are kept as written, ideographic spaces and all, and
    // found in the bank by the same rule whatever file they come in.
    void chapterNamesFindTheirChapter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The chapter name contains an ideographic space, so both files must keep it as written to
        // reach the existing chapter.
        const QString path = u8("药理学/第一章　药物效应动力学与药物代谢动力学");
        QTest::newRow("sheet") << "named.csv" << (kHeader + path + u8(",单选,,按名找到的题,甲,乙,,,,,,,,,,,A,\n")).toUtf8();
        // The Moodle file puts the same path after "$course$/top/".
        QTest::newRow("moodle") << "named.xml" << moodleQuiz(u8("$course$/top/") + path, u8("按名找到的题"));
    }

    void chapterNamesFindTheirChapter()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString bank = demoCopy(QStringLiteral("named.db3"));
        const QString file = m_dir.filePath(name);
        testsupport::writeFile(file, bytes);
        const auto run = qbankRun({QStringLiteral("import"), file, bank});
        QVERIFY2(run.code == 0, qPrintable(run.err + run.outText()));
        // The question must be imported without any chapter being created.
        QVERIFY2(run.outText().contains(u8("已导入1道题")) && !run.outText().contains(u8("新建")), qPrintable(run.outText()));
        store::Database db;
        db.open(bank, defaultKey());
        // Both files must put the question into the existing chapter 1101.
        QCOMPARE(testsupport::scalar(db, QStringLiteral("select TREE_ID from ICOM_RADIO_LEVEL_TABLE where LEVEL_VALUE like '%按名找到的题%'")), 1101);
    }

    // A page lists a mixed chapter by kind (single, multiple, shared stem,
    // case, shared option): the numbers follow that order, new chapter or old.
    void mixedChaptersNumberInTurn()
    {
        const QString bank = demoCopy(QStringLiteral("numbers.db3"));
        // Five questions: two single-answer questions, one question in a shared-option group and
        // two in a case group. The group rows themselves are not numbered.
        const QString file = csv(QStringLiteral("mixed.csv"), u8("药理学/第十二章　混合,单选,,头一道单选,甲,乙,,,,,,,,,,,A,\n"
                                                                "药理学/第十二章　混合,配伍,3,,药A,药B,药C,,,,,,,,,,,\n"
                                                                "药理学/第十二章　混合,配伍,3,配伍问一,,,,,,,,,,,,,C,\n"
                                                                "药理学/第十二章　混合,案例,5,病例：男，50岁,,,,,,,,,,,,,,\n"
                                                                "药理学/第十二章　混合,案例,5,病例问一,甲,乙,丙,,,,,,,,,,AC,\n"
                                                                "药理学/第十二章　混合,案例,5,病例问二,甲,乙,丙,,,,,,,,,,B,\n"
                                                                "药理学/第十二章　混合,单选,,末一道单选,甲,乙,,,,,,,,,,,B,\n"));
        const auto run = qbankRun({QStringLiteral("import"), file, bank});
        QVERIFY2(run.code == 0, qPrintable(run.err + run.outText()));
        qint64 chapter = 0;
        {
            store::Database db;
            db.open(bank, defaultKey());
            chapter = treeIdOf(db, u8("第十二章　混合"));
        }
        const QString page = qbankRun({QStringLiteral("render"), bank, QString::number(chapter)}).outText();
        // The numbers run 1 to 5 in the order of the page's kinds, not in the sheet's order.
        QCOMPARE(shownNumbers(page), (QStringList{"1", "2", "3", "4", "5"}));
        // The sheet's order within each kind.
        QVERIFY(page.indexOf(u8("头一道单选")) < page.indexOf(u8("末一道单选")));
        // The second single-answer question, though last in the sheet, stands with the other
        // single-answer question before the case questions. The case questions come before the
        // shared-option question.
        QVERIFY(page.indexOf(u8("末一道单选")) < page.indexOf(u8("病例问一")));
        QVERIFY(page.indexOf(u8("病例问二")) < page.indexOf(u8("配伍问一")));

        // A single-answer question added to the demo's mixed chapter stands
        // after its single-answer questions, and the numbers after it move on.
        const QString more = csv(QStringLiteral("more.csv"), u8("综合练习/综合练习（一）,单选,,补进混合章的单选,甲,乙,,,,,,,,,,,A,\n"));
        const auto added = qbankRun({QStringLiteral("import"), more, bank});
        QVERIFY2(added.code == 0, qPrintable(added.err + added.outText()));
        const QString old = qbankRun({QStringLiteral("render"), bank, QStringLiteral("1501")}).outText();
        QStringList inTurn;
        // With the added question the chapter shows 17 numbers, which must run from 1 to 17 in
        // turn.
        for (int n = 1; n <= 17; ++n)
            inTurn << QString::number(n);
        QCOMPARE(shownNumbers(old), inTurn);
        // The new question must come before this existing question of the chapter, among the
        // single-answer questions.
        QVERIFY(old.indexOf(u8("补进混合章的单选")) < old.indexOf(u8("属于质子泵抑制剂的有")));
    }

    // No page shows a group's own explanation: the report says it is not
    // kept, and the questions keep theirs.
    void aGroupsOwnExplanationIsToldNotKept()
    {
        const QString bank = demoCopy(QStringLiteral("group-explain.db3"));
        // The case's own row carries an explanation that no page would show. The question row
        // carries its own explanation.
        const QString file = csv(QStringLiteral("group.csv"), u8("药理学/第十三章　病例,案例,1,病例：女，30岁,,,,,,,,,,,,,,整个病例的解析\n"
                                                                "药理学/第十三章　病例,案例,1,首选,甲,乙,,,,,,,,,,,A,这一问的解析\n"));
        const auto run = qbankRun({QStringLiteral("import"), file, bank});
        QVERIFY2(run.code == 0, qPrintable(run.err + run.outText()));
        QVERIFY2(run.outText().contains(u8("第2行（组1）：组的第一行的解析在练习和考试的页面里都不显示，没有保存")), qPrintable(run.outText()));
        store::Database db;
        db.open(bank, defaultKey());
        // The group row keeps NULL as its explanation and the question keeps its own, in the order
        // they were written.
        QCOMPARE(testsupport::rowsText(db, QStringLiteral("select LEVEL_VALUE, coalesce(EXPLAIN_VALUE, 'NULL') from ICOM_ALL_LEVEL_TABLE "
                                                          "where TREE_ID = %1 order by LEVEL_ID")
                                               .arg(treeIdOf(db, u8("第十三章　病例")))),
                 (QStringList{u8("病例：女，30岁|NULL"), u8("首选|这一问的解析")}));
    }

    // Files the import cannot read say what they are and what to save them as.
    void unreadableFilesSayWhatToDo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QByteArray ods;
        {
            const QString path = m_dir.filePath(QStringLiteral("made.ods"));
            ZipWriter w(path);
            // The mimetype entry is stored first and without compression, as OpenDocument packages
            // hold it.
            w.add(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet", ZipWriter::Packing::Store);
            w.add(QStringLiteral("META-INF/manifest.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                  "manifest:version=\"1.2\">\n <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
                  "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n <manifest:file-entry "
                  "manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n</manifest:manifest>\n");
            w.add(QStringLiteral("content.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                  "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                  "office:version=\"1.2\"><office:body><office:spreadsheet><table:table table:name=\"Sheet1\"><table:table-row>"
                  "<table:table-cell office:value-type=\"string\"><text:p>章节</text:p></table:table-cell></table:table-row>"
                  "</table:table></office:spreadsheet></office:body></office:document-content>\n");
            // The archive is closed before it is read back, then its bytes become the case's file
            // contents.
            w.close();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            ods = f.readAll();
        }
        QTest::newRow("ods") << "题目.ods" << ods << u8("这是OpenDocument表格（.ods）文件");
        // A compound file's header and the start of its first sector.
        QByteArray xls("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        // The header is padded with zeros to 512 bytes and followed by one 512-byte sector of
        // 0xFF.
        xls += QByteArray(16, '\0') + QByteArray("\x3E\x00\x03\x00\xFE\xFF\x09\x00\x06\x00", 10);
        xls += QByteArray(512 - xls.size(), '\0') + QByteArray(512, '\xFF');
        QTest::newRow("xls") << "题目.xls" << xls << u8("这是Excel 97–2003工作簿（.xls）");
        const QString text = kHeader + u8("药理学/甲,单选,,题,甲,乙,,,,,,,,,,,A,\n");
        QStringEncoder le(QStringEncoder::Utf16LE);
        QStringEncoder be(QStringEncoder::Utf16BE);
        // A byte order mark comes before each UTF-16 text, little-endian in one case and
        // big-endian in the other, under .csv and .txt names.
        QTest::newRow("utf-16 le") << "题目.csv" << QByteArray("\xFF\xFE") + QByteArray(le.encode(text)) << u8("这是UTF-16（Unicode）编码的文本");
        QTest::newRow("utf-16 be") << "题目.txt" << QByteArray("\xFE\xFF") + QByteArray(be.encode(text)) << u8("这是UTF-16（Unicode）编码的文本");
        QStringEncoder gb("GB18030");
        QTest::newRow("utf-8 header, gb18030 rows") << "拼接.csv"
                                                    << kHeader.toUtf8() + QByteArray(gb.encode(u8("药理学/甲,单选,,题,甲,乙,,,,,,,,,,,A,\n")))
                                                    << u8("第1行是UTF-8编码，第2行却不是");
        QTest::newRow("xml error") << "坏.xml" << QByteArray("<?xml version=\"1.0\"?>\n<quiz>\n<question type=\"multichoice\"><name>\n</quiz>\n")
                                   << u8("坏.xml：第4行：不是格式正确的XML");
    }

    void unreadableFilesSayWhatToDo()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = m_dir.filePath(name);
        testsupport::writeFile(path, bytes);
        // Reaching QFAIL means the file was read without the error expected.
        try {
            readImportFile(path);
            QFAIL("read without an error");
        } catch (const ExchangeError &e) {
            // Every message starts with the file's path in native separators. Except for XML, it
            // also tells the teacher to save the file again as CSV (UTF-8).
            QVERIFY2(e.message().startsWith(QDir::toNativeSeparators(path)) && e.message().contains(message), qPrintable(e.message()));
            if (!name.endsWith(QLatin1String(".xml")))
                QVERIFY2(e.message().contains(u8("另存为")) && e.message().contains(u8("CSV（UTF-8）")), qPrintable(e.message()));
        }
    }

    // Every command of the tool prints its usage when asked for help.
    void everyCommandHasItsHelp()
    {
        // Each command the tool lists is asked with both --help and -h. Each must exit with 0,
        // start its output with its usage line, and write nothing to err.
        for (const qbank::Command &c : qbank::commands()) {
            for (const QString &ask : {QStringLiteral("--help"), QStringLiteral("-h")}) {
                const auto run = qbankRun({QLatin1String(c.name), ask});
                QVERIFY2(run.code == 0, qPrintable(QLatin1String(c.name) + QLatin1Char(' ') + run.err));
                QVERIFY2(run.outText().startsWith(QStringLiteral("usage: qbank %1 ").arg(QLatin1String(c.name))), qPrintable(run.outText()));
                QVERIFY(run.err.isEmpty());
            }
        }
        // A --help after the positional arguments still prints the import command's full usage,
        // including --valid-rows.
        const auto late = qbankRun({QStringLiteral("import"), QStringLiteral("a.csv"), QStringLiteral("--help")});
        QCOMPARE(late.code, 0);
        QVERIFY(late.outText().contains(QStringLiteral("--valid-rows")));
    }

    void exportRefusesAnEmptySelection()
    {
        const QString fresh = emptyBank(QStringLiteral("nothing.db3"));
        const auto run = qbankRun({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("xlsx"), fresh,
                                   m_dir.filePath(QStringLiteral("none.xlsx"))});
        // A bank with no questions gives exit code 1 and the message that there are no choice
        // questions to export. The output file is not created.
        QCOMPARE(run.code, 1);
        QVERIFY(run.err.contains(u8("没有可以导出的选择题")));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("none.xlsx"))));
    }
};

// Runs the slots without a GUI application. The moc include is needed because the class with
// Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstImport)
#include "tst_import.moc"
