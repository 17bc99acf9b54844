/*
 * Reads the first worksheet of a zipped spreadsheet workbook, or a comma- or tab-separated text
 * file, into a Sheet of numbered rows of cell text, then turns such a sheet into an ImportSet of
 * question items. For a workbook, locateParts follows the workbook's relationships to the first
 * sheet, the shared strings and the styles. The sheet XML is then streamed once, and each cell's
 * type is turned into the text the sheet shows, using the shared strings and CellFormats;
 * applyMerges copies merged values last. parseCsv picks the encoding and separator and splits
 * quoted fields, and readCsv adds file and size checks around it. itemsFromSheet matches the
 * header row against templateHeader, builds single or grouped items, and moves any item with
 * problems to the refused list; cellToHtml and cellFromHtml carry cell text to and from the small
 * HTML the items hold.
 */
#include "exchange/Sheet.h"

#include "exchange/ExchangeLog.h"
#include "exchange/SheetFormat.h"
#include "exchange/SheetXml.h"
#include "exchange/Xml.h"
#include "exchange/Zip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <functional>

namespace exchange {

namespace {

// Namespace of the id attribute on a workbook's sheet elements; the lookup below uses it instead
// of a prefix, so any prefix the file binds to it works.
constexpr char16_t kRelationshipsNs[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Paths in messages use the platform's own separators.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Every reading failure goes through here as one ExchangeError: the shown path, a full-width
// colon, then the problem; callers never receive a partial sheet.
[[noreturn]] void refuse(const QString &file, const QString &problem)
{
    throw ExchangeError(QStringLiteral("%1：%2").arg(shown(file), problem));
}

QString columnName(int column)
{
    QString out;
    // Bijective base 26: column 27 gives c=28, (28-1)%26=1 → 'B', then c=27/26=1, (1-1)%26=0 → 'A'
    // prepended, so "AB"; column 0 gives "A".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        out.prepend(QChar(u'A' + (c - 1) % 26));
    return out;
}

// The two unit overloads let parseCellRef read both QStringView and QByteArrayView with one
// template.
char16_t unit(QChar c)
{
    return c.unicode();
}

char16_t unit(char c)
{
    // Going through unsigned char keeps bytes above 0x7F positive, so they never fall in the
    // letter or digit ranges.
    return static_cast<unsigned char>(c);
}

// "AB12" → column 27 (0-based) and row 12; false when it is no cell reference.
template <typename View>
bool parseCellRef(View ref, int &column, int &row)
{
    qsizetype i = 0;
    qint64 c = 0;
    // Only uppercase letters and then digits are accepted; lowercase letters, a '$' or a space
    // make the reference fail.
    while (i < ref.size() && unit(ref[i]) >= u'A' && unit(ref[i]) <= u'Z') {
        c = c * 26 + (unit(ref[i]) - u'A' + 1);
        // Checking while accumulating keeps c small, so a long run of letters cannot overflow.
        if (c > 16384) // the widest sheet a workbook may have
            return false;
        ++i;
    }
    // No letters (i == 0) or no digits after them, as in "AB", is no reference.
    if (i == 0 || i == ref.size())
        return false;
    qint64 r = 0;
    for (; i < ref.size(); ++i) {
        if (unit(ref[i]) < u'0' || unit(ref[i]) > u'9')
            return false;
        r = r * 10 + (unit(ref[i]) - u'0');
        // The same bound for rows, checked per digit so long digit runs cannot overflow.
        if (r > 1048576)
            return false;
    }
    // Row 0, as in "A0", is rejected.
    if (r < 1)
        return false;
    // Letters count from 1, columns from 0: "AB12" sums to c=1*26+2=28, so column 27 and row 12.
    column = static_cast<int>(c - 1);
    row = static_cast<int>(r);
    return true;
}

// The path of a part a relationship points to, from the folder of the part
// that holds the relationship; empty when it leaves the package.
QString resolvePart(const QString &baseFolder, const QString &target)
{
    // A leading slash is relative to the package root; otherwise the base folder is joined, e.g.
    // "xl/" + "worksheets/sheet1.xml".
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : baseFolder + target;
    QStringList out;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // A ".." above the root gives an empty path: from "xl/", "../../x" pops "xl" and then
            // has nothing left to pop.
            if (out.isEmpty())
                return {};
            out.removeLast();
            continue;
        }
        out << part;
    }
    return out.join(QLatin1Char('/'));
}

// The part paths locateParts finds; an empty sharedStringsPart or stylesPart means the workbook
// has none usable.
struct Workbook {
    QString sheetPart;
    QString sharedStringsPart;
    QString stylesPart;
    bool date1904 = false; // days counted from 1904 rather than from 1900
};

Workbook locateParts(ZipReader &zip, const QString &file)
{
    if (!zip.contains(QStringLiteral("xl/workbook.xml")))
        refuse(file, QStringLiteral("不是Excel工作簿（.xlsx），缺少xl/workbook.xml"));
    QString firstSheetId;
    Workbook out;
    {
        XmlReader xml(zip.read(QStringLiteral("xl/workbook.xml")), file, QStringLiteral("xl/workbook.xml"));
        // The loop stops as soon as the first sheet's id is found, so only the first sheet in
        // workbook order is used, and a workbookPr that comes after it is not read.
        while (!xml.atEnd() && firstSheetId.isEmpty()) {
            if (xml.next() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"sheet") {
                firstSheetId = xml.stream().attributes().value(QString::fromUtf16(kRelationshipsNs), QStringLiteral("id")).toString();
            } else if (xml.name() == u"workbookPr") {
                const QString v = xml.attribute(QStringLiteral("date1904"));
                // Both "1" and "true" select the 1904 system; any other value, or no attribute,
                // keeps the 1900 one.
                out.date1904 = v == u"1" || v == u"true";
            }
        }
    }
    if (firstSheetId.isEmpty())
        refuse(file, QStringLiteral("工作簿里没有工作表"));
    const QString rels = QStringLiteral("xl/_rels/workbook.xml.rels");
    if (!zip.contains(rels))
        refuse(file, QStringLiteral("不是完整的Excel工作簿，缺少%1").arg(rels));
    XmlReader xml(zip.read(rels), file, rels);
    while (!xml.atEnd()) {
        if (xml.next() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const QString id = xml.attribute(QStringLiteral("Id"));
        const QString type = xml.attribute(QStringLiteral("Type"));
        // Targets are resolved from "xl/" because these relationships belong to xl/workbook.xml.
        const QString target = resolvePart(QStringLiteral("xl/"), xml.attribute(QStringLiteral("Target")));
        // The id is matched first, so the sheet's relationship is never taken as shared strings or
        // styles; when a type occurs more than once, the last one wins.
        if (id == firstSheetId)
            out.sheetPart = target;
        else if (type.endsWith(QLatin1String("/sharedStrings")))
            out.sharedStringsPart = target;
        else if (type.endsWith(QLatin1String("/styles")))
            out.stylesPart = target;
    }
    // A sheet target that left the package resolved to empty and is refused here as well.
    if (out.sheetPart.isEmpty() || !zip.contains(out.sheetPart))
        refuse(file, QStringLiteral("找不到第一张工作表"));
    // A missing optional part is dropped instead of refused, so readSharedStrings and CellFormats
    // treat it as absent.
    if (!out.sharedStringsPart.isEmpty() && !zip.contains(out.sharedStringsPart))
        out.sharedStringsPart.clear();
    if (!out.stylesPart.isEmpty() && !zip.contains(out.stylesPart))
        out.stylesPart.clear();
    return out;
}

// The number format of each cell style (a cell's s="N"), taken from the
// styles part: its own codes (<numFmts>) and the built-in ids. A style
// with the General format has none.
class CellFormats {
public:
    // The first pass collects custom codes by numFmtId and, in order, the numFmtId of each xf
    // inside cellXfs, so position N in styleIds is style s="N"; xf elements elsewhere, such as in
    // cellStyleXfs, are kept out by inCellXfs.
    CellFormats(ZipReader &zip, const QString &part, const QString &file)
    {
        if (part.isEmpty())
            return;
        QHash<int, QString> codes;
        std::vector<int> styleIds;
        XmlReader xml(zip.read(part), file, part);
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            const auto token = xml.next();
            // The end tag is tested before the start-tag filter, since an EndElement would
            // otherwise be skipped by the continue.
            if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
                inCellXfs = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"numFmt") {
                codes.insert(xml.attribute(QStringLiteral("numFmtId")).toInt(), xml.attribute(QStringLiteral("formatCode")));
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                // The cap bounds memory for styles parts with an absurd number of entries.
                if (styleIds.size() >= 65536) // more than any spreadsheet program allows
                    refuse(file, QStringLiteral("（%1）单元格样式太多，不予读取").arg(part));
                styleIds.push_back(xml.attribute(QStringLiteral("numFmtId")).toInt());
            }
        }
        // The second pass makes one NumberFormat per distinct numFmtId: styles 3 and 7 that both
        // use id 14 point at the same entry.
        QHash<int, int> formatOfId; // numFmtId → index in m_formats
        for (int id : styleIds) {
            const auto own = codes.constFind(id);
            // A custom code with the same id overrides the built-in format.
            const QString code = own != codes.cend() ? *own : builtinNumberFormat(id);
            // General and text ("@") formats get -1, so of() returns null and the number is shown
            // by generalNumber.
            if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 || code == u"@") {
                m_ofStyle.push_back(-1);
                continue;
            }
            auto known = formatOfId.constFind(id);
            if (known == formatOfId.cend()) {
                m_formats.emplace_back(code);
                known = formatOfId.insert(id, static_cast<int>(m_formats.size()) - 1);
            }
            m_ofStyle.push_back(*known);
        }
    }

    // The format of a cell's style attribute; null for General.
    const NumberFormat *of(QByteArrayView style) const
    {
        // A cell without an s attribute gets null (General) here, not the format of style 0.
        if (style.isEmpty())
            return nullptr;
        bool ok = false;
        const int index = style.toInt(&ok);
        // A non-numeric, negative or out-of-range style also falls back to General instead of
        // failing.
        if (!ok || index < 0 || static_cast<std::size_t>(index) >= m_ofStyle.size() || m_ofStyle[index] < 0)
            return nullptr;
        // m_formats is not changed after construction, so the returned pointer stays valid while
        // this object lives.
        return &m_formats[static_cast<std::size_t>(m_ofStyle[index])];
    }

