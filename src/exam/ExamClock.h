#pragma once

// The exam's countdown, read from the program's clock (base::Clock) rather
// than counted in timer ticks, so a late or missed tick never stretches the
// exam and tests can move time on.

#include <QDateTime>

namespace exam {

class ExamClock {
public:
    explicit ExamClock(int minutes);

    // Starts (or restarts) the countdown at the clock's now.
    void start();
    // Freezes the minutes shown; a stopped clock never reaches zero again.
    void stop();
    bool isRunning() const { return m_running; }

    // Whole minutes left, counting down one per full minute since start;
    // 0 at the end, and the value at stop() once stopped.
    int minutesLeft() const;
    bool expired() const { return minutesLeft() == 0; }

private:
    int m_minutes;
    QDateTime m_started;
    bool m_running = false;
    int m_frozen;
};

} // namespace exam
