#pragma once

// Pictures that questions show, kept in the bank beside the questions
// (ZT_MEDIA) and reached from a question's HTML by an address of the page
// scheme, ztpage://page/media/<sha-256>.<suffix>: the content's hash names
// it, so the same picture brought in twice is kept once and an address never
// points at different bytes on another computer.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace store {

class Database;

namespace media {

// The largest picture taken in: a question's figure, never a photo album.
inline constexpr qint64 kMaxPictureBytes = 8LL * 1024 * 1024;

struct Picture {
    QString hash;  // SHA-256 of the bytes, lower-case hex
    QString name;  // the file name it came with (for exports and reports)
    QString mime;  // image/png, image/jpeg, image/gif, image/svg+xml
    QByteArray bytes;
};

// The MIME type of a picture the pages can show, from a file name's suffix
// (png, jpg, jpeg, gif, svg); empty for anything else.
QString mimeForName(const QString &name);
// The suffix an address and an exported file get for a type ("png").
QString suffixForMime(const QString &mime);

// Why `bytes` cannot be taken in as a picture of type `mime` (empty when
// they can): too large, not what their name says they are (the first bytes
// of a PNG, JPEG or GIF; an SVG document), or an SVG that carries script.
QString problemWith(const QByteArray &bytes, const QString &mime);

// The picture `bytes` make when problemWith() finds nothing; nullopt otherwise.
std::optional<Picture> makePicture(const QByteArray &bytes, const QString &name, const QString &mime);

// ztpage://page/media/<hash>.<suffix>
QString address(const Picture &picture);
// The hash an address of ours names; nullopt for any other text.
std::optional<QString> hashOfAddress(const QString &address);
// The path the page scheme is asked for: "/media/<hash>.<suffix>" → hash.
std::optional<QString> hashOfPath(const QString &path);
// The hashes of the addresses of ours an HTML fragment refers to, each once,
// in order.
QStringList hashesIn(const QString &html);

// Adds the picture unless the bank already holds its bytes. Within the
// caller's transaction, if one is open.
void put(Database &db, const Picture &picture);
// The picture with this hash; nullopt when the bank has none (or no table
// for them, a bank not yet upgraded).
std::optional<Picture> find(const Database &db, const QString &hash);

} // namespace media
} // namespace store