private:
    // Distinct formats in first-use order.
    std::vector<NumberFormat> m_formats;
    // Per style index, the index into m_formats, or -1 for General.
    std::vector<int> m_ofStyle;
};

// A cell's number as the sheet shows it.
QString numberText(const QString &value, const NumberFormat *format, bool date1904)
{
    bool ok = false;
    // A value that is not a number, e.g. a cell with an unknown type, is returned unchanged.
    const double d = value.toDouble(&ok);
    if (!ok)
        return value;
    return format ? format->format(d, date1904) : generalNumber(d);
}

// A date cell (t="d") holds its ISO 8601 text: the same day number a
// number cell would hold, shown with the cell's format.
QString dateText(const QString &value, const NumberFormat *format, bool date1904)
{
    // A full date-time is tried first; a bare time such as "06:00:00" is placed on the epoch day,
    // so its serial is only the day fraction.
    QDateTime at = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!at.isValid()) {
        const QTime time = QTime::fromString(value, Qt::ISODateWithMs);
        if (!time.isValid())
            return value;
        at = QDateTime(QDate(date1904 ? 1904 : 1899, date1904 ? 1 : 12, date1904 ? 1 : 30), time, QTimeZone::utc());
    }
    const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Days from the epoch plus the day fraction: in the 1900 system, 1900-01-01 06:00 is 2 days
    // after 1899-12-30 plus 21600000/86400000, giving 2.25.
    const double serial = static_cast<double>(epoch.daysTo(at.date())) + at.time().msecsSinceStartOfDay() / 86400000.0;
    // Without a cell format, a value at midnight is shown as a date alone and any other as a date
    // with a time.
    if (!format) {
        static const NumberFormat dateTime(QStringLiteral("yyyy/m/d h:mm:ss"));
        static const NumberFormat date(QStringLiteral("yyyy/m/d"));
        return (at.time().msecsSinceStartOfDay() == 0 ? date : dateTime).format(serial, date1904);
    }
    return format->format(serial, date1904);
}

