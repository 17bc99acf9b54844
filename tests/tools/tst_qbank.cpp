/*
 * Tests the qbank tool end to end: building a keyed bank database from a folder of JSON sources,
 * refusing bad sources, the synth generator, stats, backup and restore, and the real executable's
 * exit codes. The sources helper writes kBase, kMore in a subfolder and an optional extra file
 * into a fresh folder, and buildFixture runs the build command into a .db3 file. Tests then open
 * that file with Database and check rows with SQL through texts, scalar, dump, allLevels and
 * checkNumbering. leftovers checks that no temporary build files or journals stay behind. Every
 * file lives under the one QTemporaryDir, and demo.db3, cli.db3 and keyed.db3 are built on first
 * use and reused by later tests and data rows.
 */
#include "base/Settings.h"
#include "store/BankSize.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "support/TestSupport.h"
#include "tools/qbank/BankSource.h"
#include "tools/qbank/BankWriter.h"
#include "tools/qbank/Commands.h"
#include "tools/qbank/Synth.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace qbank;
using store::Database;
using store::Statement;

namespace {

// The default key is used both to write fixtures and to open them. keyed.db3 is built with a
// different key so the command-line rows can test a mismatch.
const QString kKey = QString::fromUtf8(base::Settings::kDefaultDatabaseKey);

// A small bank with every chapter kind, split over two files: the second adds
// a chapter, a question to a chapter of the first, a sub-question to a group
// of the first and an option listed on its own.
const char *const kBase = R"({
 "kemu": {"id": "医药中级（测试）", "mz": "test"},
 "subjectTypes": [{"id": 1, "title": "单选题", "configs": [1]}, {"id": 2, "title": "其他", "configs": [2, 3]}],
 "problemTypes": [{"config": 1, "subjectType": 1, "title": "A1", "realType": 1}],
 "outline": [{"id": 1, "title": "根", "children": [{"id": 2, "title": "中", "children": [
     {"id": 3, "title": "叶", "text": ["<p>a</p>", "<p>b</p>"]}]}]}],
 "tree": [{"id": 1, "title": "顶", "children": [{"id": 10, "title": "科目", "subject": 7, "children": [
   {"id": 101, "title": "单选", "kind": 1, "config": 1, "questions": [
     {"id": 10101, "stem": "q1", "options": ["a", "b", "c"], "answer": "B", "explain": "略"},
     {"id": 10102, "stem": ["<p>q2", "</p>"], "config": 2, "options": ["a", "b"], "answer": "A", "explain": null},
     {"id": 10103, "stem": "q3", "options": ["a", "b"], "answer": "A", "explain": ""}]},
   {"id": 102, "title": "多选", "kind": 2, "config": 2, "questions": [
     {"id": 10201, "stem": "m", "options": ["a", "b", "c", "d"], "answer": "DB"}]},
   {"id": 103, "title": "病例", "kind": 3, "config": 2, "questions": [
     {"id": 10301, "type": 0, "stem": "s", "questions": [
       {"id": 10302, "stem": "a", "options": ["a", "b", "c", "d", "e"], "answer": "C"},
       {"id": 10303, "stem": "b", "options": ["a", "b"], "answer": "A"}]},
     {"id": 10310, "type": null, "stem": "c", "questions": [
       {"id": 10311, "stem": "x", "options": ["a", "b", "c", "d", "e", "f"], "answer": "AF"},
       {"id": 10312, "stem": "无选项", "explain": "译"}]}]},
   {"id": 104, "title": "练习", "kind": 4, "config": 2, "questions": [
     {"id": 10401, "type": 1, "stem": "e1", "options": ["a", "b"], "answer": "B"},
     {"id": 10402, "type": 8, "answerCount": 3, "stem": "A B C", "questions": [{"id": 10403, "stem": "p", "answer": "C"}]},
     {"id": 10404, "type": 6, "stem": "g", "questions": [{"id": 10405, "stem": "f", "explain": "e"}]}]},
   {"id": 106, "title": "主观", "kind": 6, "config": 3, "questions": [
     {"id": 10601, "stem": "g", "questions": [{"id": 10602, "stem": "s1"}, {"id": 10603, "stem": "s2"}]},
     {"id": 10604, "stem": "alone"}]},
   {"id": 108, "title": "配伍", "kind": 8, "config": 2, "questions": [
     {"id": 10801, "answerCount": 5, "stem": "A..E", "questions": [{"id": 10802, "stem": "b1", "answer": "E"}, {"id": 10803, "stem": "b2", "answer": "A"}]},
     {"id": 10810, "answerCount": 20, "stem": "A..T", "questions": [{"id": 10811, "stem": "b3", "answer": "O"}]}]},
   {"id": 109, "title": "阅读", "kind": 9, "config": 2, "questions": [
     {"id": 10901, "stem": "passage", "questions": [{"id": 10902, "stem": "heading", "questions": [
       {"id": 10903, "answerCount": 4, "stem": "r1", "answer": " D "}, {"id": 10904, "answerCount": 4, "stem": "r2", "answer": "A"}]}]}]}
 ]}]}]
})";

// Records here name where they belong. Tree node 110 goes under 10 with order 9, though it is the
// eighth child. Question 11001 has no answer, so its right option C comes from the separate
// options list. 10804 joins group 10801 after that group's inline questions.
const char *const kMore = R"({
 "_comment": "records that name their place",
 "tree": [{"id": 110, "parent": 10, "title": "追加", "kind": 1, "order": 9}],
 "questions": [
   {"chapter": 110, "id": 11001, "config": 1, "stem": "split", "options": ["x", "y"]},
   {"group": 10801, "id": 10804, "stem": "b4", "answer": "B"}],
 "options": [{"question": 11001, "code": "C", "text": "z", "right": true}]
})";

using testsupport::CommandRun;
using testsupport::runCommand;
using testsupport::scalar;
using testsupport::writeFile;

QStringList texts(Database &db, const QString &sql)
{
    // Returns the first column of every row, with "<null>" for SQL NULL, so an expected list can
    // tell a null from an empty text.
    QStringList out;
    Statement st = db.prepare(sql);
    while (st.next())
        out << (st.isNull(0) ? QStringLiteral("<null>") : st.text(0));
    return out;
}

