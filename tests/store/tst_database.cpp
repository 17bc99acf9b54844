/*
 * Tests the encrypted database layer from start to end. Each slot builds its own bank file in a
 * temporary folder with the test-support builders, opens it through Database or the TDm_Sqlite
 * data module, and checks what comes back, the DbError text raised and what is left on disk. Slots
 * share only m_dir and use different file names, so one slot's file never meets another's. Each
 * helper connection is a local that goes out of scope before the slot reopens the file. When run
 * as the super-user, the read-only case forks a child that changes user and reports one character
 * through a pipe.
 */
#include "store/Codes.h"
#include "store/Database.h"
#include "store/DmSqlite.h"
#include "store/Schema.h"
#include "support/BankBuilder.h"
#include "support/HostileText.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace store;

class TestDatabase : public QObject {
    Q_OBJECT

private:
    // Shared by every slot. readOnlyFileIsKnown also changes the permissions of this directory
    // itself.
    QTemporaryDir m_dir;
    // Only builds a path and creates nothing, so missingFileIsNotCreated can ask for a file inside
    // a subfolder that does not exist.
    QString fresh(const char *name) { return m_dir.filePath(QString::fromLatin1(name)); }

    // Creates a bank encrypted under key and adds one kemu row, whose id and MZ values the first
    // slot reads back.
    void makeDb(const QString &path, const QString &key)
    {
        Database db;
        testsupport::createDatabase(db, path, key);
        testsupport::BankBuilder(db).kemu("医药中级", "yiyao");
    }

private Q_SLOTS:
    void opensWithItsKeyAndIsEncrypted()
    {
        const QString path = fresh("a.db3");
        makeDb(path, QStringLiteral("k1"));
        Database db;
        db.open(path, QStringLiteral("k1"));
        Statement st = db.prepare(QStringLiteral("select * from kemu"));
        QVERIFY(st.next());
        QCOMPARE(st.text(QStringLiteral("id")), QStringLiteral("医药中级"));
        QCOMPARE(st.text(QStringLiteral("MZ")), QStringLiteral("yiyao"));

        // The bytes on disk carry neither the SQLite header nor the plain text.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        // An unencrypted SQLite file begins with this header, so its absence shows the whole file,
        // page one included, is encrypted.
        QVERIFY(!raw.startsWith("SQLite format 3"));
        QVERIFY(!raw.contains("yiyao"));
    }

