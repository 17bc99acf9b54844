#pragma once

// Fits the memory model's weights to the candidate's log when a fit is due
// (MemoryWeights.h), on a thread of its own, so the program stays usable
// for the seconds a long log takes. What the fit needs is read from the
// database on the caller's thread first, since every window shares its one
// connection there; the fit itself touches no database; its outcome is
// kept, again on the caller's thread, when it is done.
//
// The database must outlive the fitter; destroying the fitter stops a fit
// under way and waits for its thread, keeping nothing.

#include <QObject>

#include <atomic>
#include <memory>

class QThread;

namespace store {
class Database;
}

namespace study {

class WeightsFitter : public QObject {
    Q_OBJECT
public:
    explicit WeightsFitter(QObject *parent = nullptr);
    ~WeightsFitter() override;

    // Starts a fit of `db`'s log when one is due and none is running;
    // whether one was started. A database that cannot be read or keep
    // weights starts none.
    bool startIfDue(store::Database &db);
    bool running() const { return m_thread != nullptr; }

Q_SIGNALS:
    // The fit has ended and its outcome is kept (`kept` false when it could
    // not be written).
    void finished(bool kept);

private:
    struct Run;
    void done();

    std::atomic<bool> m_stop{false};
    QThread *m_thread = nullptr;
    std::shared_ptr<Run> m_run;
    store::Database *m_db = nullptr;
};

} // namespace study
