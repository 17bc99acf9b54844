#pragma once

// The question-number board of the exam window: one title per part of
// problem_type_config (stored order) and one cell per question, placed by
// the board's fixed rules of positions, gaps and steps.

#include <QList>
#include <QRect>
#include <QString>

namespace store {
class Database;
}

namespace exam {

struct BoardTitle {
    QString text;
    QRect geometry;
};

struct BoardCell {
    int number = 0;    // question number: the cell's tag and name suffix
    QString caption;   // the question's serino; empty when the paper has no such question
    QRect geometry;
};

struct BoardLayout {
    QList<BoardTitle> titles;
    QList<BoardCell> cells;
    int bottom = 0; // lowest edge of anything placed
};

inline constexpr int kCellWidth = 30;
inline constexpr int kCellHeight = 28;
inline constexpr int kBoardWidth = 219;

// Gap between a part's title line and its first row of cells, by its count.
int cellGap(int count);
// How far the running position moves after a part of `count` questions.
int partStep(int count);

// Reads the parts and the paper and places everything.
BoardLayout BuildCard(store::Database &db);

} // namespace exam
