// The workbook reader of the import: any file is read to the end and either
// gives rows or is refused with a message naming the file; it never crashes.
// The first byte picks what the rest is: 0 the whole file, 1 the sheet's XML
// and 2 the shared strings inside an otherwise sound workbook, so the fuzzer
// reaches the XML readers without having to find a zip first.

#include "exchange/Items.h"
#include "exchange/Sheet.h"
#include "exchange/Zip.h"
#include "fuzz/FuzzInput.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

const QByteArray kWorkbook = QByteArrayLiteral(
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"s\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
const QByteArray kRels = QByteArrayLiteral(
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/></Relationships>");
// A sheet whose cells name the first shared strings.
const QByteArray kSheet = QByteArrayLiteral(
    "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"D2\" t=\"s\"><v>3</v></c></row></sheetData></worksheet>");
const QByteArray kShared = QByteArrayLiteral(
    "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<si><t>a</t></si><si><t>b</t></si><si><t>c</t></si><si><t>d</t></si></sst>");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    QString file;
    if (data[0] % 3 == 0) {
        file = fuzz::writeInput(data + 1, size - 1, QStringLiteral("input.xlsx"));
    } else {
        file = fuzz::writeInput(nullptr, 0, QStringLiteral("input.xlsx"));
        try {
            exchange::ZipWriter zip(file);
            zip.add(QStringLiteral("xl/workbook.xml"), kWorkbook);
            zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"), kRels);
            zip.add(QStringLiteral("xl/worksheets/sheet1.xml"), data[0] % 3 == 1 ? rest : kSheet);
            zip.add(QStringLiteral("xl/sharedStrings.xml"), data[0] % 3 == 2 ? rest : kShared);
            zip.close();
        } catch (const exchange::ExchangeError &) {
            std::abort(); // writing a scratch file must work
        }
    }
    try {
        const exchange::Sheet sheet = exchange::readXlsxSheet(file);
        const exchange::ImportSet set = exchange::itemsFromSheet(sheet, file);
        for (const exchange::Problem &p : set.refused)
            if (p.what.isEmpty())
                std::abort(); // every refusal says why
    } catch (const exchange::ExchangeError &e) {
        if (!e.message().contains(file))
            std::abort(); // every refused file is named
    }
    return 0;
}
