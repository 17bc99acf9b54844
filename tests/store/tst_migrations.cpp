// Every database comes to the current tables through the numbered steps, from
// any version before; readers never write, even on a file they find short.

#include "exam/ExamHistory.h"
#include "exam/ExamSession.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "store/Migrations.h"
#include "store/Schema.h"
#include "study/Review.h"
#include "study/Stats.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using store::Database;

namespace {

// A bank as the bank tool wrote it before the program kept versions: the
// bank's tables and none of ours, at user_version 0.
void createBankOnly(Database &db, const QString &path)
{
    db.open(path, testsupport::scratchKey(), Database::OpenMode::CreateIfMissing);
    store::Transaction tx(db);
    for (const QString &sql : store::schemaStatements())
        db.exec(sql);
    tx.commit();
}

bool schemaHas(Database &db, const QString &name)
{
    store::Statement st = db.prepare(QStringLiteral("select count(*) from sqlite_master where name = ?1"));
    st.bindAll(name);
    return st.next() && st.integer(0) == 1;
}

} // namespace

class TestMigrations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stepsAreNumberedInOrder()
    {
        int expected = 1;
        for (const store::SchemaStep &step : store::schemaSteps()) {
            QCOMPARE(step.version, expected++);
            QVERIFY2(!step.statements.isEmpty(), step.purpose);
        }
        QCOMPARE(store::currentSchemaVersion(), expected - 1);
    }

    // Each step, taken from the version before it, makes what it names and
    // brings the file to the current version.
    void eachStepFromTheVersionBefore_data()
    {
        QTest::addColumn<int>("stepIndex");
        const auto steps = store::schemaSteps();
        for (qsizetype i = 0; i < qsizetype(steps.size()); ++i)
            QTest::addRow("to %d", steps[size_t(i)].version) << int(i);
    }

    void eachStepFromTheVersionBefore()
    {
        QFETCH(int, stepIndex);
        QTemporaryDir dir;
        Database db;
        createBankOnly(db, dir.filePath(QStringLiteral("old.db3")));
        const auto steps = store::schemaSteps();
        const store::SchemaStep &step = steps[size_t(stepIndex)];
        for (int i = 0; i < stepIndex; ++i) {
            for (const QString &sql : steps[size_t(i)].statements)
                db.exec(sql);
        }
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(stepIndex == 0 ? 0 : steps[size_t(stepIndex - 1)].version));
        for (const QString &name : testsupport::schemaObjectsMadeBy(step))
            QVERIFY2(!schemaHas(db, name), qPrintable(name + QStringLiteral(" before its step")));

        QVERIFY(store::upgradeSchema(db));
        QCOMPARE(store::schemaVersion(db), store::currentSchemaVersion());
        for (const QString &name : testsupport::schemaObjectsMadeBy(step))
            QVERIFY2(schemaHas(db, name), qPrintable(name));
    }

    // A file of an earlier version holds some of our tables, with the
    // candidate's rows, and lacks others: the rows stay, the rest is made.
    void anEarlierFileKeepsItsRowsAndGainsTheRest()
    {
        QTemporaryDir dir;
        Database db;
        createBankOnly(db, dir.filePath(QStringLiteral("old.db3")));
        db.exec(QStringLiteral("CREATE TABLE ZT_REVIEW_LOG (ID INTEGER PRIMARY KEY, LEVEL_ID INTEGER NOT NULL, "
                               "LEVEL_TYPE INTEGER NOT NULL, ANSWERED_AT TEXT NOT NULL, STUDY_DAY TEXT NOT NULL, "
                               "ANSWER TEXT NOT NULL, IS_RIGHT INTEGER NOT NULL, SECONDS INTEGER, SOURCE TEXT NOT NULL)"));
        db.exec(QStringLiteral("insert into ZT_REVIEW_LOG values (1, 5, 1, '2026-12-01T08:00:00', '2026-12-01', 'A', 1, "
                               "12, 'practice')"));
        db.exec(QStringLiteral("CREATE TABLE ZT_EXAM_HISTORY (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "HANDED_IN_AT TEXT NOT NULL, MINUTES_USED INTEGER NOT NULL, SCORE_CENTS INTEGER NOT NULL, "
                               "SCORE_TOTAL_CENTS INTEGER NOT NULL)"));
        db.exec(QStringLiteral("insert into ZT_EXAM_HISTORY values (3, '2026-11-30T09:00:00', 100, 6000, 10000)"));
        db.close();

        // The program's own open takes the steps.
        store::TDm_Sqlite dm(store::DatabaseFile{dir.filePath(QStringLiteral("old.db3"))}, testsupport::scratchKey());
        dm.open();
        Database &up = dm.db();
        QCOMPARE(store::schemaVersion(up), store::currentSchemaVersion());
        QCOMPARE(testsupport::scalar(up, QStringLiteral("select count(*) from ZT_REVIEW_LOG where LEVEL_ID = 5")), 1);
        QCOMPARE(testsupport::scalar(up, QStringLiteral("select SCORE_CENTS from ZT_EXAM_HISTORY where ID = 3")), 6000);
        for (const char *made : {"ZT_REVIEW_CARD", "ZT_EXAM_SESSION", "ZT_EXAM_FLAG", "ZT_EXAM_HISTORY_QUESTION",
                                 "ZT_STATS_ITEM", "ZT_COLLECT_SCHEDULE"})
            QVERIFY2(schemaHas(up, QLatin1String(made)), made);
        // Taken once: a second open changes nothing.
        QVERIFY(store::upgradeSchema(up));
        QCOMPARE(store::schemaVersion(up), store::currentSchemaVersion());
    }

    // A step that fails leaves the file at the version before it with
    // nothing of the step written, and the open says which file.
    void aFailedStepLeavesTheFileAsItWas()
    {
        QTemporaryDir dir;
        Database db;
        createBankOnly(db, dir.filePath(QStringLiteral("odd.db3")));
        // The first step indexes the collections' table; a file without it
        // makes that statement fail halfway through the step.
        db.exec(QStringLiteral("DROP TABLE tbl_collect"));
        QVERIFY_THROWS_EXCEPTION(store::DbError, store::upgradeSchema(db));
        QCOMPARE(store::schemaVersion(db), 0);
        QVERIFY(!schemaHas(db, QStringLiteral("ZT_REVIEW_LOG")));
    }

    void aNewerFileIsLeftAlone()
    {
        QTemporaryDir dir;
        Database db;
        createBankOnly(db, dir.filePath(QStringLiteral("newer.db3")));
        const int newer = store::currentSchemaVersion() + 5;
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(newer));
        QVERIFY(store::upgradeSchema(db));
        QCOMPARE(store::schemaVersion(db), newer);
        QVERIFY(!schemaHas(db, QStringLiteral("ZT_REVIEW_LOG")));
    }

    // The readers of the review, the exam and the statistics only read: on a
    // file that cannot be written and lacks our tables they find nothing
    // rather than fail or try to make what is missing.
    void readersOnlyRead()
    {
        QTemporaryDir dir;
        Database db;
        createBankOnly(db, dir.filePath(QStringLiteral("short.db3")));
        db.exec(QStringLiteral("PRAGMA query_only = ON"));
        const QDate today(2026, 12, 14);
        study::ScheduleRules rules;
        rules.examDay = today.addDays(20);
        QList<int> forecast;
        const study::Outlook o = study::outlook(db, rules, today, &forecast, 30);
        QCOMPARE(o.scheduled, 0);
        QCOMPARE(o.dueToday, 0);
        QVERIFY(study::dueItems(db, today).isEmpty());
        QVERIFY(!study::nextDue(db, 1, 1).has_value());
        QVERIFY(study::reviewLines(db, {1, 2}, 1, today).isEmpty());
        QVERIFY(!exam::unfinishedSession(db).has_value());
        QVERIFY(exam::readFlags(db).isEmpty());
        QVERIFY(exam::readHistory(db).isEmpty());
        QVERIFY(study::dayTotals(db).isEmpty());
        QVERIFY(!schemaHas(db, QStringLiteral("ZT_REVIEW_CARD")));
    }
};

QTEST_GUILESS_MAIN(TestMigrations)
#include "tst_migrations.moc"
