// Crash trials: a real writer process is killed with SIGKILL at random
// moments, then the database is checked as the next start would find it:
// it opens with the key, passes SQLite's integrity check, holds every write
// the writer reported as committed, and no group of rows is half written.
//
// ZT_CRASH_KILLS sets the kills per writer (20 by default); ZT_CRASH_SEED
// replays a run (the seed is printed).

#include "collections/CollectionStore.h"
#include "crash/CrashWrites.h"
#include "exam/ExamSession.h"
#include "exam/Scoring.h"
#include "store/Backup.h"
#include "store/Codes.h"
#include "store/Database.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/types.h>

using store::Database;
using testsupport::readFile;
using testsupport::scalar;
using testsupport::scalarText;
using testsupport::writeFile;

namespace {

int killsPerWriter()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ZT_CRASH_KILLS", &ok);
    return ok && n > 0 ? n : 20;
}

// How one run of a writer ended.
struct Run {
    bool killed = false;  // the SIGKILL ended it
    int exitCode = -1;    // when it ended by itself
    qint64 reported = 0;  // writes it reported as committed
    QString err;
    QStringList lines;    // everything it printed, line by line
};

// Starts `program`, waits for its "ready" line when `waitReady`, then
// `delayMs`, and kills it unless it has ended by then.
Run runAndKill(const QString &program, const QStringList &args, bool waitReady, int delayMs)
{
    QProcess p;
    p.start(program, args);
    Run run;
    if (!p.waitForStarted(10000)) {
        run.err = QStringLiteral("did not start: ") + p.errorString();
        return run;
    }
    if (waitReady) {
        while (!p.canReadLine() && p.state() == QProcess::Running)
            p.waitForReadyRead(10000);
    }
    QThread::msleep(static_cast<unsigned long>(delayMs));
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    p.waitForFinished(30000);
    run.killed = p.exitStatus() == QProcess::CrashExit;
    run.exitCode = p.exitCode();
    run.err = QString::fromUtf8(p.readAllStandardError());
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    run.lines = lines;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String(crashtrials::kDone) + QLatin1Char(' ')))
            run.reported = line.section(QLatin1Char(' '), 1).toLongLong() + 1;
    return run;
}

void copyOver(const QString &from, const QString &to)
{
    QFile::remove(to);
    QVERIFY2(QFile::copy(from, to), qPrintable(to));
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// Rows of every table, as one comparable text. The search index's full-text
// tables cannot be read row by row (they keep no copy of their text); their
// shadow tables, counted like any other, hold what they contain.
QString tableCounts(Database &db)
{
    QStringList out;
    store::Statement tables = db.prepare(QStringLiteral(
        "select name from sqlite_master where type='table' and sql not like 'CREATE VIRTUAL TABLE%' order by name"));
    while (tables.next()) {
        const QString name = tables.text(0);
        out << QStringLiteral("%1=%2").arg(name).arg(scalar(db, QStringLiteral("select count(*) from \"%1\"").arg(name)));
    }
    return out.join(QLatin1Char(' '));
}

// Tree nodes the rows of `kind` lead to that COLLECT_TREE lacks, and nodes it
// holds that no row needs: both zero when no path is half written.
QString pathFaults(Database &db, int kind)
{
    const QString needed = QStringLiteral(
        "with recursive up(id) as (select TREE_ID from tbl_collect where FUNCTION_TYPE=%1 "
        "union select t.ICO_TREE_ID from ICOM_QUESTION_TREE_TABLE t join up on t.TREE_ID=up.id "
        "where t.ICO_TREE_ID is not null and t.ICO_TREE_ID<>-1) ")
                               .arg(kind);
    const qint64 missing = scalar(db, needed + QStringLiteral("select count(*) from up where id not in "
                                                              "(select TREE_ID from COLLECT_TREE where FUNCTION_TYPE=%1)")
                                                   .arg(kind));
    const qint64 extra = scalar(db, needed + QStringLiteral("select count(*) from COLLECT_TREE where FUNCTION_TYPE=%1 "
                                                            "and TREE_ID not in (select id from up)")
                                                 .arg(kind));
    if (missing == 0 && extra == 0)
        return {};
    return QStringLiteral("path of kind %1: %2 nodes missing, %3 not needed").arg(kind).arg(missing).arg(extra);
}

// Opens `file` as the next start would and runs the integrity check.
QString openAndCheck(Database &db, const QString &file, const QString &key)
{
    try {
        db.open(file, key);
        const QString check = scalarText(db, QStringLiteral("PRAGMA integrity_check"));
        if (check != QLatin1String("ok"))
            return QStringLiteral("integrity check: ") + check;
    } catch (const store::DbError &e) {
        return QStringLiteral("does not open: ") + e.message();
    }
    return {};
}

struct Tally {
    int kills = 0;
    int runs = 0;
    qint64 writesChecked = 0;
    int damaged = 0;
    int lost = 0;
};

} // namespace

