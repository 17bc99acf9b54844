// The template's sheet written with libxlsxwriter in its constant-memory
// mode: each row goes to the library's temporary file as soon as the next
// one starts, so a whole bank's export holds no sheet in memory.

#include "exchange/Export.h"

#include "exchange/ExchangeLog.h"
#include "exchange/Sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace exchange {

namespace {

// A cell holds at most this many characters in every spreadsheet program,
// and a sheet this many rows.
constexpr int kMaxCellText = 32767;
constexpr qint64 kMaxSheetRowsWritten = 1048576;

// Column widths of the template, in characters.
constexpr double kColumnWidths[kTemplateColumns] = {28, 8, 8, 48, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 8, 40, 24};

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool wraps(int column)
{
    return column == StemColumn || column == kExplainColumn || (column >= FirstOptionColumn && column < kAnswerColumn);
}

// The library's workbook: written by close(), freed unwritten when an
// export stops half-way.
class XlsxWorkbook {
public:
    XlsxWorkbook(const QString &path, const QString &shownPath) : m_shown(shownPath)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_book)
            fail(QStringLiteral("无法创建工作簿"));
    }
    ~XlsxWorkbook()
    {
        if (m_book)
            lxw_workbook_free(m_book);
    }
    XlsxWorkbook(const XlsxWorkbook &) = delete;
    XlsxWorkbook &operator=(const XlsxWorkbook &) = delete;

    lxw_workbook *get() const { return m_book; }

    void close()
    {
        lxw_workbook *book = m_book;
        m_book = nullptr; // closing frees it, written or not
        check(workbook_close(book));
    }

    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            fail(QString::fromUtf8(lxw_strerror(error)));
    }

    [[noreturn]] void fail(const QString &why) const
    {
        throw ExchangeError(QStringLiteral("%1：无法写入（%2）").arg(shown(m_shown), why));
    }

private:
    lxw_workbook *m_book = nullptr;
    QString m_shown;
};

// One sheet row's cells as text, in the template's columns.
using RowCells = std::array<QString, kTemplateColumns>;

void fillRow(RowCells &cells, const QString &chapter, const QString &kind, const QString &group, const QString &stem,
             const QStringList &options, const QString &answer, const QString &explain, const QString &typeTitle)
{
    cells[ChapterColumn] = chapter;
    cells[KindColumn] = kind;
    cells[GroupColumn] = group;
    cells[StemColumn] = cellFromHtml(stem);
    for (int i = 0; i < kMaxOptions; ++i)
        cells[FirstOptionColumn + i] = i < options.size() ? cellFromHtml(options.at(i)) : QString();
    cells[kAnswerColumn] = answer;
    cells[kExplainColumn] = cellFromHtml(explain);
    cells[kTypeTitleColumn] = typeTitle;
}

// The sheet rows of one item into `rows` (its earlier rows replaced): a row
// per question, and for a group its first row with what the questions share.
void itemRows(std::vector<RowCells> &rows, const Item &item, const QString &chapter, int groupNumber)
{
    const QString kind = kindName(item.kind);
    const std::size_t count = isGrouped(item.kind) ? item.questions.size() + 1 : 1;
    rows.resize(count);
    if (!isGrouped(item.kind)) {
        const Question &q = item.questions.front();
        fillRow(rows[0], chapter, kind, {}, q.stem, q.options, q.answer, q.explain, item.typeTitle);
        return;
    }
    const QString group = QString::number(groupNumber);
    fillRow(rows[0], chapter, kind, group, item.stem, item.kind == ItemKind::SharedOption ? item.sharedOptions : QStringList(), {},
            item.explain, item.typeTitle);
    for (std::size_t i = 0; i < item.questions.size(); ++i) {
        const Question &q = item.questions[i];
        fillRow(rows[i + 1], chapter, kind, group, q.stem, q.options, q.answer, q.explain, {});
    }
}

