#pragma once

// The statistics' summary tables (Stats.h) brought up to date away from the
// window: on a thread of its own with a connection of its own to the same
// file, since a connection belongs to the thread that opened it. The
// window stays free to scroll, move and close meanwhile.

#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace study {

class SumsBuilder : public QObject {
    Q_OBJECT
public:
    // `path` and `key` open the file the window reads.
    SumsBuilder(QString path, QString key, QObject *parent = nullptr);
    // Stops a refresh under way and waits for its thread, which ends at its
    // next progress step (a refresh is told every thousand rows or so).
    ~SumsBuilder() override;

    // Starts a refresh; nothing when one is running.
    void start();
    bool isRunning() const { return m_thread != nullptr; }
    // Stops the refresh under way: it writes nothing, and neither finished
    // nor failed follows.
    void stop();

Q_SIGNALS:
    void progressed(int permille);
    void finished();
    void failed(const QString &message);

private:
    struct Run;
    void end(const std::shared_ptr<Run> &run);

    QString m_path;
    QString m_key;
    std::shared_ptr<Run> m_run;
    QThread *m_thread = nullptr;
};

// For tests: while held, a refresh waits at each progress step (stop()
// still ends it), so a test sees the window while the sums are built
// however fast the machine is.
namespace SumsBuilderSeam {
void hold(bool held);
}

} // namespace study
