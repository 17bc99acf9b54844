#pragma once

// Runs one remote send on a thread of its own, so the window that asked
// stays responsive while the server takes its time. The window hears the
// outcome through finished(), on its own thread.
//
// The worker thread touches nothing but the send's own shared record, so
// a window may go away (cancelling its send) without waiting for it; the
// send stops within about a second, connection attempt included. At the
// program's end, unfinished sends are cancelled and given a moment to stop.

#include "feedback/RemoteFeedback.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace feedback {

class FeedbackSender : public QObject {
    Q_OBJECT
public:
    explicit FeedbackSender(QObject *parent = nullptr);
    // Cancels a send still running.
    ~FeedbackSender() override;

    // Starts sending; one send at a time per sender.
    void start(const RemoteEndpoint &endpoint, const RemoteReport &report);
    bool isRunning() const;
    // Asks a running send to stop; finished() does not follow.
    void cancel();

    struct Task;

Q_SIGNALS:
    void finished(const feedback::RemoteOutcome &outcome);

private:
    void poll();

    std::shared_ptr<Task> m_task;
    QTimer m_poll;
};

// Cancels every send still running and waits for them at most `waitMs`;
// true when none is left running.
bool cancelAllSends(int waitMs);

} // namespace feedback
