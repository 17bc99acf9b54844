#include "exchange/Export.h"

#include "exchange/Anki.h"
#include "exchange/ExchangeLog.h"
#include "exchange/Qti.h"
#include "exchange/Sheet.h"
#include "exchange/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace exchange {

namespace {

// A cell holds at most this many characters in every spreadsheet program,
// and a sheet this many rows.
constexpr int kMaxCellText = 32767;
constexpr qint64 kMaxSheetRowsWritten = 1048576;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QStringList rowCells(const QString &chapter, ItemKind kind, const QString &group, const QString &stem,
                     const QStringList &options, const QString &answer, const QString &explain, const QString &typeTitle)
{
    QStringList cells{chapter, kindName(kind), group, stem};
    for (int i = 0; i < kMaxOptions; ++i)
        cells << (i < options.size() ? options.at(i) : QString());
    cells << answer << explain << typeTitle;
    return cells;
}

// The sheet rows of one item: a row per question, and for a group its first
// row with what the questions share.
std::vector<QStringList> itemRows(const Item &item, int groupNumber)
{
    std::vector<QStringList> rows;
    const QString chapter = item.chapter.join(QLatin1Char('/'));
    if (!isGrouped(item.kind)) {
        const Question &q = item.questions.front();
        rows.push_back(rowCells(chapter, item.kind, {}, q.stem, q.options, q.answer, q.explain, item.typeTitle));
        return rows;
    }
    const QString group = QString::number(groupNumber);
    rows.push_back(rowCells(chapter, item.kind, group, item.stem,
                            item.kind == ItemKind::SharedOption ? item.sharedOptions : QStringList(), {}, item.explain,
                            item.typeTitle));
    for (const Question &q : item.questions)
        rows.push_back(rowCells(chapter, item.kind, group, q.stem, q.options, q.answer, q.explain, {}));
    return rows;
}

} // namespace

std::optional<ExportFormat> exportFormatFromName(const QString &name)
{
    if (name == QLatin1String("xlsx"))
        return ExportFormat::Xlsx;
    if (name == QLatin1String("qti"))
        return ExportFormat::Qti;
    if (name == QLatin1String("apkg"))
        return ExportFormat::Apkg;
    return std::nullopt;
}

QString exportSuffix(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Xlsx: return QStringLiteral("xlsx");
    case ExportFormat::Qti: return QStringLiteral("zip");
    case ExportFormat::Apkg: return QStringLiteral("apkg");
    }
    return {};
}

namespace {

// The parts every workbook needs besides its sheet: content types, the
// package's and the workbook's relationships, the workbook and the styles
// (0 plain, 1 the header, 2 wrapped text at the top of the cell).
const QByteArray kContentTypes = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>");
const QByteArray kPackageRels = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>");
const QByteArray kWorkbookRels = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>");
const QByteArray kWorkbook = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"\xe9\xa2\x98\xe7\x9b\xae\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
const QByteArray kStyles = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFDDEBF7\"/><bgColor indexed=\"64\"/></patternFill></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\">"
    "<alignment vertical=\"top\" wrapText=\"1\"/></xf></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>");

// Column widths of the template, in characters.
constexpr int kColumnWidths[kTemplateColumns] = {28, 8, 8, 48, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 8, 40, 24};

bool wraps(int column)
{
    return column == StemColumn || column == kExplainColumn || (column >= FirstOptionColumn && column < kAnswerColumn);
}

// A cell's text as the sheet's XML holds it: markup characters escaped, and
// the control characters XML cannot carry left out.
void appendEscaped(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const char *p = utf8.constData();
    const qsizetype n = utf8.size();
    qsizetype run = 0; // start of the bytes not yet appended
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        const char *entity = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : nullptr;
        const bool dropped = !entity && static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
        if (!entity && !dropped)
            continue;
        out.append(p + run, i - run);
        if (entity)
            out.append(entity);
        run = i + 1;
    }
    out.append(p + run, n - run);
}

void appendCell(QByteArray &out, const QByteArray &ref, int style, const QString &text)
{
    out += "<c r=\"";
    out += ref;
    out += '"';
    if (style) {
        out += " s=\"";
        out += QByteArray::number(style);
        out += '"';
    }
    out += " t=\"inlineStr\"><is><t xml:space=\"preserve\">";
    appendEscaped(out, text);
    out += "</t></is></c>";
}