// Where a text stands, said only when something is wrong with it.
using Place = std::function<QString()>;

void checkCellSize(const QString &text, const QString &file, const Place &where)
{
    // where is called only when refusing, so no location text is built for cells that pass.
    if (text.size() > kMaxCellChars)
        refuse(file, QStringLiteral("%1超过%2个字符，不予读取").arg(where()).arg(kMaxCellChars));
}

// A reader of a part of the workbook that names the file and the part when it fails.
SheetXml partReader(const QByteArray &bytes, const QString &file, const QString &part)
{
    // Parse errors from the sheet reader name the file, the part and the line where they occurred.
    return SheetXml(bytes, [file, part](const QString &problem, qint64 line) {
        throw ExchangeError(QStringLiteral("%1（%2）第%3行：%4").arg(QDir::toNativeSeparators(file), part).arg(line).arg(problem));
    });
}

// A short attribute (a cell's reference, type or style) as bytes, without
// a copy unless it is written with a character reference; nullopt when the
// tag has none.
std::optional<QByteArray> plainAttribute(const SheetXml &xml, QByteArrayView name)
{
    const std::optional<QByteArrayView> raw = xml.rawAttribute(name);
    if (!raw)
        return std::nullopt;
    // Without '&' the bytes are not copied: the result shares the raw view's memory, so it must
    // not outlive the reader's data.
    if (!raw->contains('&'))
        return QByteArray::fromRawData(raw->data(), raw->size());
    // Values with a character or entity reference are decoded by attribute() and re-encoded.
    return xml.attribute(name).toUtf8();
}

// The text of a string item (<si>, <is>): its <t> runs, without the
// phonetic runs (<rPh>) some spreadsheets add to East Asian text.
QString stringItemText(SheetXml &xml, const QString &file, const Place &where)
{
    QString out;
    // Called just after the opening <si> or <is> tag, so depth starts at 1 and the loop returns
    // right after the matching end tag, leaving the reader there for the caller.
    int depth = 1;
    // A counter rather than a flag, so text is dropped until every open <rPh> has closed.
    int phonetic = 0;
    bool inText = false;
    while (depth > 0) {
        switch (xml.next()) {
        case SheetXml::Token::StartElement:
            ++depth;
            if (xml.name() == "rPh")
                ++phonetic;
            else if (xml.name() == "t")
                inText = true;
            break;
        case SheetXml::Token::EndElement:
            --depth;
            if (xml.name() == "rPh")
                --phonetic;
            else if (xml.name() == "t")
                inText = false;
            break;
        case SheetXml::Token::Text:
            if (inText && phonetic == 0) {
                // Runs are joined with nothing between them: rich text written as "ab" and "cd"
                // becomes "abcd".
                if (out.isEmpty())
                    out = xml.text();
                else
                    out += xml.text();
                // Checked after every run, so an oversized item is refused before the rest of it
                // is collected.
                checkCellSize(out, file, where);
            }
            break;
        case SheetXml::Token::End:
            break;
        }
    }
    return out;
}

QStringList readSharedStrings(ZipReader &zip, const QString &part, const QString &file)
{
    QStringList out;
    if (part.isEmpty())
        return out;
    SheetXml xml = partReader(zip.read(part), file, part);
    for (auto t = xml.next(); t != SheetXml::Token::End; t = xml.next()) {
        if (t == SheetXml::Token::StartElement && xml.name() == "si") {
            // The count is capped at kMaxSheetRows * kTemplateColumns, as many as a full template
            // sheet could use.
            if (out.size() >= kMaxSheetRows * kTemplateColumns)
                refuse(file, QStringLiteral("共享字符串太多，不予读取"));
            // The captured n is the index this item takes in the list, the same index t="s" cells
            // use, so messages name the item the way cells refer to it.
            out << stringItemText(xml, file, [n = out.size()] { return QStringLiteral("共享字符串%1").arg(n); });
        }
    }
    return out;
}

// An inclusive range with 0-based columns and 1-based rows, as parseCellRef gives them.
struct Merge {
    int firstColumn, firstRow, lastColumn, lastRow;
};

