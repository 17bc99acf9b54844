/*
 * Lays out the exam window's question-number board from the database. BuildCard walks
 * problem_type_config in stored order, counts each part's questions in ICOM_Person_Machine by
 * level_type, and places one title and a grid of cells per part. Question numbers run on across
 * parts through s, and each cell's caption is the serino of the row whose lsid is that number. y
 * is the running vertical position, moved by parts 3 and 7 and by partStep, while out.bottom
 * tracks the lowest edge placed.
 */
#include "exam/Board.h"

#include "store/Codes.h"
#include "store/Database.h"

namespace exam {

using store::Database;
using store::Statement;

// Tiers by count: 12 questions fall in the c <= 20 tier, so the first row sits 14 px below the
// line. From 41 questions on, the gap is negative and the first row rises above it.
int cellGap(int c)
{
    if (c <= 10)
        return 24;
    if (c <= 20)
        return 14;
    if (c <= 30)
        return 8;
    if (c <= 40)
        return 0;
    if (c <= 50)
        return -12;
    if (c <= 60)
        return -21;
    if (c <= 70)
        return -33;
    if (c <= 80)
        return -38;
    return 24;
}

int partStep(int c)
{
    if (c < 10)
        return 40;
    if (c < 20)
        return 120;
    if (c < 30)
        return 200;
    if (c < 40)
        return 220;
    if (c < 50)
        return 240;
    if (c < 60)
        return 800;
    if (c < 80)
        return 900;
    return 0;
}

BoardLayout BuildCard(Database &db)
{
    Statement parts = db.prepare(QStringLiteral("select * from problem_type_config"));
    Statement count = db.prepare(QStringLiteral("select count(*) from ICOM_Person_Machine where level_type =?1 "));
    Statement serino = db.prepare(QStringLiteral("select serino from ICOM_Person_Machine where level_type<>3 and "
                                                 "level_type<>7 and level_type<>8  and lsid=?1"));
    BoardLayout out;
    int y = 80;
    int s = 0;
    while (parts.next()) {
        const qint64 id = parts.integer(QStringLiteral("SUBJECT_TYPE_ID"));
        // The single-answer part counts its questions too: a short bank draws fewer than 20.
        int kind = store::PaperKind::Single;
        if (id == 3) {
            kind = store::PaperKind::SharedStemSub;
            y += 40;
        } else if (id == 7) {
            kind = store::PaperKind::CaseAnalysisSub;
            y += 60;
        } else if (id == 8) {
            kind = store::PaperKind::SharedOptionSub;
        }
        count.bind(1, kind);
        const int c = count.next() ? static_cast<int>(count.integer(0)) : 0;
        count.reset();

        BoardTitle title;
        title.text = parts.text(QStringLiteral("SUBJECT_TYPE_TITLE"));
        // Part 7 moved y by 60 rather than 40, so its title sits 58 above y. A 30 px high box ends
        // at top + 29.
        title.geometry = QRect(20, id == 7 ? y - 58 : y - 18, 100, 30);
        out.bottom = std::max(out.bottom, title.geometry.bottom());
        out.titles.append(title);

        const int g = cellGap(c);
        for (int i = 1; i <= c; ++i) {
            BoardCell cell;
            cell.number = s + i;
            serino.bind(1, cell.number);
            if (serino.next())
                cell.caption = serino.text(0);
            serino.reset();
            // Six cells per row, 34 px apart from x = 14, so the sixth ends at 214, inside
            // kBoardWidth. Rows step by c + g; for 12 questions that is 12 + 14 = 26.
            cell.geometry = QRect(((i - 1) % 6) * 34 + 14, y + g + ((i - 1) / 6) * (c + g), kCellWidth, kCellHeight);
            out.bottom = std::max(out.bottom, cell.geometry.bottom());
            out.cells.append(cell);
        }
        // Many questions draw the first row at or above the title's line
        // (the gap turns negative): the title moves up, clear of its cells,
        // rather than lie under them.
        if (c > 0) {
            // Worked: for the first part (y = 80) the title spans 62 to 91. With 45 questions, g =
            // -12 puts the first row at 68, so the title moves to end at 67.
            const int firstRow = out.cells[out.cells.size() - c].geometry.top();
            BoardTitle &placed = out.titles.last();
            if (placed.geometry.bottom() >= firstRow)
                placed.geometry.moveBottom(firstRow - 1);
        }
        s += c;
        y += partStep(c);
    }
    return out;
}

} // namespace exam