QByteArray columnLetters(int column)
{
    QByteArray out;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        out.prepend(static_cast<char>('A' + (c - 1) % 26));
    return out;
}

} // namespace

void writeXlsx(const std::vector<Item> &items, const QString &path, std::vector<Problem> *left, const Progress &progress)
{
    if (!QFileInfo(path).absoluteDir().exists())
        throw ExchangeError(QStringLiteral("%1：所在的文件夹不存在").arg(shown(path)));
    QByteArray letters[kTemplateColumns];
    for (int c = 0; c < kTemplateColumns; ++c)
        letters[c] = columnLetters(c);

    QByteArray sheet;
    sheet.reserve(static_cast<qsizetype>(items.size()) * 900 + 4096);
    sheet += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
             "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
             "state=\"frozen\"/></sheetView></sheetViews><cols>";
    for (int c = 0; c < kTemplateColumns; ++c) {
        sheet += "<col min=\"" + QByteArray::number(c + 1) + "\" max=\"" + QByteArray::number(c + 1) + "\" width=\"" +
                 QByteArray::number(kColumnWidths[c]) + "\" customWidth=\"1\"" + (wraps(c) ? " style=\"2\"" : "") + "/>";
    }
    sheet += "</cols><sheetData>";

    qint64 row = 1;
    const auto writeRow = [&](const QStringList &cells, int style) {
        const QByteArray number = QByteArray::number(row);
        sheet += "<row r=\"" + number + "\">";
        for (int c = 0; c < cells.size() && c < kTemplateColumns; ++c)
            if (!cells.at(c).isEmpty())
                appendCell(sheet, letters[c] + number, style ? style : (wraps(c) ? 2 : 0), cells.at(c));
        sheet += "</row>";
        ++row;
    };
    writeRow(templateHeader(), 1);
    QHash<QString, int> groupNumbers; // per chapter
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        const int group = isGrouped(item.kind) ? ++groupNumbers[item.chapter.join(QLatin1Char('/'))] : 0;
        const std::vector<QStringList> rows = itemRows(item, group);
        bool fits = row + static_cast<qint64>(rows.size()) <= kMaxSheetRowsWritten;
        for (const QStringList &cells : rows)
            for (const QString &cell : cells)
                fits = fits && cell.size() <= kMaxCellText;
        if (!fits) {
            if (left)
                left->push_back({QStringLiteral("题目%1").arg(item.where),
                                 QStringLiteral("有超过%1个字符的内容，表格的单元格存不下").arg(kMaxCellText)});
            continue;
        }
        for (const QStringList &cells : rows)
            writeRow(cells, 0);
        if (i % 1000 == 0)
            reportProgress(progress, static_cast<qint64>(i), static_cast<qint64>(items.size()));
    }
    sheet += "</sheetData></worksheet>";

    // The archive is written beside the target and renamed over it when complete.
    ZipWriter zip(path);
    zip.add(QStringLiteral("[Content_Types].xml"), kContentTypes);
    zip.add(QStringLiteral("_rels/.rels"), kPackageRels);
    zip.add(QStringLiteral("xl/workbook.xml"), kWorkbook);
    zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"), kWorkbookRels);
    zip.add(QStringLiteral("xl/styles.xml"), kStyles);
    zip.add(QStringLiteral("xl/worksheets/sheet1.xml"), sheet, ZipWriter::Packing::DeflateFast);
    zip.close();
    qCInfo(lcExchange) << "sheet written:" << path << row - 1 << "rows";
}

