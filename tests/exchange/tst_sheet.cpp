// The teacher's template read from .xlsx workbooks (written by openpyxl, as a
// spreadsheet program writes them, or put together by hand where a file must
// be hostile) and from CSV files, and written back by our own sheet writer.

#include "exchange/Export.h"
#include "exchange/Sheet.h"
#include "exchange/SheetFormat.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace exchange;
using testsupport::u8;

namespace {

// The fixtures are written by Debian's python3 with its openpyxl.
QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

// Runs the helper script with the fixture's name and an output path inside the temporary
// directory, and returns that path. A timeout of two minutes or a nonzero exit only logs the
// script's error output. The caller still gets the path and meets whatever file is, or is not,
// there.
QString fixture(const QTemporaryDir &dir, const QString &name)
{
    const QString out = dir.filePath(name + QStringLiteral(".xlsx"));
    QProcess p;
    // ZT_SOURCE_DIR is pasted into the literal at compile time, so the script is found in the
    // source tree and not beside the test binary.
    p.start(python(), {QStringLiteral(ZT_SOURCE_DIR "/tests/exchange/sheets.py"), name, out});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        qWarning().noquote() << "fixture" << name << "failed:" << p.readAllStandardError();
    return out;
}

// Eighteen columns: chapter, kind and group number, then the stem at index 3, twelve option
// columns A–L at 4–15, then answer at 16 and explanation at 17. Every CSV row in these tests must
// fill all eighteen, which is why the rows carry long runs of empty fields.
const QString kHeader = u8("章节,题型,组号,题干,A,B,C,D,E,F,G,H,I,J,K,L,答案,解析\n");

ImportSet fromCsv(const QString &body)
{
    // The header is prepended, so the caller's first line becomes sheet row 2. That is why the
    // expected problems begin with 第2行. The name t.csv is passed both to the parser and as the
    // source for item positions.
    return itemsFromSheet(parseCsv((kHeader + body).toUtf8(), QStringLiteral("t.csv")), QStringLiteral("t.csv"));
}

// Joins each refusal's position and message with a full-width colon, one per line. Tests then
// check for a substring such as "第2行：题干为空" in this text. It is also used as the failure message of
// QVERIFY2.
QString problems(const ImportSet &set)
{
    QStringList out;
    for (const Problem &p : set.refused)
        out << p.where + u8("：") + p.what;
    return out.join(QLatin1Char('\n'));
}

} // namespace

