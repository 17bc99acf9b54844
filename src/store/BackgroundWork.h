#pragma once

// Work on the database away from the window: on a thread of its own with a
// connection of its own to the same file, since a connection belongs to the
// thread that opened it. The window stays free to scroll, move and close
// meanwhile; what the work tells comes back as signals on this object's
// thread.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace store {

class Database;

class BackgroundWork : public QObject {
    Q_OBJECT
public:
    // Told the work's progress in per mille; returns false once the work is
    // to stop. The work calls it often (every thousand rows or so).
    using GoOn = std::function<bool(int permille)>;
    // Returns true when it finished, false when it stopped on being told to;
    // a store::DbError it throws is told by failed().
    using Work = std::function<bool(Database &db, const GoOn &goOn)>;

    // `path` and `key` open the file; `name` names the thread and the log lines.
    BackgroundWork(QString path, QString key, QString name, Work work, QObject *parent = nullptr);
    // Stops work under way and waits for its thread, which ends at its next
    // progress step.
    ~BackgroundWork() override;

    // Starts the work; nothing when it is running.
    void start();
    bool isRunning() const { return m_thread != nullptr; }
    // Stops the work under way: neither finished nor failed follows.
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
    QString m_name;
    Work m_work;
    std::shared_ptr<Run> m_run;
    QThread *m_thread = nullptr;
};

} // namespace store
