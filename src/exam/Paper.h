#pragma once

// The simulated exam's paper: a random draw from the question bank copied into
// ICOM_Person_Machine (one row per drawn item and per sub-question) and
// ICOM_Person_Machine_Answer (their options). The exam window and the scoring
// address questions by the rows' LSID, so the numbering here is the exam's
// addressing scheme.

#include <QtGlobal>

#include <array>

namespace store {
class Database;
}

namespace exam {

class RandomSource;

// One part of the paper: what is drawn, where from, and where its numbers start.
struct PaperPart {
    int kind;           // LEVEL_TYPE of the drawn row: 1, 8, 3 or 7
    int subKind;        // LEVEL_TYPE of its sub-questions: 0 (none), 98, 93 or 97
    int count;          // items drawn
    int firstItemLsid;  // LSID of the block's first drawn item
};

inline constexpr std::array<PaperPart, 4> kPaperParts{{
    {1, 0, 20, 1},
    {8, 98, 5, 21},
    {3, 93, 5, 26},
    {7, 97, 5, 31},
}};

struct PaperSummary {
    std::array<int, 4> drawn{};     // items drawn per part, in paper order
    std::array<int, 4> questions{}; // answerable question rows per part
    int questionCount = 0;          // question rows in all: LSID 1..questionCount
};

// Empties both working tables and draws a new paper into them, all in one
// transaction: when anything fails the previous paper stays as it was and the
// DbError propagates. The scores table is not touched.
PaperSummary assemblePaper(store::Database &db, RandomSource &random);

} // namespace exam
