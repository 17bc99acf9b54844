#pragma once

// The question template teachers fill in, read from an .xlsx workbook (its
// first sheet) or a CSV file: row 1 the header, then one row per question or
// group row. See the question-bank README for the columns and the kinds.

#include "exchange/Items.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace exchange {

// Limits that keep a hostile file from taking the machine: rows of a sheet
// (a question per row, so far beyond any bank) and characters of one cell.
inline constexpr int kMaxSheetRows = 500000;
inline constexpr int kMaxCellChars = 1000000;

// The template's columns: 章节, 题型, 组号, 题干, A … L, 答案, 解析, and an
// optional 题型名称 (the question-type heading, kept by our own exports).
enum Column { ChapterColumn, KindColumn, GroupColumn, StemColumn, FirstOptionColumn };
inline constexpr int kAnswerColumn = FirstOptionColumn + kMaxOptions;
inline constexpr int kExplainColumn = kAnswerColumn + 1;
inline constexpr int kTypeTitleColumn = kExplainColumn + 1;
inline constexpr int kTemplateColumns = kTypeTitleColumn + 1;
QStringList templateHeader();

struct SheetRow {
    int number = 0;       // the row's number as the spreadsheet shows it (1: the header)
    QStringList cells;    // column A first; shorter when the row ends early
    QStringList problems; // cells that cannot be read as they stand (a formula without its value)
};

struct Sheet {
    std::vector<SheetRow> rows;
};

// The first sheet of an .xlsx workbook: shared and inline strings, numbers
// as their cell's number format shows them (3 → "3", 0.1 as a percent →
// "10%", a time → "1:10", a date → "2024/3/5"), the cached value of formulas, merged
// ranges filled with their first cell's value. Throws ExchangeError naming
// the file for anything that is not a readable workbook or breaks a limit.
Sheet readXlsxSheet(const QString &path, const Progress &progress = {});

// A CSV file in UTF-8 (with or without its byte-order mark) or GB18030, the
// encoding found from the bytes; comma-separated (tab-separated when the
// header holds tabs and no comma), fields quoted as spreadsheets write them.
Sheet readCsv(const QString &path, const Progress &progress = {});
// The same from bytes already read; `file` names them in errors.
Sheet parseCsv(const QByteArray &bytes, const QString &file);

// The items of a filled-in template: checks the header, reads each row and
// forms the groups; rows that cannot form a sound item are refused with the
// reason.
ImportSet itemsFromSheet(const Sheet &sheet, const QString &file);

// A cell's text as the HTML fragment the bank stores: a cell that already
// holds markup (a tag or an entity) is taken as it is; plain text is escaped
// and its line breaks become <br/>.
QString cellToHtml(const QString &cell);
bool looksLikeHtml(const QString &text);

// The other way, for a person editing the sheet: a fragment of paragraphs,
// line breaks and text becomes that text with its line breaks; one whose
// markup carries meaning (pictures, sub- and superscripts, emphasis,
// tables, styles) stays markup, and so does text that would read back as
// markup. cellToHtml(cellFromHtml(f)) shows as f does.
QString cellFromHtml(const QString &html);

} // namespace exchange
