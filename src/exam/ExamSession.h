#pragma once

// What an exam in progress keeps beside its paper, so that a candidate whose
// program ended mid-exam can go on where they were: the time left, the
// question shown, the part notices already given, and the questions flagged
// for review. Tables of our own, created when missing; the paper and its
// answers stay in the paper's tables.

#include "exam/ExamRules.h"

#include <QDateTime>
#include <QList>
#include <QSet>

#include <optional>

namespace store {
class Database;
class Statement;
}

namespace exam {

// The one session row: ZT_EXAM_SESSION(ID 1, STATE, SECONDS_LEFT, CURRENT_NO,
// NOTICES, STARTED, SAVED). Flags: ZT_EXAM_FLAG(LSID).
inline constexpr const char *kSessionTable = "ZT_EXAM_SESSION";
inline constexpr const char *kFlagTable = "ZT_EXAM_FLAG";

enum class SessionState { Running = 1, HandedIn = 2, Abandoned = 3 };

struct SessionProgress {
    int secondsLeft = kExamMinutes * 60;
    int currentNo = 1;
    NoticeFlags noticed;
    QDateTime saved; // when it was last written (read back only)
};

// The exam left running when the program ended, if its paper is still there.
std::optional<SessionProgress> unfinishedSession(store::Database &db);

// Ends whatever session the file holds (declining to go on with an unfinished
// exam abandons it, as closing the exam window does).
void endSession(store::Database &db, SessionState how);

QSet<int> readFlags(store::Database &db);

// The running exam's writer: statements prepared once, bound per write.
class SessionStore {
public:
    explicit SessionStore(store::Database &db);
    ~SessionStore();
    SessionStore(const SessionStore &) = delete;
    SessionStore &operator=(const SessionStore &) = delete;

    // A new paper: the session runs with the full time and no flags.
    void begin(int secondsLeft);
    void save(const SessionProgress &progress);
    void end(SessionState how);
    void setFlag(int number, bool flagged);

private:
    store::Database &m_db;
    struct Statements;
    Statements *m_st;
};

// What the candidate is told before handing in.
struct HandInSummary {
    int total = 0;
    int answered = 0;
    int unanswered = 0;
    int flagged = 0;
    int firstUnanswered = 0; // 0: none
    int firstFlagged = 0;    // 0: none
};
HandInSummary summariseHandIn(store::Database &db, const QSet<int> &flags);

} // namespace exam
