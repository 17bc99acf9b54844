#include "exchange/Export.h"

#include "exchange/Anki.h"
#include "exchange/ExchangeLog.h"
#include "exchange/Qti.h"
#include "exchange/Sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace exchange {

namespace {

// A cell holds at most this many characters in every spreadsheet program.
constexpr int kMaxCellText = 32767;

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

// Replaces `target` with the finished `temp` in one step.
void moveIntoPlace(const QString &temp, const QString &target)
{
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temp);
        throw ExchangeError(QStringLiteral("%1：无法写入（%2）").arg(shown(target), why));
    }
}

// A name beside `target` for the file while it is written.
QString reserveTemp(const QString &target)
{
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        throw ExchangeError(QStringLiteral("%1：所在的文件夹不存在").arg(shown(target)));
    QTemporaryFile temp(info.absoluteFilePath() + QStringLiteral(".writing-XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open())
        throw ExchangeError(QStringLiteral("%1：无法写入（%2）").arg(shown(target), temp.errorString()));
    return temp.fileName();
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

void writeXlsx(const std::vector<Item> &items, const QString &path, std::vector<Problem> *left, const Progress &progress)
{
    const QString temp = reserveTemp(path);
    QByteArray tempName = QFile::encodeName(temp);
    QByteArray tempDir = QFile::encodeName(QFileInfo(temp).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    options.tmpdir = tempDir.data();
    lxw_workbook *book = workbook_new_opt(tempName.constData(), &options);
    if (!book) {
        QFile::remove(temp);
        throw ExchangeError(QStringLiteral("%1：无法写入").arg(shown(path)));
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, "题目");
    lxw_format *head = workbook_add_format(book);
    format_set_bold(head);
    format_set_bg_color(head, 0xDDEBF7);
    lxw_format *wrap = workbook_add_format(book);
    format_set_text_wrap(wrap);
    format_set_align(wrap, LXW_ALIGN_VERTICAL_TOP);
    worksheet_set_column(sheet, ChapterColumn, ChapterColumn, 28, nullptr);
    worksheet_set_column(sheet, KindColumn, GroupColumn, 8, nullptr);
    worksheet_set_column(sheet, StemColumn, StemColumn, 48, wrap);
    worksheet_set_column(sheet, FirstOptionColumn, FirstOptionColumn + kMaxOptions - 1, 18, wrap);
    worksheet_set_column(sheet, kAnswerColumn, kAnswerColumn, 8, nullptr);
    worksheet_set_column(sheet, kExplainColumn, kExplainColumn, 40, wrap);
    worksheet_set_column(sheet, kTypeTitleColumn, kTypeTitleColumn, 24, nullptr);
    worksheet_freeze_panes(sheet, 1, 0);

    lxw_row_t row = 0;
    const QStringList header = templateHeader();
    for (int c = 0; c < header.size(); ++c)
        worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), header.at(c).toUtf8().constData(), head);
    ++row;
    std::vector<QByteArray> utf8(kTemplateColumns);
    QHash<QString, int> groupNumbers; // per chapter
    lxw_error error = LXW_NO_ERROR;
    for (std::size_t i = 0; i < items.size() && error == LXW_NO_ERROR; ++i) {
        const Item &item = items[i];
        const int group = isGrouped(item.kind) ? ++groupNumbers[item.chapter.join(QLatin1Char('/'))] : 0;
        const std::vector<QStringList> rows = itemRows(item, group);
        bool fits = row + rows.size() <= LXW_ROW_MAX;
        for (const QStringList &cells : rows)
            for (const QString &cell : cells)
                fits = fits && cell.size() <= kMaxCellText;
        if (!fits) {
            if (left)
                left->push_back({QStringLiteral("题目%1").arg(item.where),
                                 QStringLiteral("有超过%1个字符的内容，表格的单元格存不下").arg(kMaxCellText)});
            continue;
        }
        for (const QStringList &cells : rows) {
            for (int c = 0; c < cells.size() && error == LXW_NO_ERROR; ++c) {
                if (cells.at(c).isEmpty())
                    continue;
                utf8[static_cast<std::size_t>(c)] = cells.at(c).toUtf8();
                error = worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), utf8[static_cast<std::size_t>(c)].constData(), nullptr);
            }
            ++row;
        }
        if (i % 1000 == 0) {
            try {
                reportProgress(progress, static_cast<qint64>(i), static_cast<qint64>(items.size()));
            } catch (...) {
                workbook_close(book);
                QFile::remove(temp);
                throw;
            }
        }
    }
    const lxw_error closed = workbook_close(book);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR) {
        QFile::remove(temp);
        throw ExchangeError(QStringLiteral("%1：无法写入（%2）").arg(shown(path), QString::fromUtf8(lxw_strerror(error))));
    }
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    moveIntoPlace(temp, path);
    qCInfo(lcExchange) << "sheet written:" << path << row << "rows";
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
        writeQtiPackage(read.items, path, progress);
        break;
    case ExportFormat::Apkg:
        writeAnkiPackage(read.items, deckName.isEmpty() ? QStringLiteral("知途学") : deckName, path, progress);
        break;
    }
    return result;
}

} // namespace exchange
