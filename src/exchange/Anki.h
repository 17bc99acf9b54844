#pragma once

// Decks for Anki-compatible review apps: the classic .apkg package.

#include "exchange/Items.h"

namespace exchange {

// Writes `items` as a deck named `deckName` ("::" names sub-decks) at
// `path`: one note per question, in the order given. Throws ExchangeError
// naming `path` when the deck name is blank or the file cannot be written,
// and Cancelled when `progress` (called after each item) says so; either way
// a file already at `path` stays as it was. The pictures `pictures` finds
// for the questions' <img>s go into the deck's media.
void writeAnkiPackage(const std::vector<Item> &items, const QString &deckName, const QString &path,
                      const Progress &progress = {}, const PictureSource &pictures = {});

} // namespace exchange
