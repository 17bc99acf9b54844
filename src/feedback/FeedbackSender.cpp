/*
 * Runs a remote send on a detached worker thread and hands its outcome back on the sender's own
 * thread. Each send owns a Task that the worker and the sender share: the worker fills in the
 * outcome and sets done under the task's mutex, and a 50 ms timer on the sender checks done and
 * emits finished(). A process-wide list of weak references to every Task lets cancelAllSends()
 * reach sends whose senders are gone. This happens when the application is about to quit.
 */
#include "feedback/FeedbackSender.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace feedback {

// Held by shared_ptr from the worker thread, the sender and cancelAllSends(), so it lives until
// the last of them lets go, even after the sender is destroyed.
struct FeedbackSender::Task {
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    RemoteOutcome outcome;
};

namespace {

std::mutex g_tasksMutex;
std::vector<std::weak_ptr<FeedbackSender::Task>> g_tasks;

// Clears entries whose tasks are gone before adding, so the list only grows with sends still
// alive.
void track(const std::shared_ptr<FeedbackSender::Task> &task)
{
    std::lock_guard lock(g_tasksMutex);
    std::erase_if(g_tasks, [](const auto &w) { return w.expired(); });
    g_tasks.push_back(task);
}

} // namespace

FeedbackSender::FeedbackSender(QObject *parent) : QObject(parent)
{
    // Polling keeps the worker free of any Qt object that the window owns.
    m_poll.setInterval(50);
    connect(&m_poll, &QTimer::timeout, this, &FeedbackSender::poll);
    // The static initialiser runs once per process, so aboutToQuit is connected once however many
    // senders are built. It only connects when an application object already exists at that first
    // construction.
    static const bool hooked = [] {
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { cancelAllSends(1000); });
        return true;
    }();
    Q_UNUSED(hooked);
}

FeedbackSender::~FeedbackSender()
{
    cancel();
}

void FeedbackSender::start(const RemoteEndpoint &endpoint, const RemoteReport &report)
{
    // Starting again drops the previous send first, so its outcome is never emitted.
    cancel();
    auto task = std::make_shared<Task>();
    track(task);
    m_task = task;
    // The lambda holds its own copies of the task, endpoint and report, so the thread needs
    // nothing from the sender once detached.
    std::thread([task, endpoint, report] {
        RemoteOutcome outcome = sendRemoteReport(endpoint, report, &task->cancel);
        {
            std::lock_guard lock(task->mutex);
            task->outcome = std::move(outcome);
            task->done = true;
        }
        task->cv.notify_all();
    }).detach();
    m_poll.start();
}

bool FeedbackSender::isRunning() const
{
    return m_task != nullptr;
}

void FeedbackSender::cancel()
{
    if (m_task)
        m_task->cancel = true;
    // With m_task cleared, poll() returns at once, which is why finished() never follows a cancel.
    m_task.reset();
    m_poll.stop();
}

void FeedbackSender::poll()
{
    if (!m_task)
        return;
    RemoteOutcome outcome;
    {
        std::lock_guard lock(m_task->mutex);
        // The worker may still be writing the outcome; the lock together with done keeps that
        // outcome from being read half-written.
        if (!m_task->done)
            return;
        outcome = m_task->outcome;
    }
    m_task.reset();
    m_poll.stop();
    Q_EMIT finished(outcome);
}

bool cancelAllSends(int waitMs)
{
    std::vector<std::shared_ptr<FeedbackSender::Task>> running;
    {
        std::lock_guard lock(g_tasksMutex);
        for (const auto &w : g_tasks)
            if (auto t = w.lock())
                running.push_back(std::move(t));
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bool allDone = true;
    // Every task is flagged before any wait, so all the sends wind down at the same time. One
    // shared deadline bounds the whole call: with waitMs 1000 and three sends, it waits about a
    // second, not three.
    for (const auto &t : running)
        t->cancel = true;
    for (const auto &t : running) {
        std::unique_lock lock(t->mutex);
        // The wait comes before && so that each task is still waited for after an earlier one
        // timed out. wait_until with a predicate returns the predicate, that is, whether that task
        // finished.
        allDone = t->cv.wait_until(lock, until, [&] { return t->done; }) && allDone;
    }
    return allDone;
}

} // namespace feedback
