#pragma once

// One batch of changes a computer writes into the shared folder, as a file:
//
//   a header line    {"format":1,"device":…,"name":…,"sequence":N,"count":K,
//                     "first":S,"last":T,"bytes":B}
//   B bytes of body  K records, one JSON object a line, compressed
//   a trailer line   SHA-256 (hex) of the header line and the body
//
// The folder is shared with whatever keeps it in step, so everything read
// from it is checked before anything of it is believed: a batch that fails
// any check is refused whole, with the reason.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace syncing {

inline constexpr int kFormat = 1;
// What one batch may hold; a writer splits its changes to stay within both.
inline constexpr qint64 kMaxBatchBytes = 8 * 1024 * 1024;
inline constexpr int kMaxRecords = 100000;

struct Record {
    qint64 seq = 0;  // the writer's journal row
    QString kind;    // one of kKinds
    QDateTime at;    // when the change was made, UTC
    QJsonObject data;

    friend bool operator==(const Record &, const Record &) = default;
};

struct Batch {
    QString device;  // the writer's device id
    QString name;    // the writer's device name, for showing
    qint64 sequence = 0; // 1, 2, 3, … per device, without gaps
    QList<Record> records;

    friend bool operator==(const Batch &, const Batch &) = default;
};

// The kinds of change that travel.
bool isKnownKind(const QString &kind);

// 16 random bytes as 32 lower-case hex digits.
QString newDeviceId();
bool isDeviceId(const QString &text);

// "<sequence>.ztsync"; the sequence of such a name, nothing for any other
// name (temporaries, other programs' files, a sync engine's conflict copies).
QString batchFileName(qint64 sequence);
std::optional<qint64> sequenceOfFileName(const QString &fileName);

QByteArray encodeBatch(const Batch &batch);

struct Decoded {
    std::optional<Batch> batch;
    QString refusal; // why it was refused, when it was
};

// Reads a batch found in the folder of device `folderDevice`; `ownDevice`
// is this database's id (a batch under it was written by a copy of it).
Decoded decodeBatch(const QByteArray &bytes, const QString &folderDevice, const QString &ownDevice);

// Writes `batch` into `deviceFolder` under its sequence's name: beside it
// first, then renamed into place, so no reader sees part of it under that
// name. Returns why it could not, empty when it did.
QString writeBatchFile(const QString &deviceFolder, const Batch &batch);

} // namespace syncing
