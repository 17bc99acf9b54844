/*
 * Places the numbered answer boxes of the practice column and builds its counter captions. Boxes
 * run six to a row, 30 px apart, and the row spacing comes from the size band the chapter's
 * question count falls into.
 */
#include "pages/PracticeLayout.h"

namespace pages {

namespace {

struct Band {
    // Bands are searched in order, so each band covers the totals above the previous band's bound,
    // up to this one.
    int upTo; // inclusive upper bound of the band
    int base;
    int offset;
};

constexpr Band kBands[] = {
    {20, 96, 15},   {30, 105, 5},   {50, 110, 0},   {60, 130, -20},  {70, 140, -30},
    {80, 150, -40}, {90, 170, -55}, {100, 180, -60}, {110, 180, -70},
};
// The upTo of this fallback band is never read; bandFor returns it for any total above 110.
constexpr Band kAbove110{0, 200, -90};

// Returns the first band whose bound is at least the total, e.g. 25 gives {30, 105, 5}; zero or
// negative totals fall in the first band.
const Band &bandFor(int total)
{
    for (const Band &b : kBands)
        if (total <= b.upTo)
            return b;
    return kAbove110;
}

} // namespace

QPoint boxPosition(int n, int total)
{
    const Band &b = bandFor(total);
    const int left = ((n - 1) % 6) * 30 + 10;
    // Row pitch is total + offset. For n=7, total=25: left = 0*30+10 = 10, top = 1*(25+5)+105+5 =
    // 140, while box 1 sits at (10, 110).
    const int top = ((n - 1) / 6) * (total + b.offset) + b.base + b.offset;
    return {left, top};
}

QString doneText(int done)
{
    return QStringLiteral("已完成：") + QString::number(done) + QStringLiteral("题");
}

QString notDoneText(int notDone)
{
    return QStringLiteral("未完成：") + QString::number(notDone) + QStringLiteral("题");
}

QString totalText(int total)
{
    return QStringLiteral("共    计：") + QString::number(total) + QStringLiteral("题");
}

} // namespace pages
