// Questions brought into a bank and taken out again, through the question-bank
// tool's import and export commands as a teacher runs them.

#include "base/Settings.h"
#include "exchange/BankRead.h"
#include "exchange/Export.h"
#include "exchange/Import.h"
#include "exchange/Sheet.h"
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

const QString kHeader = u8("章节,题型,组号,题干,A,B,C,D,E,F,G,H,I,J,K,L,答案,解析\n");

QString defaultKey()
{
    return QString::fromUtf8(base::Settings::kDefaultDatabaseKey);
}

testsupport::CommandRun qbankRun(const QStringList &args)
{
    return testsupport::runCommand(qbank::run, args);
}

// Every row of every table that holds the bank's questions and tree, as text:
// equal before and after means nothing was written.
QStringList bankRows(store::Database &db)
{
    QStringList out;
    for (const char *t : {"ICOM_QUESTION_TREE_TABLE", "ICOM_RADIO_LEVEL_TABLE", "ICOM_CHECK_LEVEL_TABLE", "ICOM_ALL_LEVEL_TABLE",
                          "ICOM_EXERCISE_LEVEL_TABLE", "ICOM_B_RADIO_LEVEL_TABLE", "ICOM_RADIO_QUESTION_TABLE",
                          "ICOM_CHECK_QUESTION_TABLE", "ICOM_ALL_QUESTION_TABLE", "ICOM_EXERCISE_QUESTION_TABLE"})
        out << testsupport::rowsText(db, QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(t)));
    return out;
}

qint64 treeIdOf(store::Database &db, const QString &title)
{
    store::Statement st = db.prepare(QStringLiteral("select TREE_ID from ICOM_QUESTION_TREE_TABLE where TREE_TITLE = ?1"));
    st.bind(1, title);
    return st.next() ? st.integer(0) : -1;
}

// The LEVEL_IDs of a chapter's rows in the order its page shows them.
QStringList chapterIds(store::Database &db, qint64 treeId, const char *table)
{
    return testsupport::rowsText(db, QStringLiteral("select LEVEL_ID from %1 where TREE_ID = %2 order by LEVEL_CODE, rowid")
                                         .arg(QLatin1String(table))
                                         .arg(treeId));
}

} // namespace

