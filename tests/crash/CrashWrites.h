#pragma once

// What the crash writer writes, shared with the driver that checks it: the
// n-th write of a run is fully determined by n, so the driver knows what
// every reported write must have left behind.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <unistd.h>

namespace crashtrials {

// Chapters the collection writes are filed under, in the order they rotate.
inline QString chapterQuery()
{
    return QStringLiteral("select TREE_ID from ICOM_QUESTION_TREE_TABLE where LEVEL_TYPE=1 order by TREE_ID");
}

// Question ids of their own, far above the bank's, so every write is a new row.
inline qint64 levelIdOf(qint64 seq)
{
    return 1000000000LL + seq;
}

// A note of a few pages, so one save spans several database pages and a
// torn write would show in the text.
inline QString noteText(qint64 seq)
{
    QString text = QStringLiteral("第%1条笔记：").arg(seq);
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("用药安全%1-%2；").arg(seq).arg(i);
    return text;
}

// The n-th answer of the answer writer: one of 40 questions of its own,
// right every third time, an hour after the previous one, so days pass and
// the questions are reviewed again and again.
struct AnswerWrite {
    qint64 levelId;
    bool right;
    qint64 hoursAfterStart;
};

inline QDateTime answerStart()
{
    return QDateTime(QDate(2026, 1, 5), QTime(8, 0));
}

inline AnswerWrite answerWrite(qint64 seq)
{
    return {levelIdOf(seq % 40), seq % 3 == 0, seq};
}

// The lines the writer prints: "ready" once the database is open, then
// "done <seq>" after each committed write.
inline constexpr char kReady[] = "ready";
inline constexpr char kDone[] = "done";

// A line straight to the pipe, unbuffered: a line the driver reads is a
// write that committed before it.
inline void say(const QByteArray &line)
{
    const QByteArray out = line + '\n';
    if (::write(STDOUT_FILENO, out.constData(), static_cast<size_t>(out.size())) != out.size())
        std::_Exit(3);
}

} // namespace crashtrials
