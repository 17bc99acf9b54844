/*
 * Maps format names and suffixes to ExportFormat, builds the template's example items, and runs an
 * export. exportItems reads the selection through readItems and counts what was read. It then
 * hands the items to the one writer the format names. The workbook writer gets the result's left
 * list to add to, while the QTI and deck writers get the bank's picture source so their packages
 * can carry the pictures the questions show.
 */
#include "exchange/Export.h"

#include "exchange/Anki.h"
#include "exchange/ExchangeLog.h"
#include "exchange/Qti.h"
#include "exchange/Sheet.h"

namespace exchange {

// Matches exact, case-sensitive names only. The QTI format's name is "qti", while its file suffix
// from exportSuffix is "zip".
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
    // Reached only for a value outside the enum's three, and then the suffix is empty.
    return {};
}

// Builds five items, one of each ItemKind, all under the same two-level chapter path, so the sheet
// shows how a path is written. Answers are option letters, with several letters for a
// multiple-answer question.
std::vector<Item> templateExamples()
{
    const QStringList chapter{QStringLiteral("药理学"), QStringLiteral("示例章节")};
    std::vector<Item> out;
    // A null explain gives a null QString, which the importer writes as NULL rather than as empty
    // text.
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
    // A shared-option item keeps its options on the item. Its questions carry no options of their
    // own, only a stem and a letter answer.
    shared.kind = ItemKind::SharedOption;
    shared.chapter = chapter;
    shared.sharedOptions = {QStringLiteral("青霉素G"), QStringLiteral("庆大霉素"), QStringLiteral("左氧氟沙星"),
                            QStringLiteral("阿奇霉素"), QStringLiteral("万古霉素")};
    shared.questions.push_back(question(u"可引起过敏性休克，用药前须做皮试的是", {}, "A", nullptr));
    shared.questions.push_back(question(u"18岁以下患者不宜使用的是", {}, "C", u"喹诺酮类可损害幼年动物的关节软骨。"));
    out.push_back(shared);
    // Shared-stem and case items put the common text on the item's stem, and each question keeps
    // its own options.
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
    // Writes the examples with no left list and no progress reporting.
    writeXlsx(templateExamples(), path);
}

ExportResult exportItems(store::Database &db, const Selection &selection, ExportFormat format, const QString &path,
                         const QString &deckName, const Progress &progress)
{
    // One progress function serves both reading and writing, so a cancel during either stops the
    // export.
    ReadResult read = readItems(db, selection, progress);
    ExportResult result;
    // left starts with what reading skipped; the workbook writer appends the items a sheet could
    // not hold.
    result.left = read.skipped;
    // Throwing here, before any writer runs, means no file is written at path.
    if (read.items.empty())
        throw ExchangeError(QStringLiteral("没有可以导出的选择题"));
    // The counts come from everything read, before the writer decides what fits.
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
        // An empty deck name falls back to a fixed default.
        writeAnkiPackage(read.items, deckName.isEmpty() ? QStringLiteral("知途学") : deckName, path, progress, bankPictures(db));
        break;
    }
    return result;
}

} // namespace exchange