// Fills every cell of each merged range with the value of its first cell,
// as the sheet shows it: a chapter written once over several rows belongs to
// each of them.
void applyMerges(Sheet &sheet, const std::vector<Merge> &merges)
{
    if (merges.empty())
        return;
    // Row numbers are unique because readXlsxSheet requires them to rise, so each number maps to
    // one index.
    QHash<int, std::size_t> byNumber;
    for (std::size_t i = 0; i < sheet.rows.size(); ++i)
        byNumber.insert(sheet.rows[i].number, i);
    for (const Merge &m : merges) {
        const auto first = byNumber.find(m.firstRow);
        // A range whose first row was never read is skipped; cells under it stay as they are.
        if (first == byNumber.end())
            continue;
        const SheetRow &top = sheet.rows[*first];
        // The value is copied now because push_back below may reallocate rows and invalidate top.
        const QString value = m.firstColumn < top.cells.size() ? top.cells.at(m.firstColumn) : QString();
        for (int r = m.firstRow; r <= m.lastRow; ++r) {
            auto it = byNumber.find(r);
            if (it == byNumber.end()) {
                // A row that holds nothing but the merged range's share.
                sheet.rows.push_back({r, {}, {}});
                // byNumber holds indices rather than pointers, so it stays valid across push_back.
                it = byNumber.insert(r, sheet.rows.size() - 1);
            }
            SheetRow &row = sheet.rows[*it];
            for (int c = m.firstColumn; c <= m.lastColumn; ++c) {
                // Short rows are padded with empty cells up to the range's columns.
                while (row.cells.size() <= c)
                    row.cells << QString();
                row.cells[c] = value;
            }
        }
    }
    // Rows added for merges were appended at the end; sorting restores order: rows 1 and 5 with a
    // merge over 1–3 become 1, 5, 2, 3 and then 1, 2, 3, 5.
    std::sort(sheet.rows.begin(), sheet.rows.end(), [](const SheetRow &a, const SheetRow &b) { return a.number < b.number; });
}

} // namespace

QStringList templateHeader()
{
    // The fixed column order: chapter, kind, group, stem, kMaxOptions option letters, answer,
    // explanation, type name; itemsFromSheet compares the header row with this text after
    // trimming.
    QStringList out{QStringLiteral("章节"), QStringLiteral("题型"), QStringLiteral("组号"), QStringLiteral("题干")};
    for (int i = 0; i < kMaxOptions; ++i)
        out << QString(optionLetter(i));
    out << QStringLiteral("答案") << QStringLiteral("解析") << QStringLiteral("题型名称");
    return out;
}

Sheet readXlsxSheet(const QString &path, const Progress &progress)
{
    // Only a file that exists but is no zip is refused here; a missing path is left to ZipReader.
    if (!ZipReader::looksLikeZip(path) && QFile::exists(path))
        refuse(path, QStringLiteral("不是Excel工作簿（.xlsx）"));
    ZipReader zip(path);
    // Parts, shared strings and formats are all read before the sheet, since any cell may refer to
    // them.
    const Workbook parts = locateParts(zip, path);
    const QStringList shared = readSharedStrings(zip, parts.sharedStringsPart, path);
    const CellFormats formats(zip, parts.stylesPart, path);
    // bytes stays alive for the whole loop: xml reads from it and its size is the total for
    // progress.
    const QByteArray bytes = zip.read(parts.sheetPart);
    SheetXml xml = partReader(bytes, path, parts.sheetPart);
    // Errors about the sheet's content name its part as well as the file.
    const auto bad = [&](const QString &problem) {
        throw ExchangeError(QStringLiteral("%1（%2）：%3").arg(QDir::toNativeSeparators(path), parts.sheetPart, problem));
    };

    Sheet sheet;
    std::vector<Merge> merges;
    // Points at the current row only between its start and end tags; c elements outside a row are
    // ignored.
    SheetRow *row = nullptr;
    // Positions for rows and cells that carry no r attribute: each follows the previous one.
    int nextRow = 1;
    int nextColumn = 0;
    for (auto token = xml.next(); token != SheetXml::Token::End; token = xml.next()) {
        if (token == SheetXml::Token::EndElement && xml.name() == "row") {
            row = nullptr;
            continue;
        }
        if (token != SheetXml::Token::StartElement)
            continue;
        const QByteArrayView name = xml.name();
        if (name == "row") {
            const QString r = xml.attribute("r");
            int number = nextRow;
            if (!r.isNull()) {
                bool ok = false;
                number = r.toInt(&ok);
                // Row numbers must strictly rise; a second r="5" after r="5" is an error, which
                // keeps numbers unique for applyMerges.
                if (!ok || number < nextRow || number > 1048576)
                    bad(QStringLiteral("行号“%1”不对").arg(r));
            }
            // Checked before the push, so at most kMaxSheetRows rows are ever stored.
            if (sheet.rows.size() >= static_cast<std::size_t>(kMaxSheetRows))
                refuse(path, QStringLiteral("工作表超过%1行，不予导入（请分成几个文件）").arg(kMaxSheetRows));
            sheet.rows.push_back({number, {}, {}});
            // Stays valid because the next push_back happens only at the next row start, which
            // sets row again.
            row = &sheet.rows.back();
            nextRow = number + 1;
            nextColumn = 0;
            // Progress is reported every 2000 rows from the reader's byte offset against the part
            // size.
            if (sheet.rows.size() % 2000 == 0)
                reportProgress(progress, xml.offset(), bytes.size());
        } else if (name == "c" && row) {
            int column = nextColumn;
            int refRow = row->number;
            const std::optional<QByteArray> ref = plainAttribute(xml, "r");
            // A reference must name the current row; its column replaces nextColumn, so "C5" after
            // "A5" leaves B5 empty.
            if (ref && !ref->isEmpty() && (!parseCellRef(QByteArrayView(*ref), column, refRow) || refRow != row->number))
                bad(QStringLiteral("单元格引用“%1”不对").arg(QString::fromUtf8(*ref)));
            nextColumn = column + 1;
            const QByteArray type = plainAttribute(xml, "t").value_or(QByteArray());
            const QByteArray style = plainAttribute(xml, "s").value_or(QByteArray());
            const int rowNumber = row->number;
            // The location text is built only if a message needs it.
            const Place where = [column, rowNumber] { return QStringLiteral("单元格%1%2").arg(columnName(column)).arg(rowNumber); };
            QString value;
            bool hasValue = false;
            bool hasFormula = false;
            // Walks the children of c to its end tag: v, f and is are consumed whole and leave
            // depth unchanged, while any other element is entered and counted.
            int depth = 1;
            while (depth > 0) {
                const auto t = xml.next();
                if (t == SheetXml::Token::EndElement) {
                    --depth;
                } else if (t == SheetXml::Token::StartElement) {
                    if (xml.name() == "v") {
                        hasValue = true;
                        // Text runs inside v are joined; nested elements are skipped.
                        for (auto v = xml.next(); v != SheetXml::Token::EndElement; v = xml.next()) {
                            if (v == SheetXml::Token::Text)
                                value += xml.text();
                            else if (v == SheetXml::Token::StartElement)
                                xml.skipElement();
                            checkCellSize(value, path, where);
                        }
                    } else if (xml.name() == "f") {
                        hasFormula = true;
                        xml.skipElement();
                    } else if (xml.name() == "is") {
                        value = stringItemText(xml, path, where);
                        hasValue = true;
                    } else {
                        ++depth;
                    }
                }
            }
            checkCellSize(value, path, where);
            QString text;
            // t="s" indexes the shared strings ("3" → shared.at(3)); inlineStr, str and e keep the
            // text; b becomes TRUE or FALSE; d goes to dateText; anything else, including no t, is
            // a number.
            if (type == "s") {
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                // A bad shared string index is refused rather than read as empty.
                if (!ok || index < 0 || index >= shared.size())
                    bad(QStringLiteral("%1指向不存在的共享字符串“%2”").arg(where(), value));
                text = shared.at(index);
            } else if (type == "inlineStr" || type == "str" || type == "e") {
                text = value;
            } else if (type == "b") {
                // Any value other than "1" reads as FALSE.
                text = value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == "d") {
                // A cell with no v stays empty instead of showing a zero.
                text = hasValue ? dateText(value.trimmed(), formats.of(style), parts.date1904) : QString();
            } else {
                text = hasValue ? numberText(value.trimmed(), formats.of(style), parts.date1904) : QString();
            }
            // A formula without a saved result is recorded as a row problem, not thrown, so only
            // the item built from that row is refused later.
            if (hasFormula && (!hasValue || value.isEmpty()))
                row->problems << QStringLiteral("%1是公式，文件里没有保存它的计算结果（请在表格程序里打开并保存后再导入）").arg(where());
            if (column < kTemplateColumns + 8) { // columns far to the right are no part of the template
                while (row->cells.size() <= column)
                    row->cells << QString();
                row->cells[column] = text;
            }
        } else if (name == "mergeCell") {
            const QString ref = xml.attribute("ref");
            const QStringList ends = ref.split(QLatin1Char(':'));
            Merge m{};
            // A range needs two valid ends in order: "B2:A1", or a single cell such as "A1", is an
            // error.
            if (ends.size() != 2 || !parseCellRef(QStringView(ends[0]), m.firstColumn, m.firstRow) ||
                !parseCellRef(QStringView(ends[1]), m.lastColumn, m.lastRow) || m.lastColumn < m.firstColumn || m.lastRow < m.firstRow)
                bad(QStringLiteral("合并区域“%1”不对").arg(ref));
            // The area is computed in 64 bits, so ranges covering whole columns cannot overflow
            // int.
            if (static_cast<qint64>(m.lastRow - m.firstRow + 1) * (m.lastColumn - m.firstColumn + 1) > kMaxSheetRows)
                refuse(path, QStringLiteral("合并区域“%1”太大").arg(ref));
            // Clamping the right edge limits how many cells applyMerges fills for wide ranges.
            m.lastColumn = std::min(m.lastColumn, kTemplateColumns + 8);
            merges.push_back(m);
        }
    }
    // Merges are applied after the whole sheet is read, since a range can reach rows read at any
    // point.
    applyMerges(sheet, merges);
    // applyMerges can add rows, so the limit is checked again.
    if (sheet.rows.size() > static_cast<std::size_t>(kMaxSheetRows))
        refuse(path, QStringLiteral("工作表超过%1行，不予导入（请分成几个文件）").arg(kMaxSheetRows));
    qCInfo(lcExchange) << "sheet read:" << path << sheet.rows.size() << "rows";
    return sheet;
}

