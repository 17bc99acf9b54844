#include "store/Media.h"

#include "store/Database.h"
#include "store/StoreLog.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace store::media {

namespace {

constexpr char kAddressPrefix[] = "ztpage://page/media/";

struct Kind {
    const char *mime;
    const char *suffix;
    const char *shown; // in messages
};

// suffixForMime gives these suffixes, and they are the ones the address patterns below accept.
constexpr Kind kKinds[] = {
    {"image/png", "png", "PNG"},
    {"image/jpeg", "jpg", "JPEG"},
    {"image/gif", "gif", "GIF"},
    {"image/svg+xml", "svg", "SVG"},
};

const Kind *kindOf(const QString &mime)
{
    for (const Kind &k : kKinds)
        if (mime == QLatin1String(k.mime))
            return &k;
    return nullptr;
}

// What the first bytes say the file is, as one of our types; empty when
// they are none of them. SVG is text: it is told by its root element.
QString sniffed(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return QStringLiteral("image/png");
    if (bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return QStringLiteral("image/jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    return {};
}

// Why an SVG document may not be shown (empty when it may): not an SVG, or
// a document that could run script or pull in a page of its own when opened
// on its own. Pages show pictures through <img>, where no script runs; the
// check keeps that true for a picture opened any other way too.
QString svgProblem(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    bool root = true;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            // A '[' in the DOCTYPE text means an internal subset, where entities can be declared;
            // a DOCTYPE naming only an external DTD passes.
            if (xml.text().contains(u'['))
                return QStringLiteral("SVG图片声明了自己的实体（DTD），不予导入");
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Element names are compared lowercased, so <Script> or <foreignObject> match the list
        // below.
        const QString name = xml.name().toString().toLower();
        if (root) {
            if (name != u"svg")
                return QStringLiteral("内容不是SVG图片（根元素是“%1”）").arg(xml.name());
            root = false;
        }
        if (name == u"script" || name == u"foreignobject" || name == u"handler" || name == u"iframe" ||
            name == u"embed" || name == u"object")
            return QStringLiteral("SVG图片里含有脚本或网页内容（<%1>），不予导入").arg(xml.name());
        for (const QXmlStreamAttribute &a : xml.attributes()) {
            const QString key = a.name().toString().toLower();
            QString value = a.value().toString().toLower();
            // Whitespace and control characters are removed first, so a value like 'java script:'
            // split by a tab or newline still compares as 'javascript:'.
            value.remove(QRegularExpression(QStringLiteral("[\\s\\x00-\\x1f]")));
            // Any attribute beginning with 'on' counts as an event handler, for example onload or
            // onclick.
            if (key.startsWith(u"on"))
                return QStringLiteral("SVG图片里含有脚本（%1属性），不予导入").arg(a.qualifiedName());
            // Link and animation values are refused when they start with javascript: or
            // data:text/html. On <set> or <animate>, any of these values that mentions href is
            // refused too, for example attributeName="href", since the animation would then alter
            // a link.
            if ((key == u"href" || key == u"attributename" || key == u"values" || key == u"to" || key == u"from") &&
                (value.startsWith(u"javascript:") || value.startsWith(u"data:text/html") ||
                 ((name == u"set" || name == u"animate") && value.contains(u"href"))))
                return QStringLiteral("SVG图片里含有脚本链接，不予导入");
        }
    }
    if (xml.hasError())
        return QStringLiteral("SVG图片不是完整的XML（%1）").arg(xml.errorString());
    if (root)
        return QStringLiteral("内容不是SVG图片");
    return {};
}

} // namespace

QString mimeForName(const QString &name)
{
    // section(u'.', -1) keeps the text after the last dot, so "Photo.Final.JPE" gives "jpe" and
    // then image/jpeg; a name without a dot gives an empty type.
    const QString suffix = name.section(u'.', -1).toLower();
    if (!name.contains(u'.'))
        return {};
    if (suffix == u"png")
        return QStringLiteral("image/png");
    if (suffix == u"jpg" || suffix == u"jpeg" || suffix == u"jpe")
        return QStringLiteral("image/jpeg");
    if (suffix == u"gif")
        return QStringLiteral("image/gif");
    if (suffix == u"svg")
        return QStringLiteral("image/svg+xml");
    return {};
}

QString suffixForMime(const QString &mime)
{
    const Kind *k = kindOf(mime);
    return k ? QString::fromLatin1(k->suffix) : QString();
}

QString problemWith(const QByteArray &bytes, const QString &mime)
{
    const Kind *kind = kindOf(mime);
    if (!kind)
        return QStringLiteral("不是能显示的图片类型（只收PNG、JPEG、GIF、SVG）");
    // Sizes are shown in MB with one decimal; for example, 3,670,016 bytes shows as 3.5.
    if (bytes.size() > kMaxPictureBytes)
        return QStringLiteral("图片有%1 MB，超过了%2 MB的上限，请缩小后再导入")
            .arg(QString::number(static_cast<double>(bytes.size()) / (1024 * 1024), 'f', 1))
            .arg(kMaxPictureBytes / (1024 * 1024));
    if (bytes.isEmpty())
        return QStringLiteral("图片文件是空的");
    const QString actual = sniffed(bytes);
    if (mime == u"image/svg+xml") {
        // SVG has no signature in sniffed(), so bytes with a PNG, JPEG or GIF signature are
        // refused as not being SVG; otherwise the XML check decides.
        if (!actual.isEmpty())
            return QStringLiteral("名为SVG，内容却是%1图片").arg(QLatin1String(kindOf(actual)->shown));
        return svgProblem(bytes);
    }
    // For the three binary types the signature must give exactly the stated type; for example, PNG
    // bytes stated as image/jpeg are refused with a message naming both types.
    if (actual != mime)
        return actual.isEmpty() ? QStringLiteral("名为%1图片，内容却不是图片").arg(QLatin1String(kind->shown))
                                : QStringLiteral("名为%1图片，内容却是%2图片").arg(QLatin1String(kind->shown), QLatin1String(kindOf(actual)->shown));
    return {};
}

std::optional<Picture> makePicture(const QByteArray &bytes, const QString &name, const QString &mime)
{
    if (!problemWith(bytes, mime).isEmpty())
        return std::nullopt;
    Picture p;
    // toHex gives lowercase hex, 64 characters for SHA-256, which is the form hashOfPath and
    // hashesIn match. Equal bytes always get the same key.
    p.hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    p.name = name;
    p.mime = mime;
    p.bytes = bytes;
    return p;
}

QString address(const Picture &picture)
{
    return QLatin1String(kAddressPrefix) + picture.hash + u'.' + suffixForMime(picture.mime);
}

std::optional<QString> hashOfPath(const QString &path)
{
    // The pattern is anchored at both ends: the path must be exactly /media/, then 64 lowercase
    // hex digits, then one of the four suffixes. Uppercase hex or .jpeg gives nullopt.
    static const QRegularExpression form(QStringLiteral("^/media/([0-9a-f]{64})\\.(png|jpg|gif|svg)$"));
    const QRegularExpressionMatch m = form.match(path);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

std::optional<QString> hashOfAddress(const QString &address)
{
    const QString prefix = QString::fromLatin1(kAddressPrefix);
    if (!address.startsWith(prefix))
        return std::nullopt;
    return hashOfPath(QStringLiteral("/media/") + address.mid(prefix.size()));
}

QStringList hashesIn(const QString &html)
{
    static const QRegularExpression reference(QStringLiteral("ztpage://page/media/([0-9a-f]{64})\\.(?:png|jpg|gif|svg)"));
    QStringList out;
    if (!html.contains(QLatin1String(kAddressPrefix)))
        return out; // most questions show no picture: no pattern run for them
    // Each hash is listed once, in the order of its first reference in the page.
    QSet<QString> seen;
    for (auto it = reference.globalMatch(html); it.hasNext();) {
        const QString hash = it.next().captured(1);
        if (!seen.contains(hash)) {
            seen.insert(hash);
            out << hash;
        }
    }
    return out;
}

void put(Database &db, const Picture &picture)
{
    // CONTENT_HASH is unique: the same bytes a second time are ignored.
    try {
        db.prepare(QStringLiteral("INSERT OR IGNORE INTO ZT_MEDIA (NAME, MIME_TYPE, BYTES, CONTENT_HASH) VALUES (?1, ?2, ?3, ?4)"))
            .bind(1, picture.name)
            .bind(2, picture.mime)
            .bindBlob(3, picture.bytes)
            .bind(4, picture.hash)
            .run();
    } catch (const DbError &e) {
        // Any storage failure is rethrown naming the database file and the picture, and keeps the
        // original code.
        throw DbError(QStringLiteral("%1：无法保存图片%2（%3）").arg(db.path(), picture.name, e.message()), e.code());
    }
}

std::optional<Picture> find(const Database &db, const QString &hash)
{
    // A database with no ZT_MEDIA table yields nullopt rather than a prepare error.
    if (!db.tableExists(QStringLiteral("ZT_MEDIA")))
        return std::nullopt;
    try {
        Statement st = db.prepare(QStringLiteral("SELECT NAME, MIME_TYPE, BYTES FROM ZT_MEDIA WHERE CONTENT_HASH = ?1"));
        st.bind(1, hash);
        if (!st.next())
            return std::nullopt;
        Picture p;
        p.hash = hash;
        p.name = st.text(0);
        p.mime = st.text(1);
        p.bytes = st.blob(2);
        return p;
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("%1：无法读取图片（%2）").arg(db.path(), e.message()), e.code());
    }
}

} // namespace store::media
