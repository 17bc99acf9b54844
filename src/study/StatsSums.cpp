#include "study/StatsSums.h"

#include "study/Stats.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace study {

namespace {

std::mutex heldMutex;
std::condition_variable heldChanged;
bool held = false;

// Waits while the seam holds the refresh; false once the work is told to
// stop meanwhile (asked between short waits, as a stop cannot wake it).
bool waitWhileHeld(const store::BackgroundWork::GoOn &goOn, int permille)
{
    std::unique_lock lock(heldMutex);
    while (held) {
        lock.unlock();
        if (!goOn(permille))
            return false;
        lock.lock();
        heldChanged.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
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

SumsBuilder::SumsBuilder(QString path, QString key, QObject *parent)
    : store::BackgroundWork(std::move(path), std::move(key), QStringLiteral("study sums"),
                            [](store::Database &db, const GoOn &goOn) {
                                return refreshStudySums(db, [&goOn](int permille) {
                                    return waitWhileHeld(goOn, permille) && goOn(permille);
                                });
                            },
                            parent)
{
}

} // namespace study