class TstImport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A copy of the demo bank the test may change.
    QString demoCopy(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        if (!QFile::copy(testsupport::appDir() + QStringLiteral("/data/Qm_Data.db3"), path))
            qWarning() << "cannot copy the demo bank";
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    QString csv(const QString &name, const QString &rows)
    {
        const QString path = m_dir.filePath(name);
        testsupport::writeFile(path, (kHeader + rows).toUtf8());
        return path;
    }

    // A bank with the demo's subject, question types and exam parts and not one question.
    QString emptyBank(const QString &name)
    {
        const QString sources = m_dir.filePath(name + QStringLiteral("-sources"));
        QDir().mkpath(sources);
        QFile::copy(testsupport::sourceDir() + QStringLiteral("/data/bank/00-meta.json"), sources + QStringLiteral("/00-meta.json"));
        const QString path = m_dir.filePath(name);
        const auto built = qbankRun({QStringLiteral("build"), sources, path});
        if (built.code != 0)
            qWarning().noquote() << built.err;
        return path;
    }

private slots:
    void importsNewAndExistingChaptersOfEveryKind()
    {
        const QString bank = demoCopy(QStringLiteral("demo.db3"));
        qint64 sizeBefore = 0;
        qint64 lastCodeBefore = 0;
        {
            store::Database db;
            db.open(bank, defaultKey());
            sizeBefore = store::questionBankSize(db);
            lastCodeBefore = testsupport::scalar(db, QStringLiteral("select max(LEVEL_CODE) from ICOM_RADIO_LEVEL_TABLE where TREE_ID = 1101"));
        }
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
        db.close();

        // A second import of the same file finds every question there already.
        const QStringList before = [&] { store::Database d; d.open(bank, defaultKey()); return bankRows(d); }();
        const auto again = qbankRun({QStringLiteral("import"), file, bank});
        QCOMPARE(again.code, 0);
        QVERIFY2(again.outText().contains(u8("重复的6道（题库里已有，跳过）")), qPrintable(again.outText()));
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
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.outText().contains(u8("第3行：答案“F”不在选项A–D之中")), qPrintable(refused.outText()));
        QVERIFY(refused.err.contains(QStringLiteral("nothing was written")));
        {
            store::Database db;
            db.open(bank, defaultKey());
            QCOMPARE(bankRows(db), before);
        }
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
        QTest::newRow("kind of an existing chapter")
            << u8("药理学/第一章　药物效应动力学与药物代谢动力学,多选,,题,甲,乙,,,,,,,,,,,AB,\n") << u8("只收单选题，不能放多选题");
        QTest::newRow("a folder") << u8("医药中级/药理学,单选,,题,甲,乙,,,,,,,,,,,A,\n") << u8("“医药中级/药理学”是目录，不是章节");
        QTest::newRow("too deep") << u8("药理学/一/二/三,单选,,题,甲,乙,,,,,,,,,,,A,\n") << u8("太深");
    }

    void refusesWhatTheBankCannotTake()
    {
        QFETCH(QString, row);
        QFETCH(QString, problem);
        const QString bank = demoCopy(QStringLiteral("kinds.db3"));
        const auto run = qbankRun({QStringLiteral("import"), csv(QStringLiteral("kinds.csv"), row), bank});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.outText().contains(problem), qPrintable(run.outText()));
    }

    void aCancelLeavesTheBankAsItWas()
    {
        const QString bank = demoCopy(QStringLiteral("cancel.db3"));
        QString rows;
        for (int i = 0; i < 1200; ++i)
            rows += u8("药理学/第九章　导入,单选,,第%1题,甲,乙,,,,,,,,,,,A,\n").arg(i);
        const ImportSet set = readImportFile(csv(QStringLiteral("cancel.csv"), rows));
        store::Database db;
        db.open(bank, defaultKey());
        const QStringList before = bankRows(db);
        const ImportPlan plan = planImport(db, set);
        QCOMPARE(plan.questions(), 1200);
        int calls = 0;
        QVERIFY_THROWS_EXCEPTION(Cancelled, writeImport(db, plan, {}, [&](qint64, qint64) { return ++calls < 2; }));
        QCOMPARE(calls, 2);
        QCOMPARE(bankRows(db), before);
    }

    void roundTripGivesTheSamePages_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xlsx") << "xlsx" << "xlsx";
        QTest::newRow("qti") << "qti" << "zip";
    }

    // Exporting the demo bank and importing the file into a bank without
    // questions gives every choice chapter the same page.
    void roundTripGivesTheSamePages()
    {
        QFETCH(QString, format);
        QFETCH(QString, suffix);
        const QString demo = testsupport::appDir() + QStringLiteral("/data/Qm_Data.db3");
        const QString sheet = m_dir.filePath(QStringLiteral("bank.") + suffix);
        const auto exported = qbankRun({QStringLiteral("export"), QStringLiteral("--format"), format, demo, sheet});
        QVERIFY2(exported.code == 0, qPrintable(exported.err));
        QVERIFY2(exported.outText().contains(u8("left out: 医药中级/")), qPrintable(exported.outText())); // free-text chapters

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
        for (const QString &line : exported.outText().split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("left out: ")) && line.contains(u8("：题目")))
                partial << line.mid(10).section(u8("：题目"), 0, 0).section(QLatin1Char('/'), -1);
        QCOMPARE(partial, (QStringList{u8("综合练习（一）")}));
        int compared = 0;
        for (const QString &row : chapters) {
            const QStringList f = row.split(QLatin1Char('|'));
            if (partial.contains(f[1]))
                continue;
            const qint64 oldId = f[0].toLongLong();
            const qint64 newId = treeIdOf(b, f[1]);
            QVERIFY2(newId > 0, qPrintable(f[1]));
            QCOMPARE(testsupport::scalar(b, QStringLiteral("select LEVEL_TYPE from ICOM_QUESTION_TREE_TABLE where TREE_ID = %1").arg(newId)),
                     f[2].toLongLong());
            const char *table = store::tablesFor(f[2].toInt())->questionTable;
            const QStringList oldIds = chapterIds(a, oldId, table);
            const QStringList newIds = chapterIds(b, newId, table);
            QCOMPARE(newIds.size(), oldIds.size());
            QString expected = qbankRun({QStringLiteral("render"), demo, QString::number(oldId)}).outText();
            // The pages name their questions by LEVEL_ID, which the new bank gives afresh.
            QHash<QString, QString> ids;
            for (qsizetype i = 0; i < oldIds.size(); ++i)
                ids.insert(oldIds[i], newIds[i]);
            static const QRegularExpression number(QStringLiteral("\\d{5,}"));
            QString mapped;
            qsizetype at = 0;
            for (auto it = number.globalMatch(expected); it.hasNext();) {
                const auto m = it.next();
                mapped += expected.mid(at, m.capturedStart() - at) + ids.value(m.captured(), m.captured());
                at = m.capturedEnd();
            }
            mapped += expected.mid(at);
            const QString actual = qbankRun({QStringLiteral("render"), fresh, QString::number(newId)}).outText();
            QCOMPARE(actual, mapped);
            ++compared;
        }
        QCOMPARE(compared, chapters.size() - partial.size());

        // The imported questions are drawn into exam papers like the bank's own.
        const auto paper = qbankRun({QStringLiteral("exam"), QStringLiteral("assemble"), fresh});
        QVERIFY2(paper.code == 0, qPrintable(paper.err));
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
            sub = testsupport::scalar(db, QStringLiteral("select LEVEL_ID from ICOM_ALL_LEVEL_TABLE where UPPER_LEVEL_ID > 0 order by LEVEL_ID limit 1"));
            db.exec(QStringLiteral("insert into tbl_collect (LEVEL_ID, LEVEL_TYPE, TREE_ID, FUNCTION_TYPE) values (%1, 1, 0, 1), (%2, 3, 0, 1), (%1, 1, 0, 3)")
                        .arg(single)
                        .arg(sub));
        }
        const QString out = m_dir.filePath(QStringLiteral("favourites.xlsx"));
        const auto run = qbankRun({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--collection"),
                                   QStringLiteral("1"), bank, out});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const ImportSet set = itemsFromSheet(readXlsxSheet(out), out);
        QVERIFY(set.refused.empty());
        QCOMPARE(set.items.size(), std::size_t(2));
        QCOMPARE(set.items[0].kind, ItemKind::Single);
        QVERIFY(isGrouped(set.items[1].kind));
        QCOMPARE(set.items[1].questions.size(), std::size_t(1)); // the collected question alone, with its group's stem
        QVERIFY(!set.items[1].stem.isEmpty());
    }

    // Each kind of file is known by its contents, whatever it is called.
    void readsEveryFormatByItsContents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("skipped");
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
        QCOMPARE(static_cast<int>(set.items.size()), items);
        QCOMPARE(static_cast<int>(set.skipped.size()), skipped);
        QVERIFY(set.refused.empty());
    }

    // The template the tool writes is a workbook the import reads without a refusal.
    void templateFromTheToolImports()
    {
        const QString path = m_dir.filePath(u8("模板.xlsx"));
        const auto written = qbankRun({QStringLiteral("import"), QStringLiteral("--template"), path});
        QVERIFY2(written.code == 0, qPrintable(written.err));
        const QString bank = demoCopy(QStringLiteral("template.db3"));
        const auto run = qbankRun({QStringLiteral("import"), path, bank});
        QVERIFY2(run.code == 0, qPrintable(run.err + run.outText()));
        QVERIFY2(run.outText().contains(u8("已导入7道题，新建1个章节")), qPrintable(run.outText()));
    }

    void exportRefusesAnEmptySelection()
    {
        const QString fresh = emptyBank(QStringLiteral("nothing.db3"));
        const auto run = qbankRun({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("xlsx"), fresh,
                                   m_dir.filePath(QStringLiteral("none.xlsx"))});
        QCOMPARE(run.code, 1);
        QVERIFY(run.err.contains(u8("没有可以导出的选择题")));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("none.xlsx"))));
    }
};

QTEST_GUILESS_MAIN(TstImport)
#include "tst_import.moc"