Sheet parseCsv(const QByteArray &bytes, const QString &file)
{
    QByteArray body = bytes;
    QString text;
    // Text starting with a UTF-16 byte-order mark is refused outright.
    if (body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF"))
        refuse(file, QStringLiteral("这是UTF-16（Unicode）编码的文本，本程序读不了；请另存为CSV（UTF-8）后再导入"));
    const bool markedUtf8 = body.startsWith("\xEF\xBB\xBF");
    if (markedUtf8) {
        // The UTF-8 mark is removed so it does not end up in the first header cell.
        body.remove(0, 3);
    }
    {
        // Decoding the whole body in one go; hasError then tells whether any byte sequence was
        // invalid UTF-8.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(body);
        if (utf8.hasError()) {
            // A file that begins as UTF-8 (its mark, or a header in Chinese
            // that reads as UTF-8) and goes on in another encoding was put
            // together from two sources: read either way, some rows would
            // come out garbled, so it is refused with the first such line.
            const QList<QByteArray> lines = body.split('\n');
            const auto isUtf8 = [](const QByteArray &line) {
                QStringDecoder check(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                const QString decoded = check.decode(line); // decoding happens on conversion
                return !check.hasError();
            };
            const QByteArray &first = lines.front();
            // The header counts as UTF-8 only if it decodes and has a byte above 0x7F; an
            // all-ASCII header says nothing about the encoding, so such files go on to GB18030.
            const bool headerUtf8 = isUtf8(first) && std::any_of(first.begin(), first.end(), [](char c) { return (c & 0x80) != 0; });
            if (markedUtf8 || headerUtf8) {
                qsizetype bad = 0;
                while (bad < lines.size() && isUtf8(lines.at(bad)))
                    ++bad;
                refuse(file, QStringLiteral("第1行是UTF-8编码，第%1行却不是（多半是GB18030）：一个文件混用了两种编码；"
                                            "请在表格程序里另存为CSV（UTF-8）后再导入")
                                 .arg(bad + 1));
            }
            // Spreadsheet programs on Chinese systems save CSV in GB18030.
            QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
            // The GB18030 decoder may be unavailable on this system.
            if (!gb.isValid())
                refuse(file, QStringLiteral("不是UTF-8编码，而本机无法读取GB18030编码"));
            text = gb.decode(body);
            if (gb.hasError())
                refuse(file, QStringLiteral("既不是UTF-8也不是GB18030编码的文本"));
        }
    }
    // A NUL character marks binary data, whichever encoding was used.
    if (text.contains(QChar(u'\0')))
        refuse(file, QStringLiteral("不是文本文件（含有空字符）"));
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    const QStringView firstLine = QStringView(text).left(firstLineEnd < 0 ? text.size() : firstLineEnd);
    // Tab is chosen only when the first line has tabs and no comma: "a\tb,c" still uses commas.
    const QChar separator = !firstLine.contains(u',') && firstLine.contains(u'\t') ? QChar(u'\t') : QChar(u',');

    Sheet sheet;
    // Rows count records from 1, so a quoted field that spans lines makes later row numbers differ
    // from physical lines.
    SheetRow row{1, {}, {}};
    QString field;
    bool quoted = false;
    // A quote opens a quoted field only at its start; in the middle of a field, as in a"b, it is
    // kept as a character.
    bool fieldStarted = false;
    const auto endField = [&] {
        checkCellSize(field, file, [&] { return QStringLiteral("第%1行第%2列").arg(row.number).arg(row.cells.size() + 1); });
        row.cells << field;
        field.clear();
        fieldStarted = false;
    };
    // A row ends its last field first, and the row limit is checked before the row is stored.
    const auto endRow = [&] {
        endField();
        if (sheet.rows.size() >= static_cast<std::size_t>(kMaxSheetRows))
            refuse(file, QStringLiteral("超过%1行，不予导入（请分成几个文件）").arg(kMaxSheetRows));
        const int next = row.number + 1;
        sheet.rows.push_back(std::move(row));
        row = SheetRow{next, {}, {}};
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside quotes is one quote character.
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += c;
                    ++i;
                } else {
                    // After the closing quote, any characters up to the separator are added
                    // unquoted: "ab"c reads as abc.
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            endField();
        } else if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
            continue;
        } else if (c == u'\n' || c == u'\r') {
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // An open quote at the end is refused with the record number where it started.
    if (quoted)
        refuse(file, QStringLiteral("第%1行的引号没有结束").arg(row.number));
    // Stores a last row without a line break after it; text ending in a newline adds no empty row,
    // and empty input gives no rows.
    if (fieldStarted || !field.isEmpty() || !row.cells.isEmpty())
        endRow();
    return sheet;
}

Sheet readCsv(const QString &path, const Progress &progress)
{
    QFile f(path);
    if (!f.exists())
        refuse(path, QStringLiteral("文件不存在"));
    if (!f.open(QIODevice::ReadOnly))
        refuse(path, QStringLiteral("无法读取（%1）").arg(f.errorString()));
    // Files over 512 MB are refused before readAll loads them into memory.
    constexpr qint64 kMaxBytes = 512LL * 1024 * 1024;
    if (f.size() > kMaxBytes)
        refuse(path, QStringLiteral("超过%1 MB，不予读取").arg(kMaxBytes / (1024 * 1024)));
    const QByteArray bytes = f.readAll();
    reportProgress(progress, 0, 0);
    return parseCsv(bytes, path);
}

bool looksLikeHtml(const QString &text)
{
    // Text with neither '<' nor '&' cannot match, so the pattern is not run for it.
    if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('&')))
        return false;
    // Matches a tag such as <b>, </p> or <br/>, a comment opening, or a named or numeric entity
    // such as &amp; or &#39;; "x<3" does not match, since a letter must follow '<'.
    static const QRegularExpression markup(
        QStringLiteral("<\\s*/?\\s*[A-Za-z][A-Za-z0-9]*(\\s[^<>]*)?/?\\s*>|<!--|&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z][A-Za-z0-9]*);"));
    return markup.match(text).hasMatch();
}

