#include "exam/ExamClock.h"

#include "base/Clock.h"

#include <algorithm>

namespace exam {

ExamClock::ExamClock(int minutes) : m_minutes(minutes), m_frozen(minutes) {}

void ExamClock::start()
{
    m_started = base::Clock::now();
    m_running = true;
}

void ExamClock::stop()
{
    m_frozen = minutesLeft();
    m_running = false;
}

int ExamClock::minutesLeft() const
{
    if (!m_running)
        return m_frozen;
    const qint64 elapsed = std::max<qint64>(0, m_started.msecsTo(base::Clock::now()));
    return static_cast<int>(std::max<qint64>(0, m_minutes - elapsed / 60000));
}

} // namespace exam
