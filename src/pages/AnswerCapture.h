#pragma once

// Reads the answers a candidate gives on a question page and decides which
// of them count, so each one reaches the review log once:
// - a radio button or drop-down answer counts at its first choice;
// - ticks of check boxes count as they stand when the candidate moves on to
//   another question, or when the page goes, so ticking A then C is one
//   answer "AC", not a wrong "A" first;
// - once a question's answer has counted, changing it while the page is
//   shown (after the marking showed the right one) is not a second answer.
// The time of an answer is counted from the page being shown or from the
// previous answer counted on it, whichever came later: what the candidate
// spent on this question.

#include "pages/QuestionActions.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace pages {

class PageView;

// The state of one question's inputs as the page holds it.
struct AnswerState {
    QString verdict;  // "right" or "error", as the page marked it
    QString letters;  // the choices, in letter order
    bool multiple = false; // answered with check boxes
};

// Reads the inputs of `levelId` from `view`; `found` is false when the page
// has no such question.
void readAnswerState(PageView &view, qint64 levelId, std::function<void(const AnswerState &state, bool found)> done);

// Makes the page report each change of an answer input (a radio button, a
// check box, a drop-down) as the command "http://zans<levelId>/", after the
// page's own handlers have marked it. For pages whose inputs send no command
// of their own (the collection pages); added to the page shown, its text
// stays as built.
void watchAnswers(PageView &view);

// Puts `text` in a line of its own above the answer block of each question
// of `lines` (levelId → text) on the page shown; a question that has its
// line already gets the new text in it.
void addLinesAboveAnswers(PageView &view, const QHash<qint64, QString> &lines);

// Marks the answer of `levelId` on the page shown, for pages without the
// practice window's numbered boxes: "回答正确" or "回答错误" in a line of its
// own above the question's answer block (element zt_verdict_<levelId>,
// replaced by a later answer), also said by the page's live region.
void showVerdictAboveAnswer(PageView &view, qint64 levelId, bool right);

// The questions of the page shown that have an answer block.
void readAnsweredIds(PageView &view, std::function<void(const QList<qint64> &ids)> done);

class AnswerCapture {
public:
    using Sink = std::function<void(const PageAnswer &answer)>;

    AnswerCapture(AnswerPlace place, Sink sink);
    AnswerCapture(const AnswerCapture &) = delete;
    AnswerCapture &operator=(const AnswerCapture &) = delete;

    // A new page is shown: the clock starts again and nothing is pending.
    void pageShown();
    // The inputs of `levelId`, filed under `chapter`, now stand as `state`.
    void inputChanged(qint64 levelId, const ChapterContext &chapter, const AnswerState &state);
    // Reads the inputs of `levelId` from `view` and goes on as inputChanged;
    // nothing when the page has no such question or this capture is gone.
    void readFrom(PageView &view, qint64 levelId, const ChapterContext &chapter);
    // Counts the answers still pending (the page goes, or the window closes).
    void flush();
    // Whether an answer of `levelId` has counted since the page was shown.
    bool counted(qint64 levelId) const { return m_counted.contains(levelId); }

private:
    int secondsSinceLast();
    void flushExcept(qint64 levelId);
    void count(PageAnswer answer);

    AnswerPlace m_place;
    Sink m_sink;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    QSet<qint64> m_counted;
    QHash<qint64, PageAnswer> m_pending;
    // Read by the page's callbacks, which may come after this capture is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace pages
