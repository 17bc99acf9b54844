/*
 * Keeps an exam's progress beside its paper so it can be taken up again: one session row (ID 1)
 * plus a table of flagged question numbers. unfinishedSession only reads a row whose STATE is
 * Running, and it fits the stored values to the paper as it stands. SessionStore prepares its four
 * statements once, then resets and rebinds them for each write. Both endSession and
 * SessionStore::end move the row out of Running, and after that a save no longer matches it.
 * summariseHandIn walks the paper's question rows in LSID order and counts them for the hand-in
 * box.
 */
#include "exam/ExamSession.h"

#include "base/Clock.h"
#include "exam/ExamLog.h"
#include "store/Codes.h"
#include "store/Database.h"

#include <algorithm>

namespace exam {

using store::Database;
using store::Statement;

namespace {

// Packs the notice flags into the NOTICES column: part2 is bit 1, part3 bit 2 and part4 bit 4, so
// part2 with part4 gives 5.
int noticeBits(const NoticeFlags &n)
{
    return (n.part2 ? 1 : 0) | (n.part3 ? 2 : 0) | (n.part4 ? 4 : 0);
}

// The inverse of noticeBits; any higher bits are ignored, so 13 reads as part2 and part4.
NoticeFlags noticesOf(qint64 bits)
{
    NoticeFlags n;
    n.part2 = bits & 1;
    n.part3 = bits & 2;
    n.part4 = bits & 4;
    return n;
}

QString now()
{
    return store::formatDateTime(base::Clock::now());
}

} // namespace

std::optional<SessionProgress> unfinishedSession(Database &db)
{
    // A file that never began an exam has no table, which means no session rather than an error.
    if (!db.tableExists(QLatin1String(kSessionTable)))
        return std::nullopt;
    Statement read = db.prepare(QStringLiteral("select SECONDS_LEFT, CURRENT_NO, NOTICES, SAVED from %1 where ID = 1 "
                                               "and STATE = ?1")
                                    .arg(QLatin1String(kSessionTable)));
    read.bindAll(static_cast<int>(SessionState::Running));
    if (!read.next())
        return std::nullopt;
    SessionProgress p;
    // A damaged value cannot give more than the full 7200 seconds or fewer than 0.
    p.secondsLeft = static_cast<int>(std::clamp<qint64>(read.integer(0), 0, kExamMinutes * 60));
    p.noticed = noticesOf(read.integer(2));
    p.saved = store::parseDateTime(read.text(3));
    // A session whose paper is gone (another copy of the file drew none, or it
    // was emptied by hand) has nothing to go on with.
    const int total = ProblemTotal(db);
    if (total == 0)
        return std::nullopt;
    // The paper is counted first so the question can be fitted to it: a stored 250 on a
    // 100-question paper resumes at 100.
    p.currentNo = static_cast<int>(std::clamp<qint64>(read.integer(1), 1, total));
    return p;
}

void endSession(Database &db, SessionState how)
{
    if (!db.tableExists(QLatin1String(kSessionTable)))
        return;
    // This touches row 1 whatever its state; with no row, nothing changes.
    Statement end = db.prepare(
        QStringLiteral("update %1 set STATE = ?1, SAVED = ?2 where ID = 1").arg(QLatin1String(kSessionTable)));
    end.bindAll(static_cast<int>(how), now()).run();
}

QSet<int> readFlags(Database &db)
{
    QSet<int> flags;
    if (!db.tableExists(QLatin1String(kFlagTable)))
        return flags;
    Statement read = db.prepare(QStringLiteral("select LSID from %1").arg(QLatin1String(kFlagTable)));
    while (read.next())
        flags.insert(static_cast<int>(read.integer(0)));
    return flags;
}

struct SessionStore::Statements {
    Statement begin;
    Statement save;
    Statement flagOn;
    Statement flagOff;
};

SessionStore::SessionStore(Database &db) : m_db(db)
{
    const QString session = QLatin1String(kSessionTable);
    const QString flags = QLatin1String(kFlagTable);
    // The initialisers follow the field order of Statements: begin, save, flagOn, flagOff. begin's
    // insert or replace overwrites any earlier row, with CURRENT_NO 1, no notices, and ?3 written
    // to both STARTED and SAVED.
    m_st = new Statements{
        db.prepare(QStringLiteral("insert or replace into %1 (ID, STATE, SECONDS_LEFT, CURRENT_NO, NOTICES, STARTED, "
                                  "SAVED) values (1, ?1, ?2, 1, 0, ?3, ?3)")
                       .arg(session)),
        db.prepare(QStringLiteral("update %1 set SECONDS_LEFT = ?1, CURRENT_NO = ?2, NOTICES = ?3, SAVED = ?4 "
                                  "where ID = 1 and STATE = ?5")
                       .arg(session)),
        db.prepare(QStringLiteral("insert or ignore into %1 (LSID) values (?1)").arg(flags)),
        db.prepare(QStringLiteral("delete from %1 where LSID = ?1").arg(flags)),
    };
}

SessionStore::~SessionStore()
{
    delete m_st;
}

void SessionStore::begin(int secondsLeft)
{
    // Clearing the old flags and writing the new row are made under one savepoint, which is
    // released only after both have run.
    store::Savepoint t(m_db, "begin_session");
    m_db.exec(QStringLiteral("delete from %1").arg(QLatin1String(kFlagTable)));
    // The prepared statement is reset before it is bound, so that it can run again on a later
    // paper.
    m_st->begin.reset();
    m_st->begin.bindAll(static_cast<int>(SessionState::Running), secondsLeft, now()).run();
    t.release();
}

void SessionStore::save(const SessionProgress &progress)
{
    // The where clause asks for STATE Running, so once end() has run a save changes nothing.
    m_st->save.reset();
    m_st->save
        .bindAll(progress.secondsLeft, progress.currentNo, noticeBits(progress.noticed), now(),
                 static_cast<int>(SessionState::Running))
        .run();
}

void SessionStore::end(SessionState how)
{
    endSession(m_db, how);
}

void SessionStore::setFlag(int number, bool flagged)
{
    // Insert or ignore makes flagging a number twice harmless; deleting a number that is not there
    // does nothing.
    Statement &st = flagged ? m_st->flagOn : m_st->flagOff;
    st.reset();
    st.bindAll(number).run();
}

HandInSummary summariseHandIn(Database &db, const QSet<int> &flags)
{
    HandInSummary s;
    Statement read = db.prepare(PageSql() + QStringLiteral(" order by LSID"));
    // Every row counts toward total. An IF_TRUE of Right or Wrong counts as answered, and any
    // other value as unanswered. Because rows come in LSID order, the first* fields hold the
    // lowest such number, with 0 for none.
    while (read.next()) {
        const int n = static_cast<int>(read.integer(QStringLiteral("LSID")));
        const qint64 state = read.integer(QStringLiteral("IF_TRUE"));
        ++s.total;
        if (state == store::AnswerState::Right || state == store::AnswerState::Wrong) {
            ++s.answered;
        } else {
            ++s.unanswered;
            if (s.firstUnanswered == 0)
                s.firstUnanswered = n;
        }
        // Flags for numbers that are not on the paper are never counted.
        if (flags.contains(n)) {
            ++s.flagged;
            if (s.firstFlagged == 0)
                s.firstFlagged = n;
        }
    }
    return s;
}

} // namespace exam
