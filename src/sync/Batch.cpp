/*
 * Reads and writes sync batch files: a compact JSON header line, a qCompress body of one JSON
 * record per line, and a hex SHA-256 of header and body on a last line. encodeBatch builds that
 * layout. decodeBatch checks it from the outside in: size, header fields, exact length, checksum,
 * claimed unpacked size, then each record against the header's count and range. It returns the
 * batch or the first reason for refusal. writeBatchFile writes one encoded batch to a new numbered
 * file and never replaces one, while helpers make and check device ids and map sequence numbers to
 * file names.
 */
#include "sync/Batch.h"

#include "sync/SyncLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <array>
#include <cmath>

namespace syncing {

namespace {

// A header line longer than this is not one of ours.
constexpr qsizetype kMaxHeaderBytes = 4096;
// The trailer's fixed size lets decodeBatch find it at the end without scanning.
constexpr qsizetype kTrailerBytes = 64 + 1; // SHA-256 in hex and a line end
// A body unpacks to at most this much, whatever its prefix claims.
constexpr qint64 kMaxUnpackedBytes = 64 * 1024 * 1024;
// encodeBatch cuts names to this length and decodeBatch refuses longer ones.
constexpr int kMaxNameLength = 200;

// The record kinds decodeBatch accepts; a record of any other kind refuses the whole batch.
const char *const kKinds[] = {"answer", "collect", "note", "handin", "setting", "question", "weights"};

QString timeText(const QDateTime &at)
{
    // Always UTC with milliseconds, so every device writes the same text for the same moment.
    return at.toUTC().toString(Qt::ISODateWithMs);
}

QByteArray checksum(QByteArrayView headerLine, QByteArrayView body)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(headerLine);
    hash.addData(body);
    // 64 hex characters, compared as text with the trailer.
    return hash.result().toHex();
}

// A JSON number that is a whole number within qint64's safe range.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // 9007199254740991 is 2^53 - 1, the largest integer a double holds exactly. Fractions,
    // infinities and larger values are refused.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9007199254740991.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

Decoded refuse(const QString &why)
{
    return Decoded{std::nullopt, why};
}

} // namespace

bool isKnownKind(const QString &kind)
{
    for (const char *k : kKinds)
        if (kind == QLatin1String(k))
            return true;
    return false;
}

QString newDeviceId()
{
    std::array<quint32, 4> words{};
    // 128 bits from the system generator, each word as 8 lowercase hex digits: the 32-character
    // form isDeviceId accepts.
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    QString id;
    for (quint32 w : words)
        id += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return id;
}

bool isDeviceId(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{32}$"));
    return shape.match(text).hasMatch();
}

QString batchFileName(qint64 sequence)
{
    return QString::number(sequence) + QStringLiteral(".ztsync");
}

std::optional<qint64> sequenceOfFileName(const QString &fileName)
{
    // 1 to 18 digits with no leading zero, so the number always fits qint64 and each sequence has
    // exactly one file name.
    static const QRegularExpression shape(QStringLiteral("^([1-9][0-9]{0,17})\\.ztsync$"));
    const QRegularExpressionMatch m = shape.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLongLong();
}

QByteArray encodeBatch(const Batch &batch)
{
    QByteArray plain;
    for (const Record &r : batch.records) {
        QJsonObject o;
        o.insert(QStringLiteral("seq"), r.seq);
        o.insert(QStringLiteral("kind"), r.kind);
        o.insert(QStringLiteral("at"), timeText(r.at));
        o.insert(QStringLiteral("data"), r.data);
        // Each record, the last included, ends with '\n'; decodeBatch refuses a record without
        // one.
        plain += QJsonDocument(o).toJson(QJsonDocument::Compact);
        plain += '\n';
    }
    const QByteArray body = qCompress(plain, 6);
    QJsonObject h;
    h.insert(QStringLiteral("format"), kFormat);
    h.insert(QStringLiteral("device"), batch.device);
    h.insert(QStringLiteral("name"), batch.name.left(kMaxNameLength));
    h.insert(QStringLiteral("sequence"), batch.sequence);
    h.insert(QStringLiteral("count"), static_cast<qint64>(batch.records.size()));
    // An empty batch writes first and last as 0, the only values decodeBatch accepts with a count
    // of 0.
    h.insert(QStringLiteral("first"), batch.records.isEmpty() ? 0 : batch.records.first().seq);
    h.insert(QStringLiteral("last"), batch.records.isEmpty() ? 0 : batch.records.last().seq);
    // The body's exact length lets the reader locate the trailer.
    h.insert(QStringLiteral("bytes"), static_cast<qint64>(body.size()));
    const QByteArray headerLine = QJsonDocument(h).toJson(QJsonDocument::Compact) + '\n';
    // The checksum covers the header line with its '\n', as decodeBatch recomputes it.
    return headerLine + body + checksum(headerLine, body) + '\n';
}

