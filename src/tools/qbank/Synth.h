#pragma once

// A large synthetic question bank of the demo bank's shape, for benchmarks and
// load tests. The same seed gives the same rows on every machine.

#include "tools/qbank/BankModel.h"

namespace qbank {

struct SynthOptions {
    qint64 questions = 2000; // in the ordinary chapters, spread over the seven kinds
    quint64 seed = 1;
    // Optional benchmark places, absent unless asked for:
    int wideChapters = 0;   // chapters of node kSynthWideNode, kSynthWideChapterSize questions each
    int bigChapter = 0;     // questions of the single-answer chapter kSynthBigChapter
};

// Fixed places of the synthetic bank (documented in data/bank/README.md).
inline constexpr qint64 kSynthTopNode = 1;
inline constexpr qint64 kSynthBenchmarkNode = 2;      // second level: the two benchmark chapters
inline constexpr qint64 kSynthSingleChapter = 1001;   // 300 single-answer questions, 5 options each
inline constexpr qint64 kSynthExerciseChapter = 4001; // 300 rows of every exercise row kind
inline constexpr int kSynthBenchmarkSize = 300;
inline constexpr int kSynthChapterSize = 250;         // ordinary chapters hold at most this many questions
inline constexpr int kSynthMinimumPerKind = 10;
inline constexpr qint64 kSynthWideNode = 3;           // second level: SynthOptions::wideChapters chapters
inline constexpr int kSynthWideChapterSize = 20;      // its chapters take the seven kinds in turn
inline constexpr qint64 kSynthBigChapter = 1002;      // under the benchmark node: SynthOptions::bigChapter questions

// The n-th (1-based) chapter of the wide node.
constexpr qint64 synthWideChapter(int n) { return 5000000LL + n; }

// The second-level node of the ordinary chapters of a node kind: 10 + kind.
constexpr qint64 synthKindNode(int kind) { return 10 + kind; }
// The n-th (1-based) ordinary chapter of a node kind: kind * 100000 + n.
constexpr qint64 synthChapter(int kind, int n) { return kind * 100000LL + n; }

// A small, fully specified generator (splitmix64), so that a seed gives the
// same sequence whatever the standard library.
class SplitMix64 {
public:
    explicit SplitMix64(quint64 seed) : m_state(seed) {}
    quint64 next();
    // Uniform in [0, n); n > 0.
    int below(int n);
    // Uniform in [lo, hi].
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }

private:
    quint64 m_state;
};

Bank synthesize(const SynthOptions &options);

} // namespace qbank