// A cell's text as the NUL-terminated UTF-8 the library takes, without the
// control characters a workbook cannot hold (tabs and line breaks stay).
// One buffer serves every cell.
class CellBytes {
public:
    const char *operator()(QStringView text)
    {
        const qsizetype room = m_encoder.requiredSpace(text.size()) + 1;
        if (m_buffer.size() < room)
            m_buffer.resize(room);
        char *const begin = m_buffer.data();
        char *end = m_encoder.appendToBuffer(begin, text);
        const auto dropped = [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; };
        end = std::remove_if(begin, end, dropped);
        *end = '\0';
        return begin;
    }

private:
    QStringEncoder m_encoder{QStringEncoder::Utf8};
    QByteArray m_buffer;
};

} // namespace

void writeXlsx(const std::vector<Item> &items, const QString &path, std::vector<Problem> *left, const Progress &progress)
{
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        throw ExchangeError(QStringLiteral("%1：所在的文件夹不存在").arg(shown(path)));
    // Written beside the target and renamed over it once complete, so a
    // failed export leaves no half-written file and keeps an older one.
    QTemporaryFile partial(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!partial.open())
        throw ExchangeError(QStringLiteral("%1：无法写入（%2）").arg(shown(path), partial.errorString()));
    partial.close();

    XlsxWorkbook book(partial.fileName(), path);
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), "\xe9\xa2\x98\xe7\x9b\xae"); // 题目
    lxw_format *header = workbook_add_format(book.get());
    lxw_format *wrapped = workbook_add_format(book.get());
    if (!sheet || !header || !wrapped)
        book.fail(QStringLiteral("内存不足"));
    format_set_bold(header);
    format_set_bg_color(header, 0xDDEBF7);
    format_set_text_wrap(wrapped);
    format_set_align(wrapped, LXW_ALIGN_VERTICAL_TOP);
    for (int c = 0; c < kTemplateColumns; ++c)
        book.check(worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), kColumnWidths[c],
                                        wraps(c) ? wrapped : nullptr));
    worksheet_freeze_panes(sheet, 1, 0);

    lxw_row_t row = 0;
    CellBytes utf8;
    const auto writeCell = [&](int column, const QString &text, lxw_format *style) {
        if (!text.isEmpty())
            book.check(worksheet_write_string(sheet, row, static_cast<lxw_col_t>(column), utf8(text), style));
    };
    {
        const QStringList names = templateHeader();
        for (int c = 0; c < names.size() && c < kTemplateColumns; ++c)
            writeCell(c, names.at(c), header);
        ++row;
    }
    QHash<QString, int> groupNumbers; // per chapter
    std::vector<RowCells> rows;
    QStringList lastPath;
    QString chapter;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        if (i == 0 || item.chapter != lastPath) {
            lastPath = item.chapter;
            chapter = item.chapter.join(QLatin1Char('/'));
        }
        const int group = isGrouped(item.kind) ? ++groupNumbers[chapter] : 0;
        itemRows(rows, item, chapter, group);
        bool fits = static_cast<qint64>(row) + static_cast<qint64>(rows.size()) <= kMaxSheetRowsWritten;
        for (const RowCells &cells : rows)
            for (const QString &cell : cells)
                fits = fits && cell.size() <= kMaxCellText;
        if (!fits) {
            if (left)
                left->push_back({QStringLiteral("题目%1").arg(item.where),
                                 QStringLiteral("有超过%1个字符的内容，表格的单元格存不下").arg(kMaxCellText)});
            continue;
        }
        for (const RowCells &cells : rows) {
            for (int c = 0; c < kTemplateColumns; ++c)
                writeCell(c, cells[static_cast<std::size_t>(c)], wraps(c) ? wrapped : nullptr);
            ++row;
        }
        if (i % 1000 == 0)
            reportProgress(progress, static_cast<qint64>(i), static_cast<qint64>(items.size()));
    }
    book.close();
    // The temporary file was made for the owner alone; the export gets the
    // permissions of the file it replaces, or the usual ones.
    partial.setPermissions(target.exists() ? target.permissions()
                                           : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(QFile::encodeName(partial.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        throw ExchangeError(QStringLiteral("%1：无法写入（%2）").arg(shown(path), QString::fromLocal8Bit(std::strerror(errno))));
    qCInfo(lcExchange) << "sheet written:" << path << row << "rows";
}

} // namespace exchange
