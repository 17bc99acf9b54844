/*
 * Runs the weights fit in the background. startIfDue reads the material on the calling thread,
 * checks a fit is due, and starts a QThread that only computes. done then runs on this object's
 * thread, keeps the report in the database unless the fit was stopped, and emits finished. A
 * non-null m_thread marks a fit in progress, and m_stop reaches the fit through FitOptions.
 */
#include "study/WeightsFitter.h"

#include "base/Clock.h"
#include "store/Database.h"
#include "study/MemoryWeights.h"
#include "study/StudyLog.h"

#include <QThread>

namespace study {

// Shared by this object and the thread's lambda, so the material and the report live as long as
// either holds them.
struct WeightsFitter::Run {
    FitMaterial material;
    fsrs::FitReport report;
};

WeightsFitter::WeightsFitter(QObject *parent) : QObject(parent) {}

WeightsFitter::~WeightsFitter()
{
    if (!m_thread)
        return;
    // Sets the stop flag, then waits, so the thread never outlives m_stop, which it reads through
    // a pointer.
    m_stop = true;
    m_thread->wait();
    delete m_thread;
}

bool WeightsFitter::startIfDue(store::Database &db)
{
    // One fit at a time, and none on a database that cannot be written.
    if (m_thread || db.isReadOnly())
        return false;
    auto run = std::make_shared<Run>();
    try {
        // Without this table no weights can be kept, so no fit starts.
        if (!db.tableExists(QStringLiteral("ZT_STUDY_WEIGHTS")))
            return false;
        run->material = readFitMaterial(db);
    } catch (const store::DbError &e) {
        qCWarning(lcStudy) << "the log could not be read for a fit of the memory weights:" << e.message();
        return false;
    }
    if (!fitDue(recallAnswerCount(run->material.history), run->material.kept))
        return false;
    m_db = &db;
    m_run = run;
    m_stop = false;
    // The lambda gets a pointer to the member flag; the destructor's wait keeps it valid for the
    // thread's life.
    const std::atomic<bool> *stop = &m_stop;
    m_thread = QThread::create([run, stop] {
        fsrs::FitOptions options;
        options.stop = stop;
        run->report = fsrs::fitWeights(run->material.history, run->material.guess, options);
    });
    m_thread->setObjectName(QStringLiteral("WeightsFit"));
    // Queued to this object's thread: the outcome is kept where the
    // connection lives.
    connect(m_thread, &QThread::finished, this, &WeightsFitter::done, Qt::QueuedConnection);
    qCInfo(lcStudy) << "fitting the memory weights to" << recallAnswerCount(run->material.history)
                    << "answers on a thread of its own";
    m_thread->start(QThread::LowPriority);
    return true;
}

void WeightsFitter::done()
{
    QThread *thread = m_thread;
    m_thread = nullptr;
    // The thread has signalled finished; the wait makes sure it has ended before deleteLater.
    thread->wait();
    thread->deleteLater();
    const std::shared_ptr<Run> run = std::move(m_run);
    // A stopped fit keeps nothing and emits nothing.
    if (run->report.outcome == fsrs::FitOutcome::Stopped)
        return;
    bool kept = false;
    try {
        keepFit(*m_db, run->report, base::Clock::now());
        kept = true;
        qCInfo(lcStudy) << "memory weights fitted:" << (run->report.outcome == fsrs::FitOutcome::Fitted
                                                             ? "the fit is used"
                                                             : "the defaults stay");
    } catch (const store::DbError &e) {
        qCWarning(lcStudy) << "the fitted memory weights were not kept:" << e.message();
    }
    Q_EMIT finished(kept);
}

} // namespace study