class TestCrashTrials : public QObject {
    Q_OBJECT

public:
    // The long form runs for many minutes per writer.
    static void initMain()
    {
        if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", "7200000");
    }

private:

    QTemporaryDir m_tmp;
    QString m_key = testsupport::scratchKey();
    QString m_template; // a synthetic bank
    QString m_paper;    // the bank with an exam paper drawn and answered
    QString m_large;    // a bank large enough that copying it takes a while
    qint64 m_scoreRows = 0;
    qint64 m_wrongRows = 0;
    QRandomGenerator m_random;

    QString path(const QString &name) const { return m_tmp.filePath(name); }

    int qbank(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(ZT_QBANK), args + QStringList{QStringLiteral("--key"), m_key});
        p.waitForFinished(120000);
        if (p.exitCode() != 0)
            qWarning().noquote() << p.readAllStandardError();
        return p.exitCode();
    }

    // Milliseconds a full run of qbank `args` takes, so kills can fall anywhere in it.
    int durationOf(const QStringList &args)
    {
        QElapsedTimer t;
        t.start();
        if (qbank(args) != 0)
            return -1;
        return static_cast<int>(t.elapsed());
    }

    void report(const char *writer, const Tally &t)
    {
        qInfo("crash trials, %s: %d kills in %d runs, %lld committed writes checked, %d databases damaged, %d "
              "committed writes lost",
              writer, t.kills, t.runs, static_cast<long long>(t.writesChecked), t.damaged, t.lost);
    }

    // Repeats `trial` until `kills` runs have ended by the kill; each trial
    // returns what it found wrong (empty when nothing).
    void repeat(const char *writer, const std::function<QString(Tally &)> &trial)
    {
        const int kills = killsPerWriter();
        Tally tally;
        QStringList faults;
        while (tally.kills < kills && tally.runs < kills * 4) {
            ++tally.runs;
            QString fault;
            try {
                fault = trial(tally);
            } catch (const store::DbError &e) {
                // A file that opened but fails a read later is damaged all the same.
                ++tally.damaged;
                fault = e.message();
            }
            if (!fault.isEmpty())
                faults << QStringLiteral("run %1: %2").arg(tally.runs).arg(fault);
        }
        report(writer, tally);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY2(tally.kills >= kills, qPrintable(QStringLiteral("only %1 of %2 runs were killed").arg(tally.kills).arg(tally.runs)));
    }

    QString collectionTrial(const char *mode, Tally &tally, const std::function<QString(Database &, const Run &)> &check)
    {
        const QString work = path(QStringLiteral("work.db3"));
        copyOver(m_template, work);
        const Run run = runAndKill(QStringLiteral(ZT_CRASH_WRITER), {QString::fromLatin1(mode), work, m_key}, true,
                                   m_random.bounded(400));
        if (!run.killed)
            return QStringLiteral("the writer ended by itself (%1): %2").arg(run.exitCode).arg(run.err);
        ++tally.kills;
        Database db;
        QString fault = openAndCheck(db, work, m_key);
        if (!fault.isEmpty()) {
            ++tally.damaged;
            return fault;
        }
        fault = check(db, run);
        if (fault.isEmpty())
            tally.writesChecked += run.reported;
        return fault;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        const quint32 seed = qEnvironmentVariableIsSet("ZT_CRASH_SEED")
                                 ? static_cast<quint32>(qEnvironmentVariableIntValue("ZT_CRASH_SEED"))
                                 : QRandomGenerator::global()->generate();
        m_random.seed(seed);
        qInfo("crash trials: seed %u, %d kills per writer", seed, killsPerWriter());

        m_template = path(QStringLiteral("template.db3"));
        QCOMPARE(qbank({QStringLiteral("synth"), QStringLiteral("--questions"), QStringLiteral("3000"), m_template}), 0);

        m_large = path(QStringLiteral("large.db3"));
        QCOMPARE(qbank({QStringLiteral("synth"), QStringLiteral("--questions"), QStringLiteral("20000"), m_large}), 0);

        // A paper drawn and answered: every third question wrong, every third right.
        m_paper = path(QStringLiteral("paper.db3"));
        copyOver(m_template, m_paper);
        QCOMPARE(qbank({QStringLiteral("exam"), QStringLiteral("assemble"), m_paper}), 0);
        {
            Database db;
            db.open(m_paper, m_key);
            db.exec(QStringLiteral("update ICOM_Person_Machine set IF_TRUE = case rowid % 3 when 0 then 2 when 1 then 1 "
                                   "else 0 end"));
        }
        // What one whole hand-in leaves, from a copy scored in-process.
        const QString reference = path(QStringLiteral("reference.db3"));
        copyOver(m_paper, reference);
        Database db;
        db.open(reference, m_key);
        m_scoreRows = exam::scorePaper(db, &collections::CollectQuestion, 0).size();
        m_wrongRows = scalar(db, QStringLiteral("select count(*) from tbl_collect where FUNCTION_TYPE=3"));
        QVERIFY(m_scoreRows > 0);
        QVERIFY(m_wrongRows > 0);
    }

    // Every reported note is there with its exact text, at most one more
    // (committed, not yet reported), and every note's path is whole.
    void noteSave()
    {
        repeat("note save", [&](Tally &tally) {
            return collectionTrial("note", tally, [&](Database &db, const Run &run) -> QString {
                const qint64 rows = scalar(db, QStringLiteral("select count(*) from tbl_collect where FUNCTION_TYPE=2"));
                if (rows < run.reported) {
                    tally.lost += static_cast<int>(run.reported - rows);
                    return QStringLiteral("%1 notes reported, %2 found").arg(run.reported).arg(rows);
                }
                if (rows > run.reported + 1)
                    return QStringLiteral("%1 notes for %2 reported saves").arg(rows).arg(run.reported);
                store::Statement st = db.prepare(
                    QStringLiteral("select notes from tbl_collect where FUNCTION_TYPE=2 and LEVEL_ID=?1"));
                for (qint64 seq = 0; seq < rows; ++seq) {
                    st.bind(1, crashtrials::levelIdOf(seq));
                    if (!st.next()) {
                        ++tally.lost;
                        return QStringLiteral("note %1 is missing").arg(seq);
                    }
                    if (st.text(0) != crashtrials::noteText(seq))
                        return QStringLiteral("note %1 is not the text written").arg(seq);
                    st.reset();
                }
                return pathFaults(db, store::CollectKind::StudyNote);
            });
        });
    }

    // The star on and off: after an even number of reported presses no
    // favourite is left, after an odd number the last one added; either may be
    // one press further. The favourite path always matches the favourites.
    void favouriteWithPath()
    {
        repeat("favourite", [&](Tally &tally) {
            return collectionTrial("favourite", tally, [&](Database &db, const Run &run) -> QString {
                const qint64 r = run.reported;
                const QString rows = scalarText(
                    db, QStringLiteral("select group_concat(LEVEL_ID) from tbl_collect where FUNCTION_TYPE=1"));
                const QString on = QString::number(crashtrials::levelIdOf(r % 2 == 0 ? r : r - 1));
                const bool expectOn = r % 2 == 1;
                const bool ok = rows == (expectOn ? on : QString()) || rows == (expectOn ? QString() : on);
                if (!ok)
                    return QStringLiteral("after %1 presses the favourites are \"%2\"").arg(r).arg(rows);
                return pathFaults(db, store::CollectKind::Favourite);
            });
        });
    }

    // Every reported answer is in the log, at most one more; each answer's
    // review of the schedule landed with its log row: every question
    // answered wrong is in the wrong-answer book with a card whose last
    // review is the day of its last logged answer.
    void answerLog()
    {
        repeat("answer log", [&](Tally &tally) {
            return collectionTrial("answer", tally, [&](Database &db, const Run &run) -> QString {
                const qint64 rows = db.tableExists(QStringLiteral("ZT_REVIEW_LOG"))
                                        ? scalar(db, QStringLiteral("select count(*) from ZT_REVIEW_LOG"))
                                        : 0;
                if (rows < run.reported) {
                    tally.lost += static_cast<int>(run.reported - rows);
                    return QStringLiteral("%1 answers reported, %2 logged").arg(run.reported).arg(rows);
                }
                if (rows > run.reported + 1)
                    return QStringLiteral("%1 answers logged for %2 reported").arg(rows).arg(run.reported);
                if (rows == 0)
                    return QString();
                store::Statement log = db.prepare(
                    QStringLiteral("select LEVEL_ID, IS_RIGHT from ZT_REVIEW_LOG order by ID"));
                for (qint64 seq = 0; log.next(); ++seq) {
                    const crashtrials::AnswerWrite w = crashtrials::answerWrite(seq);
                    if (log.integer(0) != w.levelId || (log.integer(1) != 0) != w.right)
                        return QStringLiteral("log row %1 is not the answer written").arg(seq);
                }
                const qint64 unfiled = scalar(
                    db, QStringLiteral("select count(distinct l.LEVEL_ID) from ZT_REVIEW_LOG l where l.IS_RIGHT=0 and "
                                       "not exists (select 1 from tbl_collect t where t.LEVEL_ID=l.LEVEL_ID and "
                                       "t.FUNCTION_TYPE=3)"));
                if (unfiled != 0)
                    return QStringLiteral("%1 questions answered wrong are not in the wrong-answer book").arg(unfiled);
                const qint64 stale = scalar(
                    db, QStringLiteral("select count(*) from ZT_REVIEW_CARD c where c.LAST_DAY <> (select l.STUDY_DAY "
                                       "from ZT_REVIEW_LOG l where l.LEVEL_ID=c.LEVEL_ID order by l.ID desc limit 1)"));
                if (stale != 0)
                    return QStringLiteral("%1 cards out of step with their last logged answer").arg(stale);
                const qint64 cardless = scalar(
                    db, QStringLiteral("select count(*) from tbl_collect t where t.FUNCTION_TYPE=3 and not exists "
                                       "(select 1 from ZT_REVIEW_CARD c where c.LEVEL_ID=t.LEVEL_ID)"));
                if (cardless != 0)
                    return QStringLiteral("%1 questions in the book without a card").arg(cardless);
                return pathFaults(db, store::CollectKind::WrongBook);
            });
        });
    }

    // Scores, the wrong-answer book and the history land together or not at all.
    void examHandIn()
    {
        repeat("exam hand-in", [&](Tally &tally) -> QString {
            const QString work = path(QStringLiteral("work.db3"));
            copyOver(m_paper, work);
            const Run run = runAndKill(QStringLiteral(ZT_CRASH_WRITER), {QStringLiteral("handin"), work, m_key}, true,
                                       m_random.bounded(400));
            if (!run.killed)
                return QStringLiteral("the writer ended by itself (%1): %2").arg(run.exitCode).arg(run.err);
            ++tally.kills;
            Database db;
            const QString fault = openAndCheck(db, work, m_key);
            if (!fault.isEmpty()) {
                ++tally.damaged;
                return fault;
            }
            const qint64 scores = scalar(db, QStringLiteral("select count(*) from TBL_KNOWLEDGE_SCORE"));
            const qint64 wrong = scalar(db, QStringLiteral("select count(*) from tbl_collect where FUNCTION_TYPE=3"));
            if (run.reported > 0 && scores != m_scoreRows) {
                ++tally.lost;
                return QStringLiteral("hand-in reported, %1 score rows").arg(scores);
            }
            const bool none = scores == 0 && wrong == 0;
            const bool whole = scores == m_scoreRows && wrong == m_wrongRows;
            if (!none && !whole)
                return QStringLiteral("half a hand-in: %1 score rows, %2 in the wrong-answer book").arg(scores).arg(wrong);
            // The history holds every reported hand-in, each with all its parts,
            // and at most one more (committed, not yet reported).
            const qint64 kept = db.tableExists(QStringLiteral("ZT_EXAM_HISTORY"))
                                    ? scalar(db, QStringLiteral("select count(*) from ZT_EXAM_HISTORY"))
                                    : 0;
            if (kept < run.reported) {
                tally.lost += static_cast<int>(run.reported - kept);
                return QStringLiteral("%1 hand-ins reported, %2 in the history").arg(run.reported).arg(kept);
            }
            if (kept > run.reported + 1)
                return QStringLiteral("%1 hand-ins in the history for %2 reported").arg(kept).arg(run.reported);
            if ((kept == 0) != none)
                return QStringLiteral("%1 hand-ins in the history beside %2 score rows").arg(kept).arg(scores);
            if (kept > 0) {
                const qint64 broken =
                    scalar(db, QStringLiteral("select count(*) from (select h.ID from ZT_EXAM_HISTORY h "
                                              "left join ZT_EXAM_HISTORY_PART p on p.HISTORY_ID = h.ID "
                                              "group by h.ID having count(p.HISTORY_ID) <> %1)")
                                   .arg(m_scoreRows));
                if (broken != 0)
                    return QStringLiteral("%1 hand-ins in the history without all their parts").arg(broken);
            }
            tally.writesChecked += run.reported;
            return pathFaults(db, store::CollectKind::WrongBook);
        });
    }

    // The real exam window, answered from the keyboard and killed at random
    // moments; each next run takes the exam up again as the next start does.
    // Every answer the window showed as stored is in the file, and the time
    // kept is within 15 seconds of the time that was left.
    void examWindow()
    {
        const QString work = path(QStringLiteral("exam.db3"));
        copyOver(m_template, work);
        QHash<int, QString> shown; // the last answer the window showed stored, by question
        repeat("exam window", [&](Tally &tally) -> QString {
            const Run run = runAndKill(QStringLiteral(ZT_CRASH_EXAM), {work, m_key}, true, 300 + m_random.bounded(5000));
            if (!run.killed)
                return QStringLiteral("the exam ended by itself (%1): %2").arg(run.exitCode).arg(run.err);
            ++tally.kills;
            int lastSeconds = -1;
            qint64 storedNow = 0;
            for (const QString &line : run.lines) {
                const QStringList f = line.split(QLatin1Char(' '));
                if (f.value(0) == QLatin1String("stored") && f.size() >= 2) {
                    shown.insert(f.at(1).toInt(), f.value(2));
                    ++storedNow;
                } else if (f.value(0) == QLatin1String("time") && f.size() == 2) {
                    lastSeconds = f.at(1).toInt();
                }
            }
            Database db;
            const QString fault = openAndCheck(db, work, m_key);
            if (!fault.isEmpty()) {
                ++tally.damaged;
                return fault;
            }
            store::Statement answer = db.prepare(QStringLiteral(
                "select ifnull(USER_ANSWER, ''), IF_TRUE from ICOM_Person_Machine where LSID = ?1 and LEVEL_TYPE not in (3, 7, 8)"));
            for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
                answer.reset();
                answer.bindAll(it.key());
                const bool found = answer.next();
                const QString kept = found ? answer.text(0) : QStringLiteral("(no question)");
                const bool state = found && (answer.integer(1) != 0) == !it.value().isEmpty();
                if (kept != it.value() || !state) {
                    ++tally.lost;
                    return QStringLiteral("question %1: the window showed \"%2\" stored, the file holds \"%3\"")
                        .arg(it.key())
                        .arg(it.value(), kept);
                }
            }
            const std::optional<exam::SessionProgress> session = exam::unfinishedSession(db);
            if (!session)
                return QStringLiteral("no exam to take up after the kill");
            if (lastSeconds >= 0 && (session->secondsLeft > lastSeconds + 15 || session->secondsLeft < lastSeconds - 2))
                return QStringLiteral("%1 s left when killed, %2 s kept").arg(lastSeconds).arg(session->secondsLeft);
            tally.writesChecked += storedNow;
            return QString();
        });
    }

    // The target holds the old backup or the whole new one; the database is untouched.
    void backup()
    {
        const QString work = path(QStringLiteral("work.db3"));
        const QString target = path(QStringLiteral("backup.db3"));
        copyOver(m_large, work);
        const QByteArray database = readFile(work);
        const QByteArray old = readFile(m_template);
        const QStringList args{QStringLiteral("backup"), work, target};
        const int full = durationOf(args);
        QVERIFY(full > 0);
        repeat("backup", [&](Tally &tally) -> QString {
            writeFile(target, old);
            const Run run = runAndKill(QStringLiteral(ZT_QBANK), args + QStringList{QStringLiteral("--key"), m_key}, false,
                                       m_random.bounded(full * 13 / 10 + 1));
            tally.kills += run.killed ? 1 : 0;
            if (readFile(work) != database) {
                ++tally.damaged;
                return QStringLiteral("the database changed");
            }
            const QByteArray now = readFile(target);
            if (!run.killed && run.exitCode == 0) {
                ++tally.writesChecked;
                if (now != database) {
                    ++tally.lost;
                    return QStringLiteral("backup reported, the target is not the database");
                }
            }
            if (now != old && now != database) {
                ++tally.damaged;
                return QStringLiteral("the target is neither the old backup nor the new one");
            }
            return QString();
        });
    }

    // After the start-up's recovery the database is the old file or the
    // restored one, whole; a restore reported done is the restored one.
    void restore()
    {
        const QString work = path(QStringLiteral("work.db3"));
        const QString source = path(QStringLiteral("restore-source.db3"));
        const QString before = path(QStringLiteral("restore-before.db3"));
        for (const auto &[file, marker] : {std::pair{before, "before"}, std::pair{source, "restored"}}) {
            copyOver(m_large, file);
            Database db;
            db.open(file, m_key);
            db.exec(QStringLiteral("insert into tbl_collect (LEVEL_ID, FUNCTION_TYPE, notes) values (1, 2, '%1')")
                        .arg(QLatin1String(marker)));
        }
        const QByteArray sourceBytes = readFile(source);
        const QStringList args{QStringLiteral("restore"), work, source};
        copyOver(before, work);
        const int full = durationOf(args);
        QVERIFY(full > 0);
        const QString marker = QStringLiteral("select notes from tbl_collect where LEVEL_ID=1 and FUNCTION_TYPE=2");
        repeat("restore", [&](Tally &tally) -> QString {
            QFile::remove(store::keptCopyPath(work));
            copyOver(before, work);
            const Run run = runAndKill(QStringLiteral(ZT_QBANK), args + QStringList{QStringLiteral("--key"), m_key}, false,
                                       m_random.bounded(full * 13 / 10 + 1));
            tally.kills += run.killed ? 1 : 0;
            // What the next start does first.
            store::recoverKeptCopy(work);
            Database db;
            const QString fault = openAndCheck(db, work, m_key);
            if (!fault.isEmpty()) {
                ++tally.damaged;
                return fault;
            }
            const QStringList parts = QDir(m_tmp.path()).entryList({QStringLiteral("work.db3.*.part")}, QDir::Files);
            if (!parts.isEmpty())
                return QStringLiteral("unfinished copies left after start-up: ") + parts.join(QLatin1Char(' '));
            const QString found = scalarText(db, marker);
            if (readFile(source) != sourceBytes)
                return QStringLiteral("the backup file changed");
            if (!run.killed && run.exitCode == 0) {
                ++tally.writesChecked;
                if (found != QLatin1String("restored")) {
                    ++tally.lost;
                    return QStringLiteral("restore reported, the database is \"%1\"").arg(found);
                }
            }
            if (found != QLatin1String("before") && found != QLatin1String("restored"))
                return QStringLiteral("the database is neither the old file nor the backup: \"%1\"").arg(found);
            return QString();
        });
    }

    // The output holds the previous bank or the whole new one.
    void bankBuild()
    {
        const QString out = path(QStringLiteral("built.db3"));
        const QString sources = testsupport::sourceDir() + QStringLiteral("/data/bank");
        const QStringList args{QStringLiteral("build"), sources, out};
        QFile::remove(out);
        const int full = durationOf(args);
        QVERIFY(full > 0);
        QString expected;
        {
            Database db;
            db.open(out, m_key);
            expected = tableCounts(db);
        }
        const QByteArray old = readFile(m_template);
        repeat("bank build", [&](Tally &tally) -> QString {
            writeFile(out, old);
            const Run run = runAndKill(QStringLiteral(ZT_QBANK), args + QStringList{QStringLiteral("--key"), m_key}, false,
                                       m_random.bounded(full * 13 / 10 + 1));
            tally.kills += run.killed ? 1 : 0;
            const bool reported = !run.killed && run.exitCode == 0;
            tally.writesChecked += reported ? 1 : 0;
            if (readFile(out) == old) {
                if (reported) {
                    ++tally.lost;
                    return QStringLiteral("build reported, the previous bank is still there");
                }
                return QString();
            }
            Database db;
            const QString fault = openAndCheck(db, out, m_key);
            if (!fault.isEmpty()) {
                ++tally.damaged;
                return fault;
            }
            if (tableCounts(db) != expected) {
                ++tally.damaged;
                return QStringLiteral("a bank unlike a whole build: ") + tableCounts(db);
            }
            return QString();
        });
    }
};

QTEST_GUILESS_MAIN(TestCrashTrials)
#include "tst_crashtrials.moc"
