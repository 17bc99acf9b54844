/*
 * Round-trips sync batches through `encodeBatch` and `decodeBatch`, and checks that decoding
 * refuses damaged, oversized or hand-built files with a specific reason. A batch file is a compact
 * JSON header line, then a `qCompress` body of one JSON record per line, then the hex SHA-256 of
 * header and body with a closing newline; the helpers below build or alter these pieces directly.
 * `decodeBatch` takes the bytes, the device id of the folder they came from and this computer's
 * own id. It yields either a batch or a refusal text. Other tests cover batch file names, device
 * ids and `writeBatchFile`'s write-once rule.
 */
#include "sync/Batch.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace syncing;

namespace {

// The writer and reader ids differ, so a batch decoded with the reader id never counts as this
// computer's own batch.
const QString kWriter = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kReader = QStringLiteral("fedcba9876543210fedcba9876543210");

// The 250 ms part makes each round-trip comparison also check that milliseconds survive encoding.
QDateTime at(int day, int second = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(8, 0, second, 250), Qt::UTC);
}

Batch sample()
{
    // Each record's number is its journal row (41, 42, 44, with a gap), then its kind, time and
    // data object; the name and one note hold non-ASCII text and a newline, which the
    // line-per-record body must carry intact.
    Batch b;
    b.device = kWriter;
    b.name = QStringLiteral("家里的台式机");
    b.sequence = 7;
    b.records = {
        {41, QStringLiteral("answer"), at(1),
         QJsonObject{{QStringLiteral("level_id"), 2115}, {QStringLiteral("level_type"), 1},
                     {QStringLiteral("answer"), QStringLiteral("B")}, {QStringLiteral("right"), true}}},
        {42, QStringLiteral("collect"), at(1, 5),
         QJsonObject{{QStringLiteral("op"), QStringLiteral("add")}, {QStringLiteral("kind"), 3}}},
        {44, QStringLiteral("note"), at(2), QJsonObject{{QStringLiteral("text"), QStringLiteral("β-内酰胺类\n记住")}}},
    };
    return b;
}

// The header line of `bytes` as an object, and `bytes` with it replaced.
QJsonObject headerOf(const QByteArray &bytes)
{
    // The header is everything before the first newline, so this works only on bytes that have
    // one.
    return QJsonDocument::fromJson(bytes.left(bytes.indexOf('\n'))).object();
}

QByteArray withHeader(const QByteArray &bytes, const QJsonObject &header)
{
    // `mid` keeps the newline, the body and the old trailer, so the checksum no longer matches the
    // new header.
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + bytes.mid(bytes.indexOf('\n'));
}

// A batch encoded from records a writer of ours would never put together,
// with a checksum that matches, as a forger would make it.
QByteArray forged(const QList<QByteArray> &recordLines, qint64 first, qint64 last, qint64 count = -1)
{
    // Each record line gets its own newline, including the last, matching what the decoder splits
    // on.
    QByteArray plain;
    for (const QByteArray &line : recordLines)
        plain += line + '\n';
    const QByteArray body = qCompress(plain);
    // `count` defaults to the number of lines given; a caller passes a different count to make
    // header and body disagree. `first` and `last` bound the journal rows the records may carry.
    QJsonObject h{{QStringLiteral("format"), kFormat}, {QStringLiteral("device"), kWriter},
                  {QStringLiteral("name"), QStringLiteral("x")}, {QStringLiteral("sequence"), 1},
                  {QStringLiteral("count"), count < 0 ? recordLines.size() : count},
                  {QStringLiteral("first"), first}, {QStringLiteral("last"), last},
                  {QStringLiteral("bytes"), body.size()}};
    const QByteArray headerLine = QJsonDocument(h).toJson(QJsonDocument::Compact) + '\n';
    // The trailer hashes the header line with its newline plus the compressed body, so any change
    // to either breaks the match unless it is recomputed, as it is here.
    return headerLine + body + QCryptographicHash::hash(headerLine + body, QCryptographicHash::Sha256).toHex() + '\n';
}

} // namespace

class TestBatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aBatchReadsBackAsWritten()
    {
        const Batch b = sample();
        const Decoded d = decodeBatch(encodeBatch(b), kWriter, kReader);
        QVERIFY2(d.batch, qPrintable(d.refusal));
        // The decoded batch must equal the written one field by field, records included.
        QCOMPARE(*d.batch, b);

        // A batch with no records must still encode and decode. Its sequence is 1 because 0 is
        // refused as out of range.
        Batch empty;
        empty.device = kWriter;
        empty.sequence = 1;
        const Decoded e = decodeBatch(encodeBatch(empty), kWriter, kReader);
        QVERIFY2(e.batch, qPrintable(e.refusal));
        QVERIFY(e.batch->records.isEmpty());
    }

    // Written by another writer (a script, not our encoder), as the format
    // reads on paper: zlib with its size in front, the checksum in hex.
    void aBatchFromAnotherWriterReads()
    {
        // `ZT_SOURCE_DIR` locates the fixture in the source tree, so the test reads the file
        // wherever it is built.
        QFile f(QStringLiteral(ZT_SOURCE_DIR "/fuzz/corpus/sync_batch/two_records.ztsync"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const Decoded d = decodeBatch(f.readAll(), kWriter, kReader);
        QVERIFY2(d.batch, qPrintable(d.refusal));
        QCOMPARE(d.batch->name, QStringLiteral("家"));
        QCOMPARE(d.batch->sequence, 7);
        QCOMPARE(d.batch->records.size(), 2);
        QCOMPARE(d.batch->records[0].at, at(1));
        QCOMPARE(d.batch->records[0].data.value(QStringLiteral("level_id")).toInt(), 2115);
        QCOMPARE(d.batch->records[1].data.value(QStringLiteral("text")).toString(), QStringLiteral("记住"));
    }

    void whatTheFolderHoldsIsCheckedBeforeItIsBelieved_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("refusal");
        const QByteArray good = encodeBatch(sample());
        // `headerEnd` is the first byte after the header's newline, that is, the start of the
        // compressed body.
        const qsizetype headerEnd = good.indexOf('\n') + 1;

        QTest::newRow("empty file") << QByteArray() << kWriter << "no header line";
        // Cutting five bytes before `headerEnd` removes the newline, so no header line can be
        // found at all.
        QTest::newRow("cut in the header") << good.left(headerEnd - 5) << kWriter << "no header line";
        // Ten body bytes remain, fewer than the header's `bytes` field promises.
        QTest::newRow("cut in the body") << good.left(headerEnd + 10) << kWriter << "cut short";
        QTest::newRow("cut in the trailer") << good.chopped(3) << kWriter << "cut short";
        // A single extra byte past the trailer is refused, so the total length must match the
        // header exactly.
        QTest::newRow("bytes added") << good + "x" << kWriter << "longer than its header says";
        QByteArray flipped = good;
        // Flips the lowest bit of the ninth body byte; the length stays right, so only the
        // checksum can catch it.
        flipped[headerEnd + 8] = char(flipped[headerEnd + 8] ^ 0x01);
        QTest::newRow("a body byte changed") << flipped << kWriter << "the checksum does not match";
        QJsonObject h = headerOf(good);
        h.insert(QStringLiteral("name"), QStringLiteral("别人的电脑"));
        QTest::newRow("header changed, checksum kept") << withHeader(good, h) << kWriter << "the checksum does not match";
        h = headerOf(good);
        h.insert(QStringLiteral("format"), 2);
        QTest::newRow("a later format") << withHeader(good, h) << kWriter << "unknown format 2";
        // Replacing the reader id's last character gives a well-formed id that differs from the
        // header's device, as if the file had been copied into another device's folder.
        QTest::newRow("another device's folder") << good << kReader.left(31) + "1" << "written by device";
        // A batch whose device and folder are both this computer's id is refused, so a computer
        // never takes in its own writes.
        QTest::newRow("this computer's own id") << encodeBatch([] { Batch b = sample(); b.device = kReader; return b; }())
                                               << kReader << "written under this computer's own id";
        h = headerOf(good);
        h.insert(QStringLiteral("device"), QStringLiteral("../../etc"));
        QTest::newRow("a device id that is a path") << withHeader(good, h) << QStringLiteral("../../etc")
                                                   << "the device id is malformed";
        h = headerOf(good);
        // JSON numbers are doubles, so the over-limit size is inserted as one.
        h.insert(QStringLiteral("bytes"), double(kMaxBatchBytes + 1));
        QTest::newRow("a body over the limit") << withHeader(good, h) << kWriter << "the body's size is out of range";
        h = headerOf(good);
        h.insert(QStringLiteral("count"), kMaxRecords + 1);
        QTest::newRow("too many records") << withHeader(good, h) << kWriter << "the count of records is out of range";
        h = headerOf(good);
        h.insert(QStringLiteral("sequence"), 0);
        QTest::newRow("sequence 0") << withHeader(good, h) << kWriter << "the sequence is out of range";
        h = headerOf(good);
        h.insert(QStringLiteral("sequence"), 1.5);
        QTest::newRow("a sequence that is no whole number") << withHeader(good, h) << kWriter
                                                           << "the sequence is out of range";
        // The file has no newline at all, yet the expected refusal is the size one, so total size
        // is checked before the header is looked for.
        QTest::newRow("an oversized file") << QByteArray(kMaxBatchBytes + 8192, 'a') << kWriter
                                          << "larger than a batch may be";

        const QByteArray answer = R"({"seq":3,"kind":"answer","at":"2026-12-01T08:00:00.000Z","data":{}})";
        // The header counts 2 records but the body holds 1; the journal range 3 to 4 would allow
        // both.
        QTest::newRow("forged: fewer records than counted") << forged({answer}, 3, 4, 2) << kWriter << "1 records where the header says 2";
        // Decoding stops at the first record beyond the count rather than reading on.
        QTest::newRow("forged: more records than counted") << forged({answer, answer}, 3, 3, 1) << kWriter
                                                          << "more records than the header's 1";
        // Record row 3 lies below `first` 4, so it falls outside the header's range.
        QTest::newRow("forged: a row outside the range") << forged({answer}, 4, 9) << kWriter << "record 1's journal row is out of order or range";
        // Rows must rise strictly: the second record repeats row 3, so it is refused even though 3
        // lies within 3 to 4.
        QTest::newRow("forged: a row twice")
            << forged({answer, answer}, 3, 4) << kWriter << "record 2's journal row is out of order or range";
        QTest::newRow("forged: an unknown kind")
            << forged({R"({"seq":3,"kind":"exec","at":"2026-12-01T08:00:00.000Z","data":{}})"}, 3, 3) << kWriter
            << "record 1 is of an unknown kind";
        QTest::newRow("forged: a time before 2000")
            << forged({R"({"seq":3,"kind":"note","at":"1999-12-31T23:59:59.000Z","data":{}})"}, 3, 3) << kWriter
            << "record 1's time is out of range";
        QTest::newRow("forged: no time")
            << forged({R"({"seq":3,"kind":"note","data":{}})"}, 3, 3) << kWriter << "record 1's time is out of range";
        QTest::newRow("forged: data that is no object")
            << forged({R"({"seq":3,"kind":"note","at":"2026-12-01T08:00:00.000Z","data":"rm"})"}, 3, 3) << kWriter
            << "record 1 has no data";
        QTest::newRow("forged: a record that is no JSON") << forged({"{seq:3"}, 3, 3) << kWriter << "record 1 is not readable";
    }

    // Every row must fail to decode, and the refusal must begin with the expected text;
    // `startsWith` leaves room for detail after it.
    void whatTheFolderHoldsIsCheckedBeforeItIsBelieved()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, folder);
        QFETCH(QString, refusal);
        const Decoded d = decodeBatch(bytes, folder, kReader);
        QVERIFY(!d.batch);
        QVERIFY2(d.refusal.startsWith(refusal), qPrintable(d.refusal));
    }

    // A body whose size prefix claims far more than a batch may hold is
    // refused before it is unpacked (a small file must not take the memory).
    void aBodyThatWouldUnpackHugeIsRefusedUnpacked()
    {
        // `qCompress` puts the unpacked size in front as four big-endian bytes; only the first of
        // them is overwritten here.
        QByteArray body = qCompress(QByteArray(1000, 'a'));
        body[0] = char(0x7f); // the prefix now claims about 2 GiB
        // The header is otherwise valid, with no records and a checksum recomputed over the
        // altered body, so only the size prefix can cause the refusal.
        QJsonObject h{{QStringLiteral("format"), kFormat}, {QStringLiteral("device"), kWriter},
                      {QStringLiteral("name"), QString()}, {QStringLiteral("sequence"), 1},
                      {QStringLiteral("count"), 0}, {QStringLiteral("first"), 0}, {QStringLiteral("last"), 0},
                      {QStringLiteral("bytes"), body.size()}};
        const QByteArray headerLine = QJsonDocument(h).toJson(QJsonDocument::Compact) + '\n';
        const QByteArray bytes =
            headerLine + body + QCryptographicHash::hash(headerLine + body, QCryptographicHash::Sha256).toHex() + '\n';
        const Decoded d = decodeBatch(bytes, kWriter, kReader);
        QVERIFY(!d.batch);
        // The exact text shows the refusal came from the size prefix check and not from a failed
        // unpack.
        QCOMPARE(d.refusal, QStringLiteral("the body unpacks to more than a batch may hold"));
    }

    void namesInTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        // `sequenceOfFileName` returns an empty optional for a name that is not a batch file.
        // `value_or(0)` maps that to 0, which no real batch has.
        QTest::addColumn<qint64>("sequence"); // 0: not a batch of ours
        QTest::newRow("a batch") << "7.ztsync" << qint64(7);
        QTest::newRow("a large sequence") << "123456789012.ztsync" << qint64(123456789012);
        // A leading zero is refused, so each sequence has exactly one file name, and "07" cannot
        // stand beside "7".
        QTest::newRow("leading zero") << "07.ztsync" << qint64(0);
        QTest::newRow("zero") << "0.ztsync" << qint64(0);
        QTest::newRow("negative") << "-1.ztsync" << qint64(0);
        QTest::newRow("a temporary beside it") << "7.ztsync.Xa8bQ1" << qint64(0);
        QTest::newRow("a sync engine's conflict copy") << "7.sync-conflict-20261214-101010-ABCDEFG.ztsync" << qint64(0);
        QTest::newRow("another program's file") << "notes.txt" << qint64(0);
        QTest::newRow("the device's description") << "device.json" << qint64(0);
    }

    void namesInTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(qint64, sequence);
        // For accepted names, `batchFileName` must give back the same name. For example, 7 gives
        // "7.ztsync".
        QCOMPARE(sequenceOfFileName(name).value_or(0), sequence);
        if (sequence > 0)
            QCOMPARE(batchFileName(sequence), name);
    }

    void deviceIds()
    {
        // Two fresh ids must both be valid and differ from each other. The rejected list covers
        // empty text, capitals, one character short (31), one too many (33) and a path.
        const QString a = newDeviceId();
        const QString b = newDeviceId();
        QVERIFY(isDeviceId(a));
        QVERIFY(isDeviceId(b));
        QVERIFY(a != b);
        for (const QString &bad : {QString(), QStringLiteral("0123456789ABCDEF0123456789abcdef"), kWriter.left(31),
                                   kWriter + QLatin1Char('0'), QStringLiteral("../0123456789abcdef0123456789ab")})
            QVERIFY2(!isDeviceId(bad), qPrintable(bad));
    }

    // Written beside and renamed into place; never over a batch already there.
    void aBatchFileIsWrittenOnceAndWhole()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The nested folder does not exist yet, so `writeBatchFile` must create it; an empty
        // return means success.
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("zhituxue/") + kWriter);
        const Batch b = sample();
        QCOMPARE(writeBatchFile(folder, b), QString());
        // `QDir::Hidden` also lists dot-files, so no temporary file may be left beside the batch.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("7.ztsync")});
        QFile f(QDir(folder).filePath(QStringLiteral("7.ztsync")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const Decoded d = decodeBatch(f.readAll(), kWriter, kReader);
        QVERIFY2(d.batch, qPrintable(d.refusal));
        QCOMPARE(*d.batch, b);
        f.close();

        Batch changed = b;
        changed.records.removeLast();
        // The changed batch has the same sequence, so it maps to the same file name, and writing
        // over it is refused.
        QVERIFY(writeBatchFile(folder, changed).contains(QStringLiteral("is there already")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The refused write left the file untouched: it still decodes to the first batch.
        QCOMPARE(*decodeBatch(f.readAll(), kWriter, kReader).batch, b);
    }
};

QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
