#pragma once

// A workbook's number formats: a number cell is read as the spreadsheet
// shows it (10% rather than 0.1, 1:10 rather than 0.0486…, 2024/3/5 rather
// than 45356), so a sheet saved as .xlsx and as CSV gives the same text.

#include <QString>

#include <memory>
#include <vector>

namespace exchange {

// The format code a built-in format id stands for, as a spreadsheet program
// on a Chinese system shows it (ids 14 and 27–36, 50–58 differ by locale);
// a null string for General and for ids no program writes.
QString builtinNumberFormat(int id);

// A format code taken apart once, to format many cells.
class NumberFormat {
public:
    explicit NumberFormat(const QString &code);
    ~NumberFormat();
    NumberFormat(NumberFormat &&) noexcept;
    NumberFormat &operator=(NumberFormat &&) noexcept;

    // `value` as the format shows it; `date1904` for workbooks that count
    // days from 1904 rather than from 1900.
    QString format(double value, bool date1904 = false) const;

    struct Section;

private:
    std::vector<Section> m_sections;
};

// A number with the General format: up to 15 significant digits, no
// trailing zeros (3 rather than 3.0).
QString generalNumber(double value);

} // namespace exchange
