#pragma once

// Zip archives through libzip: reading members with a ceiling on what they
// unpack to (a small file must not unpack into gigabytes), and writing new
// archives. Both name the file in every error.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct zip;

namespace exchange {

// What a member, and all members read together, may unpack to.
struct ZipLimits {
    qint64 member = 512LL * 1024 * 1024;
    qint64 total = 1024LL * 1024 * 1024;
};

class ZipReader {
public:
    // Opens `path`; throws ExchangeError when it is no zip archive or a damaged one.
    explicit ZipReader(const QString &path, ZipLimits limits = {});
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // Whether a zip file starts at `path` (its first bytes), without opening it.
    static bool looksLikeZip(const QString &path);

    QStringList names() const;
    bool contains(const QString &name) const;
    // The member's bytes; throws ExchangeError when it is missing, damaged or
    // larger than the limits allow (counted as it unpacks, not as declared).
    QByteArray read(const QString &name);

private:
    QString m_path;
    ZipLimits m_limits;
    qint64 m_readSoFar = 0;
    zip *m_zip = nullptr;
};

class ZipWriter {
public:
    // Starts a new archive at `path` (replacing a file there when closed).
    explicit ZipWriter(const QString &path);
    ~ZipWriter(); // discards the archive unless close() ran
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // How a member is packed: deflated at zlib's usual level, deflated
    // fast (large parts written often, such as a sheet), or stored.
    enum class Packing { Deflate, DeflateFast, Store };
    // Adds a member; the bytes are shared with the archive until close().
    void add(const QString &name, const QByteArray &bytes, Packing packing = Packing::Deflate);
    // Writes the archive; throws ExchangeError when it cannot.
    void close();

private:
    QString m_path;
    zip *m_zip = nullptr;
    std::vector<QByteArray> m_members; // what libzip reads when the archive is written
};

} // namespace exchange