// Every row of every table, nulls told apart from empty texts.
QString dump(Database &db)
{
    // Tables follow store::allTables() order and rows follow rowid, so two dumps match only when
    // both banks hold the same rows in the same rowid order. The synth and program-folder tests
    // compare whole banks this way.
    QString out;
    for (const QString &table : store::allTables()) {
        Statement st = db.prepare(QStringLiteral("select * from %1 order by rowid").arg(table));
        while (st.next()) {
            out += table;
            for (int i = 0; i < st.columnCount(); ++i)
                out += QLatin1Char('|') + (st.isNull(i) ? QStringLiteral("<null>") : st.text(i));
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// The seven question tables. allLevels selects LEVEL_ID, CONFIG_ID and EXPLAIN_VALUE from every
// one of them, so each table must have those columns.
const QStringList kLevelTables{QStringLiteral("ICOM_RADIO_LEVEL_TABLE"),    QStringLiteral("ICOM_CHECK_LEVEL_TABLE"),
                               QStringLiteral("ICOM_ALL_LEVEL_TABLE"),      QStringLiteral("ICOM_EXERCISE_LEVEL_TABLE"),
                               QStringLiteral("ICOM_MAIN_LEVEL_TABLE"),     QStringLiteral("ICOM_B_RADIO_LEVEL_TABLE"),
                               QStringLiteral("ICOM_GB_RADIO_LEVEL_TABLE")};

QString allLevels(const QString &columns)
{
    // Builds one subquery over all seven tables. allLevels("LEVEL_ID") gives "select LEVEL_ID from
    // ICOM_RADIO_LEVEL_TABLE union all select LEVEL_ID from …". "union all" keeps duplicates,
    // which the uniqueness check in demoBankHasEveryFeature depends on.
    QStringList parts;
    for (const QString &t : kLevelTables)
        parts << QStringLiteral("select %1 from %2").arg(columns, t);
    return parts.join(QStringLiteral(" union all "));
}

// In every chapter the questions (rows that are nobody's group) are numbered
// 1..n without gaps, and the chapter's count is n.
void checkNumbering(Database &db)
{
    // ChapterCounter gives the program's own count for each chapter, which must agree with the
    // numbering read here.
    store::ChapterCounter counter(db);
    Statement chapters = db.prepare(QStringLiteral("select TREE_ID, LEVEL_TYPE from ICOM_QUESTION_TREE_TABLE"));
    int checked = 0;
    while (chapters.next()) {
        const qint64 tree = chapters.integer(0);
        const int kind = static_cast<int>(chapters.integer(1));
        const store::NodeKindTables *t = store::tablesFor(kind);
        // Nodes whose kind tablesFor does not map are skipped, so only chapters that hold
        // questions are checked.
        if (!t)
            continue;
        // Tables without groups have no UPPER_LEVEL_ID; elsewhere a row is a
        // question when no row names it as its group.
        const bool grouped = kind != store::NodeKind::Single && kind != store::NodeKind::Multiple;
        const QString table = QLatin1String(t->questionTable);
        const QStringList codes =
            texts(db, QStringLiteral("select LEVEL_CODE from %1 a where TREE_ID=%2 %3 order by LEVEL_CODE")
                          .arg(table)
                          .arg(tree)
                          .arg(grouped ? QStringLiteral("and not exists (select 1 from %1 b where b.UPPER_LEVEL_ID=a.LEVEL_ID)").arg(table)
                                       : QString()));
        // Each code is compared as text with its position, so a gap or a repeat fails at the first
        // place it shows.
        for (int i = 0; i < codes.size(); ++i)
            QVERIFY2(codes.at(i) == QString::number(i + 1),
                     qPrintable(QStringLiteral("chapter %1: codes %2").arg(tree).arg(codes.join(QLatin1Char(',')))));
        // The counter's count for the chapter must equal the number of numbered rows.
        QCOMPARE(counter.count(kind, tree), codes.size());
        ++checked;
    }
    // At least one chapter must have been checked, so a bank with no recognised chapters cannot
    // pass.
    QVERIFY(checked > 0);
}

QStringList leftovers(const QString &dir)
{
    // These name patterns match the build's temporary files and database journals; a successful
    // build or a refused one must leave neither behind.
    return QDir(dir).entryList({QStringLiteral("*.building-*"), QStringLiteral("*-journal")}, QDir::Files);
}

} // namespace

class TestQbank : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves the whole test object, so fixtures built by one test or data row
    // are still there for later ones.
    QTemporaryDir m_tmp;

    // A fresh sources folder with the two good files and `extra` (if any).
    QString sources(const QString &name, const QString &extraName = {}, const QByteArray &extra = {})
    {
        // The folder is removed first so an extra file from a previous data row does not leak into
        // this build. kMore goes into a subfolder, so the build must read nested folders too.
        const QString dir = m_tmp.filePath(name);
        QDir(dir).removeRecursively();
        writeFile(dir + QStringLiteral("/base.json"), kBase);
        writeFile(dir + QStringLiteral("/sub/more.json"), kMore);
        if (!extraName.isEmpty())
            writeFile(dir + QLatin1Char('/') + extraName, extra);
        return dir;
    }

    QString buildFixture(const QString &name)
    {
        const QString dir = sources(name);
        const QString out = m_tmp.filePath(name + QStringLiteral(".db3"));
        const CommandRun r = runCommand(&runBuild, {dir, out});
        // On failure the build's error output is printed and an empty path is returned, which
        // callers check with isEmpty.
        if (r.code != 0)
            qWarning().noquote() << r.err;
        return r.code == 0 ? out : QString();
    }

    QString demoPath()
    {
        const QString out = m_tmp.filePath(QStringLiteral("demo.db3"));
        // The demo bank is built from the repository's data/bank only once, with loadSources and
        // writeBank directly rather than through the command. Later calls reuse the file.
        if (!QFile::exists(out)) {
            const LoadResult loaded = loadSources(testsupport::sourceDir() + QStringLiteral("/data/bank"));
            for (const SourceError &e : loaded.errors)
                qWarning().noquote() << e.toString();
            // Load errors have already been printed; an empty path tells the caller the demo is
            // missing.
            if (!loaded.ok())
                return QString();
            writeBank(loaded.bank, out, kKey);
        }
        return out;
    }

private Q_SLOTS:
    // Every fixture path depends on the temporary folder, so nothing else can run if it was not
    // created.
    void initTestCase() { QVERIFY(m_tmp.isValid()); }

    // ------------------------------------------------------------ errors

    void badSourcesAreRefused_data()
    {
        // The columns are the extra file's name, its content, the item the error line names (empty
        // for problems with the file as a whole) and a text that line must contain.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("message");

        // The line number counts lines in the bad file: the doubled comma is on its third line.
        QTest::newRow("malformed JSON") << "zz-bad.json" << QByteArray("{\n  \"tree\": [\n    {\"id\": 5,, }\n  ]\n}")
                                        << "" << "malformed JSON at line 3";
        QTest::newRow("not an object") << "zz-bad.json" << QByteArray("[1, 2]") << "" << "one JSON object";
        QTest::newRow("missing title") << "zz-bad.json" << QByteArray(R"({"tree": [{"id": 7, "parent": 1, "kind": 1}]})")
                                       << "tree node 7" << "missing field \"title\"";
        QTest::newRow("missing stem")
            << "zz-bad.json" << QByteArray(R"({"questions": [{"chapter": 101, "id": 9001, "options": ["a", "b"], "answer": "A"}]})")
            << "question 9001" << "missing field \"stem\"";
        // Without an id, the question is named by its position in the questions list.
        QTest::newRow("missing id") << "zz-bad.json" << QByteArray(R"({"questions": [{"chapter": 101, "stem": "x"}]})")
                                    << "question at questions[0]" << "missing field \"id\"";
        QTest::newRow("unknown node kind")
            << "zz-bad.json" << QByteArray(R"({"tree": [{"id": 7, "parent": 1, "title": "t", "kind": 12}]})")
            << "tree node 7" << "unknown node kind 12";
        QTest::newRow("unknown exercise row kind")
            << "zz-bad.json" << QByteArray(R"({"questions": [{"chapter": 104, "id": 9001, "type": 5, "stem": "x"}]})")
            << "question 9001" << "unknown row kind 5";
        QTest::newRow("unknown case row kind")
            << "zz-bad.json"
            << QByteArray(R"({"questions": [{"chapter": 103, "id": 9001, "type": 2, "stem": "x",
                              "questions": [{"id": 9002, "stem": "y", "options": ["a", "b"], "answer": "A"}]}]})")
            << "question 9001" << "unknown row kind 2";
        // No chapter 999 exists in either good file, so the record has nowhere to go.
        QTest::newRow("question without chapter")
            << "zz-bad.json"
            << QByteArray(R"({"questions": [{"chapter": 999, "id": 9001, "stem": "x", "options": ["a", "b"], "answer": "A"}]})")
            << "question 9001" << "chapter 999 does not exist";
        QTest::newRow("option without question")
            << "zz-bad.json" << QByteArray(R"({"options": [{"question": 999, "code": "A", "text": "x"}]})")
            << "option A of question 999" << "question 999 does not exist";
        QTest::newRow("sub-question without group")
            << "zz-bad.json" << QByteArray(R"({"questions": [{"group": 999, "id": 9001, "stem": "x", "answer": "A"}]})")
            << "question 9001" << "group 999 does not exist";
        QTest::newRow("tree node without parent")
            << "zz-bad.json" << QByteArray(R"({"tree": [{"id": 7, "parent": 999, "title": "t"}]})")
            << "tree node 7" << "parent tree node 999 does not exist";
        QTest::newRow("syllabus node without parent")
            << "zz-bad.json" << QByteArray(R"({"outline": [{"id": 70, "parent": 999, "title": "t"}]})")
            << "outline node 70" << "parent outline node 999 does not exist";
        // 10101 is already defined in base.json, so duplicates are caught across files, and the
        // message tells where the id first appeared.
        QTest::newRow("duplicate question id")
            << "zz-bad.json"
            << QByteArray(R"({"questions": [{"chapter": 101, "id": 10101, "stem": "x", "options": ["a", "b"], "answer": "A"}]})")
            << "question 10101" << "duplicate id (first in";
        QTest::newRow("duplicate tree id")
            << "zz-bad.json" << QByteArray(R"({"tree": [{"id": 101, "parent": 1, "title": "t", "kind": 1}]})")
            << "tree node 101" << "duplicate id";
        // Two options offer only the letters A and B, so C is refused.
        QTest::newRow("answer not an option")
            << "zz-bad.json"
            << QByteArray(R"({"questions": [{"chapter": 101, "id": 9001, "stem": "x", "options": ["a", "b"], "answer": "C"}]})")
            << "question 9001" << "answer letter \"C\" is not one of its options";
        QTest::newRow("two answers to a single-answer question")
            << "zz-bad.json"
            << QByteArray(R"({"questions": [{"chapter": 101, "id": 9001, "stem": "x", "options": ["a", "b"], "answer": "AB"}]})")
            << "question 9001" << "takes one answer";
        // Chapter 102 takes multiple answers. With no answer given, no option would be marked
        // right.
        QTest::newRow("no right option")
            << "zz-bad.json" << QByteArray(R"({"questions": [{"chapter": 102, "id": 9001, "stem": "x", "options": ["a", "b"]}]})")
            << "question 9001" << "no right option";
        QTest::newRow("config without heading")
            << "zz-bad.json"
            << QByteArray(R"({"questions": [{"chapter": 101, "id": 9001, "config": 55, "stem": "x", "options": ["a", "b"], "answer": "A"}]})")
            << "question 9001" << "config 55 has no question-type heading";
        // Tree node 1 is the top node, not a chapter that holds questions.
        QTest::newRow("questions in a node without questions")
            << "zz-bad.json" << QByteArray(R"({"questions": [{"chapter": 1, "id": 9001, "stem": "x"}]})")
            << "question 9001" << "holds no questions";
        // Unknown field names are refused rather than ignored, so a misspelt "kind" is reported
        // instead of silently falling back to a default.
        QTest::newRow("misspelt field")
            << "zz-bad.json" << QByteArray(R"({"tree": [{"id": 7, "parent": 1, "title": "t", "kidn": 1}]})")
            << "tree node 7" << "unknown field \"kidn\"";
        // Group 10801 has answerCount 5, which offers A to E; F would be a sixth letter.
        QTest::newRow("letter beyond the shared options")
            << "zz-bad.json" << QByteArray(R"({"questions": [{"group": 10801, "id": 9001, "stem": "x", "answer": "F"}]})")
            << "question 9001" << "not one of the 5 letters offered";
        // 10802 belongs to a shared-option group, whose questions answer with a letter and take no
        // options of their own.
        QTest::newRow("option for a drop-down question")
            << "zz-bad.json" << QByteArray(R"({"options": [{"question": 10802, "code": "A", "text": "x"}]})")
            << "option A of question 10802" << "takes no options";
        // A shared-option group with no questions underneath it is refused.
        QTest::newRow("group without questions")
            << "zz-bad.json" << QByteArray(R"({"questions": [{"chapter": 108, "id": 9001, "answerCount": 5, "stem": "x"}]})")
            << "question 9001" << "group has no questions";
        // A group that offers no letters must be refused, not crash the answer check of its questions.
        QTest::newRow("shared options counting zero")
            << "zz-bad.json"
            << QByteArray(R"({"questions": [{"chapter": 108, "id": 9001, "answerCount": 0, "stem": "x",
                              "questions": [{"id": 9002, "stem": "y", "answer": "A"}]}]})")
            << "question 9001" << "field \"answerCount\" must be at least 1";
        QTest::newRow("shared options counting below zero")
            << "zz-bad.json"
            << QByteArray(R"({"questions": [{"chapter": 108, "id": 9001, "answerCount": -3, "stem": "x",
                              "questions": [{"id": 9002, "stem": "y", "answer": "A"}]}]})")
            << "question 9001" << "field \"answerCount\" must be at least 1";
        // Numbers past what a 64-bit integer holds, where a whole number is asked for.
        QTest::newRow("huge config id")
            << "zz-bad.json" << QByteArray(R"({"subjectTypes": [{"id": 90, "title": "t", "configs": [1e97]}]})")
            << "" << "must be a list of numbers";
        // 4294967297 does not fit in 32 bits, and cut down to 32 bits it would read as 1, a known
        // row kind. The expected message keeps the full value.
        QTest::newRow("huge row kind")
            << "zz-bad.json" << QByteArray(R"({"questions": [{"chapter": 104, "id": 9001, "type": 4294967297, "stem": "x"}]})")
            << "question 9001" << "unknown row kind 4294967297";
        // An id of 1e300 cannot be a whole number, so the question is again named by its position.
        QTest::newRow("huge id")
            << "zz-bad.json" << QByteArray(R"({"questions": [{"chapter": 101, "id": 1e300, "stem": "x"}]})")
            << "question at questions[0]" << "must be a whole number";
        // base.json already defines kemu, so a second file defining it is refused.
        QTest::newRow("kemu twice") << "zz-bad.json" << QByteArray(R"({"kemu": {"id": "x", "mz": "y"}})") << "kemu"
                                    << "defined twice";
        // 10101 is a plain question in a single-answer chapter, so it cannot hold sub-questions.
        QTest::newRow("sub-question of a question")
            << "zz-bad.json" << QByteArray(R"({"questions": [{"group": 10101, "id": 9001, "stem": "x"}]})")
            << "question 9001" << "group 10101 is a question, not a group";
    }

    void badSourcesAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, item);
        QFETCH(QString, message);

        // The good sources plus one bad file. The build must fail as a whole with kExitFailed; no
        // partial bank is written.
        const QString dir = sources(QStringLiteral("bad"), file, content);
        const QString out = m_tmp.filePath(QStringLiteral("bad.db3"));
        // The output from a previous row is removed, so the absence check below means this build
        // wrote nothing.
        QFile::remove(out);
        const CommandRun r = runCommand(&runBuild, {dir, out});
        QCOMPARE(r.code, kExitFailed);
        // One line names the file, the item and what is wrong.
        const QString prefix = item.isEmpty() ? QStringLiteral("%1/%2: ").arg(dir, file)
                                              : QStringLiteral("%1/%2: %3: ").arg(dir, file, item);
        const QStringList lines = r.err.split(QLatin1Char('\n'));
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [&](const QString &l) { return l.startsWith(prefix) && l.contains(message); }),
                 qPrintable(QStringLiteral("expected a line \"%1…%2\" in:\n%3").arg(prefix, message, r.err)));
        // Besides the error line, the output must say the database was not written.
        QVERIFY2(r.err.contains(QStringLiteral("was not written")), qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
        // A refused build must not leave temporary files or journals next to the output.
        QVERIFY(leftovers(m_tmp.path()).isEmpty());
    }

    void failedBuildKeepsThePreviousFile()
    {
        // A good build first creates the file whose bytes must survive the failed build below.
        const QString out = buildFixture(QStringLiteral("keep"));
        QVERIFY(!out.isEmpty());
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        // The added file "{ nope" is malformed JSON, so this second build fails after the first
        // one succeeded.
        const QString dir = sources(QStringLiteral("keep-bad"), QStringLiteral("zz.json"), "{ nope");
        QCOMPARE(runCommand(&runBuild, {dir, out}).code, kExitFailed);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The earlier database must be unchanged byte for byte.
        QCOMPARE(f.readAll(), before);
        QVERIFY(leftovers(m_tmp.path()).isEmpty());
    }

    void buildReplacesAnExistingFile()
    {
        const QString out = buildFixture(QStringLiteral("replace"));
        QVERIFY(!out.isEmpty());
        // The new question goes into chapter 110, which kMore defines, so this folder still builds
        // with the extra file.
        const QString dir = sources(QStringLiteral("replace2"), QStringLiteral("zz.json"),
                                    R"({"questions": [{"chapter": 110, "id": 9001, "config": 1, "stem": "new", "options": ["a", "b"], "answer": "B"}]})");
        const CommandRun r = runCommand(&runBuild, {dir, out});
        QCOMPARE(r.code, kExitOk);
        QVERIFY(r.outText().contains(out));
        Database db;
        db.open(out, kKey);
        // The new question is present in the replaced file.
        QCOMPARE(texts(db, QStringLiteral("select LEVEL_VALUE from ICOM_RADIO_LEVEL_TABLE where LEVEL_ID=9001")),
                 QStringList{QStringLiteral("new")});
        // 10101 appears exactly once, so the build replaced the old file rather than adding to it.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE where LEVEL_ID=10101")), 1);
        QVERIFY(leftovers(m_tmp.path()).isEmpty());
    }

    // ------------------------------------------------------------ a good build

    void goodSourcesLandInTheirRows()
    {
        const QString out = buildFixture(QStringLiteral("good"));
        QVERIFY(!out.isEmpty());
        Database db;
        db.open(out, kKey);

        QCOMPARE(texts(db, QStringLiteral("select ID || '/' || mz from kemu")), QStringList{QStringLiteral("医药中级（测试）/test")});
        // Each config maps to its subject type as listed under subjectTypes: config 1 to type 1,
        // configs 2 and 3 to type 2.
        QCOMPARE(texts(db, QStringLiteral("select CONFIG_ID || '>' || SUBJECT_TYPE_ID from ICOM_SUBJECT_TYPE_CONFIG order by CONFIG_ID")),
                 QStringList({QStringLiteral("1>1"), QStringLiteral("2>2"), QStringLiteral("3>2")}));
        // Syllabus: the root has a null parent; lists of texts are joined.
        QCOMPARE(texts(db, QStringLiteral("select ICO_OUTLINE_ID from ICOM_OUTLINE_TABLE order by OUTLINE_ID")),
                 QStringList({QStringLiteral("<null>"), QStringLiteral("1"), QStringLiteral("2")}));
        // The leaf's two text pieces are joined with no separator.
        QCOMPARE(texts(db, QStringLiteral("select OUTLINE_ID || ':' || OUTLINE_VALUE_STR from ICOM_OUTLINE_VALUE_TABLE")),
                 QStringList{QStringLiteral("3:<p>a</p><p>b</p>")});

        // Tree: top node -1, default order by position, explicit order kept,
        // subject inherited from the subject node.
        QCOMPARE(texts(db, QStringLiteral("select TREE_ID || ' ' || ICO_TREE_ID || ' ' || ORDERNUMBER || ' ' || LEVEL_TYPE || ' ' || SUBJECT_ID "
                                          "from ICOM_QUESTION_TREE_TABLE order by TREE_ID")),
                 QStringList({QStringLiteral("1 -1 1 0 1"), QStringLiteral("10 1 1 0 7"), QStringLiteral("101 10 1 1 7"),
                              QStringLiteral("102 10 2 2 7"), QStringLiteral("103 10 3 3 7"), QStringLiteral("104 10 4 4 7"),
                              QStringLiteral("106 10 5 6 7"), QStringLiteral("108 10 6 8 7"), QStringLiteral("109 10 7 9 7"),
                              QStringLiteral("110 10 9 1 7")}));

        // Single answers: numbering, config default and override, the three
        // kinds of explanation, right letters.
        QCOMPARE(texts(db, QStringLiteral("select LEVEL_ID || ' ' || LEVEL_CODE || ' ' || CONFIG_ID || ' ' || SUBJECT_ID || ' ' || "
                                          "LEVEL_VALUE || ' ' || ifnull(quote(EXPLAIN_VALUE), 'NULL') from ICOM_RADIO_LEVEL_TABLE order by LEVEL_ID")),
                 QStringList({QStringLiteral("10101 1 1 7 q1 '略'"), QStringLiteral("10102 2 2 7 <p>q2</p> NULL"),
                              QStringLiteral("10103 3 1 7 q3 ''"), QStringLiteral("11001 1 1 7 split NULL")}));
        // The rows are 10101, whose answer B marks the second option, and 11001, whose right
        // option C came from the separate options record in kMore.
        QCOMPARE(texts(db, QStringLiteral("select group_concat(QUESTION_CODE || IF_RIGHT, ',') from (select * from ICOM_RADIO_QUESTION_TABLE "
                                          "where LEVEL_ID in (10101, 11001) order by LEVEL_ID, QUESTION_CODE) group by LEVEL_ID")),
                 QStringList({QStringLiteral("A0,B1,C0"), QStringLiteral("A0,B0,C1")}));
        // The answer "DB" marks B and D right; they are listed here in code order, not in the
        // order the answer gave them.
        QCOMPARE(texts(db, QStringLiteral("select group_concat(QUESTION_CODE, '') from (select * from ICOM_CHECK_QUESTION_TABLE "
                                          "where IF_RIGHT=1 order by QUESTION_CODE)")),
                 QStringList{QStringLiteral("BD")});

        // Case chapter: a group takes its first question's number; sub-questions
        // carry the group's kind, a null kind stays null; no options is allowed.
        QCOMPARE(texts(db, QStringLiteral("select LEVEL_ID || ' ' || LEVEL_CODE || ' ' || UPPER_LEVEL_ID || ' ' || ifnull(LEVEL_TYPE, 'NULL') "
                                          "from ICOM_ALL_LEVEL_TABLE order by LEVEL_ID")),
                 QStringList({QStringLiteral("10301 1 -1 0"), QStringLiteral("10302 1 10301 0"), QStringLiteral("10303 2 10301 0"),
                              QStringLiteral("10310 3 -1 NULL"), QStringLiteral("10311 3 10310 NULL"),
                              QStringLiteral("10312 4 10310 NULL")}));
        // 10312 has no options, which is allowed, so it gets no option rows.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_ALL_QUESTION_TABLE where LEVEL_ID=10312")), 0);
        // The answer "AF" marks two of the six options right.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_ALL_QUESTION_TABLE where LEVEL_ID=10311 and IF_RIGHT=1")), 2);

        // Exercise rows: stand-alone 0, groups -1, sub-questions under their group with its kind.
        QCOMPARE(texts(db, QStringLiteral("select LEVEL_ID || ' ' || LEVEL_CODE || ' ' || UPPER_LEVEL_ID || ' ' || LEVEL_TYPE || ' ' || "
                                          "ifnull(Answer_Count, '-') || ' ' || ifnull(ANSWER, '-') from ICOM_EXERCISE_LEVEL_TABLE order by LEVEL_ID")),
                 QStringList({QStringLiteral("10401 1 0 1 - -"), QStringLiteral("10402 2 -1 8 3 -"), QStringLiteral("10403 2 10402 8 - C"),
                              QStringLiteral("10404 3 -1 6 - -"), QStringLiteral("10405 3 10404 6 - -")}));
        // Free text: the group row is not counted; a stand-alone question is.
        QCOMPARE(texts(db, QStringLiteral("select LEVEL_ID || ' ' || LEVEL_CODE || ' ' || UPPER_LEVEL_ID from ICOM_MAIN_LEVEL_TABLE order by LEVEL_ID")),
                 QStringList({QStringLiteral("10601 1 -1"), QStringLiteral("10602 1 10601"), QStringLiteral("10603 2 10601"),
                              QStringLiteral("10604 3 0")}));
        // Shared options: the record of the second file joins its group after the inline ones.
        QCOMPARE(texts(db, QStringLiteral("select LEVEL_ID || ' ' || LEVEL_CODE || ' ' || UPPER_LEVEL_ID || ' ' || ifnull(Answer_Count, '-') || ' ' || "
                                          "ifnull(ANSWER, '-') from ICOM_B_RADIO_LEVEL_TABLE order by LEVEL_CODE, LEVEL_ID")),
                 QStringList({QStringLiteral("10801 1 -1 5 -"), QStringLiteral("10802 1 10801 - E"), QStringLiteral("10803 2 10801 - A"),
                              QStringLiteral("10804 3 10801 - B"), QStringLiteral("10810 4 -1 20 -"), QStringLiteral("10811 4 10810 - O")}));
        // Reading: three levels; the answer is stored as written.
        QCOMPARE(texts(db, QStringLiteral("select LEVEL_ID || ' ' || LEVEL_CODE || ' ' || UPPER_LEVEL_ID || ' ' || ifnull(Answer_Count, '-') || ' [' || "
                                          "ifnull(ANSWER, '-') || ']' from ICOM_GB_RADIO_LEVEL_TABLE order by LEVEL_ID")),
                 QStringList({QStringLiteral("10901 1 -1 - [-]"), QStringLiteral("10902 1 10901 - [-]"),
                              QStringLiteral("10903 1 10902 4 [ D ]"), QStringLiteral("10904 2 10902 4 [A]")}));

        // Option ids are unique across the option tables.
        QCOMPARE(scalar(db, QStringLiteral("select count(distinct QUESTION_ID) from (%1)")
                                .arg(QStringLiteral("select QUESTION_ID from ICOM_RADIO_QUESTION_TABLE union all select QUESTION_ID from ICOM_CHECK_QUESTION_TABLE "
                                                    "union all select QUESTION_ID from ICOM_ALL_QUESTION_TABLE union all select QUESTION_ID from ICOM_EXERCISE_QUESTION_TABLE"))),
                 scalar(db, QStringLiteral("select (select count(*) from ICOM_RADIO_QUESTION_TABLE) + (select count(*) from ICOM_CHECK_QUESTION_TABLE) + "
                                           "(select count(*) from ICOM_ALL_QUESTION_TABLE) + (select count(*) from ICOM_EXERCISE_QUESTION_TABLE)")));
        // Every chapter of the fixture must be numbered 1 to n, and ChapterCounter must agree with
        // that count.
        checkNumbering(db);
        // 3 + 1 (kind 1) + 1 (kind 2) + 4 (kind 3) + 3 (kind 4) + 3 (kind 6) + 4 (kind 8); kind 9 adds nothing.
        QCOMPARE(store::questionBankSize(db), 19);
    }

    // ------------------------------------------------------------ the demo bank

    void demoBankHasEveryFeature()
    {
        const QString path = demoPath();
        QVERIFY(!path.isEmpty());
        Database db;
        db.open(path, kKey);

        // The demo bank's kemu row, as the real data folder defines it.
        QCOMPARE(texts(db, QStringLiteral("select ID || '/' || mz from kemu")), QStringList{QStringLiteral("医药中级（药学）/yiyao")});
        // These are the problem_type_config rows in insertion order, each pairing a subject type
        // with its real type.
        QCOMPARE(texts(db, QStringLiteral("select SUBJECT_TYPE_ID || '/' || Real_Type_id from problem_type_config order by rowid")),
                 QStringList({QStringLiteral("1/1"), QStringLiteral("8/98"), QStringLiteral("3/93"), QStringLiteral("7/97")}));
        // The rows must have been inserted in increasing CONFIG_ID order, so rowid order and id
        // order give the same list.
        QCOMPARE(texts(db, QStringLiteral("select CONFIG_ID from problem_type_config order by rowid")),
                 texts(db, QStringLiteral("select CONFIG_ID from problem_type_config order by CONFIG_ID")));

        // Chapters of every kind hold questions.
        for (int kind : {1, 2, 3, 4, 6, 8, 9}) {
            // tablesFor is dereferenced without a check, so each kind listed must have tables.
            const store::NodeKindTables *t = store::tablesFor(kind);
            QVERIFY2(scalar(db, QStringLiteral("select count(*) from ICOM_QUESTION_TREE_TABLE n where LEVEL_TYPE=%1 and exists "
                                               "(select 1 from %2 q where q.TREE_ID=n.TREE_ID)")
                                    .arg(kind)
                                    .arg(QLatin1String(t->questionTable))) > 0,
                     qPrintable(QString::number(kind)));
        }
        // The main window opens the node at position 1: the first child of the
        // first top node, which lists chapters.
        const QStringList first = texts(db, QStringLiteral("select TREE_ID from ICOM_QUESTION_TREE_TABLE where ICO_TREE_ID = "
                                                           "(select TREE_ID from ICOM_QUESTION_TREE_TABLE where ICO_TREE_ID=-1 order by ORDERNUMBER limit 1) "
                                                           "order by ORDERNUMBER limit 1"));
        // The first top node must have a first child.
        QCOMPARE(first.size(), 1);
        // That child must list at least two chapters of the question kinds.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from ICOM_QUESTION_TREE_TABLE where ICO_TREE_ID=%1 and LEVEL_TYPE in (1,2,3,4,6,8,9)")
                               .arg(first.first())) >= 2);

        // The simulated exam: 20+ single answers with one right option of five.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE")) >= 40);
        // Counts single-answer questions that do not have exactly one right option, or that have
        // fewer than four options; there must be none.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE q where (select count(*) from ICOM_RADIO_QUESTION_TABLE o "
                                           "where o.LEVEL_ID=q.LEVEL_ID and IF_RIGHT=1) <> 1 or (select count(*) from ICOM_RADIO_QUESTION_TABLE o "
                                           "where o.LEVEL_ID=q.LEVEL_ID) < 4")),
                 0);
        // Six shared-option groups of 3-5 questions offering five letters; every answer is one of them.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from ICOM_B_RADIO_LEVEL_TABLE g where UPPER_LEVEL_ID=-1 and Answer_Count=5 and "
                                          "(select count(*) from ICOM_B_RADIO_LEVEL_TABLE s where s.UPPER_LEVEL_ID=g.LEVEL_ID) between 3 and 5")) >= 6);
        // Each answer, trimmed, must be one letter among the first min(Answer_Count, 15) letters
        // of A to O. For Answer_Count 5 the window is "ABCDE". instr gives 0 when the letter is
        // not in it.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_B_RADIO_LEVEL_TABLE s join ICOM_B_RADIO_LEVEL_TABLE g on s.UPPER_LEVEL_ID=g.LEVEL_ID "
                                           "where instr(substr('ABCDEFGHIJKLMNO', 1, min(g.Answer_Count, 15)), trim(s.ANSWER)) = 0 or length(trim(s.ANSWER)) <> 1")),
                 0);
        // At least one group offers more than 15 letters, so the cap in the query above is
        // actually exercised.
        QVERIFY(scalar(db, QStringLiteral("select max(Answer_Count) from ICOM_B_RADIO_LEVEL_TABLE")) > 15);
        // Six shared-stem groups: sub-questions with five options, one right.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from ICOM_ALL_LEVEL_TABLE g where UPPER_LEVEL_ID=-1 and LEVEL_TYPE=0 and "
                                          "(select count(*) from ICOM_ALL_LEVEL_TABLE s where s.UPPER_LEVEL_ID=g.LEVEL_ID) >= 2")) >= 6);
        // Shared-stem groups have kind 0. Each of their sub-questions must have exactly five
        // options and one right one.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_ALL_LEVEL_TABLE s join ICOM_ALL_LEVEL_TABLE g on s.UPPER_LEVEL_ID=g.LEVEL_ID "
                                           "where g.LEVEL_TYPE=0 and ((select count(*) from ICOM_ALL_QUESTION_TABLE o where o.LEVEL_ID=s.LEVEL_ID) <> 5 "
                                           "or (select count(*) from ICOM_ALL_QUESTION_TABLE o where o.LEVEL_ID=s.LEVEL_ID and IF_RIGHT=1) <> 1)")),
                 0);
        // Six cases of 3+ questions with 6-8 options and at least one right.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from ICOM_ALL_LEVEL_TABLE g where UPPER_LEVEL_ID=-1 and LEVEL_TYPE=1 and "
                                          "(select count(*) from ICOM_ALL_LEVEL_TABLE s where s.UPPER_LEVEL_ID=g.LEVEL_ID) >= 3")) >= 6);
        // Case groups have kind 1. Each of their sub-questions must have six to eight options with
        // at least one right.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_ALL_LEVEL_TABLE s join ICOM_ALL_LEVEL_TABLE g on s.UPPER_LEVEL_ID=g.LEVEL_ID "
                                           "where g.LEVEL_TYPE=1 and ((select count(*) from ICOM_ALL_QUESTION_TABLE o where o.LEVEL_ID=s.LEVEL_ID) not between 6 and 8 "
                                           "or (select count(*) from ICOM_ALL_QUESTION_TABLE o where o.LEVEL_ID=s.LEVEL_ID and IF_RIGHT=1) < 1)")),
                 0);
        // At least one top-level group has a null kind, like 10310 in the fixture.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from ICOM_ALL_LEVEL_TABLE where UPPER_LEVEL_ID=-1 and LEVEL_TYPE is null")) >= 1);

        // Mixed exercise chapters use every row kind; free text and reading nest.
        QCOMPARE(texts(db, QStringLiteral("select distinct LEVEL_TYPE from ICOM_EXERCISE_LEVEL_TABLE order by LEVEL_TYPE")),
                 QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("6"), QStringLiteral("7"),
                              QStringLiteral("8")}));
        // Free-text sub-questions must sit under top-level groups at least twice.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from ICOM_MAIN_LEVEL_TABLE s join ICOM_MAIN_LEVEL_TABLE g on s.UPPER_LEVEL_ID=g.LEVEL_ID "
                                          "where g.UPPER_LEVEL_ID=-1")) >= 2);
        // Reading chapters nest a question under a heading under a passage, and the question
        // carries an answer count.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from ICOM_GB_RADIO_LEVEL_TABLE q join ICOM_GB_RADIO_LEVEL_TABLE h on q.UPPER_LEVEL_ID=h.LEVEL_ID "
                                          "join ICOM_GB_RADIO_LEVEL_TABLE p on h.UPPER_LEVEL_ID=p.LEVEL_ID where p.UPPER_LEVEL_ID=-1 and q.Answer_Count > 0")) >= 4);
        // Exactly one reading answer is stored with surrounding spaces, since answers are kept as
        // written.
        QCOMPARE(texts(db, QStringLiteral("select '[' || ANSWER || ']' from ICOM_GB_RADIO_LEVEL_TABLE where ANSWER <> trim(ANSWER)")),
                 QStringList{QStringLiteral("[ B ]")});

        // The explanations the renderers treat specially.
        const QString explains = allLevels(QStringLiteral("EXPLAIN_VALUE"));
        // At least one explanation equals the special text that renderers handle separately.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from (%1) where EXPLAIN_VALUE = '略'").arg(explains)) >= 1);
        // At least one explanation contains "null" inside a longer text.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from (%1) where instr(EXPLAIN_VALUE, 'null') > 0 and EXPLAIN_VALUE <> 'null'").arg(explains)) >= 1);
        // At least one explanation is an empty string, which is distinct from a null.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from (%1) where EXPLAIN_VALUE = ''").arg(explains)) >= 1);
        // A single-answer chapter with two question types.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from (select TREE_ID from ICOM_RADIO_LEVEL_TABLE group by TREE_ID having count(distinct CONFIG_ID) > 1)")) >= 1);
        // Every type has a heading, and every question id is unique across the tables.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from (%1) q where not exists (select 1 from ICOM_SUBJECT_TYPE_CONFIG b, ICOM_SUBJECT_TYPE_TABLE c "
                                           "where b.CONFIG_ID=q.CONFIG_ID and b.SUBJECT_TYPE_ID=c.SUBJECT_TYPE_ID)")
                                .arg(allLevels(QStringLiteral("CONFIG_ID")))),
                 0);
        // Counting distinct ids against all ids over the union checks that LEVEL_ID is unique
        // across every question table.
        QCOMPARE(scalar(db, QStringLiteral("select count(distinct LEVEL_ID) from (%1)").arg(allLevels(QStringLiteral("LEVEL_ID")))),
                 scalar(db, QStringLiteral("select count(*) from (%1)").arg(allLevels(QStringLiteral("LEVEL_ID")))));
        // The numbering rule holds for the demo bank as well.
        checkNumbering(db);

        // Syllabus: three levels or more, a null parent at the top, text on every leaf.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from ICOM_OUTLINE_TABLE a join ICOM_OUTLINE_TABLE b on a.ICO_OUTLINE_ID=b.OUTLINE_ID "
                                          "join ICOM_OUTLINE_TABLE c on b.ICO_OUTLINE_ID=c.OUTLINE_ID where c.ICO_OUTLINE_ID is null")) > 0);
        // Counts leaf outline nodes with no non-empty text row; there must be none.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_OUTLINE_TABLE n where not exists (select 1 from ICOM_OUTLINE_TABLE c "
                                           "where c.ICO_OUTLINE_ID=n.OUTLINE_ID) and not exists (select 1 from ICOM_OUTLINE_VALUE_TABLE v "
                                           "where v.OUTLINE_ID=n.OUTLINE_ID and length(v.OUTLINE_VALUE_STR) > 0)")),
                 0);
    }

    void programFolderBankOpensWithTheKey()
    {
        // The build assembles the program folder from the same sources.
        const QString built = testsupport::appDir() + QStringLiteral("/data/Qm_Data.db3");
        // The bank in the program folder must exist before it can be compared with the demo bank.
        QVERIFY2(QFile::exists(built), qPrintable(built));
        const QString demo = demoPath();
        QVERIFY(!demo.isEmpty());
        Database a;
        a.open(built, kKey);
        Database b;
        b.open(demo, kKey);
        // The program folder's bank and the bank built here from the same sources must match row
        // for row.
        QCOMPARE(dump(a), dump(b));

        // The command-line client of the codec opens it with the key too.
        const QString client = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
        // The external client check is skipped where the sqlcipher command-line client is not
        // installed.
        if (client.isEmpty())
            QSKIP("no sqlcipher command-line client here");
        QProcess p;
        p.start(client, {built});
        QVERIFY(p.waitForStarted());
        p.write(QStringLiteral("PRAGMA key='%1';\nselect count(*) from ICOM_RADIO_LEVEL_TABLE;\n").arg(kKey).toUtf8());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        // The trimmed output must be the count alone and match what Database reads from the same
        // file.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                 QString::number(scalar(a, QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE"))));
    }

    // ------------------------------------------------------------ synth

    void synthIsTheSameForTheSameSeed()
    {
        // The lambda builds a bank from synthesize with 140 and the given seed, writes it, reopens
        // it and returns its dump.
        auto build = [&](const char *name, quint64 seed) {
            const QString out = m_tmp.filePath(QString::fromLatin1(name));
            writeBank(synthesize({140, seed}), out, kKey);
            Database db;
            db.open(out, kKey);
            return dump(db);
        };
        const QString a = build("s1.db3", 7);
        // Seed 7 twice must give identical banks; seed 8 must give a different one.
        QCOMPARE(build("s2.db3", 7), a);
        QVERIFY(build("s3.db3", 8) != a);
    }

    void synthHasTheDemoShapeAndTheBenchmarkChapters()
    {
        const QString out = m_tmp.filePath(QStringLiteral("synth.db3"));
        // The synth command is run with 700 questions and seed 3.
        const CommandRun r = runCommand(&runSynth, {QStringLiteral("--questions"), QStringLiteral("700"),
                                                    QStringLiteral("--seed"), QStringLiteral("3"), out});
        QCOMPARE(r.code, kExitOk);
        // The command prints the ids of its two benchmark chapters.
        QVERIFY(r.outText().contains(QStringLiteral("benchmark single-answer chapter: 1001")));
        QVERIFY(r.outText().contains(QStringLiteral("benchmark exercise chapter: 4001")));
        Database db;
        db.open(out, kKey);

        // The benchmark chapters: 300 single answers of five options, one right;
        // 300 exercise rows of every row kind.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_RADIO_LEVEL_TABLE where TREE_ID=1001")), 300);
        // 300 questions with five options each give 1500 option rows.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_RADIO_QUESTION_TABLE o join ICOM_RADIO_LEVEL_TABLE q "
                                           "on o.LEVEL_ID=q.LEVEL_ID where q.TREE_ID=1001")),
                 1500);
        // One right option per question gives 300 right rows.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_RADIO_QUESTION_TABLE o join ICOM_RADIO_LEVEL_TABLE q "
                                           "on o.LEVEL_ID=q.LEVEL_ID where q.TREE_ID=1001 and IF_RIGHT=1")),
                 300);
        // The benchmark exercise chapter holds 300 rows.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ICOM_EXERCISE_LEVEL_TABLE where TREE_ID=4001")), 300);
        // Those rows use each of the row kinds that the demo's exercise chapters use.
        QCOMPARE(texts(db, QStringLiteral("select distinct LEVEL_TYPE from ICOM_EXERCISE_LEVEL_TABLE where TREE_ID=4001 order by LEVEL_TYPE")),
                 QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("6"), QStringLiteral("7"),
                              QStringLiteral("8")}));

        // Ordinary chapters of every kind under their kind's node, holding the N questions.
        store::ChapterCounter counter(db);
        // Every chapter whose parent id is at least 10 must sit under synthKindNode(kind) for its
        // kind and hold between 1 and kSynthChapterSize questions.
        Statement chapters = db.prepare(QStringLiteral("select TREE_ID, LEVEL_TYPE, ICO_TREE_ID from ICOM_QUESTION_TREE_TABLE where ICO_TREE_ID >= 10"));
        QSet<int> kinds;
        qint64 questions = 0;
        while (chapters.next()) {
            const int kind = static_cast<int>(chapters.integer(1));
            QCOMPARE(chapters.integer(2), synthKindNode(kind));
            const qint64 n = counter.count(kind, chapters.integer(0));
            QVERIFY(n > 0 && n <= kSynthChapterSize);
            kinds.insert(kind);
            questions += n;
        }
        QCOMPARE(kinds, QSet<int>({1, 2, 3, 4, 6, 8, 9}));
        // Those chapters together hold exactly the 700 questions asked for.
        QCOMPARE(questions, 700);
        checkNumbering(db);

        // What the rest of the program needs around the questions.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from kemu")), 1);
        // These are the same problem_type_config pairs as in the demo bank.
        QCOMPARE(texts(db, QStringLiteral("select SUBJECT_TYPE_ID || '/' || Real_Type_id from problem_type_config order by rowid")),
                 QStringList({QStringLiteral("1/1"), QStringLiteral("8/98"), QStringLiteral("3/93"), QStringLiteral("7/97")}));
        QVERIFY(scalar(db, QStringLiteral("select count(*) from ICOM_ALL_LEVEL_TABLE where UPPER_LEVEL_ID=-1 and LEVEL_TYPE=0")) >= 5);
        QVERIFY(scalar(db, QStringLiteral("select count(*) from ICOM_ALL_LEVEL_TABLE where UPPER_LEVEL_ID=-1 and LEVEL_TYPE=1")) >= 5);
        QVERIFY(scalar(db, QStringLiteral("select count(*) from ICOM_OUTLINE_VALUE_TABLE")) > 0);
        // Every question's config must have a row in ICOM_SUBJECT_TYPE_CONFIG.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from (%1) q where not exists (select 1 from ICOM_SUBJECT_TYPE_CONFIG b "
                                           "where b.CONFIG_ID=q.CONFIG_ID)")
                                .arg(allLevels(QStringLiteral("CONFIG_ID")))),
                 0);
    }

    // ------------------------------------------------------------ stats and the command line

    void statsShowTheBankSizeOfTheStatusBar()
    {
        // The stats command runs on the fixture, whose bank size is 19.
        const QString out = buildFixture(QStringLiteral("stats"));
        QVERIFY(!out.isEmpty());
        const CommandRun r = runCommand(&runStats, {out});
        QCOMPARE(r.code, kExitOk);
        Database db;
        db.open(out, kKey);
        // MultilineOption lets ^ and $ match at each line of the report.
        const QRegularExpression size(QStringLiteral("^question-bank size: (\\d+)$"), QRegularExpression::MultilineOption);
        const auto m = size.match(r.outText());
        QVERIFY2(m.hasMatch(), qPrintable(r.outText()));
        // The size in the report must match store::questionBankSize on the same file.
        QCOMPARE(m.captured(1).toLongLong(), store::questionBankSize(db));
        // The single-answer table holds 10101, 10102 and 10103 from base.json and 11001 from
        // kMore.
        QVERIFY(r.outText().contains(QStringLiteral("table ICOM_RADIO_LEVEL_TABLE: 4 rows")));
        // Kind 1 has chapters 101 and 110, with 3 and 1 questions, and 101 is the largest.
        QVERIFY(r.outText().contains(QStringLiteral("kind 1: 2 chapters, 4 questions, largest chapter 101 (3)")));
        // Chapter 109 counts only 10903 and 10904; the passage and heading rows are not questions.
        QVERIFY(r.outText().contains(QStringLiteral("kind 9: 1 chapters, 2 questions, largest chapter 109 (2)")));
    }

    // The terminal's backup and restore: a round trip brings back the state of
    // the backup, and every refused restore leaves the database byte for byte.
    void backupAndRestoreFromTheTerminal()
    {
        const QString db = buildFixture(QStringLiteral("br"));
        QVERIFY(!db.isEmpty());
        const QString backup = m_tmp.filePath(QStringLiteral("br-backup.db3"));
        // The backup must succeed and, as the next check shows, be a byte copy of the database.
        CommandRun r = runCommand(&runBackup, {db, backup});
        QVERIFY2(r.code == kExitOk, qPrintable(r.err));
        QCOMPARE(testsupport::readFile(backup), testsupport::readFile(db));
        {
            Database d;
            d.open(db, base::Settings::databaseKey());
            // A row is added after the backup, so the restore has something to undo.
            d.exec(QStringLiteral("insert into tbl_collect (FUNCTION_TYPE, LEVEL_ID, LEVEL_TYPE, TREE_ID) values (1, 10101, 1, 101)"));
        }
        r = runCommand(&runRestore, {db, backup});
        QVERIFY2(r.code == kExitOk, qPrintable(r.err));
        {
            Database d;
            d.open(db, base::Settings::databaseKey());
            // After the restore the row is gone, as in the backup.
            QCOMPARE(scalar(d, "select count(*) from tbl_collect"), 0);
        }
        // Only the database file remains: the restore left no temporary copy or journal beside it.
        QCOMPARE(QDir(m_tmp.path()).entryList({QStringLiteral("br.db3*")}, QDir::Files), QStringList{QStringLiteral("br.db3")});
    }

    void refusedRestoreLeavesTheDatabase_data()
    {
        // Rows are ordered from a non-database text file and an empty file to a folder and a
        // missing path; the last two use markers handled in the test.
        QTest::addColumn<QByteArray>("content"); // of the backup file; "@dir" makes it a folder
        QTest::addColumn<QString>("message");
        // The expected text is the message the failed open prints for a wrong key or damaged file.
        QTest::newRow("text") << QByteArray("not a database\n") << "密钥错误或文件已损坏";
        // An empty backup is refused with a message naming the backup file.
        QTest::newRow("empty") << QByteArray() << "br2-backup.db3";
        QTest::newRow("folder") << QByteArray("@dir") << "no backup file";
        QTest::newRow("missing") << QByteArray("@none") << "no backup file";
    }
    void refusedRestoreLeavesTheDatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        // Each row restores into a freshly built database.
        const QString db = buildFixture(QStringLiteral("br2"));
        QVERIFY(!db.isEmpty());
        const QString backup = m_tmp.filePath(QStringLiteral("br2-backup.db3"));
        // The previous row's folder or file is cleared before this row's backup is set up.
        QDir(backup).removeRecursively();
        QFile::remove(backup);
        if (content == "@dir")
            QVERIFY(QDir().mkpath(backup));
        else if (content != "@none")
            writeFile(backup, content);
        // The bytes taken here must be exactly what the database holds after the refused restore.
        const QByteArray before = testsupport::readFile(db);
        const CommandRun r = runCommand(&runRestore, {db, backup});
        QCOMPARE(r.code, kExitFailed);
        // The error must give the reason and also say the database is unchanged.
        QVERIFY2(r.err.contains(message) && r.err.contains(QStringLiteral("is unchanged")), qPrintable(r.err));
        QCOMPARE(testsupport::readFile(db), before);
        // A refused restore must leave no file beside the database either.
        QCOMPARE(QDir(m_tmp.path()).entryList({QStringLiteral("br2.db3*")}, QDir::Files), QStringList{QStringLiteral("br2.db3")});
    }

    void commandLine_data()
    {
        // Each row gives arguments, the expected exit code and a text standard error must contain.
        // The placeholders @fixture, @keyed, @sources and @dir are replaced in commandLine.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");
        const QString fixture = QStringLiteral("@fixture");
        // A missing file fails with exit code 1 and the message names the file.
        QTest::newRow("stats of a missing file") << QStringList{QStringLiteral("stats"), QStringLiteral("@dir/none.db3")} << 1
                                                 << QStringLiteral("none.db3");
        QTest::newRow("stats with a wrong key") << QStringList{QStringLiteral("stats"), fixture, QStringLiteral("--key"), QStringLiteral("wrong")}
                                                << 1 << QStringLiteral("密钥");
        // The --key=value form works, and keyed.db3 was built with "other key", so stats succeeds.
        QTest::newRow("stats with the right key") << QStringList{QStringLiteral("stats"), QStringLiteral("@keyed"), QStringLiteral("--key=other key")}
                                                  << 0 << QString();
        // Opening keyed.db3 with the default key fails and names the file.
        QTest::newRow("keyed file with the default key") << QStringList{QStringLiteral("stats"), QStringLiteral("@keyed")} << 1
                                                         << QStringLiteral("keyed.db3");
        // Usage errors such as an unknown command exit with code 2.
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frob")} << 2 << QStringLiteral("unknown command");
        QTest::newRow("no command") << QStringList{} << 2 << QStringLiteral("usage: qbank");
        QTest::newRow("synth without a count") << QStringList{QStringLiteral("synth"), QStringLiteral("@dir/x.db3")} << 2
                                               << QStringLiteral("--questions");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("stats"), fixture, QStringLiteral("--kee"), QStringLiteral("k")} << 2
                                        << QStringLiteral("unknown option --kee");
        QTest::newRow("backup without a target") << QStringList{QStringLiteral("backup"), fixture} << 2
                                                 << QStringLiteral("needs a database file and a backup file");
        QTest::newRow("backup of a wrongly keyed file") << QStringList{QStringLiteral("backup"), QStringLiteral("@keyed"), QStringLiteral("@dir/k.bak")}
                                                        << 1 << QStringLiteral("keyed.db3");
        // The build refuses an output folder that does not exist.
        QTest::newRow("build into a missing folder") << QStringList{QStringLiteral("build"), QStringLiteral("@sources"), QStringLiteral("@dir/no/such/x.db3")}
                                                     << 1 << QStringLiteral("does not exist");
    }

    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        // Built once for all rows.
        const QString fixture = m_tmp.filePath(QStringLiteral("cli.db3"));
        const QString keyed = m_tmp.filePath(QStringLiteral("keyed.db3"));
        const QString sourceDir = m_tmp.filePath(QStringLiteral("cli"));
        // The first row builds cli.db3 and keyed.db3 from the same sources; later rows reuse them.
        if (!QFile::exists(keyed)) {
            QCOMPARE(buildFixture(QStringLiteral("cli")), fixture);
            QCOMPARE(runCommand(&runBuild, {sourceDir, keyed, QStringLiteral("--key"), QStringLiteral("other key")}).code, 0);
        }
        // Placeholders are replaced with real paths, so "@dir/none.db3" becomes a file name inside
        // the temporary folder.
        for (QString &a : args) {
            a.replace(QStringLiteral("@fixture"), fixture);
            a.replace(QStringLiteral("@keyed"), keyed);
            a.replace(QStringLiteral("@sources"), sourceDir);
            a.replace(QStringLiteral("@dir"), m_tmp.path());
        }
        // The real executable: exit code and standard error as a script sees them.
        QProcess p;
        // The real qbank executable, named by ZT_QBANK, runs so that exit code and standard error
        // are seen as a script would see them.
        p.start(QStringLiteral(ZT_QBANK), args);
        QVERIFY(p.waitForFinished(60000));
        const QString stderrText = QString::fromUtf8(p.readAllStandardError());
        // The process must end normally rather than crash before its exit code is compared.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == code, qPrintable(stderrText));
        QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
        // The successful row reads the fixture, so the report must show the bank size of 19.
        if (code == 0)
            QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("question-bank size: 19")));
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestQbank)
#include "tst_qbank.moc"