std::vector<Item> templateExamples()
{
    const QStringList chapter{QStringLiteral("药理学"), QStringLiteral("示例章节")};
    std::vector<Item> out;
    const auto question = [](const char16_t *stem, QStringList options, const char *answer, const char16_t *explain) {
        Question q;
        q.stem = QString::fromUtf16(stem);
        q.options = std::move(options);
        q.answer = QString::fromLatin1(answer);
        q.explain = explain ? QString::fromUtf16(explain) : QString();
        return q;
    };
    Item single;
    single.kind = ItemKind::Single;
    single.chapter = chapter;
    single.questions.push_back(question(u"阿司匹林小剂量用于预防血栓形成的机制是",
                                        {QStringLiteral("抑制环氧酶，减少TXA2生成"), QStringLiteral("激动β受体"),
                                         QStringLiteral("阻断钙通道"), QStringLiteral("抑制维生素K环氧化物还原酶")},
                                        "A", u"小剂量阿司匹林不可逆抑制血小板环氧酶，减少TXA2生成。"));
    out.push_back(single);
    Item multiple;
    multiple.kind = ItemKind::Multiple;
    multiple.chapter = chapter;
    multiple.questions.push_back(question(u"属于氨基糖苷类抗菌药物不良反应的有",
                                          {QStringLiteral("耳毒性"), QStringLiteral("肾毒性"), QStringLiteral("神经肌肉阻滞"),
                                           QStringLiteral("灰婴综合征")},
                                          "ABC", u"灰婴综合征见于氯霉素。"));
    out.push_back(multiple);
    Item shared;
    shared.kind = ItemKind::SharedOption;
    shared.chapter = chapter;
    shared.sharedOptions = {QStringLiteral("青霉素G"), QStringLiteral("庆大霉素"), QStringLiteral("左氧氟沙星"),
                            QStringLiteral("阿奇霉素"), QStringLiteral("万古霉素")};
    shared.questions.push_back(question(u"可引起过敏性休克，用药前须做皮试的是", {}, "A", nullptr));
    shared.questions.push_back(question(u"18岁以下患者不宜使用的是", {}, "C", u"喹诺酮类可损害幼年动物的关节软骨。"));
    out.push_back(shared);
    Item stem;
    stem.kind = ItemKind::SharedStem;
    stem.chapter = chapter;
    stem.stem = QStringLiteral("患者，男，65岁，诊断为高血压合并2型糖尿病，尿微量白蛋白升高。");
    stem.questions.push_back(question(u"首选的降压药物是",
                                      {QStringLiteral("氢氯噻嗪"), QStringLiteral("依那普利"), QStringLiteral("美托洛尔"),
                                       QStringLiteral("哌唑嗪")},
                                      "B", u"ACEI可减少尿蛋白，延缓糖尿病肾病进展。"));
    stem.questions.push_back(question(u"该药最常见的不良反应是",
                                      {QStringLiteral("干咳"), QStringLiteral("心动过缓"), QStringLiteral("低血糖"),
                                       QStringLiteral("体位性低血压")},
                                      "A", nullptr));
    out.push_back(stem);
    Item kase;
    kase.kind = ItemKind::Case;
    kase.chapter = chapter;
    kase.stem = QStringLiteral("患者，女，30岁，妊娠12周，近日出现尿频、尿急、尿痛，尿常规白细胞增多。");
    kase.questions.push_back(question(u"可选用的抗菌药物有",
                                      {QStringLiteral("阿莫西林"), QStringLiteral("头孢呋辛"), QStringLiteral("左氧氟沙星"),
                                       QStringLiteral("多西环素"), QStringLiteral("磷霉素氨丁三醇")},
                                      "ABE", u"妊娠期避免喹诺酮类和四环素类。"));
    out.push_back(kase);
    return out;
}

void writeTemplate(const QString &path)
{
    writeXlsx(templateExamples(), path);
}

ExportResult exportItems(store::Database &db, const Selection &selection, ExportFormat format, const QString &path,
                         const QString &deckName, const Progress &progress)
{
    ReadResult read = readItems(db, selection, progress);
    ExportResult result;
    result.left = read.skipped;
    if (read.items.empty())
        throw ExchangeError(QStringLiteral("没有可以导出的选择题"));
    for (const Item &item : read.items)
        result.questions += static_cast<int>(item.questions.size());
    result.items = static_cast<int>(read.items.size());
    switch (format) {
    case ExportFormat::Xlsx:
        writeXlsx(read.items, path, &result.left, progress);
        break;
    case ExportFormat::Qti:
        writeQtiPackage(read.items, path, progress, bankPictures(db));
        break;
    case ExportFormat::Apkg:
        writeAnkiPackage(read.items, deckName.isEmpty() ? QStringLiteral("知途学") : deckName, path, progress, bankPictures(db));
        break;
    }
    return result;
}

} // namespace exchange
