#include "collections/SearchIndexCatchUp.h"

#include "collections/CollectionsLog.h"
#include "collections/SearchIndex.h"
#include "store/Database.h"

#include <QThread>

#include <atomic>

namespace collections {

struct SearchIndexCatchUp::Run {
    std::atomic<bool> stopped{false};
};

SearchIndexCatchUp::SearchIndexCatchUp(QString path, QString key, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_key(std::move(key))
{
}

SearchIndexCatchUp::~SearchIndexCatchUp()
{
    stop();
}

void SearchIndexCatchUp::start()
{
    if (m_thread)
        return;
    auto run = std::make_shared<Run>();
    m_run = run;
    m_thread = QThread::create([this, run, path = m_path, key = m_key] {
        QString error;
        bool done = false;
        try {
            store::Database db;
            db.open(path, key);
            done = catchUpSearchIndex(db, [&run] { return !run->stopped.load(); });
        } catch (const store::DbError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        if (!error.isEmpty())
            qCWarning(lcCollections) << "search index not brought up to date:" << error;
        // Told as a call queued to this object on its own thread; a run this
        // object has let go of (stopped) is not heard any more.
        QMetaObject::invokeMethod(
            this,
            [this, run, done, error] {
                if (m_run != run)
                    return;
                end(run);
                if (!error.isEmpty())
                    Q_EMIT failed(error);
                else if (done)
                    Q_EMIT finished();
            },
            Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("search index"));
    m_thread->start(QThread::LowPriority);
}

void SearchIndexCatchUp::end(const std::shared_ptr<Run> &run)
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

void SearchIndexCatchUp::stop()
{
    const std::shared_ptr<Run> run = m_run;
    if (!run)
        return;
    run->stopped = true;
    end(run);
    qCInfo(lcCollections) << "search index catch-up stopped";
}

} // namespace collections
