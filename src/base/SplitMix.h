#pragma once

// A small seeded generator of our own (SplitMix64): a seed gives the same
// draws on every build, which <random>'s distributions do not promise
// across standard libraries — a seed then names the same set, band or draw.

#include <QtGlobal>

namespace base {

class SplitMix {
public:
    explicit SplitMix(quint64 seed) : m_state(seed) {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // In [0, 1), on 53 bits.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    // In [0, n); the bias of the remainder is below n / 2^64.
    quint64 below(quint64 n) { return next() % n; }

private:
    quint64 m_state;
};

} // namespace base
