/*
 * Builds one text label of a study card: named, in the shared text font, coloured by a style sheet
 * with no background or border, and letting clicks through to the card.
 */
#include "study/CardLabels.h"

#include "ui/Chrome.h"

#include <QLabel>

namespace study {

QLabel *cardLabel(QWidget *parent, const char *name, int pixelSize, bool bold, const char *colour)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(ui::textFont(pixelSize, bold));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(QLatin1String(colour)));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace study