Decoded decodeBatch(const QByteArray &bytes, const QString &folderDevice, const QString &ownDevice)
{
    // Refuses anything larger than any valid batch can be before parsing begins.
    if (bytes.size() > kMaxBatchBytes + kMaxHeaderBytes + kTrailerBytes)
        return refuse(QStringLiteral("larger than a batch may be (%1 bytes)").arg(bytes.size()));
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd < 0 || lineEnd >= kMaxHeaderBytes)
        return refuse(QStringLiteral("no header line"));
    // The header view keeps its '\n', as the checksum needs.
    const QByteArrayView headerLine(bytes.constData(), lineEnd + 1);
    QJsonParseError error{};
    const QJsonDocument headerDoc = QJsonDocument::fromJson(bytes.left(lineEnd), &error);
    if (error.error != QJsonParseError::NoError || !headerDoc.isObject())
        return refuse(QStringLiteral("the header is not readable"));
    const QJsonObject h = headerDoc.object();

    const std::optional<qint64> format = wholeNumber(h.value(QStringLiteral("format")));
    // A missing or fractional format gives nullopt, which never equals kFormat.
    if (format != kFormat)
        return refuse(QStringLiteral("unknown format %1").arg(h.value(QStringLiteral("format")).toVariant().toString()));
    const QString device = h.value(QStringLiteral("device")).toString();
    if (!isDeviceId(device))
        return refuse(QStringLiteral("the device id is malformed"));
    // The header's device must match the folder the file was found in.
    if (device != folderDevice)
        return refuse(QStringLiteral("written by device %1 but found in the folder of %2").arg(device, folderDevice));
    if (device == ownDevice)
        return refuse(QStringLiteral("written under this computer's own id: another copy of this database writes to the folder"));
    const QJsonValue nameValue = h.value(QStringLiteral("name"));
    if (!nameValue.isString() || nameValue.toString().size() > kMaxNameLength)
        return refuse(QStringLiteral("the device name is malformed"));
    const std::optional<qint64> sequence = wholeNumber(h.value(QStringLiteral("sequence")));
    const std::optional<qint64> count = wholeNumber(h.value(QStringLiteral("count")));
    const std::optional<qint64> first = wholeNumber(h.value(QStringLiteral("first")));
    const std::optional<qint64> last = wholeNumber(h.value(QStringLiteral("last")));
    const std::optional<qint64> bodyBytes = wholeNumber(h.value(QStringLiteral("bytes")));
    if (!sequence || *sequence < 1)
        return refuse(QStringLiteral("the sequence is out of range"));
    if (!count || *count < 0 || *count > kMaxRecords)
        return refuse(QStringLiteral("the count of records is out of range"));
    if (!bodyBytes || *bodyBytes < 0 || *bodyBytes > kMaxBatchBytes)
        return refuse(QStringLiteral("the body's size is out of range"));
    // With records, first must be at least 1, and first..last must span at least count sequence
    // numbers; e.g. first 5 and last 7 allow up to 3 records. With none, both must be 0, as
    // encodeBatch writes.
    if (!first || !last || (*count > 0 && (*first < 1 || *last < *first || *last - *first + 1 < *count)) ||
        (*count == 0 && (*first != 0 || *last != 0)))
        return refuse(QStringLiteral("the records' range is out of range"));

    // The header line, the body of the stated bytes and the 65-byte trailer, with nothing before
    // or after.
    const qint64 expected = headerLine.size() + *bodyBytes + kTrailerBytes;
    if (bytes.size() < expected)
        return refuse(QStringLiteral("cut short (%1 of %2 bytes)").arg(bytes.size()).arg(expected));
    if (bytes.size() > expected)
        return refuse(QStringLiteral("longer than its header says (%1 of %2 bytes)").arg(bytes.size()).arg(expected));
    const QByteArrayView body(bytes.constData() + headerLine.size(), *bodyBytes);
    const QByteArrayView trailer(bytes.constData() + headerLine.size() + *bodyBytes, kTrailerBytes);
    if (trailer.last(1) != "\n" || trailer.first(64) != checksum(headerLine, body))
        return refuse(QStringLiteral("the checksum does not match"));

    // qCompress's body starts with the unpacked size; a claim beyond the
    // limit is refused before anything is unpacked.
    if (body.size() < 4)
        return refuse(QStringLiteral("the body cannot be unpacked"));
    const auto *p = reinterpret_cast<const uchar *>(body.data());
    // The big-endian 32-bit size that qCompress puts before its data.
    const quint32 unpacked = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    if (unpacked > kMaxUnpackedBytes)
        return refuse(QStringLiteral("the body unpacks to more than a batch may hold"));
    const QByteArray plain = qUncompress(reinterpret_cast<const uchar *>(body.data()), body.size());
    // qUncompress gives an empty array on failure, so a failed unpack is caught here as a size
    // that differs from the claim.
    if (plain.size() != static_cast<qsizetype>(unpacked))
        return refuse(QStringLiteral("the body cannot be unpacked"));

    Batch batch;
    batch.device = device;
    batch.name = nameValue.toString();
    batch.sequence = *sequence;
    // Record times before 2000-01-01 UTC are refused.
    const QDateTime earliest(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    qint64 previous = 0;
    qsizetype from = 0;
    while (from < plain.size()) {
        const qsizetype end = plain.indexOf('\n', from);
        if (end < 0)
            return refuse(QStringLiteral("record %1 is not ended").arg(batch.records.size() + 1));
        const QJsonDocument doc = QJsonDocument::fromJson(plain.mid(from, end - from), &error);
        from = end + 1;
        const qsizetype n = batch.records.size() + 1;
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return refuse(QStringLiteral("record %1 is not readable").arg(n));
        if (n > *count)
            return refuse(QStringLiteral("more records than the header's %1").arg(*count));
        const QJsonObject o = doc.object();
        Record r;
        const std::optional<qint64> seq = wholeNumber(o.value(QStringLiteral("seq")));
        // Sequence numbers must rise strictly and stay within the header's first..last.
        if (!seq || *seq < *first || *seq > *last || *seq <= previous)
            return refuse(QStringLiteral("record %1's journal row is out of order or range").arg(n));
        r.seq = previous = *seq;
        r.kind = o.value(QStringLiteral("kind")).toString();
        if (!isKnownKind(r.kind))
            return refuse(QStringLiteral("record %1 is of an unknown kind").arg(n));
        r.at = QDateTime::fromString(o.value(QStringLiteral("at")).toString(), Qt::ISODateWithMs);
        if (!r.at.isValid() || r.at < earliest)
            return refuse(QStringLiteral("record %1's time is out of range").arg(n));
        // Kept in UTC whatever offset the text carried.
        r.at = r.at.toUTC();
        if (!o.value(QStringLiteral("data")).isObject())
            return refuse(QStringLiteral("record %1 has no data").arg(n));
        r.data = o.value(QStringLiteral("data")).toObject();
        batch.records.append(std::move(r));
    }
    // Fewer records than the count also refuses; an empty body has zero records, which matches
    // only a count of 0.
    if (batch.records.size() != *count)
        return refuse(QStringLiteral("%1 records where the header says %2").arg(batch.records.size()).arg(*count));
    return Decoded{std::move(batch), QString()};
}

QString writeBatchFile(const QString &deviceFolder, const Batch &batch)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(deviceFolder))
        return QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(deviceFolder));
    const QString path = QDir(deviceFolder).filePath(batchFileName(batch.sequence));
    // A batch once written is never changed: the other computers may have
    // applied it already.
    if (QFile::exists(path))
        return QStringLiteral("%1 is there already").arg(QDir::toNativeSeparators(path));
    const QByteArray bytes = encodeBatch(batch);
    // QSaveFile writes a temporary file and puts it in place only on commit, so a failed write
    // leaves no partial batch under the name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString why = file.errorString();
        qCWarning(lcSync) << "batch not written:" << path << why;
        return QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), why);
    }
    qCInfo(lcSync) << "batch written:" << path << batch.records.size() << "records," << bytes.size() << "bytes";
    // An empty string means the batch was written; otherwise the text says why not.
    return QString();
}

} // namespace syncing
