/*
 * Runs a Work function on its own thread with its own Database connection, and relays its
 * progress, failure or completion as calls queued to this object's thread. Each start creates a
 * shared Run; a queued call is delivered only while m_run is still that Run, so after stop or end
 * nothing from an older run is emitted. stop raises the Run's flag, which the worker sees at its
 * next progress step, then waits for the thread.
 */
#include "store/BackgroundWork.h"

#include "store/Database.h"
#include "store/StoreLog.h"

#include <QThread>

#include <atomic>

namespace store {

struct BackgroundWork::Run {
    std::atomic<bool> stopped{false};
    // The last per mille posted, so reports of 5, 5, 6 post only twice; only the worker thread
    // touches it.
    int told = -1; // the worker's alone
};

BackgroundWork::BackgroundWork(QString path, QString key, QString name, Work work, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_key(std::move(key)), m_name(std::move(name)), m_work(std::move(work))
{
}

BackgroundWork::~BackgroundWork()
{
    stop();
}

void BackgroundWork::start()
{
    if (m_thread)
        return;
    auto run = std::make_shared<Run>();
    m_run = run;
    // Results come back as calls queued to this object on its own thread;
    // a run this object has let go of (stopped) is not heard any more.
    auto post = [this, run](std::function<void()> call) {
        QMetaObject::invokeMethod(
            this,
            [this, run, call = std::move(call)] {
                if (m_run == run)
                    call();
            },
            Qt::QueuedConnection);
    };
    m_thread = QThread::create([this, run, post, path = m_path, key = m_key, name = m_name, work = m_work] {
        QString error;
        bool done = false;
        try {
            Database db;
            db.open(path, key);
            // done stays false when the work throws or stops on being told to, so then finished is
            // not emitted.
            done = work(db, [&](int permille) {
                if (run->stopped)
                    return false;
                if (permille != run->told) {
                    run->told = permille;
                    post([this, permille] { Q_EMIT progressed(permille); });
                }
                return true;
            });
        } catch (const DbError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        if (!error.isEmpty())
            qCWarning(lcStore) << name << "not done:" << error;
        post([this, run, done, error] {
            // end runs before the signals, so their handlers see isRunning false and may start
            // again.
            end(run);
            if (!error.isEmpty())
                Q_EMIT failed(error);
            else if (done)
                Q_EMIT finished();
        });
    });
    m_thread->setObjectName(m_name);
    m_thread->start(QThread::LowPriority);
}

void BackgroundWork::end(const std::shared_ptr<Run> &run)
{
    if (m_run != run)
        return;
    if (m_thread) {
        // Blocks until the worker returns, which for a stopped run is at its next progress step.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_run.reset();
}

void BackgroundWork::stop()
{
    const std::shared_ptr<Run> run = m_run;
    if (!run)
        return;
    run->stopped = true;
    qCInfo(lcStore) << m_name << "stopped";
    end(run);
}

} // namespace store
