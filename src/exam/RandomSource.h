#pragma once

// The exam's own pseudo-random source. Its output is fixed by its seed alone
// (splitmix64 with unbiased bounded draws), so a seeded paper comes out the
// same on every machine and standard library.

#include <QtGlobal>

namespace exam {

class RandomSource {
public:
    explicit RandomSource(quint64 seed) : m_state(seed) {}

    // Seeded from the program's clock: a new sequence for every exam.
    static RandomSource fromClock();

    quint64 next();
    // Uniform in [0, bound); bound must be positive.
    quint64 below(quint64 bound);

private:
    quint64 m_state;
};

} // namespace exam
