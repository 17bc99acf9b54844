#include "study/StatsSums.h"

#include "store/Database.h"
#include "study/Stats.h"
#include "study/StudyLog.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace study {

namespace {

std::mutex heldMutex;
std::condition_variable heldChanged;
bool held = false;

void waitWhileHeld(const std::atomic<bool> &stopped)
{
    std::unique_lock lock(heldMutex);
    heldChanged.wait(lock, [&stopped] { return !held || stopped.load(); });
}

} // namespace

namespace SumsBuilderSeam {
void hold(bool on)
{
    {
        std::lock_guard lock(heldMutex);
        held = on;
    }
    heldChanged.notify_all();
}
} // namespace SumsBuilderSeam

struct SumsBuilder::Run {
    std::atomic<bool> stopped{false};
    int told = -1; // the worker's alone
};

SumsBuilder::SumsBuilder(QString path, QString key, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_key(std::move(key))
{
}

SumsBuilder::~SumsBuilder()
{
    stop();
}

void SumsBuilder::start()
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
    m_thread = QThread::create([this, run, post, path = m_path, key = m_key] {
        QString error;
        bool done = false;
        try {
            store::Database db;
            db.open(path, key);
            done = refreshStudySums(db, [&](int permille) {
                waitWhileHeld(run->stopped);
                if (run->stopped)
                    return false;
                if (permille != run->told) {
                    run->told = permille;
                    post([this, permille] { Q_EMIT progressed(permille); });
                }
                return true;
            });
        } catch (const store::DbError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        if (!error.isEmpty())
            qCWarning(lcStudy) << "study sums not brought up to date:" << error;
        post([this, run, done, error] {
            end(run);
            if (!error.isEmpty())
                Q_EMIT failed(error);
            else if (done)
                Q_EMIT finished();
        });
    });
    m_thread->setObjectName(QStringLiteral("study sums"));
    m_thread->start(QThread::LowPriority);
}

void SumsBuilder::end(const std::shared_ptr<Run> &run)
{
    if (m_run != run)
        return;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_run.reset();
}

void SumsBuilder::stop()
{
    const std::shared_ptr<Run> run = m_run;
    if (!run)
        return;
    {
        // Under the seam's lock, so a worker about to wait sees it.
        std::lock_guard lock(heldMutex);
        run->stopped = true;
    }
    heldChanged.notify_all();
    qCInfo(lcStudy) << "study sums stopped";
    end(run);
}

} // namespace study