QString cellToHtml(const QString &cell)
{
    // Cells that already look like HTML are passed on unchanged, so markup written in a cell is
    // kept as markup.
    if (cell.isEmpty() || looksLikeHtml(cell))
        return cell;
    // Most cells are plain text with nothing to escape: returned as they are.
    const auto special = [](QChar c) { return c == u'<' || c == u'>' || c == u'&' || c == u'"' || c == u'\n' || c == u'\r'; };
    if (std::none_of(cell.cbegin(), cell.cend(), special))
        return cell;
    QString out = cell.toHtmlEscaped();
    // CRLF is replaced first so it becomes one <br/>, not two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    out.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    out.replace(QLatin1Char('\r'), QStringLiteral("<br/>"));
    return out;
}

QString cellFromHtml(const QString &html)
{
    const auto special = [](QChar c) { return c == u'<' || c == u'&' || c == u'\n' || c == u'\r' || c == u'\t'; };
    // Text with no tag, entity or white-space break to handle is already plain.
    if (std::none_of(html.cbegin(), html.cend(), special))
        return html;
    QString out;
    out.reserve(html.size());
    int breaks = 0;      // line breaks waiting for the next text
    bool space = false;  // white space waiting for the next text
    const auto put = [&](QStringView text) {
        // Breaks and spaces before the first text are dropped, pending breaks win over a pending
        // space, and any left after the last text are never written.
        if (!out.isEmpty()) {
            if (breaks > 0)
                out += QString(breaks, QLatin1Char('\n'));
            else if (space)
                out += QLatin1Char(' ');
        }
        breaks = 0;
        space = false;
        out += text;
    };
    const qsizetype n = html.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = html[i];
        if (c == u'<') {
            const qsizetype end = html.indexOf(u'>', i);
            // An unclosed '<' leaves the whole input unchanged.
            if (end < 0)
                return html;
            QStringView tag = QStringView(html).sliced(i + 1, end - i - 1).trimmed();
            const bool closing = tag.startsWith(u'/');
            if (closing)
                tag = tag.sliced(1).trimmed();
            if (tag.endsWith(u'/'))
                tag.chop(1);
            tag = tag.trimmed();
            // Only bare paragraphs, divisions, spans and breaks are plain;
            // an attribute or any other element means something.
            const QString name = tag.toString().toLower();
            // "<p>a</p><p>b</p>" gives "a\nb": the first <p> comes before any text, and </p><p>
            // together count as one break, while "a<br><br>b" keeps both breaks, "a\n\nb".
            if (name == u"br")
                ++breaks;
            else if (name == u"p" || name == u"div")
                breaks = std::max(breaks, 1);
            else if (name != u"span")
                return html;
            i = end + 1;
        } else if (c == u'&') {
            const qsizetype semi = html.indexOf(u';', i);
            // Without ';', or with more than 10 characters before it, the '&' is not an entity
            // this reads, so the input is kept.
            if (semi < 0 || semi - i > 10)
                return html;
            const QStringView entity = QStringView(html).sliced(i + 1, semi - i - 1);
            QString text;
            if (entity == u"amp")
                text = QStringLiteral("&");
            else if (entity == u"lt")
                text = QStringLiteral("<");
            else if (entity == u"gt")
                text = QStringLiteral(">");
            else if (entity == u"quot")
                text = QStringLiteral("\"");
            else if (entity == u"apos" || entity == u"#39")
                text = QStringLiteral("'");
            else if (entity == u"nbsp")
                text = QString(QChar(0x00A0));
            else
                return html;
            // Entity text goes through put like any word, so pending breaks and spaces come before
            // it.
            put(text);
            i = semi + 1;
        } else if (c == u' ' || c == u'\n' || c == u'\r' || c == u'\t') {
            space = true;
            ++i;
        } else {
            qsizetype j = i + 1;
            while (j < n && html[j] != u'<' && html[j] != u'&' && html[j] != u' ' && html[j] != u'\n' && html[j] != u'\r' &&
                   html[j] != u'\t')
                ++j;
            // A word runs to the next tag, entity or white space and is added in one piece.
            put(QStringView(html).sliced(i, j - i));
            i = j;
        }
    }
    // Written out, the text must read back as text: "a &lt;b&gt; tag"
    // stays markup rather than becoming a tag.
    if (looksLikeHtml(out))
        return html;
    return out;
}

