/*
 * Reads and writes zip archives through libzip, turning each failure into an ExchangeError that
 * names the archive. ZipReader opens read-only with consistency checks and caps both each member's
 * unpacked size and the running total of all reads (m_readSoFar), so the order of read calls
 * decides which one meets the total limit. ZipWriter gathers members with add and keeps their
 * bytes alive, since libzip reads them only when close writes the archive. A writer destroyed
 * without a successful close discards everything.
 */
#include "exchange/Zip.h"

#include "exchange/Items.h"

#include <QDir>
#include <QFile>

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace exchange {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

} // namespace

ZipReader::ZipReader(const QString &path, ZipLimits limits) : m_path(path), m_limits(limits)
{
    if (!QFile::exists(path))
        throw ExchangeError(QStringLiteral("%1：文件不存在").arg(shown(path)));
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip) {
        // A NOZIP error on a file that still starts with the local-header signature is reported as
        // damaged, not as a non-zip file.
        if (code == ZIP_ER_NOZIP && !looksLikeZip(path))
            throw ExchangeError(QStringLiteral("%1：不是zip格式的文件").arg(shown(path)));
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ)
            throw ExchangeError(QStringLiteral("%1：无法读取（%2）").arg(shown(path), zipErrorText(code)));
        throw ExchangeError(QStringLiteral("%1：zip文件已损坏或不完整（%2）").arg(shown(path), zipErrorText(code)));
    }
}

ZipReader::~ZipReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

// Only the first four bytes are checked; a file that cannot be opened or is shorter than four
// bytes counts as not a zip.
bool ZipReader::looksLikeZip(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(4) == QByteArray("PK\x03\x04", 4);
}

QStringList ZipReader::names() const
{
    QStringList out;
    // Entries whose name libzip cannot return are skipped, so the list may be shorter than the
    // entry count.
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char *name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), 0))
            out << QString::fromUtf8(name);
    return out;
}

bool ZipReader::contains(const QString &name) const
{
    return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
}

QByteArray ZipReader::read(const QString &name)
{
    const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), 0);
    if (index < 0)
        throw ExchangeError(QStringLiteral("%1：缺少“%2”").arg(shown(m_path), name));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        throw ExchangeError(QStringLiteral("%1：“%2”无法读取").arg(shown(m_path), name));
    // The message shows the smaller limit in whole MB: a 50 MB member limit and a 200 MB total
    // limit give 50.
    const auto tooLarge = [&] {
        return ExchangeError(QStringLiteral("%1：“%2”解压后超过%3 MB，不予读取")
                                 .arg(shown(m_path), name)
                                 .arg(std::min(m_limits.member, m_limits.total) / (1024 * 1024)));
    };
    // The declared size may lie; it only decides early. The count below holds.
    if ((st.valid & ZIP_STAT_SIZE) &&
        (static_cast<qint64>(st.size) > m_limits.member || m_readSoFar + static_cast<qint64>(st.size) > m_limits.total))
        throw tooLarge();
    zip_file_t *file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        throw ExchangeError(QStringLiteral("%1：“%2”无法打开（%3）").arg(shown(m_path), name, QString::fromLocal8Bit(zip_strerror(m_zip))));
    QByteArray out;
    if (st.valid & ZIP_STAT_SIZE)
        out.reserve(static_cast<qsizetype>(st.size));
    // Members are read in 64 KiB chunks through this stack buffer.
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            const QString why = QString::fromLocal8Bit(zip_file_strerror(file));
            zip_fclose(file);
            throw ExchangeError(QStringLiteral("%1：“%2”已损坏（%3）").arg(shown(m_path), name, why));
        }
        if (got == 0)
            break;
        out.append(buffer, static_cast<qsizetype>(got));
        // Checked after each chunk, so a member that understates its size is stopped once it
        // passes a limit; with a 100 KiB member limit, the second chunk (128 KiB) fails.
        if (out.size() > m_limits.member || m_readSoFar + out.size() > m_limits.total) {
            zip_fclose(file);
            throw tooLarge();
        }
    }
    zip_fclose(file);
    // Only reads that succeed count toward the total limit.
    m_readSoFar += out.size();
    return out;
}

ZipWriter::ZipWriter(const QString &path) : m_path(path)
{
    int code = 0;
    // ZIP_TRUNCATE discards what the file held; nothing reaches the disk until close.
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!m_zip)
        throw ExchangeError(QStringLiteral("%1：无法写入（%2）").arg(shown(path), zipErrorText(code)));
}

ZipWriter::~ZipWriter()
{
    if (m_zip)
        zip_discard(m_zip);
}

void ZipWriter::add(const QString &name, const QByteArray &bytes, Packing packing)
{
    // libzip reads the bytes only when the archive is written: they are kept
    // (shared, not copied) until then.
    m_members.push_back(bytes);
    const QByteArray &kept = m_members.back();
    // An empty member gets the pointer of "" with length 0, so libzip is handed a non-null buffer.
    zip_source_t *source = zip_source_buffer(m_zip, kept.isEmpty() ? "" : kept.constData(), static_cast<zip_uint64_t>(kept.size()), 0);
    if (!source)
        throw ExchangeError(QStringLiteral("%1：无法写入“%2”").arg(shown(m_path), name));
    // With ZIP_FL_OVERWRITE a name added again replaces the earlier entry, whose bytes stay in
    // m_members until the writer is destroyed.
    const zip_int64_t index = zip_file_add(m_zip, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive did not take the source, so it is freed here.
        zip_source_free(source);
        throw ExchangeError(QStringLiteral("%1：无法写入“%2”（%3）").arg(shown(m_path), name, QString::fromLocal8Bit(zip_strerror(m_zip))));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    // Other packing values keep libzip's default compression.
    if (packing == Packing::Store)
        zip_set_file_compression(m_zip, at, ZIP_CM_STORE, 0);
    else if (packing == Packing::DeflateFast)
        zip_set_file_compression(m_zip, at, ZIP_CM_DEFLATE, 1);
}

void ZipWriter::close()
{
    if (zip_close(m_zip) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(m_zip));
        throw ExchangeError(QStringLiteral("%1：无法写入（%2）").arg(shown(m_path), why));
    }
    // Only a successful close clears m_zip; after a failed one the destructor still discards the
    // archive.
    m_zip = nullptr;
}

} // namespace exchange
