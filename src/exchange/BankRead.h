#pragma once

// Reading the bank's questions back into items, for exports and for telling
// an imported question from one the chapter already holds.

#include "exchange/Items.h"

namespace store {
class Database;
}

namespace exchange {

// Which questions to read.
struct Selection {
    enum class Scope { Bank, Chapter, Collection };
    Scope scope = Scope::Bank;
    qint64 treeId = 0;   // Chapter: this node and every node below it
    int collectKind = 0; // Collection: 1 favourites, 2 notes, 3 wrong answers
};

struct ReadResult {
    std::vector<Item> items;
    std::vector<Problem> skipped; // chapters and rows no exchange format carries (free text, reading groups)
};

// The selected questions in the order the bank shows them: chapters in tree
// order, each chapter's items by their numbers. A collection takes each
// collected question with its group (the group's other questions left out
// unless the group itself is collected).
ReadResult readItems(store::Database &db, const Selection &selection, const Progress &progress = {});

// One chapter's items, without their chapter path. Rows no exchange format
// carries (free-text groups of a mixed chapter) are listed in `left`.
std::vector<Item> readChapterItems(store::Database &db, qint64 treeId, int nodeKind, std::vector<Problem> *left = nullptr);

// Where exports find the pictures of the bank's questions: the bank's own
// (ztpage://page/media/…) and those of the program folder that older
// questions name by a relative address ("images/ct-1.png").
PictureSource bankPictures(const store::Database &db);

// The HTML a shared-option group's stem holds its options in, after any
// lead-in: "<p>A．…<br/>B．…</p>". Read back by splitSharedOptionStem.
QString sharedOptionStem(const QString &leadIn, const QStringList &options);
// The lead-in and options of such a stem; false when it is not of that form.
bool splitSharedOptionStem(const QString &stem, QString &leadIn, QStringList &options);

// The text that decides whether two items are the same question: kind, stems
// and options, with runs of white space folded.
QString itemKey(const Item &item);

} // namespace exchange