namespace {

QString cellAt(const SheetRow &row, int column)
{
    // Cells past the end of a short row read as empty.
    return column < row.cells.size() ? row.cells.at(column) : QString();
}

// Answer letters as teachers type them: "acd", "A,C,D", "Ａ Ｃ" → "ACD".
// Anything else is kept so the check can name it.
QString normalizeAnswer(const QString &cell)
{
    QString out;
    for (QChar c : cell) {
        // Full-width uppercase and lowercase letters are both mapped to ASCII uppercase.
        if (c.unicode() >= 0xFF21 && c.unicode() <= 0xFF3A) // full-width A–Z
            c = QChar(c.unicode() - 0xFF21 + u'A');
        else if (c.unicode() >= 0xFF41 && c.unicode() <= 0xFF5A)
            c = QChar(c.unicode() - 0xFF41 + u'A');
        c = c.toUpper();
        // Spaces and half- or full-width commas, enumeration commas and semicolons only separate
        // letters and are dropped.
        if (c.isSpace() || c == u',' || c == u'，' || c == u'、' || c == u';' || c == u'；')
            continue;
        out += c;
    }
    // Only an answer made only of letters is sorted, "DBA" → "ABD"; "A1" is kept as typed.
    if (out.size() > 1 && std::all_of(out.begin(), out.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
        std::sort(out.begin(), out.end());
    return out;
}

QStringList chapterPath(const QString &cell)
{
    // Half- and full-width slashes both separate chapter levels.
    static const QRegularExpression separator(QStringLiteral("[/／]"));
    QStringList out;
    for (const QString &part : cell.split(separator))
        out << chapterName(part);
    // When the cell gives a single empty name, the path is empty rather than one empty level.
    if (out.size() == 1 && out.front().isEmpty())
        out.clear();
    return out;
}

// The option cells A … L up to the last filled one; a gap is a problem.
QStringList optionCells(const SheetRow &row, QStringList &problems, const QString &where)
{
    // The last filled option sets how many are read; empty options after it are ignored.
    int last = -1;
    for (int i = 0; i < kMaxOptions; ++i)
        if (!cellAt(row, FirstOptionColumn + i).trimmed().isEmpty())
            last = i;
    QStringList out;
    for (int i = 0; i <= last; ++i) {
        const QString cell = cellAt(row, FirstOptionColumn + i);
        if (cell.trimmed().isEmpty()) {
            problems << QStringLiteral("%1：选项%2为空，而后面的选项有内容").arg(where).arg(optionLetter(i));
            // On a gap the row gets no options at all, and the recorded problem refuses its item.
            return {};
        }
        out << cellToHtml(cell);
    }
    return out;
}

} // namespace

ImportSet itemsFromSheet(const Sheet &sheet, const QString &file)
{
    ImportSet set;
    set.file = file;
    if (sheet.rows.empty())
        refuse(file, QStringLiteral("是空的，没有标题行"));
    const QStringList header = templateHeader();
    const SheetRow &head = sheet.rows.front();
    // Columns up to the explanation must match the template exactly; the type name column is
    // optional and checked separately.
    for (int c = 0; c < kExplainColumn + 1; ++c) {
        if (cellAt(head, c).trimmed() != header.at(c))
            refuse(file, QStringLiteral("第%1行不是模板的标题行：第%2列应为“%3”，实为“%4”")
                             .arg(head.number)
                             .arg(columnName(c), header.at(c), cellAt(head, c).trimmed()));
    }
    const bool hasTypeTitle = cellAt(head, kTypeTitleColumn).trimmed() == header.at(kTypeTitleColumn);

    // Items in the order their first rows stand; the problems found while
    // reading a row stay with the item it belongs to.
    std::vector<QStringList> itemProblems;
    QHash<QString, std::size_t> groups; // chapter + group number → item
    for (std::size_t r = 1; r < sheet.rows.size(); ++r) {
        const SheetRow &row = sheet.rows[r];
        // Blank rows are skipped unless they carry a problem, such as a formula cell without a
        // saved result.
        if (std::all_of(row.cells.begin(), row.cells.end(), [](const QString &c) { return c.trimmed().isEmpty(); }) &&
            row.problems.isEmpty())
            continue;
        const QString where = QStringLiteral("第%1行").arg(row.number);
        QStringList problems = row.problems;
        const QStringList chapter = chapterPath(cellAt(row, ChapterColumn));
        const QString kindCell = cellAt(row, KindColumn).trimmed();
        const std::optional<ItemKind> kind = kindFromName(kindCell);
        if (!kind) {
            // An unknown or empty kind refuses the row at once, and it makes no item.
            set.refused.push_back({where, kindCell.isEmpty() ? QStringLiteral("没有填题型")
                                                             : QStringLiteral("题型“%1”不是单选、多选、配伍、共用题干、案例之一").arg(kindCell)});
            continue;
        }
        Question q;
        q.where = where;
        q.stem = cellToHtml(cellAt(row, StemColumn));
        q.options = optionCells(row, problems, where);
        q.answer = normalizeAnswer(cellAt(row, kAnswerColumn));
        const QString explain = cellAt(row, kExplainColumn);
        q.explain = explain.trimmed().isEmpty() ? QString() : cellToHtml(explain);
        const QString typeTitle = hasTypeTitle ? cellAt(row, kTypeTitleColumn).trimmed() : QString();

        // Ungrouped kinds make one item per row.
        if (!isGrouped(*kind)) {
            Item item;
            item.kind = *kind;
            item.chapter = chapter;
            item.typeTitle = typeTitle;
            item.where = where;
            item.questions.push_back(std::move(q));
            set.items.push_back(std::move(item));
            itemProblems.push_back(problems);
            continue;
        }
        const QString group = cellAt(row, GroupColumn).trimmed();
        if (group.isEmpty()) {
            set.refused.push_back({where, QStringLiteral("%1题要填组号，同一组的各行组号相同").arg(kindCell)});
            continue;
        }
        // The chapter path is part of the key, so the same group number in two chapters makes two
        // groups: chapter "A/B", group "3" gives "A/B\n3".
        const QString key = chapter.join(QLatin1Char('/')) + QLatin1Char('\n') + group;
        const auto found = groups.constFind(key);
        // The group's first row supplies what the group shares; it is not added as a question.
        if (found == groups.cend()) {
            // The group's first row: what its questions share.
            Item item;
            item.kind = *kind;
            item.chapter = chapter;
            item.typeTitle = typeTitle;
            item.where = QStringLiteral("%1（组%2）").arg(where, group);
            item.stem = q.stem;
            item.explain = q.explain;
            // For shared options, options on the first row become the options the whole group
            // shares.
            if (*kind == ItemKind::SharedOption) {
                item.sharedOptions = q.options;
                // Options listed in the stem itself, as the bank's own groups may hold them.
                if (q.options.isEmpty())
                    item.letterCount = listedLetters(item.stem);
            }
            else if (!q.options.isEmpty())
                problems << QStringLiteral("%1：组的第一行写共用的%2，不带选项；选项写在下面各题的行里")
                                .arg(where, *kind == ItemKind::Case ? QStringLiteral("病例") : QStringLiteral("题干"));
            if (!q.answer.isEmpty())
                problems << QStringLiteral("%1：组的第一行是这一组共用的部分，不填答案").arg(where);
            // The index is taken before push_back, so it equals the new item's position.
            groups.insert(key, set.items.size());
            set.items.push_back(std::move(item));
            itemProblems.push_back(problems);
            continue;
        }
        Item &item = set.items[*found];
        QStringList &own = itemProblems[*found];
        // A later row with another kind still joins its group, and the mismatch is recorded
        // against it.
        if (item.kind != *kind)
            own << QStringLiteral("%1：题型“%2”与本组第一行的“%3”不同").arg(where, kindCell, kindName(item.kind));
        // Problems of later rows belong to the group's item, so one bad row refuses the whole
        // group.
        own << problems;
        item.questions.push_back(std::move(q));
    }

    std::vector<Item> kept;
    for (std::size_t i = 0; i < set.items.size(); ++i) {
        Item &item = set.items[i];
        std::vector<Problem> found = checkItem(item);
        for (const QString &p : itemProblems[i]) {
            // Text before the first full-width colon becomes the problem's location and the rest
            // its message; without one, the item's location is used.
            const qsizetype colon = p.indexOf(u'：');
            // Each row problem is put in front, so they come before checkItem's findings, in
            // reverse order.
            found.insert(found.begin(), colon > 0 ? Problem{p.left(colon), p.mid(colon + 1)} : Problem{item.where, p});
        }
        // Any problem refuses the whole item, all of a group's questions included; only items with
        // none are kept.
        if (found.empty())
            kept.push_back(std::move(item));
        else
            set.refused.insert(set.refused.end(), found.begin(), found.end());
    }
    set.items = std::move(kept);
    return set;
}

} // namespace exchange
