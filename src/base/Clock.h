#pragma once

#include <QDateTime>

#include <functional>

namespace base {

// The one clock of the program. Tests set it to a fixed instant (log dates,
// the exam countdown, the exam clock) and put it back with reset().
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static void set(const QDateTime &fixed);
    static void advance(qint64 msecs);
    static void reset();
};

} // namespace base