    void wrongKeyGivesClearErrorNamingTheFile()
    {
        const QString path = fresh("b.db3");
        makeDb(path, QStringLiteral("right-key"));
        Database db;
        try {
            db.open(path, QStringLiteral("wrong-key"));
            QFAIL("opened with a wrong key");
        } catch (const DbError &e) {
            // The message must mention the key (密钥) and name the file, so the user can tell which
            // bank failed and why.
            QVERIFY2(e.message().contains(QStringLiteral("密钥")), qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("b.db3")));
        }
        // A failed open must not leave a half-open connection behind.
        QVERIFY(!db.isOpen());
    }

    void missingFileIsNotCreated()
    {
        const QString path = fresh("missing/none.db3");
        Database db;
        try {
            db.open(path, QStringLiteral("k"));
            QFAIL("opened a missing file");
        } catch (const DbError &e) {
            QVERIFY(e.message().contains(QStringLiteral("不存在")));
            QVERIFY(e.message().contains(QStringLiteral("none.db3")));
        }
        // The failed open must not create the file as a side effect, as a plain SQLite open would.
        QVERIFY(!QFile::exists(path));
    }

    void plainFileIsRefused()
    {
        const QString path = fresh("plain.db3");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Text with no database header must raise DbError rather than be taken for an empty or new
        // database.
        f.write("this is not a database at all, just some text that fills a page or so");
        f.close();
        Database db;
        QVERIFY_THROWS_EXCEPTION(DbError, db.open(path, QStringLiteral("k")));
    }

    void failedTransactionRollsBackAndLaterWritesSurvive()
    {
        const QString path = fresh("c.db3");
        makeDb(path, QStringLiteral("k"));
        {
            Database db;
            db.open(path, QStringLiteral("k"));
            Statement ins = db.prepare(QStringLiteral("INSERT INTO tbl_temp_threetree (TREE_ID, TREE_TITLE) VALUES (?1, ?2)"));
            try {
                // The exception from exec skips commit, and leaving the try block destroys tx. Row
                // 1 is later expected to be gone, so destroying it without commit has to roll
                // back.
                Transaction tx(db);
                ins.bindAll(qint64(1), QStringLiteral("第一章")).run();
                db.exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
                tx.commit();
                QFAIL("bulk insert should have failed");
            } catch (const DbError &) {
            }
            // The connection is not left inside the failed transaction:
            // a later write is committed and kept after close.
            ins.reset();
            // Runs outside any transaction after reset. It only lasts because the connection is no
            // longer inside the failed one.
            ins.bindAll(qint64(2), QStringLiteral("第二章")).run();
        }
        Database db;
        db.open(path, QStringLiteral("k"));
        Statement st = db.prepare(QStringLiteral("select TREE_ID from tbl_temp_threetree order by TREE_ID"));
        QVERIFY(st.next());
        // Only id 2 remains: id 1 went with the rollback.
        QCOMPARE(st.integer(0), 2);
        QVERIFY(!st.next());
    }

    void columnsByNameWithNulls()
    {
        const QString path = fresh("d.db3");
        makeDb(path, QStringLiteral("k"));
        Database db;
        db.open(path, QStringLiteral("k"));
        db.exec(QStringLiteral("INSERT INTO TBL_SETDATE (id, KAOSDATE) VALUES (1, NULL)"));
        Statement ins = db.prepare(QStringLiteral("INSERT INTO TBL_KNOWLEDGE_SCORE (SUBJECT_TYPE_ID, SCORE, ACCURACY, SUBJECT_TYPE_TITLE) VALUES (?1, ?2, ?3, ?4)"));
        // Binds ?1 to ?4 in order, and QVariant() binds NULL. The title with a quote and a
        // semicolon is bound as a value, so the lines below find it stored verbatim and kemu still
        // present.
        ins.bindAll(qint64(3), 2.5, QVariant(), QStringLiteral("O'Brien; drop table kemu")).run();

        Statement st = db.prepare(QStringLiteral("select * from TBL_KNOWLEDGE_SCORE"));
        QVERIFY(st.next());
        // Column lookup by name ignores case: the lowercase name finds SUBJECT_TYPE_ID.
        QCOMPARE(st.integer(QStringLiteral("subject_type_id")), 3);
        QCOMPARE(st.real(QStringLiteral("SCORE")), 2.5);
        QVERIFY(st.isNull(QStringLiteral("ACCURACY")));
        // A NULL reads as 0.0 through real, so only isNull tells it apart from a stored zero.
        QCOMPARE(st.real(QStringLiteral("ACCURACY")), 0.0);
        QCOMPARE(st.text(QStringLiteral("SUBJECT_TYPE_TITLE")), QStringLiteral("O'Brien; drop table kemu"));
        QVERIFY(st.text(QStringLiteral("ACCURACY")).isNull());
        // An unknown column name throws instead of returning an empty value.
        QVERIFY_THROWS_EXCEPTION(DbError, st.text(QStringLiteral("NO_SUCH_COLUMN")));
        QVERIFY(db.tableExists(QStringLiteral("kemu")));

        Statement d = db.prepare(QStringLiteral("select KAOSDATE from TBL_SETDATE"));
        QVERIFY(d.next());
        // A NULL date reads back as an invalid QDateTime.
        QVERIFY(!d.dateTime(QStringLiteral("KAOSDATE")).isValid());
        const QDateTime when(QDate(2027, 5, 22), QTime(9, 0));
        Statement up = db.prepare(QStringLiteral("update TBL_SETDATE set KAOSDATE=?1 where id=1"));
        // Binds a QDateTime. The select is then reset and rerun, and the value read back by index
        // must equal it exactly.
        up.bind(1, when).run();
        d.reset();
        QVERIFY(d.next());
        QCOMPARE(d.dateTime(0), when);
    }

    void schemaHasEveryTableAndCountQueries()
    {
        const QString path = fresh("e.db3");
        makeDb(path, QStringLiteral("k"));
        Database db;
        db.open(path, QStringLiteral("k"));
        for (const QString &t : allTables())
            QVERIFY2(db.tableExists(t), qPrintable(t));
        // Every count query of a kind runs on the created schema.
        for (const auto &k : kNodeKinds) {
            // Each kind's query runs against tree 7, which has no rows. The aggregate still yields
            // one row, and its value is NULL.
            Statement st = db.prepare(*countSql(k.kind, 7));
            QVERIFY(st.next());
            QVERIFY(st.isNull(0));
        }
        // Kind 5 gives no count query, kind 0 gives no tables, and kind 8 is counted while kind 9
        // is not.
        QVERIFY(!countSql(5, 1).has_value());
        QVERIFY(!tablesFor(0));
        QVERIFY(isCountedKind(8));
        QVERIFY(!isCountedKind(9));
    }

    void dataModuleOpensConnectionThenTrees()
    {
        testsupport::TempProgramFolder folder;
        Database db;
        testsupport::createDatabase(db, folder.databasePath(), QStringLiteral("kk"));
        // Outline 1 is a root with a NULL parent, and outline 2 sits under it with text. Nodes 10
        // and 13 are top nodes (parent -1), 11 is a child of 10, and 12 is a grandchild.
        testsupport::BankBuilder(db)
            .outline(1, QVariant(), "药理学")
            .outline(2, 1, "绪言")
            .outlineText(2, "<p>大纲</p>")
            .node(10, -1, "题库", 2, 0)
            .node(11, 10, "药理", 1, 0)
            .node(12, 11, "章", 1, 1)
            .node(13, -1, "首", 1, 0);
        // Closed so that the data module opens the file with its own connection.
        db.close();

        TDm_Sqlite dm(folder.path(), QStringLiteral("kk"));
        dm.open();
        // The connection comes first, then the three queries in this order.
        QCOMPARE(dm.openSteps(), QStringList({QStringLiteral("connection"), QStringLiteral("Qry_Tree_KaoSDG"),
                                              QStringLiteral("Qry_Detail_Tree_Content"),
                                              QStringLiteral("Qry_Tree_KaoSProblem")}));
        QCOMPARE(dm.outlineTree().size(), 2);
        // The root was stored with a NULL parent, so it reads back with no parentId.
        QVERIFY(!dm.outlineTree()[0].parentId.has_value());
        QCOMPARE(dm.outlineText(2), QStringLiteral("<p>大纲</p>"));
        // An outline row with no text gives an empty QString.
        QCOMPARE(dm.outlineText(1), QString());
        // Top nodes and their children only, by ORDERNUMBER.
        QList<qint64> ids;
        for (const auto &n : dm.questionTree())
            ids << n.treeId;
        // 10, 13 and 11: node 12 is two levels down, so it is left out.
        QCOMPARE(ids.size(), 3);
        QVERIFY(!ids.contains(12));

        TDm_Sqlite wrong(folder.path(), QStringLiteral("other"));
        // A wrong key throws and leaves the module closed, as with Database.
        QVERIFY_THROWS_EXCEPTION(DbError, wrong.open());
        QVERIFY(!wrong.isOpen());
    }

    // What start-up meets in place of its database: each is refused with a
    // message that names the file and the problem, and the file is left
    // byte for byte as it was.
    void hostileFilesAreRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        // One message covers every file that the key cannot decrypt, since a wrong key and damage
        // look alike.
        const QString keyOrDamage = QStringLiteral("无法以当前密钥打开（密钥错误或文件已损坏）");
        QTest::newRow("random bytes") << "random" << keyOrDamage;
        QTest::newRow("truncated bank") << "truncated" << keyOrDamage;
        QTest::newRow("bank with another key") << "otherkey" << keyOrDamage;
        QTest::newRow("plain SQLite file") << "plain" << keyOrDamage;
        QTest::newRow("bank missing a table") << "notable" << QStringLiteral("不是本程序的题库");
        QTest::newRow("table of the wrong columns") << "columns" << QStringLiteral("no such column");
        QTest::newRow("empty file") << "empty" << QStringLiteral("ICOM_OUTLINE_TABLE");
        QTest::newRow("folder in its place") << "folder" << QStringLiteral("无法打开数据库文件");
    }
    void hostileFilesAreRefusedAndLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        testsupport::TempProgramFolder folder;
        const QString path = folder.databasePath();
        const QString key = QStringLiteral("kk");
        // Builds a valid bank under bankKey. The 400 extra nodes spread the tree table across
        // later pages, so cutting the file in half removes part of it.
        const auto bank = [&](const QString &bankKey) {
            Database db;
            testsupport::createDatabase(db, path, bankKey);
            testsupport::BankBuilder b(db);
            b.outline(1, QVariant(), "药理学").node(10, -1, "题库", 2, 0).node(11, 10, "药理", 1, 0);
            // Enough rows that the tree's pages are not all at the start.
            for (int i = 0; i < 400; ++i)
                b.node(100 + i, 11, "第一章 总论的很长很长的标题", i, 1);
        };
        if (kind == QLatin1String("random")) {
            QByteArray bytes(64 * 1024, '\0');
            // Fills 64 KiB as 16384 words of random data. The fixed seed 7 makes every run see the
            // same bytes.
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            testsupport::writeFile(path, bytes);
        } else if (kind == QLatin1String("truncated")) {
            bank(key);
            const QByteArray whole = testsupport::readFile(path);
            testsupport::writeFile(path, whole.left(whole.size() / 2));
        } else if (kind == QLatin1String("otherkey")) {
            bank(QStringLiteral("another"));
        } else if (kind == QLatin1String("plain")) {
            // An unencrypted SQLite file that has the tree table but none of the key's encryption.
            QVERIFY(testsupport::writePlainSqlite(path, "create table ICOM_QUESTION_TREE_TABLE (TREE_ID INTEGER)"));
        } else if (kind == QLatin1String("notable") || kind == QLatin1String("columns")) {
            bank(key);
            Database db;
            db.open(path, key);
            // The file still opens with the right key. "notable" then lacks the tree table, and
            // "columns" replaces it with one whose tree query fails on a missing column.
            db.exec(QStringLiteral("drop table ICOM_QUESTION_TREE_TABLE"));
            if (kind == QLatin1String("columns"))
                db.exec(QStringLiteral("create table ICOM_QUESTION_TREE_TABLE (ID INTEGER, NAME TEXT)"));
        } else if (kind == QLatin1String("empty")) {
            // A zero-length file: the expected message names the outline table, not the key.
            testsupport::writeFile(path, QByteArray());
        } else if (kind == QLatin1String("folder")) {
            QFile::remove(path);
            // A directory where the file should be.
            QVERIFY(QDir().mkpath(path));
        }
        // Snapshot taken before the open, so any write by a failed open shows up below.
        const QByteArray before = testsupport::readFile(path);

        TDm_Sqlite dm(folder.path(), key);
        QString message;
        try {
            dm.open();
        } catch (const DbError &e) {
            message = e.message();
        }
        // The path must appear with native separators, as the user would see it.
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
        QVERIFY2(message.contains(problem), qPrintable(message));
        QVERIFY(!dm.isOpen());
        QCOMPARE(testsupport::readFile(path), before);
        // The failed open may leave no other file or directory in the data folder.
        QCOMPARE(QDir(folder.path() + QStringLiteral("data")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Qm_Data.db3")});
    }

    // A file its user may only read opens for reading, and says so, so that
    // start-up can tell the user before the first write fails. The
    // super-user may write anything: the open runs as nobody then.
    void readOnlyFileIsKnown()
    {
        const QString dir = m_dir.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/ro.db3");
        makeDb(path, QStringLiteral("k1"));
        // The directories stay writable by their owner, but the bank file is made readable only,
        // so only the file itself blocks writes.
        const auto everyoneReads = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile(m_dir.path()).setPermissions(everyoneReads | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                                    QFile::ExeOther));
        QVERIFY(QFile(dir).setPermissions(everyoneReads | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                          QFile::ExeOther));
        QVERIFY(QFile(path).setPermissions(everyoneReads));
        const auto openAndAsk = [&]() -> char {
            try {
                Database db;
                db.open(path, QStringLiteral("k1"));
                // 'r' read-only, 'w' writable, 'e' the open threw.
                return db.isReadOnly() ? 'r' : 'w';
            } catch (const DbError &) {
                return 'e';
            }
        };
        char seen = 0;
        // The super-user may write a read-only file, so only a non-root run can open it directly.
        if (::geteuid() != 0) {
            seen = openAndAsk();
        } else {
            int fds[2];
            QCOMPARE(::pipe(fds), 0);
            const pid_t child = ::fork();
            // The child sets the group before the user, since after setuid it could no longer
            // change its group. _exit ends it without running the test framework's exit handlers.
            if (child == 0) {
                ::close(fds[0]);
                // 'x' stays when the child cannot become user 65534, and leads to the skip below.
                char r = 'x';
                if (::setgid(65534) == 0 && ::setuid(65534) == 0)
                    r = openAndAsk();
                if (::write(fds[1], &r, 1) != 1)
                    ::_exit(2);
                ::_exit(0);
            }
            ::close(fds[1]);
            QVERIFY(child > 0);
            // Exactly one character comes from the child, and waitpid then reaps it.
            QCOMPARE(::read(fds[0], &seen, 1), ssize_t(1));
            ::close(fds[0]);
            ::waitpid(child, nullptr, 0);
        }
        if (seen == 'x')
            QSKIP("the super-user here cannot become nobody to see a file it may only read");
        QCOMPARE(seen, 'r');
        Database writable;
        // With owner write restored, a fresh open must report that it can write.
        QVERIFY(QFile(path).setPermissions(everyoneReads | QFile::WriteOwner));
        writable.open(path, QStringLiteral("k1"));
        QVERIFY(!writable.isReadOnly());
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
