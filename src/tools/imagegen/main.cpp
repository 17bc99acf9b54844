// zt_imagegen <folder>: draws every picture the program loads into <folder>.
//
// All pictures share one skin: deep teal strips, white content, the accent
// blue of the page buttons. Each picture is one row of the table in
// pictures(); a family of button states is one call of buttonStates().
// Each is also drawn at twice the pixels as "<name>@2x.<ext>" (icon files
// excepted). `zt_imagegen --list` prints the file names without drawing.

#include "tools/imagegen/Drawing.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSet>
#include <QTextStream>

#include <cmath>
#include <functional>

using namespace imagegen;

namespace {

// --- writing -----------------------------------------------------------------------------------

// `scale` 2 draws the same picture at twice the pixels: the drawing works in
// the picture's own units, so lines and text come out sharp, not enlarged.
QImage render(const Draw &draw, QSize size, bool opaque, int scale = 1)
{
    QImage image(size * scale, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::white : Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
    p.end();
    return image;
}

// An icon file with PNG-compressed entries (32, 16 and 48 pixels, in that
// order: readers that take the first entry get the caption size).
bool writeIco(const QString &path, const Draw &draw)
{
    const int sizes[] = {32, 16, 48};
    QList<QByteArray> pngs;
    for (int s : sizes) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!render(draw, QSize(s, s), false).save(&buffer, "PNG"))
            return false;
        pngs.append(bytes);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const auto count = static_cast<quint16>(pngs.size());
    out << quint16(0) << quint16(1) << count;
    quint32 offset = 6 + 16 * count;
    for (int i = 0; i < pngs.size(); ++i) {
        out << quint8(sizes[i]) << quint8(sizes[i]) << quint8(0) << quint8(0) << quint16(1) << quint16(32)
            << quint32(pngs[i].size()) << offset;
        offset += static_cast<quint32>(pngs[i].size());
    }
    for (const QByteArray &png : pngs)
        out.writeRawData(png.constData(), static_cast<int>(png.size()));
    return out.status() == QDataStream::Ok && file.flush();
}

bool isIcon(const Picture &pic)
{
    return pic.file.section(QLatin1Char('.'), -1).toLower() == QLatin1String("ico");
}

// Every picture but an icon file (which holds several sizes of its own) is
// written twice: "name.png" and "name@2x.png" at twice the pixels, which the
// program loads on screens of two device pixels per point.
QString doubleName(const QString &file)
{
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return file.left(dot) + QStringLiteral("@2x") + file.mid(dot);
}

bool writeImage(const QString &path, const Picture &pic, int scale, QString *error)
{
    const bool jpeg = pic.file.section(QLatin1Char('.'), -1).toLower() == QLatin1String("jpg");
    QImageWriter writer(path, jpeg ? "jpeg" : "png");
    if (jpeg)
        writer.setQuality(94);
    else
        writer.setCompression(9);
    if (!writer.write(render(pic.draw, pic.size, jpeg, scale))) {
        *error = writer.errorString();
        return false;
    }
    return true;
}

bool write(const QString &folder, const Picture &pic, QString *error)
{
    const QString path = folder + QLatin1Char('/') + pic.file;
    if (isIcon(pic)) {
        if (!writeIco(path, pic.draw)) {
            *error = QStringLiteral("cannot write the icon file");
            return false;
        }
        return true;
    }
    return writeImage(path, pic, 1, error) && writeImage(folder + QLatin1Char('/') + doubleName(pic.file), pic, 2, error);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    const QList<Picture> table = pictures();

    // The program looks pictures up whatever their case: two names that
    // differ only in case would be one picture.
    QSet<QString> seen;
    for (const Picture &pic : table) {
        if (seen.contains(pic.file.toLower())) {
            err << "imagegen: two pictures named " << pic.file << '\n';
            return 2;
        }
        seen.insert(pic.file.toLower());
    }

    if (args.value(0) == QLatin1String("--list")) {
        QTextStream out(stdout);
        for (const Picture &pic : table) {
            out << pic.file << ' ' << pic.size.width() << 'x' << pic.size.height() << '\n';
            if (!isIcon(pic))
                out << doubleName(pic.file) << ' ' << 2 * pic.size.width() << 'x' << 2 * pic.size.height() << '\n';
        }
        return 0;
    }
    if (args.value(0) == QLatin1String("--icons") && args.size() == 2) {
        // The desktop's icon theme: <folder>/hicolor/<n>x<n>/apps/zhituxue.png.
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            const QString dir = args[1] + QStringLiteral("/hicolor/%1x%1/apps").arg(size);
            if (!QDir().mkpath(dir) || !render(appIcon, QSize(size, size), false).save(dir + QStringLiteral("/zhituxue.png"))) {
                err << "imagegen: cannot write the icon of " << size << " pixels in " << dir << '\n';
                return 1;
            }
        }
        return 0;
    }
    if (args.size() != 1) {
        err << "usage: zt_imagegen <folder> | --list | --icons <folder>\n";
        return 2;
    }
    if (!QImageWriter::supportedImageFormats().contains("jpeg")) {
        err << "imagegen: this Qt has no JPEG writer\n";
        return 1;
    }
    const QString folder = args[0];
    if (!QDir().mkpath(folder)) {
        err << "imagegen: cannot create " << folder << '\n';
        return 1;
    }
    int failures = 0;
    for (const Picture &pic : table) {
        QString error;
        if (!write(folder, pic, &error)) {
            err << "imagegen: " << pic.file << ": " << error << '\n';
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
