/*
 * Keeps one optional fixed instant. While that instant is valid, now() returns it instead of the
 * system time; set, advance and reset change it.
 */
#include "base/Clock.h"

namespace base {

namespace {
QDateTime g_fixed;
}

QDateTime Clock::now()
{
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

void Clock::set(const QDateTime &fixed)
{
    g_fixed = fixed;
}

void Clock::advance(qint64 msecs)
{
    // When no instant is fixed, this starts from the real time and fixes the clock from then on.
    g_fixed = now().addMSecs(msecs);
}

void Clock::reset()
{
    g_fixed = QDateTime();
}

} // namespace base
