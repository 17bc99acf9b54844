#include "ui/Pictures.h"

#include "base/ProgramFolder.h"
#include "ui/UiLog.h"

#include <QImageReader>
#include <QSet>

namespace ui {

QPixmap loadPicture(const QString &fileName)
{
    QPixmap pm;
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
    return loadPicture(stem + (canReadIco ? QStringLiteral(".ico") : QStringLiteral(".png")));
}

} // namespace ui
