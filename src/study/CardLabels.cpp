#include "study/CardLabels.h"

#include <QLabel>

namespace study {

QFont cardFont(int pixelSize, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Tahoma")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QLabel *cardLabel(QWidget *parent, const char *name, int pixelSize, bool bold, const char *colour)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(cardFont(pixelSize, bold));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(QLatin1String(colour)));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace study