class TstSheet : public QObject {
    Q_OBJECT

private slots:
    // A QSKIP in initTestCase skips every test in the class, including the CSV-only ones that
    // never start the interpreter.
    void initTestCase()
    {
        if (!QFile::exists(python()))
            QSKIP("Debian's python3 is not installed");
        QProcess p;
        // Importing the module in a child interpreter is the cheapest check that openpyxl is
        // installed. A nonzero exit means the import failed.
        p.start(python(), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (!p.waitForFinished() || p.exitCode() != 0)
            QSKIP("python3-openpyxl is not installed");
    }

    // A workbook as a spreadsheet program writes it: every kind, a chapter
    // merged over all rows, letters typed loosely, numbers where text is
    // expected, and a formula whose cached value stands in the file.
    void readsAFilledInWorkbook()
    {
        QTemporaryDir dir;
        // readXlsxSheet yields raw cells, and itemsFromSheet turns them into items plus refused
        // rows. The second argument only names the source in positions.
        const ImportSet set = itemsFromSheet(readXlsxSheet(fixture(dir, QStringLiteral("filled"))), QStringLiteral("f"));
        QVERIFY2(set.refused.empty(), qPrintable(problems(set)));
        QCOMPARE(set.items.size(), std::size_t(5));
        // The chapter cell's slash-separated levels arrive as a list, one entry per level.
        const QStringList chapter{u8("药理学"), u8("导入章")};
        for (const Item &item : set.items)
            QCOMPARE(item.chapter, chapter); // the merged cell reaches every row

        const Item &single = set.items[0];
        QCOMPARE(single.kind, ItemKind::Single);
        QCOMPARE(single.questions.front().options, (QStringList{u8("甲"), u8("乙"), u8("丙"), u8("丁")}));
        QCOMPARE(single.questions.front().answer, QStringLiteral("B"));
        QCOMPARE(single.questions.front().explain, u8("因为乙")); // the formula's cached value
        // Positions count sheet rows, and the header is row 1, so the first question is 第2行.
        QCOMPARE(single.questions.front().where, u8("第2行"));

        const Item &multiple = set.items[1];
        QCOMPARE(multiple.kind, ItemKind::Multiple);
        QCOMPARE(multiple.questions.front().answer, QStringLiteral("AB")); // "a,b"
        // An empty explanation cell gives a null string, not just an empty one, so isNull is the
        // check.
        QVERIFY(multiple.questions.front().explain.isNull());

        const Item &shared = set.items[2];
        QCOMPARE(shared.kind, ItemKind::SharedOption);
        // For shared-option items the options belong to the item, and each question's answer is a
        // letter into that list.
        QCOMPARE(shared.sharedOptions, (QStringList{u8("药A"), u8("药B"), u8("药C")}));
        QCOMPARE(shared.questions.size(), std::size_t(2));
        QCOMPARE(shared.questions[0].answer, QStringLiteral("C"));
        QCOMPARE(shared.questions[1].answer, QStringLiteral("A"));

        QCOMPARE(set.items[3].kind, ItemKind::SharedStem);
        QCOMPARE(set.items[3].stem, u8("患者，男，65岁。"));
        QCOMPARE(set.items[3].questions.front().explain, u8("解1"));

        const Item &kase = set.items[4];
        QCOMPARE(kase.kind, ItemKind::Case);
        // The number cell 42 reaches the stem as the text "42", with no decimal point added.
        QCOMPARE(kase.questions.front().stem, QStringLiteral("42"));                    // a number, as text
        // The second option's text "x<y" holds no markup, so it is escaped. Compare cellToHtml's
        // cases below.
        QCOMPARE(kase.questions.front().options, (QStringList{QStringLiteral("1.5"), QStringLiteral("x&lt;y")})); // plain text escaped
        QCOMPARE(kase.questions.front().answer, QStringLiteral("AB"));
    }

    void readsSharedStringsAndUnnumberedCells()
    {
        QTemporaryDir dir;
        const Sheet sheet = readXlsxSheet(fixture(dir, QStringLiteral("richtext")));
        // Row 0 is the header and row 1 the single data row. These are raw cell strings, before
        // any HTML conversion.
        QCOMPARE(sheet.rows.size(), std::size_t(2));
        const QStringList &cells = sheet.rows[1].cells;
        QCOMPARE(cells.value(0), u8("药理学/导入章"));
        QCOMPARE(cells.value(1), u8("多选"));
        QCOMPARE(cells.value(3), u8("属于β内酰胺类 的有")); // runs joined, the phonetic guide left out
        // A boolean cell reads as the word TRUE, and an error cell as its error code text.
        QCOMPARE(cells.value(4), QStringLiteral("TRUE"));
        QCOMPARE(cells.value(5), QStringLiteral("#N/A"));
        QCOMPARE(cells.value(6), u8("丙"));
    }

    void readsCellAttributesWrittenWithReferences()
    {
        QTemporaryDir dir;
        const Sheet sheet = readXlsxSheet(fixture(dir, QStringLiteral("references")));
        QCOMPARE(sheet.rows.size(), std::size_t(2));
        // The row keeps the number written in the file, 2, not its position in the vector.
        QCOMPARE(sheet.rows[1].number, 2);
        const QStringList &cells = sheet.rows[1].cells;
        QCOMPARE(cells.value(0), u8("药理学/导入章")); // t="&#115;": a shared string
        QCOMPARE(cells.value(1), u8("单选"));          // r="&#x42;&#50;": B2
        // Cells are placed by their references, so a column the file skips reads as an empty
        // string.
        QCOMPARE(cells.value(2), QString());
        QCOMPARE(cells.value(4), QStringLiteral("TRUE"));
    }

    // Number cells read as their format shows them, one case per kind of
    // format a spreadsheet program writes.
    void formatsNumbersAsShown_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("percent") << "0%" << 0.1 << "10%";
        QTest::newRow("percent with decimals") << "0.00%" << 0.125 << "12.50%";
        QTest::newRow("fixed decimals") << "0.00" << 3.14159 << "3.14";
        // 2.5 is an exact tie and rounds away from zero to 3, not to the even 2.
        QTest::newRow("rounded") << "0" << 2.5 << "3";
        QTest::newRow("aligned") << "0.00_ " << 3.5 << "3.50";
        QTest::newRow("optional decimals") << "0.##" << 1.5 << "1.5";
        QTest::newRow("thousands") << "#,##0" << 1234567.0 << "1,234,567";
        // Each comma after the last digit placeholder divides by a thousand: 12345678 / 1000 /
        // 1000 = 12.345678, which is shown with one decimal as 12.3 and then the literal M.
        QTest::newRow("millions") << "0.0,,\"M\"" << 12345678.0 << "12.3M";
        QTest::newRow("negative in parentheses") << "#,##0.00;(#,##0.00)" << -1234.5 << "(1,234.50)";
        QTest::newRow("negative in red") << "0.00;[Red]-0.00" << -2.5 << "-2.50";
        // 2.25 is exact in binary, so this is a true tie. It rounds away from zero to -2.3 and
        // keeps the sign without a negative section.
        QTest::newRow("negative, one section") << "0.0" << -2.25 << "-2.3";
        QTest::newRow("zero section") << "0;-0;\"零\"" << 0.0 << u8("零");
        QTest::newRow("condition met") << u8("[>=100]\"多\";\"少\"") << 150.0 << u8("多");
        QTest::newRow("condition not met") << u8("[>=100]\"多\";\"少\"") << 5.0 << u8("少");
        QTest::newRow("currency") << "[$¥-804]#,##0.00" << 12.5 << u8("¥12.50");
        QTest::newRow("text around") << u8("\"第\"0\"章\"") << 3.0 << u8("第3章");
        QTest::newRow("literals between digits") << "000-0000" << 1234567.0 << "123-4567";
        QTest::newRow("scientific") << "0.00E+00" << 12345.0 << "1.23E+04";
        QTest::newRow("engineering") << "##0.0E+0" << 12345.0 << "12.3E+3";
        QTest::newRow("small scientific") << "0.0E+00" << 0.00042 << "4.2E-04";
        QTest::newRow("mixed fraction") << "# ?/?" << 1.5 << "1 1/2";
        QTest::newRow("fraction") << "?/?" << 0.5 << "1/2";
        QTest::newRow("fraction, no whole") << "# ?\?/?\?" << (1.0 / 3) << "1/3";
        QTest::newRow("fraction in eighths") << "# ?/8" << 2.375 << "2 3/8";
        // 0.1 + 0.2 is 0.30000000000000004 as a double. General shows limited significant digits,
        // giving 0.3.
        QTest::newRow("general") << "General" << (0.1 + 0.2) << "0.3";
        QTest::newRow("text format on a number") << "@" << 5.0 << "5";
        // 1/24 of a day is one hour, and 10/1440 is ten minutes, so the result is 1:10.
        QTest::newRow("time") << "h:mm" << (1.0 / 24 + 10.0 / 1440) << "1:10";
        QTest::newRow("time with seconds") << "h:mm:ss" << (0.5 + 1.0 / 86400) << "12:00:01";
        // 13.5/24 of a day is 13:30, which the 12-hour clock shows as 1:30 PM.
        QTest::newRow("time, 12 hours") << "h:mm AM/PM" << 13.5 / 24 << "1:30 PM";
        // 0.75 of a day is 18:00. The Chinese AM/PM marker picks 下午, and the hour becomes 6.
        QTest::newRow("time, Chinese 12 hours") << u8("上午/下午h\"时\"mm\"分\"") << 0.75 << u8("下午6时00分");
        // [h] counts elapsed hours without wrapping at 24: 1.5 days × 24 = 36.
        QTest::newRow("elapsed hours") << "[h]:mm:ss" << 1.5 << "36:00:00";
        // 61.25 seconds is one minute and 1.25 seconds. The tenth rounds the tie up to .3.
        QTest::newRow("tenths of a second") << "mm:ss.0" << (61.25 / 86400) << "01:01.3";
        QTest::newRow("date") << "yyyy/m/d" << 45356.0 << "2024/3/5";
        QTest::newRow("Chinese date") << u8("yyyy\"年\"m\"月\"d\"日\"") << 45356.0 << u8("2024年3月5日");
        QTest::newRow("month and day") << u8("m\"月\"d\"日\"") << 45293.0 << u8("1月2日");
        QTest::newRow("date and time") << "yyyy-mm-dd hh:mm" << 45356.75 << "2024-03-05 18:00";
        QTest::newRow("month name") << "d-mmm-yy" << 45356.0 << "5-Mar-24";
        QTest::newRow("Chinese weekday") << u8("[$-804]yyyy\"年\"m\"月\"d\"日\" dddd") << 45356.0 << u8("2024年3月5日 星期二");
        QTest::newRow("weekday alone") << "aaaa" << 45356.0 << u8("星期二");
        QTest::newRow("upper-case date") << "YYYY-MM-DD" << 45356.0 << "2024-03-05";
        // Serial 60 is the leap day the 1900 system counts although that year had none, so serial
        // 61 follows it.
        QTest::newRow("the day 1900 did not have") << "yyyy/m/d" << 60.0 << "1900/2/29";
        QTest::newRow("the day after it") << "yyyy/m/d" << 61.0 << "1900/3/1";
    }

