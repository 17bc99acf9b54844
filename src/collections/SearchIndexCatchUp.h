#pragma once

// The search index brought up to date after an import (SearchIndex.h) away
// from the window: on a thread of its own with a connection of its own to
// the same file, since a connection belongs to the thread that opened it.
// Until it is done the search scans, so nothing waits for it.

#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace collections {

class SearchIndexCatchUp : public QObject {
    Q_OBJECT
public:
    // `path` and `key` open the file the program uses.
    SearchIndexCatchUp(QString path, QString key, QObject *parent = nullptr);
    // Stops a catch-up under way and waits for its thread, which ends at
    // its next document.
    ~SearchIndexCatchUp() override;

    // Starts a catch-up; nothing when one is running. One that finds the
    // index lacking nothing ends at once.
    void start();
    bool isRunning() const { return m_thread != nullptr; }
    // Stops the catch-up under way: the slice it was writing is undone, the
    // finished ones stay, and neither finished nor failed follows. Wanted
    // before anything else writes many rows or replaces the file.
    void stop();

Q_SIGNALS:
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

} // namespace collections
