#include "ui/Pictures.h"

#include "base/ProgramFolder.h"
#include "ui/UiLog.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QSet>

namespace ui {

namespace {

// "name.png" -> "name@2x.png": the generator draws every picture a second
// time at twice its pixels under that name.
QString doubleName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName + QStringLiteral("@2x") : fileName.left(dot) + QStringLiteral("@2x") + fileName.mid(dot);
}

} // namespace

bool wantsDoublePictures()
{
    return qGuiApp && qGuiApp->devicePixelRatio() > 1.0;
}

QPixmap loadPicture(const QString &fileName)
{
    QPixmap pm;
    // On a screen of more than one device pixel per point the double picture
    // keeps edges and text sharp; it paints at the size of the single one.
    if (wantsDoublePictures() && pm.load(base::ProgramFolder::picture(QStringLiteral("images/") + doubleName(fileName)))) {
        pm.setDevicePixelRatio(2.0);
        return pm;
    }
    if (!pm.load(base::ProgramFolder::picture(QStringLiteral("images/") + fileName))) {
        static QSet<QString> reported;
        if (!reported.contains(fileName)) {
            reported.insert(fileName);
            qCWarning(lcUi) << "picture missing:" << fileName;
        }
    }
    return pm;
}

QPixmap loadIcon(const QString &stem)
{
    static const bool canReadIco = QImageReader::supportedImageFormats().contains("ico");
    // An icon file holds no double sizes: the double picture of its .png stands in.
    if (canReadIco && !wantsDoublePictures())
        return loadPicture(stem + QStringLiteral(".ico"));
    return loadPicture(stem + QStringLiteral(".png"));
}

} // namespace ui
