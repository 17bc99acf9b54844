/*
 * Runs the exam countdown from timestamps on base::Clock: start() records the moment and the
 * seconds left, and secondsLeft() derives the time left from the seconds elapsed since then.
 */
#include "exam/ExamClock.h"

#include "base/Clock.h"

#include <algorithm>

namespace exam {

ExamClock::ExamClock(int minutes) : m_seconds(minutes * 60), m_startSeconds(m_seconds), m_frozen(m_seconds) {}

void ExamClock::start()
{
    start(m_seconds);
}

void ExamClock::start(int secondsLeft)
{
    // A resumed exam's seconds are clamped to 0..the full time, so a bad saved value never adds
    // time.
    m_startSeconds = std::clamp(secondsLeft, 0, m_seconds);
    m_started = base::Clock::now();
    m_running = true;
}

void ExamClock::stop()
{
    m_frozen = secondsLeft();
    m_running = false;
}

int ExamClock::secondsLeft() const
{
    if (!m_running)
        return m_frozen;
    const qint64 elapsed = std::max<qint64>(0, m_started.msecsTo(base::Clock::now()));
    return static_cast<int>(std::max<qint64>(0, m_startSeconds - elapsed / 1000));
}

int ExamClock::minutesLeft() const
{
    // Rounds up: 5399 seconds gives 90 and 60 gives 1.
    return (secondsLeft() + 59) / 60;
}

} // namespace exam
