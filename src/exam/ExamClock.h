#pragma once

// The exam's countdown, read from the program's clock (base::Clock) rather
// than counted in timer ticks, so a late or missed tick never stretches the
// exam and tests can move time on.

#include <QDateTime>

namespace exam {

class ExamClock {
public:
    explicit ExamClock(int minutes);

    // Starts (or restarts) the countdown at the clock's now, with the whole
    // time or, for an exam taken up again, the seconds that were left.
    void start();
    void start(int secondsLeft);
    // Freezes the time shown; a stopped clock never reaches zero again.
    void stop();
    bool isRunning() const { return m_running; }

    // Seconds left; 0 at the end, and the value at stop() once stopped.
    int secondsLeft() const;
    // Whole minutes shown: one less per full minute gone, so the full time
    // shows for the first minute and 0 only at the very end.
    int minutesLeft() const;
    bool expired() const { return secondsLeft() == 0; }

private:
    int m_seconds;
    QDateTime m_started;
    int m_startSeconds;
    bool m_running = false;
    int m_frozen;
};

} // namespace exam
