#pragma once

// Taking questions out of the bank: the teacher's template as .xlsx, QTI
// content packages and Anki decks.

#include "exchange/BankRead.h"
#include "exchange/Items.h"

namespace store {
class Database;
}

namespace exchange {

enum class ExportFormat { Xlsx, Qti, Apkg };

// "xlsx", "qti", "apkg" → the format; nullopt for anything else.
std::optional<ExportFormat> exportFormatFromName(const QString &name);
QString exportSuffix(ExportFormat format);

// Writes `items` as the template's sheet (header row, then a row per
// question and per group row), each text as a person editing the sheet
// reads it (cellFromHtml). Items a sheet cannot hold (a text beyond a
// cell's 32,767 characters) are left out and listed in `left`. The file
// appears at `path` only once it is complete.
void writeXlsx(const std::vector<Item> &items, const QString &path, std::vector<Problem> *left = nullptr,
               const Progress &progress = {});

// The empty template with one example group of each kind.
std::vector<Item> templateExamples();
void writeTemplate(const QString &path);

struct ExportResult {
    int items = 0;
    int questions = 0;
    std::vector<Problem> left; // chapters and items the format cannot carry
};

// Reads the selection and writes it in `format` at `path`; `deckName` names
// an Anki deck. Throws ExchangeError (nothing selected, a file that cannot
// be written) and store::DbError.
ExportResult exportItems(store::Database &db, const Selection &selection, ExportFormat format, const QString &path,
                         const QString &deckName = {}, const Progress &progress = {});

} // namespace exchange
