/*
 * Holds the process-wide hooks that TFrmMessageBox consults: a first-in-first-out queue of
 * answers, a one-shot failure, the fade duration and a bounded record of the boxes shown with
 * their results. A box calls throwIfFailing when it is made, record when it runs, then takeAnswer,
 * and recordResult once it has its answer. The serial that record returns links those last two
 * steps, because older entries may have been dropped from the record in between.
 */
#include "ui/MessageBoxSeam.h"

#include <deque>

namespace ui {

namespace {

struct SeamState {
    std::deque<int> answers;
    std::function<void()> failure;
    int fadeMsecs = 300;
    QList<ShownMessageBox> shown;
    QList<quint64> serials;
    quint64 nextSerial = 1;
};

SeamState &seam()
{
    // Built on first use and shared by every box and test in the process.
    static SeamState state;
    return state;
}

// The record is for tests; a long session keeps only the newest boxes.
constexpr qsizetype kMaxRecorded = 200;

} // namespace

void MessageBoxSeam::answerNext(int result)
{
    seam().answers.push_back(result);
}

int MessageBoxSeam::pendingAnswers()
{
    return static_cast<int>(seam().answers.size());
}

void MessageBoxSeam::failNext(std::function<void()> thrower)
{
    seam().failure = std::move(thrower);
}

void MessageBoxSeam::setFadeDuration(int msecs)
{
    seam().fadeMsecs = msecs;
}

int MessageBoxSeam::fadeDuration()
{
    return seam().fadeMsecs;
}

const QList<ShownMessageBox> &MessageBoxSeam::shown()
{
    return seam().shown;
}

ShownMessageBox MessageBoxSeam::lastShown()
{
    return seam().shown.isEmpty() ? ShownMessageBox{} : seam().shown.last();
}

void MessageBoxSeam::reset()
{
    SeamState &st = seam();
    st.answers.clear();
    st.failure = nullptr;
    st.fadeMsecs = 300;
    st.shown.clear();
    // nextSerial is not reset, so a box still open across a reset finds no entry and its result is
    // dropped.
    st.serials.clear();
}

void MessageBoxSeam::throwIfFailing()
{
    SeamState &st = seam();
    if (st.failure) {
        // The failure is moved out and cleared before it runs, so a throw leaves nothing queued
        // and it fires only once.
        const std::function<void()> thrower = std::move(st.failure);
        st.failure = nullptr;
        thrower();
    }
}

bool MessageBoxSeam::takeAnswer(int *result)
{
    SeamState &st = seam();
    if (st.answers.empty())
        return false;
    *result = st.answers.front();
    st.answers.pop_front();
    return true;
}

quint64 MessageBoxSeam::record(const ShownMessageBox &shown)
{
    SeamState &st = seam();
    const quint64 serial = st.nextSerial++;
    st.shown.append(shown);
    st.serials.append(serial);
    // Both lists drop their oldest entry together, so index i of serials always belongs to index i
    // of shown.
    if (st.shown.size() > kMaxRecorded) {
        st.shown.removeFirst();
        st.serials.removeFirst();
    }
    return serial;
}

void MessageBoxSeam::recordResult(quint64 serial, int result)
{
    SeamState &st = seam();
    // A serial that has been dropped gives -1, and that result is then discarded.
    const qsizetype i = st.serials.lastIndexOf(serial);
    if (i >= 0)
        st.shown[i].result = result;
}

} // namespace ui