    void formatsNumbersAsShown()
    {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(QString, shown);
        // The one-argument format counts days from 1900. The next test passes true for the 1904
        // system.
        QCOMPARE(NumberFormat(code).format(value), shown);
    }

    void formatsDatesCountedFrom1904()
    {
        QCOMPARE(NumberFormat(QStringLiteral("yyyy/m/d")).format(0, true), QStringLiteral("1904/1/1"));
        // 1462 is the difference in days between the two systems' starting points, so this serial
        // shows the same date as 45356 does in the 1900 system.
        QCOMPARE(NumberFormat(QStringLiteral("yyyy/m/d")).format(45356 - 1462, true), QStringLiteral("2024/3/5"));
    }

    // The same options typed into a spreadsheet with number formats, saved
    // as .xlsx (by openpyxl, and as a spreadsheet program on a Chinese
    // system writes it, with days counted from 1900 or from 1904) and as
    // CSV: the questions are the same.
    void formattedNumbersReadAsInCsv_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("openpyxl") << "formats";
        QTest::newRow("spreadsheet program") << "excelformats";
        QTest::newRow("days from 1904") << "excelformats1904";
    }

    void formattedNumbersReadAsInCsv()
    {
        QFETCH(QString, fixture);
        // Each option here is the text a spreadsheet shows for a formatted number. Values with
        // commas are quoted so they stay in one field.
        const ImportSet csv = fromCsv(u8("药理学/格式章,单选,,第1题,10%,25.5%,0.50,\"1,234.50\",,,,,,,,,A,\n"
                                         "药理学/格式章,单选,,第2题,1:10,1:30 PM,2024/3/5,2024年3月5日,,,,,,,,,A,\n"
                                         "药理学/格式章,单选,,第3题,\"(1,234.50)\",1 1/2,1.23E+04,第3章,,,,,,,,,A,\n"));
        QVERIFY2(csv.refused.empty(), qPrintable(problems(csv)));
        QTemporaryDir dir;
        // The global qualifier is needed because the fetched QString named fixture hides the
        // helper function.
        const ImportSet xlsx = itemsFromSheet(readXlsxSheet(::fixture(dir, fixture)), QStringLiteral("f"));
        QVERIFY2(xlsx.refused.empty(), qPrintable(problems(xlsx)));
        // Items are matched by position and only stems and options are compared. The CSV's answers
        // and chapters serve just to make the rows sound.
        QCOMPARE(xlsx.items.size(), csv.items.size());
        for (std::size_t i = 0; i < csv.items.size(); ++i) {
            QCOMPARE(xlsx.items[i].questions.front().stem, csv.items[i].questions.front().stem);
            QCOMPARE(xlsx.items[i].questions.front().options, csv.items[i].questions.front().options);
        }
    }

    void refusesRowsThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("problem");
        QTest::newRow("formula without value") << "formula" << u8("第2行：单元格D2是公式，文件里没有保存它的计算结果");
        // A numeric answer cell reads as the text "1", which is not an option letter, so the row
        // is refused rather than mapped to a letter.
        QTest::newRow("number as answer") << "numbers" << u8("第3行：答案“1”不在选项A–B之中");
    }

    void refusesRowsThatCannotBeRead()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const ImportSet set = itemsFromSheet(readXlsxSheet(::fixture(dir, fixture)), QStringLiteral("f"));
        QVERIFY2(problems(set).contains(problem), qPrintable(problems(set)));
    }

    // Each refused with a message naming the file and the problem.
    void refusesHostileWorkbooks_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a zip") << "notzip" << u8("不是Excel工作簿");
        QTest::newRow("truncated") << "truncated" << u8("zip文件已损坏或不完整");
        QTest::newRow("zip bomb") << "bomb" << u8("解压后超过");
        QTest::newRow("doctype") << "doctype" << u8("含有文档类型声明（DOCTYPE）");
        QTest::newRow("million rows") << "million" << u8("工作表超过500000行");
        QTest::newRow("10 MB cell") << "bigcell" << u8("单元格D2超过1000000个字符");
    }

    void refusesHostileWorkbooks()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = ::fixture(dir, fixture);
        // Hostile files throw rather than yielding refused rows. The message must carry both the
        // problem and the file's path.
        try {
            readXlsxSheet(path);
            QFAIL("the workbook was read");
        } catch (const ExchangeError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            // The raw path is expected here, unlike the export tests below, which compare against
            // QDir::toNativeSeparators.
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
    }

    // The template's rules, one refused row (or group) per case.
    void refusesUnsoundRows_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("problem");
        QTest::newRow("answer outside the options") << u8("药理学/甲,单选,,题,a,b,c,d,,,,,,,,,F,\n") << u8("第2行：答案“F”不在选项A–D之中");
        QTest::newRow("empty stem") << u8("药理学/甲,单选,,,a,b,,,,,,,,,,,A,\n") << u8("第2行：题干为空");
        // A shared-stem group's first row holds only its shared part. With no following rows the
        // group is refused as a whole, and the position names the group number.
        QTest::newRow("group without questions") << u8("药理学/甲,共用题干,3,病例,,,,,,,,,,,,,,\n") << u8("第2行（组3）：这一组没有题目");
        QTest::newRow("unknown kind") << u8("药理学/甲,判断,,题,a,b,,,,,,,,,,,A,\n") << u8("第2行：题型“判断”不是");
        QTest::newRow("gap in the options") << u8("药理学/甲,单选,,题,a,,c,,,,,,,,,,A,\n") << u8("第2行：选项B为空，而后面的选项有内容");
        QTest::newRow("single with two answers") << u8("药理学/甲,单选,,题,a,b,c,,,,,,,,,,AB,\n") << u8("第2行：答案“AB”有2个选项");
        QTest::newRow("multiple with one answer") << u8("药理学/甲,多选,,题,a,b,c,,,,,,,,,,B,\n") << u8("第2行：答案“B”只有一个选项");
        // The first row of group 1 is the shared case text and carries an answer. Such a row is
        // refused, though the second row alone would be sound.
        QTest::newRow("answer on a group row") << u8("药理学/甲,案例,1,病例,,,,,,,,,,,,,A,\n药理学/甲,案例,1,问,a,b,,,,,,,,,,,A,\n")
                                               << u8("第2行：组的第一行是这一组共用的部分，不填答案");
        QTest::newRow("no group number") << u8("药理学/甲,配伍,,,a,b,,,,,,,,,,,,\n") << u8("第2行：配伍题要填组号");
        // Every row of a group must have the kind of the group's first row.
        QTest::newRow("kind changes in a group") << u8("药理学/甲,共用题干,1,病例,,,,,,,,,,,,,,\n药理学/甲,案例,1,问,a,b,,,,,,,,,,,A,\n")
                                                 << u8("第3行：题型“案例”与本组第一行的“共用题干”不同");
        // The group's first row gives only x and y, that is A–B. The second row's answer C
        // therefore falls outside, even though that row has no options of its own.
        QTest::newRow("shared-option answer beyond the group's options")
            << u8("药理学/甲,配伍,1,,x,y,,,,,,,,,,,,\n药理学/甲,配伍,1,问,,,,,,,,,,,,,C,\n") << u8("第3行：答案“C”不在选项A–B之中");
        // A double slash gives an empty level between the two chapter names.
        QTest::newRow("empty chapter level") << u8("药理学//甲,单选,,题,a,b,,,,,,,,,,,A,\n") << u8("里有空的一级");
    }

    void refusesUnsoundRows()
    {
        QFETCH(QString, rows);
        QFETCH(QString, problem);
        const ImportSet set = fromCsv(rows);
        QVERIFY2(problems(set).contains(problem), qPrintable(problems(set)));
        // Each case holds only unsound rows or groups. None of them may yield an item, so refusal
        // drops the whole row or group.
        QVERIFY(set.items.empty());
    }

    void refusesAFileWithoutTheHeader()
    {
        try {
            // A wrong header throws instead of refusing rows. The message names the first
            // mismatching column, D, with the expected and the actual title.
            itemsFromSheet(parseCsv(u8("章节,题型,组号,题目\n").toUtf8(), QStringLiteral("x.csv")), QStringLiteral("x.csv"));
            QFAIL("read without a header");
        } catch (const ExchangeError &e) {
            QVERIFY2(e.message().contains(u8("x.csv：第1行不是模板的标题行：第D列应为“题干”，实为“题目”")), qPrintable(e.message()));
        }
    }

    // The same rows in each encoding a spreadsheet program writes.
    void readsCsvInEveryEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The stem holds doubled quotes and a newline inside a quoted field, the first option
        // holds a comma, and the row ends with CRLF. This exercises CSV quoting in every encoding.
        const QString body = kHeader + u8("\"药理学/导入章\",单选,,\"他说：\"\"好\"\"，\n然后\",\"a,b\",乙,,,,,,,,,,,A,\r\n");
        QTest::newRow("utf-8") << body.toUtf8();
        // The UTF-8 byte order mark must be dropped, or the first header title would not match.
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + body.toUtf8();
        QStringEncoder gb("GB18030");
        QVERIFY(gb.isValid());
        const QByteArray encoded = gb.encode(body);
        // Guards that the GB18030 case really holds different bytes, so it tests that encoding is
        // recognized and not plain UTF-8 again.
        QVERIFY(encoded != body.toUtf8());
        QTest::newRow("gb18030") << encoded;
    }

    void readsCsvInEveryEncoding()
    {
        QFETCH(QByteArray, bytes);
        const ImportSet set = itemsFromSheet(parseCsv(bytes, QStringLiteral("t.csv")), QStringLiteral("t.csv"));
        QVERIFY2(set.refused.empty(), qPrintable(problems(set)));
        QCOMPARE(set.items.size(), std::size_t(1));
        const Question &q = set.items.front().questions.front();
        // Quotes become &quot; and the quoted newline becomes <br/>, as plain text is turned into
        // HTML.
        QCOMPARE(q.stem, u8("他说：&quot;好&quot;，<br/>然后"));
        QCOMPARE(q.options, (QStringList{QStringLiteral("a,b"), u8("乙")}));
    }

    void cellsWithMarkupStayAsTheyAre_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("html");
        QTest::newRow("plain") << u8("甲<乙") << u8("甲&lt;乙");
        QTest::newRow("tag") << u8("<p>甲<br/>乙</p>") << u8("<p>甲<br/>乙</p>");
        QTest::newRow("entity") << u8("甲&nbsp;乙") << u8("甲&nbsp;乙");
        QTest::newRow("less-than number") << u8("剂量<5 mg") << u8("剂量&lt;5 mg");
        QTest::newRow("line break") << u8("甲\n乙") << u8("甲<br/>乙");
    }

    void cellsWithMarkupStayAsTheyAre()
    {
        QFETCH(QString, cell);
        QFETCH(QString, html);
        // Text that already holds a tag or an entity passes unchanged. Other text is escaped, so a
        // less-than sign before a number is not taken for a tag.
        QCOMPARE(cellToHtml(cell), html);
    }

    // What we write is a workbook a spreadsheet program reads: openpyxl
    // opens it and finds the header, the rows and the frozen header row.
    void ourWorkbookOpensElsewhere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("template.xlsx"));
        // writeTemplate writes the header and the example items returned by templateExamples.
        writeTemplate(path);
        const QString json = dir.filePath(QStringLiteral("dump.json"));
        QProcess p;
        p.start(python(), {QStringLiteral(ZT_SOURCE_DIR "/tests/exchange/sheets.py"), QStringLiteral("dump"), path, json});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QJsonObject dumped = QJsonDocument::fromJson(testsupport::readFile(json)).object();
        QCOMPARE(dumped.value(QStringLiteral("title")).toString(), u8("题目"));
        // A frozen pane at A2 keeps row 1, the header, in view while scrolling.
        QCOMPARE(dumped.value(QStringLiteral("frozen")).toString(), QStringLiteral("A2"));
        const QJsonArray rows = dumped.value(QStringLiteral("rows")).toArray();
        // 1 + 1 + 1 + 3 + 3 + 2 = 11 rows in all.
        QCOMPARE(rows.size(), 1 + 1 + 1 + 3 + 3 + 2); // header, two single rows, three groups
        QStringList header;
        for (const QJsonValue &v : rows.at(0).toArray())
            header << v.toString();
        QCOMPARE(header, templateHeader());
        const QJsonArray single = rows.at(1).toArray();
        QCOMPARE(single.at(0).toString(), u8("药理学/示例章节"));
        QCOMPARE(single.at(1).toString(), u8("单选"));
        QCOMPARE(single.at(3).toString(), u8("阿司匹林小剂量用于预防血栓形成的机制是"));
        // kAnswerColumn is the answer's index in the header, 16 by the layout of kHeader.
        QCOMPARE(single.at(kAnswerColumn).toString(), QStringLiteral("A"));
    }

    // A bank's fragments exported for a person to edit: plain text with its
    // line breaks where the markup only made paragraphs and breaks, the
    // markup where it means something or where the text would read back as
    // markup. An independent reader (openpyxl) sees the cells; ours reads
    // them back to fragments that show the same, and a second export
    // writes the same cells.
    void exportShowsTextAndReadsBack_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("paragraph") << u8("<p>首选药物是</p>") << u8("首选药物是") << u8("首选药物是");
        QTest::newRow("line break") << u8("甲<br/>乙") << u8("甲\n乙") << u8("甲<br/>乙");
        QTest::newRow("paragraphs") << u8("<p>甲</p>\n<p>乙 <br>丙</p>") << u8("甲\n乙\n丙") << u8("甲<br/>乙<br/>丙");
        QTest::newRow("quotes") << u8("他说&quot;好&quot;") << u8("他说\"好\"") << u8("他说&quot;好&quot;");
        QTest::newRow("less-than") << u8("剂量&lt;5 mg") << u8("剂量<5 mg") << u8("剂量&lt;5 mg");
        // The non-breaking space is written as the character U+00A0 and reads back as that
        // character, not as the &nbsp; entity.
        QTest::newRow("ampersand and space") << u8("A&amp;B&nbsp;C") << u8("A&B\u00a0C") << u8("A&amp;B\u00a0C");
        // Escaped text that would read back as a tag stays escaped in the cell, so a re-import
        // does not turn it into bold markup.
        QTest::newRow("text that reads as a tag") << u8("写作&lt;b&gt;的标签") << u8("写作&lt;b&gt;的标签") << u8("写作&lt;b&gt;的标签");
        QTest::newRow("subscript") << u8("H<sub>2</sub>O") << u8("H<sub>2</sub>O") << u8("H<sub>2</sub>O");
        QTest::newRow("picture") << u8("<p>见图<img src=\"x.png\"/></p>") << u8("<p>见图<img src=\"x.png\"/></p>")
                                 << u8("<p>见图<img src=\"x.png\"/></p>");
        QTest::newRow("table") << u8("<table><tr><td>1</td></tr></table>") << u8("<table><tr><td>1</td></tr></table>")
                               << u8("<table><tr><td>1</td></tr></table>");
        QTest::newRow("styled paragraph") << u8("<p style=\"color:red\">红</p>") << u8("<p style=\"color:red\">红</p>")
                                          << u8("<p style=\"color:red\">红</p>");
        QTest::newRow("emphasis") << u8("下列<b>不</b>正确的是") << u8("下列<b>不</b>正确的是") << u8("下列<b>不</b>正确的是");
        // No workbook holds them: left out of the cell.
        QTest::newRow("control characters") << u8("甲\x01乙\x0b丙\x1f") << u8("甲乙丙") << u8("甲乙丙");
    }

    void exportShowsTextAndReadsBack()
    {
        QFETCH(QString, fragment);
        QFETCH(QString, cell);
        QFETCH(QString, readBack);
        // The same fragment goes into the stem, the first option and the explanation, so one case
        // checks all three columns.
        Item item;
        item.kind = ItemKind::Single;
        item.chapter = {u8("药理学"), u8("导出章")};
        Question q;
        q.stem = fragment;
        q.options = {fragment, u8("<p>乙</p>")};
        q.answer = QStringLiteral("A");
        q.explain = fragment;
        item.questions.push_back(q);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.xlsx"));
        writeXlsx({item}, path);
        const QString json = dir.filePath(QStringLiteral("dump.json"));
        QProcess p;
        p.start(python(), {QStringLiteral(ZT_SOURCE_DIR "/tests/exchange/sheets.py"), QStringLiteral("dump"), path, json});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // Row 0 of the dump is the header, so row 1 is the single exported item.
        const QJsonArray row = QJsonDocument::fromJson(testsupport::readFile(json)).object().value(QStringLiteral("rows")).toArray().at(1).toArray();
        QCOMPARE(row.at(StemColumn).toString(), cell);
        QCOMPARE(row.at(FirstOptionColumn).toString(), cell);
        // A paragraph holding only text is reduced to that text.
        QCOMPARE(row.at(FirstOptionColumn + 1).toString(), u8("乙"));
        QCOMPARE(row.at(kExplainColumn).toString(), cell);

        const ImportSet set = itemsFromSheet(readXlsxSheet(path), path);
        QVERIFY2(set.refused.empty(), qPrintable(problems(set)));
        QCOMPARE(set.items.size(), std::size_t(1));
        const Question &back = set.items.front().questions.front();
        QCOMPARE(back.stem, readBack);
        QCOMPARE(back.options, (QStringList{readBack, u8("乙")}));
        QCOMPARE(back.explain, readBack);
        QCOMPARE(back.answer, QStringLiteral("A"));

        // Exporting the read-back items must give the same cells as the first export. This shows
        // the conversion settles after one round.
        const QString again = dir.filePath(QStringLiteral("again.xlsx"));
        writeXlsx(set.items, again);
        const Sheet first = readXlsxSheet(path);
        const Sheet second = readXlsxSheet(again);
        QCOMPARE(second.rows.size(), first.rows.size());
        for (std::size_t r = 0; r < first.rows.size(); ++r)
            QCOMPARE(second.rows[r].cells, first.rows[r].cells);
    }

    // A failed export names the file and leaves nothing at the target; an
    // older file there is kept.
    void failedExportLeavesNothing()
    {
        QTemporaryDir dir;
        // The parent folders do not exist, so writing must fail, and the message names the target
        // in native separators.
        const QString missing = dir.filePath(QStringLiteral("no/such/folder/out.xlsx"));
        try {
            writeTemplate(missing);
            QFAIL("written into a folder that does not exist");
        } catch (const ExchangeError &e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(missing)), qPrintable(e.message()));
        }

        // A folder where the file should go: the finished workbook cannot take its place.
        const QString taken = dir.filePath(QStringLiteral("taken.xlsx"));
        // A directory holds the target name. The temporary directory must then hold only that
        // directory, which shows that no partial or temporary file was left behind.
        QVERIFY(QDir().mkpath(taken));
        try {
            writeTemplate(taken);
            QFAIL("written over a folder");
        } catch (const ExchangeError &e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(taken)) && e.message().contains(u8("无法写入")),
                     qPrintable(e.message()));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("taken.xlsx")});

        const QString locked = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        const QString target = QDir(locked).filePath(QStringLiteral("out.xlsx"));
        testsupport::writeFile(target, "older export");
        // Owner read and execute without write, so no file can be created or renamed inside the
        // folder.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        // A process that can still write there, such as one with administrator rights, cannot test
        // this, so the test skips instead.
        if (QFileInfo(locked).isWritable() && QFile(target).open(QIODevice::Append))
            QSKIP("running with rights that ignore a read-only folder");
        try {
            writeTemplate(target);
            QFAIL("written into a read-only folder");
        } catch (const ExchangeError &e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(target)) && e.message().contains(u8("无法写入")),
                     qPrintable(e.message()));
        }
        // The older file's bytes are unchanged, and no second file was left beside it.
        QCOMPARE(testsupport::readFile(target), QByteArray("older export"));
        QCOMPARE(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.xlsx")});
    }

    // An export over an older file replaces it whole, with no file left beside it.
    void exportReplacesAnOlderFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out.xlsx"));
        testsupport::writeFile(target, "older export");
        writeTemplate(target);
        // Reading the replaced file yields as many items as the template examples, so the older
        // bytes are gone. The listing then shows that no temporary file remains.
        QCOMPARE(itemsFromSheet(readXlsxSheet(target), target).items.size(), templateExamples().size());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.xlsx")});
    }

    // Our own sheet writer's template reads back to the items it was written from.
    void templateReadsBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("template.xlsx"));
        writeTemplate(path);
        const ImportSet set = itemsFromSheet(readXlsxSheet(path), path);
        QVERIFY2(set.refused.empty(), qPrintable(problems(set)));
        const std::vector<Item> examples = templateExamples();
        QCOMPARE(set.items.size(), examples.size());
        // Items are compared field by field in template order, and then question by question.
        for (std::size_t i = 0; i < examples.size(); ++i) {
            const Item &a = set.items[i];
            const Item &b = examples[i];
            QCOMPARE(a.kind, b.kind);
            QCOMPARE(a.chapter, b.chapter);
            QCOMPARE(a.stem, b.stem);
            QCOMPARE(a.sharedOptions, b.sharedOptions);
            QCOMPARE(a.questions.size(), b.questions.size());
            for (std::size_t k = 0; k < b.questions.size(); ++k) {
                QCOMPARE(a.questions[k].stem, b.questions[k].stem);
                QCOMPARE(a.questions[k].options, b.questions[k].options);
                QCOMPARE(a.questions[k].answer, b.questions[k].answer);
                QCOMPARE(a.questions[k].explain, b.questions[k].explain);
            }
        }
    }
};

// QTEST_GUILESS_MAIN runs with a QCoreApplication. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TstSheet)
#include "tst_sheet.moc"
