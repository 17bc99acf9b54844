#include "exam/RandomSource.h"

#include "base/Clock.h"

namespace exam {

RandomSource RandomSource::fromClock()
{
    return RandomSource(static_cast<quint64>(base::Clock::now().toMSecsSinceEpoch()));
}

quint64 RandomSource::next()
{
    m_state += 0x9E3779B97F4A7C15ULL;
    quint64 z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

quint64 RandomSource::below(quint64 bound)
{
    Q_ASSERT(bound > 0);
    // Reject the top slice that would make low values more likely than high ones.
    const quint64 limit = ~quint64{0} - (~quint64{0} % bound);
    quint64 value = next();
    while (value >= limit)
        value = next();
    return value % bound;
}

} // namespace exam
